// Point studies (acceleration, 10-second and 30-minute volume, book pressure) and the
// line chart's time histograms: the edge cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "EngineTestKit.h"
#include "StoredTicks.h"
#include "TickFixture.h"

namespace qv::test {
namespace {

const double kStudyDay = kFixtureToday;

struct StudyEngine {
  FixedClock Clock{kStudyDay + 0.5};
  TraceRecorder Traces;
  TCalcClass E{LINEARE, EngineServices{&Clock, &Traces, nullptr}};
  StudyEngine() {
    E.BlockTrade = 50;
    E.BarSize = 100;
    E.PressBook = 100;
    E.SecIndVolumi = 60;
    E.PressDecayRate = 0.01;
  }
  void Stored(DateTime t, double p, Volume cum, std::uint8_t inBand = 0) {
    E.AddLineHistRow(Trade(t, p, cum, inBand));
  }
  void Live(DateTime t, double p, Volume cum, std::uint8_t side = 1) {
    TBlockRT r = Trade(t, p, cum);
    r.Tipo = side;
    E.AddLineLiveTick(r);
  }
};

TEST(AccelerationTest, LiveTradesWithin500msRepeatThePreviousValues) {
  StudyEngine t;
  t.Stored(At(kStudyDay, 10, 0, 0), 100, 100);
  t.Stored(At(kStudyDay, 10, 0, 5), 100, 110);
  t.Clock.AdvanceMs(1000);
  t.Live(At(kStudyDay, 10, 0, 10), 101, 130);
  EXPECT_NEAR(t.E.PointAccelerazione[2], 20 + 0.95 * 10, 1e-12);
  EXPECT_EQ(t.E.PointSommaVol10[2], 30);
  EXPECT_GT(t.E.AccPointCount, 0);

  t.Clock.AdvanceMs(200);
  t.Live(At(kStudyDay, 10, 0, 10, 200), 102, 160);
  EXPECT_EQ(t.E.PointAccelerazione[3], t.E.PointAccelerazione[2]);
  EXPECT_EQ(t.E.PointSommaVol10[3], 30);
  EXPECT_EQ(t.E.AccPointCount, 0);
  EXPECT_EQ(t.E.AlarmAcc, t.E.PointAccelerazione[2]);
  EXPECT_EQ(t.E.AlarmAcc10, 30);
  EXPECT_EQ(t.E.PointAccColour[3], clLime);  // the colour still follows the price

  // 500 ms after the last full computation (not after the throttled trade) it runs again.
  t.Clock.AdvanceMs(300);
  t.Live(At(kStudyDay, 10, 0, 10, 500), 102, 161);
  EXPECT_EQ(t.E.PointSommaVol10[4], 61);
}

TEST(AccelerationTest, StoredRowsAreNeverThrottled) {
  StudyEngine t;  // the clock never moves
  for (int i = 0; i < 5; ++i) t.Stored(At(kStudyDay, 10, 0, 0, 100 * i), 100, 100 + 10 * i);
  EXPECT_EQ(t.E.PointSommaVol10[4], 40);
  EXPECT_EQ(t.E.AccPointCount, 4);
}

TEST(AccelerationTest, TheFirstLivePointRightAfterCreationHasNoPrevious) {
  StudyEngine t;
  t.Live(At(kStudyDay, 10, 0), 100, 10);
  EXPECT_EQ(t.E.PointAccelerazione[0], 0);
  EXPECT_EQ(t.E.PointAccColour[0], clYellow);
}

TEST(AccelerationTest, DecayWeightsAContractByItsAge) {
  StudyEngine t;
  t.Stored(At(kStudyDay, 10, 0, 0), 100, 100);
  t.Stored(At(kStudyDay, 10, 0, 0), 100, 101);   // one contract
  t.Stored(At(kStudyDay, 10, 0, 30), 100, 101);  // 30 s later, no volume
  EXPECT_NEAR(t.E.PointAccelerazione[2], 0.7, 1e-12);
}

TEST(AccelerationTest, TheWindowEndsAfterSecIndVolumiSeconds) {
  StudyEngine t;
  t.E.PressDecayRate = 0;
  t.Stored(At(kStudyDay, 10, 0, 0), 100, 100);
  t.Stored(At(kStudyDay, 10, 0, 0), 100, 107);   // 61 s before the newest: out
  t.Stored(At(kStudyDay, 10, 0, 1), 100, 110);   // exactly 60 s: in
  t.Stored(At(kStudyDay, 10, 1, 1), 100, 111);
  EXPECT_EQ(t.E.PointAccelerazione[3], 4);
}

TEST(AccelerationTest, TenSecondVolumeStopsAtElevenSeconds) {
  StudyEngine t;
  t.E.BlockTrade = 1000;
  const DateTime now = At(kStudyDay, 10, 1, 0);
  t.Stored(At(kStudyDay, 10, 0, 40), 100, 1000);
  t.Stored(now - 11.0 / 86400, 100, 1100);  // 11.0 s old: stops
  t.Stored(now - 10.9 / 86400, 100, 1110);  // 10.9 s old: counts
  t.Stored(now - 10.0 / 86400, 100, 1111);  // 10.0 s old: counts
  t.Stored(now, 100, 1111);
  EXPECT_EQ(t.E.PointSommaVol10[4], 11);
}

TEST(StudiesTest, AVolumeAboveBlockTradeIsLeftOutOfTheStudies) {
  StudyEngine t;
  t.E.PressBook = 20;
  t.Live(At(kStudyDay, 10, 0, 0), 100, 100);
  t.Clock.AdvanceMs(1000);
  t.Live(At(kStudyDay, 10, 0, 1), 100, 110, 1);
  t.Clock.AdvanceMs(1000);
  TBlockRT big = Trade(At(kStudyDay, 10, 0, 2), 100, 190, 1);  // 80 inside a band
  big.Tipo = 1;
  t.E.AddLineLiveTick(big);
  ASSERT_EQ(t.E.PointCount, 3);
  EXPECT_EQ(t.E.PointVolume[2], 80);
  EXPECT_NEAR(t.E.PointAccelerazione[2], 0.99 * 10, 1e-12);
  EXPECT_EQ(t.E.PointSommaVol10[2], 10);
  EXPECT_EQ(t.E.PointPressBook[2], 10.0 / 20);
}

TEST(BookPressureTest, BuyerShareOfTheLastPressBookContracts) {
  StudyEngine t;
  t.E.BlockTrade = 1000;
  t.Live(At(kStudyDay, 10, 0, 0), 100, 1000);
  t.Live(At(kStudyDay, 10, 0, 1), 100, 1040, 1);  // 40 buy
  t.Live(At(kStudyDay, 10, 0, 2), 100, 1090, 0);  // 50 sell
  t.Live(At(kStudyDay, 10, 0, 3), 100, 1120, 1);  // 30 buy
  EXPECT_DOUBLE_EQ(t.E.PointPressBook[3], 0.5);
  EXPECT_DOUBLE_EQ(t.E.AlarmPBA, 0.5);
  EXPECT_DOUBLE_EQ(t.E.PointPressBook[2], 40.0 / 100);  // fewer contracts than the window
}

TEST(BookPressureTest, PressBookZeroIsNeverDividedBy) {
  StudyEngine t;
  t.E.PressBook = 0;
  t.E.AlarmPBA = 0.25;
  t.Live(At(kStudyDay, 10, 0, 0), 100, 1000);
  t.Live(At(kStudyDay, 10, 0, 1), 101, 1040, 1);
  ASSERT_EQ(t.E.PointCount, 2);
  EXPECT_EQ(t.E.PointPressBook[1], 0);
  EXPECT_EQ(t.E.AlarmPBA, 0.25);
  ASSERT_EQ(t.Traces.Lines.size(), 1u);
  EXPECT_NE(t.Traces.Lines[0].find("PressBook"), std::string::npos);
  // The rest of the point goes on: histograms and the other studies.
  EXPECT_EQ(t.E.IstoOggi.Prezzi.size(), 2u);
}

TEST(ThirtyMinuteTest, TheWindowStartMovesToTheFirstOfPointsWithTheSameTime) {
  StudyEngine t;
  t.E.BlockTrade = 1000;
  t.Stored(At(kStudyDay, 10, 0, 0), 100, 100);
  t.Stored(At(kStudyDay, 10, 0, 10), 100, 110);
  t.Stored(At(kStudyDay, 10, 0, 10), 100, 120);
  t.Stored(At(kStudyDay, 10, 0, 10), 100, 130);
  t.Stored(At(kStudyDay, 10, 20, 0), 100, 200);
  EXPECT_EQ(t.E.PointSomma30Minuti[4], 0);
  EXPECT_EQ(t.E.Start30, 0);
  t.Stored(At(kStudyDay, 10, 31, 0), 100, 300);
  EXPECT_EQ(t.E.Start30, 1);
  EXPECT_EQ(t.E.PointSomma30Minuti[5], 300 - 110);
}

TEST(ThirtyMinuteTest, ANewDayRestartsTheWindowAndRepeatsTheLastValue) {
  StudyEngine t;
  t.E.BlockTrade = 1000;
  t.Stored(At(kStudyDay - 1, 17, 0), 100, 100);
  t.Stored(At(kStudyDay - 1, 17, 40), 100, 400);
  EXPECT_EQ(t.E.PointSomma30Minuti[1], 300);
  t.Stored(At(kStudyDay, 9, 0), 100, 10);  // the day volume starts again: no point
  t.Stored(At(kStudyDay, 9, 0, 5), 100, 20);
  EXPECT_EQ(t.E.Start30, 2);
  EXPECT_EQ(t.E.PointSomma30Minuti[2], 300);
  t.Stored(At(kStudyDay, 9, 29, 59), 100, 50);
  EXPECT_EQ(t.E.PointSomma30Minuti[3], 300);
  t.Stored(At(kStudyDay, 9, 30, 5), 100, 70);
  EXPECT_EQ(t.E.Start30, 2);
  EXPECT_EQ(t.E.PointSomma30Minuti[4], 50);
}

TEST(StudyColourTest, ColourFollowsThePrice) {
  StudyEngine t;
  const double prices[] = {100, 99, 100, 99.5, 99.5, 100};
  const TColor expected[] = {clYellow, clYellow, clLime, clRed, clRed, clLime};
  for (int i = 0; i < 6; ++i) t.Stored(At(kStudyDay, 10, 0, i), prices[i], 100 + i);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(t.E.PointAccColour[i], expected[i]) << i;
    EXPECT_EQ(t.E.PointSommaVol10Colour[i], expected[i]) << i;
  }
}

TEST(LineHistogramTest, LevelsStaySortedAndNearlyEqualPricesShareALevel) {
  StudyEngine t;
  t.E.BlockTrade = 1000;
  t.Stored(At(kStudyDay, 10, 0, 0), 100.0, 1005);  // first point: 5 contracts (bars of 100)
  t.Stored(At(kStudyDay, 10, 0, 1), 100.0 + 1e-13, 1010);
  ASSERT_EQ(t.E.IstoOggi.Prezzi.size(), 1u);
  EXPECT_EQ(t.E.IstoOggi.Volumi[0], 10);
  EXPECT_EQ(t.E.IstoOggi.LastVolume, 10);
  EXPECT_EQ(t.E.IstoOggi.OpenPrice, 100.0);
  t.Stored(At(kStudyDay, 10, 0, 2), 100.0001, 1015);
  t.Stored(At(kStudyDay, 10, 0, 3), 99.0, 1016);
  EXPECT_EQ(t.E.IstoOggi.Prezzi, (std::vector<double>{99.0, 100.0, 100.0001}));
  EXPECT_EQ(t.E.IstoOggi.Volumi, (std::vector<double>{1, 10, 5}));
  EXPECT_EQ(t.E.IstoOggi.High, 100.0001);
  EXPECT_EQ(t.E.IstoOggi.Low, 99.0);
  EXPECT_EQ(t.E.IstoOggi.POCIndex, 1);
  EXPECT_EQ(t.E.IstoOggi.MaxVolume, 10);
  EXPECT_EQ(t.E.IstoOggi.MinVolume, 1);
  EXPECT_EQ(t.E.IstoOggi.LastVolume, 1);
  EXPECT_EQ(t.E.IstoOggi.LastPrice, 99.0);
}

TEST(LineHistogramTest, PointOfControlMovesOnlyOnAStrictlyLargerVolume) {
  StudyEngine t;
  t.E.BlockTrade = 1000;
  t.Stored(At(kStudyDay, 10, 0, 0), 101, 1005);  // 5 at 101
  t.Stored(At(kStudyDay, 10, 0, 1), 100, 1010);  // 5 at 100: new level, tie keeps the lower
  EXPECT_EQ(t.E.IstoOggi.POCIndex, 0);
  t.Stored(At(kStudyDay, 10, 0, 2), 101, 1013);  // 101 has 8
  EXPECT_EQ(t.E.IstoOggi.POCIndex, 1);
  EXPECT_EQ(t.E.LevelIndex, 1);
  t.Stored(At(kStudyDay, 10, 0, 3), 100, 1016);  // 100 has 8 as well: not larger
  EXPECT_EQ(t.E.IstoOggi.POCIndex, 1);
  EXPECT_EQ(t.E.IstoOggi.MaxVolume, 8);
  EXPECT_EQ(t.E.LevelIndex, 0);
}

struct CloseCase {
  const char* name;
  int h, m, s;
  bool session;
};

class CloseTimeTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseTimeTest, TodayPointsSplitAtTheCloseTime) {
  const CloseCase c = GetParam();
  StudyEngine t;
  t.E.SetCloseTime("17:30");
  t.Stored(At(kStudyDay, 17, 0), 100, 1000);  // today: also in the session histogram
  t.Stored(At(kStudyDay, c.h, c.m, c.s), 101, 1007);
  const TArrIstOggiIeri& into = c.session ? t.E.IstoSessione : t.E.IstoDopoChiusura;
  const TArrIstOggiIeri& other = c.session ? t.E.IstoDopoChiusura : t.E.IstoSessione;
  EXPECT_EQ(into.LastPrice, 101);
  EXPECT_EQ(into.LastVolume, 7);
  EXPECT_EQ(other.LastPrice, c.session ? 0 : 100);
}

INSTANTIATE_TEST_SUITE_P(Cases, CloseTimeTest,
                         ::testing::Values(CloseCase{"before", 17, 29, 59, true},
                                           CloseCase{"exactly", 17, 30, 0, true},
                                           CloseCase{"after", 17, 35, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineHistogramTest, SessionHistogramsTakeOnlyTodaysPoints) {
  StudyEngine t;
  t.Stored(At(kStudyDay - 1, 17, 0), 100, 1000);
  t.Stored(At(kStudyDay - 1, 17, 40), 100, 1010);
  EXPECT_TRUE(t.E.IstoSessione.Empty);
  EXPECT_TRUE(t.E.IstoDopoChiusura.Empty);
  EXPECT_TRUE(t.E.IstoOggi.Empty);
  EXPECT_FALSE(t.E.IstoIeri.Empty);
}


// ------------------------------------------------------------------ refused rises

// A trade as the studies should count it, and the four studies of the newest of a list of
// them by their definitions, worked out here apart from the engine: whole seconds back
// from the newest trade, the volume of a trade the rise of the cumulative volume from the
// trade before (counted only from 0 to BlockTrade).
struct CountedTrade {
  DateTime Time;
  Volume Cum;
  std::uint8_t Side;
};

struct StudyValues {
  double Acc = 0, Vol10 = 0, Sum30 = 0, Press = 0;
};

struct StudySizes {
  std::int32_t Window;
  double Rate;
  Volume BlockTrade, PressBook;
};

StudyValues DirectStudies(const std::vector<CountedTrade>& t, const StudySizes& z) {
  StudyValues r;
  const std::size_t k = t.size() - 1;
  auto secondsBack = [&](std::size_t i) {
    return static_cast<std::int64_t>(std::llround((t[k].Time - t[i].Time) * 86400000.0)) / 1000;
  };
  auto v = [&](std::size_t i) { return t[i].Cum - t[i - 1].Cum; };
  auto counts = [&](std::size_t i) { return v(i) >= 0 && v(i) <= z.BlockTrade; };
  for (std::size_t i = k; i >= 1 && secondsBack(i) <= z.Window; --i)
    if (counts(i)) r.Acc += (1 - static_cast<double>(secondsBack(i)) * z.Rate) * static_cast<double>(v(i));
  for (std::size_t i = k; i >= 1 && secondsBack(i) < 11; --i)
    if (counts(i)) r.Vol10 += static_cast<double>(v(i));
  // The 30-minute volume from the newest trade at least 30 minutes back (one day here).
  for (std::size_t j = k + 1; j-- > 0;)
    if (secondsBack(j) >= 1800) {
      r.Sum30 = static_cast<double>(std::max<Volume>(0, t[k].Cum - t[j].Cum));
      break;
    }
  Volume acc = 0, buy = 0;
  for (std::size_t i = k; i >= 1; --i) {
    if (!counts(i)) continue;
    if (acc + v(i) >= z.PressBook) {
      if (t[i].Side == 1) buy += z.PressBook - acc;
      break;
    }
    acc += v(i);
    if (t[i].Side == 1) buy += v(i);
  }
  r.Press = static_cast<double>(buy) / static_cast<double>(z.PressBook);
  return r;
}

// A line engine with BarreA 100 (one trade at most 500,000 contracts), BlockTrade 500,
// PressBook 100 and a 600 s window whose weights fall by 0.01 a second.
struct RefusedRiseEngine {
  FixedClock Clock{kStudyDay + 1.5};  // the day after: the running average never restarts
  TCalcClass E{LINEARE, EngineServices{&Clock, nullptr, nullptr}};
  StudySizes Sizes{600, 0.01, 500, 100};
  RefusedRiseEngine() {
    TRecSymbol s;
    s.BarreA = 100;
    s.BlockTrade = 500;
    s.PressBook = 100;
    s.SecIndVolumi = 600;
    s.DecayPress = 6;
    E.SetSymbolParameters(s);
  }
  // A stored row as the store's tick reader gives it to the engine.
  TStoredTicks Ticks{OneTradeBound(100)};
  void Row(TBlockRT r) {
    if (r.Tipo < 2 || Ticks.Take(r)) E.AddLineHistRow(r);
  }
  // A bid and an ask before the trades at 100 of the day, which all lift the ask: without
  // them a stored trade has no side.
  void QuotesBefore(DateTime first) {
    E.AddLineHistRow(Quote(first - 5.0 / 86400, 99.75, false));
    E.AddLineHistRow(Quote(first - 5.0 / 86400, 100, true));
  }
  // The studies of the newest point against the direct ones of the trades it should count.
  void ExpectStudies(const std::vector<CountedTrade>& counted) const {
    const StudyValues d = DirectStudies(counted, Sizes);
    const std::int32_t k = E.PointCount - 1;
    ASSERT_EQ(k + 1, static_cast<std::int32_t>(counted.size()));
    EXPECT_NEAR(E.PointAccelerazione[k], d.Acc, 1e-9 * std::max(1.0, d.Acc)) << "acceleration";
    EXPECT_EQ(E.PointSommaVol10[k], d.Vol10) << "10-second volume";
    EXPECT_EQ(E.PointSomma30Minuti[k], d.Sum30) << "30-minute volume";
    EXPECT_EQ(E.PointPressBook[k], d.Press) << "book pressure";
  }
};

// One trade of 10 contracts a minute from 09:00 to 10:30, two buyer-initiated of three (a
// quote 5 s before each decides its side), and at 09:45:30 a rise refused as no trade:
// past one trade of any market or past 5000 bars of the instrument, and in the last rows a
// garbled print the feed takes back at the next trade (the commonest bad print). No study
// counts a refused rise, whether it persists or not: each point against the studies of
// the trades alone. An ordinary block jump outside a band moves the newest point's volume
// instead, as a block trade does: it stays in the 30-minute volume, and that point leaves the
// acceleration.
struct RefusedRiseCase {
  const char* Name;
  Volume Rise;
  std::uint8_t InBand;
  bool Back;    // the feed comes back to its level at the next trade
  Volume Lift;  // what the studies take of the rise into the 09:45 point
};

TEST(RefusedRiseTest, NoStudyCountsARefusedRise) {
  const RefusedRiseCase cases[] = {
      {"past one trade of any market, in a band", 100'000'000'000, 1, false, 0},
      {"past one trade of any market, outside a band", 100'000'000'000, 0, false, 0},
      {"past 5000 bars of the instrument, in a band", 500'001, 1, false, 0},
      {"an ordinary block jump outside a band", 600, 0, false, 600},
      {"print, then back", 1'000'000, 1, true, 0},
      {"print, then back, outside a band", 100'000'000'000, 0, true, 0},
      {"print past 5000 bars, then back", 500'001, 1, true, 0},
  };
  for (const RefusedRiseCase& c : cases) {
    SCOPED_TRACE(c.Name);
    RefusedRiseEngine t;
    TCalcClass& e = t.E;
    std::vector<CountedTrade> counted;
    Volume cum = 1000, lift = 0;
    for (int m = 0; m <= 90; ++m) {
      SCOPED_TRACE(::testing::Message() << "minute " << m);
      cum += 10;
      const double p = 100 + m % 3;
      const std::uint8_t side = m % 3 == 1 ? 0 : 1;
      const DateTime time = At(kStudyDay, 9, m);
      t.Row(Quote(time - 5.0 / 86400, side == 1 ? p - 0.25 : p, false));
      t.Row(Quote(time - 5.0 / 86400, side == 1 ? p : p + 0.25, true));
      const Volume persisting = m > 45 && !c.Back ? c.Rise : 0;
      t.Row(Trade(time, p, cum + persisting));
      counted.push_back({time, cum + lift, side});
      t.ExpectStudies(counted);
      if (m == 45) {
        t.Row(Trade(At(kStudyDay, 9, 45, 30), 100, cum + c.Rise, c.InBand));
        lift = c.Lift;
        counted.back().Cum += lift;
      }
    }
    ASSERT_EQ(e.PointCount, 91);  // one point a minute: the rise made none
    // The figures: 300 contracts in every 30 minutes, 600 more while the block is in them.
    EXPECT_EQ(e.PointSomma30Minuti[60], 300.0 + static_cast<double>(c.Lift));
    EXPECT_EQ(e.PointSomma30Minuti[80], 300.0);
  }
}

// A print the feed takes back counts as the trades without it, in both shapes: in place
// of the 09:20 trade of the minute series above (the feed goes on from its true level,
// 1,210, 1,220, ...), and between trades one second apart (1,000 / 1,010 / 1,001,010 /
// 1,020 / 1,030, the 1,020 being the trade the print garbled).
struct PrintCase {
  const char* Name;
  std::vector<std::pair<DateTime, Volume>> Feed;  // the records, the print among them
  std::size_t Print;                                // index of the print in Feed
};

TEST(RefusedRiseTest, APrintTheFeedTakesBackCountsAsTheTradesWithoutIt) {
  std::vector<std::pair<DateTime, Volume>> minutes;
  for (int m = 0; m <= 60; ++m) minutes.push_back({At(kStudyDay, 9, m), m < 20 ? 1010 + 10 * m : 1000 + 10 * m});
  minutes[20].second = 1200 + 1'000'000;
  const PrintCase cases[] = {
      {"a minute series, the 09:20 trade garbled", minutes, 20},
      {"one second apart",
       {{At(kStudyDay, 9, 0, 0), 1000},
        {At(kStudyDay, 9, 0, 1), 1010},
        {At(kStudyDay, 9, 0, 2), 1'001'010},
        {At(kStudyDay, 9, 0, 3), 1020},
        {At(kStudyDay, 9, 0, 4), 1030}},
       2},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.Name);
    RefusedRiseEngine t;
    t.QuotesBefore(c.Feed.front().first);
    std::vector<CountedTrade> counted;
    for (std::size_t n = 0; n < c.Feed.size(); ++n) {
      SCOPED_TRACE(n);
      t.Row(Trade(c.Feed[n].first, 100, c.Feed[n].second, /*inBand*/ 1));
      if (n == c.Print) continue;
      counted.push_back({c.Feed[n].first, c.Feed[n].second, 1});
      t.ExpectStudies(counted);
    }
    EXPECT_EQ(t.E.VolumeSkipTotal, 0);  // the print taken back is no jump either
  }
  // The figures of the minute series: 290 (the garbled trade is lost) from 09:30 to 09:49.
  RefusedRiseEngine minute;
  for (const auto& [time, cum] : minutes) minute.Row(Trade(time, 100, cum, 1));
  for (int m = 30; m <= 49; ++m) EXPECT_EQ(minute.E.PointSomma30Minuti[m - 1], 290.0) << "09:" << m;
  EXPECT_EQ(minute.E.PointSomma30Minuti[59], 300.0);
  // ... and of the trades one second apart: all three trades in the 10-second volume; the
  // acceleration weighs the 1,020 trade, 1 s back, by 0.99, the 1,010 one by 0.97.
  RefusedRiseEngine second;
  for (const auto& [time, cum] : cases[1].Feed) second.Row(Trade(time, 100, cum, 1));
  ASSERT_EQ(second.E.PointCount, 4);
  EXPECT_EQ(second.E.PointSommaVol10[3], 30);
  EXPECT_NEAR(second.E.PointAccelerazione[3], 10 + 0.99 * 10 + 0.97 * 10, 1e-12);
}

// The line chart's volume-weighted prices weigh the volume the studies count: after a
// refused jump that persists, and after a print taken back, the running average, an
// anchored one (from 09:05) and a picked range's read-outs equal those of the trades
// alone. Trades of 10 contracts a minute from 09:00 (cumulative 1,010), the price rising
// 0.25 a trade from 100; a jump of 1,000,000 at 09:10:30.
struct WeightCase {
  const char* Name;
  bool Jump, Back;
};

TEST(RefusedRiseTest, TheVolumeWeightedPricesWeighWhatTheStudiesCount) {
  const WeightCase cases[] = {{"no jump", false, false}, {"a jump that persists", true, false},
                              {"a print taken back", true, true}};
  for (const WeightCase& c : cases) {
    SCOPED_TRACE(c.Name);
    RefusedRiseEngine t;
    TCalcClass& e = t.E;
    double priceVolume = 1010 * 100.0, volume = 1010, anchoredPV = 0, anchoredV = 0;
    for (int m = 0; m <= 60; ++m) {
      SCOPED_TRACE(::testing::Message() << "minute " << m);
      const double p = 100 + 0.25 * m;
      const Volume jump = c.Jump && !c.Back && m > 10 ? 1'000'000 : 0;
      t.Row(Trade(At(kStudyDay, 9, m), p, 1010 + 10 * m + jump, 1));
      if (m == 10 && c.Jump) t.Row(Trade(At(kStudyDay, 9, 10, 30), p, 1010 + 10 * m + 1'000'000, 1));
      if (m > 0) {
        priceVolume += 10 * p;
        volume += 10;
      }
      EXPECT_NEAR(e.PointBPV[m], priceVolume / volume, 1e-12);
      if (m == 5) {
        e.SetBVPRealtime(0, true);
        e.AnchorBVPRealtime(0, 5, false);
      } else if (m > 5) {
        anchoredPV += 10 * p;
        anchoredV += 10;
        EXPECT_NEAR(e.PointBVPRT[m], anchoredPV / anchoredV, 1e-12);
      }
    }
    EXPECT_NEAR(e.PointBPV[30], 100.89, 0.005);
    EXPECT_NEAR(e.PointBPV[60], 102.84, 0.005);
    std::string text;
    ASSERT_TRUE(e.CalcRangeBPV(5, 60, text));
    EXPECT_NEAR(e.RangeBPV, anchoredPV / anchoredV, 1e-12);
    ASSERT_TRUE(e.RangeInfoText(5, 60, text));
    EXPECT_NE(text.find(" - 560 lots - "), std::string::npos) << text;
  }
}

// Near the clamps of the master (a block-trade threshold and bar size of the largest day
// volume, a window of a whole day) the window sums hold: trades of the largest size one
// trade has, and a refused rise below the threshold, against a direct sum.
TEST(RefusedRiseTest, WindowSumsNearTheClampsEqualADirectSum) {
  FixedClock clock{kStudyDay + 0.9};
  TCalcClass e(LINEARE, EngineServices{&clock, nullptr, nullptr});
  TRecSymbol s;
  s.BarreA = MaxMarketVolume;
  s.BlockTrade = MaxMarketVolume;
  s.PressBook = 100;
  s.SecIndVolumi = 86399;
  s.DecayPress = 0.5;
  e.SetSymbolParameters(s);
  ASSERT_EQ(OneTradeBound(s), MaxTradeVolume);
  TStoredTicks ticks(OneTradeBound(s));
  const auto row = [&](TBlockRT r) {
    if (ticks.Take(r)) e.AddLineHistRow(r);
  };
  constexpr int Trades = 20000;  // 4 s apart: all within the window of the last
  std::vector<std::int64_t> ms;
  Volume cum = 0;
  for (int n = 0; n < Trades; ++n) {
    ms.push_back((1 + 4LL * n) * 1000);
    row(Trade(kStudyDay + static_cast<double>(ms.back()) / 86400000.0, 100, cum += MaxTradeVolume));
    if (n == 100) row(Trade(kStudyDay + (ms.back() + 500) / 86400000.0, 100, cum += 100'000'000'000'000));
  }
  ASSERT_EQ(e.PointCount, Trades);
  for (int k = 1000; k < Trades; k += 1000) {
    SCOPED_TRACE(k);
    // The acceleration of point k as it was computed, when point k was the newest.
    double direct = 0;
    for (int i = k; i >= 1; --i)
      direct += (1 - static_cast<double>((ms[k] - ms[i]) / 1000) * e.PressDecayRate) * static_cast<double>(MaxTradeVolume);
    EXPECT_NEAR(e.PointAccelerazione[k], direct, 1e-9 * direct);
    EXPECT_EQ(e.PointSommaVol10[k], 3.0 * static_cast<double>(MaxTradeVolume));  // 0, 4 and 8 s back
  }
}

}  // namespace
}  // namespace qv::test
