#pragma once
// Daily bars of two trading sessions built from one instrument's stored trades or stored
// price-level rows, for the store's rebuild of the daily-bar table. A plain object:
// create it with the instrument, feed every row oldest first (one kind of row per
// builder), then read the per-day arrays. Session 1 runs from OraOpen1 to OraClose1,
// session 2 from OraOpen2 to OraClose2 (times of day of the instrument); a trade inside
// both counts in both. A day is a trading day: the one the step judged a trade's, else the
// one its time belongs to (TradingDay.h); a session across midnight opens its day the
// evening before or ends it the morning after.

#include <cstdint>
#include <vector>

#include "IntakeBounds.h"
#include "MarketRecords.h"
#include "TradingDay.h"

namespace qv {

class TDailyClass {
 public:
  // Copies the instrument; its session times are read here, once.
  explicit TDailyClass(const TRecSymbol& symbol);

  // One stored trade, as the store's tick reader gives it: Time, Last, CumVolume (the day's
  // cumulative volume) and its verdict (RiseFrom, Start; none for a row of an earlier
  // version, which the reader cleared of its prints). A trade of an earlier date than the
  // newest day goes into the newest day.
  void AddTick(const TBlockRT& tick);
  // One stored price-level row: Time, Last (the level's price) and CumVolume (its volume).
  // A row of volume -1 carries the session prices in OpenEx, CloseEx, OpenEx2, CloseEx2
  // (columns OP1, CL1, OP2, CL2); such rows come before the day's levels.
  void AddIstoRow(const TBlockRT& row);

  TRecSymbol Symbol;
  std::int32_t DayCount = 0;
  // Per day, all of DayCount elements. A price of 0 is a price not seen: a session that
  // never opened keeps every value 0, one that never reached its close keeps its close 0.
  std::vector<DateTime> Dates;  // the trading day as a date (no time of day)
  std::vector<double> Open1, High1, Low1, Close1;
  std::vector<double> Open2, High2, Low2, Close2;
  std::vector<Volume> Volume1, Volume2;
  std::vector<double> VWAP1, VWAP2;  // volume-weighted average prices of the sessions
  std::vector<double> DayLastPrice;  // price of the last row taken for the day
  std::vector<bool> Session2Closed;  // the closing trade of session 2 was seen
  // The newest day's sessions.
  double PriceVolume1 = 0, PriceVolume2 = 0;  // running sums of volume x price
  Volume PricedVolume1 = 0, PricedVolume2 = 0;  // the volume those sums hold
  bool Session1Open = false, Session1Done = false;
  bool Session2Open = false, Session2Done = false;
  Volume LastCumVolume1 = 0, LastCumVolume2 = 0;  // the day's volume each session counted up to

 private:
  void NewDay(std::int64_t day);
  // The newest day, after a new one was opened for a row of a later date; true when the
  // row opened it.
  bool DayFor(std::int64_t day);

  TSessionMs sessions_;  // session times, ms from the midnight that begins the trading day
  bool acrossMidnight_;  // a session crosses midnight: the trading day is not the calendar's
  std::int64_t dayNumber_ = 0;                            // the newest day
  Volume dayLevel_ = 0;  // the day's volume at the newest day's last trade
};

}  // namespace qv
