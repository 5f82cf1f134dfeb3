// The server-analysis chooser and "Grafici": the instrument list from the server with its
// headings, the kinds whose chart is not built greyed, the OK rules, and the windows the
// command opens (heat maps once per choice, the others once per instrument).

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <map>

#include "ChartStyles.h"
#include "ServerListFiles.h"
#include "ServerTestKit.h"
#include "TAppServices.h"
#include "TTestFrame.h"
#include "TfrmContainer.h"
#include "TfrmMain.h"
#include "TfrmSelectGraphServer.h"
#include "TRadarPlot.h"
#include "TfraGRadar.h"
#include "TColouredLine.h"
#include "TFrameStatusBar.h"
#include "TfraGPercentili.h"

namespace {

using namespace qv;

// Two headings (the lines starting "==") and three instruments, CRLF separated: the chooser's list
// ends up with five items, which is the count that OpenChooser and the Grafici test wait for.
const std::string kInstruments = "==FUTURES==\r\nFDAX\r\nFESX\r\n==AZIONI==\r\nENI\r\n";

class ServerChooser : public qvtest::ServerTest {
 protected:
  // Each OverrideFrameFactories call returns the pair it replaced; keeping that pair in saved_
  // lets TearDown put back exactly what was there before the test.
  void SetUp() override {
    ServerTest::SetUp();
    http_.Serve("/Analisi1minuto/settings/Analisi1minuto.ini", {.body = kInstruments});
    // Test frames for the kinds whose charts other families build.
    for (GStyle s : {PERCENTILI, BARRE_A_PIU_LIVELLI, FILTRI_VOL_1_MINUTO})
      saved_[s] = OverrideFrameFactories(s, &FrameFactoryOf<qvtest::TTestFrame>, nullptr);
  }
  // Runs in this order so the main window goes first, then whatever top-level windows the test
  // left, such as choosers and chart windows.
  void TearDown() override {
    main_.reset();
    // The top-level list is read again after every delete, since deleting one widget can also
    // destroy others that were in the old list.
    for (QWidgetList left = QApplication::topLevelWidgets(); !left.isEmpty(); left = QApplication::topLevelWidgets())
      delete left.first();
    // Flushes objects queued with deleteLater, so none of them outlives the test or sees the
    // factories being restored.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // This also restores any style a test added to saved_ itself, such as "Barre B + Livelli".
    for (auto& [style, f] : saved_) OverrideFrameFactories(style, f.first, f.second);
  }

  // A chooser with its instrument list in.
  TfrmSelectGraphServer* OpenChooser() {
    // Nothing here owns the chooser: the test closes it, or TearDown deletes it as a leftover
    // top-level window.
    auto* c = new TfrmSelectGraphServer();
    c->show();
    // The download fills the list asynchronously. This is EXPECT rather than ASSERT so the helper
    // still returns the chooser after a timeout, and the caller's own checks report the failure.
    EXPECT_TRUE(qvtest::WaitFor([&] { return c->CheckListTitoli->count() == 5; }));
    return c;
  }
  // Exact, whole-text match; null when no item has that caption, first match when several do.
  static QListWidgetItem* Find(QListWidget* list, const QString& text) {
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
  }
  // The ASSERT only leaves Tick; the calling test goes on, with the failure already recorded.
  static void Tick(QListWidget* list, const QString& text) {
    QListWidgetItem* item = Find(list, text);
    ASSERT_NE(item, nullptr) << text.toStdString();
    item->setCheckState(Qt::Checked);
  }
  // Kind captions come from AnalysisKindText, so the tests tick kinds by the same text the chooser
  // shows.
  static QString Kind(int n) { return QString::fromUtf8(AnalysisKindText(n)); }

  // Style mapped to the factory pair that was in place before the override.
  std::map<GStyle, std::pair<FrameFactory, FrameFactory>> saved_;
  std::unique_ptr<TfrmMain> main_;
};

TEST_F(ServerChooser, InstrumentListHeadingsAndKinds) {
  // "Barre B + Livelli" without a frame, as when its family is not built (TearDown puts
  // the original back).
  saved_[BARRE_B_PIU_LIVELLI] = OverrideFrameFactories(BARRE_B_PIU_LIVELLI, nullptr, nullptr);
  TfrmSelectGraphServer* c = OpenChooser();
  // While open, the chooser is published in the global frmSelectGraphServer; closing it clears the
  // global again (checked at the end).
  EXPECT_EQ(frmSelectGraphServer, c);
  QListWidgetItem* heading = Find(c->CheckListTitoli, "==FUTURES==");
  ASSERT_NE(heading, nullptr);
  // Headings cannot be ticked and are drawn bold and red; instruments can be ticked.
  EXPECT_FALSE(heading->flags() & Qt::ItemIsUserCheckable);
  EXPECT_TRUE(heading->font().bold());
  EXPECT_EQ(heading->foreground().color(), QColor(255, 0, 0));
  EXPECT_TRUE(Find(c->CheckListTitoli, "ENI")->flags() & Qt::ItemIsUserCheckable);

  // "Seleziona tutti" leaves the headings unticked; "Deseleziona tutti" clears the rest.
  c->mnupop_SelectallClick(c->CheckListTitoli, 0);
  for (int i = 0; i < c->CheckListTitoli->count(); ++i) {
    QListWidgetItem* item = c->CheckListTitoli->item(i);
    // Checked exactly when the item is not a heading: FDAX, FESX and ENI ticked, the two "=="
    // lines not.
    EXPECT_EQ(item->checkState() == Qt::Checked, !item->text().startsWith("==")) << item->text().toStdString();
  }
  // The second argument picks the command: 0 ticks everything, 1 clears everything.
  c->mnupop_SelectallClick(c->CheckListTitoli, 1);
  for (int i = 0; i < c->CheckListTitoli->count(); ++i)
    EXPECT_NE(c->CheckListTitoli->item(i)->checkState(), Qt::Checked);

  // Thirteen kinds in order; one whose chart is not built is greyed.
  ASSERT_EQ(c->CheckListTipoAnalisi->count(), AnalysisKindCount);
  EXPECT_EQ(c->CheckListTipoAnalisi->item(3)->text(), "Heat Map 5D 1 mese");
  EXPECT_TRUE(c->CheckListTipoAnalisi->item(3)->flags() & Qt::ItemIsEnabled);
  EXPECT_EQ(c->CheckListTipoAnalisi->item(2)->text(), "5 DIMENSIONI RADAR");
  EXPECT_TRUE(c->CheckListTipoAnalisi->item(2)->flags() & Qt::ItemIsEnabled);
  EXPECT_EQ(c->CheckListTipoAnalisi->item(11)->text(), "Barre B + Livelli");
  // Disabled because its factory pair was set to null at the top of this test.
  EXPECT_FALSE(c->CheckListTipoAnalisi->item(11)->flags() & Qt::ItemIsEnabled) << "its chart is not built";
  EXPECT_EQ(c->CheckListTipoAnalisi->item(0)->text(), "VOLUMI 1 MINUTO");
  EXPECT_TRUE(c->CheckListTipoAnalisi->item(0)->flags() & Qt::ItemIsEnabled);
  // "Seleziona tutti" on the kinds ticks the enabled ones and skips the greyed entry.
  c->mnupop_SelectallClick(c->CheckListTipoAnalisi, 0);
  EXPECT_EQ(c->CheckListTipoAnalisi->item(2)->checkState(), Qt::Checked);
  EXPECT_EQ(c->CheckListTipoAnalisi->item(0)->checkState(), Qt::Checked);
  EXPECT_NE(c->CheckListTipoAnalisi->item(11)->checkState(), Qt::Checked);
  c->close();
  EXPECT_EQ(frmSelectGraphServer, nullptr);
}

TEST_F(ServerChooser, KindsToStyles) {
  // Kind numbers against chart styles; 0 and 14 lie outside the kinds and map to 0.
  const std::vector<std::pair<int, int>> table = {{1, PERCENTILI},          {2, ACCCUM_1PR},
                                                  {3, CINQUE_DIM_RADAR},    {4, HEATMAP},
                                                  {8, HEATMAP_5D_CLASSIC},  {9, STATISTICHE_ACC30},
                                                  {10, BARRE_A_PIU_LIVELLI}, {11, VOLUME_PROFILE_10_SESSIONS},
                                                  {13, FILTRI_VOL_1_MINUTO}, {0, 0},
                                                  {14, 0}};
  for (const auto& [n, style] : table) EXPECT_EQ(AnalysisToGStyle(n), style) << n;
}

struct OkCase {
  const char* name;
  std::vector<int> kinds;
  std::vector<const char*> instruments;
  bool ok;
};

// Taken together, the cases say OK needs at least one kind, and every ticked kind that needs an
// instrument needs one ticked. Heat map (4) and filters (13) stand alone; bars (10) and
// percentiles (1) do not, even next to a heat map.
TEST_F(ServerChooser, OkRules) {
  const std::vector<OkCase> cases = {
      {"Nothing", {}, {}, false},
      {"InstrumentOnly", {}, {"FDAX"}, false},
      {"HeatMapAlone", {4}, {}, true},
      {"BarsAloneNeedAnInstrument", {10}, {}, false},
      {"BarsWithInstrument", {10}, {"FESX"}, true},
      {"HeatMapAndPercentilesWithoutInstrument", {4, 1}, {}, false},
      {"FiltersAlone", {13}, {}, true},
  };
  for (const OkCase& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case gets a fresh chooser with nothing ticked, closed before the next case starts.
    TfrmSelectGraphServer* c = OpenChooser();
    for (int n : k.kinds) Tick(c->CheckListTipoAnalisi, Kind(n));
    for (const char* s : k.instruments) Tick(c->CheckListTitoli, s);
    EXPECT_EQ(c->cmdOk->isEnabled(), k.ok);
    c->close();
  }
}

TEST_F(ServerChooser, AListThatDoesNotComeLeavesTheKinds) {
  // The list answers 404. The test waits for the download's RunFinished instead of an item count,
  // which would never arrive.
  http_.Serve("/Analisi1minuto/settings/Analisi1minuto.ini", {.status = 404});
  auto* c = new TfrmSelectGraphServer();
  c->show();
  std::optional<bool> outcome;
  QObject::connect(c->ListDownload(), &TServerDownload::RunFinished, [&](bool ok) { outcome = ok; });
  ASSERT_TRUE(qvtest::WaitFor([&] { return outcome.has_value(); }));
  EXPECT_EQ(c->CheckListTitoli->count(), 0);
  Tick(c->CheckListTipoAnalisi, Kind(5));
  // With no instrument list the kinds are still offered, and kind 5 alone enables OK.
  EXPECT_TRUE(c->cmdOk->isEnabled());
  c->close();
}

struct OpenCase {
  const char* name;
  std::vector<int> kinds;
  std::vector<const char*> instruments;
  // Compared as a whole map, so a style that opens a window the case does not list also fails it.
  std::map<int, int> windows;  // style -> windows opened
};

TEST_F(ServerChooser, GraficiOpensOneWindowPerInstrumentAndKind) {
  main_ = std::make_unique<TfrmMain>();
  frmMain = main_.get();
  main_->show();
  main_->Services()->tmrShowProfile().stop();
  const std::vector<OpenCase> cases = {
      {"OneHeatMapForThreeInstruments", {4}, {"FDAX", "FESX", "ENI"}, {{HEATMAP, 1}}},
      {"PercentilesPerInstrumentBubblesOnce", {1, 8}, {"FDAX", "ENI"}, {{PERCENTILI, 2}, {HEATMAP_5D_CLASSIC, 1}}},
      {"FiltersPerInstrument", {13}, {"FDAX", "FESX"}, {{FILTRI_VOL_1_MINUTO, 2}}},
      {"RadarPerInstrument", {3}, {"FDAX", "FESX"}, {{CINQUE_DIM_RADAR, 2}}},
      {"HeatMapsWithoutInstrument", {4, 5, 13}, {}, {{HEATMAP, 1}, {HEATMAP_W, 1}, {FILTRI_VOL_1_MINUTO, 1}}},
  };
  for (const OpenCase& k : cases) {
    SCOPED_TRACE(k.name);
    // The menu command creates the chooser and publishes it in frmSelectGraphServer; the action is
    // found by object name.
    main_->findChild<QAction*>("mnu_Grafici")->trigger();
    ASSERT_NE(frmSelectGraphServer, nullptr);
    TfrmSelectGraphServer* c = frmSelectGraphServer;
    ASSERT_TRUE(qvtest::WaitFor([&] { return c->CheckListTitoli->count() == 5; }));
    for (int n : k.kinds) Tick(c->CheckListTipoAnalisi, Kind(n));
    for (const char* s : k.instruments) Tick(c->CheckListTitoli, s);
    // Asserted before the click so a case with a disabled OK stops here and does not count stale
    // windows.
    ASSERT_TRUE(c->cmdOk->isEnabled());
    c->cmdOk->click();
    std::map<int, int> opened;
    std::vector<std::string> codes;
    for (TfrmContainer* w : TfrmContainer::OpenChartWindows()) {
      ++opened[w->SelGraph.Style];
      // Every window opened from the chooser carries SymbolIndex -1.
      EXPECT_EQ(w->SelGraph.SymbolIndex, -1);
      // Its style's size, inside the main window's area.
      const TChartStyleRow* row = FindChartStyle(w->SelGraph.Style);
      // boundedTo takes the smaller value in each dimension: for example a style of 1200x800 in a
      // 1000x700 viewport opens at 1000x700.
      EXPECT_EQ(w->WindowSize(),
                QSize(row->OpenWidth, row->OpenHeight).boundedTo(main_->MdiArea()->viewport()->size()));
      if (w->SelGraph.Style == PERCENTILI) codes.push_back(w->SelGraph.Symbol.CodDB);
    }
    EXPECT_EQ(opened, k.windows);
    // Only the percentile case checks codes: one window each for FDAX and ENI, sorted because the
    // window order is not fixed.
    if (k.windows.count(PERCENTILI)) {
      std::sort(codes.begin(), codes.end());
      EXPECT_EQ(codes, (std::vector<std::string>{"ENI", "FDAX"}));
    }
    // Closing every window and flushing deferred deletes makes the next case start with no chart
    // windows open.
    for (TfrmContainer* w : TfrmContainer::OpenChartWindows()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ServerChooser, BarsAndLevelsShowTheirToolBar) {
  main_ = std::make_unique<TfrmMain>();
  frmMain = main_.get();
  main_->Services()->tmrShowProfile().stop();
  // Sets the choice as {instruments, kinds} directly, without going through the chooser; kind 10
  // is "Barre A + Livelli".
  main_->ServerChoice = {{"FDAX"}, {10}};
  main_->OpenServerAnalyses("FDAX");
  const std::vector<TfrmContainer*> open = TfrmContainer::OpenChartWindows();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_TRUE(open[0]->SelGraph.Info.ToolBarVisible);
  EXPECT_EQ(open[0]->SelGraph.Symbol.CodDB, "FDAX");
}

TEST_F(ServerChooser, RadarWindowDrawsTheInstrumentsReadingWithItsStudyCommandsOn) {
  // One reading line with five values after three leading fields, then a closing "fine" line; the
  // radar should plot five points and show the last value, 50, in its fifth panel.
  http_.Serve("/Analisi1minuto/FESX_radar.txt", {.body = "x|10:00|y|10|20|30|40|50\r\nfine\r\n"});
  main_ = std::make_unique<TfrmMain>();
  frmMain = main_.get();
  main_->Services()->tmrShowProfile().stop();
  main_->ServerChoice = {{"FESX"}, {3}};
  main_->OpenServerAnalyses("FESX");
  const std::vector<TfrmContainer*> open = TfrmContainer::OpenChartWindows();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]->windowTitle(), "FESX Radar");
  ASSERT_EQ(open[0]->Frames.size(), 1u);
  auto* radar = dynamic_cast<TfraGRadar*>(open[0]->Frames[0]);
  ASSERT_NE(radar, nullptr);
  ASSERT_TRUE(qvtest::WaitFor([&] { return radar->Series[0]->Points().size() == 5; }));
  EXPECT_EQ(radar->ValuePanels[4]->text(), "50");
  EXPECT_TRUE(open[0]->mnuRegressioneLineare->isEnabled());
  EXPECT_TRUE(open[0]->findChild<QAction*>("mnuMarketNavigator")->isEnabled());
  EXPECT_TRUE(open[0]->mnuForzaResSup->isEnabled());
  EXPECT_TRUE(open[0]->mnuForzaResSup->isVisible());
}

TEST_F(ServerChooser, PercentileWindowDrawsTheInstrumentsFile) {
  // Puts the real percentile frame back for this test only; saved_ still holds the pair, so
  // TearDown restores it again.
  OverrideFrameFactories(PERCENTILI, saved_[PERCENTILI].first, saved_[PERCENTILI].second);
  http_.Serve("/Analisi1minuto/FESX_acc30.txt",
              {.body = "12/12/2026|10:00|4200,5|40|45|50|55|20\r\n12/12/2026|10:01|4201|41|46|51|56|21\r\n"});
  main_ = std::make_unique<TfrmMain>();
  frmMain = main_.get();
  main_->Services()->tmrShowProfile().stop();
  main_->ServerChoice = {{"FESX"}, {1}};
  main_->OpenServerAnalyses("FESX");
  const std::vector<TfrmContainer*> open = TfrmContainer::OpenChartWindows();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]->windowTitle(), "FESX Volume 1'");
  ASSERT_EQ(open[0]->Frames.size(), 1u);
  auto* chart = dynamic_cast<TfraGPercentili*>(open[0]->Frames[0]);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(qvtest::WaitFor([&] { return chart->Series1->Count() == 2; }));
  EXPECT_EQ(chart->ValuePanels[0]->text(), "4201");
  EXPECT_EQ(chart->ValuePanels[6]->text(), "10:01");
  EXPECT_EQ(chart->StatusBar()->Text(1), TfraGPercentili::DataOkText);
}

// The instrument menus' commands: an item's caption, or its menu's caption and its tag.
TEST_F(ServerChooser, InstrumentMenuItemsOpenTheirCharts) {
  main_ = std::make_unique<TfrmMain>();
  frmMain = main_.get();
  main_->Services()->tmrShowProfile().stop();
  QMenu fesx("FESX");
  // The tag on each item picks the chart: 1 opens percentiles, 2 the one-product chart, and any
  // other tag (3 here) opens nothing. The instrument is the menu's title.
  QAction* percentile = fesx.addAction("Volumi 1 minuto");
  percentile->setData(1);
  QAction* oneProduct = fesx.addAction("Supporti/Resistenze");
  oneProduct->setData(2);
  QAction* other = fesx.addAction("Altro");
  other->setData(3);
  QAction fdax("FDAX");
  main_->CommonDynamicMenuClick(other);
  EXPECT_TRUE(TfrmContainer::OpenChartWindows().empty()) << "any other tag opens nothing";
  main_->CommonDynamicMenuClick(percentile);
  main_->CommonDynamicMenuClick(oneProduct);
  // This command takes the instrument from the action's own caption, FDAX.
  main_->CommonMenuPercentiliClick(&fdax);
  const std::vector<TfrmContainer*> open = TfrmContainer::OpenChartWindows();
  ASSERT_EQ(open.size(), 3u);
  std::vector<std::pair<int, std::string>> opened;
  for (TfrmContainer* w : open) opened.emplace_back(w->SelGraph.Style, w->SelGraph.Symbol.CodDB);
  std::sort(opened.begin(), opened.end());
  // Both sides are sorted, so the window order does not matter.
  std::vector<std::pair<int, std::string>> expected = {{PERCENTILI, "FESX"}, {PERCENTILI, "FDAX"}, {ACCCUM_1PR, "FESX"}};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(opened, expected);
}

TEST_F(ServerChooser, PercentilesMenuOpensItsPicture) {
  main_ = std::make_unique<TfrmMain>();
  frmMain = main_.get();
  main_->Services()->tmrShowProfile().stop();
  // Found by object name; it must be enabled before triggering it means anything.
  QAction* item = main_->findChild<QAction*>("mnuAcc30PercentiliStorico");
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  const std::vector<TfrmContainer*> open = TfrmContainer::OpenChartWindows();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]->SelGraph.Style, ACC30PercentiliStorico);
  EXPECT_EQ(open[0]->windowTitle(), "Acc 30 Percentili Storico");
  ASSERT_EQ(open[0]->Frames.size(), 1u);
  EXPECT_EQ(open[0]->Frames[0]->ClassName(), "TfraGAcc30PercentiliStorici");
}

}  // namespace

namespace {

using namespace qv;

// The one-product profiles, the statistics text and the signal list are built: their
// kinds can be ticked, and the chart window offers the one-product chart of its symbol.
TEST_F(ServerChooser, TheOneProductStatisticsAndSignalKindsAreOffered) {
  TfrmSelectGraphServer* c = OpenChooser();
  // Kinds 2, 9 and 13 must be both enabled and tickable.
  for (int n : {2, 9, 13}) {
    QListWidgetItem* item = Find(c->CheckListTipoAnalisi, Kind(n));
    ASSERT_NE(item, nullptr) << n;
    EXPECT_TRUE(item->flags() & Qt::ItemIsEnabled) << n;
    EXPECT_TRUE(item->flags() & Qt::ItemIsUserCheckable) << n;
  }
  c->close();
  // A chart window built on its own, with no main window, still offers the one-product command.
  TfrmContainer w;
  QAction* oneProduct = w.findChild<QAction*>("AccCumulate1prodotto");
  ASSERT_NE(oneProduct, nullptr);
  EXPECT_TRUE(oneProduct->isEnabled());
}

}  // namespace
