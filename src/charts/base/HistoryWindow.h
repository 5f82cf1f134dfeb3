#pragma once
// Which table a chart reads its history from, and over which dates: the base part of
// every frame's LoadHistory, as a plain function of the request and the time.

#include <cstdint>
#include <optional>

#include "GStyle.h"
#include "MarketRecords.h"
#include "store/HistoryRequest.h"

namespace qv {

// What the window depends on.
struct THistoryWindowInput {
  GStyle Style = LINEARE;
  // Its sessions: where a session crosses midnight, "today" and every day of the window
  // are its trading days (TradingDay.h).
  TRecSymbol Symbol;
  bool Offline = false;
  DateTime OfflineStart = 0;
  std::int32_t AddDays = 0;
  DateTime DateFrom = 0;
  DateTime DateTo = 0;
  bool FullHistory = false;
  std::int32_t QorvPeriods = 80;  // the profile's key, for the trend-volume styles
  DateTime Now = 0;
};

// The frame's load state; a load changes what the style asks for and keeps the rest
// (a style without a table of its own keeps the table and the day count it had).
struct THistoryWindow {
  std::optional<HistoryTable> Table;
  std::int32_t HistoryDays = 0;
  DateTime StartDate = 0;
  DateTime EndDate = 0;
  DateTime TodayStart = 0;  // where today's trading day begins, when today is read from the ticks
  bool IncludeToday = false;  // set by a load, never cleared
};

void ChooseHistoryWindow(const THistoryWindowInput& in, THistoryWindow& w);

// Where the day of t begins: its trading day's start for the instrument (the midnight
// before t where no session crosses midnight).
DateTime DayStartOf(const TRecSymbol& symbol, DateTime t);

}  // namespace qv
