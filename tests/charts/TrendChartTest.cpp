// The trend-volume chart on the offscreen platform against the real MariaDB: the engine
// tests' twelve days of bars in barreA, live trades of the engine tests' cases, and the
// recompute cycle driven one timer step at a time on a test clock.

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>

#include <cmath>
#include <memory>
#include <string>

#include "AxisChecks.h"
#include "ChartStyles.h"
#include "TestFrameContext.h"
#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "ChartWindow.h"
#include "EngineFormat.h"
#include "FrameServices.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TTrendLineTool.h"
#include "TFrameStatusBar.h"
#include "TfraGQorv.h"
#include "TrendChartTestKit.h"
#include "TrendGrid.h"
#include "app/Globals.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "util/DateTimeSerial.h"
#include "support/NamedChild.h"

namespace qv {
namespace {

using qvtest::TrendCaseNamed;
using qvtest::TrendTrade;
using qvtest::Whole;

// The grid row of a case, worked out from the case's numbers.
std::vector<std::string> ExpectedRow(const qvtest::TrendCase& c) {
  // Rank percent is the share of counted days that lie below, rounded. For example, 2 below and 5
  // above give 7 days, and 100 × 2 / 7 = 28.57 rounds to "29%". With no day on either side, the
  // division is skipped and the cell reads "----".
  const int days = c.AboveCount + c.BelowCount;
  const std::string percent =
      days ? calcfmt::FormatFloat("0", std::round(100.0 * c.BelowCount / days)) + "%" : std::string("----");
  // The eight cells in grid order: live time, live volume, the down, middle and up bands as whole
  // numbers, then the below and above groups (each as count, volume, total), then the rank
  // percent.
  return {FormatDateTime("hh:nn:ss", c.LiveTime),
          calcfmt::FloatToStr(c.LiveVolume),
          Whole(c.Down),
          Whole(c.Middle),
          Whole(c.Up),
          std::to_string(c.BelowCount) + " " + Whole(c.BelowVolume) + " " + Whole(c.BelowTotal),
          std::to_string(c.AboveCount) + " " + Whole(c.AboveVolume) + " " + Whole(c.AboveTotal),
          percent};
}

// Each test builds its own frame on a test clock. Tests that need stored bars first call
// QV_SKIP_WITHOUT_TEST_DB and then Database, before Open; the computation is then driven by hand
// through RunCycle rather than by real time.
class TrendChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::GuiApp();
    // The time is set before the clock is installed, so the first read through the engine services
    // already sees the evening of TrendToday.
    clock.now = qvtest::TrendToday + 0.99;  // 23:45, after every stored bar of the day before
    InstallEngineServices({&clock, nullptr, nullptr, nullptr});
    ClearSymbolMaster();
    TRecSymbol s = qvtest::Instrument("FDAX");
    s.BarreA = 100;
    SymbolMaster.push_back(s);
    ActiveSource = TActiveSource::None;
    // Real-time and offline items are global, so they are cleared here to keep an earlier test's
    // trades out of this one.
    ResetRTItems();
    ResetOfflineItems();
  }
  void TearDown() override {
    // The frame is destroyed before the store closes and the engine services are uninstalled,
    // undoing SetUp in reverse.
    frame.reset();
    qvtest::CloseStore();
    InstallEngineServices({});
    ActiveSource = TActiveSource::None;
  }

  void Database() {
    // The database is created on demand, so tests that need none (the style, splitter and tool
    // tests) run without a test database.
    db = std::make_unique<qvtest::TestDatabase>();
    qvtest::OpenStore(*db);
    // Fills the store with the fixture's twelve days of FDAX bars, which LoadHistory then reads.
    qvtest::StoreTrendBars(*db, "FDAX");
  }

  void Open(bool withWindow = false) {
    // With a window, the frame is parented to the test window's widget and attached to it below,
    // which the grid-image test needs for resizing the window.
    frame.reset(CreateFrame<TfraGQorv>(withWindow ? &window.window : nullptr, VOL_TEND, qvtest::TestContext()));
    if (withWindow) frame->SetChartWindow(&window);
    const TSelectedGraph request = qvtest::FrameRequest(VOL_TEND);
    // The request and the symbol's parameters reach the frame and its engine before LoadHistory,
    // which loads for that symbol.
    frame->SetSelectedGraph(request);
    frame->Engine()->SetSymbolParameters(request.Symbol);
    frame->resize(700, 400);
    if (withWindow) {
      window.window.resize(700, 100);
      window.window.show();
    }
    frame->show();
    // View settings are applied after resize and show, so they see the frame at its test size.
    frame->ApplyViewSettings();
    frame->LoadHistory(request.Symbol);
  }

  bool Loaded() {
    return qvtest::LoadedOrFailed(*frame);
  }

  // The timer's steps until the next computation has run.
  void RunCycle() {
    qvtest::RunCountdown(*frame);
  }

  void Live(const qvtest::TrendCase& c) {
    // Builds one FDAX trade from the case's live time, volume and price and hands it to the frame
    // as live data, as the feed would.
    TBlockRT t = TrendTrade("FDAX", c.LiveTime, c.LiveVolume, c.LivePrice);
    frame->DispatchData(t);
  }

  std::vector<std::string> Row(int r) const {
    // Row 0 is the header (see the first test), so a computed row starts at 1.
    std::vector<std::string> out;
    for (int c = 0; c < 8; ++c) out.push_back(CellText(*frame->SG, r, c));
    return out;
  }

  // The application before the window member.
  struct GuiFirst {
    GuiFirst() { qvtest::GuiApp(); }
  } guiFirst;
  qvtest::TTestClock clock;
  qvtest::TTestChartWindow window;
  std::unique_ptr<qvtest::TestDatabase> db;
  std::unique_ptr<TfraGQorv> frame;
};

TEST_F(TrendChartTest, TheStyleIsOfferedAndBuiltByTheChartWindow) {
  const TChartStyleRow* row = FindChartStyle(VOL_TEND);
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->Enabled());
  bool offered = false;
  // Offered only if some chooser row has both the style and exactly this text.
  for (const TChartStyleRow* r : ChooserStyles()) offered = offered || (r->Style == VOL_TEND && r->ChooserText == std::string("Volume Tendenziale"));
  EXPECT_TRUE(offered);
}

TEST_F(TrendChartTest, BeforeAnyLiveTradeTheGridSaysNoDataAndNothingIsDrawn) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  Open();
  // Right after LoadHistory the status shows the loading text; it changes once the load ends.
  EXPECT_EQ(frame->StatusBar()->Text(1), TfraGBase::LoadingText);
  ASSERT_TRUE(Loaded()) << frame->StatusBar()->Text(1);
  // No live trade yet: the empty chart says what it waits for.
  EXPECT_EQ(frame->StatusBar()->Text(1), TfraGQorv::NoLiveTradeText);
  // Every stored bar reached the engine; the day before today is the newest, never counted.
  std::size_t bars = 0;
  // Each day's list of bar times is summed; the engine must hold every stored bar, including the
  // newest day's.
  for (const auto& day : qvtest::kTrendBarTimes) bars += day.size();
  EXPECT_EQ(frame->Engine()->Tendenziale.BarTimes.size(), bars);
  EXPECT_EQ(frame->Engine()->Tendenziale.DayEnds.size(), qvtest::kTrendBarTimes.size() - 1);
  EXPECT_EQ(Row(0), (std::vector<std::string>{"Orario", "QV°", "LB", "MB", "UB", "Rank Down", "Rank Up", "Rank %"}));
  // After a load the countdown stands at 3, so RunCycle reaches the first computation in three
  // timer steps rather than 120.
  EXPECT_EQ(frame->Countdown, 3);
  EXPECT_TRUE(frame->TmrNextData->isActive());
  EXPECT_TRUE(qvtest::Child<QTimer>(frame, "TmrReqToIB")->isActive());  // no source yet
  RunCycle();
  // With no live trade the computation writes one placeholder row, and no point is added to the
  // series.
  EXPECT_EQ(Row(1), (std::vector<std::string>{"NO DATA", "....", "....", "....", "....", "....", "....", "...."}));
  EXPECT_EQ(frame->SG->rowCount(), 2);
  EXPECT_EQ(frame->SeriesUp->dataCount(), 0);
  EXPECT_TRUE(frame->TmrNextData->isActive());
  // Each cycle restarts the countdown at 120 steps.
  EXPECT_EQ(frame->Countdown, 120);
  EXPECT_EQ(frame->StatusBar()->Text(1), TfraGQorv::NoLiveTradeText);
}

// The status bar follows each computation: why there is no point, or nothing once there is.
TEST_F(TrendChartTest, TheStatusSaysWhyNoTrendPointIsDrawn) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  Open();
  ASSERT_TRUE(Loaded());
  struct Step {
    const char* live;  // the fixture case traded before the cycle
    std::string status;
  };
  // Order matters: the third step repeats the first case, but a point was already drawn at the
  // second, so the status stays empty.
  const Step steps[] = {
      {"two days end after the time: no point", TfraGQorv::FewDaysText},
      {"three days", ""},
      // Once a point is drawn the chart is no longer empty: no reason to give.
      {"two days end after the time: no point", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.live);
    Live(TrendCaseNamed(step.live));
    RunCycle();
    EXPECT_EQ(frame->StatusBar()->Text(1), step.status);
  }
}

TEST_F(TrendChartTest, TheCountdownShowsOnlyInTheLastTenSeconds) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  Open();
  ASSERT_TRUE(Loaded());
  RunCycle();
  EXPECT_TRUE(frame->stNextData->isHidden());
  // Each timer step lowers the countdown by one; the label shows the seconds left only from 10
  // down to 1.
  for (int left = 119; left >= 1; --left) {
    frame->TmrNextDataTimer();
    ASSERT_EQ(frame->Countdown, left);
    EXPECT_EQ(!frame->stNextData->isHidden(), left <= 10) << left;
    if (left <= 10) {
      EXPECT_EQ(frame->stNextData->text().toStdString(), std::to_string(left));
    }
  }
  // The step at 1 runs the computation, restarts the countdown at 120 and hides the label again.
  frame->TmrNextDataTimer();
  EXPECT_TRUE(frame->stNextData->isHidden());
  EXPECT_EQ(frame->Countdown, 120);
}

TEST_F(TrendChartTest, LiveTradesGiveTrendPointsAndGridRowsNewestOnTop) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  Open();
  ASSERT_TRUE(Loaded());
  const qvtest::TrendCase& first = TrendCaseNamed("eight days, the time on a bar time, an equal volume");
  const qvtest::TrendCase& second = TrendCaseNamed("three days");
  Live(first);
  RunCycle();
  ASSERT_EQ(frame->Engine()->Tendenziale.PointCount, 1);
  ASSERT_EQ(frame->SG->rowCount(), 2);
  EXPECT_EQ(Row(1), ExpectedRow(first));
  EXPECT_EQ(Row(1)[7], "29%");  // 2 below, 5 above
  // The four series: the newest point at x = 1.
  const std::pair<QCPGraph*, double> series[] = {
      {frame->SeriesUp, first.Up}, {frame->SeriesMiddle, first.Middle}, {frame->SeriesDown, first.Down},
      {frame->SeriesPrice, first.LivePrice}};
  for (const auto& [g, v] : series) {
    ASSERT_EQ(g->dataCount(), 1) << g->name().toStdString();
    EXPECT_EQ(g->data()->at(0)->key, 1);
    EXPECT_NEAR(g->data()->at(0)->value, v, 1e-6 * std::abs(v)) << g->name().toStdString();
  }
  EXPECT_EQ(frame->PointLabels().at(0), FormatDateTime("dd/mm hh.nn", first.LiveTime));

  Live(second);
  RunCycle();
  ASSERT_EQ(frame->SG->rowCount(), 3);
  EXPECT_EQ(Row(1), ExpectedRow(second));
  EXPECT_EQ(Row(2), ExpectedRow(first));
  EXPECT_EQ(frame->SeriesMiddle->dataCount(), 2);
  EXPECT_EQ(frame->SeriesMiddle->data()->at(1)->key, 2);

  // A cycle without a new point writes row 1 again from the newest point with the live
  // volume of now, and adds one more copy of the point at the same x.
  TBlockRT late = TrendTrade("FDAX", qvtest::TrendToday + 0.9999, 1, 4400);  // after every day's end
  frame->DispatchData(late);
  RunCycle();
  ASSERT_EQ(frame->Engine()->Tendenziale.PointCount, 2);
  ASSERT_EQ(frame->SG->rowCount(), 3);
  std::vector<std::string> repeated = ExpectedRow(second);
  // Column 1 is the live volume, here that of the late trade, 1.
  repeated[1] = "1";
  EXPECT_EQ(Row(1), repeated);
  EXPECT_EQ(Row(2), ExpectedRow(second));
  ASSERT_EQ(frame->SeriesUp->dataCount(), 3);
  // The repeated point is appended at the same x, 2, as the newest point.
  EXPECT_EQ(frame->SeriesUp->data()->at(2)->key, 2);

  // The picture: the price line is azure on the black chart.
  const QImage img = frame->Chart()->toPixmap().toImage();
  bool azure = false;
  for (int x = 0; x < img.width() && !azure; ++x)
    for (int y = 0; y < img.height() && !azure; ++y) azure = img.pixelColor(x, y) == QColor(0, 128, 255);
  EXPECT_TRUE(azure);
  // A pixel two rows from the top, in the middle, shows the background.
  EXPECT_EQ(img.pixelColor(img.width() / 2, 2), QColor(Qt::black));
}

TEST_F(TrendChartTest, RankPercentWithoutADayAboveOrBelowIsDashes) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  Open();
  ASSERT_TRUE(Loaded());
  Live(TrendCaseNamed("three days"));
  RunCycle();
  EXPECT_EQ(Row(1)[7], "0%");  // three days above, none below
  // "three days" already has no day below, so zeroing AboveCount leaves no counted day and the
  // percent turns to dashes.
  frame->Engine()->Tendenziale.AboveCount = 0;
  frame->RefreshTrendGrid();
  EXPECT_EQ(Row(1)[7], "----");
  // Only the count changes; the above volume and total are left as the engine holds them.
  EXPECT_EQ(Row(1)[6], "0 " + Whole(frame->Engine()->Tendenziale.AboveVolume) + " " +
                           Whole(frame->Engine()->Tendenziale.AboveTotal));
}

TEST_F(TrendChartTest, AComputationThatThrowsStillStartsTheNextCycle) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  Open();
  ASSERT_TRUE(Loaded());
  Live(TrendCaseNamed("three days"));
  // A day end beyond the bars: the engine refuses the state with an exception.
  frame->Engine()->Tendenziale.DayEnds.push_back(1 << 30);
  RunCycle();
  // The failed computation adds no point, yet the timer still runs and the countdown restarts at
  // 120.
  EXPECT_EQ(frame->Engine()->Tendenziale.PointCount, 0);
  EXPECT_TRUE(frame->TmrNextData->isActive());
  EXPECT_EQ(frame->Countdown, 120);
  EXPECT_TRUE(frame->stNextData->isHidden());
  EXPECT_EQ(Row(1)[0], "NO DATA");
}

TEST_F(TrendChartTest, ReplayedTradesAddNoCopyOfAnOldPoint) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  Open();
  ASSERT_TRUE(Loaded());
  Live(TrendCaseNamed("three days"));
  RunCycle();
  ASSERT_EQ(frame->SeriesUp->dataCount(), 1);
  for (int i = 0; i < 5; ++i) {
    // Five offline trades, one second apart from noon of TrendToday, with rising volumes.
    TBlockRT t = TrendTrade("FDAX", qvtest::TrendToday + 0.5 + i / 86400.0, 100 + i, 4400);
    frame->DispatchOfflineData(t);
  }
  TBlockRT quote = TrendTrade("FDAX", qvtest::TrendToday + 0.6, 200, 4400);
  // The record is dispatched with Tipo set to 1.
  quote.Tipo = 1;
  frame->DispatchOfflineData(quote);
  EXPECT_EQ(frame->SeriesUp->dataCount(), 1);
  EXPECT_EQ(frame->Engine()->Tendenziale.PointCount, 1);
}

TEST_F(TrendChartTest, TheGridImagesSizeTheWindowUnlessItIsMaximised) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  Open(true);
  ASSERT_TRUE(Loaded());
  ASSERT_FALSE(frame->ImgDown->isHidden());
  ASSERT_TRUE(frame->ImgUP->isHidden());
  // Opening the grid grows the window from 100 to 450 pixels, and closing it shrinks it back to
  // 100; in both cases the grid's pane gets half the height (225, then 50).
  frame->ImgDownClick(frame->ImgDown);
  EXPECT_EQ(window.window.height(), 450);
  EXPECT_EQ(frame->SplitterGrid->sizes().at(0), 225);
  EXPECT_TRUE(frame->ImgDown->isHidden());
  EXPECT_FALSE(frame->ImgUP->isHidden());
  frame->ImgDownClick(frame->ImgUP);
  EXPECT_EQ(window.window.height(), 100);
  EXPECT_EQ(frame->SplitterGrid->sizes().at(0), 50);
  EXPECT_FALSE(frame->ImgDown->isHidden());

  // Once maximised, clicking the image changes neither the window's size nor the pane, and the
  // images stay as they were.
  window.window.showMaximized();
  ASSERT_TRUE(qvtest::WaitFor([&] { return window.window.isMaximized(); }));
  const QSize before = window.window.size();
  frame->ImgDownClick(frame->ImgDown);
  EXPECT_EQ(window.window.size(), before);
  EXPECT_EQ(frame->SplitterGrid->sizes().at(0), 50);
  EXPECT_FALSE(frame->ImgDown->isHidden());
}

TEST_F(TrendChartTest, ManyPointsKeepTheirLabelsApartAndOffThePicturesAtEverySize) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  Open(true);
  ASSERT_TRUE(Loaded());
  double time = 0;
  for (int n = 0; n < 30; ++n) {
    const qvtest::TrendCase& c = TrendCaseNamed("eight days, the time on a bar time, an equal volume");
    // One minute is 1/1440 of a day; the max keeps each trade at least a minute after the last,
    // and the price rises by n, so every cycle can add a point.
    time = std::max(time + 1.0 / 1440, c.LiveTime + n / 1440.0);
    TBlockRT t = TrendTrade("FDAX", time, c.LiveVolume, c.LivePrice + n);
    frame->DispatchData(t);
    RunCycle();
  }
  // Ten points are needed, enough for the x axis to carry many labels.
  ASSERT_GE(frame->SeriesUp->dataCount(), 10);
  for (const QSize size : {QSize(700, 130), QSize(1270, 700), QSize(1900, 1000)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    frame->resize(size);
    qvtest::Pump(std::chrono::milliseconds(20));
    TChart& chart = *frame->Chart();
    ASSERT_GT(chart.height(), 20) << "the chart shows beside its grid";
    EXPECT_GT(frame->SG->height(), 0) << "the grid shows";
    // An immediate replot lays out ticks for the new size before the labels' rectangles are
    // measured and the chart is grabbed.
    chart.replot(QCustomPlot::rpImmediateRefresh);
    const QImage shown = chart.grab().toImage();
    ASSERT_FALSE(shown.isNull());
    const auto pictures = qvtest::PicturesOver(chart);
    int labels = 0;
    for (QCPAxis* axis : {chart.xAxis, chart.yAxis, chart.yAxis2}) {
      const std::vector<QRect> rects = qvtest::TickLabelRects(axis);
      labels += static_cast<int>(rects.size());
      for (std::size_t i = 0; i < rects.size(); ++i) {
        for (std::size_t j = i + 1; j < rects.size(); ++j)
          EXPECT_FALSE(rects[i].intersects(rects[j])) << "labels " << i << " and " << j << " of axis " << axis->axisType() << " overlap at " << rects[i].x() << "," << rects[i].y() << " " << rects[i].width() << "x" << rects[i].height();
        // No tick label may lie under any picture drawn over the chart.
        for (const auto& [name, at] : pictures) EXPECT_FALSE(at.intersects(rects[i])) << "a label under " << name;
      }
    }
    EXPECT_GT(labels, 2);
  }
}

TEST_F(TrendChartTest, TheGridSplitterStopsAtSeventy) {
  // A wanted size below 70 is raised to 70; 70 and above are kept.
  for (const auto& [wanted, kept] : {std::pair{10, 70}, {69, 70}, {70, 70}, {71, 71}, {300, 300}})
    EXPECT_EQ(TfraGQorv::SplitterGridCanResize(wanted), kept) << wanted;
  frame.reset(CreateFrame<TfraGQorv>(nullptr, VOL_TEND, qvtest::TestContext()));
  frame->resize(700, 400);
  frame->show();
  frame->SplitterGrid->setSizes({30, 340});
  // setSizes does not emit splitterMoved, so the signal is emitted by hand to run the frame's
  // handler, which brings 30 back to 70.
  emit frame->SplitterGrid->splitterMoved(30, 1);
  EXPECT_EQ(frame->SplitterGrid->sizes().at(0), 70);
}

TEST_F(TrendChartTest, ToolsSeriesSwitchesAndUserLinesFollowTheChartsRules) {
  frame.reset(CreateFrame<TfraGQorv>(nullptr, VOL_TEND, qvtest::TestContext()));
  EXPECT_FALSE(frame->CursorOff());
  EXPECT_TRUE(frame->TrendLineTool()->Active());
  EXPECT_EQ(frame->TrendLineTool()->PenColor(), QColor(Qt::white));
  EXPECT_FALSE(frame->RangeMarker(0)->Active());
  // 29 hides the series after "Up", 28 shows them again; other values change nothing.
  for (const auto& [tag, shown] : {std::pair{29, false}, {27, false}, {28, true}, {30, true}}) {
    frame->SetOSMini(tag);
    for (QCPGraph* g : {frame->SeriesMiddle, frame->SeriesDown, frame->SeriesPrice})
      EXPECT_EQ(g->visible(), shown) << tag;
    EXPECT_TRUE(frame->SeriesUp->visible());
  }
  frame->StartRegressionTool();
  EXPECT_TRUE(frame->AnnotationTool()->Active());
  EXPECT_EQ(frame->AnnotationTool()->Text().toStdString(), "Selezionare i due punti della retta di regressione");
  // A user line goes on along its slope to the newest bar; a vertical one stays.
  frame->TrendLineTool()->AddLineLike(-1, {1, 10}, {3, 30});
  frame->TrendLineTool()->AddLineLike(-1, {2, 10}, {2, 30});
  frame->Engine()->BarCount = 11;
  frame->RedrawTrendLines();
  EXPECT_EQ(frame->TrendLineTool()->Start(0), QPointF(1, 10));
  EXPECT_EQ(frame->TrendLineTool()->End(0), QPointF(10, 100));
  EXPECT_EQ(frame->TrendLineTool()->End(1), QPointF(2, 30));
}

}  // namespace
}  // namespace qv
