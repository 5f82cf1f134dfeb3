/*
 * Plans how many day, week or month periods of histogram rows a chart needs, and keeps only those
 * while rows stream in. PlanPeriods takes the style's count and trims it when today comes from
 * ticks. FinalPeriodCount trims once more when the newest stored row is known. PeriodWindow groups
 * rows by period key, and Take hands back the newest periods.
 */
#include "store/HistoryPeriods.h"

#include <algorithm>
#include <cmath>

#include "Calendar.h"
#include "util/DateTimeSerial.h"

namespace qv {

int IsoWeekOfYear(DateTime t) { return IsoWeekNumber(SerialDay(t)); }

int MonthOfDate(DateTime t) { return CivilOfSerialDay(SerialDay(t)).Month; }

PeriodPlan PlanPeriods(GStyle chartCode, DateTime refDate, bool todayFromTicks) {
  // Styles without periods (IST_5IRREGULAR among them) bound their rows by date range.
  const TStyleRow* row = FindStyleRow(chartCode);
  if (!row || row->History.Periods.Kind == HistoryPeriodKind::None) return {};
  PeriodPlan p{row->History.Periods.Kind, row->History.Periods.Count, false};
  if (p.kind == HistoryPeriodKind::Day && todayFromTicks) p.count -= 1;  // today comes from the ticks
  // refDate is the day before today, so refDate + 1 is today; on a Monday one period fewer is read
  // and mondayCut makes FinalPeriodCount skip its own test.
  if ((p.kind == HistoryPeriodKind::Week || p.kind == HistoryPeriodKind::Month) && todayFromTicks &&
      Weekday(SerialDay(refDate + 1)) == std::chrono::Monday) {
    p.count -= 1;
    p.mondayCut = true;
  }
  return p;
}

int FinalPeriodCount(const PeriodPlan& plan, DateTime lastDate, DateTime refDate, bool todayFromTicks) {
  int n = plan.count;
  if (!todayFromTicks || plan.mondayCut) return n;
  if (plan.kind == HistoryPeriodKind::Week && IsoWeekOfYear(lastDate) != IsoWeekOfYear(refDate + 1)) n -= 1;
  if (plan.kind == HistoryPeriodKind::Month && MonthOfDate(lastDate) != MonthOfDate(refDate + 1)) n -= 1;
  return n;
}

double PeriodKey(HistoryPeriodKind kind, DateTime t) {
  switch (kind) {
    case HistoryPeriodKind::Week: return IsoWeekOfYear(t);
    case HistoryPeriodKind::Month: return MonthOfDate(t);
    default: return t;
  }
}

PeriodWindow::PeriodWindow(const PeriodPlan& plan)
    : kind_(plan.kind), keep_(static_cast<std::size_t>(std::max(plan.count, 1))) {}

void PeriodWindow::Add(const TBlockRT& row) {
  const double key = PeriodKey(kind_, row.Time);
  // A new period starts whenever the key changes between consecutive rows, so a key seen again
  // after another one opens a separate period; at most keep_ periods stay, the oldest dropped
  // first.
  if (periods_.empty() || periods_.back().key != key) {
    periods_.push_back({key, {}});
    if (periods_.size() > keep_) periods_.pop_front();
  }
  periods_.back().rows.push_back(row);
  lastDate_ = row.Time;
}

std::vector<TBlockRT> PeriodWindow::Take(int count) {
  const std::size_t n = static_cast<std::size_t>(std::max(count, 1));
  while (periods_.size() > n) periods_.pop_front();
  std::size_t total = 0;
  for (const Period& p : periods_) total += p.rows.size();
  std::vector<TBlockRT> rows;
  rows.reserve(total);
  for (Period& p : periods_)
    for (TBlockRT& r : p.rows) rows.push_back(std::move(r));
  periods_.clear();
  return rows;
}

}  // namespace qv
