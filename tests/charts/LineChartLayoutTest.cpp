// Line chart windows in a profile's window layout, inside the main window's MDI area on
// the offscreen platform: the chart's own display switches written by the profile's save
// (also from a minimised window) and applied again when the window is restored, and
// "Salva tutti i grafici" writing every chart window's section; the series a restored
// window paints against those it painted at the save.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>

#include <array>
#include <memory>
#include <string>

#include "ChartStyles.h"
#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "ClickPicture.h"
#include "EngineFormat.h"
#include "FrameServices.h"
#include "ProfileLayout.h"
#include "ProfileOperations.h"
#include "TCalcClass.h"
#include "TArrayLine.h"
#include "TChart.h"
#include "TAppServices.h"
#include "TfraGLineare.h"
#include "TfrmContainer.h"
#include "TfrmMain.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "shell/ShellTestKit.h"
#include "util/Reports.h"
#include "dispatch/ChartDefaults.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "engine/TickFixture.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/PaintedPixels.h"
#include "support/TestDatabase.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"

namespace qv {
namespace {

using qvtest::WaitFor;

class LineChartLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::GuiApp();
    dir_.SetDefaults();
    clock_.now = qv::test::kFixtureToday + 0.5;
    InstallEngineServices({&clock_, nullptr, nullptr, nullptr});
    ActiveSource = TActiveSource::None;
    qvtest::OnlyInstrument(qv::test::TickFixtureSymbol());
    CreateTimerClass();
  }
  void TearDown() override {
    for (TfrmContainer* w : TfrmContainer::OpenChartWindows()) delete w;
    main_.reset();
    frmMain = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qvtest::CloseStore();
    InstallEngineServices({});
    CurProfile = TProfileRec{};
  }

  // The fixture's rows stored in REALTIME, and the main window whose MDI area takes the
  // chart windows.
  bool Start() {
    if (!qvtest::TestServer()) return false;
    db_ = std::make_unique<qvtest::TestDatabase>();
    qvtest::OpenStore(*db_);
    qvtest::StoreTickRows(*db_);
    main_ = std::make_unique<TfrmMain>();
    frmMain = main_.get();
    main_->show();
    main_->Services()->tmrShowProfile().stop();
    // The profile whose folder takes the layout, chosen once the main window stands.
    CurProfile = TProfileRec{};
    CurProfile.Nome = "Prova";
    CurProfile.ProfileDir = ProfilesDir + "Prova";
    CurProfile.DelayDB = 5000;
    qvtest::TempAppPath::WriteFile(CliProfilesIni, "[Profiles]\r\nProva=1\r\n[Prova]\r\nDelayDB=5000\r\n");
    SetReportSink(&status_);
    return true;
  }

  TfraGLineare& OpenLoaded() {
    TSelectedGraph r;
    r.Confirmed = true;
    r.Style = LINEARE;
    r.SymbolIndex = 0;
    r.Symbol = SymbolMaster[0];
    SetDefaultChartSettings(r);
    r.Info.ToolBarVisible = true;
    TfrmContainer* w = TfrmContainer::Open(r, nullptr, false);
    return LoadedFrame(w);
  }

  static TfraGLineare& LoadedFrame(TfrmContainer* w) {
    EXPECT_EQ(w->Frames.size(), 1u);
    auto* f = dynamic_cast<TfraGLineare*>(w->Frames.at(0));
    EXPECT_NE(f, nullptr);
    EXPECT_TRUE(WaitFor([&] { return f->LoadEnded(); }, 10000));
    return *f;
  }

  static TfrmContainer& Window(TfraGLineare& f) {
    QWidget* w = &f;
    while (w && !qobject_cast<TfrmContainer*>(w)) w = w->parentWidget();
    return *qobject_cast<TfrmContainer*>(w);
  }

  static IniFile Info() {
    IniFile ini;
    ini.Load(ProfileWindowsInfoFile());
    return ini;
  }

  qvtest::TempAppPath dir_;
  qvtest::TTestClock clock_;
  std::unique_ptr<qvtest::TestDatabase> db_;
  std::unique_ptr<TfrmMain> main_;
  qvtest::StatusLog status_;
};

TEST_F(LineChartLayoutTest, DisplaySwitchesOfAMinimisedLineChartComeBackWithTheRestoredWindow) {
  if (!Start()) QV_SKIP_OR_FAIL("QV_TEST_DB_HOST not set");
  TfraGLineare& f = OpenLoaded();
  ASSERT_GT(f.Engine()->PointCount, 0);
  TfrmContainer& w = Window(f);
  auto* sub = qobject_cast<QMdiSubWindow*>(w.parentWidget());
  ASSERT_NE(sub, nullptr);

  qvtest::ClickPicture(f, "ImgAccNormal");  // acceleration: Bold (stored 1)
  qvtest::ClickPicture(f, "ImgAccNormal_Giu");
  qvtest::ClickPicture(f, "ImgAccBold_Giu");  // 'SommaVol_10': SingleColor (stored 3)
  f.ToggleBVP();
  f.ToggleAcc10();
  w.EdtTicksLinear->setText("300");
  ASSERT_EQ(f.Chart()->Tag, 300);

  // Minimised in the MDI area, the window's pictures are not on screen.
  sub->showMinimized();
  qvtest::Pump(std::chrono::milliseconds(20));
  ASSERT_FALSE(qvtest::Picture(f, "ImgAccBold")->isVisible());

  ProfileOperations().SaveProfile();
  ASSERT_TRUE(status_.HasMessage(SaveDoneText));
  ASSERT_FALSE(w.WindowKey.empty());
  const IniFile saved = Info();
  const std::string k = w.WindowKey;
  EXPECT_EQ(saved.Get(k, "Type", ""), "0");
  EXPECT_EQ(saved.Get(k, "DBCode", ""), "FIB");
  EXPECT_EQ(saved.Get(k, "Acc120Stile", ""), "1");
  EXPECT_EQ(saved.Get(k, "Acc10Stile", ""), "3");
  EXPECT_EQ(saved.Get(k, "BVPVisible", ""), "1");
  EXPECT_EQ(saved.Get(k, "Acc10Visible", ""), "1");
  EXPECT_EQ(saved.Get(k, "NBTicks", ""), "300");

  ProfileOperations().CloseAllGraphs();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(TfrmContainer::OpenChartWindows().empty());

  TfrmContainer* back = RestoreWindow(k);
  ASSERT_NE(back, nullptr);
  TfraGLineare& g = LoadedFrame(back);
  EXPECT_EQ(back->WindowKey, k);
  EXPECT_EQ(g.Icons().AccStyle(), TAccStyle::Bold);
  EXPECT_TRUE(qvtest::Picture(g, "ImgAccBold")->isVisibleTo(&g));
  EXPECT_EQ(g.Icons().Acc10Style(), TAccStyle::SingleColor);
  EXPECT_TRUE(g.Icons().Acc10SingleColour());
  EXPECT_TRUE(g.SeriesActive(13));
  EXPECT_TRUE(g.SeriesActive(14));
  EXPECT_EQ(g.Chart()->Tag, 300);
  EXPECT_EQ(g.DrawnCount(), g.Engine()->PointCount);
  EXPECT_EQ(back->EdtTicksLinear->text(), "300");
}

TEST_F(LineChartLayoutTest, SaveAllChartsWritesTheSectionOfEveryChartWindow) {
  if (!Start()) QV_SKIP_OR_FAIL("QV_TEST_DB_HOST not set");
  TfraGLineare& a = OpenLoaded();
  TfraGLineare& b = OpenLoaded();
  b.ToggleBVP();
  QAction* item = main_->findChild<QAction*>("mnuSaveAllCharts");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  const std::string ka = Window(a).WindowKey, kb = Window(b).WindowKey;
  ASSERT_FALSE(ka.empty());
  ASSERT_FALSE(kb.empty());
  EXPECT_NE(ka, kb);
  const IniFile saved = Info();
  EXPECT_EQ(saved.Get(ka, "BVPVisible", ""), "0");
  EXPECT_EQ(saved.Get(kb, "BVPVisible", ""), "1");
  EXPECT_EQ(saved.Get(kb, "DBCode", ""), "FIB");
  // Only the windows' settings: the list of the profile's windows is the profile save's.
  EXPECT_FALSE(std::filesystem::exists(ProfileActiveWindowsFile()));
}


// Pixels of the 'TAB' series' light cyan in the price pane, as painted now. Its one
// marker of that colour (the 30-minute mark) covers far fewer.
int TabPixels(TfraGLineare& f) {
  f.Chart()->replot();
  const QImage shown = qvtest::Grabbed(*f.Chart());
  return qvtest::PixelsNear(shown, f.Panes().PriceRect->rect(), BgrColour(0xFFFF80), 40);
}
constexpr int TabShownPixels = 150;

// A right press and release on the price pane at point i: the anchor of a real-time BVP line.
void PickAt(TfraGLineare& f, int i) {
  const QPoint p(static_cast<int>(f.Panes().AxBottom->coordToPixel(i + 0.5)), f.Panes().PriceRect->rect().center().y());
  qvtest::ClickAt(f.Chart(), p, Qt::RightButton);
}

// Every series preset the "Ser" button reaches from a new chart's, by left and by right
// clicks, with both real-time BVP lines, the histograms from a point and the BPV on: the
// restored window paints 'TAB' where, and only where, the saved one did, and shows the
// price and the bands as they were.
TEST_F(LineChartLayoutTest, ARestoredLineChartPaintsTabOnlyWhereTheSavedOneDid) {
  if (!Start()) QV_SKIP_OR_FAIL("QV_TEST_DB_HOST not set");
  main_->resize(1280, 800);
  struct Case {
    Qt::MouseButton button;
    int clicks;
    std::int32_t preset;  // where the clicks lead from 58
  } cases[] = {{Qt::LeftButton, 1, 9},  {Qt::LeftButton, 2, 10},  {Qt::LeftButton, 3, 11}, {Qt::LeftButton, 4, 12},
               {Qt::LeftButton, 5, 27}, {Qt::LeftButton, 6, 58},  {Qt::RightButton, 2, 12}, {Qt::RightButton, 4, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.clicks) + (c.button == Qt::LeftButton ? " left" : " right"));
    TfraGLineare& f = OpenLoaded();
    TfrmContainer& w = Window(f);
    qobject_cast<QMdiSubWindow*>(w.parentWidget())->showMaximized();
    qvtest::Pump(std::chrono::milliseconds(20));
    const int n = f.Engine()->PointCount;
    ASSERT_GT(n, 10);
    qvtest::ClickPicture(f, "BvpRTOff");
    PickAt(f, n / 3);
    qvtest::ClickPicture(f, "BvpRt2Off");
    PickAt(f, 2 * n / 3);
    w.ToolBIstON->click();
    PickAt(f, n / 2);
    f.ToggleBVP();
    for (int i = 0; i < c.clicks; ++i) qvtest::Click(w.ToolBHideLinearSeries, c.button);
    ASSERT_EQ(f.BollState(), c.preset);
    qvtest::Pump(std::chrono::milliseconds(20));
    const int before = TabPixels(f);
    EXPECT_EQ(before > TabShownPixels, f.SeriesActive(1)) << before << " pixels";
    bool shown[4];
    for (int i = 0; i < 4; ++i) shown[i] = f.SeriesActive(std::array{0, 1, 10, 11}[static_cast<std::size_t>(i)]);

    ProfileOperations().SaveProfile();
    ASSERT_TRUE(status_.HasMessage(SaveDoneText));
    const std::string k = w.WindowKey;
    ProfileOperations().CloseAllGraphs();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TfrmContainer* back = RestoreWindow(k);
    ASSERT_NE(back, nullptr);
    TfraGLineare& g = LoadedFrame(back);
    qobject_cast<QMdiSubWindow*>(back->parentWidget())->showMaximized();
    qvtest::Pump(std::chrono::milliseconds(20));
    const int after = TabPixels(g);
    EXPECT_EQ(after > TabShownPixels, before > TabShownPixels) << before << " pixels saved, " << after << " restored";
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(g.SeriesActive(std::array{0, 1, 10, 11}[static_cast<std::size_t>(i)]), shown[i]) << i;
    ProfileOperations().CloseAllGraphs();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
}  // namespace qv
