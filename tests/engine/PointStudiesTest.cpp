// Point studies (acceleration, 10-second and 30-minute volume, book pressure) and the
// line chart's time histograms: the edge cases.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "EngineTestKit.h"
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


// A rise refused as no trade moves the base the studies difference against: one trade of
// 10 contracts a minute keeps 300 in the 30-minute volume and 110 in the acceleration
// (eleven trades within 600 s). An ordinary block jump outside a band stays in the
// 30-minute volume, and the point that took it drops out of the acceleration, as a
// difference of the cumulative volumes gives.
struct RefusedRiseCase {
  const char* Name;
  Volume Rise;
  std::uint8_t InBand;
  Volume In30;    // added to the 30-minute volume while the rise lies in its window
  bool DropsOwn;  // the 09:45 point leaves the acceleration after the rise
};

TEST(RefusedRiseTest, NoStudyCountsARefusedRise) {
  const RefusedRiseCase cases[] = {
      {"past one trade of any market, in a band", 100'000'000'000, 1, 0, false},
      {"past one trade of any market, outside a band", 100'000'000'000, 0, 0, false},
      {"past 5000 bars of the instrument, in a band", 500'001, 1, 0, false},
      {"an ordinary block jump outside a band", 600, 0, 600, true},
  };
  for (const RefusedRiseCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FixedClock clock{kStudyDay + 0.9};
    TCalcClass e(LINEARE, EngineServices{&clock, nullptr, nullptr});
    TRecSymbol s;
    s.BarreA = 100;
    s.BlockTrade = 500;
    s.PressBook = 100;
    s.SecIndVolumi = 600;
    e.SetSymbolParameters(s);
    Volume cum = 1000;
    for (int m = 0; m <= 90; ++m) {
      e.AddLineHistRow(Trade(At(kStudyDay, 9, m), 100 + m % 3, cum += 10));
      if (m == 45) e.AddLineHistRow(Trade(At(kStudyDay, 9, 45, 30), 100, cum += c.Rise, c.InBand));
    }
    ASSERT_EQ(e.PointCount, 91);  // one point a minute: the rise made none
    for (int m = 30; m <= 90; ++m) {
      const bool in30 = m > 45 && m < 75;
      EXPECT_EQ(e.PointSomma30Minuti[m], 300.0 + static_cast<double>(in30 ? c.In30 : 0)) << "minute " << m;
      const bool dropped = c.DropsOwn && m > 45 && m <= 55;
      EXPECT_EQ(e.PointAccelerazione[m], dropped ? 100.0 : 110.0) << "minute " << m;
    }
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
  ASSERT_EQ(e.TradeBound, MaxTradeVolume);
  constexpr int Trades = 20000;  // 4 s apart: all within the window of the last
  std::vector<std::int64_t> ms;
  Volume cum = 0;
  for (int n = 0; n < Trades; ++n) {
    ms.push_back((1 + 4LL * n) * 1000);
    e.AddLineHistRow(Trade(kStudyDay + static_cast<double>(ms.back()) / 86400000.0, 100, cum += MaxTradeVolume));
    if (n == 100) e.AddLineHistRow(Trade(kStudyDay + (ms.back() + 500) / 86400000.0, 100, cum += 100'000'000'000'000));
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
