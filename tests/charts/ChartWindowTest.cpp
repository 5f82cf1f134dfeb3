// The chart window and the chart chooser on the offscreen platform, with the test frame
// standing in for every chart style: captions, control profiles and visible-count steps
// per style, the engine's parameters, docking, the chooser's rules, the new-chart
// command, a window closed during its load, and a chart that loads from MariaDB and
// follows trades of the IW T3 test peer across a reconnection of the source.

#include <gtest/gtest.h>

#include <QAction>
#include <QDateEdit>
#include <QMdiArea>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "ChartStyles.h"
#include "FrameServices.h"
#include "TCalcClass.h"
#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "T3ChartSource.h"
#include "TChartServices.h"
#include "TFrameShell.h"
#include "TTestFrame.h"
#include "TfrmContainer.h"
#include "TfrmMain.h"
#include "TfrmSelectGraph.h"
#include "app/Globals.h"
#include "app/ServerLists.h"
#include "dispatch/ChartDefaults.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "peers/t3/T3LineServer.h"
#include "support/TFakeDesktopWindows.h"
#include "sources/TIWClass.h"
#include "sources/WindowSearches.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/TestDatabase.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"
#include "util/Text.h"

namespace qv {
namespace {

using qvtest::Instrument;
using qvtest::TTestClock;
using qvtest::TTestFrame;
using qvtest::WaitFor;


// Collects only the status messages of kind 0, in the order they arrive, into Errors; log lines
// and connection states are dropped. OkRules clears Errors before each case and looks only at the
// last entry, so earlier messages of a case do not matter.
class TStatusSink final : public IReportSink {
 public:
  std::vector<std::string> Errors;
  void StatusMessage(int kind, const std::string& text) override {
    if (kind == 0) Errors.push_back(text);
  }
  void LogLine(int, const std::string&, bool, bool) override {}
  void ConnectionState(std::uint32_t, const std::string&) override {}
};


// Every style opens the test frame (and a second one where the style has two).
class ChartWindowBase : public ::testing::Test {
 protected:
  // Order matters: the GUI application exists before any widget, and the test clock and status
  // sink are installed before a window or chooser reads them. The symbol master is rebuilt with
  // FDAX at index 0, so Request with its default symbol 0 asks for FDAX, which is why the captions
  // below start with "FDAX".
  void SetUp() override {
    qvtest::GuiApp();
    InstallEngineServices({&clock, nullptr, nullptr, nullptr});
    SetReportSink(&status);
    ClearSymbolMaster();
    // These four instruments decide what the chooser lists: the tests below expect FESX and FDAX's
    // historical entry among the futures, and BTP alone under the type list's row 10.
    SymbolMaster.push_back(Instrument("FDAX", 2, 1));
    SymbolMaster.push_back(Instrument("FESX", 2));
    SymbolMaster.push_back(Instrument("ENEL", 0));
    SymbolMaster.push_back(Instrument("BTP", 10));
    // No live source and reset item lists, so a window's subscriptions and the dispatcher counts
    // checked later come only from that test.
    ActiveSource = TActiveSource::None;
    ResetRTItems();
    ResetOfflineItems();
    AccumulateList.clear();
    // Every style gets the test frame in place of its real frame; the side factory is set only
    // where the style row has a side frame class, so two-frame styles still open two frames. The
    // previous pair is kept in saved to be put back in TearDown.
    for (const TChartStyleRow& row : ChartStyleRows())
      saved[row.Style] = OverrideFrameFactories(row.Style, &FrameFactoryOf<TTestFrame>,
                                                row.SideFrameClass ? &FrameFactoryOf<TTestFrame> : nullptr);
  }
  // Posted deletes run first, so windows deleted later through the event loop are gone before the
  // remaining top-level widgets are deleted by hand. Reader threads are cancelled and joined
  // before the store is deleted, so none still runs when it goes.
  void TearDown() override {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The list is read again after each delete, because deleting one top-level widget can delete
    // others in it and leave a stale list.
    for (QWidgetList left = QApplication::topLevelWidgets(); !left.isEmpty(); left = QApplication::topLevelWidgets())
      delete left.first();
    ReaderThreads::Instance().CancelAndJoinAll();
    // Restores each style's factories from saved, including the ones a test nulled with its own
    // override.
    for (const TChartStyleRow& row : ChartStyleRows())
      OverrideFrameFactories(row.Style, saved[row.Style].first, saved[row.Style].second);
    // Store is deleted and set to null so the next test starts without one; tests that need it
    // open it again.
    delete Store;
    Store = nullptr;
    // Empty services here, so no later test gets this test's clock.
    InstallEngineServices({});
    ActiveSource = TActiveSource::None;
    AccumulateList.clear();
  }

  // Symbol 0 is FDAX in the master built by SetUp.
  TSelectedGraph Request(GStyle style, std::int32_t symbol = 0) const { return qvtest::ChartRequest(style, symbol); }

  // A new window of the style outside the main window: the table's size, on the screen.
  static QSize OpeningSize(GStyle style, const QWidget& w) {
    // Every style passed in comes from the style table, so the row is looked up without a null
    // check.
    const TChartStyleRow* row = FindChartStyle(style);
    return QSize(row->OpenWidth, row->OpenHeight).boundedTo(w.screen()->availableGeometry().size());
  }

  // Null for an index past the window's frames or for a frame that is not the test frame; index 1
  // is the side frame of a two-frame style.
  TTestFrame* FrameOf(const TfrmContainer& w, std::size_t i = 0) const {
    return i < w.Frames.size() ? dynamic_cast<TTestFrame*>(w.Frames[i]) : nullptr;
  }

  // Scans the calls the test frame recorded for this name and argument; a match anywhere in the
  // list is enough, so repeated calls do not change the result.
  static bool Called(const TTestFrame& f, const std::string& name, int arg) {
    for (const auto& c : f.Calls)
      if (c.first == name && c.second == arg) return true;
    return false;
  }

  // Shared with every window and chooser through the installed engine services; tests set its now
  // field to pick today.
  TTestClock clock;
  TStatusSink status;
  // Indexed by the style's value, one entry per style, zero-initialised until SetUp fills it.
  std::array<std::pair<FrameFactory, FrameFactory>, GStyleCount> saved{};
};

// ---- the chart window ----

class ChartWindowTest : public ChartWindowBase {};

// One row per style: the window caption, the number of frames, the count control's minimum and
// step, which panels show, and how many items the style menu keeps.
struct StyleCase {
  GStyle style;
  const char* caption;
  std::size_t frames;
  int minimum, step;
  bool linearBar, legend, ticks, toolBar, forzaResSup;
  int styleItems;  // items left in the style menu
};

// Each window is created directly, outside the main window, and checked before its load: caption,
// frames, the count control and the panels, the style menu, the opening size and what every frame
// was given.
TEST_F(ChartWindowTest, CaptionsProfilesAndVisibleCountStepsPerStyle) {
  const StyleCase cases[] = {
      {LINEARE, "FDAX Lin", 1, 250, 250, true, false, true, true, false, 2},
      {CVBARS_A, "FDAX A[200]", 1, 5, 25, false, false, true, true, true, 7},
      {CVBARS_B, "FDAX B[500]", 1, 5, 25, false, false, true, true, true, 7},
      {CVBARS_TT, "FDAX TT[50]", 1, 50, 50, false, false, true, true, true, 7},
      {BIDASK_H, "FDAX BAH", 1, 250, 250, false, false, true, false, false, 2},
      {BIDASK_R, "FDAX BAH", 1, 250, 250, false, false, true, false, false, 2},
      {IST_5, "FDAX G5", 1, 250, 250, false, true, false, true, false, 2},
      {IST_5WEEKLY, "FDAX W5", 1, 250, 250, false, true, false, true, false, 2},
      {IST_10, "FDAX G10", 1, 250, 250, false, true, false, true, false, 2},
      {VOL_TEND, "FDAX Qor-v", 1, 250, 250, false, false, true, true, false, 7},
      {SIN_QORVEND, "Sinottico Qor-v", 1, 250, 250, false, false, true, true, false, 7},
      {IST_10WEEKS, "FDAX W10", 1, 250, 250, false, true, false, true, false, 2},
      {IST_OVERSHOOTING, "Ist Ovsh", 1, 250, 250, false, false, false, true, false, 2},
      {IST_5IRREGULAR, "FDAX G5C", 1, 250, 250, false, true, false, true, false, 2},
      {CVBARS_B_FULL, "FDAX G5C", 2, 5, 25, false, false, true, true, true, 7},
      {IST_10HOURS, "FDAX H10", 1, 250, 250, false, true, false, true, false, 2},
      {IST_10SWING, "FDAX SW10", 1, 250, 250, false, true, false, true, false, 2},
      {IST_10MONTHS, "FDAX M10", 1, 250, 250, false, true, false, true, false, 2},
      {CVBARS_DAILY, "FDAX DAILY ", 1, 5, 25, false, false, true, true, true, 7},
      {DAILY_PERCSINOTTICO, "Daily % Sinottico", 1, 250, 250, false, false, true, true, false, 7},
      {LINEARE_SLIM, "FDAX LinS", 1, 250, 250, true, false, true, true, false, 2},
      {IST_2DAYS, "FDAX G2", 1, 250, 250, false, true, false, true, false, 2},
      {DAILY_SPREAD, "Daily Spread", 1, 5, 25, false, false, true, true, false, 7},
      {CVBARS_WEEKLY, "FDAX WEEKLY ", 1, 5, 25, false, false, true, true, true, 7},
      {ACCCUM_8GG, "", 1, 250, 250, false, true, false, true, false, 2},
      {ACCTBT, "Accelerazione Tick By Tick", 1, 250, 250, false, true, false, true, false, 2},
      {ACCCUM_1PR, "FDAX Acc 1Prod", 1, 250, 250, false, true, false, true, false, 2},
      {CVBARS_A_ACCCUM, "FDAX A[200] Acc Cumulate", 2, 5, 25, false, false, true, true, true, 7},
      {ACCCUM_2, "", 1, 250, 250, false, true, false, true, false, 2},
      {PERCENTILI, "FDAX Volume 1'", 1, 5, 25, false, false, true, true, true, 7},
      {CINQUE_DIM_RADAR, "FDAX Radar", 1, 250, 250, false, false, true, true, true, 7},
      {HEATMAP, "FDAX Heat Map 5D 1 mese", 1, 250, 250, false, false, true, true, true, 7},
      {HEATMAP_W, "FDAX Heat Map 5D 7 sessioni", 1, 250, 250, false, false, true, true, true, 7},
      {HEATMAP_1M, "FDAX Heat Map Volumi 1 minuto", 1, 250, 250, false, false, true, true, true, 7},
      {HEATMAP_INTRADAY, "FDAX Heat Map 5D Intraday", 1, 250, 250, false, false, true, true, true, 7},
      {STATISTICHE_ACC30, "FDAX Statistiche Acc30", 1, 250, 250, false, false, true, true, true, 7},
      {BARRE_A_PIU_LIVELLI, "FDAX Barre A + Livelli", 1, 5, 25, false, false, true, true, true, 7},
      {HEATMAP_5D_CLASSIC, "FDAX Grafico a Bolle 5D", 1, 250, 250, false, false, true, true, true, 7},
      {VOLUME_PROFILE_10_SESSIONS, "FDAX Volume Profile 10 Sessions", 1, 250, 250, false, true, false, true, false, 2},
      {BARRE_B_PIU_LIVELLI, "FDAX Barre B + Livelli", 1, 5, 25, false, false, true, true, true, 7},
      {FILTRI_VOL_1_MINUTO, "Filtri 1 Minuto", 1, 250, 250, false, false, true, true, true, 7},
      {ACC30PercentiliStorico, "Acc 30 Percentili Storico", 1, 250, 250, false, false, true, true, true, 7},
  };
  // One case per style, so adding a style fails here until the table gets its row.
  ASSERT_EQ(std::size(cases), static_cast<std::size_t>(GStyleCount));
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.caption[0] ? c.caption : "no caption");
    SCOPED_TRACE(static_cast<int>(c.style));
    const TSelectedGraph request = Request(c.style);
    // Owned by the unique pointer, so each style's window is destroyed before the next one is
    // built.
    auto w = std::make_unique<TfrmContainer>();
    w->CreateGraph(request, true);
    EXPECT_EQ(w->windowTitle().toStdString(), c.caption);
    ASSERT_EQ(w->Frames.size(), c.frames);
    EXPECT_EQ(SelectedGraph.Style, c.style);
    EXPECT_EQ(FrameOf(*w)->Engine()->ChartType, c.style);  // created with the request's style
    EXPECT_EQ(w->UpdTicks->minimum(), c.minimum);
    EXPECT_EQ(w->UpdTicks->singleStep(), c.step);
    // For a style with the count control the value is the request's NBTicks clamped between the
    // style's minimum and 30250; a request of 40000 would show 30250 and one of 2 on a bar style
    // would show 5. Styles without the control show 1000.
    const int expectedCount = c.ticks ? std::clamp(request.Info.NBTicks, c.minimum, 30250) : 1000;
    EXPECT_EQ(w->UpdTicks->value(), expectedCount);
    // isHidden, not isVisible, because the window is never shown and every widget in it would
    // report not visible.
    EXPECT_EQ(!w->pnlButtonLinear->isHidden(), c.linearBar);
    EXPECT_EQ(!w->ToolBLegAll->isHidden(), c.legend);
    EXPECT_EQ(!w->UpdTicks->isHidden(), c.ticks);
    EXPECT_EQ(!w->ToolBarContainer->isHidden(), c.toolBar);
    EXPECT_EQ(w->mnuForzaResSup->isVisible(), c.forzaResSup);
    EXPECT_EQ(w->PopGStyle->actions().size(), c.styleItems);
    EXPECT_EQ(w->WindowSize(), OpeningSize(c.style, *w));
    // Every frame, the side frame too, must share the window's panels and its style.
    for (TfraGBase* f : w->Frames) {
      EXPECT_EQ(f->SelectedGraph().Style, c.style);
      EXPECT_EQ(f->OverShootingPanel(), w->stOverShooting);
      EXPECT_EQ(f->CursorPosPanel(), w->stCursorPos);
      EXPECT_EQ(f->ChartWindow(), w.get());
      EXPECT_EQ(f->PriceFormat(), "0.#");
      EXPECT_TRUE(Called(*FrameOf(*w), "ApplyViewSettings", 0));
    }
  }
}

// AccumulateList entries are picked by AccCumulatID. ACCCUM_2 adds " 2" to the entry's caption and
// ACCCUM_8GG does not, whichever entry it is; an id of -1 or one past the two entries gives an
// empty caption.
TEST_F(ChartWindowTest, CumulativeCaptionsComeFromTheServersList) {
  AccumulateList = {{"acc8gg", "Acc Cumulate 8 giorni"}, {"acc2", "Acc Cumulate Due"}};
  struct {
    GStyle style;
    std::int32_t id;
    const char* caption;
  } cases[] = {{ACCCUM_8GG, 0, "Acc Cumulate 8 giorni"}, {ACCCUM_2, 1, "Acc Cumulate Due 2"},
               // The same kind in both: the second group's window is told apart.
               {ACCCUM_8GG, 1, "Acc Cumulate Due"},        {ACCCUM_2, 0, "Acc Cumulate 8 giorni 2"},
               {ACCCUM_8GG, -1, ""},                       {ACCCUM_2, 2, ""}};
  for (const auto& c : cases) {
    TSelectedGraph r = Request(c.style);
    r.Info.AccCumulatID = c.id;
    // A stack window per case, gone at the end of each iteration.
    TfrmContainer w;
    w.CreateGraph(r, false);
    EXPECT_EQ(w.windowTitle().toStdString(), c.caption) << c.id;
  }
}

// Each case edits the stored settings in the request before CreateGraph and checks what the window
// shows and what the test frame was asked to do.
TEST_F(ChartWindowTest, StoredSettingsReachTheFrames) {
  struct Case {
    const char* name;
    GStyle style;
    // Captureless lambdas convert to these function pointers, so the cases stay in a plain array.
    void (*change)(TInfoForm&);
    void (*check)(TfrmContainer&, TTestFrame&);
  } cases[] = {
      {"cursor off", LINEARE, [](TInfoForm& i) { i.UsaCursore = false; },
       [](TfrmContainer& w, TTestFrame& f) {
         // Cursor off asks the frame for mode 5 and gives the button image 5; cursor on below asks
         // for mode 0 and gives image 6.
         EXPECT_TRUE(Called(f, "SetCursorMode", 5));
         EXPECT_EQ(w.ToolBCursor->property("ImageIndex").toInt(), 5);
       }},
      {"cursor on", LINEARE, [](TInfoForm& i) { i.UsaCursore = true; },
       [](TfrmContainer& w, TTestFrame& f) {
         EXPECT_TRUE(Called(f, "SetCursorMode", 0));
         EXPECT_EQ(w.ToolBCursor->property("ImageIndex").toInt(), 6);
       }},
      {"series preset 9 and the day histograms", LINEARE,
       [](TInfoForm& i) {
         i.BollState = 9;
         i.IstState = 2;
       },
       [](TfrmContainer& w, TTestFrame& f) {
         EXPECT_EQ(w.ToolBHideLinearSeries->property("ImageIndex").toInt(), 9);
         EXPECT_TRUE(Called(f, "SetSeriesPreset", 9));
         // The frame holds the stored histogram state, and the day button shows for it.
         EXPECT_EQ(f.IstState(), 2);
         EXPECT_FALSE(w.ToolBOggi->isHidden());
       }},
      {"slim line keeps its histogram state", LINEARE_SLIM, [](TInfoForm& i) { i.IstState = 2; },
       [](TfrmContainer& w, TTestFrame& f) {
         // The slim line chart ignores the stored histogram state: its frame stays at -1, the day
         // button is hidden and the range button shows instead.
         EXPECT_EQ(f.IstState(), -1);
         EXPECT_TRUE(w.ToolBOggi->isHidden());
         EXPECT_FALSE(w.ToolBShowRange->isHidden());
       }},
      {"white scheme", CVBARS_A, [](TInfoForm& i) { i.ColoreSfondo = 0xFFFFFF; },
       [](TfrmContainer&, TTestFrame& f) { EXPECT_TRUE(Called(f, "SetColorScheme", 1)); }},
      {"bar style 2 checks only Open Close", CVBARS_B, [](TInfoForm& i) { i.BarStyle = 2; },
       [](TfrmContainer& w, TTestFrame& f) {
         EXPECT_TRUE(Called(f, "SetBarStyle", 2));
         EXPECT_TRUE(Called(f, "SetColorScheme", 0));
         const QList<QAction*> items = w.PopGStyle->actions();
         // The first four style-menu items are the bar styles; only the stored one, at index 2, is
         // checked.
         for (int i = 0; i < 4; ++i) EXPECT_EQ(items[i]->isChecked(), i == 2) << i;
       }},
      {"a histogram has only the scheme items", IST_5, [](TInfoForm&) {},
       [](TfrmContainer& w, TTestFrame&) {
         // A histogram's style menu keeps just the two colour scheme items.
         const QList<QAction*> items = w.PopGStyle->actions();
         ASSERT_EQ(items.size(), 2);
         EXPECT_EQ(items[0]->text(), "Bianco");
         EXPECT_EQ(items[1]->text(), "Nero");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSelectedGraph r = Request(c.style);
    c.change(r.Info);
    TfrmContainer w;
    w.CreateGraph(r, true);
    c.check(w, *FrameOf(w));
  }
}

// The "Nuovo Grafico" menu, its beside item and the checked bar-style item: the stored
// bar charts and the bars from a server file differ.
TEST_F(ChartWindowTest, TheNewChartMenuAndTheBarStyleItemsFollowTheStyle) {
  // Expected actions of the menu in order; each "|" stands for a separator, so the separators'
  // places are checked too.
  const char* order[] = {"Lineare1",         "LineareSlim",  "|",
                         "BarreA1",          "BarreB1",      "mnuBarreBFull",
                         "BarreTT1",         "BarreDaily",   "BarreWeekly",
                         "BarreAAccCumulate", "|",           "AccCumulate1prodotto",
                         "|",                "Ist5giorni1",  "Ist5periodicustom1",
                         "Ist5periodiaffiancato", "Ist5settimane1", "Ist10giorni1",
                         "Ist10settimane1",  "Ist10Ore1",    "Ist10Swing1",
                         "Ist10Mesi",        "|",            "VolumeTendenziale1",
                         "SinotticoQorvend1"};
  // For every case the stored bar style is 2, yet the checked item depends on the style.
  struct {
    GStyle style;
    bool beside;      // "Ist 5 periodi affiancato" shown
    int checkedItem;  // the bar-style item checked for the stored bar style 2
  } cases[] = {
      {CVBARS_A, true, 2},           {CVBARS_B, true, 2},           {CVBARS_TT, false, 2},
      {CVBARS_DAILY, true, 2},       {CVBARS_WEEKLY, true, 2},      {CVBARS_B_FULL, false, 2},
      {CVBARS_A_ACCCUM, false, 2},   {BARRE_A_PIU_LIVELLI, false, 1}, {BARRE_B_PIU_LIVELLI, false, 1},
      {PERCENTILI, false, 1},        {VOL_TEND, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    TSelectedGraph r = Request(c.style);
    r.Info.BarStyle = 2;
    TfrmContainer w;
    w.CreateGraph(r, true);
    const QMenu* menu = w.PopCharts->findChild<QMenu*>("mnuNewChart");
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    // The count includes separators, so a missing or extra item fails here before the names are
    // compared.
    ASSERT_EQ(items.size(), static_cast<qsizetype>(std::size(order)));
    for (qsizetype i = 0; i < items.size(); ++i) {
      if (std::string(order[i]) == "|")
        EXPECT_TRUE(items[i]->isSeparator()) << i;
      else
        EXPECT_EQ(items[i]->objectName().toStdString(), order[i]);
    }
    // Both the beside item and the custom item carry IST_5IRREGULAR as data and open the same
    // style; only the beside item's visibility depends on the window's style.
    QAction* beside = menu->findChild<QAction*>("Ist5periodiaffiancato");
    EXPECT_EQ(beside->isVisible(), c.beside);
    EXPECT_EQ(beside->data().toInt(), IST_5IRREGULAR);
    EXPECT_EQ(menu->findChild<QAction*>("Ist5periodicustom1")->data().toInt(), IST_5IRREGULAR);
    const QList<QAction*> styleItems = w.PopGStyle->actions();
    ASSERT_GE(styleItems.size(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(styleItems[i]->isChecked(), i == c.checkedItem) << i;
  }
}

// The engine's decay rate is DecayPress divided by SecIndVolumi, and 0 when either is 0: 6 and 3
// give 2, 0 and 3 give 0, 5 and 0 give 0 with no division. Bar size and block trade stay fixed
// whatever the instrument.
TEST_F(ChartWindowTest, EngineParametersComeFromTheInstrument) {
  struct {
    double decayPress;
    std::int32_t seconds;
    double rate;
  } cases[] = {{6, 3, 2}, {0, 3, 0}, {0, 0, 0}, {5, 0, 0}};
  for (const auto& c : cases) {
    TSelectedGraph r = Request(LINEARE);
    r.Symbol.DecayPress = c.decayPress;
    r.Symbol.SecIndVolumi = c.seconds;
    r.Symbol.OraOpen1 = EncodeTime(8, 0, 0, 0);
    r.Symbol.OraOpen2 = EncodeTime(9, 0, 0, 0);
    r.Symbol.OraClose1 = EncodeTime(17, 30, 0, 0);
    r.Symbol.OraClose2 = EncodeTime(22, 0, 0, 0);
    TfrmContainer w;
    w.CreateGraph(r, true);
    ASSERT_EQ(w.Frames.size(), 1u);
    const TCalcClass& e = *w.Frames[0]->Engine();
    EXPECT_EQ(e.PressDecayRate, c.rate) << c.decayPress << " " << c.seconds;
    EXPECT_EQ(e.BarSize, 200);
    EXPECT_EQ(e.BlockTrade, 100000);
    // The session runs from the second opening time to the first closing time, so the engine sees
    // 9:00 to 17:30 out of the four times set above.
    EXPECT_EQ(e.SessionStart, EncodeTime(9, 0, 0, 0));
    EXPECT_EQ(e.SessionEnd, EncodeTime(17, 30, 0, 0));
  }
}

TEST_F(ChartWindowTest, OfflineRequestEnablesTheReplayPanel) {
  // These globals prefill the replay date and time pickers, whether the request is offline or not.
  LastDate = EncodeDate(2026, 2, 26);
  EndOfDay = EncodeTime(9, 30, 0, 0);
  for (const bool offline : {false, true}) {
    TSelectedGraph r = Request(LINEARE);
    r.Offline = offline;
    TfrmContainer w;
    w.CreateGraph(r, true);
    // Only an offline request enables the replay panel.
    EXPECT_EQ(w.PanOffline->isEnabled(), offline);
    EXPECT_EQ(w.DtHistD->date(), QDate(2026, 2, 26));
    EXPECT_EQ(w.dtHistT->time(), QTime(9, 30));
    // A frame can always disable the panel, but enabling it again only works for an offline
    // request.
    w.Frames[0]->EnableOfflinePanel(false);
    EXPECT_FALSE(w.PanOffline->isEnabled());
    w.Frames[0]->EnableOfflinePanel(true);
    EXPECT_EQ(w.PanOffline->isEnabled(), offline);  // only an offline frame reaches the panel
  }
}

// The side frame sits in the splitter's second place at its own width, 250 for one style and 200
// for the other in a window 1000 wide, never below the side frame's minimum. Splitter1CanResize
// answers 100 when asked for 60 and 160 when asked for 160.
TEST_F(ChartWindowTest, TwoFrameWindowsDockTheirSecondFrameAtTheRight) {
  struct {
    GStyle style;
    int width;
    int side;
  } cases[] = {{CVBARS_B_FULL, 1000, 250}, {CVBARS_A_ACCCUM, 1000, 200}};
  for (const auto& c : cases) {
    // Allocated with new and only closed: whatever is still a top-level widget afterwards is
    // deleted by TearDown.
    auto* w = new TfrmContainer();
    w->SetWindowSize(c.width, 500);
    w->CreateGraph(Request(c.style), false);
    // Shown and pumped so the splitter lays its frames out at real widths before they are
    // measured.
    w->show();
    qvtest::Pump(std::chrono::milliseconds(50));
    ASSERT_EQ(w->Frames.size(), 2u);
    EXPECT_EQ(w->Splitter1->widget(1), w->Frames[1]);
    EXPECT_EQ(w->Frames[1]->width(), c.side) << c.style;
    EXPECT_GT(w->Frames[0]->width(), w->Frames[1]->width());
    EXPECT_EQ(w->Frames[1]->minimumWidth(), TfrmContainer::MinSideWidth);
    EXPECT_EQ(w->Splitter1CanResize(60), 100);
    EXPECT_EQ(w->Splitter1CanResize(160), 160);
    w->close();
  }
}

// With no frame factory the window creates no frames and has no caption, yet it still takes the
// style's opening size. A two-frame style whose side factory is null creates no frames at all, not
// just the first.
TEST_F(ChartWindowTest, AStyleWithoutAFrameClassCreatesNothing) {
  OverrideFrameFactories(IST_10, nullptr, nullptr);
  TfrmContainer w;
  w.CreateGraph(Request(IST_10), true);
  EXPECT_TRUE(w.Frames.empty());
  EXPECT_EQ(w.windowTitle(), "");
  EXPECT_EQ(w.WindowSize(), OpeningSize(IST_10, w));
  OverrideFrameFactories(CVBARS_B_FULL, &FrameFactoryOf<TTestFrame>, nullptr);  // its side frame is missing
  TfrmContainer two;
  two.CreateGraph(Request(CVBARS_B_FULL), true);
  EXPECT_TRUE(two.Frames.empty());
}

// Open starts a single-shot 500 ms timer, and both frames of the two-frame style finish one load
// each after it fires; the timer is no longer active then.
TEST_F(ChartWindowTest, TheStartTimerLoadsEveryFrameHalfASecondLater) {
  QV_SKIP_WITHOUT_TEST_DB();
  qvtest::TestDatabase db;
  qvtest::OpenStore(db);
  TfrmContainer* w = TfrmContainer::Open(Request(CVBARS_B_FULL), nullptr);
  EXPECT_TRUE(w->tmrStartThread->isActive());
  EXPECT_EQ(w->tmrStartThread->interval(), 500);
  EXPECT_TRUE(w->tmrStartThread->isSingleShot());
  ASSERT_TRUE(WaitFor([&] { return FrameOf(*w, 0)->Dones == 1 && FrameOf(*w, 1)->Dones == 1; }));
  EXPECT_EQ(FrameOf(*w, 0)->LoadedSymbol().CodDB, "FDAX");
  EXPECT_FALSE(w->tmrStartThread->isActive());
}

TEST_F(ChartWindowTest, AWindowClosedDuringItsLoadCancelsItsReaders) {
  QV_SKIP_WITHOUT_TEST_DB();
  qvtest::TestDatabase db;
  // Many rows, so the window below is closed after the first delivery while its load can still
  // deliver more, and the test then checks that no more arrive.
  db.Execute(
      "INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) "
      "SELECT 'FDAX', 2, 46083 + 0.375 + seq / 1000000.0, 4500, seq FROM seq_1_to_80000");
  qvtest::OpenStore(db);
  int deliveries = 0;
  // A guarded pointer, so the wait below sees when the window is deleted after its close.
  QPointer<TfrmContainer> w = TfrmContainer::Open(Request(LINEARE), nullptr);
  FrameOf(*w)->DeliveryCounter = &deliveries;
  ASSERT_TRUE(WaitFor([&] { return deliveries >= 1; }));
  w->close();
  // The close marks the window at once and takes it out of the open chart windows, before it is
  // deleted.
  EXPECT_EQ(w->Tag, TfrmContainer::ClosedTag);
  EXPECT_TRUE(TfrmContainer::OpenChartWindows().empty());
  // The count at the close must not grow after the window is deleted and the loop has run another
  // 300 ms; by then no reader runs and the FDAX dispatcher, if any, has no subscriber left.
  const int seen = deliveries;
  ASSERT_TRUE(WaitFor([&] { return w.isNull(); }));
  qvtest::Pump(std::chrono::milliseconds(300));
  EXPECT_EQ(deliveries, seen);
  EXPECT_TRUE(WaitFor([] { return ReaderThreads::Instance().Running() == 0; }));
  const TDispatchData* list = RTItems.DispatcherAt(0);
  EXPECT_TRUE(!list || list->SubscriberCount() == 0);
}

// While TChartServices lives, the installed services are the program's clock, trace, sound and
// export, and a new engine takes the sound and export, its alarms playing through the same sound.
// Once it is destroyed the sound is gone but the system clock stays.
TEST_F(ChartWindowTest, TheProgramsServicesReachEveryNewEngineWhileInstalled) {
  DownloadDir = "/tmp/";
  {
    TChartServices services;
    const EngineServices& s = InstalledEngineServices();
    EXPECT_EQ(s.Clock, &SystemClock());
    EXPECT_EQ(s.Trace, &ProgramTraceSink());
    ASSERT_NE(s.Sound, nullptr);
    ASSERT_NE(s.Export, nullptr);
    TfrmContainer w;
    w.CreateGraph(Request(LINEARE), true);
    EXPECT_EQ(w.Frames[0]->Engine()->Services().Sound, s.Sound);
    EXPECT_EQ(w.Frames[0]->Engine()->Alarms.Player, s.Sound);
    EXPECT_EQ(w.Frames[0]->Engine()->Services().Export, s.Export);
  }
  EXPECT_EQ(InstalledEngineServices().Sound, nullptr);
  EXPECT_EQ(InstalledEngineServices().Clock, &SystemClock());  // the defaults stay
}

// ---- the chart chooser ----

class ChooserTest : public ChartWindowBase {
 protected:
  // Allocated with new and shown; TearDown deletes it with the other top-level widgets.
  TfrmSelectGraph* Open() {
    auto* c = new TfrmSelectGraph();
    c->show();
    return c;
  }
  // Selecting a greyed node does not change ChosenStyle, as GreyedStylesCannotBeChosen checks.
  static void Choose(TfrmSelectGraph& c, int style) { c.TreeViewGStyle->setCurrentItem(c.NodeOf(style)); }
  // Needs exactly one exact match, so FDAX must be chosen by its full listed text. The assertion
  // only returns from this helper, but the failure still fails the test.
  static void ChooseSymbol(TfrmSelectGraph& c, const QString& text) {
    const QList<QListWidgetItem*> found = c.lstTitolo->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    c.lstTitolo->setCurrentItem(found.front());
  }
};

// The chooser opens on "Barre B", style 2, with the third contract type selected, the listed
// instruments sorted, and OK disabled until an instrument is chosen.
TEST_F(ChooserTest, OffersItsEntriesContractTypesAndTheFuturesOfTheMaster) {
  TfrmSelectGraph* c = Open();
  EXPECT_EQ(c->windowTitle(), "Selezione Grafico");
  ASSERT_EQ(c->TreeViewGStyle->topLevelItemCount(), 27);
  EXPECT_EQ(c->TreeViewGStyle->topLevelItem(0)->text(0), "Lineare");
  EXPECT_EQ(c->TreeViewGStyle->topLevelItem(1)->text(0), "Lineare \"Slim\"");
  EXPECT_EQ(c->TreeViewGStyle->topLevelItem(26)->text(0), "Acc Cumulate 2");
  EXPECT_EQ(c->TreeViewGStyle->currentItem()->text(0), "Barre B");
  EXPECT_EQ(c->ChosenStyle, 2);
  ASSERT_EQ(c->lstTipoTit->count(), 14);
  EXPECT_EQ(c->lstTipoTit->item(13)->text(), "All");
  EXPECT_EQ(c->lstTipoTit->currentRow(), 2);
  ASSERT_EQ(c->lstTitolo->count(), 2);
  EXPECT_EQ(c->lstTitolo->item(0)->text(), "FESX");  // sorted
  // FDAX is listed under this text, with its underscore and spaces, not under its code.
  EXPECT_EQ(c->lstTitolo->item(1)->text(), "_FDAX   Historical");
  EXPECT_FALSE(c->cmdOk->isEnabled());
}

// A style without a frame factory is greyed and cannot be chosen. When the style the chooser opens
// on is greyed, ChosenStyle still holds it and OK stays off even with an instrument, until an
// enabled style is chosen.
TEST_F(ChooserTest, GreyedStylesCannotBeChosen) {
  OverrideFrameFactories(LINEARE, nullptr, nullptr);
  TfrmSelectGraph* c = Open();
  EXPECT_FALSE(c->NodeOf(LINEARE)->flags().testFlag(Qt::ItemIsEnabled));
  EXPECT_TRUE(c->NodeOf(LINEARE_SLIM)->flags().testFlag(Qt::ItemIsEnabled));
  Choose(*c, LINEARE);
  EXPECT_NE(c->ChosenStyle, LINEARE);
  c->close();
  // The style the chooser opens on ("Barre B") greyed as well: an instrument is not enough.
  OverrideFrameFactories(CVBARS_B, nullptr, nullptr);
  c = Open();
  EXPECT_EQ(c->ChosenStyle, CVBARS_B);
  ChooseSymbol(*c, "FESX");
  EXPECT_FALSE(c->cmdOk->isEnabled());
  Choose(*c, LINEARE_SLIM);
  EXPECT_TRUE(c->cmdOk->isEnabled());
}

// Each case opens a new chooser at 11:00 on its own day and checks whether OK is enabled and
// whether the last error is the date message. On a Sunday the end date defaults to the Friday
// before; a start eleven days back shows the overshoot warning while ten does not, and OK stays
// enabled either way.
TEST_F(ChooserTest, OkRules) {
  struct Case {
    const char* name;
    DateTime today;
    void (*act)(TfrmSelectGraph&);
    bool ok;
    bool dateMessage;
  } cases[] = {
      {"an instrument and a style", EncodeDate(2026, 3, 3),
       [](TfrmSelectGraph& c) {
         Choose(c, CVBARS_A);
         ChooseSymbol(c, "FESX");
       },
       true, false},
      {"no instrument", EncodeDate(2026, 3, 3), [](TfrmSelectGraph& c) { Choose(c, CVBARS_A); }, false, false},
      {"Sunday: Friday's end date", EncodeDate(2026, 3, 8),
       [](TfrmSelectGraph& c) {
         Choose(c, IST_5);
         ChooseSymbol(c, "FESX");
         EXPECT_EQ(c.DtmEnd->date(), QDate(2026, 3, 6));
       },
       true, false},
      {"Sunday, end moved to Saturday", EncodeDate(2026, 3, 8),
       [](TfrmSelectGraph& c) {
         Choose(c, IST_5);
         ChooseSymbol(c, "FESX");
         c.DtmEnd->setDate(QDate(2026, 3, 7));
       },
       false, true},
      {"overshoot 11 days: warning, still OK", EncodeDate(2026, 3, 5),
       [](TfrmSelectGraph& c) {
         Choose(c, IST_OVERSHOOTING);
         ChooseSymbol(c, "FESX");
         c.DtmStart->setDate(QDate(2026, 2, 22));
         EXPECT_FALSE(c.stWarning->isHidden());
       },
       true, false},
      {"overshoot 10 days: no warning", EncodeDate(2026, 3, 5),
       [](TfrmSelectGraph& c) {
         Choose(c, IST_OVERSHOOTING);
         ChooseSymbol(c, "FESX");
         c.DtmStart->setDate(QDate(2026, 2, 23));
         EXPECT_TRUE(c.stWarning->isHidden());
       },
       true, false},
      {"overshoot start after end", EncodeDate(2026, 3, 5),
       [](TfrmSelectGraph& c) {
         Choose(c, IST_OVERSHOOTING);
         ChooseSymbol(c, "FESX");
         c.DtmStart->setDate(QDate(2026, 3, 6));
       },
       false, true},
      {"EOD_Bonds selects the daily bars", EncodeDate(2026, 3, 3),
       [](TfrmSelectGraph& c) {
         // Row 10 of the contract types moves the chooser to the daily bars and lists BTP alone.
         c.lstTipoTit->setCurrentRow(10);
         EXPECT_EQ(c.ChosenStyle, CVBARS_DAILY);
         EXPECT_EQ(c.TreeViewGStyle->currentItem()->text(0), "Barre Daily");
         ASSERT_EQ(c.lstTitolo->count(), 1);
         ChooseSymbol(c, "BTP");
       },
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the chooser opens, so it takes this day as today when it is built.
    clock.now = c.today + EncodeTime(11, 0, 0, 0);
    status.Errors.clear();
    TfrmSelectGraph* chooser = Open();
    c.act(*chooser);
    EXPECT_EQ(chooser->cmdOk->isEnabled(), c.ok);
    // Only the last error counts, and only when it is exactly this text, trailing space included.
    const bool message = !status.Errors.empty() && status.Errors.back() == "Controllare le date inserite ";
    EXPECT_EQ(message, c.dateMessage);
    chooser->close();
  }
}

// These styles need no instrument: OK is enabled at once and the request carries symbol index -1
// and an empty code. SelectedGraph is cleared before each click, so Confirmed comes from that
// click.
TEST_F(ChooserTest, StylesWithoutAnInstrumentAreConfirmedAlone) {
  for (int style : {DAILY_SPREAD, DAILY_PERCSINOTTICO, SIN_QORVEND, ACCCUM_8GG, ACCCUM_2, ACCTBT}) {
    TfrmSelectGraph* c = Open();
    Choose(*c, style);
    EXPECT_TRUE(c->cmdOk->isEnabled()) << style;
    SelectedGraph = TSelectedGraph{};
    c->cmdOk->click();
    EXPECT_TRUE(SelectedGraph.Confirmed);
    EXPECT_EQ(SelectedGraph.Style, style);
    EXPECT_EQ(SelectedGraph.SymbolIndex, -1);
    EXPECT_EQ(SelectedGraph.Symbol.CodDB, "");
  }
}

// OK confirms through Finished and fills the global request: the offline start from the replay
// date and time, today as DateTo, the spin box's 3 as AddDays and the line chart's default count.
// It also stores the last chosen symbol and the replay date and time that the next chart window
// prefills.
TEST_F(ChooserTest, OkFillsTheRequest) {
  AccumulateList = {{"acc8gg", "Acc Cumulate 8 giorni"}};
  clock.now = EncodeDateTime(2026, 3, 3, 11, 0, 0, 0);
  TfrmSelectGraph* c = Open();
  EXPECT_EQ(c->cmbAccType->count(), 1);
  EXPECT_EQ(c->cmbAccType->currentText(), "acc8gg Acc Cumulate 8 giorni");
  int result = -1;
  QObject::connect(c, &TfrmSelectGraph::Finished, [&](int r) { result = r; });
  Choose(*c, LINEARE);
  ChooseSymbol(*c, "_FDAX   Historical");
  c->OptOffline->click();
  EXPECT_TRUE(c->DtHistD->isEnabled());
  c->DtHistD->setDate(QDate(2026, 2, 27));
  c->dtHistT->setTime(QTime(9, 15, 30));
  c->UpDown1->setValue(3);
  c->cmdOk->click();
  EXPECT_EQ(result, TfrmSelectGraph::Confirmed);
  const TSelectedGraph& g = SelectedGraph;
  EXPECT_TRUE(g.Confirmed);
  EXPECT_EQ(g.Style, LINEARE);
  EXPECT_EQ(g.SymbolIndex, 0);
  EXPECT_EQ(g.Symbol.CodDB, "FDAX");
  EXPECT_TRUE(g.Offline);
  EXPECT_EQ(g.OfflineStart, EncodeDateTime(2026, 2, 27, 9, 15, 30, 0));
  EXPECT_EQ(g.DateTo, EncodeDate(2026, 3, 3));
  EXPECT_EQ(g.AddDays, 3);
  EXPECT_TRUE(g.Info.ToolBarVisible);
  EXPECT_EQ(g.Info.AccCumulatID, 0);
  EXPECT_EQ(g.Info.NBTicks, 1000);  // the line chart's defaults
  EXPECT_EQ(LastChosenSymbolIndex, 0);
  EXPECT_EQ(OfflineSymbolIndex, 0);
  // The replay date and time go to the next chart window.
  EXPECT_EQ(LastDate, EncodeDate(2026, 2, 27));
  EXPECT_EQ(EndOfDay, EncodeTime(9, 15, 30, 0));
  TfrmContainer w;
  w.CreateGraph(g, true);
  EXPECT_EQ(w.DtHistD->date(), QDate(2026, 2, 27));
  EXPECT_EQ(w.dtHistT->time(), QTime(9, 15, 30));
}

// The replay's "Data" and "Orario" take what a trader types over them, separators and all
// (the README's replay step: select all, type 09:00:00), with the keys a keyboard sends.
TEST_F(ChooserTest, TheReplayDateAndTimeTakeWhatIsTypedOverThem) {
  clock.now = EncodeDateTime(2026, 3, 3, 11, 0, 0, 0);
  TfrmSelectGraph* c = Open();
  Choose(*c, LINEARE);
  ChooseSymbol(*c, "_FDAX   Historical");
  // A real mouse click on the left of the radio button rather than click(), as a trader would
  // choose it.
  QTest::mouseClick(c->OptOffline, Qt::LeftButton, {}, QPoint(6, c->OptOffline->height() / 2));
  ASSERT_TRUE(c->dtHistT->isEnabled());
  ASSERT_TRUE(c->DtHistD->isEnabled());
  // Over the whole text, as Ctrl+A selects it; then Tab leaves the picker.
  const auto typeOver = [](QDateTimeEdit* picker, const char* typed) {
    QTest::mouseClick(picker->findChild<QLineEdit*>(), Qt::LeftButton);
    QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(picker, typed);
    QTest::keyClick(picker, Qt::Key_Tab);
  };
  const struct {
    const char* typed;
    QTime time;
  } times[] = {{"09:00:00", {9, 0, 0}}, {"9:00:00", {9, 0, 0}}, {"090000", {9, 0, 0}},
               {"17:30:05", {17, 30, 5}}, {"9:5:3", {9, 5, 3}},  {"00:00:01", {0, 0, 1}},
               {"09:15:30", {9, 15, 30}}};
  for (const auto& t : times) {
    SCOPED_TRACE(t.typed);
    // Reset to a value no case expects, so a case cannot pass on what the one before left.
    c->dtHistT->setTime(QTime(23, 59, 59));
    typeOver(c->dtHistT, t.typed);
    EXPECT_EQ(c->dtHistT->time(), t.time) << c->dtHistT->text().toStdString();
  }
  const struct {
    const char* typed;
    QDate date;
  } dates[] = {{"10/02/2026", {2026, 2, 10}}, {"1/3/2025", {2025, 3, 1}}, {"27022026", {2026, 2, 27}}};
  for (const auto& d : dates) {
    SCOPED_TRACE(d.typed);
    c->DtHistD->setDate(QDate(2026, 3, 2));
    typeOver(c->DtHistD, d.typed);
    EXPECT_EQ(c->DtHistD->date(), d.date) << c->DtHistD->text().toStdString();
  }
  // The last cases typed leave the time at 09:15:30 and the last date, so the offline start and
  // EndOfDay combine those two.
  c->cmdOk->click();
  EXPECT_EQ(SelectedGraph.OfflineStart, EncodeDateTime(2026, 2, 27, 9, 15, 30, 0));
  EXPECT_EQ(EndOfDay, EncodeTime(9, 15, 30, 0));
}

// Cancel closes the chooser with no window and nothing confirmed; OK then opens one trend window
// inside the main window at 700 by 100, its start timer running.
TEST_F(ChooserTest, NewChartOpensAWindowOnlyOnOk) {
  TfrmMain main;
  QAction* item = main.findChild<QAction*>("mnuNuovoGrafico");
  ASSERT_NE(item, nullptr);
  // The chooser that is open, found among the visible top-level widgets; null once it has closed.
  auto chooser = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* c = qobject_cast<TfrmSelectGraph*>(w); c && c->isVisible()) return c;
    return static_cast<TfrmSelectGraph*>(nullptr);
  };
  item->trigger();
  ASSERT_NE(chooser(), nullptr);
  chooser()->BitBtn1->click();
  qvtest::Pump(std::chrono::milliseconds(20));
  EXPECT_EQ(chooser(), nullptr);
  EXPECT_TRUE(TfrmContainer::OpenChartWindows().empty());
  EXPECT_FALSE(SelectedGraph.Confirmed);

  item->trigger();
  Choose(*chooser(), VOL_TEND);
  ChooseSymbol(*chooser(), "FESX");
  chooser()->cmdOk->click();
  const std::vector<TfrmContainer*> open = TfrmContainer::OpenChartWindows();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]->windowTitle(), "FESX Qor-v");
  EXPECT_NE(qobject_cast<QMdiSubWindow*>(open[0]->parentWidget()), nullptr);  // inside the main window
  EXPECT_EQ(open[0]->WindowSize(), QSize(700, 100));
  EXPECT_TRUE(open[0]->tmrStartThread->isActive());
  // Stopped, since no store is open for a load.
  open[0]->tmrStartThread->stop();
}

// Every command that opens a chart window shows it in front and makes it the active one,
// also over a maximised chart: the trader sees at once what the command opened.
TEST_F(ChooserTest, EveryOpenCommandShowsItsWindowInFrontOfAMaximisedChart) {
  // The frame shell is installed for the whole run and removed at the end. Each command must add a
  // window that is active, last in the stacking order and visible, while the first window stays
  // maximised.
  TfrmMain main;
  main.resize(1200, 900);
  main.show();
  TFrameShell shell;
  InstallFrameShell(&shell);
  TfrmContainer* first = TfrmContainer::Open(Request(LINEARE), &main);
  first->tmrStartThread->stop();
  auto* firstSub = qobject_cast<QMdiSubWindow*>(first->parentWidget());
  ASSERT_NE(firstSub, nullptr);
  firstSub->showMaximized();
  QMdiArea* area = main.MdiArea();
  auto chooser = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* c = qobject_cast<TfrmSelectGraph*>(w); c && c->isVisible()) return c;
    return static_cast<TfrmSelectGraph*>(nullptr);
  };
  // An action whose text is the instrument, handed to the percentile item as the menu item that
  // would have called it.
  QAction fdax("FDAX");
  struct Command {
    const char* name;
    std::function<void()> run;
  };
  const Command commands[] = {
      {"Nuovo Grafico",
       [&] {
         main.findChild<QAction*>("mnuNuovoGrafico")->trigger();
         ASSERT_NE(chooser(), nullptr);
         Choose(*chooser(), SIN_QORVEND);
         chooser()->cmdOk->click();
       }},
      {"Acc 30 Percentili Storico", [&] { main.mnuAcc30PercentiliStoricoClick(); }},
      {"an instrument's percentile item", [&] { main.CommonMenuPercentiliClick(&fdax); }},
      {"a server analysis", [&] {
         main.ServerChoice.TipiAnalisi = {3};
         main.OpenServerAnalyses("FDAX");
       }},
      {"a profile chart's shortcut", [&] { first->Frames[0]->OpenChartWindow(IST_10, false); }},
  };
  for (const Command& c : commands) {
    SCOPED_TRACE(c.name);
    const std::vector<TfrmContainer*> before = TfrmContainer::OpenChartWindows();
    c.run();
    TfrmContainer* opened = nullptr;
    // The new window is the one missing from the list taken before the command; if several were
    // new, the last in the list is checked.
    for (TfrmContainer* w : TfrmContainer::OpenChartWindows())
      if (std::find(before.begin(), before.end(), w) == before.end()) opened = w;
    ASSERT_NE(opened, nullptr);
    // Stopped so no load starts without a store.
    opened->tmrStartThread->stop();
    auto* sub = qobject_cast<QMdiSubWindow*>(opened->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(area->activeSubWindow(), sub);
    // StackingOrder lists the windows from bottom to top, so the last one is in front.
    EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), sub);
    EXPECT_TRUE(sub->isVisible());
  }
  InstallFrameShell(nullptr);
}

// ---- live data across a reconnection ----

TEST_F(ChartWindowTest, AChartFollowsTheT3PeerAcrossAReconnectionAndTheReconnectTimer) {
  QV_SKIP_WITHOUT_TEST_DB();
  InstallEngineServices({});  // the source stamps trades with the system clock
  qvtest::TestDatabase db;
  // Row i is 200 - i seconds before now, as a fraction of a day: row 0 is 200 seconds back, row
  // 199 one second back, all at 4500 with volumes 1 to 200.
  const DateTime now = qv::Now();
  for (int i = 0; i < 200; ++i)
    db.Execute("INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) VALUES ('FDAX', 2, " +
               FloatToText(now - (200 - i) / 86400.0) + ", 4500, " + std::to_string(i + 1) + ")");
  qvtest::OpenStore(db);
  peers::TT3LineServer server;
  // Kept until the end of the test and reset only after the window is closed and deleted.
  auto source = qvtest::ConnectToT3Peer(server);
  ASSERT_TRUE(WaitFor([] { return ActiveSource == TActiveSource::IWT3Open; }));

  TfrmMain main;
  TfrmContainer* w = TfrmContainer::Open(Request(LINEARE), &main);
  TTestFrame& f = *FrameOf(*w);
  // The load delivers the 200 stored rows and subscribes once; the server must then see the FDAX
  // subscription before any trade is sent.
  ASSERT_TRUE(WaitFor([&] { return f.Dones == 1; }));
  EXPECT_EQ(f.Rows.size(), 200u);
  EXPECT_EQ(f.Subscribes, 1);
  ASSERT_TRUE(server.WaitForSubscription("IW.FDAX", 5000));

  // The first line of a run only sets the quotes; then each line is a trade.
  auto trades = [&](int from, int count, bool firstOfRun = true) {
    std::vector<std::string> lines;
    if (firstOfRun) lines.push_back("IW.FDAX|4501|4500||" + std::to_string(from));
    for (int i = 1; i <= count; ++i)
      lines.push_back("IW.FDAX|4501|4500|" + std::to_string(4500 + i) + "|" + std::to_string(from + i));
    return server.SendLines("IW.FDAX", lines);
  };
  ASSERT_TRUE(trades(1000, 3));
  // The three trades reach the frame and the engine, 200 + 3 = 203 points, and then the plotted
  // graph.
  ASSERT_TRUE(WaitFor([&] { return f.Live.size() == 3; }));
  EXPECT_EQ(f.Engine()->PointCount, 203);
  ASSERT_TRUE(WaitFor([&] { return f.PriceGraph()->dataCount() == 203; }));

  // The source goes and comes back: the live set is reset and the chart subscribes again.
  ConnectT3Open(false);
  ASSERT_TRUE(WaitFor([] { return ActiveSource == TActiveSource::None; }));
  ConnectT3Open(true);
  ASSERT_TRUE(WaitFor([] { return ActiveSource == TActiveSource::IWT3Open; }));
  EXPECT_EQ(f.Subscribes, 2);
  ASSERT_TRUE(WaitFor([&] { return server.SubscriptionCount("IW.FDAX") == 2; }));
  ASSERT_TRUE(trades(2000, 2));
  ASSERT_TRUE(WaitFor([&] { return f.Live.size() == 5; }));

  // The main window's re-subscription after a reconnection renews it once.
  main.tmrReconnectAll()->setInterval(1);
  main.tmrReconnectAll()->start();
  ASSERT_TRUE(WaitFor([&] { return f.Subscribes == 3; }));
  qvtest::Pump(std::chrono::milliseconds(100));
  EXPECT_EQ(f.Subscribes, 3);
  EXPECT_EQ(RTItems.DispatcherAt(0)->SubscriberCount(), 1u);
  // No quote line this time: the one trade at 4501 carrying 2003 is the sixth the frame receives.
  ASSERT_TRUE(trades(2002, 1, false));
  ASSERT_TRUE(WaitFor([&] { return f.Live.size() == 6; }));

  w->close();
  // Deferred deletes are flushed so the window is gone before the source is reset.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  source.reset();
}

}  // namespace
}  // namespace qv
