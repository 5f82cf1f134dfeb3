// The shared chart tools on the point-series server charts, loaded from the scripted
// analysis server: cursors and read-outs, the study tools that find no bar, the colour
// tools and their commands, level clicks and the locked view. One table of cases runs
// on every such chart.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <qcustomplot.h>

#include <functional>
#include <memory>

#include "EngineFormat.h"
#include "TestFrameContext.h"
#include "ClickPicture.h"
#include "FrameShell.h"
#include "ServerTestKit.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TFrameStatusBar.h"
#include "TRadarPlot.h"
#include "TTrendLineTool.h"
#include "TfraGPercentili.h"
#include "TfraGRadar.h"
#include "support/TestFiles.h"
#include "dispatch/SelectedGraph.h"
#include "util/Trace.h"
#include "support/NamedChild.h"

namespace {

using qv::TfraGBarTools;
using qv::TPickTool;
using qv::TfraGPercentili;
using qv::TfraGRadar;

// Stands in for the frame shell: ShowAdditionalInfo, ShowMarketNavigatorRows and ShowData record
// what they are given, and every other call does nothing. The tests check whether these lists
// stayed empty to tell whether a frame asked for a window.
class TRecordingShell final : public qv::IFrameShell {
 public:
  std::string MakeWindowKey(std::int32_t) override { return "W1"; }
  void EditChartAlarms(const std::string&, std::function<void()>) override {}
  void OpenChartWindow(const qv::TSelectedGraph&, const std::function<void(qv::IChartWindow&, qv::TfraGBase*)>&) override {}
  void ShowAdditionalInfo(const std::string& Caption, const std::vector<std::string>&) override { info.push_back(Caption); }
  void ShowList(const std::vector<std::string>&, const std::string&, int) override {}
  void ShowMarketNavigatorRows(const std::string& Caption, const std::vector<std::string>&, const std::string&,
                               qv::RecValues&) override {
    navigator.push_back(Caption);
  }
  void ShowData(const std::string& Caption, const std::string& Names, const std::string& Values) override {
    // Each entry is caption, names and values, in that order;
    // TheDataWindowListsThePointsLabelAndEachSeriesValue reads them as d[0], d[1] and d[2].
    data.push_back({Caption, Names, Values});
  }
  // Only captions are kept for info and navigator: the tests only ask whether a window was asked
  // for, not what it held.
  std::vector<std::string> info, navigator;
  std::vector<std::vector<std::string>> data;
};

// Radar: five lines of five readings, line k reading 10k + 1 .. 10k + 5.
std::string RadarFile() {
  // Line k is "x|1k:00|y" followed by its five readings. For k = 2 this gives
  // "x|12:00|y|21|22|23|24|25", so the polygons never share a value. A closing "fine" line follows
  // the five lines.
  std::string t;
  for (int k = 0; k < 5; ++k) {
    t += "x|1" + std::to_string(k) + ":00|y";
    for (int d = 1; d <= 5; ++d) t += "|" + std::to_string(10 * k + d);
    t += "\r\n";
  }
  return t + "fine\r\n";
}

// Percentiles: thirty minutes, prices 5000 + i.
std::string PercentileFile() {
  std::string t;
  // Minutes below ten get a leading zero, so each time has two digits. For i = 3 the line is
  // "...|10:03|5003|40|45|43|55|20".
  for (int i = 0; i < 30; ++i)
    t += "12/12/2026|10:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "|" + std::to_string(5000 + i) +
         "|40|45|" + std::to_string(40 + i) + "|55|20\r\n";
  return t;
}

// The same cases drive the test names (through name) and every TEST_P below.
struct ToolLayerCase {
  const char* name;
  // Serves the chart's file, opens the frame for FDAX and waits for its first load.
  std::function<TfraGBarTools*(qvtest::HttpTestServer&)> open;
  // One more download of the same file.
  std::function<void(TfraGBarTools&)> reload;
};

// Lets gtest print a failing parameter by its name instead of the raw bytes of the struct.
void PrintTo(const ToolLayerCase& c, std::ostream* os) { *os << c.name; }

// Connects to the frame's own Download() before calling start, so a run that ends inside start is
// still seen. It disconnects afterwards, because the lambda refers to the local ended.
template <class F>
void AwaitRun(F& f, const std::function<void()>& start) {
  bool ended = false;
  auto c = QObject::connect(f.Download(), &qv::TServerDownload::RunFinished, [&](bool) { ended = true; });
  start();
  EXPECT_TRUE(qvtest::WaitFor([&] { return ended; }));
  QObject::disconnect(c);
}

// The frame has no parent and its request names only the style; the caller owns it. Returns only
// after the first FDAX download run has ended, so every test starts from a loaded chart.
template <class F>
F* OpenFrame(qv::GStyle Style) {
  auto* f = qv::CreateFrame<F>(nullptr, Style, qvtest::TestContext());
  qv::TSelectedGraph request;
  request.Style = Style;
  f->SetSelectedGraph(request);
  qv::TRecSymbol s;
  s.CodDB = "FDAX";
  AwaitRun(*f, [&] { f->LoadHistory(s); });
  return f;
}

const ToolLayerCase Cases[] = {
    {"Radar",
     [](qvtest::HttpTestServer& http) -> TfraGBarTools* {
       // The served path has to be the one the radar frame asks for FDAX, or the first load finds
       // nothing to read.
       http.Serve("/Analisi1minuto/FDAX_radar.txt", {.body = RadarFile()});
       return OpenFrame<TfraGRadar>(qv::CINQUE_DIM_RADAR);
     },
     [](TfraGBarTools& f) {
       // This downcast holds only because each case's reload is handed the frame made by its own
       // open (GetParam() picks both).
       auto& r = static_cast<TfraGRadar&>(f);
       AwaitRun(r, [&] { r.BitBtn1Click(); });
     }},
    {"Percentile",
     [](qvtest::HttpTestServer& http) -> TfraGBarTools* {
       http.Serve("/Analisi1minuto/FDAX_acc30.txt", {.body = PercentileFile()});
       return OpenFrame<TfraGPercentili>(qv::PERCENTILI);
     },
     [](TfraGBarTools& f) {
       auto& p = static_cast<TfraGPercentili&>(f);
       AwaitRun(p, [&] { p.BitBtn1Click(); });
     }},
};

class ToolLayer : public qvtest::ServerTest, public testing::WithParamInterface<ToolLayerCase> {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // The shell is installed before the frame is opened, so that every call the frame makes
    // reaches shell_. TearDown destroys the frame before it removes the shell.
    qv::InstallFrameShell(&shell_);
    frame_.reset(GetParam().open(http_));
    auto& f = *frame_;
    f.resize(700, 500);
    f.show();
    // Gives the shown frame time to lay out its chart before its axes are read.
    qvtest::Pump(std::chrono::milliseconds(30));
    // Room left of point 0, so that a click can land there.
    Series()->keyAxis()->setRange(-5, Last() + 5);
    f.Chart()->replot();
  }
  void TearDown() override {
    frame_.reset();
    qv::InstallFrameShell(nullptr);
  }

  QCPAbstractPlottable* Series() const { return frame_->MouseSeries(); }
  std::int32_t Last() const { return frame_->LastPointIndex(); }
  // Turns a point index and a value into chart pixels through the series' own axes; y defaults to
  // 50.
  QPointF At(double x, double y = 50) const {
    return {Series()->keyAxis()->coordToPixel(x), Series()->valueAxis()->coordToPixel(y)};
  }
  void Mouse(QEvent::Type type, Qt::MouseButton b, QPointF p) {
    // On release no button is held any more. Moves pass Qt::NoButton as the event's button, and
    // only the held set carries one.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b);
    QMouseEvent e(type, p, frame_->Chart()->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : b, held,
                  Qt::NoModifier);
    // sendEvent delivers at once, so a test can check its result on the next line.
    QCoreApplication::sendEvent(frame_->Chart(), &e);
  }
  void RightClick(QPointF p) {
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, p);
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, p);
  }
  // Series 0's value at point i; the expectation fails if the frame has no value there.
  double Value0(std::int32_t i) const {
    double v = 0;
    EXPECT_TRUE(frame_->PointValue(0, i, v));
    return v;
  }

  // Declared first, so the dot separator is set before the frame exists and is put back only after
  // frame_ is destroyed.
  qvtest::DotDecimalLocale locale_;
  TRecordingShell shell_;
  std::unique_ptr<TfraGBarTools> frame_;
};

TEST_P(ToolLayer, ARightClickLeftOfZeroNeitherMovesTheCursorsNorPicks) {
  auto& f = *frame_;
  f.Pick().Arm(TPickTool::Percent);
  f.StartPercentTool();
  f.CursorTool()->SetActive(false);
  // The cursor is off and the press is left of point 0, so neither cursor comes and no first pick
  // is stored.
  Mouse(QEvent::MouseButtonPress, Qt::RightButton, At(-1));
  EXPECT_FALSE(f.CursorTool()->Active());
  EXPECT_FALSE(f.SecondCursor()->Active());
  EXPECT_EQ(f.Pick().FirstValue(TPickTool::Percent), 0);
  // Right of zero the cursors come and the percent tool takes its first pick; the
  // second ends the tool without a window: no point is a bar to name the picks by.
  Mouse(QEvent::MouseButtonPress, Qt::RightButton, At(1.5, 40));
  EXPECT_TRUE(f.CursorTool()->Active());
  EXPECT_TRUE(f.SecondCursor()->Active());
  EXPECT_TRUE(f.Pick().Armed(TPickTool::Percent));
  // The whole part of x is taken: 1.5 picks point 1, and 3.5 below picks point 3.
  EXPECT_EQ(f.Pick().First(TPickTool::Percent), 1);
  EXPECT_NE(f.Pick().FirstValue(TPickTool::Percent), 0);
  Mouse(QEvent::MouseButtonRelease, Qt::RightButton, At(1.5, 40));
  Mouse(QEvent::MouseButtonPress, Qt::RightButton, At(3.5, 60));
  EXPECT_FALSE(f.Pick().Armed(TPickTool::Percent));
  EXPECT_EQ(f.Pick().Second(TPickTool::Percent), 3);
  EXPECT_FALSE(f.AnnotationTool()->Active()) << "the prompt goes";
  EXPECT_TRUE(qvtest::Child<QTimer>(f, "tmrPopUp")->isActive());
  EXPECT_TRUE(shell_.info.empty()) << "no percentage window";
}

TEST_P(ToolLayer, CursorModeFiveShowsTheCursorsOnlyWhileTheButtonIsHeld) {
  auto& f = *frame_;
  QLabel readout;
  f.SetCursorPosPanel(&readout);
  f.SetCursorMode(5);
  Mouse(QEvent::MouseMove, Qt::NoButton, At(2.5));
  EXPECT_EQ(readout.text(), "");
  Mouse(QEvent::MouseButtonPress, Qt::RightButton, At(2.5));
  EXPECT_TRUE(f.CursorTool()->Active());
  EXPECT_TRUE(f.SecondCursor()->Active());
  Mouse(QEvent::MouseButtonRelease, Qt::RightButton, At(2.5));
  EXPECT_FALSE(f.CursorTool()->Active());
  EXPECT_FALSE(f.SecondCursor()->Active());
  // Back to the normal cursor: the read-out shows the value under the mouse.
  f.SetCursorMode(0);
  Mouse(QEvent::MouseMove, Qt::NoButton, At(2.5, 40));
  EXPECT_FALSE(readout.text().isEmpty());
  f.SetCursorPosPanel(nullptr);
}

TEST_P(ToolLayer, StudyToolsFindNoBarAndNeverComplete) {
  auto& f = *frame_;
  // Set to a policy other than PreventContextMenu first, so the check at the end shows that the
  // tool changed it.
  f.Chart()->setContextMenuPolicy(Qt::CustomContextMenu);
  const int lines = f.TrendLineTool()->Count();
  f.Pick().Arm(TPickTool::Regression);
  f.StartRegressionTool();
  EXPECT_TRUE(f.AnnotationTool()->Active());
  EXPECT_EQ(f.AnnotationTool()->Text().toStdString(), TfraGBarTools::RegressionPrompt);
  RightClick(At(1));
  RightClick(At(3));
  // Neither right click is stored as a pick: First stays 0 and no channel is drawn.
  EXPECT_EQ(f.Pick().First(TPickTool::Regression), 0);
  EXPECT_EQ(f.TrendLineTool()->Count(), lines) << "no channel drawn";
  EXPECT_TRUE(f.Pick().Armed(TPickTool::Regression));
  EXPECT_TRUE(f.AnnotationTool()->Active()) << "the prompt stays";
  EXPECT_EQ(f.Chart()->contextMenuPolicy(), Qt::PreventContextMenu) << "right clicks open no menu";

  // The automatic percentages find no bar in view: no window.
  f.AutoPercentTool();
  EXPECT_TRUE(shell_.info.empty());
}

TEST_P(ToolLayer, MarketNavigatorWritesOneTraceLineAndShowsNothing) {
  QTemporaryDir dir;
  // A fresh trace file in a temporary folder, so only this call's lines are counted.
  qv::OpenTrace(dir.path().toStdString(), 1);
  frame_->MarketNavigator();
  const std::string trace = qvtest::ReadFile(qv::TraceFilePath());
  std::size_t n = 0;
  for (std::size_t at = trace.find("MarketNavigator: Start CalcMarketNavigator"); at != std::string::npos;
       at = trace.find("MarketNavigator: Start CalcMarketNavigator", at + 1))
    ++n;
  EXPECT_EQ(n, 1u);
  EXPECT_TRUE(shell_.navigator.empty());
}

TEST_P(ToolLayer, AVioletLineMovesToItsToolAndAWhiteOneGoesWithTheNextDownload) {
  auto& f = *frame_;
  qvtest::ClickPicture(f, "ImgViolaOFF");
  EXPECT_EQ(f.NextTrendColor(), TfraGBarTools::TrendViolet);
  // Passes either when the violet ON picture shows or when the colour panel itself is hidden.
  EXPECT_TRUE(qvtest::Picture(f, "ImgViolaON")->isVisibleTo(&f) || !f.TrendColourPanel()->isVisibleTo(&f));
  EXPECT_TRUE(f.DrawingTool(10)->MouseSelect());
  f.TrendLineTool()->AddLine(Series()->keyAxis(), Series()->valueAxis(), {0, 20}, {2, 30});
  // A line in the chosen violet leaves the user tool for drawing tool 10.
  f.NewTrendLine(f.TrendLineTool());
  ASSERT_EQ(f.DrawingTool(10)->Count(), 1);
  EXPECT_EQ(f.TrendLineTool()->Count(), 0);
  EXPECT_EQ(f.DrawingTool(10)->Line(0)->pen().color(), qv::BgrColour(TfraGBarTools::TrendViolet));

  qvtest::ClickPicture(f, "ImgBiancoOFF");
  f.TrendLineTool()->AddLine(Series()->keyAxis(), Series()->valueAxis(), {0, 40}, {2, 45});
  f.NewTrendLine(f.TrendLineTool());
  EXPECT_EQ(f.TrendLineTool()->Count(), 1) << "white stays in the user tool";
  // A white line stays in the user tool and is gone after the case's next download, while tool 10
  // keeps its line.
  GetParam().reload(f);
  EXPECT_EQ(f.TrendLineTool()->Count(), 0);
  EXPECT_EQ(f.DrawingTool(10)->Count(), 1);
}

TEST_P(ToolLayer, CopyOfTheSelectedLineInToolNineAndDeleteLast) {
  auto& f = *frame_;
  f.DrawingTool(8)->AddLine(Series()->keyAxis(), Series()->valueAxis(), {3, 20}, {4, 30});
  f.DrawingTool(8)->Select(0);
  // Command 3 copies the selected line so that it starts at x 0 with the same length and values:
  // (3,20)-(4,30) becomes (0,20)-(1,30).
  f.TrendLineCommand(3);
  ASSERT_EQ(f.DrawingTool(8)->Count(), 2);
  EXPECT_EQ(f.DrawingTool(8)->Start(1), QPointF(0, 20));
  EXPECT_EQ(f.DrawingTool(8)->End(1), QPointF(1, 30));
  // The colour images' menu acts on the tool of the image pressed.
  qvtest::ClickPicture(f, "ImgGialloOFF", Qt::MiddleButton);
  EXPECT_EQ(f.LevelToolIndex(), 8);
  f.DeleteLast1Click();
  EXPECT_EQ(f.DrawingTool(8)->Count(), 1);
  f.DeleteAll1Click();
  EXPECT_EQ(f.DrawingTool(8)->Count(), 0);
}

TEST_P(ToolLayer, RedrawReachesTheLastPointAndStopsAtAVerticalLine) {
  auto& f = *frame_;
  const double last = Last();
  ASSERT_GT(last, 2);
  QCPAxis* x = Series()->keyAxis();
  QCPAxis* y = Series()->valueAxis();
  // The slope is 2, so once redrawn the line ends at (last, 10 + (last - 1) * 2); with last at 4
  // that is (4, 16).
  f.TrendLineTool()->AddLine(x, y, {1, 10}, {2, 12});
  f.DrawingTool(7)->AddLine(x, y, {0, 5}, {1, 6});   // segments stay as drawn
  f.DrawingTool(8)->AddLine(x, y, {2, 10}, {2, 20});  // vertical: the pass ends here
  f.DrawingTool(9)->AddLine(x, y, {0, 1}, {1, 2});
  // Tools 7 and 8 stay as drawn. Tool 9 is not stretched while tool 8 holds a vertical line.
  f.RedrawTrendLines();
  EXPECT_EQ(f.TrendLineTool()->End(0), QPointF(last, 10 + (last - 1) * 2));
  EXPECT_EQ(f.DrawingTool(7)->End(0), QPointF(1, 6));
  EXPECT_EQ(f.DrawingTool(8)->End(0), QPointF(2, 20));
  EXPECT_EQ(f.DrawingTool(9)->End(0), QPointF(1, 2));
  f.DrawingTool(8)->Clear();
  f.RedrawTrendLines();
  // With tool 8 empty the pass reaches tool 9, whose slope of 1 takes it to (last, 1 + last).
  EXPECT_EQ(f.DrawingTool(9)->End(0), QPointF(last, 1 + last));
}

TEST_P(ToolLayer, ALevelClickDrawsFromTheClickedPointSixHundredAhead) {
  auto& f = *frame_;
  f.ImgAccOFFClick(true);
  ASSERT_TRUE(f.LevelClickMode());
  EXPECT_FALSE(qvtest::Picture(f, "ImgAccON")->isHidden());
  EXPECT_TRUE(qvtest::Picture(f, "ImgAccOFF")->isHidden());
  // Point 12, or the one before the last when there are fewer points, so that i + 0.7 is still on
  // the chart.
  const std::int32_t i = std::min(12, Last() - 1);
  RightClick(At(i + 0.7));
  ASSERT_EQ(f.TrendLineTool()->Count(), 1);
  // A click at i + 0.7 starts the level at point i, at series 0's value there. The line is flat
  // and ends 600 points ahead.
  EXPECT_EQ(f.TrendLineTool()->Start(0), QPointF(i, Value0(i)));
  EXPECT_EQ(f.TrendLineTool()->End(0), QPointF(i + 600, Value0(i)));
  // Off again: a right click draws nothing.
  f.ImgAccOFFClick(false);
  EXPECT_FALSE(f.LevelClickMode());
  RightClick(At(i + 0.7));
  EXPECT_EQ(f.TrendLineTool()->Count(), 1);
}

TEST_P(ToolLayer, ALockedViewIgnoresTheScrollBarUpdate) {
  auto& f = *frame_;
  // Locked by a real click on the image.
  qvtest::ClickPicture(f, "ImgUnlock");
  ASSERT_TRUE(f.Locked());
  const int lo = f.ScrollBar()->minimum(), hi = f.ScrollBar()->maximum(), pos = f.ScrollBar()->value();
  const QCPRange view = Series()->keyAxis()->range();
  // 5000 is far past any point of these charts, so an update that was not ignored would move the
  // bar or the view.
  f.UpdateScrollBar(5000);
  EXPECT_EQ(f.ScrollBar()->minimum(), lo);
  EXPECT_EQ(f.ScrollBar()->maximum(), hi);
  EXPECT_EQ(f.ScrollBar()->value(), pos);
  EXPECT_EQ(Series()->keyAxis()->range(), view);
  f.ImgUnlockClick();
  EXPECT_FALSE(f.Locked());
}

TEST_P(ToolLayer, TheDataWindowListsThePointsLabelAndEachSeriesValue) {
  auto& f = *frame_;
  f.SetShowInfo(true);
  Mouse(QEvent::MouseMove, Qt::NoButton, At(2.3));
  ASSERT_FALSE(shell_.data.empty());
  const std::vector<std::string>& d = shell_.data.back();
  EXPECT_EQ(d[0], "FDAX");
  EXPECT_EQ(d[1], f.PercHeader);
  // The expected values text is ":" plus the point's label, then ":" plus each series value that
  // exists at point 2, each followed by "\r\n".
  std::string expected = ":" + f.PointLabel(2) + "\r\n";
  for (int s = 0; s < 6; ++s) {
    double v = 0;
    if (f.PointValue(s, 2, v)) expected += ":" + qv::calcfmt::FormatFloat(f.PriceFormat(), v) + "\r\n";
  }
  EXPECT_EQ(d[2], expected);
  EXPECT_FALSE(f.PointLabel(2).empty());
  // The radar: the dimension's label and one value per polygon.
  if (std::string(GetParam().name) == "Radar") {
    // Six line ends: the label plus one value for each of the five polygons in RadarFile.
    EXPECT_EQ(std::count(d[2].begin(), d[2].end(), '\n'), 6);
    EXPECT_EQ(f.PointLabel(2), TfraGRadar::RadarDimensionNames[2]);
  }
}

TEST_P(ToolLayer, AUserLineReadsOutAgainstNoBar) {
  auto& f = *frame_;
  // The line rises 2 per point from (1,10) to (3,14).
  f.TrendLineTool()->AddLine(Series()->keyAxis(), Series()->valueAxis(), {1, 10}, {3, 14});
  f.TrendLineTool()->Select(0);
  f.SelectTrendLine(f.TrendLineTool());
  // The engine's last bar is -1: the line's value there, and no volume traded.
  auto F = [&](double v) { return qv::calcfmt::FormatFloat(f.PriceFormat(), v); };
  // The final price is the line's value at bar -1: 10 + (-1 - 1) * 2 = 6. The Y difference is 14 -
  // 10 = 4.
  EXPECT_EQ(f.StatusBar()->Text(1), "Prezzo finale: " + F(6) + " Prezzo iniziale: " + F(10) +
                               " Volumi scambiati: 0 Differenza Y Trend: 4");
}

// Names each instance after its case, for example
// Frames/ToolLayer.AUserLineReadsOutAgainstNoBar/Radar.
INSTANTIATE_TEST_SUITE_P(Frames, ToolLayer, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<ToolLayerCase>& i) { return std::string(i.param.name); });

}  // namespace
