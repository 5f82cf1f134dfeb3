// The program started for real against the test database: the main window opens the
// store, reads the instrument master and logs both steps; closing stops the services.

#include <gtest/gtest.h>

#include <QAction>
#include <QTextEdit>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "StartUp.h"
#include "TAppServices.h"
#include "TfrmLogs.h"
#include "TfrmMain.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "dispatch/SymbolMaster.h"
#include "sources/TIBClass.h"
#include "sources/TIWClass.h"
#include "sources/TwsStartUp.h"
#include "store/TQVDatabase.h"
#include "support/TestDatabase.h"

namespace fs = std::filesystem;

namespace {

void WriteDbxConnections(const std::string& appPath, const qv::db::ConnectionSettings& s) {
  fs::create_directories(appPath + "QVSettings");
  std::ofstream ini(appPath + "QVSettings/dbxconnections.ini");
  ini << "[MySQLCnn]\r\nHostName=" << s.host << "\r\nPort=" << s.port << "\r\nDatabase=" << s.database
      << "\r\nUser_Name=" << s.user << "\r\nPassword=" << s.password << "\r\n";
}

struct Seen {
  std::string log;
  std::size_t symbols = 0;
  bool storeAndSources = false;
  bool replayItem = false;
};

Seen RunOnce(const std::string& appPath) {
  Seen seen;
  char prog[] = "QVClient";
  char* argv[] = {prog, nullptr};
  qv::StartUpOptions options;
  options.appPath = appPath;
  options.onLoopStarted = [&] {
    // InitApplication is queued behind the first show: look once it has run.
    QTimer::singleShot(0, qv::frmMain, [&] {
      seen.log = qv::frmLogs->RichEdit()->toPlainText().toStdString();
      seen.symbols = qv::SymbolMaster.size();
      seen.storeAndSources = qv::Store && qv::IBSource && qv::IWSource;
      seen.replayItem = qv::frmMain->findChild<QAction*>("mnuAvviaOffline") != nullptr;
      qv::frmMain->close();
    });
  };
  EXPECT_EQ(qv::RunProgram(1, argv, options), 0);
  return seen;
}

TEST(AppStartup, OpensTheDatabaseAndReadsTheMaster) {
  QV_SKIP_WITHOUT_TEST_DB();
  qvtest::TestDatabase db;
  db.Execute("INSERT INTO Anagrafica (CodDB, Descr, OraOpen1, OraClose1) VALUES ('FDAX', 'DAX', '08:00:00', '22:00:00')");
  db.Execute("INSERT INTO Anagrafica (CodDB, Descr, OraOpen1, OraClose1) VALUES ('FESX', 'STOXX', '08:00:00', '22:00:00')");
  qvtest::TempAppPath dir;
  WriteDbxConnections(dir.Path(), db.Settings());
  qv::ClearSymbolMaster();

  const Seen seen = RunOnce(dir.Path());

  EXPECT_NE(seen.log.find(" [OK] Apertura Database..."), std::string::npos) << seen.log;
  EXPECT_NE(seen.log.find(" [OK] Lettura Anagrafica..."), std::string::npos) << seen.log;
  EXPECT_EQ(seen.symbols, 2u);
  EXPECT_TRUE(seen.storeAndSources);
  EXPECT_TRUE(seen.replayItem);
  EXPECT_EQ(seen.log.find(db.Settings().password), std::string::npos);
}

TEST(AppStartup, AnUnreachableDatabaseIsLoggedWithoutItsPassword) {
  qvtest::TempAppPath dir;
  qv::db::ConnectionSettings nowhere;
  nowhere.host = "127.0.0.1";
  nowhere.port = 1;  // nothing listens there
  nowhere.database = "qvdb";
  nowhere.user = "qv";
  nowhere.password = "segreto-di-prova";
  WriteDbxConnections(dir.Path(), nowhere);
  qv::ClearSymbolMaster();

  const Seen seen = RunOnce(dir.Path());

  EXPECT_NE(seen.log.find(" [ERR] Apertura Database..."), std::string::npos) << seen.log;
  EXPECT_EQ(seen.log.find("segreto-di-prova"), std::string::npos);
  EXPECT_EQ(seen.symbols, 0u);
}

// The server settings: the workstation's keys into the globals, the language chosen,
// and the workstation password nowhere in the log.
TEST(AppStartup, ReadsTheServerSettings) {
  qvtest::TempAppPath dir;
  qv::db::ConnectionSettings nowhere;
  nowhere.host = "127.0.0.1";
  nowhere.port = 1;
  WriteDbxConnections(dir.Path(), nowhere);
  {
    std::ofstream ini(dir.Path() + "QVSettings/QVSvrSettings.ini");
    ini << "[IB]\r\nLinkIB=/opt/tws/start\r\nUserNameIB=trader\r\nPasswordIB=parola-ib\r\nIP=127.0.0.2\r\n"
           "PortaSocket=7497\r\n[APP]\r\nLingua=ENG\r\n";
  }
  qv::ClearSymbolMaster();

  const Seen seen = RunOnce(dir.Path());

  EXPECT_EQ(qv::IBLinkPath, "/opt/tws/start");
  EXPECT_EQ(qv::IBUserName, "trader");
  EXPECT_EQ(qv::IBPassword, "parola-ib");
  EXPECT_EQ(qv::IBHost, "127.0.0.2");
  EXPECT_EQ(qv::IBPort, 7497);
  EXPECT_EQ(qv::LanguageCode, 1);  // ENG
  EXPECT_EQ(seen.log.find("parola-ib"), std::string::npos);
}

}  // namespace
