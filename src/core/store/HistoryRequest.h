#pragma once
// What a chart asks the history readers for. Tables come from a fixed set and the symbol
// code and dates are bound to the statement, never written into its text.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GStyle.h"
#include "HistoryTable.h"
#include "MarketRecords.h"

namespace qv {

// The table's name as the statements write it.
const char* TableName(HistoryTable table);
// The table named by text (any letter case: "realtime", "barred", "Isto", ...); nullopt for
// any other text.
std::optional<HistoryTable> TableFromName(std::string_view name);

enum class HistoryFilter : std::uint8_t {
  None,                 // every row with from <= Data <= to
  TradesOnly,           // Tipo = 2
  NoMarkers,            // Volume <> -1: the level rows of ISTO without its marker rows
  TradesBeforeLastDay,  // trades only before the day of `to`, every row of that day; Data < to
  HalfOpen,             // every row with from <= Data < to (whole days, midnight in one day only)
  LastBefore,           // the one newest row with Data < to (of equal times the last recorded)
  LastTradeBefore,      // the same among the trades (Tipo = 2)
  Newest,               // one row: the newest stored time of the code (MyMAX; NULL without rows)
};

// Order of the rows; LastBefore takes its own.
enum class HistoryOrder : std::uint8_t {
  Data,        // by Data
  DataId,      // by Data, rows of equal time in recording order
  DataVolume,  // by Data, then Volume (ISTO markers, volume -1, before the day's levels), then Id
};

// A range that starts a number of days before the symbol's newest stored time in a table.
// The reader asks for that time on its own connection before its SELECT, so that a slow
// server stalls no window; without one (no row, no market date, an error) `from` stays.
struct NewestAnchor {
  HistoryTable table = HistoryTable::Realtime;
  double days = 0;
};

struct HistoryRequest {
  HistoryTable table = HistoryTable::Realtime;
  std::string code;
  DateTime from = 0;
  DateTime to = 0;
  HistoryFilter filter = HistoryFilter::None;
  HistoryOrder order = HistoryOrder::Data;
  std::optional<NewestAnchor> fromNewest{};
  // TradesBeforeLastDay: where the last day begins (an instrument's trading day may begin
  // the evening before); none: at the midnight that begins the date of `to`.
  std::optional<DateTime> lastDayFrom{};
};

// The histogram reader's request: the rows of the last periods of the chart's kind.
struct IstoRequest {
  HistoryRequest range;      // normally table Isto
  GStyle chartCode = IST_5;  // the requesting chart's style
  DateTime refDate = 0;      // last day of the range; the day before today when todayFromTicks
  bool todayFromTicks = false;
  std::chrono::seconds readTimeout{30};
};

// A SELECT built from fixed fragments, with its values in placeholder order.
struct HistorySelect {
  std::string sql;
  std::string code;
  std::vector<double> dates;  // the first one is the range's start, when it has one
  std::optional<NewestAnchor> fromNewest;
};

// "SELECT MAX(Data) AS MyMAX FROM <table> WHERE CodIB = ?".
std::string NewestTimeSql(HistoryTable table);

// columns: the reader's fixed column list.
HistorySelect BuildHistorySelect(const HistoryRequest& request, std::string_view columns);

}  // namespace qv
