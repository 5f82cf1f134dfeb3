#include "HistoryWindow.h"

#include "util/DateTimeSerial.h"

namespace qv {

namespace {

enum class WindowKind { Generic, Histogram, Overshoot };

struct StyleHistory {
  std::optional<HistoryTable> table;  // none: unchanged
  std::optional<std::int32_t> days;   // none: unchanged
  WindowKind kind = WindowKind::Generic;
};

StyleHistory HistoryOf(const THistoryWindowInput& in) {
  using T = HistoryTable;
  switch (in.Style) {
    case LINEARE:
    case BIDASK_H:
    case BIDASK_R:
    case IST_10HOURS:
    case LINEARE_SLIM:
      return {T::Realtime, 1};
    case CVBARS_A:
    case CVBARS_A_ACCCUM:
      return {T::BarreA, 14};
    case CVBARS_B:
      return {T::BarreB, in.FullHistory ? 5400 : 455};
    case CVBARS_TT:
      return {T::BarreTT, 1};
    case VOL_TEND:
    case SIN_QORVEND:
      return {T::BarreA, in.QorvPeriods};
    case CVBARS_B_FULL:
    case IST_10SWING:
      return {T::BarreB, 5400};
    case CVBARS_DAILY:
      return {T::BarreD, 20000};
    case DAILY_PERCSINOTTICO:
    case DAILY_SPREAD:
    case CVBARS_WEEKLY:
      return {T::BarreD, 5400};
    case IST_5:
    case IST_5WEEKLY:
    case IST_10:
    case IST_10WEEKS:
    case IST_5IRREGULAR:
    case IST_10MONTHS:
    case IST_2DAYS:
      return {T::Isto, std::nullopt, WindowKind::Histogram};
    case IST_OVERSHOOTING:
      return {T::Realtime, std::nullopt, WindowKind::Overshoot};
    default:
      return {};
  }
}

// The bar styles read today's data apart: their stored window ends yesterday.
bool EndsYesterdayWhenToday(GStyle s) {
  switch (s) {
    case CVBARS_A:
    case CVBARS_B:
    case CVBARS_TT:
    case CVBARS_B_FULL:
    case IST_10SWING:
    case CVBARS_DAILY:
    case CVBARS_WEEKLY:
    case CVBARS_A_ACCCUM:
      return true;
    default:
      return false;
  }
}

void GenericWindow(const THistoryWindowInput& in, THistoryWindow& w) {
  w.EndDate = in.Offline ? in.OfflineStart : in.Now;
  w.HistoryDays += in.AddDays;
  // A one-day window on a Monday reaches back to Friday.
  DateTime startDay = DateOf(w.EndDate) - w.HistoryDays;
  if (Weekday(SerialDay(w.EndDate)) == std::chrono::Monday) startDay -= 2;
  w.StartDate = startDay + EncodeTime(0, 1, 0, 0);
  const DateTime today = DateOf(in.Now);
  if (EndsYesterdayWhenToday(in.Style) && DateOf(w.EndDate) == today) {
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
  const StyleHistory h = HistoryOf(in);
  if (h.table) w.Table = h.table;
  if (h.days) w.HistoryDays = *h.days;
  switch (h.kind) {
    case WindowKind::Generic:
      GenericWindow(in, w);
      break;
    case WindowKind::Histogram:
      HistogramWindow(in, w);
      break;
    case WindowKind::Overshoot:
      OvershootWindow(in, w);
      break;
  }
}

}  // namespace qv
