#pragma once
// Which stored histogram rows a histogram chart needs: the rows of the last N days, weeks
// or months of the result (N and the unit per style in the style table), the newest period
// counted first. Plain C++, no database.

#include <cstddef>
#include <deque>
#include <vector>

#include "ChartStyleTable.h"
#include "GStyle.h"
#include "MarketRecords.h"

namespace qv {

struct PeriodPlan {
  HistoryPeriodKind kind = HistoryPeriodKind::None;  // None: every row is sent
  int count = 0;                       // N
  bool mondayCut = false;              // today is a Monday: one week or month fewer, no last-row test
};

// ISO week of year (1..53), month (1..12).
int IsoWeekOfYear(DateTime t);
int MonthOfDate(DateTime t);

PeriodPlan PlanPeriods(GStyle chartCode, DateTime refDate, bool todayFromTicks);
// N once the newest stored row is known: when today's period comes from the tick table and
// the newest stored week (month) is not today's, one period fewer is needed from storage.
int FinalPeriodCount(const PeriodPlan& plan, DateTime lastDate, DateTime refDate, bool todayFromTicks);
// Rows of one period share the key: the stored day itself, the week number or the month
// number (the year is not compared).
double PeriodKey(HistoryPeriodKind kind, DateTime t);

// Keeps the rows of the newest periods while a result streams by, so that a long range
// never sits in memory whole. Periods are runs of consecutive rows with the same key.
class PeriodWindow {
 public:
  explicit PeriodWindow(const PeriodPlan& plan);
  void Add(const TBlockRT& row);
  bool Empty() const { return periods_.empty(); }
  DateTime LastDate() const { return lastDate_; }
  // The rows of the newest `count` periods (at least one), in result order.
  std::vector<TBlockRT> Take(int count);

 private:
  struct Period {
    double key;
    std::vector<TBlockRT> rows;
  };
  HistoryPeriodKind kind_;
  std::size_t keep_;
  std::deque<Period> periods_;
  DateTime lastDate_ = 0;
};

}  // namespace qv
