// The profile charts in the program's chart window: what they leave disabled until its
// chart is built (the level report, the shortcuts to other profile charts) and the help
// pictures that open their topics in the help window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <memory>

#include "ChartFrameKit.h"
#include "TestFrameContext.h"
#include "ChartStyles.h"
#include "ChartTestKit.h"
#include "FrameServices.h"
#include "FrameShell.h"
#include "TChart.h"
#include "TColumnLayout.h"
#include "TFrameShell.h"
#include "TPriceLineTool.h"
#include "TfraGIst5.h"
#include "TfrmContainer.h"
#include "TfrmHelp.h"
#include "TfrmMain.h"
#include "app/Globals.h"
#include "dispatch/ChartDefaults.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "util/DateTimeSerial.h"
#include "support/GuiApp.h"
#include "support/NamedChild.h"

namespace qv {
namespace {

class TRecordingShell final : public IFrameShell {
 public:
  std::vector<GStyle> opened;
  std::vector<std::pair<int, std::string>> helps;
  std::string MakeWindowKey(std::int32_t Style) override { return "K" + std::to_string(Style); }
  void EditChartAlarms(const std::string&, std::function<void()>) override {}
  void OpenChartWindow(const TSelectedGraph& r, const std::function<void(IChartWindow&, TfraGBase*)>&) override {
    opened.push_back(r.Style);
  }
  void ShowAdditionalInfo(const std::string&, const std::vector<std::string>&) override {}
  void ShowList(const std::vector<std::string>&, const std::string&, int) override {}
  void ShowHelp(std::int32_t Id, const std::string& Document) override { helps.emplace_back(Id, Document); }
  void ShowMarketNavigator(const std::string& Caption, const std::vector<std::string>& Lines) override {
    reports.emplace_back(Caption, Lines);
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> reports;
};

void Click(QWidget* w) {
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                 Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &up);
}

class ProfileWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::GuiApp();
    InstallFrameShell(&shell);
    ClearSymbolMaster();
    SymbolMaster.push_back(qvtest::Instrument("FDAX"));
  }
  void TearDown() override {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    InstallFrameShell(nullptr);
    ClearSymbolMaster();
  }
  static TSelectedGraph Request(GStyle style) { return qvtest::ChartRequest(style); }

  TRecordingShell shell;
};

TEST_F(ProfileWindowTest, OnlyTheFiveDayChartOffersItsLevelReportAndEveryShortcutOpensItsChart) {
  for (GStyle style : {IST_5, IST_2DAYS, IST_5WEEKLY}) {
    SCOPED_TRACE(static_cast<int>(style));
    auto w = std::make_unique<TfrmContainer>();
    w->CreateGraph(Request(style), true);
    ASSERT_EQ(w->Frames.size(), 1u);
    ASSERT_NE(dynamic_cast<TfraGIstBase*>(w->Frames[0]), nullptr);
    // Only the five-day chart offers its level report.
    EXPECT_EQ(w->PopCharts->findChild<QAction*>("mnuMarketNavigator")->isEnabled(), style == IST_5);
    auto& f = dynamic_cast<TfraGIstBase&>(*w->Frames[0]);
    for (QLabel* image : {f.ImgIstH, f.ImgIstD, f.ImgIstW, f.ImgIstM}) {
      SCOPED_TRACE(image->objectName().toStdString());
      const auto target = static_cast<GStyle>(image->property("Tag").toInt());
      const TChartStyleRow* row = FindChartStyle(target);
      // Every chart a shortcut names is built: none stays switched off.
      ASSERT_TRUE(row && row->Enabled());
      EXPECT_TRUE(image->isEnabled());
      shell.opened.clear();
      Click(image);
      f.ImgIstHClick(image);  // also when a click reaches the handler some other way
      EXPECT_EQ(shell.opened, (std::vector<GStyle>{target, target}));
    }
  }
}

// Every profile chart reaches the chart window's commands (the level lines, the level
// report) through its pop-up menu: the switch picture is there, beside the shortcuts,
// and switched on (the ten-swing chart starts with it off, one click away).
TEST_F(ProfileWindowTest, EveryProfileChartReachesItsCommandsThroughThePopUpMenu) {
  struct Case {
    GStyle style;
    bool popupOn, shortcuts, report;
  } cases[] = {
      {IST_5, true, true, true},          {IST_2DAYS, true, false, false},   {IST_5WEEKLY, true, true, false},
      {IST_5IRREGULAR, true, false, false}, {IST_10, true, true, false},     {IST_10WEEKS, true, true, false},
      {IST_10MONTHS, true, true, false},  {IST_10HOURS, true, true, false},  {IST_10SWING, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    auto w = std::make_unique<TfrmContainer>();
    w->CreateGraph(Request(c.style), true);
    w->show();
    auto& f = dynamic_cast<TfraGIstBase&>(*w->Frames.at(0));
    QLabel* shown = c.popupOn ? qvtest::Child<QLabel>(f, "ImgTrendSI") : qvtest::Child<QLabel>(f, "ImgTrendNO");
    EXPECT_TRUE(shown->isVisibleTo(&f));
    EXPECT_FALSE((c.popupOn ? qvtest::Child<QLabel>(f, "ImgTrendNO") : qvtest::Child<QLabel>(f, "ImgTrendSI"))->isVisibleTo(&f));
    EXPECT_EQ(f.pnl10Ist->isVisibleTo(&f), c.shortcuts);
    if (c.shortcuts) { EXPECT_FALSE(f.pnl10Ist->geometry().intersects(shown->geometry())); }
    EXPECT_EQ(f.Chart()->contextMenuPolicy(), c.popupOn ? Qt::CustomContextMenu : Qt::PreventContextMenu);
    if (!c.popupOn) {
      Click(shown);
      EXPECT_EQ(f.Chart()->contextMenuPolicy(), Qt::CustomContextMenu);
      EXPECT_TRUE(qvtest::Child<QLabel>(f, "ImgTrendSI")->isVisibleTo(&f));
    }
    // A right click opens the window's menu with the profile charts' commands.
    emit f.Chart()->customContextMenuRequested(QPoint(50, 50));
    ASSERT_TRUE(w->PopCharts->isVisible());
    for (const char* item : {"NewTrendOrizzontale", "mnuDelTrendOrizz"})
      EXPECT_TRUE(w->PopCharts->findChild<QAction*>(item)->isEnabled()) << item;
    EXPECT_EQ(w->PopCharts->findChild<QAction*>("mnuMarketNavigator")->isEnabled(), c.report);
    w->PopCharts->hide();
  }
}

// Inside the main window the level report takes the chart window's caption, not the main
// window's.
TEST_F(ProfileWindowTest, TheLevelReportTakesTheChartWindowsCaption) {
  TfrmMain main;
  main.show();
  TfrmContainer* w = TfrmContainer::Open(Request(IST_5), &main);
  w->tmrStartThread->stop();
  ASSERT_NE(qobject_cast<QMdiSubWindow*>(w->parentWidget()), nullptr);
  auto& f = dynamic_cast<TfraGIst5&>(*w->Frames.at(0));
  f.SymbolCode = "FDAX";  // as its load sets it
  TArrIstOggiIeri& newest = f.Engine()->Isto5[4];
  newest.Empty = false;
  newest.Data = EncodeDateTime(2026, 3, 2, 17, 30, 0, 0);
  newest.LastPrice = newest.High = newest.Low = 4200;
  w->PopCharts->findChild<QAction*>("mnuMarketNavigator")->trigger();
  ASSERT_EQ(shell.reports.size(), 1u);
  EXPECT_EQ(shell.reports[0].first, "MN: FDAX G5:02/03 17.30");
  EXPECT_EQ(shell.reports[0].second.at(0), "Title: FDAX");
  delete w;
}

TEST_F(ProfileWindowTest, TheReadOutTakesOnlyPointsInsideThePlottingRectangle) {
  std::unique_ptr<TfraGIst5> frame(CreateFrame<TfraGIst5>(nullptr, IST_5, qvtest::TestContext()));
  QLabel readOut;
  frame->SetCursorPosPanel(&readOut);
  frame->SetDecimals(1);
  frame->resize(1000, 500);
  frame->show();
  for (const TColumnAxes& a : frame->Axes) {
    a.Value->setRange(4200, 4210);
    a.Key->setRange(0, 1000);
  }
  frame->LayoutColumns();
  frame->Chart()->replot();
  const TColumnAxes& a = frame->Axes[3];
  const QRect rect = a.Rect->rect();
  auto press = [&](QPointF at) {
    QMouseEvent e(QEvent::MouseButtonPress, at, frame->Chart()->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                  Qt::NoModifier);
    frame->GMouseDown(&e);
  };
  // A column title below the axis rects: nothing read, nothing clicked.
  const double x = a.Key->coordToPixel(500);
  ASSERT_GE(x, frame->Columns[3].X1);
  ASSERT_LE(x, frame->Columns[3].X2);
  press(QPointF(x, rect.bottom() + 8));
  EXPECT_TRUE(readOut.text().isEmpty());
  EXPECT_EQ(frame->LastClickPrice, 0);
  EXPECT_FALSE(frame->ClickLine()->Active());
  // Inside: price and volume under the pointer.
  press(QPointF(x, a.Value->coordToPixel(4205.5)));
  EXPECT_TRUE(readOut.text().startsWith("4205.5 | ")) << readOut.text().toStdString();
  EXPECT_NEAR(frame->LastClickPrice, 4205.5, 0.05);
  EXPECT_TRUE(frame->ClickLine()->Active());
}

TEST_F(ProfileWindowTest, HelpPicturesOpenTheirTopics) {
  std::unique_ptr<TfraGIst5> frame(CreateFrame<TfraGIst5>(nullptr, IST_5, qvtest::TestContext()));
  Click(frame->Image8);
  Click(frame->Image1);
  EXPECT_EQ(shell.helps, (std::vector<std::pair<int, std::string>>{{8, ""}, {22, ""}}));

  // The program's shell shows the topic's text in its help window.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  HelpDir = dir.path().toStdString() + "/";
  {
    QFile topic(dir.filePath("22.txt"));
    ASSERT_TRUE(topic.open(QIODevice::WriteOnly));
    topic.write("Profili: due clic danno le statistiche dell'intervallo");
  }
  auto help = std::make_unique<TfrmHelp>();
  frmHelp = help.get();
  TFrameShell program;
  InstallFrameShell(&program);
  Click(frame->Image1);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->memoHelp()->toPlainText(), "Profili: due clic danno le statistiche dell'intervallo");
}

}  // namespace
}  // namespace qv
