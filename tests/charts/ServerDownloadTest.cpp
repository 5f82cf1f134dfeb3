// The server file download step against the scripted HTTP server: every fault ends in the
// user's fallback while the GUI loop keeps turning, and the next run comes one period
// after the end of the last; refresh, lists, names, Last-Modified, an owner that goes.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <functional>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "ServerTestKit.h"
#include "support/TestFiles.h"
#include "support/TimeBudget.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace {

using qv::TServerDownload;
using qv::TServerFile;
using qv::TServerFileResult;
using qvtest::HttpRoute;
using Fault = HttpRoute::Fault;

// A user of the step that records what it was told.
struct Recorder {
  explicit Recorder(const std::vector<TServerFile>& files, int periodMs = 0) {
    step = std::make_unique<TServerDownload>(nullptr, "TTest.DownloadAndReadFromHTTP", qv::DownloadDir);
    step->PeriodMs = periodMs;
    // The lambda holds its own copy of the list, so the vector passed to the constructor need not
    // outlive the Recorder.
    step->Files = [files] { return files; };
    // Each read counts once, keeps the whole result list in last, and loads the local copy of
    // every file that came down ok. contents therefore grows in run order, then list order.
    step->Read = [this](const std::vector<TServerFileResult>& r) {
      ++reads;
      last = r;
      for (const TServerFileResult& f : r)
        if (f.Ok()) contents.push_back(qvtest::ReadFile(f.LocalPath.string()));
    };
    step->Fallback = [this] { ++fallbacks; };
    step->ShowStatus = [this](const std::string& t) { status.push_back(t); };
    // Each finished run appends its outcome and the clock's reading at that moment, so
    // finishedAt[i] belongs to outcomes[i].
    QObject::connect(step.get(), &TServerDownload::RunFinished, [this](bool ok) {
      outcomes.push_back(ok);
      finishedAt.push_back(clock.elapsed());
    });
    // The clock starts here, so finishedAt holds milliseconds since construction and tests measure
    // gaps against r.clock.elapsed().
    clock.start();
  }
  // The count is cumulative since construction: after one run has ended, WaitRuns(2) waits for one
  // more. It returns false if ms pass first.
  bool WaitRuns(std::size_t n, int ms = 10000) {
    return qvtest::WaitFor([&] { return outcomes.size() >= n; }, ms);
  }

  std::unique_ptr<TServerDownload> step;
  // Times Read was called, which is never when a Parser is installed.
  int reads = 0;
  int fallbacks = 0;
  // The result list from the most recent Read, one entry per file tried.
  std::vector<TServerFileResult> last;
  std::vector<std::string> contents;
  // Every text the step showed, in order; tests look at the last entry or at fixed positions.
  std::vector<std::string> status;
  std::vector<bool> outcomes;
  std::vector<qint64> finishedAt;
  QElapsedTimer clock;
};

// One parameter row. name becomes the test-name suffix, route is what the server does, ok is the
// expected run outcome and why is the reason expected inside the stale status.
struct DownloadFault {
  const char* name;
  HttpRoute route;
  bool ok;
  const char* why = "";  // the failure as the status says it
};

// Two CRLF-ended lines, compared byte for byte with the local copy after a good run.
const std::string kBody = "riga 1|2|3\r\nriga 2|4|5\r\n";

// The 8192-byte block is long enough for a cut or a trickle to matter. At 16 bytes per 100 ms
// pause it would take 512 pauses, about 51 s, which is beyond WaitRuns' 10 s default. HugeBody
// asks for 8 << 20 = 8388608 generated bytes.
std::vector<DownloadFault> FaultCases() {
  const std::string block(8192, 'b');
  return {
      {"GoodFile", {.body = kBody}, true},
      {"NotFound", {.status = 404, .body = "no"}, false, "file non disponibile sul server, HTTP 404"},
      {"StallBeforeAnswer", {.body = kBody, .fault = Fault::StallBefore}, false, "il server non risponde"},
      {"StallInsideBody", {.body = std::string(600, 's'), .fault = Fault::StallInBody}, false,
       "il server non risponde"},
      {"CutBody", {.body = block, .fault = Fault::ShortBody}, false, "trasferimento interrotto"},
      {"Trickle", {.body = block, .fault = Fault::Trickle, .trickleBytes = 16, .tricklePauseMs = 100}, false,
       "il server non risponde"},
      {"HugeBody", {.generatedBytes = 8 << 20}, false, "file troppo grande"},
      {"DroppedConnection", {.fault = Fault::Drop}, false, "trasferimento interrotto"},
      {"RedirectToFile", {.status = 302, .location = "file:///etc/hostname"}, false, "indirizzo non valido"},
  };
}

// gtest prints a parameter through this, so failure messages show only the case name.
void PrintTo(const DownloadFault& c, std::ostream* os) { *os << c.name; }

class StepFaults : public qvtest::ServerTest, public testing::WithParamInterface<DownloadFault> {};

// One run per case. The run must end in Read or Fallback as expected, keep the GUI loop
// responsive, leave the local copy right, and then the next timed run must come one period after
// this one ended.
TEST_P(StepFaults, FallbackLoopTurnsNextRunOnePeriodLater) {
  const DownloadFault& c = GetParam();
  http_.Serve("/ita/AccCum/file.txt", c.route);
  // A known old copy makes it visible whether a failed run left the file untouched.
  WriteLocal("file.txt", "old copy");
  constexpr int period = 600;
  Recorder r({{http_.Url("/ita/AccCum/file.txt"), "file.txt"}}, period);

  qvtest::LongestPause pause;
  r.step->Refresh();
  // Busy straight after Refresh shows that Refresh starts the run and returns before it ends.
  EXPECT_TRUE(r.step->Busy());
  ASSERT_TRUE(r.WaitRuns(1));
  EXPECT_LT(pause.Ms(), qvtest::BudgetMs(300)) << "the GUI loop stopped during the transfer";
  EXPECT_EQ(r.outcomes[0], c.ok);
  EXPECT_EQ(r.reads, c.ok ? 1 : 0);
  EXPECT_EQ(r.fallbacks, c.ok ? 0 : 1);
  // A run that brought nothing says so and since when: here nothing ever came.
  if (c.ok) {
    EXPECT_EQ(r.status, (std::vector<std::string>{TServerDownload::UpdatingText, ""}));
  } else {
    // A failed run shows three texts; the third is the failure message checked below.
    ASSERT_EQ(r.status.size(), 3u);
    // In the program's words; the client's own text goes to the trace.
    EXPECT_EQ(r.status[2], std::string("Nessun dato dal server (") + c.why + ")");
    // The status shown and StaleText must be the same string, so a later query matches what the
    // user saw.
    EXPECT_EQ(r.status[2], r.step->StaleText());
  }
  EXPECT_EQ(r.step->Stale(), !c.ok);
  EXPECT_FALSE(r.step->Busy());
  // Only a whole body replaces the copy; a failure leaves the last good one as it was.
  EXPECT_EQ(qvtest::ReadFile(Local("file.txt").string()), c.ok ? kBody : "old copy");
  // Only file.txt may remain in the download folder.
  EXPECT_EQ(DownloadFileCount(), 1u) << "no temporary copy is left behind";

  // The next run one period after the end of this one.
  ASSERT_TRUE(qvtest::WaitFor([&] { return http_.Hits("/ita/AccCum/file.txt") >= 2; }, 5000));
  // The gap runs from the first run's end to when the second request is seen. With period 600 the
  // accepted window is 550 up to 1000 ms.
  const qint64 gap = r.clock.elapsed() - r.finishedAt[0];
  EXPECT_GE(gap, period - 50);
  EXPECT_LT(gap, period + 400);

  // The second run fails alike: its cause is traced once, with the client's text.
  ASSERT_TRUE(r.WaitRuns(2));
  r.step->Stop();
  const std::string trace = qvtest::ReadFile(qv::TraceFilePath());
  const std::string line = "TTest.DownloadAndReadFromHTTP : Errore Download File --> ";
  std::size_t traced = 0;
  // Each search starts one past the previous match, so every occurrence of the prefix in the trace
  // is counted.
  for (std::size_t at = trace.find(line); at != std::string::npos; at = trace.find(line, at + 1)) ++traced;
  // Two runs failed with the same cause, yet a failing case expects exactly one traced line.
  EXPECT_EQ(traced, c.ok ? 0u : 1u) << trace;
  if (!c.ok && traced == 1) {
    const std::size_t from = trace.find(line) + line.size();
    // The client's text is what follows the prefix up to the end of its line.
    const std::string clientText = trace.substr(from, trace.find('\n', from) - from);
    EXPECT_FALSE(clientText.empty());
    // Texts starting with "HTTP " are skipped, because the status may itself carry the HTTP code,
    // as the NotFound reason does. Any other client text must not reach the status.
    if (clientText.rfind("HTTP ", 0) != 0) {
      EXPECT_EQ(r.status[2].find(clientText), std::string::npos) << clientText;
    }
  }
}

// The case name becomes the suffix, e.g.
// Server/StepFaults.FallbackLoopTurnsNextRunOnePeriodLater/NotFound.
INSTANTIATE_TEST_SUITE_P(Server, StepFaults, testing::ValuesIn(FaultCases()),
                         [](const testing::TestParamInfo<DownloadFault>& i) { return std::string(i.param.name); });

using Step = qvtest::ServerTest;

// Start, unlike Refresh, waits FirstRunDelayMs before the first run. With the Recorder's default
// period of 0 no later run follows.
TEST_F(Step, FirstRunComesAfterItsDelay) {
  http_.Serve("/a.txt", {.body = "a"});
  Recorder r({{http_.Url("/a.txt"), "a.txt"}});
  QElapsedTimer t;
  t.start();
  r.step->Start();
  ASSERT_TRUE(r.WaitRuns(1));
  // 20 ms of slack allows for timer granularity.
  EXPECT_GE(t.elapsed(), TServerDownload::FirstRunDelayMs - 20);
  qvtest::Pump(std::chrono::milliseconds(400));
  EXPECT_EQ(http_.Hits("/a.txt"), 1) << "no period: no second run";
}

// The first run ends, then a Refresh 300 ms into the 800 ms period must run at once and restart
// the countdown from its own end.
TEST_F(Step, RefreshWhileWaitingRunsNowAndRestartsThePeriod) {
  http_.Serve("/a.txt", {.body = "a"});
  constexpr int period = 800;
  Recorder r({{http_.Url("/a.txt"), "a.txt"}}, period);
  r.step->Refresh();
  ASSERT_TRUE(r.WaitRuns(1));
  qvtest::Pump(std::chrono::milliseconds(300));
  r.step->Refresh();
  ASSERT_TRUE(r.WaitRuns(2, 2000));
  EXPECT_EQ(http_.Hits("/a.txt"), 2);
  // The first run's period would end now; the refreshed cycle runs a full period later.
  qvtest::Pump(std::chrono::milliseconds(period - 300 + 100));
  EXPECT_EQ(http_.Hits("/a.txt"), 2);
  ASSERT_TRUE(qvtest::WaitFor([&] { return http_.Hits("/a.txt") == 3; }, 3000));
  EXPECT_GE(r.clock.elapsed() - r.finishedAt[1], period - 50);
}

// The first run stalls on the server. A second Refresh must cancel it and start a run that gets
// the newly scripted body.
TEST_F(Step, RefreshDuringARunCancelsIt) {
  http_.Serve("/slow.txt", {.body = "x", .fault = Fault::StallBefore});
  Recorder r({{http_.Url("/slow.txt"), "slow.txt"}});
  r.step->Refresh();
  ASSERT_TRUE(qvtest::WaitFor([&] { return http_.Hits("/slow.txt") == 1; }));
  http_.Serve("/slow.txt", {.body = "fresh"});
  r.step->Refresh();
  ASSERT_TRUE(r.WaitRuns(1));
  qvtest::Pump(std::chrono::milliseconds(300));
  // A single true outcome: the cancelled run reported neither success nor failure.
  EXPECT_EQ(r.outcomes, std::vector<bool>{true}) << "the cancelled run reported";
  EXPECT_EQ(r.contents, std::vector<std::string>{"fresh"});
}

// With the default guard the list stops at the first failing file. 1.txt was handed to ReadEach,
// 2.txt failed, and 3.txt was never requested, so Read is skipped and Fallback runs.
TEST_F(Step, WholeListEndsAtTheFirstFailureEachFileGoesOn) {
  http_.Serve("/1.txt", {.body = "one"});
  http_.Serve("/2.txt", {.status = 404});
  http_.Serve("/3.txt", {.body = "three"});
  const std::vector<TServerFile> files = {
      {http_.Url("/1.txt"), "1.txt"}, {http_.Url("/2.txt"), "2.txt"}, {http_.Url("/3.txt"), "3.txt"}};
  WriteLocal("3.txt", "old three");

  Recorder whole(files);
  std::vector<std::string> eachRead;
  whole.step->ReadEach = [&](const TServerFileResult& f) { eachRead.push_back(f.File.LocalName); };
  whole.step->Refresh();
  ASSERT_TRUE(whole.WaitRuns(1));
  EXPECT_EQ(eachRead, std::vector<std::string>{"1.txt"});
  EXPECT_EQ(whole.reads, 0);
  EXPECT_EQ(whole.fallbacks, 1);
  EXPECT_EQ(http_.Hits("/3.txt"), 0);
  EXPECT_EQ(qvtest::ReadFile(Local("3.txt").string()), "old three") << "a later file is not touched";

  Recorder each(files);
  // EachFile tries every file and still calls Read with all three results, but the run's outcome
  // is false and Fallback is not called.
  each.step->Guard = TServerDownload::ListGuard::EachFile;
  each.step->Refresh();
  ASSERT_TRUE(each.WaitRuns(1));
  EXPECT_FALSE(each.outcomes[0]);
  EXPECT_EQ(each.fallbacks, 0);
  ASSERT_EQ(each.reads, 1);
  ASSERT_EQ(each.last.size(), 3u);
  EXPECT_TRUE(each.last[0].Ok());
  EXPECT_EQ(each.last[1].Error, qv::net::NetError::HttpStatus);
  EXPECT_TRUE(each.last[2].Ok());
  EXPECT_EQ(each.contents, (std::vector<std::string>{"one", "three"}));
}

TEST_F(Step, ANameLeavingTheFolderIsRefused) {
  http_.ServeFolder(app_.Root());
  // A name climbing out with ".." and one naming a subfolder are both refused before any request
  // is sent.
  Recorder r({{qv::ServerFileUrl(http_.Url("/"), "../x"), "../x"}, {http_.Url("/y.txt"), "a/b.txt"}});
  r.step->Guard = TServerDownload::ListGuard::EachFile;
  r.step->Refresh();
  ASSERT_TRUE(r.WaitRuns(1));
  ASSERT_EQ(r.last.size(), 2u);
  for (const TServerFileResult& f : r.last) EXPECT_EQ(f.Error, qv::net::NetError::Refused);
  EXPECT_TRUE(http_.Requests().empty());
  EXPECT_FALSE(std::filesystem::exists(app_.Root() / "x"));
  // ServerFileUrl percent-encodes the slash, so "../x" stays a single path segment.
  EXPECT_EQ(qv::ServerFileUrl("http://h/f/", "../x"), "http://h/f/..%2Fx");
}

// With CheckLastModified the step sends HEAD first and a GET only when the stamp differs from the
// one it last saw, or when the server sends none.
TEST_F(Step, LastModifiedUnchangedSendsNoGet) {
  const std::string stamp = qvtest::HttpTestServer::HttpDate(1709647620);
  http_.Serve("/s.txt", {.body = "v1", .lastModified = stamp});
  Recorder r({{http_.Url("/s.txt"), "s.txt"}});
  r.step->CheckLastModified = true;
  r.step->Refresh();
  ASSERT_TRUE(r.WaitRuns(1));
  EXPECT_EQ(r.contents, std::vector<std::string>{"v1"});
  ASSERT_TRUE(r.step->LastModifiedSeen());

  r.step->Refresh();
  ASSERT_TRUE(r.WaitRuns(2));
  // First run: HEAD then GET. Second run: the same stamp, so HEAD only, and no Read, no Fallback.
  EXPECT_EQ(http_.Requests(), (std::vector<std::string>{"HEAD /s.txt", "GET /s.txt", "HEAD /s.txt"}));
  EXPECT_EQ(r.reads, 1);
  EXPECT_EQ(r.fallbacks, 0);
  EXPECT_EQ(qvtest::ReadFile(Local("s.txt").string()), "v1") << "the copy shown stays";

  // A stamp 60 seconds later (1709647680 − 1709647620) counts as changed, so v2 is downloaded and
  // read.
  http_.Serve("/s.txt", {.body = "v2", .lastModified = qvtest::HttpTestServer::HttpDate(1709647680)});
  r.step->Refresh();
  ASSERT_TRUE(r.WaitRuns(3));
  EXPECT_EQ(r.contents, (std::vector<std::string>{"v1", "v2"}));

  // Both following runs download and read v3, giving two "v3" entries.
  http_.Serve("/s.txt", {.body = "v3"});  // no header: every check downloads
  r.step->Refresh();
  ASSERT_TRUE(r.WaitRuns(4));
  r.step->Refresh();
  ASSERT_TRUE(r.WaitRuns(5));
  EXPECT_EQ(r.contents, (std::vector<std::string>{"v1", "v2", "v3", "v3"}));
}

// Lines of the trace from a point on that hold text.
std::size_t TraceLines(const std::string& text, std::size_t from) {
  // Counting starts at from, so callers pass the trace size taken earlier to count only lines
  // written since.
  const std::string trace = qvtest::ReadFile(qv::TraceFilePath());
  std::size_t n = 0;
  for (std::size_t at = trace.find(text, from); at != std::string::npos; at = trace.find(text, at + 1)) ++n;
  return n;
}

// A server that stops and starts again, as the analysis server does: the failure is traced
// once however many tries fail (libcurl's text differs from try to try), one line says
// when it works again, and a cause of its own is traced once more. The copies stay.
TEST_F(Step, AStoppedServerIsTracedOncePerCauseAndOnceWhenItIsBack) {
  http_.Serve("/1.txt", {.body = "one"});
  http_.Serve("/2.txt", {.body = "two"});
  // A 100 ms period lets each phase go through several runs quickly.
  Recorder r({{http_.Url("/1.txt"), "1.txt"}, {http_.Url("/2.txt"), "2.txt"}}, 100);
  r.step->TraceTransferFailures = true;  // both files tried at every run, then read
  r.step->Refresh();
  ASSERT_TRUE(r.WaitRuns(1));
  ASSERT_TRUE(r.outcomes[0]);
  // The trace size after the good first run; every later count starts here.
  const std::size_t from = qvtest::ReadFile(qv::TraceFilePath()).size();
  const std::string failed = "TTest.DownloadAndReadFromHTTP : Errore Download File --> ";
  const std::string back = "TTest.DownloadAndReadFromHTTP : Download di nuovo riuscito (era: ";

  struct Phase {
    const char* name;
    std::function<void()> server;
    // Both counts are cumulative over the phases, not per phase.
    std::size_t failures, recoveries;  // trace lines so far
    bool ok;
  };
  // Each phase expects its own count. Stopped adds a failure line and Back adds a recovery line.
  // OneFileMissing adds a failure for its new cause, HTTP 404, and StoppedAgain adds one more.
  // BackAgain adds a second recovery.
  const Phase phases[] = {
      {"Stopped", [&] { http_.Stop(); }, 1, 0, false},
      {"Back", [&] { http_.Restart(); }, 1, 1, true},
      {"OneFileMissing", [&] { http_.Serve("/2.txt", {.status = 404}); }, 2, 1, false},
      {"StoppedAgain", [&] { http_.Stop(); }, 3, 1, false},
      {"BackAgain", [&] { http_.Serve("/2.txt", {.body = "two"}); http_.Restart(); }, 3, 2, true},
  };
  for (const Phase& p : phases) {
    SCOPED_TRACE(p.name);
    p.server();
    const std::size_t runs = r.outcomes.size();
    // Four more runs let a repeated cause show up as extra trace lines if it were traced each
    // time.
    ASSERT_TRUE(r.WaitRuns(runs + 4)) << "four runs more";
    // Starting at runs + 1 skips the first run after the change, which may have begun before the
    // server changed.
    for (std::size_t k = runs + 1; k < r.outcomes.size(); ++k) EXPECT_EQ(r.outcomes[k], p.ok);
    EXPECT_EQ(TraceLines(failed, from), p.failures);
    EXPECT_EQ(TraceLines(back, from), p.recoveries);
    EXPECT_EQ(r.step->Stale(), !p.ok);
    if (!p.ok) { EXPECT_EQ(r.status.back().rfind("Dati non aggiornati dalle ", 0), 0u) << r.status.back(); }
    // Whatever fails, the last good copies of both files stay as they were.
    EXPECT_EQ(qvtest::ReadFile(Local("1.txt").string()), "one");
    EXPECT_EQ(qvtest::ReadFile(Local("2.txt").string()), "two");
  }
  r.step->Stop();
  const std::string trace = qvtest::ReadFile(qv::TraceFilePath()).substr(from);
  // The recovery line names the cause the server had been failing with.
  EXPECT_NE(trace.find(back + "server non raggiungibile)"), std::string::npos) << trace;
  EXPECT_NE(trace.find(failed + "HTTP 404"), std::string::npos) << trace;
}

TEST_F(Step, AReaderThatFailsCountsAsAFailedRun) {
  http_.Serve("/a.txt", {.body = "a"});
  Recorder r({{http_.Url("/a.txt"), "a.txt"}}, 300);
  // A Read that throws must count as a failed run, call Fallback, and still leave the timer
  // running: a second run within 3 s on the 300 ms period.
  r.step->Read = [](const std::vector<TServerFileResult>&) { throw std::runtime_error("bad content"); };
  r.step->Refresh();
  ASSERT_TRUE(r.WaitRuns(1));
  EXPECT_FALSE(r.outcomes[0]);
  EXPECT_EQ(r.fallbacks, 1);
  ASSERT_TRUE(r.WaitRuns(2, 3000)) << "a failed read stops no refresh";
}

TEST_F(Step, OwnerGoneMidTransferGetsNothing) {
  http_.Serve("/slow.txt", {.body = "x", .fault = Fault::StallBefore});
  int delivered = 0;
  auto* owner = new QObject;
  // The step is a QObject child of owner, so deleting owner also deletes the step while its
  // transfer stalls.
  auto* step = new TServerDownload(owner, "TTest", qv::DownloadDir);
  step->Files = [&] { return std::vector<TServerFile>{{http_.Url("/slow.txt"), "slow.txt"}}; };
  step->Read = [&](const auto&) { ++delivered; };
  step->Fallback = [&] { ++delivered; };
  step->Refresh();
  ASSERT_TRUE(qvtest::WaitFor([&] { return http_.Hits("/slow.txt") == 1; }));
  delete owner;
  // No open connection left means the stalled transfer was aborted when the step went.
  EXPECT_TRUE(qvtest::WaitFor([&] { return http_.OpenConnections() == 0; }, 5000));
  qvtest::Pump(std::chrono::milliseconds(200));
  // Neither Read nor Fallback may run once the owner is gone.
  EXPECT_EQ(delivered, 0);
}

// A reader that goes off the GUI thread: what it was given, where it ran, what it saw.
struct OffThreadReader {
  std::atomic<int> reads{0};
  std::atomic<bool> onGuiThread{false};
  std::atomic<bool> sawCancel{false};
  // Written only by the show callback, so it is read on the GUI thread without atomics.
  std::vector<std::string> shown;  // GUI thread only
  // Minimum time a reading takes, read once when the reading starts.
  std::atomic<int> msPerRead{0};
  // Taken when a reading starts: a later change only concerns the next reading.
  std::atomic<bool> waitForCancel{false};

  void Install(TServerDownload& step) {
    // The factory records the thread it is called on as gui. The returned reader compares that
    // with its own thread, which lets the test check the reading ran elsewhere.
    step.Parser = [this] {
      QThread* gui = QThread::currentThread();
      return [this, gui](const std::vector<TServerFileResult>& files, const std::atomic<bool>& cancelled) {
        const bool waitsForCancel = waitForCancel;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(msPerRead.load());
        onGuiThread = onGuiThread || QThread::currentThread() == gui;
        ++reads;
        // Waits at least msPerRead and, if asked, until cancelled, polling every 2 ms and noting
        // whether the cancel flag was ever seen.
        while (std::chrono::steady_clock::now() < until || (waitsForCancel && !cancelled)) {
          if (cancelled) sawCancel = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (cancelled) sawCancel = true;
        std::string text = files.empty() ? "" : qvtest::ReadFile(files.front().LocalPath.string());
        // A body of "throw" makes the reading fail with the message the test later expects from
        // LastError.
        if (text == "throw") throw std::runtime_error("riga non valida");
        // The reading does not touch shown itself; it returns a TServerShow, and only the callback
        // inside it appends the text.
        return qv::TServerShow([this, text] { shown.push_back(text); });
      };
    };
  }
};

TEST_F(Step, AReaderOffTheGuiThreadHandsItsResultToTheGuiThread) {
  http_.Serve("/a.txt", {.body = "uno"});
  Recorder r({{http_.Url("/a.txt"), "a.txt"}});
  OffThreadReader reader;
  // 600 ms is well over the 300 ms pause budget, so a reading on the GUI thread would fail the
  // check below.
  reader.msPerRead = 600;  // a long reading: the window must keep answering
  reader.Install(*r.step);
  qvtest::LongestPause pause;
  r.step->Refresh();
  ASSERT_TRUE(r.WaitRuns(1));
  EXPECT_LT(pause.Ms(), qvtest::BudgetMs(300)) << "the reading held the GUI thread";
  EXPECT_EQ(reader.reads, 1);
  EXPECT_FALSE(reader.onGuiThread);
  EXPECT_EQ(reader.shown, std::vector<std::string>{"uno"});
  EXPECT_EQ(r.outcomes, std::vector<bool>{true});
  EXPECT_EQ(r.reads, 0) << "Read is not asked when a reader is set";
  EXPECT_FALSE(r.step->Stale());

  // A reading that fails is a failed run: the fallback, the reason, the stale text.
  http_.Serve("/a.txt", {.body = "throw"});
  // The second reading is instant but throws, because the server now sends "throw".
  reader.msPerRead = 0;
  r.step->Refresh();
  ASSERT_TRUE(r.WaitRuns(2));
  EXPECT_FALSE(r.outcomes[1]);
  EXPECT_EQ(r.fallbacks, 1);
  EXPECT_EQ(r.step->LastError(), "riga non valida");
  // The download itself worked; only the reading failed.
  EXPECT_TRUE(r.step->LastFetchOk());
  ASSERT_TRUE(r.step->LastSuccess());
  const std::string since = qv::FormatDateTime("hh:nn:ss", *r.step->LastSuccess());
  // The stale text is the last success formatted as hh:nn:ss, followed by the reading's error in
  // parentheses.
  EXPECT_EQ(r.step->StaleText(), "Dati non aggiornati dalle " + since + " (riga non valida)");
  EXPECT_EQ(r.status.back(), r.step->StaleText());
  // The failed reading added nothing to shown.
  EXPECT_EQ(reader.shown.size(), 1u);
}

TEST_F(Step, ARefreshOrTheOwnerGoingDropsAReadingUnderWay) {
  http_.Serve("/a.txt", {.body = "vecchio"});
  Recorder r({{http_.Url("/a.txt"), "a.txt"}});
  OffThreadReader reader;
  // The first reading blocks until it is cancelled, so it is still under way when the second
  // Refresh replaces it.
  reader.waitForCancel = true;
  reader.Install(*r.step);
  r.step->Refresh();
  ASSERT_TRUE(qvtest::WaitFor([&] { return reader.reads == 1; }));
  http_.Serve("/a.txt", {.body = "nuovo"});
  // Cleared before the Refresh so the new reading finishes on its own.
  reader.waitForCancel = false;
  r.step->Refresh();
  ASSERT_TRUE(r.WaitRuns(1));
  qvtest::Pump(std::chrono::milliseconds(200));
  EXPECT_TRUE(reader.sawCancel) << "the replaced reading was told to stop";
  EXPECT_EQ(reader.shown, std::vector<std::string>{"nuovo"}) << "the replaced reading is never shown";
  EXPECT_EQ(r.outcomes, std::vector<bool>{true});

  // The owner goes while its reading runs: nothing reaches it.
  auto* owner = new QObject;
  // A second step with an owner that will be deleted while its reading blocks.
  auto* step = new TServerDownload(owner, "TTest", qv::DownloadDir);
  step->Files = [&] { return std::vector<TServerFile>{{http_.Url("/a.txt"), "a.txt"}}; };
  OffThreadReader gone;
  gone.waitForCancel = true;
  gone.Install(*step);
  step->Refresh();
  ASSERT_TRUE(qvtest::WaitFor([&] { return gone.reads == 1; }));
  delete owner;
  // Deleting the owner must set the cancel flag the reading is polling.
  EXPECT_TRUE(qvtest::WaitFor([&] { return gone.sawCancel.load(); }));
  qvtest::Pump(std::chrono::milliseconds(200));
  EXPECT_TRUE(gone.shown.empty());
}

// A run started by hand leaves the timer's countdown alone; a timed run re-arms it.
TEST_F(Step, RunNowKeepsTheSchedule) {
  http_.Serve("/a.txt", {.body = "a"});
  constexpr int period = 900;
  Recorder r({{http_.Url("/a.txt"), "a.txt"}}, period);
  r.step->Refresh();
  ASSERT_TRUE(r.WaitRuns(1));
  const qint64 firstEnd = r.finishedAt[0];
  qvtest::Pump(std::chrono::milliseconds(300));
  // About 600 ms should remain of the 900 ms countdown after 300 ms of pumping.
  const int left = r.step->Timer()->remainingTime();
  r.step->RunNow();
  ASSERT_TRUE(r.WaitRuns(2));
  EXPECT_TRUE(r.step->Timer()->isActive());
  EXPECT_LE(r.step->Timer()->remainingTime(), left) << "the countdown went on";
  // The timed run comes one period after the first run, not after the manual one.
  ASSERT_TRUE(qvtest::WaitFor([&] { return http_.Hits("/a.txt") == 3; }, 3000));
  // Measured from the first run's end, so a countdown restarted by RunNow would push this past
  // period + 400.
  const qint64 timed = r.clock.elapsed() - firstEnd;
  EXPECT_GE(timed, period - 50);
  EXPECT_LT(timed, period + 400);

  // A manual run that replaces a timed run under way takes over its re-arming.
  http_.Serve("/a.txt", {.body = "a", .fault = Fault::StallBefore});
  // A 10 ms interval fires a timed run almost at once against the stalling route. RunNow then
  // replaces that run under way.
  r.step->Timer()->setInterval(10);
  r.step->Timer()->start();
  ASSERT_TRUE(qvtest::WaitFor([&] { return r.step->Busy(); }));
  http_.Serve("/a.txt", {.body = "a"});
  r.step->RunNow();
  ASSERT_TRUE(r.WaitRuns(4));
  EXPECT_TRUE(r.step->Timer()->isActive());
  // After the replacing run the timer is active again with the interval back at the period, not
  // the 10 ms set above.
  EXPECT_EQ(r.step->Timer()->interval(), period);
}

}  // namespace
