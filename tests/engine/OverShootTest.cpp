// The overshoot distribution: stored trades, day by day, to the distance of each trade
// from the moving average of that day's constant-volume bars. The fixture's expected
// values are written by overshoot_fixture.py beside this file from the rules of the
// distribution, not from the engine.
// Regenerate: python3 tests/engine/overshoot_fixture.py > tests/engine/OverShootFixtureData.inc

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "EngineLimits.h"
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
// first day go with its bars, and the second day's bars count from its own first trade.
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
  EXPECT_EQ(e.VolumeSkipTotal, 0);
  EXPECT_EQ(e.VolumeDropTotal, 0);
  // The first bar of the day ends at 100.
  f.Add(At(kDay + 1, 9, 31), 201.0, 70);
  f.Add(At(kDay + 1, 9, 32), 202.0, 90);
  EXPECT_EQ(e.TickBarCount, 1);
  f.Add(At(kDay + 1, 9, 33), 203.0, 110);
  EXPECT_EQ(e.TickBarCount, 2);
  EXPECT_EQ(e.NewBarCount, 1);
  EXPECT_EQ(e.BarClose[0], 203.0);
  // The first day keeps its own item.
  EXPECT_EQ(e.OverShootDays[0].Volumes, (std::vector<double>{10}));
  EXPECT_EQ(e.OverShootDays[0].Day, kDay);
}

// The first trade starts a day whatever its date: a bare time of day has date 0. A time
// past any date is no trade.
struct FirstDayCase {
  const char* Name;
  std::vector<DateTime> Times;
  std::vector<double> Days;        // of the items
  std::vector<std::size_t> Points;  // per item
  std::size_t Traces;
};

TEST(OverShootTest, AFirstTradeOfDateZeroStartsADay) {
  const FirstDayCase cases[] = {
      {"bare times", {10.0 / 24, 10.0 / 24 + 1e-5}, {0}, {2}, 0},
      {"a bare time, then a date", {10.0 / 24, At(kDay, 10, 0)}, {0, kDay}, {1, 1}, 0},
      {"a time past any date, then a date", {MaxTimeSerial + 10.0 / 24, At(kDay, 10, 0)}, {kDay}, {1}, 1},
      {"a bare time outside the session, then one inside", {8.0 / 24, 10.0 / 24}, {0}, {1}, 0},
  };
  for (const FirstDayCase& c : cases) {
    SCOPED_TRACE(c.Name);
    OverShootEngine f;
    Volume cum = 10;
    for (DateTime t : c.Times) f.Add(t, 100, cum += 10);
    const TCalcClass& e = f.Engine;
    ASSERT_EQ(e.OverShootDays.size(), c.Days.size());
    EXPECT_EQ(e.OverShootDayIndex, static_cast<std::int32_t>(c.Days.size()) - 1);
    for (std::size_t d = 0; d < c.Days.size(); ++d) {
      EXPECT_EQ(e.OverShootDays[d].Day, c.Days[d]);
      EXPECT_EQ(e.OverShootDays[d].Values.size(), c.Points[d]);
    }
    EXPECT_EQ(f.Traces.Lines.size(), c.Traces);
  }
}

// Days of trades for the comparison of a load of many days with each day loaded alone.
struct DayOfTrades {
  std::vector<TBlockRT> Trades;
};

// Three block prints a day outside a band: each day's bars close as they would alone.
std::vector<DayOfTrades> BlockPrintDays(int days) {
  std::vector<DayOfTrades> out;
  for (int d = 0; d < days; ++d) {
    DayOfTrades day;
    Volume cum = 0;
    for (int i = 0; i < 120; ++i) {
      cum += (i == 20 || i == 60 || i == 100) ? 2000 : 7;
      day.Trades.push_back(Trade(At(kDay + d, 9, 30, i), 100 + (i * 13 % 9) * 0.25, cum));
    }
    out.push_back(std::move(day));
  }
  return out;
}

// One large fall on the first day, then days of 40 trades.
std::vector<DayOfTrades> LargeFallDays() {
  std::vector<DayOfTrades> out(3);
  out[0].Trades = {Trade(At(kDay, 10, 0), 100, 600050), Trade(At(kDay, 10, 1), 101, 600100),
                   Trade(At(kDay, 10, 2), 102, 100)};
  for (int d = 1; d < 3; ++d)
    for (int i = 0; i < 40; ++i)
      out[d].Trades.push_back(Trade(At(kDay + d, 10, 0, i), 100 + (i % 5) * 0.5, 30 * (i + 1)));
  return out;
}

// Seeded days with falls, block prints outside and inside a band, jumps past one trade,
// restarts from 0, unchanged volumes and trades outside the session.
std::vector<DayOfTrades> RandomDays(std::uint32_t seed) {
  std::uint64_t x = seed * 2654435761u + 1;
  auto below = [&x](std::uint64_t n) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    return (x >> 33) % n;
  };
  std::vector<DayOfTrades> out(3 + below(6));
  for (std::size_t d = 0; d < out.size(); ++d) {
    Volume cum = static_cast<Volume>(below(5000));
    double price = 4500;
    std::int64_t ms = (8 * 60 + 50) * 60000 + static_cast<std::int64_t>(below(600000));
    const int count = 20 + static_cast<int>(below(400));
    for (int i = 0; i < count; ++i) {
      ms += 1 + static_cast<std::int64_t>(below(60000));
      price += (static_cast<double>(below(5)) - 2) * 0.25;
      std::uint8_t band = 0;
      switch (below(40)) {
        case 0: cum -= static_cast<Volume>(below(static_cast<std::uint64_t>(cum) + 1)); break;
        case 1: cum += 50 + static_cast<Volume>(below(5000)); break;
        case 2: cum += 50 + static_cast<Volume>(below(5000)); band = 1; break;
        case 3: cum += MaxTradeVolume + 1; band = 1; break;
        case 4: cum = 0; break;
        case 5: break;
        case 6: cum += 100 * 5001; band = 1; break;  // more bars than one trade may open
        default: cum += 1 + static_cast<Volume>(below(49)); break;
      }
      out[d].Trades.push_back(Trade(kDay + static_cast<double>(d) + ms / 86400000.0, price, cum, band));
    }
  }
  return out;
}

// The share of a day's trades taken whose value is its price minus the day's first price:
// those before the day's first bar closed. The block prints (2,000 contracts) are no trades.
double FirstPriceShare(const TOverShootArray& a, const DayOfTrades& day) {
  std::vector<double> prices;
  Volume last = -1;
  for (const TBlockRT& t : day.Trades) {
    if (last < 0 || t.CumVolume - last < 50) prices.push_back(t.Last);
    last = t.CumVolume;
  }
  if (prices.size() != a.Values.size() || prices.empty()) return -1;
  std::size_t n = 0;
  while (n < prices.size() && a.Values[n] == prices[n] - prices[0]) ++n;
  return static_cast<double>(n) / static_cast<double>(prices.size());
}

// Every day of a load gives the distribution that day gives loaded alone.
void ExpectDaysAsAlone(const std::vector<DayOfTrades>& days) {
  OverShootEngine all;
  for (const DayOfTrades& d : days)
    for (const TBlockRT& t : d.Trades) all.Engine.AddOverShootTick(t);
  std::size_t item = 0;
  for (std::size_t d = 0; d < days.size(); ++d) {
    SCOPED_TRACE(::testing::Message() << "day " << d);
    OverShootEngine alone;
    for (const TBlockRT& t : days[d].Trades) alone.Engine.AddOverShootTick(t);
    if (alone.Engine.OverShootDays.empty()) continue;  // no trade in the session
    ASSERT_EQ(alone.Engine.OverShootDays.size(), 1u);
    ASSERT_LT(item, all.Engine.OverShootDays.size());
    const TOverShootArray& a = all.Engine.OverShootDays[item++];
    const TOverShootArray& b = alone.Engine.OverShootDays[0];
    EXPECT_EQ(a.Day, b.Day);
    EXPECT_EQ(a.MaxValue, b.MaxValue);
    EXPECT_EQ(a.MinValue, b.MinValue);
    EXPECT_EQ(a.Times, b.Times);
    EXPECT_EQ(a.Volumes, b.Volumes);
    EXPECT_EQ(a.Values, b.Values);
  }
  EXPECT_EQ(item, all.Engine.OverShootDays.size());
}

TEST(OverShootTest, EveryDayOfALoadGivesWhatItGivesAlone) {
  {
    SCOPED_TRACE("three block prints a day");
    const std::vector<DayOfTrades> days = BlockPrintDays(9);
    ExpectDaysAsAlone(days);
    // The days trade alike: each gives the first day's values, of which only the trades
    // before the day's first bar closes are measured against the day's first price.
    OverShootEngine all;
    for (const DayOfTrades& d : days)
      for (const TBlockRT& t : d.Trades) all.Engine.AddOverShootTick(t);
    ASSERT_EQ(all.Engine.OverShootDays.size(), days.size());
    for (std::size_t d = 0; d < days.size(); ++d) {
      SCOPED_TRACE(::testing::Message() << "day " << d);
      const TOverShootArray& a = all.Engine.OverShootDays[d];
      EXPECT_EQ(a.Values, all.Engine.OverShootDays[0].Values);
      EXPECT_EQ(FirstPriceShare(a, days[d]), 14.0 / 117);
    }
  }
  {
    SCOPED_TRACE("a large fall on the first day");
    const std::vector<DayOfTrades> days = LargeFallDays();
    ExpectDaysAsAlone(days);
    OverShootEngine all;
    for (const DayOfTrades& d : days)
      for (const TBlockRT& t : d.Trades) all.Engine.AddOverShootTick(t);
    ASSERT_EQ(all.Engine.OverShootDays.size(), 3u);
    EXPECT_EQ(all.Engine.OverShootDays[1].Values.size(), 40u);
    EXPECT_EQ(all.Engine.OverShootDays[2].Values.size(), 40u);
  }
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    ExpectDaysAsAlone(RandomDays(seed));
  }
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
