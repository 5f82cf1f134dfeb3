// Bands and the over-shooting state, the Bollinger band and volatility, the swing
// detectors, the resistance/support strength lines, bid/ask volumes and Heikin-Ashi
// candles, and the number and date texts of the exchange lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "BarsFixture.h"
#include "EngineFormat.h"
#include "EngineTestKit.h"

namespace qv::test {
namespace {

constexpr double kSwingDay = BarTestEngine::kDay;

// Adds bars on one default day; AddCloses makes flat bars whose open, high, low and close are a
// single price.
struct SwingEngine : BarTestEngine {
  using BarTestEngine::BarTestEngine;
  void AddBar(double o, double h, double l, double c, DateTime t = kSwingDay) { E.AddBarRow(BarRow(t, o, h, l, c)); }
  void AddCloses(std::initializer_list<double> closes) {
    for (double c : closes) AddBar(c, c, c, c);
  }
};

// ------------------------------------------------------------------ bands

struct BandCase {
  double Price;
  TColor Colour;
  bool Over;
  bool Reset;  // the formula alarms start a new episode
};

// Two formula alarms, one on over-shooting and one on another series. Before each trade both
// counts are set to 3, so each row shows whether the band check reset the first one. Only the
// over-shooting alarm is ever reset.
TEST(BandsTest, LineOverShootingStateAndFormulaAlarms) {
  SwingEngine t(LINEARE);
  TAlarmsRec formula;
  formula.AlarmType = TaFormula;
  formula.Serie = TsOverShooting;
  formula.Enabled = true;
  t.E.Alarms.AddAlarm(formula);
  TAlarmsRec other = formula;
  other.Serie = TsPBA;
  t.E.Alarms.AddAlarm(other);

  t.E.AddLineHistRow(Trade(At(kSwingDay, 10, 0), 100, 1050));  // average 100, bands 99 .. 101
  // A price on a band counts as inside. Beyond a band is yellow and over-shooting. Inside, above
  // the average is lime, below it is red, and exactly at the average is clBtnFace. The reset
  // happens on every trade inside the bands, not only when the price comes back in.
  const BandCase cases[] = {
      {101, clLime, false, true},  // exactly on the upper band: inside
      {101.5, clYellow, true, false},
      {100.5, clLime, false, true},
      {100, clBtnFace, false, true},
      {99, clRed, false, true},  // on the lower band
      {98.75, clYellow, true, false},
      {98.5, clYellow, true, false},
      {99.5, clRed, false, true},
  };
  Volume cum = 1050;
  for (const BandCase& c : cases) {
    SCOPED_TRACE(c.Price);
    t.E.Alarms.Items[0].FormulaCount = 3;
    t.E.Alarms.Items[1].FormulaCount = 3;
    // Every trade has the same time and adds one lot, so the average stays at 100 and only the
    // price moves the state.
    t.E.AddLineHistRow(Trade(At(kSwingDay, 10, 1), c.Price, ++cum));
    EXPECT_EQ(t.E.PointMM.back(), 100);
    EXPECT_EQ(t.E.StateColour, c.Colour);
    EXPECT_EQ(t.E.InOverShooting, c.Over);
    EXPECT_EQ(t.E.Alarms.Items[0].FormulaCount, c.Reset ? -1 : 3);
    EXPECT_EQ(t.E.Alarms.Items[1].FormulaCount, 3);
  }
}

// In bar form the bands come from the average of closed bars. The first bar therefore leaves the
// colour at 0 and over-shooting off. Overshooting 0.5 is the half-width of the bands.
TEST(BandsTest, BarFormWaitsForTwoBars) {
  SwingEngine t(CVBARS_A);
  t.E.Overshooting = 0.5;
  t.AddBar(100, 100, 100, 100);
  EXPECT_EQ(t.E.StateColour, 0u);
  EXPECT_FALSE(t.E.InOverShooting);
  t.AddBar(101, 101, 101, 101);  // average of the closed bar: 100, bands 99.5 .. 100.5
  EXPECT_EQ(t.E.StateColour, clYellow);
  EXPECT_TRUE(t.E.InOverShooting);
  t.AddBar(100.25, 100.25, 100.25, 100.25);  // average (101 + 100) / 2 = 100.5
  EXPECT_EQ(t.E.StateColour, clRed);
  EXPECT_FALSE(t.E.InOverShooting);
}

TEST(BandsTest, BandWidthsRecomputeEveryBarAndPoint) {
  SwingEngine t(CVBARS_A);
  t.AddCloses({10, 20, 30});
  // Sets Overshooting and rewrites BoolUP and BoolDOWN for every stored bar as CloseMM plus or
  // minus the width. A NaN width is ignored and the previous 2 stays.
  t.E.SetBarBandWidth(2);
  EXPECT_EQ(t.E.Overshooting, 2);
  ASSERT_EQ(t.E.BoolUP.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(t.E.BoolUP[i], t.E.CloseMM[i] + 2);
    EXPECT_EQ(t.E.BoolDOWN[i], t.E.CloseMM[i] - 2);
  }
  t.E.SetBarBandWidth(std::nan(""));
  EXPECT_EQ(t.E.Overshooting, 2);

  // The line form does the same over PointBollUP and PointBollDOWN for every point.
  SwingEngine l(LINEARE);
  for (int i = 0; i < 5; ++i) l.E.AddLineHistRow(Trade(At(kSwingDay, 10, 0, i), 100 + i, 1050 + 60 * i));
  l.E.SetLineBandWidth(3);
  for (std::int32_t k = 0; k < l.E.PointCount; ++k) {
    EXPECT_EQ(l.E.PointBollUP[k], l.E.PointMM[k] + 3);
    EXPECT_EQ(l.E.PointBollDOWN[k], l.E.PointMM[k] - 3);
  }

  // Styles whose points carry no bands (overshoot) take the width without writing past
  // their arrays.
  SwingEngine o(IST_OVERSHOOTING);
  // Session hours, bar size, block size and average length so that the over-shooting ticks below
  // make points at all.
  TRecSymbol session;
  session.BarreA = 100;
  session.BlockTrade = 50;
  session.BarreMM = 20;
  session.OraOpen1 = session.OraOpen2 = 9.0 / 24;
  session.OraClose1 = session.OraClose2 = 17.5 / 24;
  o.E.SetSymbolParameters(session);
  for (int i = 0; i < 5; ++i) o.E.AddOverShootTick(Trade(At(kSwingDay, 10, 0, i), 100 + i, 1050 + 10 * i));
  ASSERT_GT(o.E.PointCount, 0);
  o.E.SetLineBandWidth(3);
  EXPECT_EQ(o.E.Overshooting, 3);
}

// ------------------------------------------------------------------ Bollinger

TEST(BollingerTest, FirstRealBandAtThePeriod) {
  // Until BollingerPeriod bars exist, the bands equal the close and volatility is 0. At the
  // twentieth close, the mean of 100 to 119 is 109.5 and the bands lie two population deviations
  // away, with the squares divided by 20. Volatility is the band width 4s over the mean, in
  // percent.
  SwingEngine t(CVBARS_A);
  for (int i = 0; i < 19; ++i) t.AddCloses({100.0 + i});
  for (int i = 0; i < 19; ++i) {
    EXPECT_EQ(t.E.RealBollingerM[i], 100.0 + i);
    EXPECT_EQ(t.E.RealBollingerUP[i], 100.0 + i);
    EXPECT_EQ(t.E.RealBollingerDOWN[i], 100.0 + i);
    EXPECT_EQ(t.E.Volatility[i], 0);
  }
  t.AddCloses({119});
  const double mean = 109.5;
  double sq = 0;
  for (int i = 0; i < 20; ++i) sq += (100.0 + i - mean) * (100.0 + i - mean);
  const double s = std::sqrt(sq / 20);
  EXPECT_DOUBLE_EQ(t.E.RealBollingerM[19], mean);
  EXPECT_DOUBLE_EQ(t.E.RealBollingerUP[19], mean + 2 * s);
  EXPECT_DOUBLE_EQ(t.E.RealBollingerDOWN[19], mean - 2 * s);
  EXPECT_DOUBLE_EQ(t.E.Volatility[19], 4 * s / mean * 100);
}

// Closes 1 to 4 give mean 2.5, variance (2.25 + 0.25 + 0.25 + 2.25) / 4 = 1.25 and s = 1.118. The
// bands are 2.5 plus or minus 2.236, and volatility is 4s / 2.5 times 100.
TEST(BollingerTest, FourClosesWithPeriodFour) {
  SwingEngine t(CVBARS_A);
  t.E.BollingerPeriod = 4;
  t.AddCloses({1, 2, 3, 4});
  EXPECT_DOUBLE_EQ(t.E.RealBollingerM[3], 2.5);
  EXPECT_NEAR(t.E.RealBollingerUP[3], 4.7360679775, 1e-9);
  EXPECT_NEAR(t.E.RealBollingerDOWN[3], 0.2639320225, 1e-9);
  EXPECT_NEAR(t.E.Volatility[3], 4 * 1.1180339887 / 2.5 * 100, 1e-7);
}

// Zero deviation puts both bands on the close and writes no trace line.
TEST(BollingerTest, FlatSeriesHasNoWidth) {
  SwingEngine t(CVBARS_A);
  t.E.BollingerPeriod = 4;
  t.AddCloses({50, 50, 50, 50, 50});
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(t.E.RealBollingerUP[i], 50);
    EXPECT_EQ(t.E.RealBollingerDOWN[i], 50);
    EXPECT_EQ(t.E.Volatility[i], 0);
  }
  EXPECT_TRUE(t.Traces.Lines.empty());
}

// With mean 0, volatility would divide zero by zero. The engine keeps 0 and writes a single trace
// line, although two bars reach the period.
TEST(BollingerTest, FlatSeriesAtZeroLeavesVolatilityZeroAndTracesOnce) {
  SwingEngine t(CVBARS_A);
  t.E.BollingerPeriod = 2;
  t.AddCloses({0, 0, 0});
  ASSERT_EQ(t.E.Volatility.size(), 3u);
  for (double v : t.E.Volatility) EXPECT_EQ(v, 0);
  EXPECT_EQ(t.E.RealBollingerM[2], 0);
  ASSERT_EQ(t.Traces.Lines.size(), 1u);
  EXPECT_EQ(t.Traces.Lines[0],
            "GenMath -- Procedure : CalcolaNewBar[CalcolaBollingerBar] -- Invalid floating point operation");
}

// A period of 0 still stores one band and volatility entry per bar, leaves the upper band at 0 and
// writes one trace line.
TEST(BollingerTest, PeriodBelowOneIsNeverDividedBy) {
  SwingEngine t(CVBARS_A);
  t.E.BollingerPeriod = 0;
  t.AddCloses({10, 11});
  ASSERT_EQ(t.E.RealBollingerM.size(), 2u);
  ASSERT_EQ(t.E.Volatility.size(), 2u);
  for (double v : t.E.RealBollingerUP) EXPECT_EQ(v, 0);
  EXPECT_EQ(t.Traces.Lines.size(), 1u);
}

// ------------------------------------------------------------------ swings

TEST(SwingTest, NoTestBeforeFourBars) {
  // Three bars are too few for any detector: every level array stays 0 and both indexes stay -1.
  SwingEngine t(CVBARS_A);
  t.AddBar(10, 10, 9, 10);
  t.AddBar(12, 12, 10, 12);
  t.AddBar(11, 11, 9.5, 11);
  for (const auto* a : {&t.E.ResLev1, &t.E.SupLev1, &t.E.ResLev2, &t.E.SupLev2})
    for (double v : *a) EXPECT_EQ(v, 0);
  EXPECT_EQ(t.E.SwingIdx1, -1);
  EXPECT_EQ(t.E.SwingIdx2, -1);
}

// Open equals low and close equals high. Bar 1 is marked on levels 1 and 2 once bar 3 exists. The
// higher high 13 at bar 5, with no low marked in between, moves the level-1 mark off bar 1, but
// only after bar 7 is added. SwingHighCount counts both highs.
TEST(SwingTest, LevelOneHighThenAHigherHighReplacesIt) {
  SwingEngine t(CVBARS_A);
  const double H[] = {10, 12, 11, 11.5, 11, 13, 12.5, 12};
  const double L[] = {9, 10, 9.5, 9, 8.5, 8, 7.5, 7};
  for (int i = 0; i < 4; ++i) t.AddBar(L[i], H[i], L[i], H[i]);
  EXPECT_EQ(t.E.ResLev1[1], 12);  // L(2) < L(1)
  EXPECT_TRUE(t.E.SwingDir1);
  EXPECT_EQ(t.E.SwingIdx1, 1);
  EXPECT_EQ(t.E.SwingHighCount, 1);
  EXPECT_EQ(t.E.ResLev2[1], 12);
  for (int i = 4; i < 7; ++i) t.AddBar(L[i], H[i], L[i], H[i]);
  // Bar 3 is a lower high after the high: ignored, no low in between.
  EXPECT_EQ(t.E.ResLev1[3], 0);
  EXPECT_EQ(t.E.SwingIdx1, 1);
  t.AddBar(L[7], H[7], L[7], H[7]);
  EXPECT_EQ(t.E.ResLev1[1], 0);
  EXPECT_EQ(t.E.ResLev1[5], 13);
  EXPECT_EQ(t.E.SwingIdx1, 5);
  EXPECT_EQ(t.E.SwingHighCount, 2);
  EXPECT_EQ(t.E.SwingLowCount, 0);
  for (double v : t.E.SupLev1) EXPECT_EQ(v, 0);
}

TEST(SwingTest, LevelOneLowAfterAHigh) {
  SwingEngine t(CVBARS_A);
  // High at bar 1; bar 3 dips below both neighbours with a higher high after it.
  const double H[] = {10, 12, 11, 10.5, 11.5, 11};
  const double L[] = {9, 10, 9.5, 9, 9.6, 9.4};
  for (int i = 0; i < 6; ++i) t.AddBar(L[i], H[i], L[i], H[i]);
  EXPECT_EQ(t.E.ResLev1[1], 12);
  EXPECT_EQ(t.E.SupLev1[3], 9);
  EXPECT_FALSE(t.E.SwingDir1);
  EXPECT_EQ(t.E.SwingIdx1, 3);
  EXPECT_EQ(t.E.SwingLowCount, 1);
}

struct Level2Case {
  bool LastWasHigh;
  double H0, H1, H2, L0, L1, L2;
  double Res, Sup;  // expected marks at bar 1
};

// SwingProc1 set to null leaves level 2 alone. The fourth bar repeats the third so that bar 1 has
// a right neighbour. In these rows a high needs bar 1's high at or above both neighbours and above
// at least one. A low counts only after a high, below its left neighbour and not above its right
// one. Rows 6 and 7 differ only in SwingDir2, which shows that the marks alternate.
TEST(SwingTest, LevelTwoTurns) {
  const Level2Case cases[] = {
      {false, 10, 11, 10, 9, 9, 9, 11, 0},   // higher than both
      {false, 10, 11, 11, 9, 9, 9, 11, 0},   // above the left, level with the right
      {false, 11, 11, 10, 9, 9, 9, 11, 0},   // level with the left, above the right
      {false, 11, 11, 11, 9, 9, 9, 0, 0},    // flat
      {false, 12, 11, 10, 9, 9, 9, 0, 0},    // falling
      {false, 12, 11, 12, 9, 8, 9, 0, 0},    // a low, but the last mark was no high
      {true, 12, 11, 12, 9, 8, 9, 0, 8},     // a low after a high
      {true, 12, 11, 12, 9, 9, 9, 0, 0},     // equal lows are no low
      {true, 12, 11, 12, 9, 8, 8, 0, 8},     // level with the right
      {true, 12, 11, 12, 9, 9, 8, 0, 0},     // the right is lower
  };
  for (const Level2Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.H0 << " " << c.H1 << " " << c.H2 << " / " << c.L0 << " " << c.L1 << " "
                                      << c.L2 << (c.LastWasHigh ? " after a high" : ""));
    SwingEngine t(CVBARS_A);
    t.E.SwingDir2 = c.LastWasHigh;
    t.E.SwingProc1 = nullptr;  // level 2 alone
    t.AddBar(c.L0, c.H0, c.L0, c.L0);
    t.AddBar(c.L1, c.H1, c.L1, c.L1);
    t.AddBar(c.L2, c.H2, c.L2, c.L2);
    t.AddBar(c.L2, c.H2, c.L2, c.L2);
    EXPECT_EQ(t.E.ResLev2[1], c.Res);
    EXPECT_EQ(t.E.SupLev2[1], c.Sup);
  }
}

// Bar 3 is an outside bar. Its higher high replaces bar 1's mark, SwingDir2 stays on the high
// side, and no low is marked there.
TEST(SwingTest, LevelTwoHigherHighReplacesTheMark) {
  SwingEngine t(CVBARS_A);
  t.E.SwingProc1 = nullptr;
  // Bar 1 high 12; bar 3 an outside bar: a level-2 low and a higher high than the mark.
  const double H[] = {10, 12, 11, 13, 12, 11};
  const double L[] = {9, 9.5, 9.4, 8, 9, 9};
  for (int i = 0; i < 6; ++i) t.AddBar(L[i], H[i], L[i], L[i]);
  EXPECT_EQ(t.E.ResLev2[1], 0);
  EXPECT_EQ(t.E.ResLev2[3], 13);
  EXPECT_EQ(t.E.SupLev2[3], 0);
  EXPECT_TRUE(t.E.SwingDir2);
  EXPECT_EQ(t.E.SwingIdx2, 3);
}

// Level 3 over prepared level-1 marks on ten flat bars (no level-2 turn).
struct Level3Case {
  bool LastWasHigh;
  std::int32_t Highs;
  std::int32_t Idx3;
  std::vector<std::pair<int, double>> Marks;  // bar, level-1 mark
  std::int32_t Expected;                       // bar of the level-3 mark, -1 none
};

// Calls SwingDetector2 directly over hand-filled arrays. With every high and low at 0, level 2
// finds nothing. For row 1, reading newest first gives a=9, b=11, c=15, d=12, so bar 5 turns. For
// row 4 the first four marks fail, and dropping the newest gives a=14, b=12, c=16, d=10, so bar 3
// turns. With Idx3 = 4 the walk reaches bar 3 before any turn and gives up.
TEST(SwingTest, LevelThreeTurnsFromTheLevelOneMarks) {
  const Level3Case cases[] = {
      {false, 4, -1, {{3, 12}, {5, 15}, {7, 11}, {9, 9}}, 5},
      {false, 3, -1, {{3, 12}, {5, 15}, {7, 11}, {9, 9}}, -1},  // fewer than four highs
      {false, 4, -1, {{3, 12}, {5, 10}, {7, 11}, {9, 9}}, -1},
      {false, 4, -1, {{1, 10}, {3, 16}, {5, 12}, {7, 14}, {9, 13}}, 3},  // found after dropping A
      {false, 4, 4, {{1, 10}, {3, 16}, {5, 12}, {7, 14}, {9, 13}}, -1},  // C below the last mark
      {false, 4, -1, {{3, 12}, {5, 15}, {7, 15}, {9, 9}}, -1},            // C = B is no turn
      {true, 4, -1, {{3, 10}, {5, 7}, {7, 9}, {9, 11}}, 5},               // a low
      {true, 4, -1, {{3, 10}, {5, 10}, {7, 9}, {9, 11}}, -1},
  };
  for (const Level3Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "expected " << c.Expected << (c.LastWasHigh ? " low" : " high"));
    SwingEngine t(CVBARS_A);
    TCalcClass& e = t.E;
    e.BarCount = 10;
    for (auto* a : {&e.BarHigh, &e.BarLow, &e.ResLev1, &e.SupLev1, &e.ResLev2, &e.SupLev2, &e.ResLev3, &e.SupLev3})
      a->assign(10, 0.0);
    auto& marks = c.LastWasHigh ? e.SupLev1 : e.ResLev1;
    for (auto [bar, v] : c.Marks) marks[bar] = v;
    e.SwingDir3 = c.LastWasHigh;
    e.SwingIdx3 = c.Idx3;
    e.SwingHighCount = c.Highs;
    e.SwingDetector2();
    const auto& level3 = c.LastWasHigh ? e.SupLev3 : e.ResLev3;
    for (int bar = 0; bar < 10; ++bar) EXPECT_EQ(level3[bar], bar == c.Expected ? marks[bar] : 0.0) << bar;
    if (c.Expected >= 0) {
      EXPECT_EQ(e.SwingIdx3, c.Expected);
      EXPECT_EQ(e.SwingDir3, !c.LastWasHigh);
    } else {
      EXPECT_EQ(e.SwingIdx3, c.Idx3);
    }
    for (double v : e.ResLev2) EXPECT_EQ(v, 0);
  }
}

// The level-3 rule walked in full at every bar: back from the newest bar over the level-1
// marks, four at a time (newest a, b, c, oldest d); c is the turn; the walk gives up once c
// lies before the last level-3 mark.
std::int32_t FullLevelThreeWalk(const std::vector<double>& marks, std::int32_t from, std::int32_t floor, bool high) {
  std::vector<std::pair<std::int32_t, double>> seen;  // newest first
  for (std::int32_t k = from; k >= 0; --k) {
    if (marks[static_cast<std::size_t>(k)] != 0) {
      seen.emplace_back(k, marks[static_cast<std::size_t>(k)]);
      const std::size_t n = seen.size();
      if (n >= 4) {
        const double a = seen[n - 4].second, b = seen[n - 3].second, c = seen[n - 2].second, d = seen[n - 1].second;
        // seen[n - 1] is the oldest of the four. A high at c must be at least d and strictly above
        // b and a; a low mirrors this.
        if (high ? c >= d && c > b && c > a : c <= d && c < b && c < a) return seen[n - 2].first;
      }
    }
    // Stops once three marks have been read and the oldest of them lies before the last level-3
    // mark. A floor of -1 never stops the walk.
    if (seen.size() >= 3 && seen.back().first < floor) return -1;
  }
  return -1;
}

// Tracks its own direction, index and level-3 arrays. At each bar it runs the full walk only once
// SwingHighCount reaches 4, starting from the newest bar and floored at the last level-3 mark. It
// reads SupLev1 when the last mark was a high. After every bar all four must equal the engine's.
TEST(SwingTest, LevelThreeMarksEqualAFullWalkAtEveryBar) {
  SwingEngine t(CVBARS_A);
  TCalcClass& e = t.E;
  std::vector<double> res3, sup3;
  bool dir3 = e.SwingDir3;
  std::int32_t idx3 = e.SwingIdx3;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> step(-1.0, 1.0), reach(0.0, 1.5);
  double price = 1000;
  int found = 0;
  for (int bar = 0; bar < 4000; ++bar) {
    const double open = price;
    // Every 500 bars the step scale switches between 2.0 and 0.5.
    price += step(random) * (bar / 500 % 2 == 0 ? 2.0 : 0.5);  // calm and lively stretches
    const double high = std::max(open, price) + reach(random), low = std::min(open, price) - reach(random);
    t.AddBar(open, high, low, price);
    // Grows the expected arrays with the engine's, with new bars unmarked.
    res3.resize(e.ResLev3.size(), 0.0);
    sup3.resize(e.SupLev3.size(), 0.0);
    if (e.SwingHighCount >= 4) {
      const std::int32_t j = e.BarCount - 1;
      const std::int32_t at = FullLevelThreeWalk(dir3 ? e.SupLev1 : e.ResLev1, j, idx3, !dir3);
      if (at >= 0) {
        const auto k = static_cast<std::size_t>(at);
        if (dir3)
          sup3[k] = e.SupLev1[k];
        else
          res3[k] = e.ResLev1[k];
        dir3 = !dir3;
        idx3 = at;
        ++found;
      }
    }
    ASSERT_EQ(e.SwingDir3, dir3) << "bar " << bar;
    ASSERT_EQ(e.SwingIdx3, idx3) << "bar " << bar;
    ASSERT_EQ(e.ResLev3, res3) << "bar " << bar;
    ASSERT_EQ(e.SupLev3, sup3) << "bar " << bar;
  }
  EXPECT_GT(found, 20);  // the series turns often enough to test the walk
}

// ------------------------------------------------------------------ strength lines

TEST(ForzaResSupTest, ResistanceThenSupport) {
  // Nine bars a minute apart, with marks set by hand after the detectors are switched off. Lines
  // are appended after the existing "kept", one per bar as time, high, low, close and the mark,
  // all rounded by the "0" picture. The bar of the second mark also carries resistance, support,
  // their difference, that difference over the second mark (10 / 100) and the bar distance 7 - 3 =
  // 4. A last line gives the last mark with its own time and the last bar's prices.
  SwingEngine t(CVBARS_A);
  t.E.SwingProc1 = t.E.SwingProc2 = nullptr;
  for (int i = 0; i < 9; ++i) t.AddBar(100 + i, 101.4 + i, 99.5 + i, 100 + i, kFixtureToday + 0.5 + i / 1440.0);
  t.E.ResLev1[3] = 110;
  t.E.SupLev1[7] = 100;
  std::vector<std::string> lines{"kept"};
  t.E.CalcForzaResSup(0, 8, lines, "0");
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "kept");
  EXPECT_EQ(lines[1], "11/12/2026 12:00:00|101|100|100|");
  EXPECT_EQ(lines[4], "11/12/2026 12:03:00|104|103|103|110");
  EXPECT_EQ(lines[5], "11/12/2026 12:04:00|105|104|104|");
  EXPECT_EQ(lines[8], "11/12/2026 12:07:00|108|107|107|110|100|10|10.00%|4");
  EXPECT_EQ(lines[9], "11/12/2026 12:08:00|109|108|108|");
  EXPECT_EQ(lines[10], "11/12/2026 12:07:00|109|108|108|100");
}

TEST(ForzaResSupTest, SupportThenResistanceAndRangeLimits) {
  SwingEngine t(CVBARS_A);
  t.E.SwingProc1 = t.E.SwingProc2 = nullptr;
  for (int i = 0; i < 6; ++i) t.AddBar(100, 121, 99, 100.25, kFixtureToday + 0.5);
  t.E.SupLev1[2] = 100;
  t.E.ResLev1[5] = 120;
  std::vector<std::string> lines;
  // The range 1 to 99 is clamped to the sixth bar. The summary's 16.67% is 20 / 120, the
  // difference over the later mark, and its 3 is 5 - 2.
  t.E.CalcForzaResSup(1, 99, lines, "0.00");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "11/12/2026 12:00:00|121.00|99.00|100.25|100.00");
  EXPECT_EQ(lines[4], "11/12/2026 12:00:00|121.00|99.00|100.25|100.00|120.00|20.00|16.67%|3");
  EXPECT_EQ(lines[5], "11/12/2026 12:00:00|121.00|99.00|100.25|120.00");

  // No mark in the range: the last line carries the time 0.
  lines.clear();
  t.E.CalcForzaResSup(0, 1, lines, "0");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "30/12/1899|121|99|100|0");
  // A range picked from right to left, or past the ends, is put in order and clamped.
  lines.clear();
  // The range 4 to 2 is swapped to 2 to 4, giving three bar lines and a last line. The last line
  // carries support 100, the only mark in range.
  t.E.CalcForzaResSup(4, 2, lines, "0");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "11/12/2026 12:00:00|121|99|100|100");
  EXPECT_EQ(lines[1], "11/12/2026 12:00:00|121|99|100|");
  EXPECT_EQ(lines[2], "11/12/2026 12:00:00|121|99|100|");
  EXPECT_EQ(lines[3], "11/12/2026 12:00:00|121|99|100|100");
  lines.clear();
  // The range 99 to -3 is clamped to all six bars, plus the last line.
  t.E.CalcForzaResSup(99, -3, lines, "0");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "11/12/2026 12:00:00|121|99|100|");
  EXPECT_EQ(lines[5], "11/12/2026 12:00:00|121|99|100|100|120|20|16.67%|3");
  EXPECT_EQ(lines[6], "11/12/2026 12:00:00|121|99|100|120");
}

struct FormatCase {
  const char* Format;
  double Value;
  const char* Text;
};

// Halves round away from zero (2.5 gives 3, -2.5 gives -3, and 2.675 gives 2.68 although that
// double lies just below 2.675). A value that rounds to zero loses its minus sign. Each '#' is an
// optional digit, and ',' groups thousands.
TEST(EngineFormatTest, PictureFormats) {
  const FormatCase cases[] = {
      {"0", 10, "10"},          {"0", 2.5, "3"},           {"0", -2.5, "-3"},
      {"0", 0.4, "0"},          {"0", -0.4, "0"},          {"0.00", 10, "10.00"},
      {"0.00", 2.675, "2.68"},  {"0.00", -0.001, "0.00"},  {"0.####", 1.5, "1.5"},
      {"0.####", 1.23456, "1.2346"}, {"0.####", 100, "100"}, {"0.0", 9.96, "10.0"},
      {"#,##0.00", 1234567.891, "1,234,567.89"}, {"0.00", 4500.25, "4500.25"}, {"0", 0, "0"},
      {"0.00", 1e-20, "0.00"},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(calcfmt::FormatFloat(c.Format, c.Value), c.Text) << c.Format << " " << c.Value;
}

// A time at midnight prints as the date alone, and serial 0 prints the date of the serial epoch.
TEST(EngineFormatTest, DateTimeTexts) {
  EXPECT_EQ(calcfmt::DateTimeToStr(kFixtureToday), "11/12/2026");
  EXPECT_EQ(calcfmt::DateTimeToStr(At(kFixtureToday, 9, 5, 7)), "11/12/2026 09:05:07");
  EXPECT_EQ(calcfmt::DateTimeToStr(0), "30/12/1899");
}

// ------------------------------------------------------------------ bid/ask volumes

TEST(BidAskTest, StoredQuotesChangeNoTotal) {
  // Stored quotes only update LastBid and LastAsk; they add no volume and make no point.
  SwingEngine t(BIDASK_H);
  t.E.AddBidAskHistRow(Quote(At(kSwingDay, 10, 0), 99.75, false));
  t.E.AddBidAskHistRow(Quote(At(kSwingDay, 10, 0), 100, true));
  EXPECT_EQ(t.E.AskVolume, 0);
  EXPECT_EQ(t.E.BidVolume, 0);
  EXPECT_EQ(t.E.LastBid.Price, 99.75);
  EXPECT_EQ(t.E.LastAsk.Price, 100);
  EXPECT_EQ(t.E.PointCount, 0);
}

// A stored trade is sided by comparing its price with the last bid and ask, and it adds its
// TradeSize to that side. A trade with no TradeSize adds nothing, and no trade makes a point.
TEST(BidAskTest, StoredTradesAreClassifiedByTheLastQuotes) {
  SwingEngine t(BIDASK_H);
  t.E.AddBidAskHistRow(Quote(At(kSwingDay, 10, 0, 0), 99.75, false));
  t.E.AddBidAskHistRow(Quote(At(kSwingDay, 10, 0, 0), 100, true));
  TBlockRT atAsk = Trade(At(kSwingDay, 10, 0, 0, 20), 100, 0);  // 20 ms after the quotes
  atAsk.TradeSize = 5;
  t.E.AddBidAskHistRow(atAsk);
  EXPECT_EQ(t.E.LastSide, 1);
  EXPECT_EQ(t.E.AskVolume, 5);
  TBlockRT atBid = Trade(At(kSwingDay, 10, 0, 1), 99.75, 0);
  atBid.TradeSize = 3;
  t.E.AddBidAskHistRow(atBid);
  EXPECT_EQ(t.E.LastSide, 0);
  EXPECT_EQ(t.E.BidVolume, 3);
  EXPECT_EQ(t.E.AskVolume, 5);
  t.E.AddBidAskHistRow(Trade(At(kSwingDay, 10, 0, 2), 100, 0));  // no TradeSize as delivered
  EXPECT_EQ(t.E.AskVolume, 5);
  EXPECT_EQ(t.E.PointCount, 0);
}

// Before a bid and an ask nothing tells a stored trade's side: it lifts neither total.
TEST(BidAskTest, StoredTradesBeforeABidAndAnAskLiftNeither) {
  // A trade before any quote, and one with only a bid known, lifts neither total. Once both quotes
  // exist, a trade at the ask counts as ask volume.
  SwingEngine t(BIDASK_H);
  TBlockRT early = Trade(At(kSwingDay, 9, 59, 0), 100, 0);
  early.TradeSize = 4;
  t.E.AddBidAskHistRow(early);
  t.E.AddBidAskHistRow(Quote(At(kSwingDay, 9, 59, 30), 99.75, false));
  early.Time = At(kSwingDay, 9, 59, 40);  // a bid alone tells nothing either
  t.E.AddBidAskHistRow(early);
  EXPECT_EQ(t.E.AskVolume, 0);
  EXPECT_EQ(t.E.BidVolume, 0);
  t.E.AddBidAskHistRow(Quote(At(kSwingDay, 10, 0, 0), 100, true));
  TBlockRT atAsk = Trade(At(kSwingDay, 10, 0, 1), 100, 0);
  atAsk.TradeSize = 5;
  t.E.AddBidAskHistRow(atAsk);
  EXPECT_EQ(t.E.AskVolume, 5);
  EXPECT_EQ(t.E.BidVolume, 0);
}

// Live ticks take their side from Tipo, with 0 as bid and 1 as ask, regardless of quotes.
TEST(BidAskTest, LiveTradesTakeTheSourcesSide) {
  SwingEngine t(BIDASK_H);
  TBlockRT r = Trade(At(kSwingDay, 10, 0), 100, 0, 0, /*tipo*/ 0);
  r.TradeSize = 7;
  t.E.AddBidAskLiveTick(r);
  EXPECT_EQ(t.E.BidVolume, 7);
  EXPECT_EQ(t.E.LastSide, 0);
  r.Tipo = 1;
  r.TradeSize = 2;
  t.E.AddBidAskLiveTick(r);
  EXPECT_EQ(t.E.AskVolume, 2);
  EXPECT_EQ(t.E.BidVolume, 7);
}

// ------------------------------------------------------------------ Heikin-Ashi

TEST(HeikinAshiTest, OpensFromTheThirdBarAndClosedMeans) {
  // The first two candles keep their own open. From the third, the open is the mean of the
  // previous candle's open and close: (20 + 20.5) / 2. The close is the mean of open, high, low
  // and close: (30 + 31 + 18 + 19) / 4 = 24.5. High and low take the Heikin-Ashi open into
  // account, so the fourth candle's high is its open of 22.375.
  SwingEngine t(CVBARS_A);
  t.AddBar(10, 14, 9, 11);
  EXPECT_EQ(t.E.HAOpen[0], 10);
  EXPECT_EQ(t.E.HAClose[0], 11);  // (10 + 14 + 9 + 11) / 4
  EXPECT_EQ(t.E.HAHigh[0], 14);
  EXPECT_EQ(t.E.HALow[0], 9);
  t.AddBar(20, 22, 19, 21);
  EXPECT_EQ(t.E.HAOpen[1], 20);  // its own open, although bar 0 exists
  EXPECT_EQ(t.E.HAClose[1], 20.5);
  t.AddBar(30, 31, 18, 19);
  EXPECT_EQ(t.E.HAOpen[2], (20 + 20.5) / 2);
  EXPECT_EQ(t.E.HAClose[2], 24.5);
  EXPECT_EQ(t.E.HAHigh[2], 31);
  EXPECT_EQ(t.E.HALow[2], 18);

  // A candle above the bar's high when the Heikin-Ashi open is above it.
  t.AddBar(5, 6, 4, 5);
  EXPECT_EQ(t.E.HAOpen[3], (20.25 + 24.5) / 2);
  EXPECT_EQ(t.E.HAHigh[3], t.E.HAOpen[3]);
  EXPECT_EQ(t.E.HALow[3], 4);
}

// While a bar is open its candle closes at the last price. Once bar 0 closes at 99, its close
// becomes the mean of 100, 103, 99 and 99, and the new bar starts with open and close at 99.
TEST(HeikinAshiTest, OpenBarShowsItsLastPrice) {
  SwingEngine t(CVBARS_A);
  t.E.AddBarTick(Trade(At(kSwingDay, 10, 0), 100, 1050));
  t.E.AddBarTick(Trade(At(kSwingDay, 10, 1), 103, 1060));
  EXPECT_EQ(t.E.HAClose[0], 103);
  t.E.AddBarTick(Trade(At(kSwingDay, 10, 2), 99, 1110));  // closes bar 0 at 99
  EXPECT_EQ(t.E.HAClose[0], (100 + 103 + 99 + 99) / 4.0);
  EXPECT_EQ(t.E.HAClose[1], 99);
  EXPECT_EQ(t.E.HAOpen[1], 99);
}

}  // namespace
}  // namespace qv::test
