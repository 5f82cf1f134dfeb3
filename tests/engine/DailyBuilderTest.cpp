// The two-session daily builder over the fixture's stored trades and stored price-level rows.

#include <gtest/gtest.h>

#include <cmath>
#include <span>

#include "DailyFixture.h"
#include "EngineTestKit.h"
#include "TDailyClass.h"

namespace qv::test {
namespace {

void ExpectDays(const TDailyClass& b, std::span<const ExpectedDay> days) {
  // The sizes are asserted before the loop so that indexing by d below never reads past the end of
  // an array. A failed ASSERT here returns only from this helper, and the calling test then goes
  // on to ExpectState.
  ASSERT_EQ(b.DayCount, static_cast<std::int32_t>(days.size()));
  // These twelve arrays all hold doubles, so one loop covers them. Volume1, Volume2 and
  // Session2Closed have other element types and are checked one by one.
  for (const auto* a : {&b.Open1, &b.High1, &b.Low1, &b.Close1, &b.Open2, &b.High2, &b.Low2, &b.Close2, &b.VWAP1,
                        &b.VWAP2, &b.DayLastPrice, &b.Dates})
    ASSERT_EQ(a->size(), days.size());
  ASSERT_EQ(b.Volume1.size(), days.size());
  ASSERT_EQ(b.Volume2.size(), days.size());
  ASSERT_EQ(b.Session2Closed.size(), days.size());
  for (std::size_t d = 0; d < days.size(); ++d) {
    const ExpectedDay& x = days[d];
    SCOPED_TRACE(::testing::Message() << "day " << d);
    EXPECT_EQ(b.Dates[d], x.Date);
    EXPECT_EQ(b.Open1[d], x.Open1);
    EXPECT_EQ(b.High1[d], x.High1);
    EXPECT_EQ(b.Low1[d], x.Low1);
    EXPECT_EQ(b.Close1[d], x.Close1);
    EXPECT_EQ(b.Open2[d], x.Open2);
    EXPECT_EQ(b.High2[d], x.High2);
    EXPECT_EQ(b.Low2[d], x.Low2);
    EXPECT_EQ(b.Close2[d], x.Close2);
    EXPECT_EQ(b.Volume1[d], x.Volume1);
    EXPECT_EQ(b.Volume2[d], x.Volume2);
    // The tolerance is 1e-9 of the expected VWAP. An expected VWAP of exactly 0 therefore gets
    // zero tolerance and must match exactly.
    EXPECT_NEAR(b.VWAP1[d], x.VWAP1, 1e-9 * std::fabs(x.VWAP1));
    EXPECT_NEAR(b.VWAP2[d], x.VWAP2, 1e-9 * std::fabs(x.VWAP2));
    EXPECT_EQ(b.DayLastPrice[d], x.DayLastPrice);
    EXPECT_EQ(b.Session2Closed[d], x.Session2Closed);
  }
}

// Compares the builder's running state after the last record: the price-times-volume sums, the
// four session flags and the last cumulative volume seen in each session.
void ExpectState(const TDailyClass& b, const ExpectedBuilderState& s) {
  EXPECT_DOUBLE_EQ(b.PriceVolume1, s.PriceVolume1);
  EXPECT_DOUBLE_EQ(b.PriceVolume2, s.PriceVolume2);
  EXPECT_EQ(b.Session1Open, s.Session1Open);
  EXPECT_EQ(b.Session1Done, s.Session1Done);
  EXPECT_EQ(b.Session2Open, s.Session2Open);
  EXPECT_EQ(b.Session2Done, s.Session2Done);
  EXPECT_EQ(b.LastCumVolume1, s.LastCumVolume1);
  EXPECT_EQ(b.LastCumVolume2, s.LastCumVolume2);
}

TEST(DailyBuilderTest, TradesOfThreeDaysWithTwoOverlappingSessions) {
  TDailyClass b(DailyTestSymbol());
  EXPECT_EQ(b.Symbol.CodDB, "FIB");
  EXPECT_EQ(b.DayCount, 0);
  // Only Time, Last and CumVolume are set on each record, so the builder works out days, sessions
  // and volumes from these three fields alone.
  for (const BuilderTick& t : kBuilderTicks) {
    TBlockRT r;
    r.Time = t.Time;
    r.Last = t.Price;
    r.CumVolume = t.Cum;
    b.AddTick(r);
  }
  ExpectDays(b, kTickDays);
  ExpectState(b, kTickState);
}

TEST(DailyBuilderTest, PriceLevelRowsWithAndWithoutSessionPrices) {
  TDailyClass b(DailyTestSymbol());
  // Each price-level row also carries the four session prices. The stored rows include some with
  // these prices and some without.
  for (const BuilderIstoRow& i : kBuilderIstoRows) {
    TBlockRT r;
    r.Time = i.Time;
    r.Last = i.Price;
    r.CumVolume = i.Vol;
    r.OpenEx = i.OP1;
    r.CloseEx = i.CL1;
    r.OpenEx2 = i.OP2;
    r.CloseEx2 = i.CL2;
    b.AddIstoRow(r);
  }
  ExpectDays(b, kIstoDays);
  ExpectState(b, kIstoState);
}

TEST(DailyBuilderTest, VolumesBeyond32Bits) {
  TRecSymbol s = DailyTestSymbol();
  // With the default BarreA of 100, a trade of 2^33 contracts would span far more bars.
  s.BarreA = 2'000'000;  // 5000 of its bars hold the trade of 2^33 contracts
  TDailyClass b(s);
  // The base is 3·2^32 = 12,884,901,888, so the volume is already past 32 bits at the first trade.
  const Volume base = Volume{3} << 32;
  TBlockRT r;
  // 10/24 of a day is 10:00 on day 46400. That falls in session 1 (09:00-17:30) and before session
  // 2 opens at 15:30.
  r.Time = 46400 + 10.0 / 24;
  r.Last = 10;
  r.CumVolume = base;
  b.AddTick(r);
  r.CumVolume = base + (Volume{1} << 33);
  b.AddTick(r);
  // The expected total is 2^33 + 1. The first trade of the day counts as one contract rather than
  // its whole cumulative 3·2^32, and the second trade adds the 2^33 difference.
  EXPECT_EQ(b.Volume1[0], 1 + (Volume{1} << 33));
  EXPECT_EQ(b.LastCumVolume1, base + (Volume{1} << 33));
  // Both trades are at price 10, so the VWAP must be exactly 10 however large the volumes are.
  EXPECT_DOUBLE_EQ(b.VWAP1[0], 10);
}

// Trades and price-level rows no market reports leave the days as they were.
TEST(DailyBuilderTest, RecordsWithoutMarketNumbersAreSkipped) {
  const DateTime t0 = 46400 + 10.0 / 24;
  for (const RecordCase& c : kRecordCases) {
    SCOPED_TRACE(c.Name);
    TDailyClass b(DailyTestSymbol());
    b.AddTick(Trade(t0, 100, 500));
    // The case's record comes 1e-5 of a day (about 0.86 s) after the good trade at cumulative 500,
    // unless the case gives its own bad time.
    b.AddTick(Trade(c.BadTime != 0 ? c.BadTime : t0 + 1e-5, c.Price, c.CumVolume));
    // A refused record leaves a single day, the last cumulative volume at 500 and the day's last
    // price at 100.
    if (!c.Taken) {
      EXPECT_EQ(b.DayCount, 1);
      EXPECT_EQ(b.LastCumVolume1, 500);
      EXPECT_EQ(b.DayLastPrice[0], 100);
    }
    for (const auto* a : {&b.High1, &b.Low1, &b.VWAP1, &b.DayLastPrice})
      for (double x : *a) EXPECT_TRUE(std::isfinite(x));
  }
  TDailyClass b(DailyTestSymbol());
  TBlockRT level = Trade(t0, 100, 10);
  b.AddIstoRow(level);
  // None of these volumes may add to the day: -2, the lowest Volume and one past MaxMarketVolume.
  for (Volume v : {Volume{-2}, kVolMin, MaxMarketVolume + 1}) {
    level.CumVolume = v;
    b.AddIstoRow(level);
  }
  level.CumVolume = 10;
  level.OpenEx = 1e308;
  b.AddIstoRow(level);
  // The row with volume 10 and an OpenEx of 1e308 is refused whole, so Volume1 stays at the first
  // row's 10 rather than 20.
  EXPECT_EQ(b.Volume1[0], 10);
  // The levels of one day add up without overflowing.
  level.OpenEx = 0;
  level.CumVolume = MaxMarketVolume;
  for (int i = 0; i < 10000; ++i) b.AddIstoRow(level);
  // 10000 rows of MaxMarketVolume would overflow the sum, but the expected total stops at the
  // largest Volume.
  EXPECT_EQ(b.Volume1[0], kVolMax);
  EXPECT_TRUE(std::isfinite(b.VWAP1[0]));
}

}  // namespace
}  // namespace qv::test
