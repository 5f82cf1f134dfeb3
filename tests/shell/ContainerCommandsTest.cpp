// The chart window's commands on the offscreen platform, on windows of recording frames:
// each control reaches the frame operation with its argument on every frame of the
// window, with the edge cases of the commands (confirmation, visible-count limits, the
// histogram buttons' paths, a replay that runs) and "Play Offline".

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <memory>

#include "ProfileLayout.h"
#include "RecordingFrame.h"
#include "ShellTestKit.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TfrmContainer.h"
#include "TfrmShowData.h"
#include "app/Globals.h"
#include "ChartTestKit.h"
#include "core/TempAppPath.h"
#include "dispatch/ChartDefaults.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "FrameServices.h"
#include "store/TQVDatabase.h"
#include "support/EventLoop.h"
#include "support/PaintedPixels.h"
#include "support/TestDatabase.h"
#include "store/TReplay.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"

namespace qv {
namespace {

using qvtest::TRecordingFrame;

// Each test starts from the same global state: the profile "Prova", the status sink, a symbol
// master holding only FDAX, no active source, and empty real-time and offline items.
class ContainerCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::OffscreenApp();
    dir_.SetDefaults();
    CurProfile = TProfileRec{};
    CurProfile.Nome = "Prova";
    CurProfile.ProfileDir = ProfilesDir + "Prova";
    SetReportSink(&status);
    ClearSymbolMaster();
    SymbolMaster.push_back(qvtest::Instrument("FDAX", 2, 1));
    ActiveSource = TActiveSource::None;
    ResetRTItems();
    ResetOfflineItems();
  }
  void TearDown() override {
    // The windows go first and their deferred deletes are flushed; only then is any replay stopped
    // and the store deleted, and the profile reset last.
    windows_.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (Store) Store->Replay().Stop();
    delete Store;
    Store = nullptr;
    CurProfile = TProfileRec{};
  }

  // Builds a confirmed selection for symbol 0 with default settings and the tool bar shown.
  // WA_DeleteOnClose is turned off because windows_ owns the window, and a close must not delete
  // it a second time.
  TfrmContainer& Open(GStyle style) {
    TSelectedGraph r;
    r.Confirmed = true;
    r.Style = style;
    r.SymbolIndex = 0;
    r.Symbol = SymbolMaster[0];
    SetDefaultChartSettings(r);
    r.Info.ToolBarVisible = true;
    auto w = std::make_unique<TfrmContainer>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->CreateGraph(r, true);
    w->show();
    windows_.push_back(std::move(w));
    return *windows_.back();
  }

  // dynamic_cast yields nullptr for any frame that is not a TRecordingFrame; the tests dereference
  // the results, so they rely on every frame being one.
  static std::vector<TRecordingFrame*> FramesOf(const TfrmContainer& w) {
    std::vector<TRecordingFrame*> out;
    for (TfraGBase* f : w.Frames) out.push_back(dynamic_cast<TRecordingFrame*>(f));
    return out;
  }
  static void ClearCalls(const TfrmContainer& w) {
    for (TRecordingFrame* f : FramesOf(w)) f->Calls.clear();
  }
  static QAction* Item(const TfrmContainer& w, const char* name) { return w.findChild<QAction*>(name); }
  // Sends only a press at (2, 2), with no release; the buttons tested with it react to the press
  // alone.
  static void Press(QWidget* target, Qt::MouseButton button) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), button, button, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  }

  qvtest::TempAppPath dir_;
  qvtest::StatusLog status;
  qvtest::RecordingFrames frames_;
  std::vector<std::unique_ptr<TfrmContainer>> windows_;
};

TEST_F(ContainerCommandsTest, EachControlReachesEveryFrameWithItsArgument) {
  // This style gives two frames, so each case below is checked on both of them.
  TfrmContainer& w = Open(CVBARS_B_FULL);
  ASSERT_EQ(w.Frames.size(), 2u);
  struct Case {
    const char* control;
    const char* operation;
    int arg;
    bool trendLineCommand;  // whether a trend-line command goes along
  } cases[] = {
      {"Cancellatutte1", "TrendLineCommand", 1, true},
      {"Disabilita", "TrendLineCommand", -1, true},
      {"AbilitaTrendLine1", "TrendLineCommand", 0, true},
      {"CancellaSelezionata1", "TrendLineCommand", 2, true},
      {"MenuItem5", "TrendLineCommand", 2, true},
      {"CopiaSelezionata1", "TrendLineCommand", 3, true},
      {"MenuItem6", "TrendLineCommand", 3, true},
      {"Ridisegna", "TrendLineCommand", 4, true},
      {"Ridisegna1", "TrendLineCommand", 4, true},
      {"mnuSegmento", "TrendLineCommand", 7, true},
      {"mnuGomma", "TrendLineCommand", 8, true},
      {"mnuCanale", nullptr, 0, false},
      {"mnuSpeedLines", nullptr, 0, false},
      {"mnuMostraInfo", nullptr, 0, false},
      {"NewTrendOrizzontale", "HorizontalLineCommand", 0, false},
      {"mnuDelTrendOrizz", "HorizontalLineCommand", 1, false},
      {"mnuIsto", "SetSameHistAxis", 1, false},
      {"mnuRetteRegr", "StartRegressionTool", 0, false},
      {"mnuRegressioneLineare", "StartRegressionTool", 0, false},
      {"mnuPercentuali", "StartPercentTool", 0, false},
      {"mnuPercentuali_Auto", "AutoPercentTool", 0, false},
      {"mnuForzaResSup", "StartForzaResSupTool", 0, false},
      {"mnuCandela", "SetBarStyle", 0, false},
      {"mnuOpClose", "SetBarStyle", 2, false},
      {"mnuLinea", "SetBarStyle", 3, false},
      {"mnuNone", "SetLegendMode", 0, false},
      {"mnuAll", "SetLegendMode", 1, false},
      {"mnuEnableDisable", "SetAlarmSound", 8, false},
      {"mnuEnableDisable", "SetAlarmSound", 7, false},
  };
  // Some actions start disabled, so each is enabled before it is triggered. Each trigger must
  // reach every frame with its argument, and must send either exactly one trend-line command or
  // none. mnuEnableDisable appears twice because successive triggers send 8 and then 7.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    ClearCalls(w);
    QAction* a = Item(w, c.control);
    ASSERT_NE(a, nullptr);
    a->setEnabled(true);
    a->trigger();
    for (TRecordingFrame* f : FramesOf(w)) {
      if (c.operation) { EXPECT_TRUE(f->HasCall(c.operation, c.arg)); }
      EXPECT_EQ(f->CountOf("TrendLineCommand"), c.trendLineCommand ? 1 : 0);
    }
  }
  // The items listed without an operation are checked here through the modes they leave on every
  // frame.
  for (TRecordingFrame* f : FramesOf(w)) {
    EXPECT_TRUE(f->Pick().Armed(TPickTool::Regression));
    EXPECT_TRUE(f->Pick().Armed(TPickTool::Percent));
    EXPECT_TRUE(f->Pick().Armed(TPickTool::ForzaResSup));
    EXPECT_TRUE(f->SegmentMode());
    EXPECT_TRUE(f->EraserMode());
    EXPECT_TRUE(f->ChannelMode());
    EXPECT_TRUE(f->SpeedLinesMode());
  }
  // The two "Attive" and "Non Attive" items follow each other.
  EXPECT_TRUE(Item(w, "AbilitaTrendLine")->isChecked());
  EXPECT_FALSE(Item(w, "AbilitaTrendLine")->isEnabled());
  EXPECT_FALSE(Item(w, "Disabilita1")->isChecked());
  EXPECT_TRUE(Item(w, "Disabilita1")->isEnabled());
  // mnuLinea was the last bar style triggered, so it alone of the two is checked.
  EXPECT_TRUE(Item(w, "mnuLinea")->isChecked());
  EXPECT_FALSE(Item(w, "mnuCandela")->isChecked());
  // After its second trigger the alarm item reads "Attivi".
  EXPECT_EQ(Item(w, "mnuEnableDisable")->text(), "Attivi");
  EXPECT_TRUE(Item(w, "mnuAll")->isChecked());
  EXPECT_FALSE(Item(w, "mnuNone")->isChecked());

  struct Button {
    QToolButton* button;
    const char* operation;
    int arg;
  } buttons[] = {
      {w.ToolBSaveGraph, "SaveAsGif", 0}, {w.ToolBCursor, "SetCursorMode", 6}, {w.ToolBCursor, "SetCursorMode", 5},
      {w.ToolBIstCAxes, "Rescale", 0},
  };
  for (const Button& b : buttons) {
    SCOPED_TRACE(b.button->objectName().toStdString());
    ClearCalls(w);
    b.button->click();
    for (TRecordingFrame* f : FramesOf(w)) EXPECT_TRUE(f->HasCall(b.operation, b.arg));
  }
  // After the ToolBIstCAxes click the button shows picture 35, and every frame shares its axes.
  EXPECT_EQ(TfrmContainer::ImageOf(w.ToolBIstCAxes), 35);
  for (TRecordingFrame* f : FramesOf(w)) EXPECT_TRUE(f->SharedAxes());
  // Each click on ToolDisplayForm flips ShowInfo on every frame.
  w.ToolDisplayForm->click();
  for (TRecordingFrame* f : FramesOf(w)) EXPECT_TRUE(f->ShowInfo());
  w.ToolDisplayForm->click();
  for (TRecordingFrame* f : FramesOf(w)) EXPECT_FALSE(f->ShowInfo());
}

// The mnuBianco item sends scheme 1 and mnuNero sends 0, in the order they were triggered.
TEST_F(ContainerCommandsTest, ColourSchemeItemsAndConfirmationOfDeleteAll) {
  TfrmContainer& w = Open(CVBARS_A);
  ClearCalls(w);
  Item(w, "mnuBianco")->trigger();
  Item(w, "mnuNero")->trigger();
  TRecordingFrame& f = *FramesOf(w)[0];
  ASSERT_EQ(f.Calls.size(), 2u);
  EXPECT_EQ(f.Calls[0], (std::pair<std::string, int>{"SetColorScheme", 1}));
  EXPECT_EQ(f.Calls[1], (std::pair<std::string, int>{"SetColorScheme", 0}));

  ClearCalls(w);
  // Delete-all first asks for confirmation and sends nothing while the question is open. No sends
  // nothing either, and only Yes sends TrendLineCommand 1.
  Item(w, "menu_eliminatutte")->trigger();
  ASSERT_NE(w.DeleteAllQuestion(), nullptr);
  EXPECT_EQ(w.DeleteAllQuestion()->text(), "Sei sicuro di eliminare tutte le trendlines?");
  EXPECT_EQ(w.DeleteAllQuestion()->windowTitle(), "Conferma");
  EXPECT_EQ(f.CountOf("TrendLineCommand"), 0);
  w.DeleteAllQuestion()->button(QMessageBox::No)->click();
  EXPECT_EQ(f.CountOf("TrendLineCommand"), 0);
  Item(w, "menu_eliminatutte")->trigger();
  w.DeleteAllQuestion()->button(QMessageBox::Yes)->click();
  EXPECT_TRUE(f.HasCall("TrendLineCommand", 1));
}

// 250 is the spin box's minimum. "100" is below it and "abc" is not a number, so both leave the
// visible count as it was. "300" sets the count and the chart's Tag, and asks for AutoBarWidth and
// Rescale.
TEST_F(ContainerCommandsTest, VisibleCountMaxDataWheelAndMouseButtons) {
  TfrmContainer& w = Open(LINEARE);
  TRecordingFrame& f = *FramesOf(w)[0];
  ASSERT_EQ(w.UpdTicks->minimum(), 250);
  const std::int32_t before = f.VisibleCount();
  w.EdtTicksLinear->setText("100");
  w.EdtTicksLinearChange();
  EXPECT_EQ(f.VisibleCount(), before);
  w.EdtTicksLinear->setText("abc");
  w.EdtTicksLinearChange();
  EXPECT_EQ(f.VisibleCount(), before);
  ClearCalls(w);
  w.EdtTicksLinear->setText("300");
  w.EdtTicksLinearChange();
  EXPECT_EQ(f.VisibleCount(), 300);
  EXPECT_EQ(f.Chart()->Tag, 300);
  EXPECT_TRUE(f.HasCall("AutoBarWidth", 0));
  EXPECT_TRUE(f.HasCall("Rescale", 0));

  // With LastPoint 0 the max-data button leaves the count at 300; with 45000 it sets the count to
  // LastPoint.
  f.LastPoint = 0;
  w.toolbMaxData->click();
  EXPECT_EQ(f.VisibleCount(), 300);
  f.LastPoint = 45000;
  w.toolbMaxData->click();
  EXPECT_EQ(f.VisibleCount(), 45000);

  // One notch down, -120, steps UpdTicks by its single step of 250 on the line chart: 1000 becomes
  // 750, and the frame follows.
  w.UpdTicks->setValue(1000);
  QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(&w, &down);
  EXPECT_TRUE(down.isAccepted());
  EXPECT_EQ(w.UpdTicks->value(), 750);
  EXPECT_EQ(f.VisibleCount(), 750);

  // The series presets step forward with the left button, back with the right one.
  w.ToolBHideLinearSeries->setProperty("ImageIndex", 9);
  std::vector<int> seen;
  for (Qt::MouseButton b : {Qt::LeftButton, Qt::LeftButton, Qt::LeftButton, Qt::LeftButton, Qt::LeftButton,
                            Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    Press(w.ToolBHideLinearSeries, b);
    seen.push_back(TfrmContainer::ImageOf(w.ToolBHideLinearSeries));
  }
  EXPECT_EQ(seen, (std::vector<int>{10, 11, 12, 27, 58, 9, 58, 58}));
  EXPECT_TRUE(f.HasCall("SetSeriesPreset", 58));

  // Traced from Tag 7: right goes to 8 and wraps to 1; left from 1 wraps to 8, then goes down to
  // 7.
  w.ToolBVSI->setProperty("Tag", 7);
  std::vector<int> tags;
  for (Qt::MouseButton b : {Qt::RightButton, Qt::RightButton, Qt::LeftButton, Qt::LeftButton})
    Press(w.ToolBVSI, b), tags.push_back(w.ToolBVSI->property("Tag").toInt());
  EXPECT_EQ(tags, (std::vector<int>{8, 1, 8, 7}));
  EXPECT_TRUE(f.HasCall("SetVSIState", 1));
}

// The chart widget keeps wheel events to itself; over any frame's chart the wheel still
// steps the window's visible count.
TEST_F(ContainerCommandsTest, TheWheelOverAChartStepsTheVisibleCountOfEveryFrame) {
  struct Case {
    GStyle style;
    std::size_t under;  // the frame whose chart the mouse is over
  } cases[] = {{LINEARE, 0}, {CVBARS_B_FULL, 0}, {CVBARS_B_FULL, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + " frame " + std::to_string(c.under));
    TfrmContainer& w = Open(c.style);
    ASSERT_GT(w.Frames.size(), c.under);
    w.UpdTicks->setValue(1000);
    // The event goes to the chart widget itself, at its centre, with the global position mapped
    // from there, and it must come back accepted.
    auto wheel = [&](int delta) {
      QCustomPlot* chart = w.Frames[c.under]->Chart();
      const QPointF at(chart->width() / 2.0, chart->height() / 2.0);
      QWheelEvent e(at, chart->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
      QApplication::sendEvent(chart, &e);
      EXPECT_TRUE(e.isAccepted());
    };
    const int step = w.UpdTicks->singleStep();  // 25 for the bar styles, 250 for the line chart
    ASSERT_GT(step, 0);
    wheel(-120);
    EXPECT_EQ(w.UpdTicks->value(), 1000 - step);
    for (TRecordingFrame* f : FramesOf(w)) EXPECT_EQ(f->VisibleCount(), 1000 - step);
    // One step down and two steps up leave the count one step above 1000, on every frame's chart
    // Tag.
    wheel(120);
    wheel(120);
    EXPECT_EQ(w.UpdTicks->value(), 1000 + step);
    for (TRecordingFrame* f : FramesOf(w)) EXPECT_EQ(f->Chart()->Tag, 1000 + step);
  }
}

// "Mostra Info" switched off closes the data window the charts share.
TEST_F(ContainerCommandsTest, SwitchingTheInfoOffClosesTheDataWindow) {
  TfrmContainer& w = Open(LINEARE);
  const int start = TfrmContainer::ImageOf(w.ToolDisplayForm);
  w.ToolDisplayForm->click();
  ASSERT_TRUE(FramesOf(w)[0]->ShowInfo());
  // DataWindow() is the single window that all charts share.
  TfrmShowData* data = DataWindow();
  data->ShowValues("FDAX", "Time\r\nLast", ":10:00:00\r\n:4500");
  data->show();
  ASSERT_TRUE(data->isVisible());
  w.ToolDisplayForm->click();
  EXPECT_EQ(TfrmContainer::ImageOf(w.ToolDisplayForm), start);
  EXPECT_FALSE(FramesOf(w)[0]->ShowInfo());
  EXPECT_FALSE(data->isVisible());
  // Switched on again, the next mouse move shows the same window.
  w.ToolDisplayForm->click();
  EXPECT_EQ(DataWindow(), data);
}

// "i" is a switch: its picture shows whether the charts show their values, as painted.
TEST_F(ContainerCommandsTest, TheInfoButtonShowsItsStateAsPainted) {
  TfrmContainer& w = Open(LINEARE);
  w.show();
  // Gives the window time to paint before the first grab.
  qvtest::Pump(std::chrono::milliseconds(5));
  QToolButton& info = *w.ToolDisplayForm;
  const QImage off = qvtest::Grabbed(info);
  info.click();
  ASSERT_TRUE(FramesOf(w)[0]->ShowInfo());
  const QImage on = qvtest::Grabbed(info);
  ASSERT_EQ(on.size(), off.size());
  // At least a fifth of the button's pixels must move by a colour distance of 30 or more between
  // on and off. When it is switched off again, the off picture must match exactly.
  int changed = 0;
  for (int y = 0; y < on.height(); ++y)
    for (int x = 0; x < on.width(); ++x)
      changed += qvtest::ColourDistance(on.pixelColor(x, y), off.pixelColor(x, y)) >= 30 ? 1 : 0;
  EXPECT_GE(changed * 5, on.width() * on.height()) << "on and off look alike: " << changed << " pixels differ";
  info.click();
  ASSERT_FALSE(FramesOf(w)[0]->ShowInfo());
  EXPECT_EQ(qvtest::Grabbed(info), off) << "off again: the off picture";
}

TEST_F(ContainerCommandsTest, HistogramButtonsOfTheLineChart) {
  TfrmContainer& w = Open(LINEARE);
  TRecordingFrame& f = *FramesOf(w)[0];
  // ToolBDown opens the button panel, and a panel 27 high counts as collapsed.
  auto open = [&] { w.ToolBDown->click(); };
  auto collapsed = [&] { return w.pnlButtonLinear->height() == 27; };
  auto image = [&](QToolButton* b) { return TfrmContainer::ImageOf(b); };

  // No point of today yet: the day buttons change their pictures and do nothing else.
  f.Engine()->TodayFirstPoint = -1;
  open();
  ClearCalls(w);
  w.ToolBOggi->click();
  EXPECT_EQ(image(w.ToolBOggi), 21);
  EXPECT_EQ(f.CountOf("ShowHistToday"), 0);
  EXPECT_FALSE(collapsed());
  CurProfile.GLineareIstDivision = "";
  w.ToolBTimeIst->click();
  EXPECT_EQ(f.CountOf("ShowHistTwoDays"), 0);
  EXPECT_NE(f.AnnotationTool()->Text(), "Salvare un'orario per dividere gli istogrammi");

  // The cases run in order, and the pictures carry over from one to the next. Calls.size() must
  // equal the listed operations, so no extra call slips in. The second ToolBOffAcc click sends
  // nothing and shows picture 31. An empty division makes ToolBTimeIst fall back to
  // ShowHistTwoDays and show the prompt checked after the loop.
  f.Engine()->TodayFirstPoint = 10;
  struct Case {
    QToolButton* button;
    const char* division;
    std::vector<const char*> operations;  // the frame's commands, which set its mode
    std::vector<std::pair<QToolButton*, int>> images;
  } cases[] = {
      {w.ToolBOggi, "", {"ShowHistToday"}, {{w.ToolBOggi, 21}, {w.ToolB2GG, 23}}},
      {w.ToolBIstOff, "", {"StartHistRange"}, {{w.ToolBOggi, 22}, {w.ToolBIstOff, 17}}},
      {w.ToolB2GG, "", {"ShowHistTwoDays"}, {{w.ToolB2GG, 24}, {w.ToolBOggi, 20}, {w.ToolBIstOff, 16}}},
      {w.ToolBIstON, "", {"StartHistFromPoint"}, {{w.ToolB2GG, 25}, {w.ToolBIstON, 18}}},
      {w.ToolBOffAcc, "", {"StartAccRange"}, {{w.ToolBOffAcc, 32}}},
      {w.ToolBOffAcc, "", {}, {{w.ToolBOffAcc, 31}}},
      {w.ToolBTimeIst, "17.30", {"PrepareTimeHistograms", "DrawTimeHistograms"}, {{w.ToolBTimeIst, 44}, {w.ToolB2GG, 23}}},
      {w.ToolBTimeIst, "", {"ShowHistTwoDays"}, {{w.ToolB2GG, 24}, {w.ToolBTimeIst, 43}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button->objectName().toStdString() + " " + c.division);
    CurProfile.GLineareIstDivision = c.division;
    open();
    ClearCalls(w);
    c.button->click();
    for (const char* op : c.operations) EXPECT_TRUE(f.HasCall(op, 0)) << op;
    EXPECT_EQ(f.Calls.size(), c.operations.size());
    for (const auto& [b, i] : c.images) EXPECT_EQ(image(b), i) << b->objectName().toStdString();
    EXPECT_TRUE(collapsed());
  }
  EXPECT_TRUE(f.Pick().Armed(TPickTool::AccRange));
  EXPECT_EQ(f.AnnotationTool()->Text(), "Salvare un'orario per dividere gli istogrammi");

  // ToolBVP3 and ToolBShowRange collapse the panel as well once they have acted.
  ClearCalls(w);
  open();
  w.ToolBVP3->click();
  EXPECT_TRUE(f.HasCall("ToggleAcc10", 0));
  EXPECT_TRUE(collapsed());
  open();
  w.ToolBShowRange->click();
  EXPECT_TRUE(f.RangeMarkersOn());
  EXPECT_TRUE(collapsed());
}

TEST_F(ContainerCommandsTest, PlayOfflineGivesEveryFrameANewEngineUnlessAReplayRuns) {
  TfrmContainer& w = Open(CVBARS_B_FULL);
  // Changing the two editors writes the globals LastDate and EndOfDay, which Play Offline then
  // reads.
  w.DtHistD->setDate(QDate(2026, 3, 2));
  w.dtHistT->setTime(QTime(9, 30, 0));
  EXPECT_EQ(LastDate, EncodeDate(2026, 3, 2));
  EXPECT_EQ(EndOfDay, EncodeTime(9, 30, 0, 0));
  std::vector<TCalcClass*> engines;
  for (TRecordingFrame* f : FramesOf(w)) {
    // Each old engine is marked with 7, so a 0 after the click shows the engine was replaced
    // rather than reused.
    f->Engine()->VolumeDropTotal = 7;  // a mark of the old engine
    engines.push_back(f->Engine());
  }
  w.UpdTicks->setValue(500);
  // Both controls are enabled by hand before the click.
  w.SpeedOFF->setEnabled(true);
  w.PanOffline->setEnabled(true);
  w.SpeedOFF->click();
  for (std::size_t i = 0; i < w.Frames.size(); ++i) {
    TRecordingFrame& f = *FramesOf(w)[i];
    EXPECT_EQ(f.Engine()->VolumeDropTotal, 0);
    EXPECT_EQ(f.Engine()->ChartType, CVBARS_B_FULL);
    EXPECT_EQ(f.Engine()->BlockTrade, SymbolMaster[0].BlockTrade);
    EXPECT_EQ(f.CountOf("PlayOffline"), 1);
    EXPECT_DOUBLE_EQ(f.PlayedAt, EncodeDateTime(2026, 3, 2, 9, 30, 0, 0));
    // Each new engine takes the style and block trade, plays from the chosen date and time, and
    // starts from the spin box's minimum rather than the 500 set above.
    EXPECT_EQ(f.VisibleCount(), w.UpdTicks->minimum());
  }

  // While a replay runs the charts stay as they are.
  Store = new TQVDatabase();
  TBlockRT row;
  row.Time = EncodeDateTime(2026, 3, 2, 9, 30, 1, 0);
  ASSERT_TRUE(Store->Replay().Play(0, {row, row}));
  ASSERT_TRUE(Store->Replay().Running());
  ClearCalls(w);
  w.SpeedOFF->click();
  for (TRecordingFrame* f : FramesOf(w)) EXPECT_EQ(f->CountOf("PlayOffline"), 0);
  auto* box = w.findChild<QMessageBox*>("msgOfflineRunning");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Simulazione OFFLINE in corso...");
}

TEST_F(ContainerCommandsTest, PlayOfflineStopsTheEarlierLoadBeforeTheEngineIsReplaced) {
  QV_SKIP_WITHOUT_TEST_DB();
  qvtest::TTestClock clock;  // Monday 2 March 2026, 10:00
  InstallEngineServices({&clock, nullptr, nullptr, nullptr});
  qvtest::TestDatabase db;
  // Adds 100000 rows, each seq / 2000000 of a day after the last, so the first load is still
  // running when it is interrupted.
  db.Execute(
      "INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) "
      "SELECT 'FDAX', 2, 46083 + 0.375 + seq / 2000000.0, 4500 + seq % 7, seq FROM seq_1_to_100000");
  Store = new TQVDatabase();
  Store->UseConnectionSettings(db.Settings());
  // LINEARE frames are built as TTestFrame so that deliveries, rows and finished loads can be
  // counted.
  OverrideFrameFactories(LINEARE, &FrameFactoryOf<qvtest::TTestFrame>, nullptr);
  TSelectedGraph r;
  r.Style = LINEARE;
  r.SymbolIndex = 0;
  r.Symbol = SymbolMaster[0];
  SetDefaultChartSettings(r);
  r.Offline = true;
  r.OfflineStart = EncodeDateTime(2026, 3, 2, 9, 50, 0, 0);
  auto w = std::make_unique<TfrmContainer>();
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  w->CreateGraph(r, true);
  auto* f = dynamic_cast<qvtest::TTestFrame*>(w->Frames.at(0));
  ASSERT_NE(f, nullptr);
  int deliveries = 0;
  f->DeliveryCounter = &deliveries;
  // The timer starts the first load. The test waits for one delivery and checks that the reader is
  // still active before interrupting it.
  w->tmrStartThreadTimer();
  ASSERT_TRUE(qvtest::WaitFor([&] { return deliveries >= 1; }));
  ASSERT_TRUE(f->LineReader().Active());  // the first load is still running
  const ReaderHandle first = f->LineReader();
  f->Engine()->VolumeDropTotal = 7;  // a mark of the old engine
  const std::size_t before = f->Rows.size();

  w->DtHistD->setDate(QDate(2026, 3, 2));
  w->dtHistT->setTime(QTime(9, 0, 30));
  // The earlier reader must already be inactive when SpeedOFFClick returns, and the old engine
  // must already be replaced.
  w->SpeedOFFClick();
  EXPECT_FALSE(first.Active());
  EXPECT_EQ(f->Engine()->VolumeDropTotal, 0);
  // Only one load may finish. After 300 ms more of pumping, every new row must be no later than
  // 9:00:30, with 1e-9 allowed for the day fraction, and the new engine must count exactly those
  // rows.
  ASSERT_TRUE(qvtest::WaitFor([&] { return f->Dones == 1; }, 20000));
  qvtest::Pump(std::chrono::milliseconds(300));  // anything late of the first load would come now
  ASSERT_GT(f->Rows.size(), before);
  const DateTime limit = EncodeDateTime(2026, 3, 2, 9, 0, 30, 0) + 1e-9;
  for (std::size_t i = before; i < f->Rows.size(); ++i) ASSERT_LE(f->Rows[i].Time, limit) << i;
  EXPECT_EQ(f->Engine()->PointCount, static_cast<int>(f->Rows.size() - before));
  EXPECT_EQ(f->Dones, 1);
  InstallEngineServices({});
}

TEST_F(ContainerCommandsTest, SaveSettingsWritesTheWindowsSectionKeepingItsAlarms) {
  TfrmContainer& a = Open(LINEARE);
  a.WindowKey = "501";
  TInfoForm info = FramesOf(a)[0]->Info();
  info.NBTicks = 444;
  FramesOf(a)[0]->SetInfo(info);
  // The file already holds AlarmsCount=1 in section 501; the save must write NBTicks, 444, and
  // DBCode beside it without dropping the alarms.
  qvtest::TempAppPath::WriteFile(ProfileWindowsInfoFile(), "[501]\r\nAlarmsCount=1\r\n");
  a.ToolBSaveSettings->click();
  IniFile ini;
  ini.Load(ProfileWindowsInfoFile());
  EXPECT_EQ(ini.Get("501", "NBTicks", ""), "444");
  EXPECT_EQ(ini.Get("501", "AlarmsCount", ""), "1");
  EXPECT_EQ(ini.Get("501", "DBCode", ""), "FDAX");
  EXPECT_TRUE(FramesOf(a)[0]->HasCall("SaveSettings", 0));
}

}  // namespace
}  // namespace qv
