// The overshoot distribution: stored trades, day by day, to the distance of each trade
// from the moving average of that day's constant-volume bars. The fixture's expected
// values are written by overshoot_fixture.py beside this file from the rules of the
// distribution, not from the engine.
// Regenerate: python3 tests/engine/overshoot_fixture.py > tests/engine/OverShootFixtureData.inc

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "EngineTestKit.h"
#include "TCalcClass.h"

namespace qv::test {
namespace {

struct OverShootTrade {
  double Time, Price;
  Volume CumVolume;
  std::uint8_t InBand;
};

struct ExpectedOverShootDay {
  double Day, MaxValue, MinValue;
  std::vector<double> Times, Volumes, Values;
};

struct ExpectedOverShootBar {
  double Open, High, Low, Close, Time;
};

struct ExpectedOverShootState {
  std::int32_t PointCount, TickBarCount;
  Volume VolumeDropTotal, VolumeSkipTotal, BarVolumeBase;
  std::int32_t NewBarCount;
  bool BarClosed;
  std::vector<Volume> ArTotVolume;
  std::vector<double> PointMM, CloseMM;
};

#include "OverShootFixtureData.inc"

constexpr double kDay = 46363;  // a Monday

TRecSymbol OverShootSymbol(Volume barSize = 100) {
  TRecSymbol s;
  s.CodDB = "FIB";
  s.BlockTrade = 50;
  s.BarreA = barSize;
  s.DecayMM = 0.1;
  s.BarreMM = 20;
  s.OraOpen1 = s.OraOpen2 = 9.0 / 24;
  s.OraClose1 = s.OraClose2 = 17.5 / 24;
  return s;
}

struct OverShootEngine {
  explicit OverShootEngine(Volume barSize = 100)
      : Engine(IST_OVERSHOOTING, EngineServices{nullptr, &Traces}) {
    Engine.SetSymbolParameters(OverShootSymbol(barSize));
  }
  void Add(DateTime time, double price, Volume cum, std::uint8_t inBand = 0) {
    Engine.AddOverShootTick(Trade(time, price, cum, inBand));
  }
  TraceRecorder Traces;
  TCalcClass Engine;
};

TEST(OverShootFixtureTest, FourCalendarDaysGiveThreeDaysOfValues) {
  OverShootEngine f;
  for (const OverShootTrade& t : kOverShootTrades) f.Add(t.Time, t.Price, t.CumVolume, t.InBand);
  const TCalcClass& e = f.Engine;

  ASSERT_EQ(e.OverShootDays.size(), std::size(kExpOverShootDays));
  EXPECT_EQ(e.OverShootDayIndex, static_cast<std::int32_t>(std::size(kExpOverShootDays)) - 1);
  for (std::size_t d = 0; d < e.OverShootDays.size(); ++d) {
    SCOPED_TRACE(::testing::Message() << "day " << d);
    const TOverShootArray& a = e.OverShootDays[d];
    const ExpectedOverShootDay& x = kExpOverShootDays[d];
    EXPECT_EQ(a.Day, x.Day);
    Near(a.MaxValue, x.MaxValue, "MaxValue");
    Near(a.MinValue, x.MinValue, "MinValue");
    EXPECT_EQ(a.Times, x.Times);
    EXPECT_EQ(a.Volumes, x.Volumes);
    ExpectNearAll(a.Values, x.Values, "Values");
  }
  EXPECT_EQ(e.OverShootDay, kExpOverShootDays[std::size(kExpOverShootDays) - 1].Day);

  // The engine's arrays hold the last day only, every point of it.
  const ExpectedOverShootState& s = kExpOverShootState;
  EXPECT_EQ(e.PointCount, s.PointCount);
  EXPECT_EQ(e.OverShootDays.back().Values.size(), static_cast<std::size_t>(s.PointCount));
  for (const auto* a : {&e.PointIndex, &e.PointPrice, &e.PointTime, &e.PointMM})
    EXPECT_EQ(a->size(), static_cast<std::size_t>(s.PointCount));
  EXPECT_EQ(e.PointIndex.back(), s.PointCount);
  EXPECT_EQ(e.PointTime, e.OverShootDays.back().Times);
  EXPECT_EQ(e.ArTotVolume, s.ArTotVolume);
  ExpectNearAll(e.PointMM, s.PointMM, "PointMM");
  ExpectNearAll(e.CloseMM, s.CloseMM, "CloseMM");
  EXPECT_EQ(e.VolumeDropTotal, s.VolumeDropTotal);
  EXPECT_EQ(e.VolumeSkipTotal, s.VolumeSkipTotal);
  EXPECT_EQ(e.BarVolumeBase, s.BarVolumeBase);
  EXPECT_EQ(e.NewBarCount, s.NewBarCount);
  EXPECT_EQ(e.BarClosed, s.BarClosed);
  ASSERT_EQ(e.TickBarCount, s.TickBarCount);
  ASSERT_EQ(static_cast<std::size_t>(e.TickBarCount), std::size(kExpOverShootBars));
  for (std::int32_t i = 0; i < e.TickBarCount; ++i) {
    const ExpectedOverShootBar& b = kExpOverShootBars[i];
    SCOPED_TRACE(::testing::Message() << "bar " << i);
    EXPECT_EQ(e.BarOpen[i], b.Open);
    EXPECT_EQ(e.BarHigh[i], b.High);
    EXPECT_EQ(e.BarLow[i], b.Low);
    EXPECT_EQ(e.BarClose[i], b.Close);
    EXPECT_EQ(e.BarTime[i], b.Time);
  }
  EXPECT_TRUE(f.Traces.Lines.empty());
}

TEST(OverShootTest, SessionEdgesAreTakenAMillisecondOutsideIsNot) {
  OverShootEngine f;
  f.Add(At(kDay, 8, 59, 59, 999), 100, 10);
  f.Add(At(kDay, 9, 0), 101, 20);
  f.Add(At(kDay, 17, 30), 102, 30);
  f.Add(At(kDay, 17, 30, 0, 1), 103, 40);
  ASSERT_EQ(f.Engine.OverShootDays.size(), 1u);
  EXPECT_EQ(f.Engine.OverShootDays[0].Times, (std::vector<double>{At(kDay, 9, 0), At(kDay, 17, 30)}));
  EXPECT_EQ(f.Engine.OverShootDays[0].Day, kDay);
}

// BarSize 100, bar base 1000, one bar open to 1100: a trade from 1090 to 1350 completes
// the open bar with 10 contracts and opens three bars.
TEST(OverShootTest, OneTradeOpensThreeBars) {
  OverShootEngine f;
  f.Add(At(kDay, 10, 0), 100.0, 1090);
  EXPECT_EQ(f.Engine.BarVolumeBase, 1000);
  EXPECT_EQ(f.Engine.TickBarCount, 1);
  f.Add(At(kDay, 10, 1), 101.0, 1350, 1);
  const TCalcClass& e = f.Engine;
  EXPECT_EQ(e.TickBarCount, 4);
  EXPECT_EQ(e.NewBarCount, 3);
  EXPECT_TRUE(e.BarClosed);
  EXPECT_EQ(e.BarClose[0], 101.0);  // the open bar took the trade
  EXPECT_EQ(e.BarHigh[0], 101.0);
  for (std::int32_t i = 1; i < 4; ++i) EXPECT_EQ(e.BarOpen[i], 101.0);
  const TOverShootArray& a = e.OverShootDays[0];
  EXPECT_EQ(a.Volumes, (std::vector<double>{90, 260}));
  for (double v : a.Values) EXPECT_NEAR(v, 0, 1e-9);
}

// A trade that opens three bars after a bar filled exactly: the open bar keeps its close,
// so the average moves with each bar and the value is stored three times; the largest of
// them stays in MaxValue, the last in Values.
TEST(OverShootTest, ValueOfATradeOpeningSeveralBarsIsStoredOncePerBar) {
  OverShootEngine f;
  f.Add(At(kDay, 10, 0), 100.0, 1000);
  f.Add(At(kDay, 10, 1), 100.0, 1100, 1);
  f.Add(At(kDay, 10, 2), 110.0, 1350, 1);
  const TCalcClass& e = f.Engine;
  EXPECT_EQ(e.TickBarCount, 4);
  EXPECT_EQ(e.BarClose[0], 100.0);
  const double mm = (110 + 0.9 * 110 + 0.81 * 100) / (1 + 0.9 + 0.81);
  EXPECT_DOUBLE_EQ(e.PointMM[2], mm);
  const TOverShootArray& a = e.OverShootDays[0];
  EXPECT_DOUBLE_EQ(a.Values[2], 110 - mm);
  EXPECT_DOUBLE_EQ(a.MaxValue, 10.0);  // after the first of the three bars
  EXPECT_EQ(a.MinValue, 0.0);
  EXPECT_EQ(a.Volumes, (std::vector<double>{0, 100, 250}));
}

// The cumulative volume restarts from 0 on the second day; the falls and skips of the
// first day are kept and go on shifting the bar boundaries.
TEST(OverShootTest, SecondDayStartsItsCumulativeVolumeFromZero) {
  OverShootEngine f;
  f.Add(At(kDay, 10, 0), 100.0, 10);
  f.Add(At(kDay, 10, 1), 100.5, 300);  // a block outside a band: 290 skipped
  f.Add(At(kDay, 10, 2), 100.5, 250);  // a fall of 50
  const TCalcClass& e = f.Engine;
  EXPECT_EQ(e.VolumeSkipTotal, 290);
  EXPECT_EQ(e.VolumeDropTotal, 50);
  EXPECT_EQ(e.PointCount, 1);

  f.Add(At(kDay + 1, 9, 30), 200.0, 30);
  EXPECT_EQ(e.OverShootDayIndex, 1);
  EXPECT_EQ(e.PointCount, 1);
  EXPECT_EQ(e.BarVolumeBase, 0);
  EXPECT_EQ(e.OverShootDays[1].Volumes, (std::vector<double>{30}));
  EXPECT_EQ(e.VolumeSkipTotal, 290);
  EXPECT_EQ(e.VolumeDropTotal, 50);
  // The first bar of the day ends at 100 + 290 - 50 = 340, not at 100.
  f.Add(At(kDay + 1, 9, 31), 201.0, 70);
  f.Add(At(kDay + 1, 9, 32), 202.0, 110);
  EXPECT_EQ(e.TickBarCount, 1);
  f.Add(At(kDay + 1, 9, 33), 203.0, 345, 1);
  EXPECT_EQ(e.TickBarCount, 2);
  EXPECT_EQ(e.NewBarCount, 1);
  EXPECT_EQ(e.BarClose[0], 203.0);
  // The first day keeps its own item.
  EXPECT_EQ(e.OverShootDays[0].Volumes, (std::vector<double>{10}));
  EXPECT_EQ(e.OverShootDays[0].Day, kDay);
}

TEST(OverShootTest, BarSizeZeroTakesThePointsWithoutBarsAndTracesOnce) {
  OverShootEngine f(0);
  f.Add(At(kDay, 10, 0), 100.0, 10);
  f.Add(At(kDay, 10, 1), 101.0, 20);
  const TCalcClass& e = f.Engine;
  EXPECT_EQ(e.PointCount, 2);
  EXPECT_EQ(e.TickBarCount, 0);
  ASSERT_EQ(e.OverShootDays.size(), 1u);
  EXPECT_EQ(e.OverShootDays[0].Values.size(), 2u);
  EXPECT_EQ(e.OverShootDays[0].Times.size(), 2u);
  ASSERT_EQ(f.Traces.Lines.size(), 1u);
  EXPECT_NE(f.Traces.Lines[0].find("BarSize"), std::string::npos);
}

TEST(OverShootTest, NoPointIsDroppedWithinALongDay) {
  OverShootEngine f;
  f.Engine.SetCapacity(1000, 100);
  const int trades = 5000;
  for (int i = 0; i < trades; ++i) f.Add(At(kDay, 9, 0) + i * 5e-6, 100.0 + (i % 7) * 0.25, 1 + i * 3);
  const TCalcClass& e = f.Engine;
  EXPECT_EQ(e.PointCount, trades);
  EXPECT_EQ(e.PointPrice.size(), static_cast<std::size_t>(trades));
  EXPECT_EQ(e.OverShootDays[0].Values.size(), static_cast<std::size_t>(trades));
  EXPECT_EQ(e.PointIndex.back(), trades);
  EXPECT_EQ(e.OverShootDays[0].Times.back(), e.PointTime.back());
}

TEST(OverShootTest, StoreWithoutADayItemDoesNothing) {
  TCalcClass e(IST_OVERSHOOTING);
  e.StoreOverShootValue();
  EXPECT_TRUE(e.OverShootDays.empty());
  // A bar chart's average reaches the store too; it has no day item either.
  TCalcClass bars(LINEARE);
  bars.SetSymbolParameters(OverShootSymbol());
  bars.MMProc = &TCalcClass::CalcolaMM_Custom;
  for (int i = 0; i < 50; ++i) bars.AddLineHistRow(Trade(At(kDay, 10, 0) + i * 1e-5, 100 + i % 3, 10 + i * 20));
  EXPECT_TRUE(bars.OverShootDays.empty());
}

TEST(OverShootTest, TradeWithoutAValidPriceOrTimeIsSkippedAndTracedOnce) {
  OverShootEngine f;
  f.Add(At(kDay, 10, 0), 100.0, 10);
  f.Add(At(kDay, 10, 1), std::nan(""), 20);
  f.Add(std::numeric_limits<double>::infinity(), 100.0, 30);
  EXPECT_EQ(f.Engine.PointCount, 1);
  EXPECT_EQ(f.Traces.Lines.size(), 1u);
}

}  // namespace
}  // namespace qv::test
