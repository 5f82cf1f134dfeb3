// The line charts' mouse tools, read-outs, level lines, peak monitor, trades marks,
// block-trade alert and the 30-minute file, on the offscreen platform; and the slim
// line chart's differences.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ChartStyles.h"
#include "TestFrameContext.h"
#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "ClickPicture.h"
#include "EngineDates.h"
#include "EngineFormat.h"
#include "FrameServices.h"
#include "LineChartShell.h"
#include "PeakMonitor.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "THorizontalBars.h"
#include "THorizontalLineTool.h"
#include "TTrendLineTool.h"
#include "TfraGLineare.h"
#include "TfraGLineareSlim.h"
#include "TradesFile.h"
#include "app/Globals.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "engine/TickFixture.h"
#include "store/ReaderThreads.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "util/DateTimeSerial.h"

namespace qv {
namespace {

// A part given a const frame reads its engine and cannot write into it.
static_assert(std::is_same_v<decltype(std::declval<const TfraGBase&>().Engine()), const TCalcClass*>);
static_assert(std::is_same_v<decltype(std::declval<TfraGBase&>().Engine()), TCalcClass*>);
// A part's write into the engine (a call and a field), planted: refused through a const
// frame, taken through a mutable one.
template <class Frame>
concept WritesTheEngine = requires(Frame& frame) {
  frame.Engine()->ClearBars();
  frame.Engine()->BarCount = 0;
};
static_assert(!WritesTheEngine<const TfraGBase>);
static_assert(WritesTheEngine<TfraGBase>);

using qvtest::TTestClock;
using qvtest::WaitFor;

// The shell's windows: what a frame asked for, the settings dialog answered at once.
class TFakeLineShell final : public ILineChartShell {
 public:
  void ShowData(const std::string& Caption, const std::string& Names, const std::string& Values) override {
    data.push_back({Caption, Names, Values});
  }
  void ShowAlert(const std::string& Text, const std::string& Caption) override { alerts.push_back({Text, Caption}); }
  void EditPeakSettings(const TPeakMonitorSettings& Settings,
                        std::function<void(const TPeakMonitorSettings&)> Done) override {
    asked = Settings;
    TPeakMonitorSettings s = answer;
    if (!confirm) s = Settings;
    s.Confirmed = confirm ? 1 : 0;
    Done(s);
  }
  // The dialog confirmed with these thresholds.
  void Confirm(double Acc120, double Acc10, std::int32_t Secondi120, std::int32_t Secondi10) {
    confirm = true;
    answer.Acc120 = Acc120;
    answer.Acc10 = Acc10;
    answer.Secondi120 = Secondi120;
    answer.Secondi10 = Secondi10;
  }
  std::vector<std::vector<std::string>> data;
  std::vector<std::pair<std::string, std::string>> alerts;
  TPeakMonitorSettings answer;
  TPeakMonitorSettings asked;  // what the dialog was opened with
  bool confirm = true;
};

class LineToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::GuiApp();
    clock.now = qv::test::kFixtureToday + 0.5;
    InstallEngineServices({&clock, nullptr, nullptr, nullptr});
    InstallLineChartShell(&shell);
    ActiveSource = TActiveSource::None;
    qvtest::OnlyInstrument(qv::test::TickFixtureSymbol());
    savedDownload = DownloadDir;
    ASSERT_TRUE(dir.isValid());
    DownloadDir = dir.path().toStdString() + "/";
    CurProfile.GEnableLinearBlockTrade = false;
  }
  void TearDown() override {
    frames.clear();
    ReaderThreads::Instance().CancelAndJoinAll();
    InstallLineChartShell(nullptr);
    InstallEngineServices({});
    DownloadDir = savedDownload;
    CurProfile.GEnableLinearBlockTrade = false;
  }

  template <class T = TfraGLineare>
  T& MakeFrame(GStyle style = LINEARE) {
    std::unique_ptr<T> f(CreateFrame<T>(nullptr, style, qvtest::TestContext()));
    TSelectedGraph request;
    request.Style = style;
    request.SymbolIndex = 0;
    request.Symbol = SymbolMaster[0];
    f->SetSelectedGraph(request);
    f->Engine()->SetSymbolParameters(request.Symbol);
    f->SetSymbolCode("FIB");
    f->SetDecimals(2);
    f->Chart()->setFixedSize(891, 454);
    f->resize(891, 520);
    f->show();
    qvtest::Pump(std::chrono::milliseconds(20));
    f->SendDataDone();
    T& ref = *f;
    frames.push_back(std::move(f));
    return ref;
  }

  // Trades one second apart, prices moving over a few ticks.
  static void Feed(TfraGLineare& f, int count, int from = 0) {
    for (int k = from; k < from + count; ++k) {
      TBlockRT b;
      b.CodDB = "FIB";
      b.Time = qv::test::kFixtureToday + 0.4 + k / 86400.0;
      b.Last = 100 + (k * 3) % 7;
      b.CumVolume = 10 + k;
      b.Tipo = static_cast<std::uint8_t>(k % 2);
      f.DispatchData(b);
    }
  }

  // The key axis from 0 to 60, so that points past the newest lie inside the chart.
  static void WideKeys(TfraGLineare& f) {
    f.Panes().AxBottom->setRange(0, 60);
    f.Chart()->replot();
  }

  static QPointF At(TfraGLineare& f, double index, double y = -1) {
    return {f.Panes().AxBottom->coordToPixel(index + 0.5), y >= 0 ? y : f.Panes().PriceRect->rect().center().y()};
  }

  static void Press(TfraGLineare& f, Qt::MouseButton b, double index) {
    const QPointF p = At(f, index);
    QMouseEvent e(QEvent::MouseButtonPress, p, f.Chart()->mapToGlobal(p), b, b, Qt::NoModifier);
    f.MouseTools().GMouseDown(&e);
  }

  static void Release(TfraGLineare& f, Qt::MouseButton b, QPointF p) {
    QMouseEvent e(QEvent::MouseButtonRelease, p, f.Chart()->mapToGlobal(p), b, Qt::NoButton, Qt::NoModifier);
    f.MouseTools().GMouseUp(&e);
  }

  TTestClock clock;
  TFakeLineShell shell;
  QTemporaryDir dir;
  std::string savedDownload;
  std::vector<std::unique_ptr<TfraGLineare>> frames;
};

// ---- picks ----

std::pair<int, int> Picks(TfraGLineare& f, TPickTool tool) { return {f.Pick().First(tool), f.Pick().Second(tool)}; }

struct PickStep {
  Qt::MouseButton button;
  int index;
  int first, second;  // the tool's picked indexes after the press
};

struct PickCase {
  const char* name;
  std::function<void(TfraGLineare&)> arm;
  std::function<std::pair<int, int>(TfraGLineare&)> picks;
  std::vector<PickStep> steps;
  std::function<bool(TfraGLineare&)> done;
};

std::vector<PickCase> PickCases() {
  const Qt::MouseButton L = Qt::LeftButton, R = Qt::RightButton, M = Qt::MiddleButton;
  // 40 points: the newest is 39.
  const std::vector<PickStep> twoPicks = {{L, 10, 0, 0},  {R, 0, 0, 0},  {R, 10, 10, 0}, {R, 10, 10, 0},
                                          {R, 5, 10, 0},  {R, 45, 10, 0}, {L, 20, 10, 0}, {M, 20, 10, 20},
                                          {R, 30, 10, 20}};
  return {
      {"regression",
       [](TfraGLineare& f) {
         f.Pick().Arm(TPickTool::Regression);
         f.StartRegressionTool();
       },
       [](TfraGLineare& f) { return Picks(f, TPickTool::Regression); }, twoPicks,
       [](TfraGLineare& f) { return !f.Pick().Armed(TPickTool::Regression) && f.TrendLineTool()->Count() == 3; }},
      {"range read-out",
       [](TfraGLineare& f) {
         f.Pick().Arm(TPickTool::AccRange);
         f.StartAccRange();
       },
       [](TfraGLineare& f) { return Picks(f, TPickTool::AccRange); }, twoPicks,
       [](TfraGLineare& f) {
         return !f.Pick().Armed(TPickTool::AccRange) && f.AnnotationTool()->Active() &&
                f.AnnotationTool()->Text().toStdString().find(" BvpOff: ") != std::string::npos;
       }},
      {"range histogram",
       [](TfraGLineare& f) {
         f.StartHistRange();
       },
       [](TfraGLineare& f) { return Picks(f, TPickTool::HistRange); }, twoPicks,
       [](TfraGLineare& f) { return !f.Engine()->IstoRange().Empty; }},
      {"from-point histogram",
       [](TfraGLineare& f) {
         f.StartHistFromPoint();
       },
       [](TfraGLineare& f) { return Picks(f, TPickTool::HistRange); },
       {{L, 12, 0, 0}, {R, 0, 0, 0}, {R, 45, 0, 0}, {M, 12, 12, 0}, {R, 20, 12, 0}},
       [](TfraGLineare& f) { return f.Histograms().FromPointGrows() && !f.Engine()->IstoFromPoint().Empty; }},
      {"percentage",
       [](TfraGLineare& f) {
         f.Pick().Arm(TPickTool::Percent);
         f.StartPercentTool();
       },
       [](TfraGLineare& f) { return Picks(f, TPickTool::Percent); },
       {{L, 5, 0, 0}, {R, 5, 5, 0}, {R, 45, 5, 0}, {M, 20, 5, 20}, {R, 30, 5, 20}},
       [](TfraGLineare& f) {
         return !f.Pick().Armed(TPickTool::Percent) && f.Pick().FirstValue(TPickTool::Percent) == f.Engine()->PointPrice[5] &&
                f.Pick().SecondValue(TPickTool::Percent) == f.Engine()->PointPrice[20];
       }},
      {"BVP RT anchor", [](TfraGLineare& f) { qvtest::ClickPicture(f, "BvpRTOff"); },
       [](TfraGLineare& f) { return std::pair<int, int>{f.BvpRealtime().Anchor(0), f.Engine()->BVPAnchor(0)}; },
       {{R, 0, 0, 0}, {L, 15, 0, 0}, {R, 45, 0, 0}, {R, 15, 15, 15}, {R, 20, 15, 15}},
       [](TfraGLineare& f) { return f.BvpRealtime().On(0) && f.SeriesActive(16) && f.Engine()->BVPDone(0); }},
      {"BVP RT2 anchor", [](TfraGLineare& f) { qvtest::ClickPicture(f, "BvpRt2Off"); },
       [](TfraGLineare& f) { return std::pair<int, int>{f.BvpRealtime().Anchor(1), f.Engine()->BVPAnchor(1)}; },
       {{R, 0, 0, 0}, {L, 15, 0, 0}, {M, 15, 15, 15}, {R, 20, 15, 15}},
       [](TfraGLineare& f) { return f.BvpRealtime().On(1) && f.SeriesActive(18) && f.Engine()->BVPDone(1); }},
  };
}

TEST_F(LineToolsTest, EachToolPicksByItsRulesAndCompletesOnTheSecondAcceptablePick) {
  for (const PickCase& c : PickCases()) {
    SCOPED_TRACE(c.name);
    TfraGLineare& f = MakeFrame();
    Feed(f, 40);
    ASSERT_EQ(f.Engine()->PointCount, 40);
    WideKeys(f);
    c.arm(f);
    EXPECT_TRUE(f.AnnotationTool()->Active());  // the prompt
    for (const PickStep& s : c.steps) {
      SCOPED_TRACE(std::to_string(s.button) + " at " + std::to_string(s.index));
      Press(f, s.button, s.index);
      EXPECT_EQ(c.picks(f), std::make_pair(s.first, s.second));
    }
    EXPECT_TRUE(c.done(f));
    frames.clear();
  }
}

TEST_F(LineToolsTest, TheSlimChartHasNoHistogramPicks) {
  auto& f = MakeFrame<TfraGLineareSlim>(LINEARE_SLIM);
  Feed(f, 40);
  WideKeys(f);
  for (std::uint8_t kind : {1, 2}) {
    f.Histograms().SetKind(kind);
    f.StartHistRange();
    Press(f, Qt::RightButton, 10);
    Press(f, Qt::RightButton, 20);
    EXPECT_EQ(f.Pick().First(TPickTool::HistRange), 0);
    EXPECT_TRUE(f.Engine()->IstoRange().Empty);
    EXPECT_TRUE(f.Engine()->IstoFromPoint().Empty);
  }
  // The other tools pick as on the line chart.
  f.Pick().Arm(TPickTool::Regression);
  f.StartRegressionTool();
  Press(f, Qt::RightButton, 10);
  Press(f, Qt::MiddleButton, 20);
  EXPECT_EQ(f.Pick().Second(TPickTool::Regression), 20);
  EXPECT_EQ(f.TrendLineTool()->Count(), 3);
}

// ---- read-outs ----

TEST_F(LineToolsTest, CursorReadOutNamesThePaneUnderTheMouseBoundsIncluded) {
  TfraGLineare& f = MakeFrame();
  Feed(f, 40);
  WideKeys(f);
  const std::int32_t n = f.Engine()->PointCount;
  auto F = [&](double v) { return calcfmt::FormatFloat(f.PriceFormat(), v); };
  auto timeOf = [&](double x) { return FormatDateTime(FmtTime, f.Engine()->PointTime[static_cast<std::size_t>(x)]); };
  // What each pane shows at (X, Y), worked out on the series' own axes.
  auto expected = [&](int pane, int X, int Y) -> std::string {
    QCPAbstractPlottable* s = f.Plots().ByIndex[static_cast<std::size_t>(f.MouseTools().PaneReadouts()[static_cast<std::size_t>(pane)].Series)];
    const bool keyH = s->keyAxis()->orientation() == Qt::Horizontal;
    const double x = (keyH ? s->keyAxis() : s->valueAxis())->pixelToCoord(X);
    const double y = (keyH ? s->valueAxis() : s->keyAxis())->pixelToCoord(Y);
    const int i = static_cast<int>(std::trunc(x));
    switch (pane) {
      case 0: return i >= 0 && i < n ? timeOf(i) + " - " + F(y) : "";
      case 1:
      case 2: return i >= 0 ? F(y) + " - " + std::to_string(i) : "";
      default: return i >= 0 && i < n ? timeOf(i) + " - " + std::to_string(static_cast<int>(std::trunc(y))) : "";
    }
  };
  for (const bool acc10 : {false, true}) {
    SCOPED_TRACE(acc10 ? "SommaVol_10 on" : "SommaVol_10 off");
    if (f.SeriesActive(14) != acc10) f.ToggleAcc10();
    WideKeys(f);
    for (int pane = 0; pane < 5; ++pane) {
      const auto& b = f.MouseTools().PaneRects()[static_cast<std::size_t>(pane)];
      if (pane == 4 && !acc10) {
        EXPECT_GT(b.YMin, f.Chart()->height());  // out of the chart
        continue;
      }
      const int midX = (b.XMin + b.XMax) / 2, midY = (b.YMin + b.YMax) / 2;
      for (const QPoint p : {QPoint(midX, midY), QPoint(b.XMin, b.YMin), QPoint(b.XMax, b.YMax)}) {
        SCOPED_TRACE("pane " + std::to_string(pane) + " at " + std::to_string(p.x()) + "," + std::to_string(p.y()));
        // A point shared with an earlier pane shows that pane.
        int owner = pane;
        for (int q = 0; q < pane; ++q) {
          const auto& e = f.MouseTools().PaneRects()[static_cast<std::size_t>(q)];
          if (p.x() >= e.XMin && p.x() <= e.XMax && p.y() >= e.YMin && p.y() <= e.YMax && !expected(q, p.x(), p.y()).empty())
            owner = q;
        }
        EXPECT_EQ(f.MouseTools().CursorPaneText(p.x(), p.y()), expected(owner, p.x(), p.y()));
      }
    }
    // The lower price pane: price while 'SommaVol_10' is off, the volume sum while on.
    const int X = static_cast<int>(f.Panes().AxBottom->coordToPixel(12.5)), Y = f.Chart()->height() * 85 / 100;
    const std::string text = f.MouseTools().CursorPaneText(X, Y);
    EXPECT_EQ(text, expected(acc10 ? 4 : 0, X, Y));
    EXPECT_EQ(text.rfind(timeOf(12), 0), 0u);
  }
  // Right of the newest point the price pane has nothing to say.
  const auto& price = f.MouseTools().PaneRects()[0];
  EXPECT_EQ(f.MouseTools().CursorPaneText(static_cast<int>(f.Panes().AxBottom->coordToPixel(n + 5)), (price.YMin + price.YMax) / 2), "");
  // The histogram panes show price and volume, not time.
  const auto& h = f.MouseTools().PaneRects()[1];
  EXPECT_EQ(f.MouseTools().CursorPaneText((h.XMin + h.XMax) / 2, (h.YMin + h.YMax) / 2).find(':'), std::string::npos);
}

// A mouse move over the chart widget writes the pane's read-out into the chart window's
// box: time and price over the price pane, price and volume over a histogram; nothing
// with the cursor on demand.
TEST_F(LineToolsTest, TheReadOutBoxFollowsTheMouseOverTheChart) {
  TfraGLineare& f = MakeFrame();
  Feed(f, 40);
  WideKeys(f);
  QLabel box;
  f.SetCursorPosPanel(&box);
  f.SetCursorMode(0);
  auto move = [&](QPointF p) {
    QMouseEvent e(QEvent::MouseMove, p, f.Chart()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f.Chart(), &e);
    return box.text().toStdString();
  };
  const QPointF price = At(f, 12);
  const double y = f.Panes().AxRight->pixelToCoord(price.y());
  EXPECT_EQ(move(price), FormatDateTime("hh:nn:ss", f.Engine()->PointTime[12]) + " - " +
                             calcfmt::FormatFloat(f.PriceFormat(), y));
  const QRect h = f.Panes().Hist2Rect->rect();
  const std::string histogram = move(h.center());
  EXPECT_NE(histogram.find(" - "), std::string::npos) << histogram;
  EXPECT_EQ(histogram.find(':'), std::string::npos) << histogram;
  f.SetCursorMode(5);
  EXPECT_EQ(move(price), "");
  f.SetCursorMode(0);
  EXPECT_NE(move(price), "");
}

// The cursor on demand shows while a button is down and goes with the release; the
// standing cursor stays.
TEST_F(LineToolsTest, TheCursorOnDemandShowsWhileAButtonIsDown) {
  struct Case {
    int mode;
    bool before, pressed, released;
  } cases[] = {{5, false, true, false}, {0, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TfraGLineare& f = MakeFrame();
    Feed(f, 40);
    WideKeys(f);
    f.SetCursorMode(c.mode);
    EXPECT_EQ(f.CursorTool()->Active(), c.before);
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
      Press(f, b, 12);
      EXPECT_EQ(f.CursorTool()->Active(), c.pressed);
      Release(f, b, At(f, 12));
      EXPECT_EQ(f.CursorTool()->Active(), c.released);
    }
    frames.clear();
  }
}

TEST_F(LineToolsTest, TheDataWindowFollowsTheMouseWithThePointsNineValues) {
  TfraGLineare& f = MakeFrame();
  Feed(f, 40);
  WideKeys(f);
  f.SetShowInfo(true);
  auto move = [&](double index) {
    const QPointF p = At(f, index);
    QMouseEvent e(QEvent::MouseMove, p, f.Chart()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    f.MouseTools().GMouseMove(&e);
  };
  move(7);
  ASSERT_EQ(shell.data.size(), 1u);
  EXPECT_EQ(shell.data[0][0], "FIB");
  EXPECT_EQ(shell.data[0][1], f.MouseTools().LineHeader);
  const std::string& v = shell.data[0][2];
  EXPECT_EQ(std::count(v.begin(), v.end(), '\n'), 8);
  EXPECT_EQ(v.rfind(":" + FormatDateTime(FmtTimeDate, f.Engine()->PointTime[7]) + "\r\n:" +
                        calcfmt::FormatFloat(f.PriceFormat(), f.Engine()->PointPrice[7]),
                    0),
            0u);
  move(50);  // past the newest point
  EXPECT_EQ(shell.data.back()[2], "");
}

// ---- level lines ----

TEST_F(LineToolsTest, RightReleasesDrawLevelLinesAtThePointAndAtTheAccelerationPeaksAboveALevel) {
  for (const bool slim : {false, true}) {
    SCOPED_TRACE(slim ? "slim" : "line");
    TfraGLineare& f = slim ? static_cast<TfraGLineare&>(MakeFrame<TfraGLineareSlim>(LINEARE_SLIM)) : MakeFrame();
    Feed(f, 40);
    WideKeys(f);
    // Level mode: a line from the point 600 points long, in the trend colour.
    qvtest::ClickPicture(f, "ImgAccOFF");
    ASSERT_TRUE(f.MouseTools().LevelLineMode());
    Release(f, Qt::LeftButton, At(f, 10));
    EXPECT_EQ(f.TrendLineTool()->Count(), 0);
    Release(f, Qt::RightButton, At(f, 10));
    ASSERT_EQ(f.TrendLineTool()->Count(), 1);
    const double p10 = f.Engine()->PointPrice[10];
    EXPECT_EQ(f.TrendLineTool()->Start(0), QPointF(10, p10));
    EXPECT_EQ(f.TrendLineTool()->End(0), QPointF(610, p10));
    // Acceleration peaks over the level 50: an excursion ending draws its peak's line,
    // one still above at the newest point draws none.
    qvtest::ClickPicture(f, "ImgOrangeOFF");
    ASSERT_EQ(f.MouseTools().LineToolIndex(), 11);
    qvtest::ClickPicture(f, "ImgOrizViolaOff");
    ASSERT_TRUE(f.MouseTools().AccPeakLineMode());
    EXPECT_FALSE(f.MouseTools().LevelLineMode());
    // One mode at a time, each shown by its icon alone.
    EXPECT_TRUE(qvtest::Picture(f, "ImgOrizViolaOff")->isHidden());
    EXPECT_FALSE(qvtest::Picture(f, "ImgOrizViolaAttivo")->isHidden());
    EXPECT_FALSE(qvtest::Picture(f, "ImgAccOFF")->isHidden());
    EXPECT_TRUE(qvtest::Picture(f, "ImgAccON")->isHidden());
    auto& acc = f.Engine()->PointAccelerazione;
    for (int i = 0; i < 40; ++i) acc[static_cast<std::size_t>(i)] = 10;
    const std::pair<int, double> excursions[] = {{12, 60}, {13, 70}, {14, 40}, {16, 80}, {17, 90}, {18, 50},
                                                 {19, 30}, {30, 70}, {31, 75}};
    for (const auto& [i, a] : excursions) acc[static_cast<std::size_t>(i)] = a;
    for (int i = 32; i < 40; ++i) acc[static_cast<std::size_t>(i)] = 60;
    f.Panes().Custom[1]->setRange(0, 100);
    f.Chart()->replot();
    Release(f, Qt::RightButton, At(f, 10, f.Panes().Custom[1]->coordToPixel(50)));
    TUserLinesTool& orange = *f.Tools().ChartTool12;
    ASSERT_EQ(orange.Count(), 2);
    for (int k = 0; k < 2; ++k) {
      const int at = k == 0 ? 13 : 17;
      EXPECT_EQ(orange.Line(k)->start->coords(), QPointF(at, f.Engine()->PointPrice[static_cast<std::size_t>(at)]));
      // The slim chart draws them in the trend colour, the line chart in the tool's pen.
      EXPECT_EQ(orange.Line(k)->pen().color() == BgrColour(0xBFBF00), slim);
    }
    // 'Delete Last' of the orange icon's menu, then the horizontal lines of tool 1 go.
    f.MouseTools().DeleteLast1Click();
    EXPECT_EQ(orange.Count(), 1);
    f.TrendLineTool()->AddLine(f.Panes().AxBottom, f.Panes().AxRight, {1, 100}, {5, 104});
    f.MouseTools().ImgCancOrizzClick();
    ASSERT_EQ(f.TrendLineTool()->Count(), 1);
    EXPECT_EQ(f.TrendLineTool()->End(0), QPointF(5, 104));
    frames.clear();
  }
}

TEST_F(LineToolsTest, ANewUserLineMovesToTheToolOfItsColour) {
  TfraGLineare& f = MakeFrame();
  struct Case {
    const char* icon;
    TUserLinesTool* target;
  } cases[] = {{"ImgGialloOFF", f.Tools().ChartTool11},
               {"ImgOrangeOFF", f.Tools().ChartTool12},
               {"ImgViolaOFF", f.Tools().ChartTool13},
               {"ImgBiancoOFF", f.TrendLineTool()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon);
    qvtest::ClickPicture(f, c.icon);
    const int before = c.target->Count();
    f.TrendLineTool()->AddLine(f.Panes().AxBottom, f.Panes().AxRight, {3, 100}, {9, 102});
    f.NewTrendLine(f.TrendLineTool());
    ASSERT_EQ(c.target->Count(), before + 1);
    EXPECT_EQ(c.target->Line(c.target->Count() - 1)->end->coords(), QPointF(9, 102));
    if (c.target == f.TrendLineTool()) continue;  // white: the line stays where it was drawn
    EXPECT_EQ(c.target->Line(c.target->Count() - 1)->pen().color(), BgrColour(f.MouseTools().TrendColour()));
    EXPECT_EQ(f.TrendLineTool()->Count(), 0);
  }
  // 'Delete All' of the menu a right press on the white icon opens clears tool 1.
  qvtest::ClickPicture(f, "ImgBiancoON", Qt::RightButton);
  auto* menu = qvtest::Child<QMenu>(f, "PopTrends");
  ASSERT_TRUE(menu->isVisible());
  menu->actions().at(1)->trigger();
  menu->close();
  EXPECT_EQ(f.TrendLineTool()->Count(), 0);
  EXPECT_EQ(f.Tools().ChartTool11->Count(), 1);
}

// ---- peak monitor ----

// The fixture day with the acceleration replaced by excursions worked out here; the
// 10-second kind stays under its threshold.
struct PeakDay {
  qv::test::FixtureEngine fe;
  TCalcClass& c;
  TPeakMonitorSettings limits;
  PeakDay() : c(*fe.Engine) {
    fe.FeedAll();
    for (double& a : c.PointAccelerazione) a = 10;
    limits.Acc120 = 50;
    limits.Acc10 = 1e12;
  }
  void Set(int i, double a) { c.PointAccelerazione.at(static_cast<std::size_t>(i)) = a; }
  // The first point at least s seconds after point i.
  int After(int i, int s) const {
    int j = i + 1;
    while (j < c.PointCount - 1 &&
           calcdate::SecondsBetween(c.PointTime[static_cast<std::size_t>(i)], c.PointTime[static_cast<std::size_t>(j)]) < s)
      ++j;
    return j;
  }
  std::int64_t Seconds(int i, int j) const {
    return calcdate::SecondsBetween(c.PointTime[static_cast<std::size_t>(i)], c.PointTime[static_cast<std::size_t>(j)]);
  }
};

TEST_F(LineToolsTest, TheScanReportsNewReplacesWithinSecondiAndClosesARunningPeak) {
  PeakDay d;
  TCalcClass& c = d.c;
  ASSERT_GT(c.PointCount, 200);
  d.limits.Secondi120 = 300;
  // Excursion A peaks at a + 1; B, within Secondi of A's peak, peaks higher (replace); C,
  // within Secondi of B's peak and lower, is ignored; D long after is new; E still runs
  // at the newest point.
  const int a = 20, b = a + 3, cc = b + 3, dd = d.After(cc + 2, 900);
  const int last = c.PointCount - 1;
  ASSERT_LE(d.Seconds(a + 1, b + 1), 300);
  ASSERT_LE(d.Seconds(b + 1, cc), 300);
  ASSERT_GT(d.Seconds(b + 1, dd), 300);
  ASSERT_GT(d.Seconds(dd, last - 1), 300);
  d.Set(a, 60), d.Set(a + 1, 70);
  d.Set(b, 65), d.Set(b + 1, 90);
  d.Set(cc, 55);
  d.Set(dd, 80);
  d.Set(last - 1, 66), d.Set(last, 64);
  c.PeakMonitorState.PMScanStart = 5;
  const auto reports = PeakMonitorScan(c, d.limits, "0.##");
  ASSERT_EQ(reports.size(), 4u);
  struct Want {
    int index;
    bool replace;
    double acc;
  } want[] = {{a + 1, false, 70}, {b + 1, true, 90}, {dd, false, 80}, {last - 1, false, 66}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(reports[i].Kind, 120);
    EXPECT_EQ(reports[i].Index, want[i].index);
    EXPECT_EQ(reports[i].Replace, want[i].replace);
    EXPECT_EQ(reports[i].Acc, want[i].acc);
    EXPECT_EQ(reports[i].Price, c.PointPrice[static_cast<std::size_t>(want[i].index)]);
    EXPECT_EQ(reports[i].LineEnd, last + 50);
  }
  EXPECT_EQ(c.PeakMonitorState.PMText120.rfind("120S: ", 0), 0u);
  EXPECT_NE(c.PeakMonitorState.PMText120.find(" 66 " + FormatDateTime("hh:nn:ss", c.PointTime[last - 1]) + " 300"),
            std::string::npos);
}

TEST_F(LineToolsTest, TheLiveStepMovesARunningPeakAndWaitsOutSecondiAfterAReport) {
  PeakDay d;
  TCalcClass& c = d.c;
  d.limits.Secondi120 = 300;
  const int total = c.PointCount;
  const int a = 20, b = a + 4, later = d.After(b + 2, 900);
  ASSERT_LE(d.Seconds(a + 1, b), 300);
  ASSERT_GT(d.Seconds(b + 1, later), 300);
  ASSERT_LT(later, total);
  d.Set(a, 60), d.Set(a + 1, 70), d.Set(a + 2, 65);
  d.Set(b, 55), d.Set(b + 1, 95);
  d.Set(later, 58);
  std::vector<std::pair<int, TPeakReport>> seen;
  for (int n = a; n <= later && n < total; ++n) {
    c.PointCount = n + 1;  // the newest point is n
    for (const TPeakReport& r : PeakMonitorLive(c, d.limits, "0.##")) seen.push_back({n, r});
  }
  c.PointCount = total;
  // a: new; a + 1: a higher running peak replaces it; b: within Secondi of the last
  // report, nothing drawn; b + 1: replaces; later: new.
  ASSERT_EQ(seen.size(), 5u);
  const struct {
    int at;
    bool draw, replace;
  } want[] = {{a, true, false}, {a + 1, true, true}, {b, false, false}, {b + 1, true, true}, {later, true, false}};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].first, want[i].at);
    EXPECT_EQ(seen[i].second.Index, want[i].at);
    EXPECT_EQ(seen[i].second.Draw, want[i].draw);
    EXPECT_EQ(seen[i].second.Replace, want[i].replace);
    EXPECT_EQ(seen[i].second.LineEnd, want[i].at + 50);
  }
}

TEST_F(LineToolsTest, ThePeakMonitorSwitchedOnScansFromARightPressAndListsItsPeaks) {
  TfraGLineare& f = MakeFrame();
  Feed(f, 40);
  WideKeys(f);
  // Cancelled: nothing changes.
  shell.confirm = false;
  f.PeakMonitor().ImgPM_OffClick(true);
  EXPECT_FALSE(f.PeakMonitor().On());
  EXPECT_FALSE(qvtest::Picture(f, "ImgPM_Off")->isHidden());
  shell.Confirm(50, 1e12, 2, 2);
  f.PeakMonitor().ImgPM_OffClick(true);
  ASSERT_TRUE(f.PeakMonitor().On());
  EXPECT_TRUE(qvtest::Picture(f, "ImgPM_Off")->isHidden());
  EXPECT_FALSE(qvtest::Picture(f, "ImgPM_On")->isHidden());
  EXPECT_TRUE(f.Tools().ChartTool14->Active());
  EXPECT_EQ(f.Tools().ChartTool14->Value(), 50);
  EXPECT_FALSE(f.Tools().ChartTool15->Active());  // 'SommaVol_10' hidden
  auto& acc = f.Engine()->PointAccelerazione;
  for (double& a : acc) a = 10;
  acc[8] = 60;  // before the scan start: not seen
  acc[20] = 70;
  acc[30] = 80;
  Press(f, Qt::RightButton, 15);
  EXPECT_EQ(f.Engine()->PeakMonitorState.PMScanStart, 15);
  ASSERT_TRUE(WaitFor([&] { return f.Engine()->PeakMonitorState.PMScanned; }));
  ASSERT_EQ(f.Tools().ChartTool13->Count(), 2);
  EXPECT_EQ(f.Tools().ChartTool13->Line(0)->start->coords(), QPointF(20, f.Engine()->PointPrice[20]));
  ASSERT_EQ(f.PeakMonitor().History().size(), 2u);
  EXPECT_EQ(f.PeakMonitor().History()[1].AccVolume, 80);
  EXPECT_EQ(f.PeakMonitor().List()->topLevelItemCount(), 2);
  // A second press does not scan again.
  acc[35] = 99;
  Press(f, Qt::RightButton, 33);
  EXPECT_EQ(f.Engine()->PeakMonitorState.PMScanStart, 15);
  // Live points extend the lines to the newest point; a peak on the newest point adds one.
  TPeakMonitorSettings limits = f.PeakMonitor().Settings();
  limits.Acc120 = 1e12;  // the fed point's own value reports nothing
  f.PeakMonitor().SetThresholds(limits);
  Feed(f, 1, 40);
  limits.Acc120 = 50;
  f.PeakMonitor().SetThresholds(limits);
  f.Engine()->PointAccelerazione.back() = 77;
  f.PeakMonitor().LiveStep();
  f.PeakMonitor().ExtendLines();
  EXPECT_EQ(f.Tools().ChartTool13->Count(), 3);
  EXPECT_EQ(f.Tools().ChartTool13->Line(0)->end->coords().x(), f.Engine()->PointCount);
  // Off: history, scan flag and levels cleared.
  f.PeakMonitor().ImgPM_OffClick(false);
  EXPECT_FALSE(f.PeakMonitor().On());
  EXPECT_FALSE(f.Engine()->PeakMonitorState.PMScanned);
  EXPECT_TRUE(f.PeakMonitor().History().empty());
  EXPECT_FALSE(f.Tools().ChartTool14->Active());
}

// The thresholds come with the window's settings on every load, open the settings dialog,
// show in the title while the monitor is on and go back to the settings.
TEST_F(LineToolsTest, ThePeakThresholdsComeFromTheStoredSettingsAndGoBackToThem) {
  TfraGLineare& f = MakeFrame();
  Feed(f, 40);
  auto thresholds = [](const TPeakMonitorSettings& s) {
    return std::make_tuple(s.Acc120, s.Acc10, s.Secondi120, s.Secondi10);
  };
  TSelectedGraph request = f.SelectedGraph();
  request.Info.PeakMonitor.Acc120 = 55.5;
  request.Info.PeakMonitor.Acc10 = 7000;
  request.Info.PeakMonitor.Secondi120 = 120;
  request.Info.PeakMonitor.Secondi10 = 15;
  f.SetSelectedGraph(request);
  f.ApplyStoredOptions();
  const auto stored = thresholds(request.Info.PeakMonitor);
  EXPECT_EQ(thresholds(f.PeakMonitor().Settings()), stored);
  // Cancelled: the dialog showed them, the monitor stays off and the title names none.
  shell.confirm = false;
  f.PeakMonitor().ImgPM_OffClick(true);
  EXPECT_EQ(thresholds(shell.asked), stored);
  EXPECT_FALSE(f.PeakMonitor().On());
  EXPECT_EQ(f.TitleText("DisegnaGraficoRealtime").find("120S: "), std::string::npos);
  f.SaveSettings();
  EXPECT_EQ(thresholds(f.Info().PeakMonitor), stored);
  // Confirmed with others: the title and the saved settings take them.
  shell.Confirm(80.9, 900, 30, 5);
  f.PeakMonitor().ImgPM_OffClick(true);
  ASSERT_TRUE(f.PeakMonitor().On());
  EXPECT_NE(f.TitleText("DisegnaGraficoRealtime").find("120S: 80 10S: 900"), std::string::npos);
  f.SaveSettings();
  EXPECT_EQ(thresholds(f.Info().PeakMonitor), thresholds(shell.answer));
  // The next load (a replay start) takes the stored ones again.
  f.ApplyStoredOptions();
  EXPECT_EQ(thresholds(f.PeakMonitor().Settings()), stored);
}

TEST_F(LineToolsTest, ExtendingPeakLinesStopsAtAVerticalLine) {
  TfraGLineare& f = MakeFrame();
  Feed(f, 40);
  const double n = f.Engine()->PointCount;
  f.Tools().ChartTool13->AddLine(f.Panes().AxBottom, f.Panes().AxRight, {10, 100}, {20, 110});
  f.Tools().ChartTool13->AddLine(f.Panes().AxBottom, f.Panes().AxRight, {25, 100}, {25, 130});
  f.Tools().ChartTool13->AddLine(f.Panes().AxBottom, f.Panes().AxRight, {5, 100}, {15, 90});
  f.PeakMonitor().ExtendLines();
  EXPECT_EQ(f.Tools().ChartTool13->Line(0)->end->coords(), QPointF(n, 100 + (n - 10)));
  EXPECT_EQ(f.Tools().ChartTool13->Line(1)->end->coords(), QPointF(25, 130));
  EXPECT_EQ(f.Tools().ChartTool13->Line(2)->end->coords(), QPointF(15, 90));
}

// ---- trades file ----

TEST_F(LineToolsTest, TradesLinesOfTheSymbolReadWithEitherDecimalAndBadOnesAreSkipped) {
  const std::vector<DateTime> times = {100.0, 100.1, 100.2, 100.3, 100.4};
  struct Case {
    const char* line;
    bool read;
    bool isLong;
    double price;
    const char* label;
    int x;  // -1: no mark
  } cases[] = {
      {"FIB|100.05|21000.5|B|a|b", true, true, 21000.5, "+ a / b", 1},
      {"FIB|100,15|21000,25|S|c|d", true, false, 21000.25, "- c / d", 2},
      {"FIB|100.15|21001|X|e|f", true, false, 21001, "- e / f", 2},  // same interval as the last
      {"FTSE|100.25|1|B|g|h", false, false, 0, "", -1},
      {"fib|100.25|1|B|g|h", false, false, 0, "", -1},
      {"FIB|100.25|1|B|g", false, false, 0, "", -1},
      {"FIB|abc|1|B|g|h", false, false, 0, "", -1},
      {"FIB|100.25|x1|B|g|h", false, false, 0, "", -1},
      {"FIB|99.9|1|B|before|first", true, true, 1, "+ before / first", -1},
      {"FIB|100.4|2|B|at|newest", true, true, 2, "+ at / newest", -1},
      {"FIB|100.35|3|B|g|h", true, true, 3, "+ g / h", 4},
  };
  std::string text;
  for (const Case& c : cases) text += std::string(c.line) + "\r\n";
  const std::vector<TTradeLine> lines = ParseTradesText(text, "FIB");
  std::size_t k = 0;
  for (const Case& c : cases) {
    if (!c.read) continue;
    SCOPED_TRACE(c.line);
    ASSERT_LT(k, lines.size());
    EXPECT_EQ(lines[k].Long, c.isLong);
    EXPECT_EQ(lines[k].Price, c.price);
    EXPECT_EQ(lines[k].Label, c.label);
    ++k;
  }
  EXPECT_EQ(lines.size(), k);
  const std::vector<TTradeMark> marks = PlaceTrades(lines, times, 5);
  std::vector<int> xs;
  for (const TTradeMark& m : marks) xs.push_back(m.X);
  std::vector<int> want;
  for (const Case& c : cases)
    if (c.x >= 0) want.push_back(c.x);
  EXPECT_EQ(xs, want);
}

TEST_F(LineToolsTest, TheTradesFilePutsItsMarksAndAFullRedrawPlacesThemAgain) {
  TfraGLineare& f = MakeFrame();
  Feed(f, 40);
  f.Trades().ReadTradesFile();  // no file: nothing
  EXPECT_EQ(f.Plots().LongTrades->dataCount() + f.Plots().ShortTrades->dataCount(), 0);
  // Between points 10 and 11, and 20 and 21.
  const DateTime t10 = f.Engine()->PointTime[10] + 0.4 / 86400, t20 = f.Engine()->PointTime[20] + 0.4 / 86400;
  std::ofstream(DownloadDir + "TRADES.txt") << "FIB|" << calcfmt::FloatToStr(t10) << "|101|B|L1|x\n"
                                            << "FIB|" << calcfmt::FloatToStr(t20) << "|102|S|S1|y\n"
                                            << "FIB|broken\n";
  f.Trades().ReadTradesFile();
  ASSERT_EQ(f.Plots().LongTrades->dataCount(), 1);
  ASSERT_EQ(f.Plots().ShortTrades->dataCount(), 1);
  EXPECT_EQ(f.Plots().LongTrades->data()->at(0)->key, 11);
  EXPECT_EQ(f.Plots().ShortTrades->data()->at(0)->value, 102);
  f.DisegnaGraficoDaStorico();
  EXPECT_EQ(f.Plots().LongTrades->dataCount(), 1);
  EXPECT_EQ(f.Plots().ShortTrades->data()->at(0)->key, 21);
  // The icon cycles: shown from 1; texts with the value, label and value, label only;
  // hidden at 0.
  ASSERT_EQ(f.Trades().Shown(), 0);
  f.Trades().ImgRotateBuySellClick();
  EXPECT_TRUE(f.Plots().LongTrades->visible());
  EXPECT_TRUE(f.Trades().TradeTexts().empty());
  const std::string value = calcfmt::FormatFloat(f.PriceFormat(), 101);
  for (const std::string& want : {value, "+ L1 / x " + value, std::string("+ L1 / x")}) {
    f.Trades().ImgRotateBuySellClick();
    ASSERT_EQ(f.Trades().TradeTexts().size(), 2u);
    EXPECT_EQ(f.Trades().TradeTexts()[0]->text().toStdString(), want);
  }
  f.Trades().ImgRotateBuySellClick();
  EXPECT_EQ(f.Trades().Shown(), 0);
  EXPECT_FALSE(f.Plots().LongTrades->visible());
  EXPECT_TRUE(f.Trades().TradeTexts().empty());
  f.Trades().ImgRotateBuySellClick();
  EXPECT_TRUE(f.Plots().LongTrades->visible());
}

// ---- alert and files ----

TEST_F(LineToolsTest, ABlockTradeAlertsOnlyWithTheProfileSwitchOn) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    shell.alerts.clear();
    CurProfile.GEnableLinearBlockTrade = on;
    TfraGLineare& f = MakeFrame();
    Feed(f, 10);
    EXPECT_TRUE(shell.alerts.empty());
    TBlockRT b;
    b.CodDB = "FIB";
    b.Time = f.Engine()->LastTime + 1 / 86400.0;
    b.Last = 200;
    b.CumVolume = f.Engine()->ArTotVolume.back() + qv::test::kFixtureBlockTrade + 5;
    f.DispatchData(b);
    ASSERT_TRUE(f.Engine()->BlockTradeFlag);
    ASSERT_EQ(shell.alerts.size(), on ? 1u : 0u);
    if (on) {
      EXPECT_EQ(shell.alerts[0].second, "Info Block Trade");
      EXPECT_EQ(shell.alerts[0].first,
                "Titolo: FIB\r\nOra   : " + FormatDateTime("hh:nn:ss", f.Engine()->PointTime.back()) + "\r\nPrezzo : " +
                    calcfmt::FormatFloat(f.PriceFormat(), f.Engine()->PointPrice.back()) + "\r\nVolume: " +
                    std::to_string(qv::test::kFixtureBlockTrade + 5));
    }
    frames.clear();
  }
}

TEST_F(LineToolsTest, TheAcc30FileIsReplacedWholeAndACodeCannotLeaveTheDownloadFolder) {
  TfraGLineare& f = MakeFrame();
  // A code that names another folder is not taken as it is: the file stays in the folder.
  for (const std::string code : {"../x", "../../x", "/etc/x", ".."}) {
    SCOPED_TRACE(code);
    const std::filesystem::path p = f.DownloadFilePath(code + "acc30minuti.txt");
    if (p.empty()) continue;
    EXPECT_EQ(p.parent_path(), std::filesystem::path(dir.path().toStdString()));
    EXPECT_EQ(p.filename().string().find('/'), std::string::npos);
    EXPECT_NE(p.filename().string().rfind(".", 0), 0u);
  }
  const std::string file = f.DownloadFilePath("FIBacc30minuti.txt");
  ASSERT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(dir.path().toStdString()));
  f.SetAcc30File(file);
  Feed(f, 5);
  Feed(f, 1, 5);
  // Written at the repaint that follows the trades: the newest point's line, alone.
  const std::size_t k = static_cast<std::size_t>(f.Engine()->PointCount - 1);
  const std::string want = calcfmt::DateTimeToStr(clock.now) + "|" + calcfmt::FloatToStr(f.Engine()->PointSomma30Minuti[k]) +
                           "|" + calcfmt::FloatToStr(f.Engine()->PointPrice[k]) + "|" +
                           std::to_string(f.Engine()->ArTotVolume[k]) + "\r";
  std::string first, second;
  ASSERT_TRUE(WaitFor([&] {
    std::ifstream in(file);
    first.clear();
    std::getline(in, first);
    return first == want && !std::getline(in, second);
  }));
  // Only the file itself: no temporary left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()),
                          std::filesystem::directory_iterator()),
            1);
  // Off with 'Somma30Minuti': the file stays as it was.
  qvtest::ClickPicture(f, "ImgSomma30On");
  EXPECT_FALSE(f.SeriesActive(22));
  std::filesystem::remove(file);
  Feed(f, 1, 6);
  qvtest::Pump(std::chrono::milliseconds(TfraGBase::RepaintIntervalMs + 300));
  EXPECT_FALSE(std::filesystem::exists(file));
}

// A fresh program folder has no download folder: the first write makes it.
TEST_F(LineToolsTest, TheAcc30FileMakesItsFolder) {
  TfraGLineare& f = MakeFrame();
  const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "QVDownload" / "FIBacc30minuti.txt";
  f.SetAcc30File(file.string());
  Feed(f, 5);
  Feed(f, 1, 5);
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(file); }));
}

TEST_F(LineToolsTest, TheDebugLogKeepsAtMostItsLimitOfLines) {
  TfraGLineare& f = MakeFrame();
  f.Debug1Click();
  Feed(f, 3);
  EXPECT_EQ(f.DebugLog()->document()->blockCount(), 3);
  EXPECT_EQ(f.DebugLog()->document()->firstBlock().text().toStdString(),
            FormatDateTime("hh:nn.ss.zzz", f.Engine()->LastTime) + "  " + calcfmt::FormatFloat(f.PriceFormat(), f.Engine()->LastPrice));
  QString many;
  for (int i = 0; i < 9999; ++i) many += "x\n";
  f.DebugLog()->setPlainText(many);  // 10000 lines
  Feed(f, 1, 3);
  EXPECT_EQ(f.DebugLog()->document()->blockCount(), 10001);
  Feed(f, 1, 4);  // over the limit: cleared, this trade not logged
  EXPECT_TRUE(f.DebugLog()->document()->isEmpty());
}

// ---- the slim chart ----

TEST_F(LineToolsTest, TheSlimChartHasItsTitleThreePanesAndVolumesAsSeries20) {
  auto& f = MakeFrame<TfraGLineareSlim>(LINEARE_SLIM);
  Feed(f, 40);
  EXPECT_EQ(f.Plots().ByIndex[20]->name(), "Volumes");
  EXPECT_EQ(f.Plots().ByIndex[21]->name(), "ShortTrades");
  EXPECT_EQ(f.Plots().ByIndex[19]->name(), "LongTrades");
  EXPECT_EQ(f.MouseTools().PaneReadouts().size(), 3u);
  EXPECT_EQ(f.DebugLog(), nullptr);
  EXPECT_TRUE(f.Tools().ChartTool14->Active());
  EXPECT_EQ(f.Tools().ChartTool14->Value(), 640);
  EXPECT_EQ(f.Tools().ChartTool15->Value(), 818);
  EXPECT_EQ(f.Tools().ChartTool16->Value(), f.Engine()->LastPrice);
  // Title: no "MM " lead, no POC parts, colon forms.
  const std::string t = f.TitleText("DisegnaGraficoRealtime");
  EXPECT_EQ(t.rfind("H:", 0), 0u);
  EXPECT_NE(t.find(" Last:" + calcfmt::FormatFloat(f.PriceFormat(), f.Engine()->LastPrice) + "\r\n"), std::string::npos);
  EXPECT_EQ(t.find("Poc"), std::string::npos);
  EXPECT_NE(t.find(" BVP:"), std::string::npos);
  EXPECT_NE(t.find(" Next Swap : "), std::string::npos);
  // The acceleration pane reads time and value.
  const auto& acc = f.MouseTools().PaneRects()[1];
  EXPECT_NE(f.MouseTools().CursorPaneText((acc.XMin + acc.XMax) / 2, (acc.YMin + acc.YMax) / 2).find(" - "), std::string::npos);
  // The histogram buttons reach the base frame: nothing is drawn.
  f.ShowHistToday();
  f.ShowHistTwoDays();
  EXPECT_FALSE(f.SeriesActive(4));
  EXPECT_EQ(f.Plots().TodayBars->LevelCount(), 0);
  // 'Volumes' on: the volume pane comes in as with 'SommaVol_10'.
  f.ImgVolumeClick();
  EXPECT_TRUE(f.SeriesActive(20));
  EXPECT_TRUE(f.Panes().VolRect->visible());
  // The peak panel keeps 100 pixels at least.
  EXPECT_EQ(TfraGLineareSlim::Splitter1CanResize(60), 100);
  EXPECT_EQ(TfraGLineareSlim::Splitter1CanResize(150), 150);
}

int CountColour(const QImage& img, const QRect& r, QRgb colour) {
  int count = 0;
  const QRect in = r.intersected(img.rect());
  for (int y = in.top(); y <= in.bottom(); ++y)
    for (int x = in.left(); x <= in.right(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++count;
  return count;
}

TEST_F(LineToolsTest, TheSlimPricePaneTakesTheWidthOfTheLineChartsHistograms) {
  const QRgb lime = qRgb(0, 255, 0);
  for (const bool slim : {false, true}) {
    SCOPED_TRACE(slim ? "slim" : "line");
    TfraGLineare& f = slim ? static_cast<TfraGLineare&>(MakeFrame<TfraGLineareSlim>(LINEARE_SLIM)) : MakeFrame();
    Feed(f, 200);
    f.Icons().PriceGreenClick();
    f.DisegnaGraficoDaStorico();
    const QImage img = f.Chart()->toPixmap(891, 454).toImage();
    // Right of the middle, at the price pane's height (the title above is green too).
    const QRect right(891 * 65 / 100, f.Panes().PriceRect->rect().top(), 891 * 30 / 100, f.Panes().PriceRect->rect().height());
    const int limePixels = CountColour(img, right, lime);
    if (slim)
      EXPECT_GT(limePixels, 100);
    else
      EXPECT_EQ(limePixels, 0);
    frames.clear();
  }
}

TEST_F(LineToolsTest, TheStyleTableCreatesTheSlimFrame) {
  const TChartStyleRow* row = FindChartStyle(LINEARE_SLIM);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(row->Enabled());
  EXPECT_STREQ(row->CaptionText, " LinS");
  std::unique_ptr<TfraGBase> f(row->Frame(nullptr, LINEARE_SLIM, qvtest::TestContext()));
  EXPECT_NE(dynamic_cast<TfraGLineareSlim*>(f.get()), nullptr);
  EXPECT_TRUE(f->Engine()->Slim);
}

}  // namespace
}  // namespace qv
