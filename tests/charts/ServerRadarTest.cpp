// The radar chart against the scripted analysis server: polygons and value panels from
// the file's lines, its faults as a table (each keeps the drawing and the next run one
// minute later; a file that does not read whole is refused), the reader's own reading of
// such a file, the file's name from the symbol code, and what a user sees.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <qcustomplot.h>

#include <atomic>
#include <memory>
#include <optional>

#include "ChartColorScheme.h"
#include "TestFrameContext.h"
#include "ServerTestKit.h"
#include "support/TestFiles.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TRadarPlot.h"
#include "RadarFile.h"
#include "TfraGRadar.h"
#include "dispatch/SelectedGraph.h"
#include "support/TimeBudget.h"

namespace {

using qv::TfraGRadar;
using qvtest::HttpRoute;
using Fault = HttpRoute::Fault;

// Data line k of a file: fields 3 .. 7 are 10k+1 .. 10k+5.
std::string DataLine(int k) {
  std::string l = "x|" + std::to_string(k) + ":00|y";
  for (int d = 1; d <= 5; ++d) l += "|" + std::to_string(10 * k + d);
  return l + "\r\n";
}

std::string FileOf(int dataLines, const std::string& last = "x|12:30|y|10|20|30|40|50\r\n") {
  std::string t;
  for (int k = 0; k + 1 < dataLines; ++k) t += DataLine(k);
  if (dataLines > 0) t += last;
  return t + "fine\r\n";
}

class Radar : public qvtest::ServerTest {
 protected:
  qvtest::DotDecimalLocale locale_;

  TfraGRadar* NewFrame() {
    frame_.reset(qv::CreateFrame<TfraGRadar>(nullptr, qv::CINQUE_DIM_RADAR, qvtest::TestContext()));
    qv::TSelectedGraph request;
    request.Style = qv::CINQUE_DIM_RADAR;
    frame_->SetSelectedGraph(request);
    return frame_.get();
  }
  // Opens the frame for code and waits for its first run.
  TfraGRadar* Open(const std::string& code = "FDAX") {
    auto* f = NewFrame();
    qv::TRecSymbol s;
    s.CodDB = code;
    Await(*f, [&] { f->LoadHistory(s); });
    return f;
  }
  void Await(TfraGRadar& f, const std::function<void()>& start) { qvtest::AwaitRun(*f.Download(), start); }
  void Reload(TfraGRadar& f) { Await(f, [&] { f.BitBtn1Click(); }); }
  void Serve(const std::string& body) { http_.Serve("/Analisi1minuto/FDAX_radar.txt", {.body = body}); }

  static std::vector<int> PointCounts(const TfraGRadar& f) {
    std::vector<int> n;
    for (auto* s : f.Series) n.push_back(static_cast<int>(s->Points().size()));
    return n;
  }
  static void SaysUnreadable(const TfraGRadar& f) { qvtest::ExpectUnreadableSince(f, *f.stStale); }
  // What the frame's reader makes of body as a copy on disk.
  static qv::TRadarReading ReadingOf(const std::string& body) {
    WriteLocal("lettura_radar.txt", body);
    const std::atomic<bool> cancelled{false};
    return qv::ReadRadarFile(Local("lettura_radar.txt"), QLocale(), "T", cancelled);
  }
  static std::vector<int> PointCounts(const qv::TRadarReading& r) {
    std::vector<int> n;
    for (const auto& v : r.Values) n.push_back(static_cast<int>(v.size()));
    return n;
  }
  static std::vector<QString> Captions(const TfraGRadar& f) {
    std::vector<QString> c;
    for (auto* p : f.ValuePanels) c.push_back(p->text());
    return c;
  }

  std::unique_ptr<TfraGRadar> frame_;
};

TEST_F(Radar, SixLinesFivePolygonsAndTheLastLineInThePanels) {
  Serve(FileOf(5));
  auto* f = Open();
  EXPECT_EQ(PointCounts(*f), (std::vector<int>{5, 5, 5, 5, 5}));
  EXPECT_EQ(Captions(*f), (std::vector<QString>{"10", "20", "30", "40", "50", "12:30"}));
  EXPECT_EQ(f->StatusBar()->Text(1), TfraGRadar::DataOkText);
  // Series k is line k; point d is field 3 + d with its dimension's label.
  EXPECT_DOUBLE_EQ(f->Series[1]->Points()[2].Value, 13);
  EXPECT_EQ(f->Series[1]->Points()[4].Label, "MULTIPLIER rossa");
  EXPECT_EQ(f->Series[0]->Points()[0].Label, "TrueRange bianca");
  EXPECT_EQ(qvtest::ReadFile(Local("FDAX_radar.txt").string()), FileOf(5)) << "the last good copy stays";
  EXPECT_TRUE(f->TmrReloadChart->isActive());
  EXPECT_EQ(f->TmrReloadChart->interval(), TfraGRadar::PeriodMs);
  EXPECT_TRUE(f->Chart()->AutoRepaint());

  // The strip reads pnl0 .. pnl5 from left to right, in their widths.
  f->resize(600, 400);
  f->show();
  qvtest::Pump(std::chrono::milliseconds(50));
  const std::vector<int> widths = {50, 30, 30, 30, 30, 70};
  for (int n = 0; n < TfraGRadar::PanelCount; ++n) {
    SCOPED_TRACE(n);
    auto* p = f->pnlPercentili->findChild<QLabel*>(QString("pnl%1").arg(n));
    ASSERT_EQ(p, f->ValuePanels[static_cast<std::size_t>(n)]);
    EXPECT_EQ(p->width(), widths[static_cast<std::size_t>(n)]);
    if (n > 0) {
      EXPECT_GT(p->x(), f->ValuePanels[static_cast<std::size_t>(n - 1)]->x());
    }
  }
  EXPECT_EQ(f->ValuePanels[0]->palette().color(QPalette::WindowText), QColor(0x00, 0xFF, 0x00));
  EXPECT_EQ(f->ValuePanels[5]->palette().color(QPalette::WindowText), QColor(Qt::white));

  // A file of three lines: two polygons, the second line in the panels.
  Serve(FileOf(2, "x|09:15|y|1|2|3|4|5\r\n"));
  Reload(*f);
  EXPECT_EQ(PointCounts(*f), (std::vector<int>{5, 5, 0, 0, 0}));
  EXPECT_EQ(Captions(*f), (std::vector<QString>{"1", "2", "3", "4", "5", "09:15"}));
  // One line only: no data line, refused; the drawing and the panels stay.
  Serve("fine\r\n");
  Reload(*f);
  EXPECT_EQ(PointCounts(*f), (std::vector<int>{5, 5, 0, 0, 0}));
  EXPECT_EQ(Captions(*f), (std::vector<QString>{"1", "2", "3", "4", "5", "09:15"}));
  SaysUnreadable(*f);
  EXPECT_EQ(PointCounts(ReadingOf("fine\r\n")), (std::vector<int>{0, 0, 0, 0, 0})) << "its reader draws nothing";
  EXPECT_EQ(f->ValuePanels[0]->parentWidget()->findChildren<QLabel*>().size(), 6u) << "panels are built once";
}

// Files that stop the reading: refused, so the drawing and the panels of the earlier
// reading stay; the reader itself keeps what came before the failure and says why.
TEST_F(Radar, ReadingErrorsKeepWhatCameBefore) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<int> points;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"OtherDecimalSeparator", DataLine(0) + DataLine(1) + "x|1|y|10,5|2|3|4|5\r\n" + DataLine(3) + "fine\r\n",
       {5, 5, 0, 0, 0}, "'10,5' is not a valid floating point value"},
      {"SixthDataLine", FileOf(6), {5, 5, 5, 5, 5}, "more than 5 data lines"},
      {"SevenFields", DataLine(0) + "x|1|y|1|2|3|4\r\nfine\r\n", {5, 0, 0, 0, 0}, "line 2: 7 fields, 8 needed"},
      {"LettersInAField", "x|1|y|1|2|tre|4|5\r\nfine\r\n", {2, 0, 0, 0, 0}, "'tre' is not a valid floating point value"},
  };
  Serve(FileOf(5));
  auto* f = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve(FileOf(5));
    Reload(*f);
    ASSERT_EQ(Captions(*f), (std::vector<QString>{"10", "20", "30", "40", "50", "12:30"}));
    Serve(c.body);
    Reload(*f);
    EXPECT_EQ(f->StatusBar()->Text(1), TfraGRadar::ServerLoadingText);
    EXPECT_EQ(PointCounts(*f), (std::vector<int>{5, 5, 5, 5, 5}));
    EXPECT_EQ(Captions(*f), (std::vector<QString>{"10", "20", "30", "40", "50", "12:30"}));
    SaysUnreadable(*f);
    const qv::TRadarReading read = ReadingOf(c.body);
    EXPECT_EQ(read.Error, c.message);
    EXPECT_EQ(PointCounts(read), c.points);
    EXPECT_TRUE(f->TmrReloadChart->isActive());
    EXPECT_EQ(f->TmrReloadChart->interval(), TfraGRadar::PeriodMs);
  }
}

TEST_F(Radar, NumbersReadInTheRegionalDecimalSeparator) {
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  Serve("x|10:00|y|12,5|20|30|40|50\r\nfine\r\n");
  auto* f = Open();
  EXPECT_EQ(f->StatusBar()->Text(1), TfraGRadar::DataOkText);
  ASSERT_EQ(f->Series[0]->Points().size(), 5u);
  EXPECT_DOUBLE_EQ(f->Series[0]->Points()[0].Value, 12.5);
  EXPECT_EQ(f->ValuePanels[0]->text(), "12,5") << "a panel shows the field as written";
  // The other separator does not read: refused, 12,5 stays drawn.
  Serve("x|10:00|y|12.5|20|30|40|50\r\nfine\r\n");
  Reload(*f);
  EXPECT_DOUBLE_EQ(f->Series[0]->Points()[0].Value, 12.5);
  SaysUnreadable(*f);
  EXPECT_EQ(ReadingOf("x|10:00|y|12.5|20|30|40|50\r\nfine\r\n").Error, "'12.5' is not a valid floating point value");
}

// Answers that bring no reading: the chart and the panels stay, the status keeps the
// loading text, the next run comes one minute after this one.
TEST_F(Radar, BadAnswersKeepTheDrawingAndTheSchedule) {
  struct Case {
    const char* name;
    HttpRoute route;
  };
  const std::vector<Case> cases = {
      {"NotFound", {.status = 404}},
      {"EmptyBody", {.body = ""}},
      {"Dropped", {.fault = Fault::Drop}},
      {"Truncated", {.body = FileOf(3), .fault = Fault::ShortBody}},
      {"Huge", {.generatedBytes = 4 << 20}},
  };
  Serve(FileOf(5));
  auto* f = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http_.Serve("/Analisi1minuto/FDAX_radar.txt", c.route);
    Reload(*f);
    EXPECT_EQ(PointCounts(*f), (std::vector<int>{5, 5, 5, 5, 5}));
    EXPECT_EQ(Captions(*f), (std::vector<QString>{"10", "20", "30", "40", "50", "12:30"}));
    EXPECT_EQ(f->StatusBar()->Text(1), TfraGRadar::ServerLoadingText);
    EXPECT_TRUE(f->TmrReloadChart->isActive());
    EXPECT_EQ(f->TmrReloadChart->interval(), TfraGRadar::PeriodMs);
    EXPECT_TRUE(f->Chart()->AutoRepaint()) << "every run ends with the chart repainting";
  }
  EXPECT_EQ(qvtest::ReadFile(Local("FDAX_radar.txt").string()), FileOf(5)) << "no answer replaced the good copy";
}

TEST_F(Radar, AnEmptyAnswerIsRefusedAndNothingRead) {
  Serve("");
  auto* f = Open();
  EXPECT_FALSE(std::filesystem::exists(Local("FDAX_radar.txt")));
  EXPECT_EQ(f->stStale->text().toStdString(), "Nessun dato dal server (file non leggibile)");
  EXPECT_EQ(f->StatusBar()->Text(1), TfraGRadar::ServerLoadingText);
  EXPECT_EQ(PointCounts(*f), (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(Captions(*f), (std::vector<QString>{"0", "1", "2", "3", "4", "5"})) << "each panel its number";
}

TEST_F(Radar, TheServerDownAndTheGuiLoopTurnsWhileItStalls) {
  Serve(FileOf(5));
  auto* f = Open();
  // A stalled server: the window keeps answering, nothing changes.
  http_.Serve("/Analisi1minuto/FDAX_radar.txt", {.body = "x", .fault = Fault::StallBefore});
  qvtest::LongestPause pause;
  f->BitBtn1Click();
  ASSERT_TRUE(qvtest::WaitFor([&] { return http_.Hits("/Analisi1minuto/FDAX_radar.txt") == 2; }));
  qvtest::Pump(std::chrono::milliseconds(300));
  EXPECT_LT(pause.Ms(), qvtest::BudgetMs(300));
  EXPECT_TRUE(f->Download()->Busy());
  // No server at all: the refresh drops the stalled run and keeps the reload's countdown.
  qv::CurProfile.BaseUrl = "http://127.0.0.1:1/";
  Reload(*f);
  EXPECT_EQ(PointCounts(*f), (std::vector<int>{5, 5, 5, 5, 5}));
  EXPECT_EQ(f->StatusBar()->Text(1), TfraGRadar::ServerLoadingText);
  EXPECT_TRUE(f->TmrReloadChart->isActive());
}

TEST_F(Radar, TheSymbolCodeIsEncodedInTheAddressAndMadeSafeOnDisk) {
  http_.Serve("/Analisi1minuto/FD%20AX%2F..%2Fx_radar.txt", {.body = FileOf(1)});
  auto* f = Open("FD AX/../x");
  EXPECT_EQ(f->RadarLocalName(), "FD_AX_.._x_radar.txt");
  EXPECT_EQ(http_.Requests(), (std::vector<std::string>{"GET /Analisi1minuto/FD%20AX%2F..%2Fx_radar.txt"}));
  EXPECT_EQ(f->StatusBar()->Text(1), TfraGRadar::DataOkText);
  EXPECT_EQ(PointCounts(*f), (std::vector<int>{5, 0, 0, 0, 0}));
}

// What a user sees: each polygon that came leaves pixels of its own colour, an absent one
// none.
TEST_F(Radar, EachPresentPolygonShowsInItsColour) {
  Serve(FileOf(3));
  auto* f = NewFrame();
  f->SetColorScheme(qv::WhiteScheme);  // the chart window's scheme: the radar stays black
  qv::TRecSymbol s;
  s.CodDB = "FDAX";
  Await(*f, [&] { f->LoadHistory(s); });
  ASSERT_EQ(PointCounts(*f), (std::vector<int>{5, 5, 5, 0, 0}));
  f->Chart()->resize(600, 500);
  f->Chart()->replot();
  const QImage shown = f->Chart()->toPixmap(600, 500).toImage();
  auto pixels = [&](const QColor& c) {
    int n = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) n += shown.pixelColor(x, y) == c ? 1 : 0;
    return n;
  };
  EXPECT_GT(pixels(QColor(0x00, 0xFF, 0x00)), 20) << "Verde";
  EXPECT_GT(pixels(QColor(0xFF, 0x00, 0xFF)), 20) << "Viola";
  EXPECT_GT(pixels(QColor(0x00, 0xFF, 0xFF)), 20) << "Azzurra";
  EXPECT_EQ(pixels(QColor(0xFF, 0x00, 0x00)), 0) << "Rossa";
  EXPECT_EQ(pixels(QColor(0xFF, 0xFF, 0x00)), 0) << "Gialla";
  EXPECT_GT(pixels(QColor(Qt::white)), 200) << "the rings";
  EXPECT_EQ(shown.pixelColor(2, 2), QColor(Qt::black));
}

}  // namespace
