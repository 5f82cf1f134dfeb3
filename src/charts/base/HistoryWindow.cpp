#include "HistoryWindow.h"

#include "ChartStyleTable.h"
#include "store/HistoryPeriods.h"
#include "util/DateTimeSerial.h"

namespace qv {

namespace {

void GenericWindow(const THistoryWindowInput& in, const TStyleHistory& h, THistoryWindow& w) {
  w.EndDate = in.Offline ? in.OfflineStart : in.Now;
  w.HistoryDays += in.AddDays;
  // A one-day window on a Monday reaches back to Friday.
  DateTime startDay = DateOf(w.EndDate) - w.HistoryDays;
  if (Weekday(SerialDay(w.EndDate)) == std::chrono::Monday) startDay -= 2;
  w.StartDate = startDay + EncodeTime(0, 1, 0, 0);
  const DateTime today = DateOf(in.Now);
  if (h.EndsYesterday && DateOf(w.EndDate) == today) {
    w.EndDate = today - 1 + EncodeTime(23, 59, 59, 999);
    w.IncludeToday = true;
    w.TodayStart = today;
  }
}

void HistogramWindow(const THistoryWindowInput& in, THistoryWindow& w) {
  const DateTime today = DateOf(in.Now);
  w.StartDate = in.DateFrom;
  if (DateOf(in.DateTo) != today) {
    w.EndDate = in.DateTo;
  } else {
    w.EndDate = in.DateTo - 1;
    w.IncludeToday = true;
    w.TodayStart = today + EncodeTime(0, 0, 0, 1);
  }
}

void OvershootWindow(const THistoryWindowInput& in, THistoryWindow& w) {
  w.StartDate = DateOf(in.DateFrom) + EncodeTime(0, 0, 0, 1);
  w.EndDate = DateOf(in.DateTo) + EncodeTime(23, 59, 59, 999);
}

}  // namespace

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
