/*
 * Tests how report calls are routed, plus the colour blend used for status colours. Every report
 * call goes through the process-wide sink set by qv::SetReportSink: with no sink the text lands in
 * the trace file. With a sink, calls made on the thread that runs the event loop reach it at once.
 * Calls from other threads are queued and delivered later on that thread, in each caller's order.
 * Tests share one QCoreApplication from App(), which must exist before any queued delivery or
 * processEvents.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TempAppPath.h"
#include "app/Globals.h"
#include "util/Reports.h"
#include "util/Trace.h"
#include "support/TimeBudget.h"

using qvtest::TempAppPath;

namespace {

// Built on the first call and reused by every later test, so each fixture only calls App() to make
// sure an event loop target exists.
QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "reports_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);  // never destroyed, as Qt's globals
  return *app;
}

struct Call {
  std::string what;
  int kind;
  std::string text;
  QThread* thread;
};

// Records every sink callback with the thread it ran on. The mutex guards the list because Calls()
// may be read while queued deliveries are still arriving.
class RecordingSink : public qv::IReportSink {
 public:
  void StatusMessage(int kind, const std::string& text) override { Add({"status", kind, text, QThread::currentThread()}); }
  void LogLine(int kind, const std::string& text, bool timestamp, bool scroll) override {
    // Maps the two flags to a label: timestamp gives "log"; otherwise scroll picks "plain+scroll"
    // or "plain".
    Add({timestamp ? "log" : (scroll ? "plain+scroll" : "plain"), kind, text, QThread::currentThread()});
  }
  void ConnectionState(std::uint32_t color, const std::string& text) override {
    // The colour is stored in kind so a test can compare it with the value it passed.
    Add({"connection", static_cast<int>(color), text, QThread::currentThread()});
  }
  std::vector<Call> Calls() {
    std::lock_guard lock(m_);
    return calls_;
  }

 private:
  void Add(Call c) {
    std::lock_guard lock(m_);
    calls_.push_back(std::move(c));
  }
  std::mutex m_;
  std::vector<Call> calls_;
};

// Runs the event loop in slices of up to 20 ms until done() holds or the budget from
// qvtest::BudgetMs(ms) runs out. It returns quietly either way, so callers must assert afterwards.
void PumpUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < qvtest::BudgetMs(ms)) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Worked case: clRed to clWhite at pos 10 in [0, 20] is halfway. The first channel stays 255 and
// the other two rise from 0 by trunc(255 * 0.5) = 127, giving the first expected value. A pos
// outside [min, max] clamps to an end colour, and NaN yields the start colour.
TEST(BlendColors, TableOfCases) {
  struct Case {
    std::uint32_t from, to;
    double pos, min, max;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {qv::clRed, qv::clWhite, 10, 0, 20, 255 + 127 * 256 + 127 * 65536},
      {qv::clRed, qv::clWhite, 0, 0, 20, qv::clRed},
      {qv::clRed, qv::clWhite, -5, 0, 20, qv::clRed},
      {qv::clRed, qv::clWhite, 20, 0, 20, qv::clWhite},
      {qv::clRed, qv::clWhite, 99, 0, 20, qv::clWhite},
      {qv::clLime, qv::clBtnFace, 1, 0, 20, 0x0CFF0C},       // 0 -> 0xF0 rises by trunc(240 * 0.05) = 12
      {qv::clWhite, qv::clRed, 10, 0, 20, 0x8080FF},          // falling channels: 255 - trunc(255 * 0.5)
      {qv::clYellow, qv::clBtnFace, 10, 0, 20, 0x78F8F8},     // red/green 255 - trunc(7.5), blue trunc(120)
      {qv::clRed, qv::clWhite, 15, 10, 20, 255 + 127 * 256 + 127 * 65536},  // position within [min, max]
      {0xFF123456, 0xFF123456, 3, 0, 20, 0x123456},           // high byte dropped
      {qv::clRed, qv::clWhite, std::numeric_limits<double>::quiet_NaN(), 0, 20, qv::clRed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qv::BlendColors(c.from, c.to, c.pos, c.min, c.max), c.expected)
        << std::hex << c.from << " " << c.to << " " << c.pos;
  }
  // With equal ends, every pos from -1 to 21 in half steps, including out-of-range ones, must give
  // back that same colour.
  for (double pos = -1; pos <= 21; pos += 0.5) EXPECT_EQ(qv::BlendColors(0x336699, 0x336699, pos, 0, 20), 0x336699u);
}

class ReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    // Points the trace at a fresh temporary directory for each test, so TraceText() reads only
    // what that test wrote.
    qv::TraceDir = dir_.Path() + "QVTrace";
    qv::OpenTrace();
  }
  std::string TraceText() const { return TempAppPath::ReadFile(qv::TraceFilePath()); }
  TempAppPath dir_;
};

TEST_F(ReportsTest, WithoutASinkTheTextGoesToTheTrace) {
  qv::SetReportSink(nullptr);
  qv::ShowStatusMessage(0, "File Block Trades non trovato");
  qv::AddRich(1, "riga di log");
  qv::SetConnectionState(qv::clLime, "Connesso");
  const std::string trace = TraceText();
  EXPECT_NE(trace.find(" File Block Trades non trovato\n"), std::string::npos);
  EXPECT_NE(trace.find(" riga di log\n"), std::string::npos);
  EXPECT_NE(trace.find(" Connesso\n"), std::string::npos);
}

TEST_F(ReportsTest, OnTheSinkThreadCallsAreDirect) {
  RecordingSink sink;
  qv::SetReportSink(&sink);
  qv::ShowStatusMessage(2, "ok");
  qv::AddRich(0, "err");
  qv::AddRichPlain(3, "plain", false);
  qv::AddRichPlain(3, "plain2", true);
  qv::SetConnectionState(qv::clRed, "off");
  const auto calls = sink.Calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].what, "status");
  EXPECT_EQ(calls[0].kind, 2);
  EXPECT_EQ(calls[1].what, "log");
  EXPECT_EQ(calls[2].what, "plain");
  EXPECT_EQ(calls[3].what, "plain+scroll");
  EXPECT_EQ(calls[4].what, "connection");
  EXPECT_EQ(calls[4].kind, static_cast<int>(qv::clRed));
}

TEST_F(ReportsTest, CallsFromOtherThreadsArriveOnTheSinkThreadInOrder) {
  RecordingSink sink;
  qv::SetReportSink(&sink);
  constexpr int kThreads = 4, kCalls = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kCalls; ++i) qv::AddRich(t, std::to_string(i));
    });
  }
  for (auto& th : threads) th.join();
  // Each thread t sends kind t with texts "0" to "99". The check below counts per kind, so it
  // enforces each thread's own order but lets threads interleave.
  EXPECT_TRUE(sink.Calls().empty());  // nothing ran on the callers' threads
  PumpUntil([&] { return sink.Calls().size() == kThreads * kCalls; });
  const auto calls = sink.Calls();
  ASSERT_EQ(calls.size(), static_cast<size_t>(kThreads * kCalls));
  std::vector<int> next(kThreads, 0);
  for (const auto& c : calls) {
    EXPECT_EQ(c.thread, QThread::currentThread());
    EXPECT_EQ(c.text, std::to_string(next[c.kind]++));
  }
}

TEST_F(ReportsTest, QueuedCallsForARemovedSinkAreNotDelivered) {
  auto sink = std::make_unique<RecordingSink>();
  qv::SetReportSink(sink.get());
  std::thread([] { qv::ShowStatusMessage(0, "late"); }).join();
  qv::SetReportSink(nullptr);
  // The queued "late" call was posted while the sink was set, and it has not been delivered yet.
  // Removing the sink must drop it rather than leave it holding the old pointer.
  sink.reset();  // would crash if the queued call still reached it
  QCoreApplication::processEvents();
  RecordingSink fresh;
  qv::SetReportSink(&fresh);
  // Installing a new sink before pumping again proves the stale call is not handed to whichever
  // sink is current.
  QCoreApplication::processEvents();
  EXPECT_TRUE(fresh.Calls().empty());
}

}  // namespace
