#pragma once
// The main window: an MDI area for the chart windows, the menu bar and the status bar
// whose panel 1 shows the status message and panel 3 the feed connection.

#include <QMainWindow>
#include <array>
#include <memory>

#include "MarketRecords.h"
#include "TDAV_BaseForm.h"

class QLabel;
class QMdiArea;
class QTimer;

namespace qv {

class TReportTargets;
class TIBClass;
class TSourceMenus;
class TAppServices;

class TfrmMain : public TDAV_BaseForm {
  Q_OBJECT
 public:
  static constexpr int StatusPanelCount = 5;
  static constexpr int MessagePanelIndex = 1;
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
  // Store, adapters and database, started once the message loop runs.
  TAppServices* Services() const { return services_; }
  void UpdateConnectionMenus();
  // The watchdog's red status message "Ultimo aggiornamento dati : " and t.
  void ShowLastDataTime(DateTime t);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void RegisterReportTargets();
  void tmrReconnectAllTimer();
  // SubscribeRealtime of every chart frame of every open chart window not in offline
  // mode; filled in with the chart windows.
  void ReSubscribeOpenCharts();

  QMdiArea* mdiArea_;
  std::array<QLabel*, StatusPanelCount> panels_{};
  std::unique_ptr<TReportTargets> reports_;
  bool shownOnce_ = false;
  QTimer* tmrReconnectAll_;
  TSourceMenus* sourceMenus_ = nullptr;
  TAppServices* services_ = nullptr;
};

extern TfrmMain* frmMain;

}  // namespace qv
