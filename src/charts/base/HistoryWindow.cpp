#include "HistoryWindow.h"

#include <cmath>

#include "ChartStyleTable.h"
#include "TradingDay.h"
#include "store/HistoryPeriods.h"
#include "util/DateTimeSerial.h"

namespace qv {

namespace {

const DateTime OneMs = 1 / MSecsPerDay;

// The day a time belongs to: the instrument's trading day, which is the calendar's where
// no session crosses midnight.
std::int64_t DayOf(const TRecSymbol& s, DateTime t) { return CrossesMidnight(s) ? TradingDay(s, t) : SerialDay(t); }

void GenericWindow(const THistoryWindowInput& in, const TStyleHistory& h, THistoryWindow& w) {
  w.EndDate = in.Offline ? in.OfflineStart : in.Now;
  w.HistoryDays += in.AddDays;
  // A table of days holds one row per trading day, dated by it; the others hold times,
  // and across midnight a trading day's times begin the evening before or end the
  // morning after.
  const bool byDate = w.Table == HistoryTable::BarreD || !CrossesMidnight(in.Symbol);
  const std::int64_t endDay = DayOf(in.Symbol, w.EndDate);
  // A one-day window on a Monday reaches back to Friday.
  std::int64_t startDay = endDay - w.HistoryDays;
  if (Weekday(endDay) == std::chrono::Monday) startDay -= 2;
  w.StartDate = byDate ? static_cast<DateTime>(startDay) + EncodeTime(0, 1, 0, 0)
                       : TradingDaySpan(in.Symbol, startDay).From;
  const std::int64_t today = DayOf(in.Symbol, in.Now);
  if (h.EndsYesterday && endDay == today) {
    w.TodayStart = TradingDaySpan(in.Symbol, today).From;
    w.EndDate = byDate ? static_cast<DateTime>(today - 1) + EncodeTime(23, 59, 59, 999) : w.TodayStart - OneMs;
    w.IncludeToday = true;
  }
}

void HistogramWindow(const THistoryWindowInput& in, THistoryWindow& w) {
  const std::int64_t today = DayOf(in.Symbol, in.Now);
  const std::int64_t to = SerialDay(in.DateTo);
  w.StartDate = in.DateFrom;
  // A range that ends on the clock's date ends today too: across midnight that date is the
  // trading day's eve in the evening, its next day after midnight.
  if (to != today && to != SerialDay(in.Now)) {
    w.EndDate = in.DateTo;
    return;
  }
  // The stored days end with the trading day before today's.
  w.EndDate = in.DateTo - static_cast<DateTime>(to - today + 1);
  w.IncludeToday = true;
  w.TodayStart = CrossesMidnight(in.Symbol) ? TradingDaySpan(in.Symbol, today).From
                                            : static_cast<DateTime>(today) + EncodeTime(0, 0, 0, 1);
}

void OvershootWindow(const THistoryWindowInput& in, THistoryWindow& w) {
  if (!CrossesMidnight(in.Symbol)) {
    w.StartDate = DateOf(in.DateFrom) + EncodeTime(0, 0, 0, 1);
    w.EndDate = DateOf(in.DateTo) + EncodeTime(23, 59, 59, 999);
    return;
  }
  // The chosen dates are trading days, whole: the evening before or the morning after included.
  w.StartDate = TradingDaySpan(in.Symbol, SerialDay(in.DateFrom)).From;
  w.EndDate = TradingDaySpan(in.Symbol, SerialDay(in.DateTo)).To - OneMs;
}

}  // namespace

DateTime DayStartOf(const TRecSymbol& symbol, DateTime t) {
  return CrossesMidnight(symbol) ? TradingDaySpan(symbol, TradingDay(symbol, t)).From : std::floor(t);
}

void ChooseHistoryWindow(const THistoryWindowInput& in, THistoryWindow& w) {
  // A value that is no style changes nothing but the dates.
  const TStyleRow* row = FindStyleRow(in.Style);
  const TStyleHistory h = row ? row->History : TStyleHistory{};
  if (h.Table) w.Table = h.Table;
  const std::int32_t days = in.FullHistory ? h.FullDays : h.Days;
  if (days == QorvHistoryDays)
    w.HistoryDays = in.QorvPeriods;
  else if (days != KeepHistoryDays)
    w.HistoryDays = days;
  switch (h.Window) {
    case HistoryWindowKind::Generic:
      GenericWindow(in, h, w);
      break;
    case HistoryWindowKind::Histogram:
      HistogramWindow(in, w);
      break;
    case HistoryWindowKind::Overshoot:
      OvershootWindow(in, w);
      break;
  }
}

}  // namespace qv
