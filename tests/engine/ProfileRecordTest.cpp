// The volume-at-price profile record: levels, the exchange sort, point of control,
// totals, the 70 % value area, the close of the slots and the session prices.

#include <gtest/gtest.h>

#include "EngineTestKit.h"
#include "TCalcClass.h"

namespace qv::test {
namespace {

TArrIstOggiIeri Levels(std::vector<double> prezzi, std::vector<double> volumi, double lastPrice = 0) {
  TArrIstOggiIeri s;
  s.Prezzi = std::move(prezzi);
  s.Volumi = std::move(volumi);
  s.Empty = s.Prezzi.empty();
  s.LastPrice = lastPrice;
  return s;
}

// Stored rows of one day appended as they came, with two prices twice. Worked by hand:
// the exchange sort swaps the two 100.0 levels (40 ends before 25) and keeps the two
// 100.5 levels in order; the value area grows up, up, down, down from the point of control.
TEST(ProfileFixtureTest, CloseGivesSortStatisticsAndValueArea) {
  TCalcClass e(IST_5);
  e.IstoCurrent = 0;
  e.Isto5[0] = Levels({100.5, 99.0, 100.0, 101.0, 99.5, 100.0, 102.0, 98.5, 101.5, 100.5, 98.0, 102.5, 97.5, 103.0},
                      {30, 10, 25, 20, 15, 40, 5, 12, 8, 6, 3, 2, 4, 1}, 100.5);
  e.CloseIsto5();
  const TArrIstOggiIeri& s = e.Isto5[0];
  EXPECT_EQ(s.Prezzi, (std::vector<double>{97.5, 98.0, 98.5, 99.0, 99.5, 100.0, 100.0, 100.5, 100.5, 101.0, 101.5,
                                           102.0, 102.5, 103.0}));
  EXPECT_EQ(s.Volumi, (std::vector<double>{4, 3, 12, 10, 15, 40, 25, 30, 6, 20, 8, 5, 2, 1}));
  EXPECT_EQ(s.POCIndex, 5);
  EXPECT_EQ(s.MaxVolume, 40);
  EXPECT_EQ(s.TotVolume, 181);
  EXPECT_DOUBLE_EQ(s.ValueAreaTarget, 126.7);
  EXPECT_EQ(s.VolBelowPOC, 44);
  EXPECT_EQ(s.VolAbovePOC, 97);
  EXPECT_EQ(s.TotVolume, s.VolBelowPOC + s.Volumi[s.POCIndex] + s.VolAbovePOC);
  EXPECT_EQ(s.VolBelowLast, 109);
  // Steps: pairs 25|55 (up), 25|26 (up), 25|13 (down), 15|13 (down), then the lower side
  // runs out; the bounds are those of the last step.
  EXPECT_EQ(s.VALowIndex, 1);
  EXPECT_EQ(s.VAHighIndex, 11);
  // A later trade at 100.0 finds the first of the two levels, the one of 40.
  e.Isto5[0].AddTrade(100.0, 1);
  EXPECT_EQ(e.Isto5[0].Volumi[5], 41);
  EXPECT_EQ(e.Isto5[0].Volumi[6], 25);
}

TEST(ProfileSortTest, EqualPricesDoNotKeepTheirOrder) {
  TArrIstOggiIeri s = Levels({101, 100, 102, 100, 99}, {4, 7, 1, 3, 2});
  s.SortLevels();
  EXPECT_EQ(s.Prezzi, (std::vector<double>{99, 100, 100, 101, 102}));
  EXPECT_EQ(s.Volumi, (std::vector<double>{2, 3, 7, 4, 1}));
}

TEST(ValueAreaTest, EqualPairsMoveBothBoundsButCountOnePair) {
  // Point of control 350 at 6; the first pairs are 200+300 below and 300+200 above.
  // Counting both pairs (1000) would reach the target 977.2 and stop at 4..8.
  TArrIstOggiIeri s = Levels({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
                             {5, 5, 5, 6, 200, 300, 350, 300, 200, 5, 5, 5, 5, 5});
  s.CalcStatistics();
  ASSERT_EQ(s.POCIndex, 6);
  ASSERT_DOUBLE_EQ(s.ValueAreaTarget, 977.2);
  s.CalcValueArea();
  EXPECT_EQ(s.VALowIndex, 0);
  EXPECT_EQ(s.VAHighIndex, 10);
}

struct NoStepCase {
  const char* name;
  std::vector<double> volumi;
};

class ValueAreaNoStepTest : public ::testing::TestWithParam<NoStepCase> {};

TEST_P(ValueAreaNoStepTest, BoundsKeepTheirValues) {
  const NoStepCase& c = GetParam();
  std::vector<double> prezzi;
  for (std::size_t i = 0; i < c.volumi.size(); ++i) prezzi.push_back(100 + i);
  TArrIstOggiIeri fresh = Levels(prezzi, c.volumi);
  fresh.CalcStatistics();
  fresh.CalcValueArea();
  EXPECT_EQ(fresh.VALowIndex, 0);
  EXPECT_EQ(fresh.VAHighIndex, 0);
  TArrIstOggiIeri used = Levels(prezzi, c.volumi);
  used.VALowIndex = 2;
  used.VAHighIndex = 3;
  used.CalcStatistics();
  used.CalcValueArea();
  EXPECT_EQ(used.VALowIndex, 2);
  EXPECT_EQ(used.VAHighIndex, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueAreaNoStepTest,
    ::testing::Values(NoStepCase{"one_level", {7}},
                      NoStepCase{"one_below", {1, 9, 1, 1, 1, 1, 1}},
                      NoStepCase{"three_above", {1, 1, 9, 1, 1, 1}},
                      NoStepCase{"zero_volume", {0, 0, 0, 0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ValueAreaTest, ExactlyTwoBelowAndFourAboveTakesOneStep) {
  TArrIstOggiIeri s = Levels({1, 2, 3, 4, 5, 6, 7}, {1, 2, 9, 3, 1, 1, 1});
  s.CalcStatistics();
  s.CalcValueArea();
  EXPECT_EQ(s.VALowIndex, 0);
  EXPECT_EQ(s.VAHighIndex, 4);
}

TEST(ProfileStatisticsTest, OneLevel) {
  TArrIstOggiIeri s = Levels({100}, {12}, 100);
  s.CalcStatistics();
  s.CalcVolBelowLast(100);
  s.CalcValueArea();
  EXPECT_EQ(s.POCIndex, 0);
  EXPECT_EQ(s.MaxVolume, 12);
  EXPECT_EQ(s.TotVolume, 12);
  EXPECT_EQ(s.VolBelowPOC, 0);
  EXPECT_EQ(s.VolAbovePOC, 0);
  EXPECT_EQ(s.VolBelowLast, 0);
  EXPECT_EQ(s.VALowIndex, 0);
  EXPECT_EQ(s.VAHighIndex, 0);
}

TEST(ProfileStatisticsTest, TieKeepsTheLowerPricedLevel) {
  TArrIstOggiIeri s = Levels({99, 100, 101, 102}, {5, 9, 3, 9});
  s.CalcStatistics();
  EXPECT_EQ(s.POCIndex, 1);
  EXPECT_EQ(s.VolBelowPOC, 5);
  EXPECT_EQ(s.VolAbovePOC, 12);
}

TEST(ProfileStatisticsTest, VolumeBelowLastStopsAtTheFirstLevelAtOrAboveIt) {
  TArrIstOggiIeri s = Levels({99, 100, 101}, {5, 9, 3});
  s.CalcVolBelowLast(100);
  EXPECT_EQ(s.VolBelowLast, 5);
  s.CalcVolBelowLast(100.5);
  EXPECT_EQ(s.VolBelowLast, 14);
  s.CalcVolBelowLast(98);
  EXPECT_EQ(s.VolBelowLast, 0);
}

struct LevelCase {
  const char* name;
  double first, second;
  std::size_t levels;
};

class SameLevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(SameLevelTest, AddTradeMatchesWithinTheTolerance) {
  const LevelCase c = GetParam();
  TArrIstOggiIeri s = Levels({c.first}, {10});
  s.High = s.Low = c.first;
  const bool appended = s.AddTrade(c.second, 3);
  EXPECT_EQ(s.Prezzi.size(), c.levels);
  EXPECT_EQ(appended, c.levels == 2);
  EXPECT_EQ(s.LastVolume, c.levels == 1 ? 13 : 3);
  EXPECT_EQ(s.LastPrice, c.second);
}

INSTANTIATE_TEST_SUITE_P(Cases, SameLevelTest,
                         ::testing::Values(LevelCase{"within_1e13", 100.0, 100.0 + 1e-13, 1},
                                           LevelCase{"tick_apart", 100.0, 100.0001, 2},
                                           LevelCase{"zero_and_tiny", 0.0, 1e-13, 1},
                                           LevelCase{"zero_and_small", 0.0, 1e-11, 2},
                                           LevelCase{"negative", -5.0, -5.0 - 1e-13, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileAddTradeTest, HighLowAndAppendAtTheEnd) {
  TArrIstOggiIeri s = Levels({100}, {10});
  s.High = s.Low = 100;
  s.AddTrade(101, 2);
  s.AddTrade(99, 1);
  s.AddTrade(101, 4);
  EXPECT_EQ(s.Prezzi, (std::vector<double>{100, 101, 99}));  // unsorted until sorted
  EXPECT_EQ(s.Volumi, (std::vector<double>{10, 6, 1}));
  EXPECT_EQ(s.High, 101);
  EXPECT_EQ(s.Low, 99);
  EXPECT_EQ(s.LastVolume, 6);
  EXPECT_FALSE(s.Empty);
}

TEST(CloseIstoTest, NoSlotDoesNothing) {
  TCalcClass e(IST_5);
  e.Isto5[0] = Levels({2, 1}, {1, 2});
  e.CloseIsto5();
  EXPECT_EQ(e.Isto5[0].Prezzi, (std::vector<double>{2, 1}));
  EXPECT_EQ(e.Isto5[0].TotVolume, 0);
}

TEST(CloseIstoTest, EmptySlotsAreSkippedAndOnlyTheNewestGetsVolumeBelowLast) {
  TCalcClass e(IST_5);
  e.IstoCurrent = 2;
  e.Isto5[1] = Levels({101, 100}, {3, 4}, 100.5);
  e.Isto5[1].VolBelowLast = 123;
  e.Isto5[2] = Levels({11, 9, 10}, {1, 2, 3}, 10.5);
  e.CloseIsto5();
  EXPECT_TRUE(e.Isto5[0].Empty);
  EXPECT_TRUE(e.Isto5[0].Prezzi.empty());
  EXPECT_EQ(e.Isto5[0].TotVolume, 0);
  EXPECT_EQ(e.Isto5[1].Prezzi, (std::vector<double>{100, 101}));
  EXPECT_EQ(e.Isto5[1].TotVolume, 7);
  EXPECT_EQ(e.Isto5[1].VolBelowLast, 123);
  EXPECT_EQ(e.Isto5[2].Prezzi, (std::vector<double>{9, 10, 11}));
  EXPECT_EQ(e.Isto5[2].POCIndex, 1);
  EXPECT_EQ(e.Isto5[2].VolBelowLast, 5);
  EXPECT_TRUE(e.Isto5[3].Prezzi.empty());
}

TEST(CloseIstoTest, TenSlots) {
  TCalcClass e(IST_10);
  e.IstoCurrent = 9;
  for (int i = 0; i < 10; ++i) e.Isto10[i] = Levels({2.0 + i, 1.0 + i}, {1, 2}, 1.5 + i);
  e.CloseIsto10();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(e.Isto10[i].Prezzi, (std::vector<double>{1.0 + i, 2.0 + i}));
    EXPECT_EQ(e.Isto10[i].MaxVolume, 2);
  }
  EXPECT_EQ(e.Isto10[9].VolBelowLast, 2);
  EXPECT_EQ(e.Isto10[0].VolBelowLast, 0);
}

TEST(SortCurrentTest, SortsOnlyTheCurrentSlot) {
  TCalcClass e(IST_5);
  e.IstoCurrent = 1;
  e.Isto5[0] = Levels({2, 1}, {1, 1});
  e.Isto5[1] = Levels({2, 1}, {1, 1});
  e.SortCurrentIsto5();
  EXPECT_EQ(e.Isto5[0].Prezzi, (std::vector<double>{2, 1}));
  EXPECT_EQ(e.Isto5[1].Prezzi, (std::vector<double>{1, 2}));
  e.IstoCurrent = 3;
  e.Isto10[3] = Levels({2, 1}, {1, 1});
  e.SortCurrentIsto10();
  EXPECT_EQ(e.Isto10[3].Prezzi, (std::vector<double>{1, 2}));
}

// Session times of the fixture instrument: opens 9:00 and 9:30, closes 17:30 and 22:00.
struct SessionEngine {
  TCalcClass E;
  explicit SessionEngine(std::uint8_t style) : E(style) {
    E.OraOpen1 = 9.0 / 24;
    E.OraOpen2 = 9.5 / 24;
    E.OraClose1 = 17.5 / 24;
    E.OraClose2 = 22.0 / 24;
    E.IstoCurrent = 0;
  }
};

const double kMonday = 46363;  // 2026-12-07

struct CaptureStep {
  int h, m;
  double price;
  double op1, op2, cl1, cl2;  // after the trade
};

TEST(SessionPriceDayTest, OneFieldPerTradeInItsOrder) {
  SessionEngine t(IST_5);
  t.E.Isto5[0].Data = kMonday;
  const CaptureStep steps[] = {
      {8, 59, 1, 0, 0, 0, 0},        // before the first open
      {9, 40, 2, 2, 0, 0, 0},        // both opens passed: only OP1
      {9, 41, 3, 2, 3, 0, 0},        // now OP2
      {17, 29, 4, 2, 3, 0, 0},       // before the first close
      {17, 30, 5, 2, 3, 5, 0},       // exactly at it
      {21, 59, 6, 2, 3, 5, 0},       //
      {22, 0, 7, 2, 3, 5, 7},        //
      {23, 0, 8, 2, 3, 5, 7},        // all four set
  };
  for (const CaptureStep& s : steps) {
    t.E.CaptureSessionPriceDay(At(kMonday, s.h, s.m), s.price);
    const TArrIstOggiIeri& slot = t.E.Isto5[0];
    SCOPED_TRACE(::testing::Message() << s.h << ":" << s.m);
    EXPECT_EQ(slot.OP1, s.op1);
    EXPECT_EQ(slot.OP2, s.op2);
    EXPECT_EQ(slot.CL1, s.cl1);
    EXPECT_EQ(slot.CL2, s.cl2);
  }
}

TEST(SessionPriceDayTest, TimeOfDayOnlyAndTheArrayOfTheStyle) {
  SessionEngine t(IST_10);
  t.E.IstoCurrent = 3;
  // A date far from the slot's: only the time of day counts.
  t.E.CaptureSessionPriceDay(At(kMonday + 400, 9, 0), 11);
  EXPECT_EQ(t.E.Isto10[3].OP1, 11);
  EXPECT_EQ(t.E.Isto5[3].OP1, 0);
  t.E.IstoCurrent = -1;
  t.E.CaptureSessionPriceDay(At(kMonday, 9, 45), 12);  // no slot: nothing
  EXPECT_EQ(t.E.Isto10[3].OP2, 0);
}

TEST(SessionPricePeriodTest, LaterDaysOverwriteTheFirstClose) {
  SessionEngine t(IST_10WEEKS);
  t.E.Isto10[0].Data = kMonday;
  const struct {
    double day;
    int h, m;
    double price;
    double op1, op2, cl1, cl2;
  } steps[] = {
      {kMonday, 9, 0, 1, 1, 0, 0, 0},
      {kMonday, 9, 10, 2, 1, 0, 0, 0},        // before the second open
      {kMonday, 9, 30, 3, 1, 3, 0, 0},
      {kMonday, 17, 30, 4, 1, 3, 4, 0},       // first day: CL1 like a day slot
      {kMonday, 21, 0, 5, 1, 3, 4, 0},        // CL2 next, not yet its time
      {kMonday, 22, 0, 6, 1, 3, 4, 6},
      {kMonday + 1, 10, 0, 7, 1, 3, 4, 6},    // later day: CL1 next, before its time
      {kMonday + 1, 17, 45, 8, 1, 3, 8, 6},   // overwritten
      {kMonday + 2, 17, 31, 9, 1, 3, 9, 6},   // and again
      {kMonday + 2, 22, 30, 10, 1, 3, 10, 6}, // CL2 only on the first day
      {kMonday, 23, 0, 11, 1, 3, 10, 6},      // first day again, both closes set: nothing
  };
  for (const auto& s : steps) {
    t.E.CaptureSessionPricePeriod(At(s.day, s.h, s.m), s.price);
    const TArrIstOggiIeri& slot = t.E.Isto10[0];
    SCOPED_TRACE(::testing::Message() << s.day << " " << s.h << ":" << s.m);
    EXPECT_EQ(slot.OP1, s.op1);
    EXPECT_EQ(slot.OP2, s.op2);
    EXPECT_EQ(slot.CL1, s.cl1);
    EXPECT_EQ(slot.CL2, s.cl2);
  }
}

TEST(ProfileClearTest, ClearEmptiesEverything) {
  TArrIstOggiIeri s = Levels({1, 2}, {3, 4}, 2);
  s.Spezzata = {1, 2};
  s.Flessi.Lines = {"x"};
  s.OP1 = 5;
  s.Clear();
  EXPECT_TRUE(s.Empty);
  EXPECT_TRUE(s.Prezzi.empty());
  EXPECT_TRUE(s.Spezzata.empty());
  EXPECT_TRUE(s.Flessi.Lines.empty());
  EXPECT_EQ(s.OP1, 0);
  EXPECT_EQ(s.LastPrice, 0);
}

}  // namespace
}  // namespace qv::test
