// The offline replay driven by a fake clock: order, pace per speed code, pause, stop,
// the end signal, and the day read back from a real server.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/TestDatabase.h"
#include "app/Globals.h"
#include "db/Connection.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "peers/silent/SilentPeer.h"
#include "store/ReaderThreads.h"
#include "store/TRecordWriter.h"
#include "store/TReplay.h"
#include "store/FakeReplayTimer.h"
#include "util/DateTimeSerial.h"
#include "support/EventLoop.h"
#include "support/TimeBudget.h"

namespace qv {
namespace {

using FakeTimer = qvtest::FakeReplayTimer;

// Runs the event loop until pred holds (the rows of a replay arrive as a queued call).
// The application object exists before any replay starts, as in the program.
void EnsureApp() {
  static int argc = 1;
  static char name[] = "test_replay";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

struct Received {
  long at;
  TBlockRT row;
};

class Receiver : public IDispatcher {
 public:
  explicit Receiver(FakeTimer& t) : timer(t) {}
  FakeTimer& timer;
  std::vector<Received> got;
  bool fail = false;
  void DispatchData(TBlockRT&) override {}
  void DispatchBidAsk(TBlockBA) override {}
  void DispatchOfflineData(TBlockRT r) override {
    if (fail) throw std::runtime_error("receiver failed");
    got.push_back({timer.now, r});
  }
};

class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    ClearSymbolMaster();
    for (const char* code : {"FIB", "ENI"}) {
      TRecSymbol s;
      s.CodDB = code;
      SymbolMaster.push_back(s);
    }
    ResetOfflineItems();
    SubscribeSymbolOffline(0);
    std::string token;
    ASSERT_TRUE(AddSubscriber(OfflineItems.DispatcherAt(0), &receiver, token));
    QObject::connect(&replay, &TReplay::Finished, [this] { ++finished; });
  }
  void TearDown() override {
    ReaderThreads::Instance().CancelAndJoinAll();  // no reader outlives the test
  }
  static std::vector<TBlockRT> Rows(int n) {
    std::vector<TBlockRT> rows;
    for (int i = 0; i < n; ++i) {
      TBlockRT b;
      b.Tipo = static_cast<std::uint8_t>(i % 3);  // quotes travel like trades
      b.CumVolume = i;
      b.Time = 46000 + i / 1000.0;
      b.Last = 100 + i;
      rows.push_back(b);
    }
    return rows;
  }

  FakeTimer timer;
  Receiver receiver{timer};
  TReplay replay{timer};
  int finished = 0;
};

TEST_F(ReplayTest, DeliversEveryRowInOrderAtTheDefaultPace) {
  ASSERT_TRUE(replay.Play(0, Rows(4)));
  EXPECT_TRUE(replay.Running());
  timer.Advance(10000);
  ASSERT_EQ(receiver.got.size(), 4u);
  const long expected[] = {1, 502, 1003, 1504};  // 1 ms, then 1 ms + 500 ms per row
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(receiver.got[i].at, expected[i]);
    EXPECT_EQ(receiver.got[i].row.CumVolume, i);
    EXPECT_EQ(receiver.got[i].row.Tipo, i % 3);
    EXPECT_TRUE(receiver.got[i].row.CodDB.empty());
  }
  EXPECT_FALSE(replay.Running());
  EXPECT_EQ(finished, 1);
}

struct SpeedCase {
  int code;
  int delay;
};
class ReplaySpeed : public ReplayTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(ReplaySpeed, RowsFollowEachOtherByTheCodesDelay) {
  ASSERT_TRUE(replay.Play(0, Rows(3)));
  replay.SetPlaySpeed(GetParam().code);
  timer.Advance(1);
  timer.Advance(501);
  timer.Advance(10000);
  ASSERT_EQ(receiver.got.size(), 3u);
  EXPECT_EQ(receiver.got[2].at - receiver.got[1].at, 1 + GetParam().delay);
}

INSTANTIATE_TEST_SUITE_P(Codes, ReplaySpeed,
                         ::testing::Values(SpeedCase{3, 160}, SpeedCase{4, 80}, SpeedCase{5, 40}, SpeedCase{6, 20},
                                           SpeedCase{7, 2}, SpeedCase{8, 500}, SpeedCase{2, 500}));

TEST_F(ReplayTest, SpeedChosenBeforeThePlayIsReplacedByTheDefault) {
  replay.SetPlaySpeed(7);
  EXPECT_EQ(replay.Delay(), 2);
  replay.Play(0, Rows(2));
  EXPECT_EQ(replay.Delay(), 500);
}

TEST_F(ReplayTest, PauseHoldsTheRowsAndResumeGoesOn) {
  replay.Play(0, Rows(5));
  timer.Advance(1);
  replay.TogglePause();
  timer.Advance(5000);
  EXPECT_EQ(receiver.got.size(), 1u);
  EXPECT_TRUE(replay.Running());
  replay.TogglePause();
  timer.Advance(10000);
  EXPECT_EQ(receiver.got.size(), 5u);
  EXPECT_EQ(finished, 1);
}

TEST_F(ReplayTest, StopWhilePausedEndsBeforeTheNextRow) {
  replay.Play(0, Rows(5));
  timer.Advance(1);
  replay.TogglePause();
  timer.Advance(700);
  replay.Stop();
  EXPECT_FALSE(replay.Running());
  EXPECT_EQ(finished, 1);
  replay.TogglePause();
  timer.Advance(10000);
  EXPECT_EQ(receiver.got.size(), 1u);
}

TEST_F(ReplayTest, EmptyDayEndsAtOnce) {
  replay.Play(0, {});
  EXPECT_FALSE(replay.Running());
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(receiver.got.empty());
}

TEST_F(ReplayTest, OnlyOneReplayAtATimeAndANewOneAfterTheEnd) {
  ASSERT_TRUE(replay.Play(0, Rows(2)));
  EXPECT_FALSE(replay.Play(0, Rows(9)));
  timer.Advance(10000);
  EXPECT_EQ(receiver.got.size(), 2u);
  EXPECT_TRUE(replay.Play(0, Rows(1)));  // no stop needed after a replay that ran out
  timer.Advance(10000);
  EXPECT_EQ(receiver.got.size(), 3u);
  EXPECT_EQ(finished, 2);
}

TEST_F(ReplayTest, FailingReceiverIsDroppedAndTheReplayGoesOn) {
  Receiver second(timer);
  std::string token;
  AddSubscriber(OfflineItems.DispatcherAt(0), &second, token);
  receiver.fail = true;
  replay.Play(0, Rows(3));
  timer.Advance(10000);
  EXPECT_EQ(second.got.size(), 3u);
  EXPECT_EQ(OfflineItems.DispatcherAt(0)->SubscriberCount(), 1u);
}

TEST_F(ReplayTest, StopFlagSetDirectlyIsHonouredAtTheNextStep) {
  bool paused = false, stopped = false, running = false;
  int delay = 0;
  FakeTimer t2;
  TReplay bound(t2, TReplayFlags{&delay, &paused, &stopped, &running});
  bound.Play(0, Rows(4));
  EXPECT_TRUE(running);
  EXPECT_EQ(delay, 500);
  t2.Advance(1);
  stopped = true;
  t2.Advance(10000);
  EXPECT_FALSE(running);
}

// The day read back from the server: from the chosen time to the same time next day,
// this instrument only, ticks and quotes in time order.
TEST_F(ReplayTest, ReplaysTheStoredDayFromTheChosenTime) {
  QV_REQUIRE_DB(db);
  const DateTime start = EncodeDateTime(2026, 3, 10, 14, 0, 0, 0);
  {
    db::Connection c;
    c.Open(db->Settings());
    auto ins = [&](const char* code, int tipo, DateTime t, double p, long v) {
      db::Statement st = c.Prepare("INSERT INTO REALTIME (CodIB,Tipo,Data,Prezzo,Volume) VALUES (?,?,?,?,?)");
      st.BindText(0, code).BindInt(1, tipo).BindFloat(2, t).BindFloat(3, p).BindInt(4, v).Execute();
    };
    ins("FIB", 2, start - 1.0 / 1440, 1, 1);   // 13:59, before
    ins("FIB", 2, start + 0.5, 4, 40);         // 02:00 next day
    ins("FIB", 2, start, 2, 20);               // 14:00 sharp
    ins("FIB", 1, start + 0.25, 3, 0);         // an ask quote at 20:00
    ins("ENI", 2, start + 0.1, 9, 90);         // another instrument
    ins("FIB", 2, start + 1.0, 5, 50);         // 14:00 next day, included
    ins("FIB", 2, start + 1.0 + 1e-6, 6, 60);  // after
  }
  replay.PlayOffline(0, db->Settings(), start);
  EXPECT_TRUE(replay.Running());  // while the day is read
  EXPECT_TRUE(replay.Loading());
  timer.Advance(100000);
  EXPECT_TRUE(receiver.got.empty());
  ASSERT_TRUE(qvtest::WaitFor([&] { return !replay.Loading(); }));
  timer.Advance(100000);
  ASSERT_EQ(receiver.got.size(), 4u);
  const double prices[] = {2, 3, 4, 5};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(receiver.got[i].row.Last, prices[i]);
  EXPECT_EQ(receiver.got[1].row.Tipo, 1);
  EXPECT_EQ(receiver.got[1].row.CumVolume, 0);
  EXPECT_EQ(receiver.got[0].row.Time, start);
  EXPECT_EQ(finished, 1);
}

// Replayed trades carry the block-trade band flag as the tick reader's rows do: a jump
// inside a band is a trade for the charts, in the replay as it was live.
TEST_F(ReplayTest, ReplayedRowsCarryTheBlockTradeBandFlag) {
  QV_REQUIRE_DB(db);
  const DateTime start = EncodeDateTime(2026, 3, 10, 14, 0, 0, 0);
  const std::vector<DateTime> saved = BlockTradeBands;
  BlockTradeBands = {EncodeTime(14, 5, 0, 0), EncodeTime(14, 15, 0, 0)};
  {
    db::Connection c;
    c.Open(db->Settings());
    for (const DateTime t : {start + EncodeTime(0, 10, 0, 0), start + EncodeTime(1, 0, 0, 0)}) {
      db::Statement st = c.Prepare("INSERT INTO REALTIME (CodIB,Tipo,Data,Prezzo,Volume) VALUES (?,?,?,?,?)");
      st.BindText(0, "FIB").BindInt(1, 2).BindFloat(2, t).BindFloat(3, 100).BindInt(4, 1000).Execute();
    }
  }
  replay.PlayOffline(0, db->Settings(), start);
  ASSERT_TRUE(qvtest::WaitFor([&] { return !replay.Loading(); }));
  timer.Advance(100000);
  BlockTradeBands = saved;
  ASSERT_EQ(receiver.got.size(), 2u);
  EXPECT_EQ(receiver.got[0].row.InBand, 1);  // 14:10
  EXPECT_EQ(receiver.got[1].row.InBand, 0);  // 15:00
}

// A replay stopped while its day is read from a server that never answers ends at once,
// and the next PLAY does not wait for that read.
TEST_F(ReplayTest, StopWhileLoadingCancelsTheReadAndTheNextPlayDoesNotWait) {
  QV_REQUIRE_DB(db);
  peers::TSilentPeer silent;
  db::ConnectionSettings nowhere = db->Settings();
  nowhere.host = "127.0.0.1";
  nowhere.port = static_cast<unsigned>(silent.Port());
  replay.PlayOffline(0, nowhere, 46000);
  ASSERT_TRUE(qvtest::WaitFor([&] { return silent.Accepted() > 0; }));
  const auto start = std::chrono::steady_clock::now();
  replay.Stop();
  EXPECT_FALSE(replay.Running());
  EXPECT_FALSE(replay.Loading());
  EXPECT_EQ(finished, 1);
  replay.PlayOffline(0, db->Settings(), 46000);  // a day without rows
  // Below the silent server's connect time-out in every build, with room for a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            qvtest::BudgetBelow(std::chrono::milliseconds(1000), db::ConnectTimeout));
  ASSERT_TRUE(qvtest::WaitFor([&] { return !replay.Running(); }));
  EXPECT_EQ(finished, 2);
  EXPECT_TRUE(qvtest::WaitFor([] { return ReaderThreads::Instance().Running() == 0; }, 2000));
}

TEST_F(ReplayTest, UnreachableServerEndsTheReplay) {
  db::ConnectionSettings nowhere;
  nowhere.host = "127.0.0.1";
  nowhere.port = 1;  // nothing listens there
  replay.PlayOffline(0, nowhere, 46000);
  ASSERT_TRUE(qvtest::WaitFor([&] { return !replay.Running(); }));
  EXPECT_EQ(finished, 1);
}

// The program's timer on the event loop paces the rows the same way.
TEST_F(ReplayTest, QtTimerDeliversEveryRowInOrder) {
  TQtReplayTimer qtTimer;
  TReplay live(qtTimer);
  int ended = 0;
  QObject::connect(&live, &TReplay::Finished, [&] { ++ended; });
  const auto start = std::chrono::steady_clock::now();
  live.Play(0, Rows(4));
  live.SetPlaySpeed(6);  // 20 ms
  ASSERT_TRUE(qvtest::WaitFor([&] { return !live.Running(); }));
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(receiver.got.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(receiver.got[i].row.CumVolume, i);
  EXPECT_GE(took, std::chrono::milliseconds(3 * 21));
  EXPECT_EQ(ended, 1);
}

TEST_F(ReplayTest, StopWhileTheDayIsReadDropsItsRows) {
  QV_REQUIRE_DB(db);
  {
    db::Connection c;
    c.Open(db->Settings());
    c.Execute("INSERT INTO REALTIME (CodIB,Tipo,Data,Prezzo,Volume) VALUES ('FIB',2,46000.5,1,999)");
  }
  replay.PlayOffline(0, db->Settings(), 46000);
  replay.Stop();
  EXPECT_FALSE(replay.Running());
  EXPECT_EQ(finished, 1);
  replay.Play(0, Rows(2));  // a new replay before the stopped read came back
  qvtest::Pump(std::chrono::milliseconds(300));
  timer.Advance(100000);
  ASSERT_EQ(receiver.got.size(), 2u);
  EXPECT_EQ(receiver.got[1].row.CumVolume, 1);  // the new replay's rows, not the stored one
  EXPECT_EQ(finished, 2);
}

}  // namespace
}  // namespace qv
