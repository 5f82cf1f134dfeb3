// Line intake: stored rows and live trades to points, over the tick fixture and the
// edge cases of the intake.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "EngineTestKit.h"
#include "TickFixture.h"

namespace qv::test {
namespace {

constexpr double kTol = 1e-9;

double Rel(double expected) { return kTol * std::max(1.0, std::fabs(expected)); }

TEST(TickFixtureTest, PointArraysFollowTheRulesOfTheIntake) {
  FixtureEngine f;
  f.FeedAll();
  const TCalcClass& e = *f.Engine;
  const auto n = static_cast<std::int32_t>(std::size(kExpectedPoints));
  ASSERT_EQ(e.PointCount, n);
  for (const auto* a : {&e.PointPrice, &e.PointTime, &e.PointBPV, &e.PointAccelerazione, &e.PointSommaVol10,
                        &e.PointSomma30Minuti, &e.PointPressBook, &e.PointIndex})
    ASSERT_EQ(static_cast<std::int32_t>(a->size()), n);

  for (std::int32_t k = 0; k < n; ++k) {
    const ExpectedPoint& x = kExpectedPoints[k];
    SCOPED_TRACE(::testing::Message() << "point " << k);
    EXPECT_EQ(e.PointIndex[k], k + 1);
    EXPECT_EQ(e.PointPrice[k], x.Price);
    EXPECT_EQ(e.PointTime[k], x.Time);
    EXPECT_EQ(e.ArTotVolume[k], x.ArTotVolume);
    EXPECT_EQ(e.PointVolume[k], x.TickVolume);
    EXPECT_EQ(e.PointSide[k], x.Side);
    EXPECT_NEAR(e.PointBPV[k], x.BPV, Rel(x.BPV));
    EXPECT_EQ(e.PointBVPRT[k], e.PointBPV[k]);
    EXPECT_EQ(e.PointBVPRT2[k], e.PointBPV[k]);
    EXPECT_NEAR(e.PointAccelerazione[k], x.Accelerazione, Rel(x.Accelerazione));
    EXPECT_EQ(e.PointAccColour[k], x.AccColour);
    EXPECT_EQ(e.PointSommaVol10Colour[k], x.AccColour);
    EXPECT_NEAR(e.PointSommaVol10[k], x.SommaVol10, Rel(x.SommaVol10));
    EXPECT_NEAR(e.PointSomma30Minuti[k], x.Somma30Minuti, Rel(x.Somma30Minuti));
    EXPECT_NEAR(e.PointPressBook[k], x.PressBook, kTol);
  }
  EXPECT_EQ(e.AlarmAcc, e.PointAccelerazione[n - 1]);
  EXPECT_EQ(e.AlarmAcc10, e.PointSommaVol10[n - 1]);
  EXPECT_EQ(e.AlarmPBA, e.PointPressBook[n - 1]);
  EXPECT_EQ(e.LastPrice, kExpectedPoints[n - 1].Price);
  EXPECT_EQ(e.LastTime, kExpectedPoints[n - 1].Time);
}

TEST(TickFixtureTest, CountersAndTodaysFirstPoint) {
  FixtureEngine f;
  std::int32_t blocks = 0;
  for (const TBlockRT& r : TickFixtureRows()) {
    f.Engine->AddLineHistRow(r);
    blocks += f.Engine->BlockTradeFlag ? 1 : 0;
  }
  const TCalcClass& e = *f.Engine;
  EXPECT_EQ(e.VolumeDropTotal, kExpectedCounters.VolumeDropTotal);
  EXPECT_EQ(e.VolumeSkipTotal, kExpectedCounters.VolumeSkipTotal);
  EXPECT_EQ(e.TodayFirstPoint, kExpectedCounters.TodayFirstPoint);
  EXPECT_EQ(e.BarVolumeBase, kExpectedCounters.BarVolumeBase);
  EXPECT_EQ(e.Start30, kExpectedCounters.Start30);
  EXPECT_EQ(blocks, kExpectedCounters.BlockTrades);
  EXPECT_TRUE(e.PointFromHistory);
  EXPECT_FALSE(e.Shifted);
  EXPECT_EQ(e.FreePoints, e.Capacity - e.PointCount);
  EXPECT_TRUE(f.Traces.Lines.empty());
}

void ExpectDayHisto(const TArrIstOggiIeri& h, std::span<const double> prezzi, std::span<const double> volumi,
                    const ExpectedDayHisto& x) {
  ASSERT_FALSE(h.Empty);
  ASSERT_EQ(h.Prezzi, std::vector<double>(prezzi.begin(), prezzi.end()));
  ASSERT_EQ(h.Volumi, std::vector<double>(volumi.begin(), volumi.end()));
  EXPECT_EQ(h.High, x.High);
  EXPECT_EQ(h.Low, x.Low);
  EXPECT_EQ(h.OpenPrice, x.OpenPrice);
  EXPECT_EQ(h.LastPrice, x.LastPrice);
  EXPECT_EQ(h.LastVolume, x.LastVolume);
  EXPECT_EQ(h.MaxVolume, x.MaxVolume);
  EXPECT_EQ(h.MinVolume, x.MinVolume);
  EXPECT_EQ(h.POCIndex, x.POCIndex);
}

void ExpectSessionHisto(const TArrIstOggiIeri& h, std::span<const double> prezzi, std::span<const double> volumi,
                        const ExpectedSessionHisto& x) {
  ASSERT_FALSE(h.Empty);
  ASSERT_EQ(h.Prezzi, std::vector<double>(prezzi.begin(), prezzi.end()));
  ASSERT_EQ(h.Volumi, std::vector<double>(volumi.begin(), volumi.end()));
  EXPECT_EQ(h.High, x.High);
  EXPECT_EQ(h.Low, x.Low);
  EXPECT_EQ(h.LastPrice, x.LastPrice);
  EXPECT_EQ(h.LastVolume, x.LastVolume);
}

TEST(TickFixtureTest, TimeHistogramsOfYesterdayTodayAndTheSession) {
  FixtureEngine f;
  f.FeedAll();
  const TCalcClass& e = *f.Engine;
  {
    SCOPED_TRACE("IstoIeri");
    ExpectDayHisto(e.IstoIeri, kExpIstoIeriPrezzi, kExpIstoIeriVolumi, kExpIstoIeri);
  }
  {
    SCOPED_TRACE("IstoOggi");
    ExpectDayHisto(e.IstoOggi, kExpIstoOggiPrezzi, kExpIstoOggiVolumi, kExpIstoOggi);
  }
  {
    SCOPED_TRACE("IstoSessione");
    ExpectSessionHisto(e.IstoSessione, kExpIstoSessionePrezzi, kExpIstoSessioneVolumi, kExpIstoSessione);
  }
  {
    SCOPED_TRACE("IstoDopoChiusura");
    ExpectSessionHisto(e.IstoDopoChiusura, kExpIstoDopoChiusuraPrezzi, kExpIstoDopoChiusuraVolumi,
                       kExpIstoDopoChiusura);
  }
  EXPECT_TRUE(e.IstoRange().Empty);
  EXPECT_TRUE(e.IstoFromPoint().Empty);
}

TEST(TickFixtureTest, SameRowsGiveTheSameArrays) {
  FixtureEngine a, b;
  a.FeedAll();
  b.FeedAll();
  EXPECT_EQ(a.Engine->PointBPV, b.Engine->PointBPV);
  EXPECT_EQ(a.Engine->PointAccelerazione, b.Engine->PointAccelerazione);
  EXPECT_EQ(a.Engine->PointPressBook, b.Engine->PointPressBook);
  EXPECT_EQ(a.Engine->PointSomma30Minuti, b.Engine->PointSomma30Minuti);
  EXPECT_EQ(a.Engine->IstoOggi.Volumi, b.Engine->IstoOggi.Volumi);
}

TEST(TickFixtureTest, SlimEngineSkipsTheLineHistograms) {
  FixtureEngine f(LINEARE_SLIM);
  f.FeedAll();
  EXPECT_EQ(f.Engine->PointCount, static_cast<std::int32_t>(std::size(kExpectedPoints)));
  EXPECT_TRUE(f.Engine->IstoIeri.Empty);
  EXPECT_TRUE(f.Engine->IstoOggi.Empty);
  EXPECT_TRUE(f.Engine->IstoSessione.Empty);
  EXPECT_TRUE(f.Engine->IstoDopoChiusura.Empty);
}

// ---- edge cases of the intake ----

struct LineEngine {
  FixedClock Clock{kFixtureToday + 0.5};
  TraceRecorder Traces;
  TCalcClass E{LINEARE, EngineServices{&Clock, &Traces, nullptr}};
  LineEngine() {
    E.BlockTrade = 1000000;
    E.BarSize = 100;
    E.PressBook = 100;
    E.SecIndVolumi = 60;
  }
};

const double kDay = kFixtureToday;

TEST(LineIntakeTest, QuoteRowsFillTheBidAndAskMemory) {
  LineEngine t;
  t.E.AddLineHistRow(Quote(At(kDay, 10, 0, 0), 99.5, false));
  t.E.AddLineHistRow(Quote(At(kDay, 10, 0, 1), 100.5, true));
  EXPECT_EQ(t.E.PointCount, 0);
  EXPECT_EQ(t.E.LastBid.Price, 99.5);
  EXPECT_EQ(t.E.LastBid.Time, At(kDay, 10, 0, 0));
  EXPECT_EQ(t.E.LastAsk.Price, 100.5);
  t.E.AddLineHistRow(Quote(At(kDay, 10, 0, 2), 99.75, false));
  EXPECT_EQ(t.E.LastBid.Price, 99.75);
  EXPECT_EQ(t.E.LastBid.PrevPrice, 99.5);
  EXPECT_EQ(t.E.LastBid.PrevTime, At(kDay, 10, 0, 0));
  EXPECT_EQ(t.E.LastBid.Time, At(kDay, 10, 0, 2));
  EXPECT_EQ(t.E.LastAsk.PrevPrice, 0);
}

TEST(LineIntakeTest, FirstTradeStartsTheBarsAtTheWholeBarBelow) {
  LineEngine t;
  t.E.BarSize = 500;
  t.E.AddLineHistRow(Trade(At(kDay, 10, 0), 101.25, 1234));
  EXPECT_EQ(t.E.BarVolumeBase, 1000);
  EXPECT_EQ(t.E.TickVolume, 234);
  EXPECT_EQ(t.E.PointVolume[0], 234);
  EXPECT_EQ(t.E.PointBPV[0], 101.25);
  EXPECT_EQ(t.E.PointIndex[0], 1);
}

TEST(LineIntakeTest, AFallOfTheCumulativeVolumeIsNoTrade) {
  LineEngine t;
  t.E.AddLineHistRow(Trade(At(kDay, 10, 0, 0), 100, 100));
  t.E.AddLineHistRow(Trade(At(kDay, 10, 0, 1), 101, 90));
  EXPECT_EQ(t.E.PointCount, 1);
  EXPECT_EQ(t.E.VolumeDropTotal, 10);
  EXPECT_EQ(t.E.ArTotVolume[0], 90);
  t.E.AddLineHistRow(Trade(At(kDay, 10, 0, 2), 102, 95));
  EXPECT_EQ(t.E.PointCount, 2);
  EXPECT_EQ(t.E.TickVolume, 5);
  EXPECT_EQ(t.E.PointVolume[1], 5);
}

struct BlockCase {
  const char* name;
  std::uint8_t inBand;
  bool live;
  std::int32_t points;
  Volume skip;
  bool flag;
};

class BlockTradeTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockTradeTest, AJumpOfBlockTradeOrMore) {
  const BlockCase c = GetParam();
  LineEngine t;
  t.E.BlockTrade = 50;
  auto feed = [&](const TBlockRT& r) { c.live ? t.E.AddLineLiveTick(r) : t.E.AddLineHistRow(r); };
  feed(Trade(At(kDay, 10, 0, 0), 100, 100));
  const TArrIstOggiIeri before = t.E.IstoOggi;
  feed(Trade(At(kDay, 10, 0, 1), 100.5, 150, c.inBand));
  EXPECT_EQ(t.E.PointCount, c.points);
  EXPECT_EQ(t.E.VolumeSkipTotal, c.skip);
  EXPECT_EQ(t.E.BlockTradeFlag, c.flag);
  if (c.flag) {
    EXPECT_EQ(t.E.BlockTradeVolume, 50);
    EXPECT_EQ(t.E.ArTotVolume[0], 150);
    // A refused record leaves the histograms alone.
    EXPECT_EQ(t.E.IstoOggi.Prezzi, before.Prezzi);
    EXPECT_EQ(t.E.IstoOggi.Volumi, before.Volumi);
    EXPECT_EQ(t.E.IstoOggi.LastPrice, before.LastPrice);
  } else {
    EXPECT_EQ(t.E.TickVolume, 50);
  }
  feed(Trade(At(kDay, 10, 0, 2), 101, 151));
  EXPECT_FALSE(t.E.BlockTradeFlag);
  EXPECT_EQ(t.E.PointCount, c.points + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockTradeTest,
                         ::testing::Values(BlockCase{"stored_outside_band", 0, false, 1, 50, true},
                                           BlockCase{"stored_inside_band", 1, false, 2, 0, false},
                                           BlockCase{"live_outside_band", 0, true, 1, 50, true},
                                           BlockCase{"live_inside_band", 1, true, 2, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineIntakeTest, JumpJustBelowBlockTradeIsATrade) {
  LineEngine t;
  t.E.BlockTrade = 50;
  t.E.AddLineHistRow(Trade(At(kDay, 10, 0, 0), 100, 100));
  t.E.AddLineHistRow(Trade(At(kDay, 10, 0, 1), 100, 149));
  EXPECT_EQ(t.E.PointCount, 2);
  EXPECT_FALSE(t.E.BlockTradeFlag);
}

TEST(LineIntakeTest, FirstPointOfTodayIsZeroWhenTheHistoryStartsToday) {
  LineEngine t;
  t.E.AddLineHistRow(Trade(At(kDay, 9, 0), 100, 10));
  EXPECT_EQ(t.E.TodayFirstPoint, 0);
  t.E.AddLineHistRow(Trade(At(kDay, 9, 1), 101, 20));
  // Today's average restarts at the first point after today's first point became known.
  EXPECT_EQ(t.E.PointBPV[1], 101);
  t.E.AddLineHistRow(Trade(At(kDay, 9, 2), 103, 30));
  EXPECT_NEAR(t.E.PointBPV[2], (20 * 101.0 + 10 * 103.0) / 30, 1e-12);
}

TEST(LineIntakeTest, FirstPointOfTodayAfterYesterdaysPoints) {
  LineEngine t;
  t.E.AddLineHistRow(Trade(At(kDay - 1, 17, 0), 100, 10));
  t.E.AddLineHistRow(Trade(At(kDay - 1, 17, 1), 102, 30));
  EXPECT_EQ(t.E.TodayFirstPoint, -1);
  EXPECT_NEAR(t.E.PointBPV[1], (10 * 100.0 + 20 * 102.0) / 30, 1e-12);
  // The first record of today is the fall of the day volume: no point, but today starts
  // with the next point.
  t.E.AddLineHistRow(Trade(At(kDay, 9, 0), 105, 4));
  EXPECT_EQ(t.E.TodayFirstPoint, 2);
  EXPECT_EQ(t.E.PointCount, 2);
  t.E.AddLineHistRow(Trade(At(kDay, 9, 0, 5), 106, 9));
  EXPECT_EQ(t.E.PointCount, 3);
  EXPECT_EQ(t.E.PointBPV[2], 106);
  EXPECT_EQ(t.E.PointVolume[2], 5);
  // Yesterday's points are yesterday's histogram, today's points today's.
  EXPECT_EQ(t.E.IstoIeri.Prezzi, (std::vector<double>{100, 102}));
  EXPECT_EQ(t.E.IstoOggi.Prezzi, (std::vector<double>{106}));
}

TEST(LineIntakeTest, SameDayOfTheYearOfAnotherYearIsAnotherDay) {
  LineEngine t;
  t.E.AddLineHistRow(Trade(At(kDay - 365, 17, 0), 100, 10));
  EXPECT_EQ(t.E.TodayFirstPoint, -1);
  t.E.AddLineHistRow(Trade(At(kDay, 9, 0), 100, 20));
  EXPECT_EQ(t.E.TodayFirstPoint, 1);
}

TEST(LineIntakeTest, CapacityDropsTheOldestChunk) {
  LineEngine t;
  t.E.SetCapacity(10, 4);
  for (int i = 0; i < 10; ++i) t.E.AddLineHistRow(Trade(At(kDay, 10, 0, i), 100 + i, 10 * (i + 1)));
  EXPECT_EQ(t.E.PointCount, 10);
  EXPECT_EQ(t.E.FreePoints, 0);
  EXPECT_FALSE(t.E.Shifted);
  t.E.AddLineHistRow(Trade(At(kDay, 10, 0, 10), 110, 110));
  EXPECT_TRUE(t.E.Shifted);
  ASSERT_EQ(t.E.PointCount, 7);
  ASSERT_EQ(t.E.PointPrice.size(), 7u);
  for (int j = 0; j < 6; ++j) {
    EXPECT_EQ(t.E.PointPrice[j], 104 + j);
    EXPECT_EQ(t.E.ArTotVolume[j], 10 * (j + 5));
    EXPECT_EQ(t.E.PointTime[j], At(kDay, 10, 0, j + 4));
    EXPECT_EQ(t.E.PointIndex[j], j + 1);
  }
  EXPECT_EQ(t.E.PointPrice[6], 110);
  EXPECT_EQ(t.E.PointIndex[6], 7);
  EXPECT_EQ(t.E.PointVolume[6], 10);
  t.E.AddLineHistRow(Trade(At(kDay, 10, 0, 11), 111, 120));
  EXPECT_FALSE(t.E.Shifted);
  EXPECT_EQ(t.E.PointCount, 8);
}

TEST(LineIntakeTest, NoShiftGrowsPastCapacity) {
  LineEngine t;
  t.E.SetCapacity(10, 4);
  t.E.NoShift = true;
  for (int i = 0; i < 13; ++i) t.E.AddLineHistRow(Trade(At(kDay, 10, 0, i), 100, 10 * (i + 1)));
  EXPECT_EQ(t.E.PointCount, 13);
  EXPECT_EQ(t.E.PointPrice.size(), 13u);
  EXPECT_EQ(t.E.FreePoints, -3);
  EXPECT_FALSE(t.E.Shifted);
}

TEST(LineIntakeTest, LiveTradesTakeTheirSideAndHighLowFromTheRecord) {
  LineEngine t;
  TBlockRT r = Trade(At(kDay, 10, 0), 100, 10);
  r.Tipo = 1;
  r.High = 101;
  r.Low = 98;
  t.E.AddLineLiveTick(r);
  EXPECT_EQ(t.E.PointSide[0], 1);
  EXPECT_EQ(t.E.LastSide, 1);
  EXPECT_EQ(t.E.LastHigh, 101);
  EXPECT_EQ(t.E.LastLow, 98);
  EXPECT_FALSE(t.E.PointFromHistory);
  TBlockRT s = Trade(At(kDay, 10, 1), 99, 20);
  s.Tipo = 0;
  t.E.AddLineLiveTick(s);
  EXPECT_EQ(t.E.PointSide[1], 0);
}

// Where the sides of the points start to be known, from records in order: "t" a stored
// trade, "b"/"a" a stored bid/ask, "l" a live trade (its side from the source).
struct SideKnownCase {
  const char* name;
  const char* records;
  std::int32_t knownFrom;  // -1: no point of known side
};

class SideKnownFromTest : public ::testing::TestWithParam<SideKnownCase> {};

void Feed(LineEngine& t, const std::string& records, int& second) {
  for (const char r : records) {
    const DateTime at = At(kDay, 10, 0, second++);
    if (r == 'b' || r == 'a') {
      t.E.AddLineHistRow(Quote(at, r == 'b' ? 99.75 : 100.25, r == 'a'));
      continue;
    }
    if (r == 'l')
      t.E.AddLineLiveTick(Trade(at, 100, 10 * second, 0, 1));  // a buy, as the source says
    else
      t.E.AddLineHistRow(Trade(at, 100, 10 * second));
  }
}

TEST_P(SideKnownFromTest, FirstPointOfKnownSide) {
  const SideKnownCase c = GetParam();
  LineEngine t;
  int second = 0;
  Feed(t, c.records, second);
  EXPECT_EQ(t.E.SideKnownFrom, c.knownFrom);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SideKnownFromTest,
    ::testing::Values(SideKnownCase{"stored_trades_without_quotes", "ttt", -1},
                      SideKnownCase{"a_bid_alone", "tbtt", -1},
                      SideKnownCase{"an_ask_alone", "tatt", -1},
                      SideKnownCase{"after_a_bid_and_an_ask", "ttbatt", 2},
                      SideKnownCase{"quotes_before_the_first_trade", "abtt", 0},
                      SideKnownCase{"later_quotes_keep_the_start", "tbatbatt", 1},
                      SideKnownCase{"a_live_trade_after_stored_ones", "ttltt", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// What the studies of the trades' sides read, from records in order: "b"/"a" a stored
// bid/ask, "B"/"S" a stored trade at the ask/at the bid, "l"/"s" a live buy/sell, "|" the
// next day (the last day is today); each trade 10 contracts, the book-pressure window 30.
// A trade whose side nothing tells (a stored one without a bid and an ask of its own day:
// the days a realtime chart reads without quotes, a stored day after the quotes stopped)
// is neither a buy nor a sell: buyers minus sellers leave it out, a book-pressure window or
// a range that reaches it says nothing, the bid/ask chart counts it on neither side.
struct SidedCase {
  const char* name;
  const char* records;
  const char* sides;         // per point: '1' buy, '0' sell, '?' unknown
  double tab;                // buyers minus sellers at the last point
  std::int32_t pbKnownFrom;  // the first point whose book pressure reads known sides only
  double pb;                 // the last point's book pressure, when known
  const char* range;         // the buyer share of the range from the first point, or "n.d."
  double atAsk, atBid;       // the bid/ask chart's totals over the same records
};

class SidedStudiesTest : public ::testing::TestWithParam<SidedCase> {};

TEST_P(SidedStudiesTest, TradesOfUnknownSideCountAsNeither) {
  const SidedCase c = GetParam();
  LineEngine t;
  t.E.PressBook = 30;
  TCalcClass bidAsk(BIDASK_H, EngineServices{&t.Clock, &t.Traces, nullptr});
  bidAsk.BlockTrade = t.E.BlockTrade;
  const std::string records = c.records;
  double day = kDay - static_cast<double>(std::count(records.begin(), records.end(), '|'));
  Volume cum = 0;
  int second = 0;
  for (const char r : records) {
    const DateTime at = At(day, 10, 0, second++);
    if (r == '|') {
      ++day;
    } else if (r == 'b' || r == 'a') {
      t.E.AddLineHistRow(Quote(at, r == 'b' ? 99.75 : 100.25, r == 'a'));
      bidAsk.AddBidAskHistRow(Quote(at, r == 'b' ? 99.75 : 100.25, r == 'a'));
    } else if (r == 'B' || r == 'S') {
      TBlockRT trade = Trade(at, r == 'B' ? 100.25 : 99.75, cum += 10);
      t.E.AddLineHistRow(trade);
      trade.TradeSize = 10;
      bidAsk.AddBidAskHistRow(trade);
    } else {
      TBlockRT trade = Trade(at, 100, cum += 10, 0, r == 'l' ? 1 : 0);
      t.E.AddLineLiveTick(trade);
      trade.TradeSize = 10;
      bidAsk.AddBidAskLiveTick(trade);
    }
  }
  const std::int32_t n = t.E.PointCount;
  ASSERT_EQ(n, static_cast<std::int32_t>(std::string(c.sides).size()));
  std::string sides;
  for (std::int32_t k = 0; k < n; ++k) sides += t.E.PointSide[k] == TCalcClass::SideUnknown ? '?' : char('0' + t.E.PointSide[k]);
  EXPECT_EQ(sides, c.sides);
  EXPECT_EQ(t.E.PointTAB[n - 1], c.tab);
  EXPECT_EQ(t.E.PressBookKnownFrom, c.pbKnownFrom);
  for (std::int32_t k = 0; k < n; ++k) EXPECT_EQ(t.E.PressBookKnown(k), c.pbKnownFrom >= 0 && k >= c.pbKnownFrom) << k;
  EXPECT_EQ(t.E.AlarmPBAKnown, t.E.PressBookKnown(n - 1));
  if (t.E.PressBookKnown(n - 1)) {
    EXPECT_NEAR(t.E.PointPressBook[n - 1], c.pb, 1e-12);
  }
  std::string range;
  ASSERT_TRUE(t.E.RangeInfoText(0, n - 1, range));
  EXPECT_EQ(range.substr(range.rfind(" - ") + 3), c.range) << range;
  // A range over known sides alone has its share; one that reaches an unknown side has none.
  for (std::int32_t from = 0; from < n; ++from) {
    ASSERT_TRUE(t.E.RangeInfoText(from, n - 1, range));
    const bool known = sides.find('?', static_cast<std::size_t>(from)) == std::string::npos;
    EXPECT_EQ(range.substr(range.rfind(" - ") + 3) != "n.d.", known) << from << ": " << range;
  }
  EXPECT_EQ(bidAsk.AskVolume, c.atAsk);
  EXPECT_EQ(bidAsk.BidVolume, c.atBid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SidedStudiesTest,
    ::testing::Values(SidedCase{"stored_trades_without_quotes", "BSBS", "????", 0, -1, 0, "n.d.", 0, 0},
                      SidedCase{"stored_trades_after_quotes", "baBSBB", "1011", 11, 0, 20.0 / 30, "0.75/20", 30, 10},
                      SidedCase{"mostly_sells", "baSSSB", "0001", -11, 0, 10.0 / 30, "0.25/-20", 10, 30},
                      SidedCase{"history_without_quotes_then_live", "BBBBlsll", "????1011", 20, 6, 20.0 / 30, "n.d.",
                                30, 10},
                      SidedCase{"history_then_todays_quotes", "BBbaSBB", "??011", 10, 4, 20.0 / 30, "n.d.", 20, 10},
                      // Day 1's quotes tell nothing of day 2's trades.
                      SidedCase{"quotes_on_day_one_only", "baBSB|BB", "101??", 1, -1, 0, "n.d.", 20, 10},
                      SidedCase{"quotes_again_later_on_day_two", "baBS|BBbaSBB", "10??011", 1, 6, 20.0 / 30, "n.d.",
                                30, 20},
                      SidedCase{"quotes_on_day_one_then_live", "baBSB|BB|lll", "101??111", 31, 7, 1, "n.d.", 50, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// Dropping the oldest points moves the start back with them.
TEST(LineIntakeTest, TheStartOfKnownSidesMovesWithAShift) {
  LineEngine t;
  t.E.SetCapacity(10, 4);
  int second = 0;
  Feed(t, "tttttt" "ba" "tttt", second);
  ASSERT_EQ(t.E.PointCount, 10);
  EXPECT_EQ(t.E.SideKnownFrom, 6);
  Feed(t, "t", second);
  ASSERT_TRUE(t.E.Shifted);
  EXPECT_EQ(t.E.SideKnownFrom, 2);
  Feed(t, "tttt", second);  // past the start: the known points remain known from 0
  ASSERT_TRUE(t.E.Shifted);
  EXPECT_EQ(t.E.SideKnownFrom, 0);
}

// The book pressure's window reads the sides known once the trades of unknown side are
// dropped with the oldest points, not while they are held.
TEST(LineIntakeTest, TheTradesOfUnknownSideLeaveTheBookPressureWithAShift) {
  LineEngine t;
  t.E.SetCapacity(10, 4);
  t.E.PressBook = 1000000;  // never reached: the window holds every point but the first
  int second = 0;
  Feed(t, "tttt" "ba" "tttttt", second);
  ASSERT_EQ(t.E.PointCount, 10);
  EXPECT_FALSE(t.E.AlarmPBAKnown);
  EXPECT_EQ(t.E.PressBookKnownFrom, -1);
  Feed(t, "t", second);  // the four of unknown side go
  ASSERT_TRUE(t.E.Shifted);
  ASSERT_EQ(t.E.PointCount, 7);
  EXPECT_TRUE(t.E.AlarmPBAKnown);
  EXPECT_EQ(t.E.PressBookKnownFrom, 6);
}

// Side of a stored trade from the last quotes.
struct SideCase {
  const char* name;
  double bid, bidTimeMsBefore, prevBid, prevBidTimeMsBefore;
  double ask, askTimeMsBefore, prevAsk, prevAskTimeMsBefore;
  double price;
  std::int32_t side;
};

class ClassifySideTest : public ::testing::TestWithParam<SideCase> {};

TEST_P(ClassifySideTest, Rule) {
  const SideCase c = GetParam();
  LineEngine t;
  const DateTime tradeTime = At(kDay, 10, 0, 0);
  auto before = [&](double ms) { return tradeTime - ms / 86400000.0; };
  t.E.LastBid = TQuoteMemory{c.bid, c.prevBid, before(c.bidTimeMsBefore), before(c.prevBidTimeMsBefore)};
  t.E.LastAsk = TQuoteMemory{c.ask, c.prevAsk, before(c.askTimeMsBefore), before(c.prevAskTimeMsBefore)};
  EXPECT_EQ(t.E.ClassifySide(tradeTime, c.price), c.side);
  t.E.AddLineHistRow(Trade(tradeTime, c.price, 10));
  EXPECT_EQ(t.E.PointSide[0], c.side);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifySideTest,
    ::testing::Values(
        // At the bid, quote 20 ms old: seller.
        SideCase{"at_bid", 99, 20, 98, 5000, 101, 20, 102, 5000, 99, 0},
        // At the ask, quote 20 ms old: buyer.
        SideCase{"at_ask", 99, 20, 98, 5000, 101, 20, 102, 5000, 101, 1},
        // At the bid but the bid only 5 ms old (margin 10.4 ms): rules 3-5; the price is
        // above the previous bid and below the previous ask, so rule 5 gives 0.
        SideCase{"fresh_bid_rule5", 99, 5, 98, 5000, 101, 5, 102, 5000, 99, 0},
        // Fresh bid; the price is at the previous ask, which is newer than the previous bid
        // and different from it: rule 4, buyer.
        SideCase{"fresh_bid_rule4", 102, 5, 98, 6000, 104, 5, 102, 5000, 102, 1},
        // Fresh quotes; the price is at or below the previous bid and at or above the
        // previous ask (crossed): rule 3 comes first, seller.
        SideCase{"fresh_rule3_first", 99, 5, 100, 5000, 101, 5, 99, 6000, 99.5, 0},
        // Equal previous quotes, the ask's newer: only rule 4 holds, buyer.
        SideCase{"equal_prev_newer_ask", 99, 5, 100, 6000, 101, 5, 100, 5000, 100, 1},
        // Within 1e-9 of the ask still counts as at the ask.
        SideCase{"tolerance", 99, 20, 98, 5000, 101, 20, 102, 5000, 101 - 5e-10, 1},
        // Between all quotes: nothing decides, seller.
        SideCase{"between", 99, 20, 99.5, 5000, 101, 20, 100.5, 5000, 100, 0},
        // The day's first quotes, fresh: the previous ones, of the day before (20 hours
        // back), are as none, as when the day is read alone; the price is at or below the
        // previous bid, which would say seller, and at or above no previous ask: buyer.
        SideCase{"previous_quotes_of_the_day_before", 102, 5, 103, 72000000, 104, 5, 105, 72000000, 102, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineIntakeTest, BarSizeZeroIsNeverDividedBy) {
  LineEngine t;
  t.E.BarSize = 0;
  t.E.AddLineHistRow(Trade(At(kDay, 10, 0), 100, 1234));
  t.E.AddLineHistRow(Trade(At(kDay, 10, 1), 100, 1240));
  EXPECT_EQ(t.E.PointCount, 2);
  EXPECT_EQ(t.E.BarVolumeBase, 0);
  EXPECT_EQ(t.E.TickVolume, 6);
  EXPECT_EQ(t.E.PointVolume[0], 1234);
  ASSERT_EQ(t.Traces.Lines.size(), 1u);
  EXPECT_NE(t.Traces.Lines[0].find("BarSize"), std::string::npos);
}

TEST(LineIntakeTest, BarSizeZeroOfAStyleWithoutBarsIsNotTraced) {
  FixedClock clock{kDay + 0.5};
  TraceRecorder traces;
  TCalcClass e(IST_5, EngineServices{&clock, &traces, nullptr});
  e.BlockTrade = 100;
  e.PressBook = 10;
  e.AddLineHistRow(Trade(At(kDay, 10, 0), 100, 1234));
  EXPECT_EQ(e.BarVolumeBase, 0);
  EXPECT_TRUE(traces.Lines.empty());
}

TEST(LineIntakeTest, ZeroCumulativeVolumeKeepsTheAverageFinite) {
  LineEngine t;
  t.E.AddLineHistRow(Trade(At(kDay - 1, 17, 0), 100, 10));
  t.E.AddLineHistRow(Trade(At(kDay - 1, 17, 1), 101, 0));  // fall to 0
  t.E.AddLineHistRow(Trade(At(kDay - 1, 17, 2), 102, 0));  // a rise of 0 at volume 0
  ASSERT_EQ(t.E.PointCount, 2);
  EXPECT_TRUE(std::isfinite(t.E.PointBPV[1]));
  EXPECT_EQ(t.E.PointBPV[1], 100);
}

class LineRecordCheckTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(LineRecordCheckTest, StoredAndLiveTradesAreRefusedOrTaken) {
  const RecordCase c = GetParam();
  for (bool live : {false, true}) {
    SCOPED_TRACE(live ? "live" : "stored");
    LineEngine t;
    auto feed = [&](const TBlockRT& r) { live ? t.E.AddLineLiveTick(r) : t.E.AddLineHistRow(r); };
    feed(Trade(At(kDay, 10, 0, 0), 100, 500));
    feed(Trade(c.BadTime != 0 ? c.BadTime : At(kDay, 10, 0, 1), c.Price, c.CumVolume, 0, live ? 1 : 2));
    if (c.Taken) {
      EXPECT_TRUE(t.Traces.Lines.empty());
      t.E.ForEachPointArray([](const auto& a) {
        for (auto x : a) EXPECT_TRUE(std::isfinite(static_cast<double>(x)));
      });
      continue;
    }
    ASSERT_EQ(t.Traces.Lines.size(), 1u);
    EXPECT_NE(t.Traces.Lines[0].find("without a valid price, time or volume skipped"), std::string::npos);
    EXPECT_EQ(t.E.PointCount, 1);
    EXPECT_EQ(t.E.ArTotVolume[0], 500);
    EXPECT_EQ(t.E.VolumeDropTotal, 0);
    EXPECT_EQ(t.E.VolumeSkipTotal, 0);
    feed(Trade(At(kDay, 10, 0, 2), 101, 510));
    EXPECT_EQ(t.E.PointCount, 2);
    EXPECT_EQ(t.E.PointVolume[1], 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LineRecordCheckTest, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(LineIntakeTest, QuotesWithoutAMarketPriceAreSkipped) {
  LineEngine t;
  for (double bad : {kNaN, kInf, 1e308, 1e-310}) t.E.AddLineHistRow(Quote(At(kDay, 10, 0), bad, false));
  t.E.AddLineHistRow(Quote(kNaN, 99, false));
  EXPECT_EQ(t.E.LastBid.Price, 0);
  EXPECT_EQ(t.Traces.Lines.size(), 1u);
  TBlockRT q = Quote(At(kDay, 10, 0), 99, false);
  q.CumVolume = -1;  // a quote carries no cumulative volume
  t.E.AddLineHistRow(q);
  EXPECT_EQ(t.E.LastBid.Price, 99);
  EXPECT_EQ(t.E.PointCount, 0);
}

TEST(LineIntakeTest, PointColourAgainstTheMovingAverage) {
  FixtureEngine f;
  f.FeedAll();
  const TCalcClass& e = *f.Engine;
  for (std::int32_t k = 0; k < e.PointCount; ++k) {
    const TColor want = e.PointPrice[k] > e.PointMM[k] ? clLime : e.PointPrice[k] == e.PointMM[k] ? clWhite : clRed;
    EXPECT_EQ(e.PointColour[k], want) << k;
  }
}

TEST(LineIntakeTest, TodaysExtremesKeepTheirStartWithoutAPointOfToday) {
  LineEngine t;
  for (int i = 0; i < 30; ++i) t.E.AddLineHistRow(Trade(At(kDay - 1, 10, i), 100 + i % 7, 10 + 60 * i));
  EXPECT_EQ(t.E.TodayFirstPoint, -1);
  EXPECT_FALSE(t.E.HasDifMM);
  EXPECT_EQ(t.E.DifMMHigh, -999999999999.0);
  EXPECT_EQ(t.E.DifMMLow, 999999999999.0);
}

}  // namespace
}  // namespace qv::test
