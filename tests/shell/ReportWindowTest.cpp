// The acceleration report window against a real HTTP server on 127.0.0.1, on the
// offscreen platform, with a fake clock: the schedule's time windows, failures, closing
// mid-download, and the main window's commands that open it.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QImage>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TAppServices.h"
#include "ServerListFiles.h"
#include "ServerListsFetch.h"
#include "TServerDownload.h"
#include "TfrmCliMax.h"
#include "TfrmMain.h"
#include "app/Globals.h"
#include "app/ServerLists.h"
#include "core/TempAppPath.h"
#include "peers/http/HttpTestServer.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace {

using qv::TfrmCliMax;
using qvtest::HttpRoute;

constexpr const char* TrendFile = "Acc30Tendenziale.txt";
constexpr const char* TrendTitle = "Accelerazione Tendenziale 30 minuti.";
const std::string TrendPath = std::string("/ita/images/") + TrendFile;

// The fake clock's reading on one fixed day at h:m. For example, At(10, 5) is 10:05:00, which
// window titles show as "[10:05:00]".
qv::DateTime At(int h, int m) { return qv::EncodeDate(2026, 3, 10) + qv::EncodeTime(h, m, 0, 0); }

// A route that serves the body, with an optional fault applied to the answer.
HttpRoute Body(std::string body, HttpRoute::Fault fault = HttpRoute::Fault::None) {
  HttpRoute r;
  r.body = std::move(body);
  r.fault = fault;
  return r;
}

// A schedule window between two times of day; only the time part is set.
qv::TAcc30Interval Window(int h1, int m1, int h2, int m2) {
  return {qv::EncodeTime(h1, m1, 0, 0), qv::EncodeTime(h2, m2, 0, 0)};
}

// SetUp uses a 2 s connect timeout and a 1 s low-speed time, so failing downloads end quickly. It
// points the base URL at the local test server and serves the trend report with CRLF lines. The
// report clock returns now_, so tests move time just by assigning it. Both schedules are reset, so
// their NextInterval starts at 0.
class ReportWindow : public testing::Test {
 protected:
  void SetUp() override {
    qvtest::GuiApp();
    app_.SetDefaults();
    qv::net::NetLimits limits;
    limits.connectTimeout = std::chrono::seconds(2);
    limits.lowSpeedTime = std::chrono::seconds(1);
    qv::SetServerDownloadLimits(limits);
    qv::CurProfile.BaseUrl = http_.Url("/");
    http_.Serve(TrendPath, Body("ACC 30\r\nFDAX  +12\r\n"));
    TfrmCliMax::SetClock([this] { return now_; });
    qv::Acc30Info = {};
    qv::Acc30Info2 = {};
  }
  // Deletes every report window still open. The QPointer list skips windows already gone, since
  // deleting a null pointer does nothing.
  void TearDown() override {
    std::vector<QPointer<TfrmCliMax>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmCliMax*>(w)) open.emplace_back(f);
    for (const auto& f : open) delete f.data();
  }

  // Shows the window and then starts its download. As the tests below show, infoSet 0 uses
  // Acc30Info and 1 uses Acc30Info2; scheduleOn decides whether the schedule timers run.
  TfrmCliMax* Open(const char* file, std::uint8_t infoSet, bool scheduleOn) {
    auto* w = new TfrmCliMax();
    w->show();
    w->DownloadAndUpdateImage(file, TrendTitle, infoSet, scheduleOn);
    return w;
  }
  // Runs the event loop until the window's download is no longer busy, and returns what WaitFor
  // returns.
  static bool WaitIdle(TfrmCliMax* w) {
    return qvtest::WaitFor([w] { return !w->Download()->Busy(); });
  }
  // The memo's text; CRLF line ends from the server come back as "\n".
  static std::string Memo(TfrmCliMax* w) { return w->memoCliMax()->toPlainText().toStdString(); }

  qvtest::TempAppPath app_;
  qvtest::HttpTestServer http_;
  qv::DateTime now_ = At(10, 0);
};

// Period 300 s gives a 300000 ms update timer, and the check timer runs every 60000 ms. At 10:05 a
// tick downloads once more. At 11:01, past the window ending at 11:00, a tick downloads nothing,
// stops refreshing and moves NextInterval to 1. The next check finds no window left and stops both
// timers.
TEST_F(ReportWindow, InsideAWindowRefreshesEveryPeriodUntilItEnds) {
  qv::Acc30Info.Period = 300;
  qv::Acc30Info.Intervals = {Window(9, 30, 11, 0)};
  TfrmCliMax* w = Open(TrendFile, 0, true);
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_EQ(Memo(w), "ACC 30\nFDAX  +12\n");
  EXPECT_EQ(w->windowTitle().toStdString(), std::string(TrendTitle) + " [10:00:00]");
  EXPECT_TRUE(w->TmrUpdate()->isActive());
  EXPECT_EQ(w->TmrUpdate()->interval(), 300000);
  EXPECT_TRUE(w->TmrCheckTime()->isActive());
  EXPECT_EQ(w->TmrCheckTime()->interval(), 60000);

  const int before = http_.Hits(TrendPath);
  now_ = At(10, 5);
  w->TmrUpdateTimer();
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_EQ(http_.Hits(TrendPath), before + 1);
  EXPECT_EQ(w->windowTitle().toStdString(), std::string(TrendTitle) + " [10:05:00]");

  now_ = At(11, 1);  // the window is over: no download, the refresh stops
  w->TmrUpdateTimer();
  // Gives a download that should not have started time to reach the server before the hits are
  // counted.
  qvtest::Pump(std::chrono::milliseconds(100));
  EXPECT_EQ(http_.Hits(TrendPath), before + 1);
  EXPECT_FALSE(w->TmrUpdate()->isActive());
  EXPECT_EQ(qv::Acc30Info.NextInterval, 1);
  w->TmrCheckTimeTimer();  // past the last window: both timers stop
  EXPECT_FALSE(w->TmrCheckTime()->isActive());
  EXPECT_FALSE(w->TmrUpdate()->isActive());
}

// A failed download is traced under the report window's own name.
TEST_F(ReportWindow, AFailedDownloadIsTracedUnderTheWindowsName) {
  HttpRoute missing;
  missing.status = 404;
  http_.Serve(TrendPath, missing);
  TfrmCliMax* w = Open(TrendFile, 0, false);
  ASSERT_TRUE(WaitIdle(w));
  const std::string trace = qvtest::TempAppPath::ReadFile(qv::TraceFilePath());
  // The search string includes the leading space that trace lines carry, so it matches the start
  // of the entry.
  EXPECT_NE(trace.find(" TfrmCliMax.DownloadAndUpdateImage : Errore Download File --> "), std::string::npos) << trace;
}

// At 8:00 the report is shown once, but refreshing waits. At 9:00, still before 9:30, nothing
// starts. At 9:31 the check downloads and starts the update timer, and NextInterval stays 0
// because the open window is the first.
TEST_F(ReportWindow, BeforeTheFirstWindowItWaitsForIt) {
  qv::Acc30Info.Period = 300;
  qv::Acc30Info.Intervals = {Window(9, 30, 11, 0)};
  now_ = At(8, 0);
  TfrmCliMax* w = Open(TrendFile, 0, true);
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_EQ(Memo(w), "ACC 30\nFDAX  +12\n") << "shown once at the start";
  EXPECT_FALSE(w->TmrUpdate()->isActive());
  EXPECT_TRUE(w->TmrCheckTime()->isActive());
  const int before = http_.Hits(TrendPath);
  now_ = At(9, 0);
  w->TmrCheckTimeTimer();
  EXPECT_FALSE(w->TmrUpdate()->isActive());
  now_ = At(9, 31);
  w->TmrCheckTimeTimer();
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_EQ(http_.Hits(TrendPath), before + 1);
  EXPECT_TRUE(w->TmrUpdate()->isActive());
  EXPECT_EQ(qv::Acc30Info.NextInterval, 0);
}

// Every check moves the shared index on by one window at most, for every window on the
// same schedule; it is never reset.
TEST_F(ReportWindow, AfterTheLastWindowEachCheckMovesOnByOneAndWindowsShareTheIndex) {
  // Every window ends by 11:30, so at 12:00 each step moves the shared index by one: a's Open 0 to
  // 1, b's Open 1 to 2, a's check 2 to 3. Index 3 is past the three windows. The check that
  // reaches it leaves a's timer running; the next check on each window stops it.
  qv::Acc30Info2.Period = 60;
  qv::Acc30Info2.Intervals = {Window(9, 0, 9, 30), Window(10, 0, 10, 30), Window(11, 0, 11, 30)};
  now_ = At(12, 0);
  TfrmCliMax* a = Open("Acc30_analisi.txt", 1, true);
  EXPECT_EQ(qv::Acc30Info2.NextInterval, 1);
  TfrmCliMax* b = Open("Acc30_analisi.txt", 1, true);
  EXPECT_EQ(qv::Acc30Info2.NextInterval, 2);
  a->TmrCheckTimeTimer();
  EXPECT_EQ(qv::Acc30Info2.NextInterval, 3);
  EXPECT_TRUE(a->TmrCheckTime()->isActive());
  b->TmrCheckTimeTimer();
  EXPECT_FALSE(b->TmrCheckTime()->isActive());
  a->TmrCheckTimeTimer();
  EXPECT_FALSE(a->TmrCheckTime()->isActive());
  EXPECT_FALSE(a->TmrUpdate()->isActive());
  EXPECT_EQ(qv::Acc30Info2.NextInterval, 3);
  EXPECT_EQ(qv::Acc30Info.NextInterval, 0) << "the other schedule is untouched";
  // Both Opens started a download; waiting lets them finish before TearDown deletes the windows.
  ASSERT_TRUE(WaitIdle(a));
  ASSERT_TRUE(WaitIdle(b));
}

// With period 0 no update timer starts, even inside the window, and checks at 10:01, 10:02 and
// 10:03 fetch nothing.
TEST_F(ReportWindow, APeriodOfZeroNeverRefreshes) {
  qv::Acc30Info.Period = 0;
  qv::Acc30Info.Intervals = {Window(9, 30, 11, 0)};
  TfrmCliMax* w = Open(TrendFile, 0, true);
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_FALSE(w->TmrUpdate()->isActive());
  const int before = http_.Hits(TrendPath);
  for (int m = 1; m <= 3; ++m) {
    now_ = At(10, m);
    w->TmrCheckTimeTimer();
  }
  qvtest::Pump(std::chrono::milliseconds(200));
  EXPECT_EQ(http_.Hits(TrendPath), before);
  EXPECT_FALSE(w->TmrUpdate()->isActive());
  EXPECT_EQ(Memo(w), "ACC 30\nFDAX  +12\n");
}

// With scheduleOn false neither timer runs. A click on BitBtn1 fetches the new body, and the title
// takes the clock's 10:07.
TEST_F(ReportWindow, WithoutTheScheduleOnlyTheButtonRefreshes) {
  http_.Serve("/ita/images/AccCumulateClimax.txt", Body("CLIMAX\r\n"));
  TfrmCliMax* w = Open("AccCumulateClimax.txt", 0, false);
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_EQ(Memo(w), "CLIMAX\n");
  EXPECT_FALSE(w->TmrCheckTime()->isActive());
  EXPECT_FALSE(w->TmrUpdate()->isActive());
  http_.Serve("/ita/images/AccCumulateClimax.txt", Body("CLIMAX 2\r\n"));
  now_ = At(10, 7);
  w->BitBtn1()->click();
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_EQ(Memo(w), "CLIMAX 2\n");
  EXPECT_EQ(w->windowTitle().toStdString(), std::string(TrendTitle) + " [10:07:00]");
}

// The report's schedules come with the server's lists: its "Refresh" asks for each list
// again, though every list was read.
TEST_F(ReportWindow, ItsRefreshAsksForEveryList) {
  // The six server lists under /ita/AccCum/; hits adds up the requests for all of them.
  const std::vector<std::pair<const char*, std::string>> lists = {
      {qv::ImagesPathFile, "\r\n"},
      {qv::AccumulateListFile, "acc9|Nove prodotti\r\n"},
      {qv::ProductListFile, "Acc|Vol\r\nFDAX|1\r\n"},
      {qv::FutureListFile, "Futures\r\nFDAX,1\r\n"},
      {qv::Acc30TrendIntervalsFile, "300\r\n09.00.00|17.30.00\r\n"},
      {qv::Acc30HistoryIntervalsFile, "600\r\n09.00.00|17.30.00\r\n"}};
  auto hits = [&] {
    int n = 0;
    for (const auto& [name, body] : lists) n += http_.Hits(std::string("/ita/AccCum/") + name);
    return n;
  };
  for (const auto& [name, body] : lists) http_.Serve(std::string("/ita/AccCum/") + name, Body(body));
  QObject owner;
  qv::TServerDownload* fetch = qv::StartServerLists(&owner);
  // Waits until each list was fetched once, the fetch is idle and no list is left unread, so the
  // count starts from 6.
  ASSERT_TRUE(qvtest::WaitFor([&] { return hits() == 6 && !fetch->Busy() && qv::UnreadServerLists().empty(); }));
  TfrmCliMax* w = Open(TrendFile, 1, true);
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_EQ(hits(), 6);
  // The window's refresh asks for all six lists again, making 12 in all.
  w->BitBtn1()->click();
  EXPECT_TRUE(qvtest::WaitFor([&] { return hits() == 12 && !fetch->Busy(); }));
}

// A failed download shows the last good copy, and the title says since when it is old
// and why; without a copy the memo stays empty. The old copy stays as it was.
TEST_F(ReportWindow, NotFoundOrUnreachableShowsTheLastGoodCopyAndSaysSinceWhen) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    const char* why;
  };
  // Three failures, each run with a local copy and without one: six runs in all.
  const std::vector<Case> cases = {
      {"404",
       [this] {
         HttpRoute missing;
         missing.status = 404;
         http_.Serve("/ita/images/missing.txt", missing);
       },
       "file non disponibile sul server, HTTP 404"},
      {"unreachable", [] { qv::CurProfile.BaseUrl = "http://127.0.0.1:1/"; }, "server non raggiungibile"},
      {"cut",
       [this] {
         http_.Serve("/ita/images/missing.txt", Body(std::string(4000, 'x'), HttpRoute::Fault::ShortBody));
       },
       "trasferimento interrotto"},
  };
  // The local copy sits in DownloadDir under the report's own name.
  const std::filesystem::path copy = std::filesystem::path(qv::DownloadDir) / "missing.txt";
  // The copy is dated 50 minutes ago, cut to whole seconds to match the format. The date appears
  // only when that time falls on another day: at 00:20, for example, the copy is from 23:30 the
  // day before and uses "dd/mm hh:nn:ss".
  const auto written = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now() - std::chrono::minutes(50));
  const qv::DateTime writtenAt = qv::FromTimePoint(written);
  const std::string since =
      qv::FormatDateTime(qv::DateOf(writtenAt) == qv::DateOf(qv::Now()) ? "hh:nn:ss" : "dd/mm hh:nn:ss", writtenAt);
  for (const bool withCopy : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (withCopy ? " with a copy" : " without a copy"));
      std::filesystem::remove(copy);
      if (withCopy) {
        qvtest::TempAppPath::WriteFile(copy, "old report");
        // The file's modification time becomes "written", which is the time the title must name.
        std::filesystem::last_write_time(copy, std::chrono::file_clock::from_sys(written));
      }
      c.prepare();
      TfrmCliMax* w = Open("missing.txt", 0, false);
      ASSERT_TRUE(WaitIdle(w));
      EXPECT_EQ(Memo(w), withCopy ? "old report" : "");
      const std::string stale =
          withCopy ? "Dati non aggiornati dalle " + since + " (" + c.why + ")" : std::string("Nessun dato dal server (") + c.why + ")";
      EXPECT_EQ(w->windowTitle().toStdString(), std::string(TrendTitle) + " [10:00:00] - " + stale);
      if (withCopy) { EXPECT_EQ(qvtest::TempAppPath::ReadFile(copy), "old report"); }
      delete w;
      // Puts back the base URL that the unreachable case changed.
      qv::CurProfile.BaseUrl = http_.Url("/");
    }
}

// A report that comes but does not read whole (cut inside a line, the beginning of the
// report shown, far too large) replaces neither the copy nor the memo; the line beside the
// refresh button says since when, painted in a colour of its own, until a report reads.
TEST_F(ReportWindow, AReportThatDoesNotReadKeepsTheOneShownAndSaysSinceWhen) {
  // A good report is read first. Then three bad answers must each leave both the memo and the
  // local copy as they were. Each time, lblStato must start with "Dati non aggiornati dalle " and
  // contain " (file non leggibile)".
  const std::string path = "/ita/images/AccCumulateClimax.txt";
  const std::string good = "CLIMAX\r\nFDAX  +1,25   Climax acquisto\r\n";
  http_.Serve(path, Body(good));
  TfrmCliMax* w = Open("AccCumulateClimax.txt", 0, false);
  w->resize(600, 300);
  ASSERT_TRUE(WaitIdle(w));
  ASSERT_EQ(Memo(w), "CLIMAX\nFDAX  +1,25   Climax acquisto\n");
  EXPECT_EQ(w->lblStato()->text(), "");
  const auto local = std::filesystem::path(qv::DownloadDir) / "AccCumulateClimax.txt";
  std::string large;
  while (large.size() <= (4u << 20)) large += "FDAX  +1,25   Climax acquisto\r\n";
  // The first answer drops the last nine bytes of the good report, so its second line ends without
  // its CRLF.
  const std::pair<const char*, std::string> answers[] = {
      {"CutInsideALine", good.substr(0, good.size() - 9)},
      {"TheBeginningOfTheReportShown", "CLIMAX\r\n"},
      {"FarTooLarge", large},
  };
  for (const auto& [name, body] : answers) {
    SCOPED_TRACE(name);
    http_.Serve(path, Body(body));
    w->BitBtn1()->click();
    ASSERT_TRUE(WaitIdle(w));
    EXPECT_EQ(Memo(w), "CLIMAX\nFDAX  +1,25   Climax acquisto\n") << "the report shown stays";
    EXPECT_EQ(qvtest::TempAppPath::ReadFile(local), good) << "its copy, byte for byte";
    const std::string said = w->lblStato()->text().toStdString();
    // rfind with position 0 returns 0 only when the text starts with the prefix.
    EXPECT_EQ(said.rfind("Dati non aggiornati dalle ", 0), 0u) << said;
    EXPECT_NE(said.find(" (file non leggibile)"), std::string::npos) << said;
  }
  // What is painted: the text in its own colour, unlike the window's ground.
  qvtest::Pump(std::chrono::milliseconds(50));
  const QImage label = w->lblStato()->grab().toImage();
  // The bottom-right pixel is taken as the ground. A pixel counts as red ink when it differs from
  // the ground and its red exceeds both green and blue by more than 60.
  const QRgb ground = label.pixel(label.width() - 1, label.height() - 1);
  int inked = 0;
  for (int y = 0; y < label.height(); ++y)
    for (int x = 0; x < label.width(); ++x) {
      const QColor c = label.pixelColor(x, y);
      if (c.rgb() != ground && c.red() > c.green() + 60 && c.red() > c.blue() + 60) ++inked;
    }
  EXPECT_GT(inked, 20) << "the status painted in red on the window's ground";

  // A report that reads in full replaces the memo and empties the status line.
  http_.Serve(path, Body("CLIMAX 2\r\n"));
  w->BitBtn1()->click();
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_EQ(Memo(w), "CLIMAX 2\n");
  EXPECT_EQ(w->lblStato()->text(), "") << "a report read: nothing old to say";
}

// StallBefore holds the answer back. Once the server has seen the request, the window is closed;
// watch turning null shows the close deletes it. It must still be null after 200 ms of pumping.
TEST_F(ReportWindow, AWindowClosedMidDownloadGetsNothing) {
  http_.Serve(TrendPath, Body("late", HttpRoute::Fault::StallBefore));
  TfrmCliMax* w = Open(TrendFile, 0, false);
  ASSERT_TRUE(qvtest::WaitFor([&] { return http_.Hits(TrendPath) > 0; }));
  QPointer<TfrmCliMax> watch = w;
  w->close();
  ASSERT_TRUE(qvtest::WaitFor([&] { return watch.isNull(); }));
  qvtest::Pump(std::chrono::milliseconds(200));
  EXPECT_TRUE(watch.isNull());
}

// Adds a shown main window set as frmMain, with its profile timer stopped. TearDown deletes the
// report windows, then the main window, then delivers deferred deletes, so no object scheduled for
// deletion outlives the test.
class ReportMenus : public ReportWindow {
 protected:
  void SetUp() override {
    ReportWindow::SetUp();
    main_ = std::make_unique<qv::TfrmMain>();
    qv::frmMain = main_.get();
    main_->show();
    main_->Services()->tmrShowProfile().stop();
  }
  void TearDown() override {
    ReportWindow::TearDown();
    main_.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The report windows opened by menu commands, found as children of the main window.
  std::vector<TfrmCliMax*> Reports() const {
    const QList<TfrmCliMax*> found = main_->findChildren<TfrmCliMax*>();
    return {found.begin(), found.end()};
  }
  std::unique_ptr<qv::TfrmMain> main_;
};

// Each menu command must add exactly one report window, on top and visible. The climax reports
// have no schedule, so neither timer runs. The trend report uses Acc30Info's 300 s period (300000
// ms) and the history report uses Acc30Info2's 600 s (600000 ms).
TEST_F(ReportMenus, EachCommandOpensAReportWindowOfItsOwn) {
  http_.Serve("/ita/images/AccCumulateClimax.txt", Body("CLIMAX\r\n"));
  http_.Serve("/ita/images/Acc30_analisi.txt", Body("STORICO\r\n"));
  qv::Acc30Info.Period = 300;
  qv::Acc30Info.Intervals = {Window(9, 30, 11, 0)};
  qv::Acc30Info2.Period = 600;
  qv::Acc30Info2.Intervals = {Window(9, 30, 11, 0)};
  struct Case {
    const char* item;
    const char* title;
    const char* text;
    int updateMs;  // -1: no schedule
  };
  const Case cases[] = {
      {"mnuanaCliMax", "Climax delle accelerazioni 120 e 10 secondi", "CLIMAX\n", -1},
      {"mnuVisClimax", "Climax delle accelerazioni 120 e 10 secondi", "CLIMAX\n", -1},
      {"mnuAccTendenziale", "Accelerazione Tendenziale 30 minuti.", "ACC 30\nFDAX  +12\n", 300000},
      {"mnuAccTendenziale_Analisi_Default", "Acc 30 confronto storico.", "STORICO\n", 600000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    QAction* item = main_->findChild<QAction*>(c.item);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    // Counted before triggering, so exactly one new window per command is asserted.
    const std::size_t before = Reports().size();
    item->trigger();
    const std::vector<TfrmCliMax*> reports = Reports();
    ASSERT_EQ(reports.size(), before + 1);
    TfrmCliMax* w = reports.back();
    ASSERT_TRUE(WaitIdle(w));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Memo(w), c.text);
    EXPECT_EQ(w->windowTitle().toStdString(), std::string(c.title) + " [10:00:00]");
    EXPECT_EQ(w->TmrCheckTime()->isActive(), c.updateMs > 0);
    EXPECT_EQ(w->TmrUpdate()->isActive(), c.updateMs > 0);
    if (c.updateMs > 0) {
      EXPECT_EQ(w->TmrUpdate()->interval(), c.updateMs);
    }
  }
}

}  // namespace
