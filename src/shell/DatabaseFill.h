#pragma once
// How full the market-data database is: the size of the tick table's data against the
// 2 GB the tables may hold, as the main window's status panel shows it.

#include <cstdint>
#include <optional>
#include <string>

#include "Colors.h"

namespace qv {

class TQVDatabase;

inline constexpr double DatabaseCapacityBytes = 2000000000.0;

struct TDatabaseFill {
  int Percent = 0;
  std::string Text;             // "DB: 25%"
  std::string Hint;
  std::optional<TColor> Color;  // none above 100%: the panel keeps its colour
};

TDatabaseFill DatabaseFillOf(std::int64_t bytes);

// The tick table's data size: "realtime.MYD" in folder when that file is there, else the
// data length the store's server reports for REALTIME while the store is connected;
// nullopt when neither can be had. Throws when a read fails.
std::optional<std::int64_t> RealtimeDataSize(const std::string& folder, TQVDatabase* store);

}  // namespace qv
