// The program started for real: the profile chooser first, then the store, the settings,
// the database and the instrument master, each step in the log window in its order, then
// the profile's load; the chooser closed without a choice ends the program with no store.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "ServerSettings.h"
#include "ShellTestKit.h"
#include "StartUp.h"
#include "TAppServices.h"
#include "TfrmLogs.h"
#include "TfrmMain.h"
#include "TfrmSelectProfile.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "dispatch/SymbolMaster.h"
#include "sources/TIBClass.h"
#include "sources/TIWClass.h"
#include "sources/TwsStartUp.h"
#include "store/TQVDatabase.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "util/Trace.h"

namespace fs = std::filesystem;

namespace {

// Writes the connection file the start-up reads, creating QVSettings first because an ofstream
// does not create folders. appPath is joined by plain concatenation, so it has to end with a
// separator. With withHost false the HostName line is left out, which the host-less test uses to
// make the settings count as unread.
void WriteDbxConnections(const std::string& appPath, const qv::db::ConnectionSettings& s, bool withHost = true) {
  fs::create_directories(appPath + "QVSettings");
  // The stream opens in truncating mode, so a second call replaces the file rather than adding a
  // second section.
  std::ofstream ini(appPath + "QVSettings/dbxconnections.ini");
  ini << "[MySQLCnn]\r\n";
  if (withHost) ini << "HostName=" << s.host << "\r\n";
  ini << "Port=" << s.port << "\r\nDatabase=" << s.database << "\r\nUser_Name=" << s.user
      << "\r\nPassword=" << s.password << "\r\n";
}

// Relies on QVSettings already existing; each test that calls it has first called
// WriteDbxConnections, which creates that folder.
void WriteServerSettings(const std::string& appPath, const std::string& text) {
  qvtest::TempAppPath::WriteFile(appPath + "QVSettings/QVSvrSettings.ini", text);
}

// Settings for a database that cannot be reached: loopback, port 1. The password is a recognisable
// text that the tests then search the log for, to prove it never appears there.
qv::db::ConnectionSettings Nowhere() {
  qv::db::ConnectionSettings s;
  s.host = "127.0.0.1";
  s.port = 1;  // nothing listens there
  s.database = "qvdb";
  s.user = "qv";
  s.password = "segreto-di-prova";
  return s;
}

// The profile unit's load recorded, then done for real.
struct LoadingProfiles : qvtest::RecordedProfiles {
  // The base records the call first, so the driver in RunOnce sees profiles.calls grow. The real
  // load then runs, so globals such as CurProfile.BaseUrl reflect an actual load.
  void LoadProfile() override {
    RecordedProfiles::LoadProfile();
    qv::TProfileOperations().LoadProfile();
  }
};

// Select clicks the chooser's cmdOk, Cancel closes the chooser, and Wait leaves it alone so that a
// profile named on the command line answers it.
enum class Choice { Select, Cancel, Wait };

// A snapshot taken at the moment the first profile call is recorded, before the main window
// closes. In the Cancel case RunOnce fills profileCalls and storeAndSources after the run instead,
// and storeAndSources then only tells whether a store exists.
struct Seen {
  bool chooserShown = false;
  std::string log;
  std::string status;  // the message panel when the settings had been read
  std::string dbPanel;
  std::string title;
  std::size_t symbols = 0;
  bool storeAndSources = false;
  bool replayItem = false;
  std::vector<std::string> profileCalls;
};

// Runs the program once; the chooser is answered as choice says, and the main window is
// closed (saving without a question) once the profile was loaded.
Seen RunOnce(const std::string& appPath, Choice choice, std::vector<std::string> args = {}) {
  // profiles is local, so it is installed here and uninstalled at the end before it goes out of
  // scope.
  Seen seen;
  LoadingProfiles profiles;
  qv::SetProfileOperations(&profiles);
  // argv is built like a C main's: the program name first, then args, then a terminating null. The
  // char pointers come from the strings in all, which is not changed afterwards, so they stay
  // valid for the whole run.
  std::vector<std::string> all{"QVClient"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The symbol master is global and would still hold the previous run's instruments, which would
  // spoil the symbols count.
  qv::ClearSymbolMaster();

  qv::StartUpOptions options;
  options.appPath = appPath;
  // Called once the event loop runs. A timer parented to frmMain polls every 10 ms, because the
  // chooser and the load only happen inside the loop. Phase one waits for the chooser and answers
  // it; phase two waits for the first profile call.
  options.onLoopStarted = [&] {
    auto* driver = new QTimer(qv::frmMain);
    driver->setInterval(10);
    QObject::connect(driver, &QTimer::timeout, [&, driver] {
      if (!seen.chooserShown) {
        auto* chooser = qv::frmMain->findChild<qv::TfrmSelectProfile*>();
        // The chooser is not up yet; try again on the next tick.
        if (!chooser || !chooser->isVisible()) return;
        seen.chooserShown = true;
        if (choice == Choice::Select) chooser->findChild<QPushButton*>("cmdOk")->click();
        if (choice == Choice::Cancel) chooser->close();
        return;
      }
      // Phase two: nothing is captured until the profile load has been recorded.
      if (profiles.calls.empty()) return;
      // Stopped first so that no later tick reads windows that are being closed.
      driver->stop();
      seen.log = qv::frmLogs->RichEdit()->toPlainText().toStdString();
      seen.status = qv::frmMain->StatusPanel(qv::TfrmMain::MessagePanelIndex)->text().toStdString();
      seen.dbPanel = qv::frmMain->StatusPanel(qv::TfrmMain::DatabasePanelIndex)->text().toStdString();
      seen.title = qv::frmMain->windowTitle().toStdString();
      seen.symbols = qv::SymbolMaster.size();
      seen.storeAndSources = qv::Store && qv::IBSource && qv::IWSource;
      seen.replayItem = qv::frmMain->findChild<QAction*>("mnuAvviaOffline") != nullptr;
      // Copied before the close below, because closing records a save that would otherwise be
      // counted.
      seen.profileCalls = profiles.calls;  // closing adds its save
      // Without this the close would ask whether to save, and the box would block the run.
      qv::CloseWithoutAsking = true;
      qv::frmMain->close();
    });
    driver->start();
  };
  // Every case, a cancelled chooser included, has to end the program with exit code 0.
  EXPECT_EQ(qv::RunProgram(static_cast<int>(all.size()), argv.data(), options), 0);
  // After a cancel the timer never reached phase two, so the only state left to read is what the
  // run left behind.
  if (choice == Choice::Cancel) {
    seen.profileCalls = profiles.calls;
    seen.storeAndSources = qv::Store != nullptr;
  }
  qv::SetProfileOperations(nullptr);
  delete qv::Store;  // each run starts without a store, as the program does
  qv::Store = nullptr;
  return seen;
}

// Gives the offset of line in log so that callers can compare offsets to check order. A missing
// line fails the expectation, printing the whole log, and returns npos.
std::size_t Position(const std::string& log, const std::string& line) {
  const std::size_t at = log.find(line);
  EXPECT_NE(at, std::string::npos) << line << " in\n" << log;
  return at;
}

TEST(AppStartup, TheStartUpChainInItsOrder) {
  QV_SKIP_WITHOUT_TEST_DB();
  qvtest::TestDatabase db;
  // Two instrument rows, so the master read must yield exactly 2 symbols.
  db.Execute("INSERT INTO Anagrafica (CodDB, Descr, OraOpen1, OraClose1) VALUES ('FDAX', 'DAX', '08:00:00', '22:00:00')");
  db.Execute("INSERT INTO Anagrafica (CodDB, Descr, OraOpen1, OraClose1) VALUES ('FESX', 'STOXX', '08:00:00', '22:00:00')");
  qvtest::TempAppPath dir;
  WriteDbxConnections(dir.Path(), db.Settings());
  WriteServerSettings(dir.Path(), "[IB]\r\nIP=127.0.0.1\r\nPortaSocket=7496\r\n[APP]\r\nLingua=ITA\r\n");
  qvtest::TempAppPath::WriteFile(dir.Path() + "QVSettings/QVCliProfiles.ini",
                                 "[Profiles]\r\nProva=\r\n[Prova]\r\nNome=Prova\r\nBaseHttp=/srv.esempio/\r\n");

  // The profile named on the command line is chosen by itself.
  const Seen seen = RunOnce(dir.Path(), Choice::Wait, {"_defaultprofile", "Prova"});

  // The chooser still appears when a default profile is given; Wait means the test never answers
  // it.
  EXPECT_TRUE(seen.chooserShown);
  const std::size_t settings = Position(seen.log, " [OK] Lettura settings...");
  const std::size_t open = Position(seen.log, " [OK] Apertura Database...");
  const std::size_t master = Position(seen.log, " [OK] Lettura Anagrafica...");
  // Offsets in the log prove the order: settings before opening the database, opening before
  // reading the master.
  EXPECT_LT(settings, open);
  EXPECT_LT(open, master);
  EXPECT_EQ(seen.symbols, 2u);
  EXPECT_TRUE(seen.storeAndSources);
  EXPECT_TRUE(seen.replayItem);
  EXPECT_EQ(seen.title, "Qorv Client [Prova]");
  EXPECT_EQ(seen.dbPanel, "DB: 0%");  // asked of the server: no table files here
  EXPECT_EQ(seen.profileCalls, std::vector<std::string>{"LoadProfile Prova"});
  EXPECT_EQ(qv::CurProfile.BaseUrl, "http://srv.esempio/");
  const std::string trace = qvtest::ReadFile(qv::TraceFilePath());
  EXPECT_NE(trace.find("Selected Profile --> Prova"), std::string::npos);
  // The database password must appear neither in the log window nor in the trace file.
  EXPECT_EQ(seen.log.find(db.Settings().password), std::string::npos);
  EXPECT_EQ(trace.find(db.Settings().password), std::string::npos);
}

// No QVSvrSettings.ini is written, so reading the settings fails and the database step is skipped
// entirely.
TEST(AppStartup, WithoutServerSettingsTheDatabaseStaysClosedAndTheProfileStillLoads) {
  qvtest::TempAppPath dir;
  WriteDbxConnections(dir.Path(), Nowhere());

  const Seen seen = RunOnce(dir.Path(), Choice::Select);

  Position(seen.log, " [ERR] Lettura settings...");
  // The open step is not merely marked as failed: it must not appear in the log at all.
  EXPECT_EQ(seen.log.find("Apertura Database"), std::string::npos) << seen.log;
  EXPECT_EQ(seen.status, "File settings non trovato!");
  EXPECT_EQ(seen.profileCalls, std::vector<std::string>{"LoadProfile "});  // the zeroed profile
  EXPECT_EQ(seen.title, "Qorv Client");
  // Not silently: without a profile nothing of the session is kept, and the user is told.
  Position(seen.log, qv::TAppServices::NoProfileText);
  EXPECT_NE(qvtest::ReadFile(qv::TraceFilePath()).find(qv::TAppServices::NoProfileText), std::string::npos);
}

TEST(AppStartup, WithoutHostNameTheSettingsCountAsUnread) {
  qvtest::TempAppPath dir;
  // Every value except HostName is present, and that missing key alone makes the settings count as
  // unread.
  WriteDbxConnections(dir.Path(), Nowhere(), false);
  WriteServerSettings(dir.Path(),
                      "[IB]\r\nPathJava=/usr/bin/java\r\nLinkIB=/opt/tws/start\r\nUserNameIB=trader\r\n"
                      "PasswordIB=parola-ib\r\nIP=127.0.0.2\r\nPortaSocket=7497\r\n[VT]\r\nPortaSocket=9000\r\n"
                      "[APP]\r\nLingua=ENG\r\n");

  const Seen seen = RunOnce(dir.Path(), Choice::Select);

  Position(seen.log, " [ERR] Lettura settings...");
  EXPECT_EQ(seen.log.find("Apertura Database"), std::string::npos) << seen.log;
  // Every server key was read all the same, the password into its global only.
  EXPECT_EQ(qv::IBLinkPath, "/opt/tws/start");
  EXPECT_EQ(qv::IBUserName, "trader");
  EXPECT_EQ(qv::IBPassword, "parola-ib");
  EXPECT_EQ(qv::IBJavaPath, "/usr/bin/java");
  EXPECT_EQ(qv::VisualTraderPort, 9000);
  // The workstation's address is the profile's once the profile has loaded.
  EXPECT_EQ(qv::IBHost, "127.0.0.1");
  EXPECT_EQ(qv::IBPort, 7496);
  // LanguageCode ends up as 1 because of Lingua=ENG in the server file.
  EXPECT_EQ(qv::LanguageCode, 1);  // ENG
  // The IB password must reach neither the log window nor the trace file.
  EXPECT_EQ(seen.log.find("parola-ib"), std::string::npos);
  EXPECT_EQ(qvtest::ReadFile(qv::TraceFilePath()).find("parola-ib"), std::string::npos);
}

TEST(AppStartup, AnUnreachableDatabaseIsLoggedWithoutItsPassword) {
  qvtest::TempAppPath dir;
  WriteDbxConnections(dir.Path(), Nowhere());
  // The settings read succeeds, so the open is attempted and fails against Nowhere's port.
  WriteServerSettings(dir.Path(), "[IB]\r\nIP=127.0.0.1\r\n[APP]\r\nLingua=ITA\r\n");

  const Seen seen = RunOnce(dir.Path(), Choice::Select);

  const std::size_t settings = Position(seen.log, " [OK] Lettura settings...");
  EXPECT_LT(settings, Position(seen.log, " [ERR] Apertura Database..."));
  EXPECT_EQ(seen.log.find("segreto-di-prova"), std::string::npos);
  // No database, so the master yields no symbols; the profile still loads, once.
  EXPECT_EQ(seen.symbols, 0u);
  EXPECT_EQ(seen.profileCalls.size(), 1u);
}

// Driven by hand rather than by RunOnce: this run never loads a profile, so RunOnce's second phase
// would never close the window.
TEST(AppStartup, APortThatIsNoNumberStopsTheStartUpBeforeTheDatabase) {
  qvtest::TempAppPath dir;
  WriteDbxConnections(dir.Path(), Nowhere());
  WriteServerSettings(dir.Path(), "[IB]\r\nPortaSocket=settemila\r\n");
  LoadingProfiles profiles;
  qv::SetProfileOperations(&profiles);
  char prog[] = "QVClient";
  char* argv[] = {prog, nullptr};
  qv::StartUpOptions options;
  options.appPath = dir.Path();
  options.onLoopStarted = [&] {
    auto* driver = new QTimer(qv::frmMain);
    driver->setInterval(10);
    QObject::connect(driver, &QTimer::timeout, [&] {
      // On every tick the chooser is answered if it is visible. Otherwise the window closes once a
      // store exists and the trace shows the ShowProfile error. The size() check keeps an empty
      // trace path from being read.
      if (auto* chooser = qv::frmMain->findChild<qv::TfrmSelectProfile*>(); chooser && chooser->isVisible())
        chooser->findChild<QPushButton*>("cmdOk")->click();
      else if (qv::Store && qv::TraceFilePath().size() &&
               qvtest::ReadFile(qv::TraceFilePath()).find("TfrmMain.ShowProfile") != std::string::npos) {
        qv::CloseWithoutAsking = true;
        qv::frmMain->close();
      }
    });
    driver->start();
  };
  EXPECT_EQ(qv::RunProgram(1, argv, options), 0);
  const std::string trace = qvtest::ReadFile(qv::TraceFilePath());
  EXPECT_NE(trace.find("TfrmMain.ShowProfile : 'settemila' is not a valid integer value"), std::string::npos) << trace;
  EXPECT_EQ(profiles.calls, std::vector<std::string>{"SaveProfile"});  // no tmrProfiles, no profile load
  // This test does not go through RunOnce, so it removes the store itself.
  delete qv::Store;
  qv::Store = nullptr;
}

TEST(AppStartup, TheChooserClosedEndsTheProgramWithNoStore) {
  qvtest::TempAppPath dir;
  WriteDbxConnections(dir.Path(), Nowhere());

  const Seen seen = RunOnce(dir.Path(), Choice::Cancel);

  EXPECT_TRUE(seen.chooserShown);
  // With Cancel, storeAndSources only reports whether a store was created.
  EXPECT_FALSE(seen.storeAndSources);
  EXPECT_TRUE(seen.profileCalls.empty());
  const std::string trace = qvtest::ReadFile(qv::TraceFilePath());
  // The trace shows the program stopped before the settings step.
  EXPECT_EQ(trace.find("Lettura settings"), std::string::npos);
}

}  // namespace
