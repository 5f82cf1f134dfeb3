#pragma once
// The main window's start-up and shut-down of the program's services: the profile
// chooser, the store, the three live-data adapters, the server settings and the
// database, the profile load; and the source menu commands that need them. Kept apart
// so the main window stays thin.

#include <QObject>
#include <QTimer>

class QAction;

namespace qv {

class TfrmMain;

class TAppServices : public QObject {
  Q_OBJECT

 public:
  static constexpr int ShowProfileDelayMs = 100;
  static constexpr int ProfilesDelayMs = 150;
  // How far apart a workstation connection that did not take is retried, and how often
  // in the life of the program.
  static constexpr int CheckReconnectIntervalMs = 200;
  static constexpr int CheckReconnectMaxTries = 35;
  static constexpr const char* NoProfileText = "Nessun profilo scelto: le finestre di questa sessione non saranno salvate";

  explicit TAppServices(TfrmMain& main);
  ~TAppServices() override;

  // One shot, started by the main window's first show: the profile chooser.
  QTimer& tmrShowProfile() { return tmrShowProfile_; }
  // One shot, started by InitApplication: connection and load of the profile.
  QTimer& tmrProfiles() { return tmrProfiles_; }
  // The chooser over the main window; OK goes on with the start-up, any other way out
  // ends the program.
  void ShowProfile();
  // Store, adapters, menus, settings, database and master, replay set, window restorer,
  // then tmrProfiles. Throws: a failing step leaves the later ones undone.
  void InitApplication();
  // True when the server settings were read (the database keys among them).
  bool ReadSettings();
  // [IB], [VT] and [APP] of the server settings, then the database keys. False when a
  // database key is empty. Throws on a port that is no integer.
  bool ReadServerSettings();
  bool OpenDatabase();
  // Connects or disconnects the workstation; a connect that does not take is retried.
  void ConnectIBWithRetry(bool connect);
  // Whether the workstation is connected or connecting.
  bool IBConnected() const;
  int IBRetryCount() const { return ibRetryCount_; }
  // Once, when the main window closes: readers stopped, recorder drained, sources closed.
  void FormClose();
  // tmrRequestAll: its tick disables it and starts the workstation (ConnectIB). Nothing
  // in the client starts it.
  QTimer& tmrRequestAll() { return tmrRequestAll_; }

 private:
  void WireMenus();
  void ProfileChosen(int result);
  void tmrProfilesTimer();
  void LoadChosenProfile();
  void TmrCheckRiconnectTimer();
  void TmrRequestAllTimer();
  void OpenReplayControl();

  TfrmMain& main_;
  QTimer tmrShowProfile_;
  QTimer tmrProfiles_;
  QTimer tmrCheckRiconnect_;
  QTimer tmrRequestAll_;
  int ibRetryCount_ = 0;
  bool closed_ = false;
};

}  // namespace qv
