// A server that accepts and never answers, or stops answering in the middle of a
// statement, holds no caller longer than its time-outs: the connection's open
// ends at Abort, reads and writes time out, the recorder's shut-down breaks the writer's
// link at its drain deadline and a history reader cancelled while it connects ends.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "ReaderTestSupport.h"
#include "db/Connection.h"
#include "peers/silent/SilentPeer.h"
#include "store/ReaderThreads.h"
#include "store/TLinDBThread.h"
#include "store/TWriteQueue.h"
#include "support/EventLoop.h"
#include "support/TestDatabase.h"
#include "support/TimeBudget.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using peers::TSilentPeer;

// The settings of db reached through the peer.
db::ConnectionSettings Through(const TSilentPeer& peer, db::ConnectionSettings s) {
  s.host = "127.0.0.1";
  s.port = static_cast<unsigned>(peer.Port());
  s.socket.clear();
  return s;
}

db::ConnectionSettings SilentServer(const TSilentPeer& peer) {
  db::ConnectionSettings s;
  s.user = "nobody";
  return Through(peer, s);
}

TEST(SilentServer, OpenWaitingForTheHandshakeEndsAtAbort) {
  TSilentPeer peer;
  db::Connection c;
  auto opened = std::async(std::launch::async, [&] {
    try {
      c.Open(SilentServer(peer));
      return std::string("opened");
    } catch (const db::DbError& e) {
      return std::string(e.what());
    }
  });
  ASSERT_TRUE(qvtest::WaitWithoutEvents([&] { return peer.Waiting() > 0; }, 5000));  // in the handshake
  const auto abortAt = Clock::now();
  c.Abort();
  // Without the abort the open would end at its connect time-out.
  const auto bound = qvtest::BudgetBelow(500ms, db::ConnectTimeout);
  ASSERT_EQ(opened.wait_for(bound), std::future_status::ready);
  EXPECT_LT(Clock::now() - abortAt, bound);
  EXPECT_EQ(opened.get(), "connection aborted");
  EXPECT_FALSE(c.IsOpen());
}

TEST(SilentServer, OpenAfterAbortFailsAtOnce) {
  TSilentPeer peer;
  db::Connection c;
  c.Abort();
  const auto start = Clock::now();
  EXPECT_THROW(c.Open(SilentServer(peer)), db::DbError);
  EXPECT_LT(Clock::now() - start, qvtest::Budget(200ms));
}

TEST(SilentServer, ReadTimesOutWhenTheServerStopsAnswering) {
  QV_SKIP_WITHOUT_TEST_DB();
  qvtest::TestDatabase db;
  TSilentPeer relay(static_cast<int>(db.Settings().port));
  db::Connection c;
  c.Open(Through(relay, db.Settings()), 1s, 1s);
  c.Execute("SELECT 1");
  relay.Silence();
  const auto start = Clock::now();
  try {
    c.Execute("SELECT 1");
    FAIL() << "a silent server answered";
  } catch (const db::DbError& e) {
    EXPECT_TRUE(e.TimedOut()) << e.what();
  }
  EXPECT_LT(Clock::now() - start, qvtest::Budget(5s));
}

// The server stops answering while the writer is inside a write: Stop returns at the
// drain deadline, the rows left counted as unwritten.
TEST(SilentServer, RecorderStopBreaksAWriteThatGetsNoAnswer) {
  QV_SKIP_WITHOUT_TEST_DB();
  qvtest::TestDatabase db;
  TSilentPeer relay(static_cast<int>(db.Settings().port));
  TWriteQueue::Options options;
  options.DrainLimit = 500ms;
  options.LinkTimeout = 60s;  // the abort, not the time-out, must end the wait
  TWriteQueue queue(Through(relay, db.Settings()), options);
  auto row = [](int i) {
    TRecordRow r;
    r.Table = RecTable::Realtime;
    r.CodIB = "FIB";
    r.Tipo = 2;
    r.Data = 46000 + i / 1e5;
    r.Prezzo = 100;
    r.Volume = i;
    return r;
  };
  queue.Push(row(0));
  ASSERT_TRUE(queue.WaitIdle(10s));
  ASSERT_EQ(queue.Written(), 1u);
  relay.Silence();
  std::vector<TRecordRow> rows;
  for (int i = 1; i <= 10; ++i) rows.push_back(row(i));
  queue.Push(rows);  // one batch
  ASSERT_TRUE(qvtest::WaitFor([&] { return queue.Pending() == 1; }, 5000));  // the batch is being written
  const auto start = Clock::now();
  queue.Stop();
  EXPECT_LT(Clock::now() - start, qvtest::Budget(2s));
  EXPECT_EQ(queue.Unwritten(), 10u);
  EXPECT_EQ(queue.Written(), 1u);
}

// Cancelled while it waits for the handshake, a history reader's thread ends at once.
TEST(SilentServer, HistoryReaderCancelledWhileConnectingEnds) {
  qvtest::CoreApp();
  TSilentPeer peer;
  qvtest::RecordingReceiver receiver;
  HistoryRequest request;
  request.code = "ES";
  request.from = 46000;
  request.to = 46001;
  ReaderHandle h = TLinDBThread::Start(SilentServer(peer), request, receiver, receiver);
  ASSERT_TRUE(qvtest::WaitFor([&] { return peer.Waiting() > 0; }, 5000));  // in the handshake
  const auto start = Clock::now();
  h.Cancel();
  EXPECT_TRUE(qvtest::WaitFor([] { return ReaderThreads::Instance().Running() == 0; }, 2000));
  EXPECT_LT(Clock::now() - start, qvtest::Budget(500ms));
  EXPECT_EQ(receiver.done, 0);
  EXPECT_TRUE(receiver.errors.empty());
  ReaderThreads::Instance().CancelAndJoinAll();  // no thread outlives the test
}

}  // namespace
}  // namespace qv
