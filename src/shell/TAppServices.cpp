#include "TAppServices.h"

#include <QAction>
#include <QMenu>

#include "Forms.h"
#include "TfrmLogs.h"
#include "TSourceMenus.h"
#include "TfrmMain.h"
#include "TfrmTelecomando.h"
#include "app/Globals.h"
#include "dispatch/TSubscribeItems.h"
#include "sources/TCommonDataClass.h"
#include "sources/TIBClass.h"
#include "sources/TIWClass.h"
#include "sources/TOpVClass.h"
#include "sources/TwsStartUp.h"
#include "store/DatabaseStartup.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "store/TReplay.h"
#include "util/Ini.h"
#include "util/Reports.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

std::string ReadKey(const IniFile& ini, const char* section, const char* key) {
  return ini.Get(section, key, "");
}

}  // namespace

TAppServices::TAppServices(TfrmMain& main) : QObject(&main), main_(main) {
  tmrCheckRiconnect_.setObjectName("TmrCheckRiconnect");
  tmrCheckRiconnect_.setInterval(CheckReconnectIntervalMs);
  connect(&tmrCheckRiconnect_, &QTimer::timeout, this, &TAppServices::TmrCheckRiconnectTimer);
  tmrRequestAll_.setObjectName("tmrRequestAll");
  connect(&tmrRequestAll_, &QTimer::timeout, this, &TAppServices::TmrRequestAllTimer);
  WireMenus();
}

TAppServices::~TAppServices() { FormClose(); }

void TAppServices::InitApplication() {
  guarded("TfrmMain.InitApplication", [&] {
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
    if (!VisualTraderSource && CreateVisualTraderSource(this)) main_.SourceMenus()->WatchSource(VisualTraderSource);
    if (!IWSource) {
      IWSource = new TIWClass(nullptr, this);
      main_.SourceMenus()->WatchSource(IWSource);
    }
    main_.UpdateConnectionMenus();
    ReadServerSettings();
    OpenDatabase();
    ResetOfflineItems();
  });
}

bool TAppServices::ReadServerSettings() {
  bool ok = false;
  guarded("TfrmMain.ReadServerSettings", [&] {
    IniFile ini;
    ini.Load(SvrSettingsIni);
    IBLinkPath = ReadKey(ini, "IB", "LinkIB");
    IBUserName = ReadKey(ini, "IB", "UserNameIB");
    IBPassword = ReadKey(ini, "IB", "PasswordIB");
    IBHost = ReadKey(ini, "IB", "IP");
    IBPort = static_cast<std::int32_t>(TextToInt(ReadKey(ini, "IB", "PortaSocket")).value_or(0));
    const std::string language = ReadKey(ini, "APP", "Lingua");
    main_.SetLanguage(language);
    main_.Translate();
    ok = Store && DatabaseStartup::ReadServerSettings(*Store);
  });
  return ok;
}

bool TAppServices::OpenDatabase() { return Store && DatabaseStartup::OpenDatabase(*Store); }

void TAppServices::ConnectIBWithRetry(bool connectIt) {
  guarded("TfrmMain.ConnectIBWithRetry", [&] {
    if (!IBSource) return;
    tmrCheckRiconnect_.stop();
    checkReconnectCount_ = 0;
    IBSource->SetIBConnection(connectIt);
    if (connectIt && IBSource->Socket().State() != tws::twsReady) tmrCheckRiconnect_.start();
  });
}

void TAppServices::TmrCheckRiconnectTimer() {
  guarded("Errore Timer: TmrCheckRiconnectTimer", [&] {
    tws::TTwsClient* socket = IBSource ? &IBSource->Socket() : nullptr;
    if (!socket || socket->State() == tws::twsReady || ++checkReconnectCount_ > CheckReconnectMaxTries) {
      tmrCheckRiconnect_.stop();
      return;
    }
    // The socket connects asynchronously: ask again only once the last try has ended.
    if (!socket->Connected()) IBSource->SetIBConnection(true);
  });
}

void TAppServices::TmrRequestAllTimer() {
  guarded("Errore Timer: TmrRequestAllTimer", [&] {
    tmrRequestAll_.stop();
    ConnectIB();
  });
}

void TAppServices::WireMenus() {
  auto onAction = [this](const char* name, auto&& handler) {
    if (QAction* a = main_.findChild<QAction*>(name)) connect(a, &QAction::triggered, this, [a, handler] { handler(a); });
  };
  auto isConnect = [](QAction* a) { return a->data().toInt() == 0; };
  for (const char* name : {"mnuConnettiIB", "mnuDisconnettiIB"})
    onAction(name, [this, isConnect](QAction* a) { ConnectIBWithRetry(isConnect(a)); });
  for (const char* name : {"mnuConnettiVisualTrader", "mnuDisconnettiVisualTrader"})
    onAction(name, [isConnect](QAction* a) {
      guarded("TfrmMain.mnuConnettiVisualTraderClick", [&] {
        if (VisualTraderSource) VisualTraderSource->ConnectVisualTrader(isConnect(a));
      });
    });
  onAction("mnuSuoni", [](QAction*) { SoundsEnabled = !SoundsEnabled; });
  onAction("mnuLog", [](QAction*) {
    if (frmLogs) frmLogs->show();
  });
  if (QMenu* graf = main_.findChild<QMenu*>("mnuGrafici")) {
    QAction* offline = graf->addAction("Simulazione Offline");
    offline->setObjectName("mnuAvviaOffline");
    connect(offline, &QAction::triggered, this, [this] { OpenReplayControl(); });
  }
}

void TAppServices::OpenReplayControl() {
  guarded("TfrmMain.mnuAvviaOfflineClick", [&] {
    if (!Store || IsFormOpen("TfrmTelecomando")) return;
    auto* control = new TfrmTelecomando(Store->Replay(), [] { return Store->ConnectionSettings(); });
    control->setAttribute(Qt::WA_DeleteOnClose);
    control->show();
  });
}

void TAppServices::FormClose() {
  if (closed_) return;
  closed_ = true;
  guarded("TfrmMain.FormClose", [&] {
    tmrCheckRiconnect_.stop();
    tmrRequestAll_.stop();
    ReaderThreads::Instance().CancelAndJoinAll();
    if (ActiveSource == TActiveSource::IWT3Open && IWSource) IWSource->Disconnect();
    if (Store) Store->ShutdownRecorder();
  });
}

}  // namespace qv
