/*
 * Runs the main window's start-up after its first show, and its shut-down. tmrShowProfile opens
 * the profile chooser, and the chooser's queued finished signal reaches ProfileChosen. On OK,
 * ProfileChosen applies the window style, fills the lists and runs InitApplication.
 * InitApplication creates the global store and sources where they are still null, reads the server
 * settings, opens the database only when those were read, and starts tmrProfiles, whose tick
 * connects the profile's source and then loads the profile. FormClose runs its shut-down once,
 * whether called at window close or from the destructor.
 */
#include "TAppServices.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QRandomGenerator>
#include <filesystem>

#include "Forms.h"
#include "ProfileKeys.h"
#include "ProfileOperations.h"
#include "ServerConfigLists.h"
#include "ServerSettings.h"
#include "TMainTimers.h"
#include "TSourceMenus.h"
#include "TfrmMain.h"
#include "TfrmSelectProfile.h"
#include "TfrmTelecomando.h"
#include "app/Globals.h"
#include "dispatch/TSubscribeItems.h"
#include "sources/TCommonDataClass.h"
#include "sources/TIBClass.h"
#include "sources/TIWClass.h"
#include "sources/TOpVClass.h"
#include "sources/TwsStartUp.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "store/TReplay.h"
#include "storeengine/DatabaseStartup.h"
#include "util/Ini.h"
#include "util/Reports.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Makes the timer fire once per start(), interval milliseconds after it.
void SetupOneShot(QTimer& timer, const char* name, int interval) {
  timer.setObjectName(name);
  timer.setInterval(interval);
  timer.setSingleShot(true);
}

// A value in 0..999; a 0 drawn here leaves ClientID at 0, so the next ConnectIBWithRetry draws
// again.
std::int32_t RandomClientId() { return static_cast<std::int32_t>(QRandomGenerator::global()->bounded(1000)); }

}  // namespace

// Parented to the main window, so Qt deletes this object with it, and the destructor then runs
// FormClose.
TAppServices::TAppServices(TfrmMain& main) : QObject(&main), main_(main) {
  SetupOneShot(tmrShowProfile_, "tmrShowProfile", ShowProfileDelayMs);
  connect(&tmrShowProfile_, &QTimer::timeout, this, [this] {
    tmrShowProfile_.stop();
    guarded("Errore Timer: tmrShowProfileTimer", [&] { ShowProfile(); });
  });
  SetupOneShot(tmrProfiles_, "tmrProfiles", ProfilesDelayMs);
  connect(&tmrProfiles_, &QTimer::timeout, this, &TAppServices::tmrProfilesTimer);
  SetupOneShot(tmrCheckRiconnect_, "TmrCheckRiconnect", CheckReconnectIntervalMs);
  connect(&tmrCheckRiconnect_, &QTimer::timeout, this, &TAppServices::TmrCheckRiconnectTimer);
  // Not single-shot and with no interval set, so once started it would tick at every event-loop
  // pass; its handler stops it on the first tick.
  tmrRequestAll_.setObjectName("tmrRequestAll");
  connect(&tmrRequestAll_, &QTimer::timeout, this, &TAppServices::TmrRequestAllTimer);
  // Menu actions are looked up by name on main_; any name not found is skipped without a word.
  WireMenus();
}

// A no-op when the main window's close already ran FormClose, since closed_ is then set.
TAppServices::~TAppServices() { FormClose(); }

void TAppServices::ShowProfile() {
  guarded("TfrmMain.ShowProfile", [&] {
    // Parented to the main window, so it is destroyed with it and not here.
    auto* chooser = new TfrmSelectProfile(&main_);
    // Queued: the start-up goes on once the chooser has gone.
    connect(chooser, &TfrmSelectProfile::finished, this, &TAppServices::ProfileChosen, Qt::QueuedConnection);
    chooser->show();
  });
}

void TAppServices::ProfileChosen(int result) {
  // Cancel or any other way out of the chooser ends the event loop with exit code 0.
  if (result != TfrmSelectProfile::ModalResultOk) {
    QCoreApplication::exit(0);  // no profile, no program: nothing was started yet
    return;
  }
  guarded("TfrmMain.ShowProfile", [&] {
    // The chooser lets no broken name through; with no profile at all the user is told
    // that nothing of the session will be kept.
    if (!HasCurrentProfile()) {
      WriteTrace(NoProfileText);
      AddRich(0, NoProfileText);
      ShowStatusMessage(1, NoProfileText);
    }
    main_.ApplyFormStyle();
    main_.ApplyProfileWindowState();
    // The lists fill while the program starts: from their last good copies, then the server.
    FillArrayDynamicAcc(this);
    InitApplication();
    main_.CheckDBSize();
  });
}

void TAppServices::InitApplication() {
  // Created only once; the hook captures nothing and reads the global Store each time it runs.
  if (!Store) {
    Store = new TQVDatabase();
    // Recorder mode only: the sources register the store on every rebuilt slot.
    SetRegisterStoreHook([] {
      if (Store) Store->RegisterStore();
    });
  }
  if (!IBSource) {
    IBSource = new TIBClass(nullptr, this);
    main_.WatchIBReconnect(IBSource);
    main_.SourceMenus()->WatchSource(IBSource);
    // Recorder mode: the workstation's resubscribe ends with the main form's hook.
    connect(IBSource, &TIBClass::Resubscribed, this,
            [this] { guarded("TDAV_BaseForm.AfterResubscribe", [&] { main_.AfterResubscribe(); }); });
  }
  // The VisualTrader source is watched only when CreateVisualTraderSource reports that it created
  // one.
  if (!VisualTraderSource && CreateVisualTraderSource(this)) main_.SourceMenus()->WatchSource(VisualTraderSource);
  if (!IWSource) {
    IWSource = new TIWClass(nullptr, this);
    main_.SourceMenus()->WatchSource(IWSource);
  }
  main_.UpdateConnectionMenus();
  // When the settings cannot be read the database stays closed, but the timer class is still
  // created and tmrProfiles still started, so the profile still loads.
  if (ReadSettings()) {
    AddRich(1, " [OK] Lettura settings...");
    OpenDatabase();
  } else {
    AddRich(0, " [ERR] Lettura settings...");
  }
  ResetOfflineItems();
  CreateTimerClass();
  tmrProfiles_.start();
}

bool TAppServices::ReadSettings() {
  // Without the file, nothing is read and the window is not translated either.
  if (!std::filesystem::exists(SvrSettingsIni)) {
    ShowStatusMessage(0, "File settings non trovato!");
    return false;
  }
  const bool read = ReadServerSettings();
  // The caption carries the chosen profile's name, which no language file knows.
  const QString caption = main_.windowTitle();
  main_.Translate();
  main_.setWindowTitle(caption);
  return read;
}

bool TAppServices::ReadServerSettings() {
  IniFile ini;
  ini.Load(SvrSettingsIni);
  main_.SetLanguage(ReadServerKeys(ini));
  // The language is applied even with no store; without one the result is false.
  return Store && DatabaseStartup::ReadServerSettings(*Store);
}

bool TAppServices::OpenDatabase() { return Store && DatabaseStartup::OpenDatabase(*Store); }

void TAppServices::tmrProfilesTimer() {
  tmrProfiles_.stop();
  guarded("Errore Timer: tmrProfilesTimer", [&] {
    // 1 connects the workstation, 2 connects VisualTrader only if that source exists; any other
    // value connects nothing.
    if (CurProfile.AutoConnect == 1)
      ConnectIBWithRetry(true);
    else if (CurProfile.AutoConnect == 2 && VisualTraderSource)
      VisualTraderSource->ConnectVisualTrader(true);
    // The connection's events run before the profile's windows reopen.
    QTimer::singleShot(0, this, [this] { guarded("Errore Timer: tmrProfilesTimer", [&] { LoadChosenProfile(); }); });
  });
}

// The profile's windows load before the logout timer is armed and the Windows menu is rebuilt from
// them.
void TAppServices::LoadChosenProfile() {
  ProfileOperations().LoadProfile();
  main_.Timers()->ArmProfileLogout();
  main_.UpdateMenuWindows();
}

void TAppServices::ConnectIBWithRetry(bool connectIt) {
  guarded("TfrmMain.ConnectIBWithRetry", [&] {
    if (!IBSource) return;
    tws::TTwsClient& socket = IBSource->Socket();
    // An existing nonzero id is kept, so a menu connect reuses it.
    if (socket.ClientID == 0) socket.ClientID = RandomClientId();
    IBSource->SetIBConnection(connectIt);
    // ibRetryCount_ is never reset, so at most 35 automatic retries happen in the object's life.
    // At 200 ms apart, that is about 7 s of retrying in all, and none after the cap is reached,
    // even for later menu connects.
    if (connectIt && socket.State() != tws::twsReady && ibRetryCount_ < CheckReconnectMaxTries) {
      ++ibRetryCount_;
      tmrCheckRiconnect_.start();
    }
  });
}

bool TAppServices::IBConnected() const { return IBSource && IBSource->Socket().Connected(); }

void TAppServices::TmrCheckRiconnectTimer() {
  guarded("Errore Timer: TmrCheckRiconnectTimer", [&] {
    tmrCheckRiconnect_.stop();
    // Once the socket is ready the retry chain ends; otherwise a fresh client id is drawn before
    // connecting again.
    if (!IBSource || IBSource->Socket().State() == tws::twsReady) return;
    IBSource->Socket().ClientID = RandomClientId();
    ConnectIBWithRetry(true);
  });
}

void TAppServices::TmrRequestAllTimer() {
  guarded("Errore Timer: TmrRequestAllTimer", [&] {
    tmrRequestAll_.stop();
    ConnectIB();
  });
}

void TAppServices::WireMenus() {
  // The handler is copied into each connection; a missing action gets no connection.
  auto onAction = [this](const char* name, auto&& handler) {
    if (QAction* a = main_.findChild<QAction*>(name)) connect(a, &QAction::triggered, this, [a, handler] { handler(a); });
  };
  // Connetti items carry data 0 and Disconnetti 1, so one handler serves both.
  auto isConnect = [](QAction* a) { return a->data().toInt() == 0; };
  for (const char* name : {"mnuConnettiIB", "mnuDisconnettiIB"})
    onAction(name, [this, isConnect](QAction* a) { ConnectIBWithRetry(isConnect(a)); });
  for (const char* name : {"mnuConnettiVisualTrader", "mnuDisconnettiVisualTrader"})
    onAction(name, [isConnect](QAction* a) {
      guarded("TfrmMain.mnuConnettiVisualTraderClick", [&] {
        if (VisualTraderSource) VisualTraderSource->ConnectVisualTrader(isConnect(a));
      });
    });
  if (QMenu* graf = main_.findChild<QMenu*>("mnuGrafici")) {
    QAction* offline = new QAction("Simulazione Offline", graf);
    offline->setObjectName("mnuAvviaOffline");
    // Second in the menu, after "Nuovo Grafico".
    const QList<QAction*> items = graf->actions();
    // With fewer than two items, insertAction(nullptr) appends the new item at the end.
    graf->insertAction(items.size() > 1 ? items[1] : nullptr, offline);
    connect(offline, &QAction::triggered, this, [this] { OpenReplayControl(); });
  }
}

void TAppServices::OpenReplayControl() {
  guarded("TfrmMain.mnuAvviaOfflineClick", [&] {
    // At most one replay control at a time, and none without a store.
    if (!Store || IsFormOpen("TfrmTelecomando")) return;
    // The settings lambda reads the global Store each time it is called.
    auto* control = new TfrmTelecomando(Store->Replay(), [] { return Store->ConnectionSettings(); });
    control->setAttribute(Qt::WA_DeleteOnClose);
    control->show();
  });
}

void TAppServices::FormClose() {
  // A second call returns at once.
  if (closed_) return;
  closed_ = true;
  guarded("TfrmMain.FormClose", [&] {
    // The timers stop first, so none of their handlers can run once the sources start closing.
    tmrShowProfile_.stop();
    tmrProfiles_.stop();
    tmrCheckRiconnect_.stop();
    tmrRequestAll_.stop();
    // Reader threads are joined before the recorder is shut down.
    ReaderThreads::Instance().CancelAndJoinAll();
    // The IW source is disconnected only when it is the active source.
    if (ActiveSource == TActiveSource::IWT3Open && IWSource) IWSource->Disconnect();
    if (Store) Store->ShutdownRecorder();
  });
}

}  // namespace qv
