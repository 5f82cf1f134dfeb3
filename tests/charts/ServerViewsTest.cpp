// The statistics text and the tick-by-tick pictures against the scripted analysis server:
// the default day, the tabs from the future list, a missing or broken picture, a text
// the server no longer has, and the bad answers each frame must outlive.

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "ChartStyles.h"
#include "ChartTestKit.h"
#include "FrameServices.h"
#include "ServerTestKit.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TfraG30Statistiche.h"
#include "TfraGAccTbT.h"
#include "dispatch/SelectedGraph.h"
#include "support/TimeBudget.h"

namespace {

using qv::EncodeDateTime;
using qv::TfraG30Statistiche;
using qv::TfraGAccTbT;
using qvtest::HostWindow;
using qvtest::HttpRoute;
using Fault = HttpRoute::Fault;

// Fixture for the tests below: the scripted HTTP server comes from ServerTest, and the engine
// reads its time from clock_, so a frame's "today" is whatever a test puts in clock_.now before
// the frame is made.
class ServerViews : public qvtest::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // The clock is installed only after the base SetUp, and clock_ must outlive every frame held
    // in frames_.
    qv::InstallEngineServices({&clock_});
  }
  void TearDown() override {
    // The frames are destroyed first, while the clock they were built with is still installed;
    // only then are the engine services emptied.
    frames_.clear();
    qv::InstallEngineServices({});
  }
  template <class T>
  T* New(qv::GStyle style, const std::string& code = "") {
    T* f = qvtest::NewServerFrame<T>(host_, style, code);
    frames_.emplace_back(f);
    return f;
  }
  // Runs one download and returns its result. It connects to RunFinished before calling start, so
  // a run that ends at once is still seen. It then turns the event loop for up to 8000 ms and
  // disconnects before the captured outcome goes out of scope. A run that never ends fails the
  // test and returns false through value_or.
  static bool RunOnce(qv::TServerDownload* d, const std::function<void()>& start) {
    std::optional<bool> outcome;
    auto c = QObject::connect(d, &qv::TServerDownload::RunFinished, [&](bool ok) { outcome = ok; });
    start();
    const bool ended = qvtest::WaitFor([&] { return outcome.has_value(); }, 8000);
    QObject::disconnect(c);
    EXPECT_TRUE(ended);
    return outcome.value_or(false);
  }
  // Every file the frames fetch lies under /ita/AccCum/ on the test server, so a route takes the
  // bare file name, for example "FDAX_acc30statistiche.txt".
  void ServeText(const std::string& name, HttpRoute r) { http_.Serve("/ita/AccCum/" + name, std::move(r)); }

  qvtest::TTestClock clock_;
  HostWindow host_;
  // Owns every frame made by New. It is cleared first in TearDown.
  std::vector<std::unique_ptr<qv::TfraGBase>> frames_;
};

// Each case sets the clock, opens a fresh tick-by-tick frame and checks that one chosen day shows
// in DayText, the date editor, the window title and the saved settings. In every case that day is
// earlier than the clock's own day.
TEST_F(ServerViews, DefaultDayOfTheTickByTickPictures) {
  struct DayCase {
    const char* name;
    qv::DateTime now;
    const char* day;
  };
  // The Saturday case sits one second past midnight, at the very start of the day, and still
  // expects an earlier day.
  const std::vector<DayCase> cases = {
      {"Monday", EncodeDateTime(2026, 12, 14, 9, 0, 0, 0), "20261212"},
      {"Sunday", EncodeDateTime(2026, 12, 13, 9, 0, 0, 0), "20261211"},
      {"Tuesday", EncodeDateTime(2026, 12, 15, 9, 0, 0, 0), "20261214"},
      {"Saturday", EncodeDateTime(2026, 12, 12, 0, 0, 1, 0), "20261211"},
  };
  for (const DayCase& c : cases) {
    SCOPED_TRACE(c.name);
    clock_.now = c.now;
    auto* f = New<TfraGAccTbT>(qv::ACCTBT);
    // LoadHistory with an empty symbol is what fixes the day that the checks below read.
    f->LoadHistory({});
    EXPECT_EQ(f->DayText, c.day);
    EXPECT_EQ(f->dtDate->date().toString("yyyyMMdd").toStdString(), c.day);
    EXPECT_EQ(host_.windowTitle().toStdString(), std::string("Accelerazione Tick By Tick [") + c.day + "]");
    // SaveSettings copies the shown day into the frame's Info as AccTbTDate.
    f->SaveSettings();
    EXPECT_EQ(f->Info().AccTbTDate, c.day);
  }
}

TEST_F(ServerViews, TabsFromTheFutureListAndOnePictureEach) {
  clock_.now = EncodeDateTime(2026, 12, 15, 9, 0, 0, 0);
  // Tab numbers 1 .. N once each, names once each; the others are left out.
  qv::TbTFutureList = {{"FESX", 2}, {"FDAX", 1}, {"FIB", 3}, {"FGBL", 9}, {"FDAX", 4}, {"NQ", 3}, {"ES", 0}};
  // Three pictures for the default day: a valid 40x30 GIF, a missing file (404) and a body that
  // begins like a GIF but is not one. Tabs 0, 1 and 2 show these three outcomes.
  ServeText("FDAX20261214.gif", {.body = qvtest::MakeGif(40, 30)});
  ServeText("FESX20261214.gif", {.status = 404});
  ServeText("FIB20261214.gif", {.body = "GIF89a this is not a picture"});
  auto* f = New<TfraGAccTbT>(qv::ACCTBT);
  // Building the view hides the host's toolbar and keeps FDAX (1), FESX (2) and FIB (3), ordered
  // by tab number. FGBL (9), the second FDAX (4), NQ (a second 3) and ES (0) are dropped.
  f->ApplyViewSettings();
  EXPECT_FALSE(host_.ToolBarVisible());
  ASSERT_EQ(f->PageControl->count(), 3);
  EXPECT_EQ(f->PageControl->tabText(0), "FDAX");
  EXPECT_EQ(f->PageControl->tabText(1), "FESX");
  EXPECT_EQ(f->PageControl->tabText(2), "FIB");
  // A second ApplyViewSettings must not add the tabs again.
  f->ApplyViewSettings();
  EXPECT_EQ(f->PageControl->count(), 3) << "the tabs are built once";
  f->LoadHistory({});
  // The run reports false because not every picture came, yet the one good picture is still shown.
  EXPECT_FALSE(RunOnce(f->Download(), [&] { f->DownloadAndReadFromHTTP(); }));
  ASSERT_NE(f->TabImage(0), nullptr);
  EXPECT_EQ(f->TabImage(0)->pixmap().size(), QSize(40, 30));
  EXPECT_TRUE(f->TabImage(1)->pixmap().isNull()) << "missing on the server";
  EXPECT_TRUE(f->TabImage(2)->pixmap().isNull()) << "not a GIF";
  // The day panel stays usable after a partial failure.
  EXPECT_TRUE(f->pnlChangeDate->isEnabled());
  // Not every picture came: the status says why, and since when what is shown is old.
  EXPECT_EQ(f->StatusBar()->Text(1).rfind("Dati non aggiornati dalle ", 0), 0u) << f->StatusBar()->Text(1);
  // The reason given at the end of the status is that of the missing file.
  EXPECT_TRUE(f->StatusBar()->Text(1).ends_with(" (file non disponibile sul server, HTTP 404)")) << f->StatusBar()->Text(1);
  // After the run, the timer is armed again with the frame's regular period.
  EXPECT_EQ(f->Download()->Timer()->interval(), TfraGAccTbT::PeriodMs);
  EXPECT_TRUE(f->Download()->Timer()->isActive());

  // A picked day is shown when the button is pressed; a day without pictures empties
  // every tab.
  f->dtDate->setDate(QDate(2026, 12, 1));
  EXPECT_EQ(f->DayText, "20261214") << "picking alone changes nothing";
  // Pressing the button downloads the picked day; no route serves that day, so the run fails.
  EXPECT_FALSE(RunOnce(f->Download(), [&] { f->BitBtn1->click(); }));
  EXPECT_EQ(f->DayText, "20261201");
  // Exactly one request goes out for the new day's FDAX picture, and the old picture is cleared
  // rather than kept.
  EXPECT_EQ(http_.Hits("/ita/AccCum/FDAX20261201.gif"), 1);
  EXPECT_TRUE(f->TabImage(0)->pixmap().isNull());
  EXPECT_EQ(host_.windowTitle(), "Accelerazione Tick By Tick [20261201]");
}

// A frame built from a context of its own shows that context's lists and modes, whatever
// the program's say.
TEST_F(ServerViews, AFrameShowsItsContextsListsAndModesNotTheProgramsOnes) {
  clock_.now = EncodeDateTime(2026, 12, 15, 9, 0, 0, 0);
  qv::TbTFutureList = {{"FDAX", 1}};
  qv::AccumulateList = {{"prog", "Programma"}, {"prog2", "Programma 2"}};
  const std::vector<qv::TNamedId> futures = {{"NQ", 2}, {"ES", 1}};
  const std::vector<qv::TAccumulateDynamic> configurations = {{"a", "Primo"}, {"b", "Secondo"}};
  // This context's pictures come from /own/ on the same server instead of /ita/AccCum/.
  const std::string images = http_.Url("/own/");
  // The program's FDAX picture is served too, so its zero hits at the end show that the context's
  // list replaced the program's list.
  ServeText("FDAX20261214.gif", {.body = qvtest::MakeGif(10, 10)});
  http_.Serve("/own/ES20261214.gif", {.body = qvtest::MakeGif(40, 30)});
  http_.Serve("/own/NQ20261214.gif", {.body = qvtest::MakeGif(20, 15)});
  qv::TFrameContext context = qvtest::TestContext();
  context.ServerLists.TbTFutures = &futures;
  context.ServerLists.ImagesUrl = &images;
  context.ServerLists.Accumulate = &configurations;
  // BrandHidden returning true leaves status field 0 empty.
  context.BrandHidden = [] { return true; };

  // The frame is made with CreateFrame and this context instead of New, but it is still put in
  // frames_ for teardown. SetChartWindow then attaches it to the host.
  auto* f = qv::CreateFrame<TfraGAccTbT>(&host_, qv::ACCTBT, context);
  frames_.emplace_back(f);
  f->SetChartWindow(&host_);
  f->ApplyViewSettings();
  // Tabs follow the tab numbers: ES (1) before NQ (2).
  ASSERT_EQ(f->PageControl->count(), 2);
  EXPECT_EQ(f->PageControl->tabText(0), "ES");
  EXPECT_EQ(f->PageControl->tabText(1), "NQ");
  f->LoadHistory({});
  // Both pictures arrive, so this time the run reports true.
  EXPECT_TRUE(RunOnce(f->Download(), [&] { f->DownloadAndReadFromHTTP(); }));
  EXPECT_EQ(f->TabImage(0)->pixmap().size(), QSize(40, 30));
  EXPECT_EQ(f->TabImage(1)->pixmap().size(), QSize(20, 15));
  EXPECT_EQ(http_.Hits("/ita/AccCum/FDAX20261214.gif"), 0);
  EXPECT_EQ(f->StatusBar()->Text(0), "") << "no brand in this context";

  // The program's own context, beside it: its futures and its brand.
  auto* program = New<TfraGAccTbT>(qv::ACCTBT);
  program->ApplyViewSettings();
  ASSERT_EQ(program->PageControl->count(), 1);
  EXPECT_EQ(program->PageControl->tabText(0), "FDAX");
  EXPECT_NE(program->StatusBar()->Text(0), "");

  // A window's caption names the configuration of the context it is opened in.
  qv::TSelectedGraph request;
  // With AccCumulatID 1 the caption is the second entry of whichever accumulate list the context
  // holds: "Secondo" from this context's list, "Programma 2" from the program's list.
  request.Style = qv::ACCCUM_8GG;
  request.Info.AccCumulatID = 1;
  EXPECT_EQ(qv::ChartCaption(request, context), "Secondo");
  EXPECT_EQ(qv::ChartCaption(request, qvtest::TestContext()), "Programma 2");
}

// With no tabs, the run still succeeds, sends no HTTP request at all and leaves status field 1
// empty.
TEST_F(ServerViews, AnEmptyFutureListGivesNoTabsAndRunsOnlyTheStatus) {
  auto* f = New<TfraGAccTbT>(qv::ACCTBT);
  f->ApplyViewSettings();
  f->LoadHistory({});
  EXPECT_EQ(f->PageControl->count(), 0);
  EXPECT_TRUE(RunOnce(f->Download(), [&] { f->DownloadAndReadFromHTTP(); }));
  EXPECT_TRUE(http_.Requests().empty());
  EXPECT_EQ(f->StatusBar()->Text(1), "");
}

TEST_F(ServerViews, StatisticsKeepTheirTextWhenTheServerNoLongerHasIt) {
  // The CRLF line ends in the file become LF in the editor, as the wait below expects.
  ServeText("FDAX_acc30statistiche.txt", {.body = "Acc30 FDAX\r\nriga due\r\n"});
  ServeText("FESX_acc30statistiche.txt", {.body = "Acc30 FESX\r\n"});
  auto* a = New<TfraG30Statistiche>(qv::STATISTICHE_ACC30, "FDAX");
  auto* b = New<TfraG30Statistiche>(qv::STATISTICHE_ACC30, "FESX");
  // The statistics frame hides its chart and shows its text in a read-only editor that does not
  // wrap lines.
  EXPECT_TRUE(a->Chart()->isHidden());
  EXPECT_TRUE(a->memoStatistiche->isReadOnly());
  EXPECT_EQ(a->memoStatistiche->lineWrapMode(), QPlainTextEdit::NoWrap);
  a->LoadHistory({});
  b->LoadHistory({});
  // LoadHistory starts both downloads; the wait ends once both editors hold their converted text.
  ASSERT_TRUE(qvtest::WaitFor([&] {
    return a->memoStatistiche->toPlainText() == "Acc30 FDAX\nriga due\n" && b->memoStatistiche->toPlainText() == "Acc30 FESX\n";
  }));
  EXPECT_EQ(a->Download()->Timer()->interval(), TfraG30Statistiche::PeriodMs);
  EXPECT_TRUE(a->Download()->Timer()->isActive());

  struct GoneCase {
    const char* name;
    HttpRoute route;
  };
  // Each case replaces the FDAX route with a bad answer: a 404, an empty body, a body cut short, 4
  // MiB of generated bytes (4 << 20) and a stall before the answer.
  const std::vector<GoneCase> cases = {
      {"NotFound", {.status = 404}},
      {"EmptyFile", {.body = ""}},
      {"TruncatedBody", {.body = std::string(4000, 'x'), .fault = Fault::ShortBody}},
      {"HugeBody", {.generatedBytes = 4 << 20}},
      {"TimeOut", {.body = "x", .fault = Fault::StallBefore}},
  };
  for (const GoneCase& c : cases) {
    SCOPED_TRACE(c.name);
    ServeText("FDAX_acc30statistiche.txt", c.route);
    // LongestPause measures the longest gap in the GUI loop during the run. The gap must stay
    // under the budget even for the stall and the huge body.
    qvtest::LongestPause pause;
    // The run's result is not checked; the test only checks what the frame keeps after it.
    RunOnce(a->Download(), [&] { a->DownloadAndReadFromHTTP(); });
    EXPECT_LT(pause.Ms(), qvtest::BudgetMs(500)) << "the GUI loop keeps turning";
    EXPECT_EQ(a->memoStatistiche->toPlainText(), "Acc30 FDAX\nriga due\n");
    // The text is old: the status says since when; an empty file is refused as unreadable.
    EXPECT_EQ(a->StatusBar()->Text(1).rfind("Dati non aggiornati dalle ", 0), 0u) << a->StatusBar()->Text(1);
    // Only the empty file has its reason checked in the status.
    if (std::string(c.name) == "EmptyFile") {
      EXPECT_NE(a->StatusBar()->Text(1).find(" (file non leggibile)"), std::string::npos) << a->StatusBar()->Text(1);
    }
    EXPECT_EQ(a->Download()->Timer()->interval(), TfraG30Statistiche::PeriodMs) << "the next run ten minutes later";
  }
  // Each window keeps fetching its own symbol's file.
  const int fesx = http_.Hits("/ita/AccCum/FESX_acc30statistiche.txt");
  ServeText("FESX_acc30statistiche.txt", {.body = "nuovo FESX\r\n"});
  RunOnce(b->Download(), [&] { b->DownloadAndReadFromHTTP(); });
  EXPECT_EQ(http_.Hits("/ita/AccCum/FESX_acc30statistiche.txt"), fesx + 1);
  EXPECT_EQ(b->memoStatistiche->toPlainText(), "nuovo FESX\n");
  EXPECT_EQ(a->memoStatistiche->toPlainText(), "Acc30 FDAX\nriga due\n");
  // A statistics frame has no day, so the saved AccTbTDate is empty.
  a->SaveSettings();
  EXPECT_EQ(a->Info().AccTbTDate, "");
}

// Both routes drop the connection and both periods are cut to 300 ms. Three hits per file within
// 8000 ms show that each frame keeps retrying on its own timer after failures.
TEST_F(ServerViews, ShortPeriodsRunAgainOnePeriodAfterAFailure) {
  qv::TbTFutureList = {{"FDAX", 1}};
  ServeText("FDAX20261214.gif", {.body = "x", .fault = Fault::Drop});
  ServeText("FDAX_acc30statistiche.txt", {.body = "x", .fault = Fault::Drop});
  clock_.now = EncodeDateTime(2026, 12, 15, 9, 0, 0, 0);
  auto* t = New<TfraGAccTbT>(qv::ACCTBT);
  auto* s = New<TfraG30Statistiche>(qv::STATISTICHE_ACC30, "FDAX");
  t->ApplyViewSettings();
  // The period is lowered after ApplyViewSettings and before LoadHistory starts the first run.
  for (qv::TServerDownload* d : {t->Download(), s->Download()}) d->PeriodMs = 300;
  t->LoadHistory({});
  s->LoadHistory({});
  ASSERT_TRUE(qvtest::WaitFor([&] {
    return http_.Hits("/ita/AccCum/FDAX20261214.gif") >= 3 && http_.Hits("/ita/AccCum/FDAX_acc30statistiche.txt") >= 3;
  }, 8000));
  // No picture ever arrived, so the tab stays empty.
  EXPECT_TRUE(t->TabImage(0)->pixmap().isNull());
}

}  // namespace
