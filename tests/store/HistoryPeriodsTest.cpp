// Which histogram rows the histogram reader keeps: the last N days, weeks or months.
#include <gtest/gtest.h>

#include "store/HistoryPeriods.h"
#include "util/DateTimeSerial.h"

namespace qv {
namespace {

TEST(HistoryPeriods, IsoWeekAndDayOfWeek) {
  struct Case {
    int y, m, d, week, dow;
  } cases[] = {
      {2024, 1, 1, 1, 1},    {2023, 1, 1, 52, 7},  {2020, 12, 31, 53, 4}, {2021, 1, 3, 53, 7},
      {2019, 12, 30, 1, 1},  {2026, 3, 2, 10, 1},  {2026, 3, 1, 9, 7},    {2026, 12, 12, 50, 6},
  };
  for (const Case& c : cases) {
    const DateTime t = EncodeDate(c.y, c.m, c.d) + 0.75;
    EXPECT_EQ(IsoWeekOfYear(t), c.week) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(IsoWeekday(SerialDay(t)), c.dow) << c.y << "-" << c.m << "-" << c.d;
  }
  EXPECT_EQ(MonthOfDate(EncodeDate(2026, 2, 28) + 0.99), 2);
}

TEST(HistoryPeriods, PlanFromChartCode) {
  const DateTime sunday = EncodeDate(2026, 3, 1);    // today (the day after) is a Monday
  const DateTime tuesday = EncodeDate(2026, 3, 3);
  struct Case {
    GStyle code;
    DateTime ref;
    bool todayFromTicks;
    HistoryPeriodKind kind;
    int count;
    bool mondayCut;
  } cases[] = {
      {IST_5, tuesday, false, HistoryPeriodKind::Day, 5, false},
      {IST_5, tuesday, true, HistoryPeriodKind::Day, 4, false},
      {IST_10, sunday, true, HistoryPeriodKind::Day, 9, false},
      {IST_2DAYS, tuesday, true, HistoryPeriodKind::Day, 1, false},
      {IST_5WEEKLY, tuesday, true, HistoryPeriodKind::Week, 5, false},
      {IST_5WEEKLY, sunday, true, HistoryPeriodKind::Week, 4, true},
      {IST_5WEEKLY, sunday, false, HistoryPeriodKind::Week, 5, false},
      {IST_10WEEKS, sunday, true, HistoryPeriodKind::Week, 9, true},
      {IST_10MONTHS, sunday, true, HistoryPeriodKind::Month, 9, true},
      {IST_10MONTHS, tuesday, true, HistoryPeriodKind::Month, 10, false},
      {IST_5IRREGULAR, tuesday, true, HistoryPeriodKind::None, 0, false},
      {ACCCUM_8GG, tuesday, false, HistoryPeriodKind::None, 0, false},
  };
  for (const Case& c : cases) {
    const PeriodPlan p = PlanPeriods(c.code, c.ref, c.todayFromTicks);
    EXPECT_EQ(p.kind, c.kind) << int(c.code);
    EXPECT_EQ(p.count, c.count) << int(c.code);
    EXPECT_EQ(p.mondayCut, c.mondayCut) << int(c.code);
  }
}

TEST(HistoryPeriods, LastStoredPeriodNotTodaysCountsOneFewer) {
  const DateTime tuesday = EncodeDate(2026, 3, 3);  // today: Wednesday of week 10
  const DateTime sunday = EncodeDate(2026, 3, 1);
  const PeriodPlan weeks = PlanPeriods(IST_5WEEKLY, tuesday, true);
  EXPECT_EQ(FinalPeriodCount(weeks, EncodeDate(2026, 3, 2), tuesday, true), 5);   // same week as today
  EXPECT_EQ(FinalPeriodCount(weeks, EncodeDate(2026, 2, 27), tuesday, true), 4);  // an older week
  EXPECT_EQ(FinalPeriodCount(weeks, EncodeDate(2026, 2, 27), tuesday, false), 5);
  const PeriodPlan monday = PlanPeriods(IST_5WEEKLY, sunday, true);  // the last-row test is skipped
  EXPECT_EQ(FinalPeriodCount(monday, EncodeDate(2026, 2, 20), sunday, true), 4);
  const PeriodPlan months = PlanPeriods(IST_10MONTHS, tuesday, true);
  EXPECT_EQ(FinalPeriodCount(months, EncodeDate(2026, 2, 27), tuesday, true), 9);
  EXPECT_EQ(FinalPeriodCount(months, EncodeDate(2026, 3, 2), tuesday, true), 10);
}

std::vector<TBlockRT> RowsOfDays(const std::vector<std::pair<DateTime, int>>& days) {
  std::vector<TBlockRT> rows;
  for (auto [day, n] : days)
    for (int i = 0; i < n; ++i) {
      TBlockRT r;
      r.Time = day;
      r.Last = 100 + i;
      rows.push_back(r);
    }
  return rows;
}

std::vector<DateTime> TimesKept(const std::vector<TBlockRT>& rows, const PeriodPlan& plan, int count) {
  PeriodWindow w(plan);
  for (const TBlockRT& r : rows) w.Add(r);
  std::vector<DateTime> out;
  for (const TBlockRT& r : w.Take(count)) out.push_back(r.Time);
  return out;
}

TEST(HistoryPeriods, WindowKeepsTheNewestPeriodsInResultOrder) {
  const DateTime d0 = EncodeDate(2026, 3, 2);
  const PeriodPlan days = PlanPeriods(IST_5, d0 + 7, true);  // 4 days
  // Six stored days: the last four are kept.
  auto rows = RowsOfDays({{d0, 2}, {d0 + 1, 3}, {d0 + 2, 1}, {d0 + 3, 2}, {d0 + 4, 3}, {d0 + 7, 2}});
  EXPECT_EQ(TimesKept(rows, days, days.count),
            (std::vector<DateTime>{d0 + 2, d0 + 3, d0 + 3, d0 + 4, d0 + 4, d0 + 4, d0 + 7, d0 + 7}));
  // Three days for five wanted: all of them.
  rows = RowsOfDays({{d0, 1}, {d0 + 1, 2}, {d0 + 2, 1}});
  EXPECT_EQ(TimesKept(rows, PlanPeriods(IST_5, d0, false), 5).size(), 4u);
  // A single row of an earlier day before the kept days is dropped.
  rows = RowsOfDays({{d0, 1}, {d0 + 1, 2}, {d0 + 2, 2}, {d0 + 3, 2}, {d0 + 4, 2}});
  EXPECT_EQ(TimesKept(rows, days, days.count).front(), d0 + 1);
  EXPECT_EQ(TimesKept(rows, days, days.count).size(), 8u);
  // Two days with today from ticks: the last stored day only.
  EXPECT_EQ(TimesKept(rows, PlanPeriods(IST_2DAYS, d0 + 4, true), 1),
            (std::vector<DateTime>{d0 + 4, d0 + 4}));
}

TEST(HistoryPeriods, WeeksAreRunsOfTheSameWeekNumber) {
  const DateTime mon = EncodeDate(2026, 3, 2);
  const PeriodPlan weeks = PlanPeriods(IST_5WEEKLY, mon + 20, false);
  std::vector<std::pair<DateTime, int>> days;
  for (int w = 0; w < 7; ++w) days.push_back({mon - 7 * 6 + 7 * w + 2, 1});  // one Wednesday a week
  days.push_back({mon + 3, 2});                                          // a second day in the last week
  const auto kept = TimesKept(RowsOfDays(days), weeks, weeks.count);
  ASSERT_EQ(kept.size(), 7u);  // five weeks: four single rows and the last week's three
  EXPECT_EQ(IsoWeekOfYear(kept.front()), IsoWeekOfYear(mon) - 4);
}

}  // namespace
}  // namespace qv
