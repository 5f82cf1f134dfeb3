#pragma once
// The main window's start-up and shut-down of the program's services: the store, the
// three live-data adapters, the server settings and the database; and the source menu
// commands that need them. Kept apart so the main window stays thin.

#include <QObject>
#include <QTimer>

class QAction;

namespace qv {

class TfrmMain;

class TAppServices : public QObject {
  Q_OBJECT

 public:
  // How often and how far apart a workstation connection that did not take is retried.
  static constexpr int CheckReconnectIntervalMs = 200;
  static constexpr int CheckReconnectMaxTries = 35;

  explicit TAppServices(TfrmMain& main);
  ~TAppServices() override;

  // Store, adapters, menus, server settings, database and master, replay set.
  void InitApplication();
  // [IB] and [APP] of the server settings, then the database keys. False when a
  // database key is missing.
  bool ReadServerSettings();
  bool OpenDatabase();
  // The workstation's connect and disconnect items.
  void ConnectIBWithRetry(bool connect);
  // Once, when the main window closes: readers stopped, recorder drained, sources closed.
  void FormClose();
  // tmrRequestAll: armed at the end of the main window's TmrNascondi tick; its tick
  // disables it and starts the workstation (ConnectIB).
  QTimer& tmrRequestAll() { return tmrRequestAll_; }

 private:
  void WireMenus();
  void TmrCheckRiconnectTimer();
  void TmrRequestAllTimer();
  void OpenReplayControl();

  TfrmMain& main_;
  QTimer tmrCheckRiconnect_;
  QTimer tmrRequestAll_;
  int checkReconnectCount_ = 0;
  bool closed_ = false;
};

}  // namespace qv
