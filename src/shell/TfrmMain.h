#pragma once
// The main window: an MDI area for the chart windows, the menu bar and the status bar
// (panel 0 the clock, 1 the status message, 2 the database fill, 3 the feed connection).
// Start-up, timers and the window list live in their own classes.

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>
#include <set>
#include <string>

#include "MarketRecords.h"
#include "TDAV_BaseForm.h"
#include "TfrmSelectGraphServer.h"

class QLabel;
class QMdiArea;
class QMessageBox;
class QTimer;

namespace qv {

class TReportTargets;
class TIBClass;
class TSourceMenus;
class TAppServices;
class TMainTimers;
class TWindowList;

// Set by the logout timers: closing saves the profile without asking.
extern bool CloseWithoutAsking;

class TfrmMain : public TDAV_BaseForm {
  Q_OBJECT
 public:
  static constexpr int StatusPanelCount = 4;
  static constexpr int ClockPanelIndex = 0;
  static constexpr int MessagePanelIndex = 1;
  static constexpr int DatabasePanelIndex = 2;
  static constexpr int ConnectionPanelIndex = 3;

  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  QMdiArea* MdiArea() const { return mdiArea_; }
  QLabel* StatusPanel(int index) const { return panels_.at(static_cast<size_t>(index)); }
  TReportTargets* ReportTargets() const { return reports_.get(); }

  // One shot, 2000 ms: re-subscribes the open charts after a reconnection of the
  // workstation; the adapter's ReconnectAll starts it (every connection but the first).
  QTimer* tmrReconnectAll() const { return tmrReconnectAll_; }
  void WatchIBReconnect(TIBClass* ib);

  // The sources' connect and disconnect items.
  TSourceMenus* SourceMenus() const { return sourceMenus_; }
  // Profile chooser, store, adapters and database, started once the window shows.
  TAppServices* Services() const { return services_; }
  TMainTimers* Timers() const { return timers_; }
  TWindowList* WindowList() const { return windowList_; }
  void UpdateConnectionMenus();
  // The watchdog's red status message "Ultimo aggiornamento dati : " and t.
  void ShowLastDataTime(DateTime t);
  // The chart windows under "Finestre"; chart windows call it as they open and close.
  void UpdateMenuWindows();
  void CheckDBSize();
  // The profile's placement of the main window.
  void ApplyProfileWindowState();
  // The close question while it is open.
  QMessageBox* CloseQuestion() const;
  // The note that the save asked for at the close failed, while it is open.
  QMessageBox* SaveFailedBox() const;

  void mnuSuoniClick();
  void mnuHelp0Click();
  void mnuLogClick();
  void mnuAboutClick();
  void mnuManualeQorvClick();
  // "Grafici" > "Nuovo Grafico": the chart chooser, then a chart window for its request.
  void mnuNuovoGraficoClick();
  // Every chart window saves its settings into the profile, in form order.
  void mnuSaveAllChartsClick();
  // "Grafici": the server-analysis chooser, then a chart window per instrument and kind.
  void mnu_GraficiClick();
  // A chart window for each kind of the last server-analysis choice for one instrument
  // code (empty: none); the heat maps once per choice.
  void OpenServerAnalyses(const std::string& code);
  // "Acc 30 Percentili Storico": the historical percentile picture.
  void mnuAcc30PercentiliStoricoClick();
  // An item captioned with an instrument code: that code's percentile chart.
  void CommonMenuPercentiliClick(QAction* Sender);
  // An item under a menu captioned with an instrument code: by the item's tag, 1 the
  // percentile chart, 2 the one-product cumulative chart; other tags open nothing.
  void CommonDynamicMenuClick(QAction* Sender);
  // The last confirmed server-analysis choice.
  TRecPassTo ServerChoice;
  // "Accelerazioni" > "Visualizza Livelli": the price levels window, unless one is open.
  void mnuVisualizzaLivelliClick();
  // The acceleration report windows: "ANALISI CLIMAX" of either "Accelerazioni" menu, and
  // "ACC 30 TENDENZIALE" or "ACC 30 CONFRONTO STORICO" > "Default" (item says which).
  void mnuanaCliMaxClick();
  void mnuAccTendenzialeClick(QAction* item);
  // The levels window the menu opened, while it is open.
  QWidget* LevelsWindow() const { return levels_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void AddMenus();
  void ConnectReportMenus();
  void FormShow();
  void RegisterReportTargets();
  // Yes to the close question: the workstation disconnects, then the profile is saved
  // and the window closes; a save that fails is told and the program stays open.
  void CloseSavingProfile();
  void TellSaveFailed(const std::string& failure);
  void FormClose(QCloseEvent* event);
  void tmrReconnectAllTimer();
  // SubscribeRealtime of every chart frame of every open chart window that is not
  // offline and has ended its load.
  void ReSubscribeOpenCharts();
  // A chart window of style for one instrument code, as the instrument menus open it.
  void OpenInstrumentChart(GStyle style, const std::string& code);

  QMdiArea* mdiArea_;
  std::array<QLabel*, StatusPanelCount> panels_{};
  std::unique_ptr<TReportTargets> reports_;
  bool firstShow_ = true;
  bool closeAnswered_ = false;
  QPointer<QMessageBox> closeQuestion_;
  QPointer<QMessageBox> saveFailedBox_;
  QTimer* tmrReconnectAll_;
  TSourceMenus* sourceMenus_ = nullptr;
  TAppServices* services_ = nullptr;
  TMainTimers* timers_ = nullptr;
  TWindowList* windowList_ = nullptr;
  std::set<int> onceOpened_;  // heat-map styles opened by the current choice
  QPointer<QWidget> levels_;
};

extern TfrmMain* frmMain;

}  // namespace qv
