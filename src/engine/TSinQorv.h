#pragma once
// The volume-trend synoptic: one trend entry per instrument of the caller's list.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MarketRecords.h"
#include "TVolumeTendenziale.h"

namespace qv {

// One instrument of the synoptic list as the caller hands it over: the code, and the
// BarreA and session times of the first instrument of the symbol master whose CodDB equals
// the code exactly (case counts); none and 0 when the master has no such instrument. The
// session times tell the trading day of its bars.
struct TSinSymbol {
  std::string Code;
  std::optional<Volume> BarSize;
  DateTime OraOpen1 = 0, OraClose1 = 0, OraOpen2 = 0, OraClose2 = 0;
};

struct TSinQorv {
  std::vector<std::string> Symbols;    // the codes, copied from the caller's list
  std::vector<TVolumeTendenziale> Entries;  // one per code, in list order

  // Index of the first code equal to code ignoring letter case, or -1.
  std::int32_t Find(std::string_view code);
  // Keeps the codes and sets up the look-up.
  void SetSymbols(std::vector<std::string> codes);

 private:
  std::vector<std::int32_t> firstOf_;  // per code: the first code equal to it
  std::int32_t hint_ = -1;             // the code found last; rows come one instrument at a time
};

}  // namespace qv
