// The source base: watchdog with the block-trade band flag, the one-shot resubscribe and
// the session test, on a clock moved by hand.

#include <gtest/gtest.h>

#include <QTimer>

#include "SourceTestKit.h"
#include "sources/TCommonDataClass.h"

namespace qv {
namespace {

// Counts Resubscribe calls instead of resubscribing, so a test can tell whether OnResubscribeTimer
// got as far as calling it.
class TCountingSource final : public TCommonDataClass {
 public:
  using TCommonDataClass::TCommonDataClass;
  int Resubscribes = 0;
  void Resubscribe() override { ++Resubscribes; }
};

class CommonDataClassTest : public ::testing::Test {
 protected:
  // BlockTradeBands is shared global state: it is emptied before and after each test so one band
  // case cannot leak into the next.
  void SetUp() override {
    test::App();
    BlockTradeBands.clear();
  }
  void TearDown() override { BlockTradeBands.clear(); }
  // Every source in these tests reads time from this clock, so only AdvanceMs and Set move what
  // the watchdog sees.
  test::TFakeClock clock{EncodeDateTime(2026, 3, 2, 10, 0, 0, 0)};
};

TEST_F(CommonDataClassTest, TimersStartDisabledWithTheirIntervals) {
  TCountingSource s(&clock);
  EXPECT_FALSE(s.WatchdogTimer()->isActive());
  EXPECT_FALSE(s.ResubscribeTimer()->isActive());
  EXPECT_EQ(s.WatchdogTimer()->interval(), 1000);
  EXPECT_EQ(s.ResubscribeTimer()->interval(), 30000);
  EXPECT_TRUE(s.ResubscribeTimer()->isSingleShot());
  EXPECT_FALSE(s.InBand);
  EXPECT_FALSE(s.Connected);
  s.SetWatchdog(true);
  EXPECT_TRUE(s.WatchdogTimer()->isActive());
  EXPECT_EQ(s.LastDataTime.load(), clock.Now());
  s.SetWatchdog(false);
  EXPECT_FALSE(s.WatchdogTimer()->isActive());
}

TEST_F(CommonDataClassTest, WarnsAfterElevenSilentMinutesAndAgainElevenLater) {
  test::TRecordingSink sink;
  TCountingSource s(&clock);
  const DateTime start = clock.Now();
  s.SetWatchdog(true);
  // (10 * 60 + 59) * 1000 = 659000 ms, one second short of eleven minutes, so no warning yet; the
  // next second reaches 660000 and warns.
  clock.AdvanceMs((10 * 60 + 59) * 1000.0);
  s.OnWatchdogTimer();
  EXPECT_TRUE(sink.Status.empty());
  clock.AdvanceMs(1000);  // 11:00
  s.OnWatchdogTimer();
  ASSERT_EQ(sink.Status.size(), 1u);
  EXPECT_EQ(sink.Status[0].Kind, 0);
  // The text carries the time of the last data, here the time SetWatchdog(true) stamped into
  // LastDataTime.
  EXPECT_EQ(sink.Status[0].Text, "Ultimo aggiornamento dati : " + FormatDateTime("dd/mm/yyyy hh:nn:ss", start));
  // A second check at the same instant adds nothing: after a warning, the next one needs another
  // eleven silent minutes.
  s.OnWatchdogTimer();
  EXPECT_EQ(sink.Status.size(), 1u);
  clock.AdvanceMs((10 * 60 + 59) * 1000.0);
  s.OnWatchdogTimer();
  EXPECT_EQ(sink.Status.size(), 1u);
  clock.AdvanceMs(1000);
  s.OnWatchdogTimer();
  EXPECT_EQ(sink.Status.size(), 2u);
}

TEST_F(CommonDataClassTest, DataResetsTheSilence) {
  test::TRecordingSink sink;
  TCountingSource s(&clock);
  s.SetWatchdog(true);
  // MarkDataTime at ten minutes restarts the count, so twenty minutes in all leave only ten of
  // silence and no warning.
  clock.AdvanceMs(10 * 60 * 1000.0);
  s.MarkDataTime();
  clock.AdvanceMs(10 * 60 * 1000.0);
  s.OnWatchdogTimer();
  EXPECT_TRUE(sink.Status.empty());
}

// A time of day for the data, whether bands are set, and the InBand value the watchdog must leave.
struct BandCase {
  int H, M, S, Ms;
  bool WithBands;
  bool InBand;
};

class WatchdogBandTest : public CommonDataClassTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(WatchdogBandTest, RefreshesTheBandFlag) {
  const BandCase& c = GetParam();
  if (c.WithBands)
    BlockTradeBands = {EncodeTime(9, 0, 0, 0), EncodeTime(9, 5, 0, 0), EncodeTime(17, 25, 0, 0),
                       EncodeTime(17, 30, 0, 0)};
  TCountingSource s(&clock);
  // InBand starts opposite to the expected value, so the check proves OnWatchdogTimer rewrote it.
  s.InBand = !c.InBand;
  clock.Set(EncodeDateTime(2026, 3, 2, c.H, c.M, c.S, c.Ms));
  s.MarkDataTime();
  s.OnWatchdogTimer();
  EXPECT_EQ(s.InBand, c.InBand);
}

// Bands 9:00–9:05 and 17:25–17:30: 9:05:00 counts as inside, 9:05:01 and 12:00 are outside, and
// with no bands nothing is in band.
INSTANTIATE_TEST_SUITE_P(Bands, WatchdogBandTest,
                         ::testing::Values(BandCase{9, 3, 0, 0, true, true}, BandCase{9, 5, 0, 0, true, true},
                                           BandCase{9, 5, 1, 0, true, false}, BandCase{17, 27, 0, 0, true, true},
                                           BandCase{12, 0, 0, 0, true, false}, BandCase{9, 3, 0, 0, false, false}));

// OnResubscribeTimer leaves the one-shot timer stopped either way, but calls Resubscribe only
// while Connected is true.
TEST_F(CommonDataClassTest, ResubscribeRunsOnceAndOnlyWhenConnected) {
  TCountingSource s(&clock);
  s.SetResubscribeTimer(true);
  EXPECT_TRUE(s.ResubscribeTimer()->isActive());
  s.OnResubscribeTimer();
  EXPECT_FALSE(s.ResubscribeTimer()->isActive());
  EXPECT_EQ(s.Resubscribes, 0);
  s.Connected = true;
  s.SetResubscribeTimer(true);
  s.OnResubscribeTimer();
  EXPECT_EQ(s.Resubscribes, 1);
  EXPECT_FALSE(s.ResubscribeTimer()->isActive());
}

// The session bounds are inclusive: one millisecond before 9:00 or after 17:30 is outside, the
// bounds themselves are not.
TEST_F(CommonDataClassTest, OutsideSessionCountsTheBoundsAsInside) {
  test::SetMaster({test::MakeSymbol("ES")});  // session 09:00 - 17:30
  TCountingSource s(&clock);
  test::TRecordingSubscriber sub;
  test::Subscribe(0, sub);
  EXPECT_FALSE(s.OutsideSession(0, EncodeTime(17, 30, 0, 0)));
  EXPECT_FALSE(s.OutsideSession(0, EncodeTime(9, 0, 0, 0)));
  EXPECT_TRUE(s.OutsideSession(0, EncodeTime(8, 59, 59, 999)));
  EXPECT_TRUE(s.OutsideSession(0, EncodeTime(17, 30, 0, 1)));
  // Slot 3 has no symbol in the master list set here and is not reported as outside.
  EXPECT_FALSE(s.OutsideSession(3, EncodeTime(1, 0, 0, 0)));
}

}  // namespace
}  // namespace qv
