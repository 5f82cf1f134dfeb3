// Daily and weekly bars: the fixture's stored rows across a year end and the live trades of
// the following days, and the edges of the daily routines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "BarChecks.h"
#include "DailyFixture.h"
#include "EngineDates.h"
#include "EngineTestKit.h"
#include "TCalcClass.h"
#include "TickFixture.h"

namespace qv::test {
namespace {

TBlockRT ToTrade(const LiveTrade& t) { return Trade(t.Time, t.Price, t.Cum, t.InBand, 1); }

struct DailyEngine {
  FixedClock Clock{46410.5};
  TraceRecorder Traces;
  TCalcClass E;
  explicit DailyEngine(std::uint8_t style) : E(style, EngineServices{&Clock, &Traces, nullptr}) {
    E.SetSymbolParameters(DailyTestSymbol());
  }
};

struct ChartCase {
  const char* Name;
  std::uint8_t Style;
  void (TCalcClass::*AddRow)(const TBlockRT&);
  void (TCalcClass::*AddTrade)(const TBlockRT&);
  std::span<const ExpectedDailyBar> Bars;
  std::span<const ExpectedAfterTrade> After;
  const ExpectedDailyState* State;
};

class DailyChartTest : public ::testing::TestWithParam<ChartCase> {};

TEST_P(DailyChartTest, StoredRowsThenLiveTrades) {
  const ChartCase& c = GetParam();
  DailyEngine t(c.Style);
  TCalcClass& e = t.E;
  for (const DailyRow& r : kDailyRows) (e.*c.AddRow)(DailyBlock(r));
  ASSERT_EQ(std::size(kLiveTrades), c.After.size());
  for (std::size_t k = 0; k < c.After.size(); ++k) {
    SCOPED_TRACE(::testing::Message() << "trade " << k);
    (e.*c.AddTrade)(ToTrade(kLiveTrades[k]));
    EXPECT_EQ(e.BarCount, c.After[k].BarCount);
    EXPECT_EQ(e.BarClosed, c.After[k].BarClosed);
    EXPECT_EQ(e.NewBarCount, c.After[k].NewBarCount);
    EXPECT_EQ(e.InOverShooting, c.After[k].InOverShooting);
    EXPECT_EQ(e.StateColour, c.After[k].StateColour);
  }

  ExpectChartBars(e, c.Bars);
  // The second session and the average price of the daily rows.
  for (const auto* a : {&e.BarOpen2, &e.BarClose2, &e.BarHigh2, &e.BarLow2, &e.BarVWap})
    ASSERT_EQ(a->size(), c.Bars.size());
  for (std::size_t i = 0; i < c.Bars.size(); ++i) {
    const ExpectedDailyBar& x = c.Bars[i];
    SCOPED_TRACE(::testing::Message() << "bar " << i);
    EXPECT_EQ(e.BarOpen2[i], x.Open2);
    EXPECT_EQ(e.BarClose2[i], x.Close2);
    EXPECT_EQ(e.BarHigh2[i], x.High2);
    EXPECT_EQ(e.BarLow2[i], x.Low2);
    EXPECT_EQ(e.BarVWap[i], x.VWap);
  }
  // With fewer than AccLookBack + 1 bars there is no span: acceleration 1.
  for (std::int32_t i = 0; i < e.AccLookBack; ++i) EXPECT_EQ(e.AccelerazioneBarre[i], 1.0);

  const ExpectedDailyState& s = *c.State;
  ExpectChartState(e, s);
  EXPECT_EQ(e.LastCumVolume, s.LastCumVolume);
  EXPECT_EQ(e.TickVolume, s.TickVolume);
  EXPECT_EQ(e.VSIUp, s.VSIUp);
  EXPECT_EQ(e.VSIDown, s.VSIDown);
  EXPECT_TRUE(t.Traces.Lines.empty());
}

INSTANTIATE_TEST_SUITE_P(Charts, DailyChartTest,
                         ::testing::Values(ChartCase{"Daily", CVBARS_DAILY, &TCalcClass::AddDailyBarRow,
                                                     &TCalcClass::AddDailyLiveTick, kDailyBars, kDailyAfter,
                                                     &kDailyState},
                                           ChartCase{"Weekly", CVBARS_WEEKLY, &TCalcClass::AddWeeklyBarRow,
                                                     &TCalcClass::AddWeeklyLiveTick, kWeeklyBars, kWeeklyAfter,
                                                     &kWeeklyState}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The fixture's year end as weeks: the rows of 28-31 December and 1 January make one bar.
TEST(WeeklyBarsTest, OneBarSpansTheYearEnd) {
  DailyEngine t(CVBARS_WEEKLY);
  for (const DailyRow& r : kDailyRows) t.E.AddWeeklyBarRow(DailyBlock(r));
  const DateTime dec28 = calcdate::EncodeDate(2026, 12, 28), jan1 = calcdate::EncodeDate(2027, 1, 1);
  const auto week = std::find_if(std::begin(kDailyRows), std::end(kDailyRows),
                                 [&](const DailyRow& r) { return r.Time == dec28; });
  const auto it = std::find(t.E.BarTime.begin(), t.E.BarTime.end(), jan1);
  ASSERT_NE(week, std::end(kDailyRows));
  ASSERT_NE(it, t.E.BarTime.end());
  const auto j = static_cast<std::size_t>(it - t.E.BarTime.begin());
  EXPECT_EQ(t.E.BarOpen[j], week->Open);
  EXPECT_EQ(t.E.BarTime[j - 1], calcdate::EncodeDate(2026, 12, 23));  // the holidays: a short week before
  EXPECT_EQ(t.E.BarTime[j + 1], calcdate::EncodeDate(2027, 1, 8));
}

// Daily rows of one ISO week number a year apart are two weeks; the days of one ISO week
// across the year end are one.
TEST(WeeklyBarsTest, TheIsoYearSeparatesWeeksOfOneNumber) {
  struct Case {
    const char* Name;
    std::vector<DateTime> Days;
    std::int32_t Bars;
  };
  using calcdate::EncodeDate;
  const Case cases[] = {
      {"a year apart", {EncodeDate(2025, 6, 16), EncodeDate(2026, 6, 15)}, 2},
      {"a year apart, then the week after", {EncodeDate(2025, 6, 16), EncodeDate(2026, 6, 15), EncodeDate(2026, 6, 22)},
       3},
      {"across the year end", {EncodeDate(2026, 12, 30), EncodeDate(2027, 1, 1)}, 1},
      {"53 weeks apart, week 53 and week 1", {EncodeDate(2026, 12, 31), EncodeDate(2028, 1, 6)}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DailyEngine t(CVBARS_WEEKLY);
    for (DateTime d : c.Days) {
      TBlockRT row = DailyBlock(kDailyRows[0]);
      row.Time = d;
      t.E.AddWeeklyBarRow(row);
    }
    EXPECT_EQ(t.E.BarCount, c.Bars);
  }
}

// Live trades of the weekly chart go into the bar of their ISO week: the stored bar of the
// running week takes them, a later week opens one bar.
TEST(WeeklyBarsTest, LiveTradesGoIntoTheBarOfTheirWeek) {
  using calcdate::EncodeDate;
  DailyEngine t(CVBARS_WEEKLY);
  TCalcClass& e = t.E;
  auto row = [](DateTime day, Volume volume) {
    TBlockRT r = DailyBlock(kDailyRows[0]);
    r.Time = day;
    r.CumVolume = volume;
    return r;
  };
  e.AddWeeklyBarRow(row(EncodeDate(2027, 1, 11), 1000));  // the week before
  e.AddWeeklyBarRow(row(EncodeDate(2027, 1, 18), 2000));  // Monday to Wednesday of the running week
  e.AddWeeklyBarRow(row(EncodeDate(2027, 1, 19), 3000));
  e.AddWeeklyBarRow(row(EncodeDate(2027, 1, 20), 4000));
  ASSERT_EQ(e.BarCount, 2);
  struct Step {
    DateTime Time;
    Volume Cum;
    std::int32_t Bars;
    double RunningWeekVolume;  // of the newest bar
    bool Closed;
  };
  const Step steps[] = {
      {At(EncodeDate(2027, 1, 21), 9, 0), 500, 2, 9500, false},   // Thursday: the whole day so far
      {At(EncodeDate(2027, 1, 21), 10, 0), 520, 2, 9520, false},
      {At(EncodeDate(2027, 1, 22), 9, 0), 30, 2, 9520, false},    // Friday: the source restarts, a fall
      {At(EncodeDate(2027, 1, 22), 9, 1), 70, 2, 9560, false},
      {At(EncodeDate(2027, 1, 25), 9, 0), 90, 3, 20, true},       // Monday: the next week
      {At(EncodeDate(2027, 1, 26), 9, 0), 100, 3, 30, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Time);
    e.AddWeeklyLiveTick(Trade(s.Time, 4600, s.Cum, 0, 1));
    ASSERT_EQ(e.BarCount, s.Bars);
    EXPECT_EQ(e.BarVolume.back(), s.RunningWeekVolume);
    EXPECT_EQ(e.BarClosed, s.Closed);
    if (s.Cum != 30) {
      EXPECT_EQ(e.BarTime.back(), s.Time);
    }
    EXPECT_EQ(e.BarCumVolume.back(), e.BarCumVolume[e.BarCount - 2] + e.BarVolume.back());
  }
  EXPECT_EQ(e.TickBarCount, 1);
}

// The second session of a week: days without one (0 in all four columns) and live trades
// later in the week, against the week computed from the days and trades directly. A week
// whose first days had none opens its second session on the first day, or the first
// trade, that has one.
TEST(WeeklyBarsTest, DaysWithoutASecondSessionLeaveItsValuesAlone) {
  using calcdate::EncodeDate;
  struct Second {
    double Open, Close, High, Low;
  };
  struct Case {
    const char* Name;
    std::vector<Second> Days;    // stored days from Monday 18 January 2027 on
    std::vector<double> Trades;  // live prices on Thursday of the same week
  };
  const Second none{0, 0, 0, 0};
  const Case cases[] = {
      {"whole week", {{4600, 4610, 4615, 4595}, {4611, 4620, 4625, 4601}}, {}},
      {"last day without", {{4600, 4610, 4615, 4595}, none}, {}},
      {"middle day without", {{4600, 4610, 4615, 4595}, none, {4605, 4590, 4606, 4588}}, {}},
      {"first day without", {none, {4605, 4620, 4625, 4601}}, {}},
      {"first two days without", {none, none, {4603, 4620, 4625, 4601}, {4622, 4630, 4631, 4615}}, {}},
      {"first day without, then trades", {none, {4605, 4620, 4625, 4601}}, {4630, 4580}},
      {"none in the week, then trades", {none, none}, {4610, 4590, 4600}},
      {"last day without, then trades", {{4600, 4610, 4615, 4595}, none}, {4630, 4580, 4601}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DailyEngine t(CVBARS_WEEKLY);
    TCalcClass& e = t.E;
    // The week as the days and trades make it: the open of the first day that had the
    // session, else the first trade's price; the newest close, the highest high and the
    // lowest low of the days that had the session and of the trades.
    double open = 0, close = 0, high = 0, low = 0;
    auto take = [&](double op, double cl, double hi, double lo) {
      if (open == 0) open = op;
      if (cl != 0) close = cl;
      if (hi != 0) high = high == 0 ? hi : std::max(high, hi);
      if (lo != 0) low = low == 0 ? lo : std::min(low, lo);
    };
    for (std::size_t d = 0; d < c.Days.size(); ++d) {
      TBlockRT row = DailyBlock(kDailyRows[0]);
      row.Time = EncodeDate(2027, 1, 18) + static_cast<double>(d);
      row.OpenEx = c.Days[d].Open;
      row.CloseEx = c.Days[d].Close;
      row.HighEx = c.Days[d].High;
      row.LowEx = c.Days[d].Low;
      e.AddWeeklyBarRow(row);
      take(row.OpenEx, row.CloseEx, row.HighEx, row.LowEx);
    }
    for (std::size_t k = 0; k < c.Trades.size(); ++k) {
      e.AddWeeklyLiveTick(Trade(At(EncodeDate(2027, 1, 21), 9, 0, static_cast<int>(k)), c.Trades[k],
                                1000 + static_cast<Volume>(k), 0, 1));
      take(c.Trades[k], c.Trades[k], c.Trades[k], c.Trades[k]);
    }
    ASSERT_EQ(e.BarCount, 1);
    EXPECT_EQ(e.BarOpen2[0], open);
    EXPECT_EQ(e.BarClose2[0], close);
    EXPECT_EQ(e.BarHigh2[0], high);
    EXPECT_EQ(e.BarLow2[0], low);
  }
}

struct IsoWeekCase {
  int Y, M, D, Week;
};

TEST(EngineDatesTest, IsoWeekNumbers) {
  for (const IsoWeekCase& c : {IsoWeekCase{2026, 12, 28, 53}, IsoWeekCase{2027, 1, 3, 53},
                               IsoWeekCase{2027, 1, 4, 1}, IsoWeekCase{2024, 12, 30, 1},
                               IsoWeekCase{2025, 12, 28, 52}, IsoWeekCase{2021, 1, 1, 53},
                               IsoWeekCase{2020, 6, 15, 25}, IsoWeekCase{1899, 12, 30, 52}}) {
    SCOPED_TRACE(::testing::Message() << c.Y << "-" << c.M << "-" << c.D);
    EXPECT_EQ(calcdate::IsoWeek(calcdate::EncodeDate(c.Y, c.M, c.D) + 0.75), c.Week);
  }
  // The Monday of the week, also across the year end.
  using calcdate::EncodeDate;
  using calcdate::IsoWeekMonday;
  EXPECT_EQ(IsoWeekMonday(EncodeDate(2027, 1, 3) + 0.75), EncodeDate(2026, 12, 28));
  EXPECT_EQ(IsoWeekMonday(EncodeDate(2026, 12, 28)), EncodeDate(2026, 12, 28));
  EXPECT_EQ(IsoWeekMonday(EncodeDate(1899, 12, 30)), EncodeDate(1899, 12, 25));
}

constexpr double kDay = 46400.0;

TEST(DailyChartEdgeTest, DailyStylesUseNoBarSize) {
  EXPECT_FALSE(TCalcClass(CVBARS_DAILY).UsesBarSize());
  EXPECT_FALSE(TCalcClass(CVBARS_WEEKLY).UsesBarSize());
  EXPECT_TRUE(TCalcClass(CVBARS_B).UsesBarSize());
}

TEST(DailyChartEdgeTest, ClearBarsEmptiesTheSessionArraysAndAReloadGoesOn) {
  DailyEngine t(CVBARS_DAILY);
  TCalcClass& e = t.E;
  for (std::size_t k = 0; k < 5; ++k) e.AddDailyBarRow(DailyBlock(kDailyRows[k]));
  e.AddDailyLiveTick(Trade(At(kDailyRows[4].Time + 1, 9, 0), 4600, 1000, 0, 1));
  e.ClearBars();
  for (const auto* a : {&e.BarOpen, &e.BarOpen2, &e.BarClose2, &e.BarHigh2, &e.BarLow2, &e.BarVWap, &e.BarVolume})
    EXPECT_TRUE(a->empty());

  // A reload that brings no row: the next trade has a bar of its own to go to.
  e.AddDailyLiveTick(Trade(At(kDay, 9, 1), 4601, 1010, 0, 1));
  ASSERT_EQ(e.BarCount, 1);
  EXPECT_EQ(e.BarVolume[0], 10);
  EXPECT_EQ(e.BarCumVolume[0], 10);
  EXPECT_EQ(e.BarOpen2[0], 4601);
  EXPECT_TRUE(e.BarClosed);

  // A reload with rows: the next day's trade opens the bar after them.
  e.ClearBars();
  for (std::size_t k = 0; k < 5; ++k) e.AddDailyBarRow(DailyBlock(kDailyRows[k]));
  e.AddDailyLiveTick(Trade(At(kDailyRows[4].Time + 1, 9, 2), 4602, 1015, 0, 1));
  ASSERT_EQ(e.BarCount, 6);
  EXPECT_EQ(e.BarVolume[5], 5);
  EXPECT_EQ(e.BarCumVolume[5], e.BarCumVolume[4] + 5);
}

TEST(DailyChartEdgeTest, RowsAndTradesWithoutValidNumbersAreSkippedAndTracedOnce) {
  DailyEngine t(CVBARS_DAILY);
  TBlockRT bad = DailyBlock(kDailyRows[0]);
  bad.HighEx = std::nan("");
  t.E.AddDailyBarRow(bad);
  t.E.AddWeeklyBarRow(bad);
  EXPECT_EQ(t.E.BarCount, 0);
  t.E.AddDailyBarRow(DailyBlock(kDailyRows[0]));
  t.E.AddDailyLiveTick(Trade(std::nan(""), 4600, 100, 0, 1));
  t.E.AddDailyLiveTick(Trade(At(kDay, 9, 0), INFINITY, 100, 0, 1));
  EXPECT_EQ(t.E.BarCount, 1);
  EXPECT_EQ(t.E.PointCount, 0);
  ASSERT_EQ(t.Traces.Lines.size(), 1u);
  EXPECT_NE(t.Traces.Lines[0].find("TCalcClass.AddDailyBarRow"), std::string::npos);
}

}  // namespace
}  // namespace qv::test
