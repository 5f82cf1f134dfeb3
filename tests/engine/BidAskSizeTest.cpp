// The size of a stored trade in the bid/ask sums: the rise of the day's cumulative
// volume since the stored trade before, by the live intake's rules.

#include <gtest/gtest.h>

#include "BarsFixture.h"
#include "EngineTestKit.h"

namespace qv::test {
namespace {

constexpr double kBidAskDay = BarTestEngine::kDay;

struct SizeCase {
  const char* name;
  DateTime time;
  Volume cum;
  std::uint8_t inBand;
  double ask;  // AskVolume after the row (every trade here lifts the ask)
};

TEST(BidAskSizeTest, StoredTradesTakeTheRiseOfTheCumulativeVolume) {
  BarTestEngine t(BIDASK_H);
  t.E.BlockTrade = 100;
  // Each day's quotes before its trades: without them no trade has a side.
  auto quotes = [&](double day) {
    t.E.AddBidAskHistRow(Quote(At(day, 9, 0), 99.75, false));
    t.E.AddBidAskHistRow(Quote(At(day, 9, 0), 100, true));
  };
  quotes(kBidAskDay);
  const SizeCase cases[] = {
      {"FirstOfTheDayCountsOne", At(kBidAskDay, 10, 0), 500, 0, 1},
      {"Rise", At(kBidAskDay, 10, 1), 507, 0, 8},
      {"NoRise", At(kBidAskDay, 10, 2), 507, 0, 8},
      {"FallRestarts", At(kBidAskDay, 10, 3), 400, 0, 8},
      {"RiseAfterTheFall", At(kBidAskDay, 10, 4), 404, 0, 12},
      {"BlockJump", At(kBidAskDay, 10, 5), 504, 0, 12},
      {"JumpInsideABand", At(kBidAskDay, 10, 6), 704, 1, 212},
      {"JustBelowTheBlockSize", At(kBidAskDay, 10, 7), 803, 0, 311},
      {"NextDayFirstTrade", At(kBidAskDay + 1, 10, 0), 20, 0, 312},
      {"NextDayRise", At(kBidAskDay + 1, 10, 1), 25, 0, 317},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.time >= kBidAskDay + 1 && !t.E.QuotesOfDay(c.time)) quotes(kBidAskDay + 1);
    t.E.AddBidAskHistRow(Trade(c.time, 100, c.cum, c.inBand));
    EXPECT_EQ(t.E.AskVolume, c.ask);
    EXPECT_EQ(t.E.BidVolume, 0);
  }
}

TEST(BidAskSizeTest, QuotesBetweenTradesDoNotBreakTheCount) {
  BarTestEngine t(BIDASK_H);
  t.E.BlockTrade = 100;
  t.E.AddBidAskHistRow(Quote(At(kBidAskDay, 9, 0), 99.75, false));
  t.E.AddBidAskHistRow(Quote(At(kBidAskDay, 9, 0), 100, true));
  t.E.AddBidAskHistRow(Trade(At(kBidAskDay, 10, 0), 100, 50));  // 1 at the ask
  t.E.AddBidAskHistRow(Quote(At(kBidAskDay, 10, 1), 99.5, false));
  t.E.AddBidAskHistRow(Quote(At(kBidAskDay, 10, 1), 99.75, true));
  t.E.AddBidAskHistRow(Trade(At(kBidAskDay, 10, 2), 99.5, 53));  // 3 at the bid
  EXPECT_EQ(t.E.AskVolume, 1);
  EXPECT_EQ(t.E.BidVolume, 3);
}

}  // namespace
}  // namespace qv::test
