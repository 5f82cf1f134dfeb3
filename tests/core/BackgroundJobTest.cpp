// Work off the GUI thread: its result reaches the receiver on the receiver's thread, and
// nothing reaches a receiver that is gone or a job that was cancelled. Run under
// ThreadSanitizer too.

#include <gtest/gtest.h>

#include <QObject>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/EventLoop.h"
#include "util/BackgroundJob.h"
#include "util/BackgroundPool.h"

namespace {

using qv::RunInBackground;
using qvtest::CoreApp;
using qvtest::Pump;
using qvtest::WaitFor;
using qvtest::WaitWithoutEvents;

TEST(BackgroundJob, ResultsAndErrorsReachTheReceiverOnItsThread) {
  CoreApp();
  QObject receiver;
  QThread* const gui = QThread::currentThread();
  struct Case {
    int input;
    bool throws;
  } cases[] = {{7, false}, {0, false}, {-1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::atomic<bool> offGui{false};
    bool delivered = false;
    std::vector<int> got;
    std::string error;
    RunInBackground(
        &receiver,
        [input = c.input, throws = c.throws, gui, &offGui](const std::atomic<bool>&) {
          offGui = QThread::currentThread() != gui;
          if (throws) throw std::runtime_error("file illeggibile");
          return std::vector<int>(static_cast<std::size_t>(input), input);
        },
        [&, gui](std::vector<int> rows, const std::string& e) {
          EXPECT_EQ(QThread::currentThread(), gui);
          delivered = true;
          got = std::move(rows);
          error = e;
        });
    ASSERT_TRUE(WaitFor([&] { return delivered; }));
    EXPECT_TRUE(offGui);
    if (c.throws) {
      EXPECT_EQ(error, "file illeggibile");
      EXPECT_TRUE(got.empty());  // the result default-made
    } else {
      EXPECT_EQ(error, "");
      EXPECT_EQ(got, std::vector<int>(static_cast<std::size_t>(c.input), c.input));
    }
  }
}

// The work waits on a gate the test opens, so the cancel or the receiver's end surely comes
// first.
TEST(BackgroundJob, ACancelledJobOrAGoneReceiverGetsNothing) {
  CoreApp();
  for (const bool cancelFirst : {true, false}) {
    SCOPED_TRACE(cancelFirst ? "cancelled" : "receiver gone");
    auto receiver = std::make_unique<QObject>();
    auto gate = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto sawCancel = std::make_shared<std::atomic<bool>>(false);
    bool delivered = false;
    auto cancel = RunInBackground(
        receiver.get(),
        [gate, finished, sawCancel](const std::atomic<bool>& cancelled) {
          while (!*gate) QThread::msleep(1);
          *sawCancel = cancelled.load();
          *finished = true;
          return 1;
        },
        [&](int, const std::string&) { delivered = true; });
    if (cancelFirst)
      cancel->store(true);
    else
      receiver.reset();
    *gate = true;
    ASSERT_TRUE(WaitWithoutEvents([&] { return finished->load(); }));
    EXPECT_EQ(sawCancel->load(), cancelFirst);  // the work may stop early on it
    Pump(std::chrono::milliseconds(100));
    EXPECT_FALSE(delivered);
  }
}

// Many jobs at once: each result arrives once, whole, on the GUI thread.
TEST(BackgroundJob, ManyJobsDeliverEachResultOnce) {
  CoreApp();
  QObject receiver;
  constexpr int Jobs = 64;
  std::vector<int> seen(Jobs, 0);
  int delivered = 0;
  for (int i = 0; i < Jobs; ++i) {
    RunInBackground(
        &receiver, [i](const std::atomic<bool>&) { return std::vector<int>(1000, i); },
        [&, i](std::vector<int> rows, const std::string& error) {
          EXPECT_EQ(error, "");
          EXPECT_EQ(rows, std::vector<int>(1000, i));
          ++seen[static_cast<std::size_t>(i)];
          ++delivered;
        });
  }
  ASSERT_TRUE(WaitFor([&] { return delivered == Jobs; }));
  Pump(std::chrono::milliseconds(50));
  EXPECT_EQ(seen, std::vector<int>(Jobs, 1));
}


// Reads that block (a FIFO or a hung network folder) hold their threads; later reads
// still get one once those count as stuck, the GUI loop never waits on them, and the pool
// shrinks back when they end.
TEST(BackgroundJob, BlockedReadsHoldBackNoLaterRead) {
  CoreApp();
  QObject receiver;
  auto gate = std::make_shared<std::atomic<bool>>(false);
  constexpr int Blocked = qv::BackgroundBaseThreads + 2;
  int released = 0;
  for (int i = 0; i < Blocked; ++i)
    RunInBackground(
        &receiver,
        [gate](const std::atomic<bool>&) {
          while (!*gate) QThread::msleep(5);
          return 0;
        },
        [&](int, const std::string&) { ++released; });
  bool later = false;
  qvtest::LongestPause pause;
  QElapsedTimer waited;
  waited.start();
  RunInBackground(&receiver, [](const std::atomic<bool>&) { return 1; }, [&](int, const std::string&) { later = true; });
  const bool got = WaitFor([&] { return later; }, static_cast<int>(qv::BackgroundStuckAfter.count()) + 5000);
  std::printf("[ pauses ] GUI thread %lld ms; the later read came after %lld ms\n", static_cast<long long>(pause.Ms()),
              static_cast<long long>(waited.elapsed()));
  EXPECT_TRUE(got) << "a later read waited behind the blocked ones";
  EXPECT_LT(pause.Ms(), qvtest::BudgetMs(50));
  EXPECT_GT(qv::BackgroundPoolThreads(), qv::BackgroundBaseThreads);
  *gate = true;
  ASSERT_TRUE(WaitFor([&] { return released == Blocked; }));
  ASSERT_TRUE(WaitFor([&] { return qv::BackgroundPoolThreads() == qv::BackgroundBaseThreads; }));
}

}  // namespace
