#pragma once
// One instrument of a daily comparison: its stored daily rows and the same rows aligned
// on the days that all instruments share.

#include <cstdint>
#include <string>
#include <vector>

#include "MarketRecords.h"

namespace qv {

struct TPercDailySin {
  std::string Code;
  bool IsBenchmark = false;
  std::int32_t LastRow = -1;
  std::vector<DateTime> Dates;
  std::vector<double> Closes;
  std::vector<double> Opens;
  std::vector<bool> Aligned;
  std::vector<DateTime> AlignedDates;
  std::vector<double> AlignedCloses;
  std::vector<double> AlignedOpens;
  std::vector<double> PercChange;
  std::int32_t AlignCursor = 0;
};

}  // namespace qv
