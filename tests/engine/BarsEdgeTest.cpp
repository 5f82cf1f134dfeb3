// Constant-volume bars and weighted moving averages: bar completion with carry, filler
// bars, boundaries, averages, stored bars and their acceleration, ClearBars, and the
// parameters that would be divided by.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <numeric>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "BarsFixture.h"
#include "EngineTestKit.h"
#include "support/TimeBudget.h"

namespace qv::test {
namespace {

constexpr double kDay = BarTestEngine::kDay;

struct EdgeEngine : BarTestEngine {
  explicit EdgeEngine(std::uint8_t style) : BarTestEngine(style) {
    E.DecayMM = 0;
    E.BarreMM = 0;
  }
};

TBlockRT Bar(DateTime t, double o, double h, double l, double c, double vsi = 0) {
  return BarRow(t, o, h, l, c, vsi);
}

// ------------------------------------------------------------------ line charts

TEST(LineBarsTest, CompletionWithCarryAndFillerBars) {
  EdgeEngine t(LINEARE);
  auto live = [&](int s, double price, Volume cum) {
    t.E.AddLineLiveTick(Trade(At(kDay, 10, 0, s), price, cum, 0, /*tipo buyer*/ 1));
  };
  live(0, 100, 1050);  // first bar: one contract
  EXPECT_EQ(t.E.BarVolumeBase, 1000);
  EXPECT_EQ(t.E.TickBarCount, 1);
  EXPECT_EQ(t.E.LineBuyVolume[0], 1);
  EXPECT_EQ(t.E.PointMM[0], 100);
  EXPECT_EQ(t.E.PointTAB[0], 1);
  EXPECT_EQ(t.E.NewBarCount, 1);

  live(1, 101, 1090);  // fits: B = 1100
  EXPECT_FALSE(t.E.BarClosed);
  EXPECT_EQ(t.E.TickBarCount, 1);
  EXPECT_EQ(t.E.LineBuyVolume[0], 41);
  EXPECT_EQ(t.E.BarHigh[0], 101);
  EXPECT_EQ(t.E.BarTime[0], At(kDay, 10, 0, 1));
  EXPECT_EQ(t.E.PointMM[1], 100);  // no closed bar yet: the previous point's average

  live(2, 102, 1130);  // crosses B = 1100: 10 into bar 0, one new bar with 30
  EXPECT_TRUE(t.E.BarClosed);
  ASSERT_EQ(t.E.TickBarCount, 2);
  EXPECT_EQ(t.E.LineBuyVolume[0], 51);
  EXPECT_EQ(t.E.LineBuyVolume[1], 30);
  EXPECT_EQ(t.E.BarClose[0], 102);
  EXPECT_EQ(t.E.BarTime[0], At(kDay, 10, 0, 1));  // the carried part leaves the time
  EXPECT_EQ(t.E.HAClose[0], (100 + 102 + 100 + 102) / 4.0);  // closed
  EXPECT_EQ(t.E.LineCumDelta[1], 81);
  EXPECT_EQ(t.E.PointTAB[2], 81);
  EXPECT_EQ(t.E.NewBarCount, 1);
  ASSERT_EQ(t.E.CloseMM.size(), 1u);
  EXPECT_EQ(t.E.CloseMM[0], 102);

  live(3, 103, 1450);  // crosses B = 1200: d = 70, ceiling(250 / 100) = 3 bars
  ASSERT_EQ(t.E.TickBarCount, 5);
  EXPECT_EQ(t.E.NewBarCount, 3);
  EXPECT_EQ(t.E.LineBuyVolume[1], 100);
  EXPECT_EQ(t.E.LineBuyVolume[2], 100);
  EXPECT_EQ(t.E.LineBuyVolume[3], 100);
  EXPECT_EQ(t.E.LineBuyVolume[4], 50);
  EXPECT_EQ(t.E.LineCumDelta[4], 401);
  EXPECT_EQ(t.E.PointTAB[3], 401);
  // Filler bars are closed candles of the trade's price; the last bar is open.
  for (int i : {2, 3}) {
    EXPECT_EQ(t.E.BarOpen[i], 103);
    EXPECT_EQ(t.E.BarClose[i], 103);
    EXPECT_EQ(t.E.BarTime[i], At(kDay, 10, 0, 3));
  }
  EXPECT_EQ(t.E.HAClose[4], t.E.BarClose[4]);
  // The average ran once per new bar (simple mean: DecayMM 0, BarreMM 0).
  ASSERT_EQ(t.E.CloseMM.size(), 4u);
  EXPECT_DOUBLE_EQ(t.E.CloseMM[1], (102 + 103) / 2.0);
  EXPECT_DOUBLE_EQ(t.E.CloseMM[2], (102 + 103 + 103) / 3.0);
  EXPECT_DOUBLE_EQ(t.E.CloseMM[3], (102 + 103 + 103 + 103) / 4.0);
  EXPECT_DOUBLE_EQ(t.E.PointMM[3], t.E.CloseMM[3]);
  EXPECT_DOUBLE_EQ(t.E.PointBollUP[3], t.E.CloseMM[3] + 1);
  EXPECT_DOUBLE_EQ(t.E.PointBollDOWN[3], t.E.CloseMM[3] - 1);
}

TEST(LineBarsTest, SellerInitiatedVolumeGoesToTheSellSide) {
  EdgeEngine t(LINEARE);
  t.E.AddLineLiveTick(Trade(At(kDay, 10, 0), 100, 1050, 0, 0));
  t.E.AddLineLiveTick(Trade(At(kDay, 10, 1), 100, 1060, 0, 1));
  EXPECT_EQ(t.E.LineSellVolume[0], 1);
  EXPECT_EQ(t.E.LineBuyVolume[0], 10);
  EXPECT_EQ(t.E.LineDelta[0], 9);
  EXPECT_EQ(t.E.LineTotVolume[0], 11);
}

struct BoundaryCase {
  Volume SecondCum;
  std::int32_t NewBars;
  std::int32_t TickBarCount;
  std::uint8_t Style = LINEARE;
  Volume BarSize = 100;
  bool Refused = false;  // more than MaxBarsPerTrade bars: no trade, traced once
};

constexpr Volume kMaxBars = 5000;  // the engine's bound of bars per trade

TEST(LineBarsTest, TradesEndingOnAndAroundBoundaries) {
  // First trade at 1050 (B = 1100 with BarSize 100); the second trade's rest after the 50
  // that fit. The second trade is inside a block-trade band.
  const BoundaryCase cases[] = {
      {1100, 0, 1},  // exactly full: still fits
      {1101, 1, 2},
      {1300, 2, 3},  // rest 200 with BarSize 100: exactly two bars
      {1301, 3, 4},
      {1100 + kMaxBars * 100, kMaxBars, kMaxBars + 1},
      {1100 + kMaxBars * 100 + 1, 0, 1, LINEARE, 100, true},
      {1100 + kMaxBars * 100, kMaxBars, kMaxBars + 1, CVBARS_A},
      {1100 + kMaxBars * 100 + 1, 0, 1, CVBARS_A, 100, true},
      {1100 + kMaxBars * 100, kMaxBars, kMaxBars + 1, IST_OVERSHOOTING},
      {1100 + kMaxBars * 100 + 1, 0, 1, IST_OVERSHOOTING, 100, true},
      // 900 million contracts at once with BarSize 56 would be 16 million bars.
      {900001050, 0, 1, CVBARS_TT, 56, true},
      {900001050, 0, 1, LINEARE, 56, true},
  };
  for (const BoundaryCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.SecondCum << " style " << int{c.Style});
    EdgeEngine t(c.Style);
    t.E.BarSize = c.BarSize;
    t.E.SessionStart = 9.0 / 24;  // the overshoot distribution takes the session's trades
    t.E.SessionEnd = 17.5 / 24;
    auto feed = [&](const TBlockRT& r) {
      if (c.Style == LINEARE)
        t.E.AddLineHistRow(r);
      else if (c.Style == IST_OVERSHOOTING)
        t.E.AddOverShootTick(r);
      else
        t.E.AddBarTick(r);
    };
    feed(Trade(At(kDay, 10, 0), 100, 1050));
    const Volume base = t.E.BarVolumeBase;
    feed(Trade(At(kDay, 10, 1), 101, c.SecondCum, /*inBand*/ 1));
    EXPECT_EQ(t.E.TickBarCount, c.TickBarCount);
    EXPECT_EQ(t.E.BarClosed, c.NewBars > 0);
    if (c.NewBars > 0) {
      EXPECT_EQ(t.E.NewBarCount, c.NewBars);
    }
    if (c.SecondCum == 1300) {
      EXPECT_EQ(t.E.LineTotVolume[2], 100);  // the last bar is full
    }
    if (!c.Refused) {
      EXPECT_TRUE(t.Traces.Lines.empty());
      continue;
    }
    // The rise only moves the boundary, as a block jump does; the next trade fits.
    EXPECT_EQ(t.E.PointCount, 1);
    EXPECT_EQ(t.E.VolumeSkipTotal, c.SecondCum - 1050);
    ASSERT_EQ(t.Traces.Lines.size(), 1u);
    EXPECT_NE(t.Traces.Lines[0].find("bars, taken as no trade"), std::string::npos);
    feed(Trade(At(kDay, 10, 2), 102, c.SecondCum + 5));
    feed(Trade(At(kDay, 10, 3), 103, c.SecondCum + 10));
    feed(Trade(At(kDay, 10, 4), 104, c.SecondCum + c.BarSize * (kMaxBars + 2)));  // traced once
    EXPECT_EQ(t.E.PointCount, 3);
    EXPECT_EQ(t.E.TickBarCount, 1);
    EXPECT_EQ(t.E.BarClose[0], 103);
    EXPECT_EQ(t.E.BarVolumeBase, base);
    EXPECT_EQ(t.Traces.Lines.size(), 1u);
  }
}

TEST(LineBarsTest, FallsAndSkipsMoveTheBoundary) {
  EdgeEngine t(LINEARE);
  t.E.BlockTrade = 50;
  t.E.AddLineHistRow(Trade(At(kDay, 10, 0), 100, 1050));  // B = 1100
  t.E.AddLineHistRow(Trade(At(kDay, 10, 1), 100, 1150));  // block: skip 100, B = 1200
  t.E.AddLineHistRow(Trade(At(kDay, 10, 2), 100, 1190));
  EXPECT_EQ(t.E.TickBarCount, 1);
  t.E.AddLineHistRow(Trade(At(kDay, 10, 3), 100, 40));  // fall 1150: B = 50
  t.E.AddLineHistRow(Trade(At(kDay, 10, 4), 100, 49));
  EXPECT_EQ(t.E.TickBarCount, 1);
  t.E.AddLineHistRow(Trade(At(kDay, 10, 5), 100, 60));
  EXPECT_EQ(t.E.TickBarCount, 2);
  EXPECT_EQ(t.E.LineTotVolume[1], 10);
}

// ------------------------------------------------------------------ averages

struct MMCase {
  double BarreMM, DecayMM, Expected;
};

TEST(MovingAverageTest, WeightsAndBarCount) {
  // Closed closes 10, 20, 30 (newest 30), then an open bar.
  const MMCase cases[] = {
      {3, 0.5, (30 + 0.5 * 20 + 0.25 * 10) / 1.75},
      {2, 0.5, (30 + 0.5 * 20) / 1.5},
      {0, 0.5, (30 + 0.5 * 20 + 0.25 * 10) / 1.75},    // all closed bars
      {2.5, 0.5, (30 + 0.5 * 20 + 0.25 * 10) / 1.75},  // no whole number: all
      {-1, 0, 20},
      {3, 1, 30},  // only the newest has weight
  };
  for (const MMCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.BarreMM << " " << c.DecayMM);
    EdgeEngine t(CVBARS_A);
    t.E.BarreMM = c.BarreMM;
    t.E.DecayMM = c.DecayMM;
    for (double close : {10.0, 20.0, 30.0, 31.0}) t.E.AddBarRow(Bar(kDay, close, close, close, close));
    ASSERT_EQ(t.E.CloseMM.size(), 4u);
    EXPECT_NEAR(t.E.CloseMM[3], c.Expected, 1e-12);
    EXPECT_EQ(t.E.CloseMM[0], 10);  // a single bar's average is its close
    EXPECT_DOUBLE_EQ(t.E.BoolUP[3], c.Expected + 1);
    EXPECT_DOUBLE_EQ(t.E.BoolDOWN[3], c.Expected - 1);
  }
}

// The average as the moving-average rule states it: from the newest closed close back,
// weight 1, (1 - decay), (1 - decay)^2 ..., BarreMM closes or, when it is no positive whole
// number, all of them; summed term by term.
double TermByTerm(const std::vector<double>& close, std::int32_t last, double decay, double barreMM) {
  const double keep = 1 - decay;
  double w = 1, sumW = 0, sum = 0;
  std::int32_t count = 0;
  for (std::int32_t i = last; i >= 0; --i) {
    sum += w * close[i];
    sumW += w;
    w *= keep;
    ++count;
    if (count == barreMM) break;
  }
  return sum / sumW;
}

struct TermCase {
  double BarreMM, DecayMM;
};

// Up to 1,024 closes weighed the average is the term-by-term sum to the last bit; past
// that, the same within rounding.
TEST(MovingAverageTest, SameNumbersAsTheTermByTermSum) {
  const TermCase cases[] = {{0, 0.1}, {0, 0}, {0, 1}, {20, 0.1}, {3, 0.5}, {1024, 0.001}, {1025, 0.001},
                            {1500, 0}, {2.5, 0.3}, {-1, 0.05}, {1e12, 0.02}};
  constexpr int kBars = 2500;
  for (const TermCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.BarreMM << " " << c.DecayMM);
    EdgeEngine t(CVBARS_A);
    t.E.BarreMM = c.BarreMM;
    t.E.DecayMM = c.DecayMM;
    std::vector<double> closes;
    for (int i = 0; i < kBars; ++i) {
      const double close = 4000 + (i * 7919 % 1013) * 0.25;
      closes.push_back(close);
      t.E.AddBarRow(Bar(kDay + i * 1e-4, close, close + 1, close - 1, close));
    }
    ASSERT_EQ(t.E.CloseMM.size(), static_cast<std::size_t>(kBars));
    const bool window = c.BarreMM >= 1 && c.BarreMM == std::floor(c.BarreMM);
    for (std::int32_t j = 1; j < kBars; ++j) {
      const double expected = TermByTerm(closes, j - 1, c.DecayMM, c.BarreMM);
      const double weighed = window ? std::min<double>(c.BarreMM, j) : j;
      if (weighed <= 1024) {
        ASSERT_EQ(t.E.CloseMM[j], expected) << "bar " << j;
      } else {
        ASSERT_NEAR(t.E.CloseMM[j], expected, 1e-12 * expected) << "bar " << j;
      }
    }
  }
}

// Processor time of the calling thread: other work on a loaded machine does not count.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One load of the long day into a fresh engine of `style`; its thread seconds.
double LoadLongDay(std::uint8_t style) {
  {
    EdgeEngine t(style);
    t.E.BarSize = 10;
    t.E.BarreMM = 0;
    t.E.DecayMM = 0.01;
    t.E.SessionStart = 9.0 / 24;
    t.E.SessionEnd = 17.5 / 24;
    auto feed = [&](const TBlockRT& r) {
      if (style == LINEARE)
        t.E.AddLineHistRow(r);
      else if (style == IST_OVERSHOOTING)
        t.E.AddOverShootTick(r);
      else
        t.E.AddBarTick(r);
    };
    std::vector<double> spent;  // of each 5,000-bar trade
    const double start = ThreadSeconds();
    feed(Trade(At(kDay, 10, 0), 100, 5));
    for (int i = 1; i <= 40; ++i) {
      const double before = ThreadSeconds();
      feed(Trade(At(kDay, 10, 0, i), 100 + i % 3, 5 + Volume{50000} * i, /*inBand*/ 1));
      spent.push_back(ThreadSeconds() - before);
    }
    const double seconds = ThreadSeconds() - start;
    EXPECT_EQ(t.E.TickBarCount, 200001);
    const double first = std::accumulate(spent.begin(), spent.begin() + 10, 0.0);
    const double last = std::accumulate(spent.end() - 10, spent.end(), 0.0);
    EXPECT_LT(last, 2 * first) << "first 50,000 bars " << first << " s, last " << last << " s";
    // The bar charts' holds the open bar too.
    if (t.E.CloseMM.size() < 200000u || t.E.BarClose.size() < 200000u) {
      ADD_FAILURE() << "only " << t.E.CloseMM.size() << " averages";
      return seconds;
    }
    const double expected = TermByTerm(t.E.BarClose, 200000 - 1, 0.01, 0);
    EXPECT_NEAR(t.E.CloseMM.back(), expected, 1e-12 * expected);
    EXPECT_TRUE(t.Traces.Lines.empty());
    return seconds;
  }
}

// 200,000 bars opened by 40 trades of 5,000 bars each, the average over every closed bar
// after each bar. The overshoot distribution, whose bars do little else, takes them within
// a second of its thread; on every chart the last 50,000 bars cost no more than the first
// 50,000 (an average walking back over the day would make them cost seven times as much).
TEST(MovingAverageTest, AverageOverEveryBarOfALongDayStaysFast) {
  for (std::uint8_t style : {CVBARS_TT, LINEARE}) {
    SCOPED_TRACE(int{style});
    LoadLongDay(style);
  }
  // The best of up to three loads, so that a busy machine sharing the core does not count.
  SCOPED_TRACE("overshoot");
  double best = LoadLongDay(IST_OVERSHOOTING);
  for (int run = 1; run < 3 && best >= qvtest::BudgetSeconds(1.0); ++run) best = std::min(best, LoadLongDay(IST_OVERSHOOTING));
  EXPECT_LT(best, qvtest::BudgetSeconds(1.0));
}

TEST(MovingAverageTest, WeightSumOfZeroIsTracedOnceAndLeavesZero) {
  EdgeEngine t(CVBARS_A);
  t.E.BarreMM = 2;
  t.E.DecayMM = 2;  // weights 1, -1
  for (double close : {10.0, 20.0, 30.0, 31.0, 32.0}) t.E.AddBarRow(Bar(kDay, close, close, close, close));
  ASSERT_EQ(t.E.CloseMM.size(), 5u);
  EXPECT_EQ(t.E.CloseMM[0], 10);
  EXPECT_EQ(t.E.CloseMM[1], 10);  // one closed bar: weight 1
  EXPECT_EQ(t.E.CloseMM[2], 0);   // weights 1 and -1
  EXPECT_EQ(t.E.CloseMM[4], 0);
  ASSERT_EQ(t.E.BoolUP.size(), 5u);
  for (double v : t.E.CloseMM) EXPECT_TRUE(std::isfinite(v));
  ASSERT_EQ(t.Traces.Lines.size(), 1u);
  EXPECT_EQ(t.Traces.Lines[0], "GenMath -- Procedure : CalcolaNewBar[CalcolaMM] -- Floating point division by zero");
}

TEST(MovingAverageTest, LineAverageWithWeightSumOfZeroKeepsThePointsAverage) {
  EdgeEngine t(LINEARE);
  t.E.BarreMM = 2;
  t.E.DecayMM = 2;
  t.E.AddLineHistRow(Trade(At(kDay, 10, 0), 100, 1050));
  t.E.AddLineHistRow(Trade(At(kDay, 10, 1), 101, 1150));  // bar 1: MM of one bar = 101
  EXPECT_EQ(t.E.PointMM[1], 101);
  t.E.AddLineHistRow(Trade(At(kDay, 10, 2), 102, 1250));  // bar 2: weights 1, -1
  ASSERT_EQ(t.E.CloseMM.size(), 2u);
  EXPECT_EQ(t.E.CloseMM[1], 0);
  EXPECT_EQ(t.E.PointMM[2], 0);  // a new element: nothing was written
  t.E.AddLineHistRow(Trade(At(kDay, 10, 3), 103, 1260));  // fits: copies, then fails again
  EXPECT_EQ(t.E.PointMM[3], 0);
  for (double v : t.E.PointBollUP) EXPECT_TRUE(std::isfinite(v));
  ASSERT_EQ(t.Traces.Lines.size(), 1u);
  EXPECT_NE(t.Traces.Lines[0].find("GenMath -- Procedure : CalcolaNewBar[CalcolaMM] -- "), std::string::npos);
}

TEST(MovingAverageTest, TodaysAverageStartsWithTodaysFirstPoint) {
  EdgeEngine t(LINEARE);
  t.Clock.Set(kDay + 1.5);
  t.E.AddLineHistRow(Trade(At(kDay, 10, 0), 100, 1050));
  t.E.AddLineHistRow(Trade(At(kDay, 10, 1), 101, 1150));
  EXPECT_EQ(t.E.PointMMToday[1], 0);
  EXPECT_EQ(t.E.CloseMMToday[0], 0);
  t.E.AddLineHistRow(Trade(At(kDay + 1, 10, 0), 102, 1160));  // today
  EXPECT_EQ(t.E.TodayFirstPoint, 2);
  EXPECT_EQ(t.E.PointMMToday[2], t.E.PointMM[2]);
  EXPECT_EQ(t.E.CloseMMToday[0], t.E.CloseMM[0]);
  EXPECT_TRUE(t.E.HasDifMM);
  EXPECT_EQ(t.E.DifMMHigh, 102 - t.E.PointMMToday[2]);
}

TEST(MovingAverageTest, CustomAverageOfTheOvershootChartSetsNoBands) {
  EdgeEngine t(IST_OVERSHOOTING);
  ASSERT_EQ(t.E.MMProc, &TCalcClass::CalcolaMM_Custom);
  t.E.AddLineHistRow(Trade(At(kDay, 10, 0), 100, 1050));
  t.E.AddLineHistRow(Trade(At(kDay, 10, 1), 101, 1150));
  EXPECT_EQ(t.E.PointMM[1], 101);  // bar 0 closed at 101 with the carried part
  EXPECT_EQ(t.E.CloseMM[0], 101);
  EXPECT_EQ(t.E.PointBollUP[1], 0);
  EXPECT_EQ(t.E.PointMMToday[1], 0);
}

// ------------------------------------------------------------------ bar charts

TEST(BarChartTest, StoredBarsAndTheirAcceleration) {
  EdgeEngine t(CVBARS_A);
  ASSERT_EQ(t.E.AccLookBack, 10);
  for (int i = 0; i < 12; ++i) t.E.AddBarRow(Bar(At(kDay, 10, 0, i * i), 100, 101, 99, 100, i));
  ASSERT_EQ(t.E.BarCount, 12);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(t.E.AccelerazioneBarre[i], 1.0) << i;
  EXPECT_DOUBLE_EQ(t.E.AccelerazioneBarre[10], std::pow(0.67, 100.0 / (100 - 1)));  // bars 1 .. 10
  EXPECT_DOUBLE_EQ(t.E.AccelerazioneBarre[11], std::pow(0.67, 100.0 / (121 - 4)));  // bars 2 .. 11
  EXPECT_EQ(t.E.BarVolume[11], 100);
  EXPECT_EQ(t.E.BarCumVolume[11], 1200);
  EXPECT_EQ(t.E.BarVSI[11], 11);
  EXPECT_EQ(t.E.HAClose[5], 100);  // stored bars are closed candles
  EXPECT_EQ(t.E.HAOpen[1], 100);
}

TEST(BarChartTest, StoredBarWithoutLookBackGetsOne) {
  EdgeEngine t(IST_10SWING);
  ASSERT_EQ(t.E.AccLookBack, 0);
  for (int i = 0; i < 3; ++i) t.E.AddBarRow(Bar(At(kDay, 10, 0, i * 10), 100, 101, 99, 100));
  for (double a : t.E.AccelerazioneBarre) EXPECT_EQ(a, 1.0);
}

TEST(BarChartTest, FirstLiveTradeAfterStoredBarsOpensABar) {
  EdgeEngine t(CVBARS_A);
  for (int i = 0; i < 3; ++i) t.E.AddBarRow(Bar(At(kDay, 10, 0, i), 100, 101, 99, 100, 5));
  t.E.AddBarTick(Trade(At(kDay, 11, 0), 102, 12345));
  ASSERT_EQ(t.E.BarCount, 4);
  EXPECT_EQ(t.E.TickBarCount, 1);
  EXPECT_EQ(t.E.BarVolumeBase, 12300);
  EXPECT_EQ(t.E.BarVolume[3], 45);
  EXPECT_EQ(t.E.BarCumVolume[3], 345);
  EXPECT_EQ(t.E.BarVSI[3], 5);
  EXPECT_EQ(t.E.AccelerazioneBarre[3], 0);
  EXPECT_TRUE(t.E.BarClosed);
  EXPECT_EQ(t.E.NewBarCount, 1);
  EXPECT_EQ(t.E.CloseMM[3], 100);  // the stored closes
}

TEST(BarChartTest, TradesFitCarryAndOpenBarsWithVsi) {
  EdgeEngine t(CVBARS_A);
  t.E.StartVSI = 7;
  t.E.AddBarTick(Trade(At(kDay, 10, 0, 0), 100, 1050));  // bar 0 with 50
  EXPECT_EQ(t.E.BarVSI[0], 7);
  t.E.AddBarTick(Trade(At(kDay, 10, 0, 1), 99, 1090));  // fits
  EXPECT_EQ(t.E.BarVolume[0], 90);
  EXPECT_EQ(t.E.BarLow[0], 99);
  EXPECT_FALSE(t.E.BarClosed);
  EXPECT_EQ(t.E.NewBarCount, 1);  // kept through fitting trades
  t.E.AddBarTick(Trade(At(kDay, 10, 0, 2), 102, 1350));  // d 10, bars 100, 100, 50
  ASSERT_EQ(t.E.BarCount, 4);
  EXPECT_TRUE(t.E.BarClosed);
  EXPECT_EQ(t.E.NewBarCount, 3);
  EXPECT_EQ(t.E.BarVolume[0], 100);
  EXPECT_EQ(t.E.BarClose[0], 102);
  EXPECT_EQ(t.E.BarHigh[0], 102);
  EXPECT_EQ(t.E.BarTime[0], At(kDay, 10, 0, 1));
  EXPECT_EQ(t.E.BarVolume[1], 100);
  EXPECT_EQ(t.E.BarVolume[2], 100);
  EXPECT_EQ(t.E.BarVolume[3], 50);
  EXPECT_EQ(t.E.BarCumVolume[3], 350);
  // The new bars open at 102, level with the previous bars' high: no VSI move.
  EXPECT_EQ(t.E.BarVSI[1], 7);
  EXPECT_EQ(t.E.BarVSI[3], 7);
  t.E.AddBarTick(Trade(At(kDay, 10, 0, 3), 104, 1360));  // above bar 2's high: VSI up 10
  EXPECT_EQ(t.E.BarVSI[3], 17);
  t.E.AddBarTick(Trade(At(kDay, 10, 0, 4), 101, 1370));  // below bar 2's low: down 10
  EXPECT_EQ(t.E.BarVSI[3], 7);                           // up 10 = down 10
  t.E.AddBarTick(Trade(At(kDay, 10, 0, 5), 101, 1375));
  EXPECT_EQ(t.E.BarVSI[3], -8);  // down 15 against up 10
  EXPECT_EQ(t.E.HAClose[3], 101);  // open bar: its close
}

TEST(BarChartTest, FallsAndSkipsBuildNothing) {
  EdgeEngine t(CVBARS_A);
  t.E.BlockTrade = 50;
  t.E.AddBarTick(Trade(At(kDay, 10, 0), 100, 1050));
  t.E.AddBarTick(Trade(At(kDay, 10, 1), 100, 1040));  // fall
  EXPECT_EQ(t.E.VolumeDropTotal, 10);
  EXPECT_EQ(t.E.LastCumVolume, 1040);
  EXPECT_EQ(t.E.PointCount, 1);
  EXPECT_EQ(t.E.BarVolume[0], 50);
  t.E.AddBarTick(Trade(At(kDay, 10, 2), 100, 1140));  // block outside a band
  EXPECT_EQ(t.E.VolumeSkipTotal, 100);
  EXPECT_EQ(t.E.PointCount, 1);
  EXPECT_FALSE(t.E.BlockTradeFlag);
  t.E.AddBarTick(Trade(At(kDay, 10, 3), 100, 1240, /*inBand*/ 1));  // taken
  EXPECT_EQ(t.E.PointCount, 2);
  EXPECT_EQ(t.E.BarCount, 2);  // B = 1100 + 100 - 10 = 1190: 50 fit, 50 open bar 1
  EXPECT_EQ(t.E.BarVolume[0], 100);
  EXPECT_EQ(t.E.BarVolume[1], 50);
}

TEST(BarChartTest, ClearBarsKeepsCountersAndNothingIsWrittenBeforeTheFirstBar) {
  EdgeEngine t(CVBARS_A);
  for (int i = 0; i < 5; ++i) t.E.AddBarRow(Bar(At(kDay, 10, 0, i), 100 + i, 101 + i, 99 + i, 100 + i));
  t.E.AddBarTick(Trade(At(kDay, 10, 1), 110, 1050));
  ASSERT_EQ(t.E.BarCount, 6);
  t.E.SwingDir1 = true;
  t.E.SwingIdx2 = 3;
  t.E.SwingHighCount = 2;
  t.E.ClearBars();
  EXPECT_EQ(t.E.BarCount, 0);
  for (const auto* a : {&t.E.BarOpen, &t.E.HAOpen, &t.E.BarTime, &t.E.BarVolume, &t.E.BarCumVolume, &t.E.BarVSI,
                        &t.E.ResLev1, &t.E.SupLev3, &t.E.AccelerazioneBarre})
    EXPECT_TRUE(a->empty());
  EXPECT_FALSE(t.E.SwingDir1);
  EXPECT_EQ(t.E.SwingIdx2, -1);
  EXPECT_EQ(t.E.SwingHighCount, 0);
  EXPECT_EQ(t.E.TickBarCount, 1);
  EXPECT_EQ(t.E.PointCount, 1);
  EXPECT_EQ(t.E.CloseMM.size(), 6u);  // kept, re-sized by the next bars

  // The reload brings no stored bar: a trade that fits has no bar to go to.
  t.E.AddBarTick(Trade(At(kDay, 10, 2), 111, 1090));
  EXPECT_EQ(t.E.BarCount, 0);
  EXPECT_EQ(t.E.PointCount, 2);
  EXPECT_TRUE(t.E.BarOpen.empty());
  // A crossing trade opens bars from index 0; the boundary kept counting.
  t.E.AddBarTick(Trade(At(kDay, 10, 3), 112, 1130));
  ASSERT_EQ(t.E.BarCount, 1);
  EXPECT_EQ(t.E.TickBarCount, 2);
  EXPECT_EQ(t.E.BarOpen[0], 112);
  EXPECT_EQ(t.E.BarVolume[0], 30);
  EXPECT_EQ(t.E.BarCumVolume[0], 30);
  EXPECT_EQ(t.E.BarVSI[0], 0);
  ASSERT_EQ(t.E.CloseMM.size(), 1u);
  EXPECT_EQ(t.E.CloseMM[0], 112);
  EXPECT_TRUE(t.Traces.Lines.empty());
}

TEST(BarChartTest, ReloadAfterClearBarsStartsAgainFromStoredBars) {
  EdgeEngine t(CVBARS_A);
  for (int i = 0; i < 4; ++i) t.E.AddBarRow(Bar(At(kDay, 10, 0, i), 100, 101, 99, 100));
  t.E.ClearBars();
  for (int i = 0; i < 2; ++i) t.E.AddBarRow(Bar(At(kDay, 10, 0, i), 200, 201, 199, 200));
  ASSERT_EQ(t.E.BarCount, 2);
  EXPECT_EQ(t.E.BarCumVolume[1], 200);
  EXPECT_EQ(t.E.CloseMM.size(), 2u);
  EXPECT_EQ(t.E.CloseMM[1], 200);
  EXPECT_EQ(t.E.RealBollingerM.size(), 2u);
}

TEST(BarChartTest, BarSizeZeroIsNeverDividedBy) {
  for (std::uint8_t style : {LINEARE, CVBARS_A}) {
    SCOPED_TRACE(static_cast<int>(style));
    EdgeEngine t(style);
    t.E.BarSize = 0;
    for (int i = 0; i < 3; ++i) {
      const TBlockRT r = Trade(At(kDay, 10, 0, i), 100 + i, 1000 + 10 * i);
      if (style == LINEARE)
        t.E.AddLineHistRow(r);
      else
        t.E.AddBarTick(r);
    }
    EXPECT_EQ(t.E.TickBarCount, 0);
    EXPECT_EQ(t.E.BarCount, 0);
    EXPECT_EQ(t.E.PointCount, 3);
    ASSERT_EQ(t.Traces.Lines.size(), 1u);
    EXPECT_NE(t.Traces.Lines[0].find("BarSize"), std::string::npos);
  }
}

struct BadBarCase {
  const char* name;
  double TBlockRT::*field;
  double value;
};

TEST(BarChartTest, StoredBarsWithoutMarketPricesAreSkipped) {
  const BadBarCase cases[] = {
      {"open_nan", &TBlockRT::Open, kNaN},
      {"high_infinite", &TBlockRT::High, kInf},
      {"low_1e308", &TBlockRT::Low, -1e308},
      {"close_subnormal", &TBlockRT::Last, 1e-310},
      {"close_past_the_bound", &TBlockRT::Last, 2e9},
      {"vsi_nan", &TBlockRT::VSI, kNaN},
      {"time_nan", &TBlockRT::Time, kNaN},
  };
  for (const BadBarCase& c : cases) {
    SCOPED_TRACE(c.name);
    EdgeEngine t(CVBARS_A);
    TBlockRT r = Bar(At(kDay, 10, 0), 100, 101, 99, 100);
    r.*c.field = c.value;
    t.E.AddBarRow(r);
    t.E.AddBarRow(r);
    EXPECT_EQ(t.E.BarCount, 0);
    EXPECT_EQ(t.Traces.Lines.size(), 1u);
    t.E.AddBarRow(Bar(At(kDay, 10, 0), 100, 101, 99, 100, 1e12));  // a large VSI is a number
    EXPECT_EQ(t.E.BarCount, 1);
  }
}

class BarRecordCheckTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(BarRecordCheckTest, TradesAreRefusedOrTaken) {
  const RecordCase c = GetParam();
  using Feed = void (TCalcClass::*)(const TBlockRT&);
  const std::pair<std::uint8_t, Feed> intakes[] = {{CVBARS_A, &TCalcClass::AddBarTick},
                                                   {CVBARS_DAILY, &TCalcClass::AddDailyLiveTick},
                                                   {IST_OVERSHOOTING, &TCalcClass::AddOverShootTick}};
  for (const auto& [style, intake] : intakes) {
    SCOPED_TRACE(static_cast<int>(style));
    EdgeEngine t(style);
    t.E.SessionStart = 9.0 / 24;
    t.E.SessionEnd = 17.5 / 24;
    auto feed = [&](const TBlockRT& r) { (t.E.*intake)(r); };
    feed(Trade(At(kDay, 10, 0, 0), 100, 500));
    feed(Trade(c.BadTime != 0 ? c.BadTime : At(kDay, 10, 0, 1), c.Price, c.CumVolume));
    const bool badTrace = !t.Traces.Lines.empty() &&
                          t.Traces.Lines[0].find("without a valid price, time or volume") != std::string::npos;
    EXPECT_EQ(badTrace, !c.Taken);
    for (const auto* a : {&t.E.BarOpen, &t.E.BarClose, &t.E.HAOpen, &t.E.HAClose, &t.E.BarVolume, &t.E.CloseMM,
                          &t.E.BoolUP, &t.E.RealBollingerUP, &t.E.Volatility})
      for (double x : *a) EXPECT_TRUE(std::isfinite(x));
    if (c.Taken) continue;
    EXPECT_EQ(t.E.PointCount, 1);
    EXPECT_EQ(t.E.VolumeDropTotal, 0);
    EXPECT_EQ(t.E.VolumeSkipTotal, 0);
    feed(Trade(At(kDay, 10, 0, 2), 101, 510));
    EXPECT_EQ(t.E.PointCount, 2);
    if (style == IST_OVERSHOOTING) {
      EXPECT_EQ(t.E.ArTotVolume, (std::vector<Volume>{500, 510}));
    } else {
      EXPECT_EQ(t.E.LastCumVolume, 510);
      EXPECT_EQ(t.E.PrevCumVolume, 500);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BarRecordCheckTest, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The totals of falls and skipped jumps grow for the life of the engine; past the largest
// volume they stay there, and the boundary drawn from them builds at most the bound of bars.
TEST(BarChartTest, VolumeTotalsHoldAtTheLargestVolume) {
  for (std::uint8_t style : {LINEARE, CVBARS_A}) {
    SCOPED_TRACE(static_cast<int>(style));
    EdgeEngine t(style);
    t.E.BlockTrade = 50;
    auto feed = [&](int s, Volume cum) {
      const TBlockRT r = Trade(At(kDay, 10, 0, s), 100 + s, cum);
      style == LINEARE ? t.E.AddLineHistRow(r) : t.E.AddBarTick(r);
    };
    feed(0, 1050);
    t.E.VolumeDropTotal = kVolMax - 5;
    t.E.VolumeSkipTotal = kVolMax - 5;
    feed(1, 1040);  // a fall of 10
    feed(2, 1140);  // a block jump of 100
    EXPECT_EQ(t.E.VolumeDropTotal, kVolMax);
    EXPECT_EQ(t.E.VolumeSkipTotal, kVolMax);
    const std::int32_t bars = t.E.TickBarCount;
    for (int s = 3; s < 8; ++s) feed(s, 1140 + s * 10);
    EXPECT_LE(t.E.TickBarCount - bars, 5 * kMaxBars);
    for (double x : t.E.BarClose) EXPECT_TRUE(std::isfinite(x));
  }
}

}  // namespace
}  // namespace qv::test
