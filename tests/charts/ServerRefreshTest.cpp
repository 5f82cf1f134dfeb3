// What a trader sees of the server charts' refresh: the refresh button of the radar and
// percentile charts leaves the reload countdown alone, every server chart whose reload
// fails keeps its drawing and says since when its data are old, and the buttons of the
// cumulative profiles and the ten-session profile stand at the bottom left while the
// chart fills the window.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <qcustomplot.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChartStyles.h"
#include "ChartTestKit.h"
#include "FrameServices.h"
#include "ServerTestKit.h"
#include "TChart.h"
#include "TColouredLine.h"
#include "TFrameStatusBar.h"
#include "TRadarPlot.h"
#include "TfraG30Statistiche.h"
#include "TfraGAccCumulate8gg.h"
#include "TfraGFiltri1Minuto.h"
#include "TfraGHeatMapGIF.h"
#include "TfraGIst10.h"
#include "TfraGPercentili.h"
#include "TfraGRadar.h"
#include "TServerDownload.h"
#include "dispatch/SelectedGraph.h"
#include "TestFrameContext.h"
#include "support/PaintedPixels.h"
#include "support/TestFiles.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace {

using qvtest::HttpRoute;
using Fault = HttpRoute::Fault;

// Each test runs against a test clock set to 10:30:12 on 15 December 2026, installed as the
// engine's clock through InstallEngineServices.
class ServerRefresh : public qvtest::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    qv::InstallEngineServices({&clock_});
    clock_.now = qv::EncodeDateTime(2026, 12, 15, 10, 30, 12, 0);
  }
  void TearDown() override {
    // Frames are destroyed first, while the test clock is still installed; the services are
    // emptied after.
    frames_.clear();
    qv::InstallEngineServices({});
  }

 public:
  // Builds a server frame for FDAX on host_ and gives frames_ ownership of it, so clearing frames_
  // deletes every frame a test opened.
  template <class T>
  T* New(qv::GStyle style) {
    T* f = qvtest::NewServerFrame<T>(host_, style, "FDAX");
    frames_.emplace_back(f);
    return f;
  }
  // Every run in these tests is started through start and awaited on its step by AwaitRun.
  static void Run(qv::TServerDownload& step, const std::function<void()>& start) { qvtest::AwaitRun(step, start); }
  // The whole trace file as text; tests keep its earlier length to look only at what a run added.
  static std::string Trace() { return qvtest::ReadFile(qv::TraceFilePath()); }

  qvtest::TTestClock clock_;
  qvtest::HostWindow host_;
  // Declared last, so at destruction the frames go before host_ and clock_ even without TearDown.
  std::vector<std::unique_ptr<qv::TfraGBase>> frames_;
};

// A frame of the table: how it is opened, reloaded by the user, and what it shows.
struct RefreshCase {
  const char* name;
  std::string path;  // the file on the server
  std::string good;  // a body it draws
  // Creates the frame through the fixture's New, so the fixture owns it, and starts its first
  // load.
  std::function<qv::TfraGBase*(ServerRefresh&)> open;
  // The download whose RunFinished the tests await and whose LastSuccess dates the stale notice.
  std::function<qv::TServerDownload*(qv::TfraGBase*)> step;
  // What the user does to reload: the refresh button, or for the statistics a direct download.
  std::function<void(qv::TfraGBase*)> refresh;
  std::function<std::string(qv::TfraGBase*)> drawing;  // a fingerprint of what is shown
  std::function<std::string(qv::TfraGBase*)> stale;    // where it says the data are old
};

// Two CRLF-ended lines of pipe-separated fields that the percentile chart draws.
std::string PercentBody() { return "12/12/2026|10:00|5000|40|45|50|55|20\r\n12/12/2026|10:01|5001|41|46|51|56|21\r\n"; }

// Six cases; each lambda casts the TfraGBase back to the type its open created, which holds
// because each case's functions are only ever given the frame from that case's open.
std::vector<RefreshCase> Frames() {
  using P = qv::TfraGPercentili;
  using R = qv::TfraGRadar;
  using H = qv::TfraGHeatMapGIF;
  using S = qv::TfraG30Statistiche;
  using A = qv::TfraGAccCumulate8gg;
  using F = qv::TfraGFiltri1Minuto;
  // Captured by value in every open lambda, so the cases stay usable after this function returns.
  qv::TRecSymbol fdax;
  fdax.CodDB = "FDAX";
  return {
      {"Percentile", "/Analisi1minuto/FDAX_acc30.txt", PercentBody(),
       [fdax](ServerRefresh& t) -> qv::TfraGBase* {
         auto* f = t.template New<P>(qv::PERCENTILI);
         f->LoadHistory(fdax);
         return f;
       },
       [](qv::TfraGBase* f) { return static_cast<P*>(f)->Download(); },
       [](qv::TfraGBase* f) { static_cast<P*>(f)->BitBtn1Click(); },
       [](qv::TfraGBase* f) { return std::to_string(static_cast<P*>(f)->Series1->Count()); },
       [](qv::TfraGBase* f) {
         auto* p = static_cast<P*>(f);
         // isVisibleTo asks about visibility within the frame, so a notice counts even while the
         // frame itself is not shown; a hidden notice reads as no notice.
         return p->stStale->isVisibleTo(p) ? p->stStale->text().toStdString() : std::string();
       }},
      {"Radar", "/Analisi1minuto/FDAX_radar.txt", "x|1|y|10|20|30|40|50\r\nfine\r\n",
       [fdax](ServerRefresh& t) -> qv::TfraGBase* {
         auto* f = t.template New<R>(qv::CINQUE_DIM_RADAR);
         f->LoadHistory(fdax);
         return f;
       },
       [](qv::TfraGBase* f) { return static_cast<R*>(f)->Download(); },
       [](qv::TfraGBase* f) { static_cast<R*>(f)->BitBtn1Click(); },
       [](qv::TfraGBase* f) { return std::to_string(static_cast<R*>(f)->Series[0]->Points().size()); },
       [](qv::TfraGBase* f) {
         auto* r = static_cast<R*>(f);
         return r->stStale->isVisibleTo(r) ? r->stStale->text().toStdString() : std::string();
       }},
      {"HeatMap", "/ita/AccCum/heatmap.gif", qvtest::MakeGif(30, 20),
       [fdax](ServerRefresh& t) -> qv::TfraGBase* {
         auto* f = t.template New<H>(qv::HEATMAP);
         f->LoadHistory(fdax);
         return f;
       },
       [](qv::TfraGBase* f) { return static_cast<H*>(f)->Download(); },
       [](qv::TfraGBase* f) { static_cast<H*>(f)->BitBtn1Click(); },
       // The picture of a failed run is cleared (the browser view keeps it); the status says why.
       [](qv::TfraGBase* f) { return std::to_string(static_cast<H*>(f)->WebBrowser->pixmap().width()); },
       [](qv::TfraGBase* f) { return f->StatusBar()->Text(1); }},
      {"Statistics", "/ita/AccCum/FDAX_acc30statistiche.txt", "Acc30\r\n",
       [fdax](ServerRefresh& t) -> qv::TfraGBase* {
         auto* f = t.template New<S>(qv::STATISTICHE_ACC30);
         f->LoadHistory(fdax);
         return f;
       },
       [](qv::TfraGBase* f) { return static_cast<S*>(f)->Download(); },
       [](qv::TfraGBase* f) { static_cast<S*>(f)->DownloadAndReadFromHTTP(); },
       [](qv::TfraGBase* f) { return static_cast<S*>(f)->memoStatistiche->toPlainText().toStdString(); },
       [](qv::TfraGBase* f) { return f->StatusBar()->Text(1); }},
      {"CumulativeProfiles", "/ita/AccCum/1_acc9.txt", "5000|x|10|\r\n5010|x|12|L\r\nstamp\r\nProfilo FDAX\r\n",
       [fdax](ServerRefresh& t) -> qv::TfraGBase* {
         // The global lists are set before the frame is created, on every open.
         qv::AccumulateList = {{"acc9", "Nove prodotti"}};
         qv::AccProductList = {{"FDAX", 1}};
         auto* f = t.template New<A>(qv::ACCCUM_8GG);
         f->LoadHistory(fdax);
         return f;
       },
       [](qv::TfraGBase* f) { return static_cast<A*>(f)->ProfileDownload(); },
       [](qv::TfraGBase* f) { static_cast<A*>(f)->BitBtn1Click(); },
       [](qv::TfraGBase* f) { return std::to_string(static_cast<A*>(f)->ProfileBars(0)->data()->size()); },
       [](qv::TfraGBase* f) { return f->StatusBar()->Text(1); }},
      {"SignalList", "/Analisi1minuto/test_filtri_vol1minuto.txt", "15/1210:00:00|ES|3|segnale\r\n",
       [fdax](ServerRefresh& t) -> qv::TfraGBase* {
         auto* f = t.template New<F>(qv::FILTRI_VOL_1_MINUTO);
         f->LoadHistory(fdax);
         // The signal list's first run is also started by pressing its refresh button.
         f->btnRefreshClick();
         return f;
       },
       [](qv::TfraGBase* f) { return static_cast<F*>(f)->Download(); },
       [](qv::TfraGBase* f) { static_cast<F*>(f)->btnRefreshClick(); },
       [](qv::TfraGBase* f) { return static_cast<F*>(f)->RC->toPlainText().toStdString(); },
       [](qv::TfraGBase* f) { return f->StatusBar()->Text(1); }},
  };
}

TEST_F(ServerRefresh, AFailedReloadKeepsTheDrawingAndSaysSinceWhen) {
  qvtest::DotDecimalLocale locale;
  qv::CurProfile.AL_FiltriVolumi1MinutoEnable = false;
  for (const RefreshCase& c : Frames()) {
    SCOPED_TRACE(c.name);
    http_.Serve(c.path, {.body = c.good});
    qv::TfraGBase* f = nullptr;
    bool ended = false;
    f = c.open(*this);
    qv::TServerDownload* step = c.step(f);
    // ended is set when the first run ends, whatever its result; the good copy must then have made
    // LastSuccess set.
    auto con = QObject::connect(step, &qv::TServerDownload::RunFinished, [&](bool) { ended = true; });
    ASSERT_TRUE(qvtest::WaitFor([&] { return ended; }));
    QObject::disconnect(con);
    const std::string drawn = c.drawing(f);
    EXPECT_EQ(c.stale(f).find("Dati non aggiornati"), std::string::npos);
    ASSERT_TRUE(step->LastSuccess());
    // The time of the first good run in hh:nn:ss: had it been at 10:30:12, each failure's notice
    // must begin "Dati non aggiornati dalle 10:30:12 (".
    const std::string since = qv::FormatDateTime("hh:nn:ss", *step->LastSuccess());
    // Two failures in a row, a 404 and a dropped connection; the second must still give the time
    // of the good run, not that of the first failure.
    for (const HttpRoute& down : {HttpRoute{.status = 404}, HttpRoute{.fault = Fault::Drop}}) {
      http_.Serve(c.path, down);
      Run(*step, [&] { c.refresh(f); });
      // The heat map is left out here, as its shown picture changes on a failed run.
      if (std::string(c.name) != "HeatMap") { EXPECT_EQ(c.drawing(f), drawn) << "the drawing stays"; }
      EXPECT_EQ(c.stale(f).rfind("Dati non aggiornati dalle " + since + " (", 0), 0u) << c.stale(f);
    }
    http_.Serve(c.path, {.body = c.good});
    Run(*step, [&] { c.refresh(f); });
    // A good run after the failures clears the notice.
    EXPECT_EQ(c.stale(f).find("Dati non aggiornati"), std::string::npos) << "fresh data say nothing";
    // Each case ends with no frame alive, so the next case starts from its own open.
    frames_.clear();
  }
}

// Each server window traces what failed under its own name: the signal list's failures
// read as the signal list's, not as another window's ("TfraGAccTbT.... 
// test_filtri_vol1minuto.txt"). Every download of each window, with the server answering 404.
TEST_F(ServerRefresh, EachWindowTracesItsFailuresUnderItsOwnName) {
  qvtest::DotDecimalLocale locale;
  qv::CurProfile.AL_FiltriVolumi1MinutoEnable = false;
  // The product lists are filled so that the cumulative and tick-by-tick windows have FDAX to
  // download.
  qv::AccumulateList = {{"acc9", "Nove prodotti"}};
  qv::AccProductList = {{"FDAX", 1}};
  qv::TbTFutureList = {{"FDAX", 1}};
  qv::TRecSymbol fdax;
  fdax.CodDB = "FDAX";
  for (const qv::GStyle style :
       {qv::FILTRI_VOL_1_MINUTO, qv::HEATMAP, qv::HEATMAP_W, qv::HEATMAP_1M, qv::HEATMAP_INTRADAY,
        qv::HEATMAP_5D_CLASSIC, qv::ACC30PercentiliStorico, qv::STATISTICHE_ACC30, qv::PERCENTILI,
        qv::CINQUE_DIM_RADAR, qv::ACCTBT, qv::ACCCUM_8GG}) {
    const qv::TChartStyleRow* row = qv::FindChartStyle(style);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->Enabled());
    SCOPED_TRACE(row->FrameClass);
    // Only trace text written after this point belongs to this window.
    const std::size_t before = Trace().size();
    qv::TfraGBase* f = row->Frame(&host_, style, qvtest::TestContext());
    frames_.emplace_back(f);
    f->SetChartWindow(&host_);
    qv::TSelectedGraph request;
    request.Style = style;
    request.Symbol = fdax;
    request.DateTo = qv::Now();
    f->SetSelectedGraph(request);
    f->LoadHistory(fdax);
    // Nothing has been served, so each of the window's downloads is refreshed and awaited against
    // a server answering 404.
    const QList<qv::TServerDownload*> steps = f->findChildren<qv::TServerDownload*>();
    ASSERT_FALSE(steps.isEmpty());
    for (qv::TServerDownload* step : steps) Run(*step, [step] { step->Refresh(); });
    const std::string traced = Trace().substr(before);
    std::size_t failures = 0;
    // at is moved one past each match so the search goes on after it; rfind gives npos for a match
    // on the first line, and npos + 1 wraps to 0, the start of the text.
    for (std::size_t at = 0; (at = traced.find(" : Errore Download File", at)) != std::string::npos; ++at) {
      const std::size_t line = traced.rfind('\n', at) + 1;
      const std::string said = traced.substr(line, at - line);
      const std::size_t name = said.find(" Tfr");
      ASSERT_NE(name, std::string::npos) << said;
      // The name is the text after the space before "Tfr" up to the next dot: from
      // "TfraGAccTbT.... test_filtri_vol1minuto.txt" it takes "TfraGAccTbT", which must equal the
      // row's FrameClass.
      EXPECT_EQ(said.substr(name + 1, said.find('.', name) - name - 1), row->FrameClass) << said;
      ++failures;
    }
    // Every window must trace at least one failed download.
    EXPECT_GE(failures, 1u) << traced;
    frames_.clear();
  }
}

// A window opened while the server answers with an HTML page (a restart on a bad day)
// shows its last good copy at once and says since when it is old: the time the copy was
// written, not "no data".
TEST_F(ServerRefresh, AWindowOpenedWhileTheServerFailsShowsItsLastGoodCopy) {
  qvtest::DotDecimalLocale locale;
  qv::CurProfile.AL_FiltriVolumi1MinutoEnable = false;
  // The copies are dated 75 minutes back, so the notice must name that time and not the clock's
  // present.
  const auto written = qvtest::WrittenAgo(std::chrono::minutes(75));
  for (const RefreshCase& c : Frames()) {
    SCOPED_TRACE(c.name);
    http_.Serve(c.path, {.body = c.good});
    qv::TfraGBase* f = c.open(*this);
    ASSERT_TRUE(qvtest::WaitFor([&] { return c.step(f)->LastSuccess().has_value() && !c.step(f)->Busy(); }));
    const std::string drawn = c.drawing(f);
    frames_.clear();
    // Run after clearing the frames, so the dates are set on copies the deleted frames left
    // behind.
    for (const auto& copy : std::filesystem::directory_iterator(qv::DownloadDir)) qvtest::SetWritten(copy.path(), written);

    http_.Serve(c.path, {.body = "<html><body>Errore interno</body></html>\r\n"});
    // The hit count before reopening; the wait below needs a hit past it, so a request of the
    // earlier frame does not count.
    const int hits = http_.Hits(c.path);
    f = c.open(*this);
    ASSERT_TRUE(qvtest::WaitFor([&] { return http_.Hits(c.path) > hits && !c.step(f)->Busy(); }));
    EXPECT_EQ(c.drawing(f), drawn) << "the copy is shown";
    // The cumulative profiles draw the last prices too: the notice names the file.
    const std::string why = std::string(c.name) == "CumulativeProfiles" ? "profili: file non leggibile" : "file non leggibile";
    EXPECT_EQ(c.stale(f), "Dati non aggiornati dalle " + qvtest::SinceText(written) + " (" + why + ")");
    frames_.clear();
  }
}

// In a narrow window the radar's and the percentile chart's notice that their data are old
// reads whole, its time and cause too: painted on its strip, wrapped where one line has no
// room, as much of it as the text paints on one line.
TEST_F(ServerRefresh, TheStaleNoticeReadsWholeInANarrowWindow) {
  qvtest::DotDecimalLocale locale;
  for (const RefreshCase& c : Frames()) {
    const std::string name = c.name;
    if (name != "Percentile" && name != "Radar") continue;
    SCOPED_TRACE(name);
    http_.Serve(c.path, {.body = c.good});
    qv::TfraGBase* f = c.open(*this);
    qv::TServerDownload* step = c.step(f);
    ASSERT_TRUE(qvtest::WaitFor([&] { return !step->Busy() && step->LastSuccess(); }));
    host_.show();
    f->show();
    http_.Serve(c.path, {.status = 404});
    Run(*step, [&] { c.refresh(f); });
    auto* notice = f->findChild<QLabel*>("stStale");
    ASSERT_NE(notice, nullptr);
    ASSERT_EQ(c.stale(f).rfind("Dati non aggiornati dalle ", 0), 0u) << c.stale(f);
    // What the text paints on one line.
    QLabel line(notice->text());
    line.setFont(notice->font());
    line.setPalette(notice->palette());
    line.setAutoFillBackground(true);
    line.setContentsMargins(notice->contentsMargins());
    line.adjustSize();
    const QImage lineShot = line.grab().toImage();
    // Text pixels are the ones farther from black than the readable distance.
    const int whole = qvtest::PixelsUnlike(lineShot, lineShot.rect(), Qt::black, qvtest::kReadableDistance);
    ASSERT_GT(whole, 0);
    for (const int width : {1000, 420, 300, 240}) {
      SCOPED_TRACE(width);
      f->resize(width, 420);
      qvtest::Pump(std::chrono::milliseconds(50));
      ASSERT_TRUE(notice->isVisible());
      const QImage shot = f->grab().toImage();
      const QRect at(notice->mapTo(f, QPoint(0, 0)), notice->size());
      EXPECT_TRUE(f->rect().contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
      // Only the part of the notice inside the frame counts, so text painted outside the window is
      // not seen.
      const int seen = qvtest::PixelsUnlike(shot, at & f->rect(), Qt::black, qvtest::kReadableDistance);
      // Integer form of at least 95 percent: with 2000 text pixels in one line, at least 1900 must
      // be painted in the frame.
      EXPECT_GE(seen * 100, whole * 95) << "painted " << seen << " of " << whole << " pixels of \""
                                        << notice->text().toStdString() << "\" in " << at.width() << "x"
                                        << at.height();
      // Where one line has the room it stays one line, on the strip's usual height.
      if (width == 1000) {
        // At the widest size the notice fits on one line, so its strip stays at most 28 pixels
        // high.
        EXPECT_LE(notice->parentWidget()->height(), 28);
      }
    }
    frames_.clear();
  }
}

// The radar's and the percentile chart's refresh loads now and keeps the countdown.
TEST_F(ServerRefresh, TheRefreshButtonKeepsTheReloadCountdown) {
  qvtest::DotDecimalLocale locale;
  for (const RefreshCase& c : Frames()) {
    const std::string name = c.name;
    if (name != "Percentile" && name != "Radar") continue;
    SCOPED_TRACE(name);
    http_.Serve(c.path, {.body = c.good});
    qv::TfraGBase* f = c.open(*this);
    qv::TServerDownload* step = c.step(f);
    ASSERT_TRUE(qvtest::WaitFor([&] { return !step->Busy() && step->Timer()->isActive(); }));
    QTimer* reload = step->Timer();
    // The reload period is one minute.
    EXPECT_EQ(reload->interval(), 60000);
    // After 500 ms the countdown is at most about 59500 ms, so a countdown started again at the
    // full minute would show above before.
    qvtest::Pump(std::chrono::milliseconds(500));
    const int before = reload->remainingTime();
    const int hits = http_.Hits(c.path);
    Run(*step, [&] { c.refresh(f); });
    EXPECT_EQ(http_.Hits(c.path), hits + 1) << "the refresh loads at once";
    EXPECT_TRUE(reload->isActive());
    // The countdown after the refresh must be no longer than the one read before it.
    EXPECT_LE(reload->remainingTime(), before) << "the countdown was restarted";
    frames_.clear();
  }
}

// At each of three sizes the panel of buttons sits in the chart area's bottom-left corner and the
// chart takes the height above it.
TEST_F(ServerRefresh, TheCumulativeProfileFillsItsWindowWithItsButtonsBottomLeft) {
  qv::AccumulateList = {{"acc9", "Nove prodotti"}};
  qv::AccProductList = {{"FDAX", 1}};
  auto* f = New<qv::TfraGAccCumulate8gg>(qv::ACCCUM_8GG);
  host_.show();
  f->show();
  for (const QSize size : {QSize(400, 300), QSize(781, 450), QSize(1600, 1000)}) {
    SCOPED_TRACE(size.width());
    f->resize(size);
    qvtest::Pump(std::chrono::milliseconds(50));
    QWidget* area = f->Chart()->parentWidget();
    EXPECT_LE(f->PanTest->x(), 2) << "at the left edge";
    EXPECT_GE(f->PanTest->geometry().bottom(), area->height() - 4) << "at the bottom";
    EXPECT_LE(f->PanTest->width(), 260) << "a small panel, not a strip";
    // The chart, the panel and at most 12 pixels of margin fill the area: with an area 450 high
    // and a 30-pixel panel the chart must be at least 408 high.
    EXPECT_GE(f->Chart()->height() + f->PanTest->height() + 12, area->height()) << "the chart takes the rest";
    EXPECT_LE(f->Chart()->geometry().bottom(), f->PanTest->y());
  }
}

TEST_F(ServerRefresh, TheTenSessionRefreshStandsBesideTheCandleControls) {
  // An empty body is served; the test only looks at the layout.
  http_.Serve("/ita/AccCum/barreA_lite/FDAX_isto.txt", {.body = ""});
  auto* f = New<qv::TfraGIst10>(qv::VOLUME_PROFILE_10_SESSIONS);
  f->SetDecimals(2);
  f->resize(781, 450);
  host_.show();
  f->show();
  f->ApplyViewSettings();
  qv::TRecSymbol s;
  s.CodDB = "FDAX";
  f->LoadHistory(s);
  for (const QSize size : {QSize(781, 450), QSize(1400, 900), QSize(500, 350)}) {
    SCOPED_TRACE(size.width());
    f->resize(size);
    qvtest::Pump(std::chrono::milliseconds(50));
    ASSERT_TRUE(f->pnlRefresh->isVisible());
    // QRect::right() is x + width - 1, so x = right() + 3 leaves two pixels between the candle
    // controls and the refresh panel.
    EXPECT_EQ(f->pnlRefresh->x(), f->PanTest->geometry().right() + 3) << "beside the candle controls";
    EXPECT_EQ(f->pnlRefresh->geometry().bottom(), f->PanTest->geometry().bottom()) << "on the same bottom line";
    // The candle controls reach to within 2 pixels of the chart's bottom.
    EXPECT_GE(f->PanTest->geometry().bottom(), f->Chart()->height() - 2) << "at the chart's bottom";
  }
}

}  // namespace
