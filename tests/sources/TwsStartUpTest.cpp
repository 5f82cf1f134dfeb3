// Starting the workstation, typing its login and answering its prompts: on a scripted
// desktop, and under Xvfb with a stand-in workstation started through LinkIB.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>

#include "SourceTestKit.h"
#include "app/Globals.h"
#include "peers/tws/TwsScriptedServer.h"
#include "sources/TIBClass.h"
#include "sources/TX11DesktopWindows.h"
#include "sources/TwsStartUp.h"
#include "sources/WindowSearches.h"
#include "util/Trace.h"
#include "support/EventLoop.h"
#include "support/ProcessTree.h"
#include "support/RequireServers.h"
#include "support/TestFiles.h"
#include "X11KeysHeld.h"

using namespace qv;

using qvtest::WaitFor;
using qvtest::ReadFile;

namespace {

// A desktop whose windows a script produces; every operation is recorded.
class TScriptDesktop final : public IDesktopWindows {
 public:
  struct Op {
    std::string What;
    WindowHandle Handle;
    std::string Text;
  };
  std::function<std::vector<TDesktopWindow>()> Script;
  std::vector<Op> Ops;

  std::vector<TDesktopWindow> Windows() override { return Script ? Script() : std::vector<TDesktopWindow>{}; }
  std::string Unavailable() const override { return {}; }
  bool CloseWindow(WindowHandle w) override { return Record("close", w, ""); }
  bool ActivateWindow(WindowHandle w) override { return Record("activate", w, ""); }
  bool MinimiseWindow(WindowHandle w) override { return Record("minimise", w, ""); }
  bool TypeText(WindowHandle w, const std::string& t) override { return Keys(w) && Record("type", w, t); }
  bool PressKey(WindowHandle w, const std::string& k) override { return Keys(w) && Record("key", w, k); }
  // When set: false refuses the key (another window holds the focus), nothing is typed.
  std::function<bool(WindowHandle)> TakesKeys;

  std::vector<Op> OpsOn(WindowHandle w) const {
    std::vector<Op> out;
    for (const auto& o : Ops)
      if (o.Handle == w) out.push_back(o);
    return out;
  }
  std::string TypedInto(WindowHandle w) const {
    std::string s;
    for (const auto& o : Ops) {
      if (o.Handle != w) continue;
      if (o.What == "type") s += o.Text;
      if (o.What == "key") s += o.Text == "Tab" ? "<Tab>" : "<" + o.Text + ">";
    }
    return s;
  }

 private:
  bool Keys(WindowHandle w) {
    if (!TakesKeys || TakesKeys(w)) return true;
    Ops.push_back({"refused", w, ""});
    return false;
  }
  bool Record(const char* what, WindowHandle w, const std::string& t) {
    Ops.push_back({what, w, t});
    return true;
  }
};

TDesktopWindow Win(WindowHandle h, const std::string& title, const std::string& cls, std::int64_t pid) {
  TDesktopWindow w;
  w.Handle = h;
  w.Title = title;
  w.ClassName = cls;
  w.ProcessId = pid;
  w.Visible = true;
  return w;
}

TTwsStartTimings FastTimings() {
  TTwsStartTimings t;
  t.LoginPollMs = 1;
  t.LoginPolls = 5;
  t.DialogSettleMs = 1;
  t.KeyPauseMs = 1;
  t.AfterLoginMs = 1;
  t.SearchRounds = 3;
  t.SearchRoundMs = 1;
  t.AfterMainWindowMs = 1;
  t.BeforeResultMs = 1;
  t.PromptWaitMs = 1;
  t.PromptSettleMs = 1;
  return t;
}

class TwsStartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    TraceDir = tmp.path().toStdString();
    OpenTrace();
    desktop = std::make_shared<TScriptDesktop>();
    SetDesktopWindows(desktop);
    ProgramMode = TProgramMode::Client;
    ActiveSource = TActiveSource::None;
    CurProfile = TProfileRec{};
    CurProfile.IB_Ip = "127.0.0.1";
    IBLinkPath = "/bin/true";
    IBUserName = "trader";
    IBPassword = "s3cr&t";
    IBHost = "127.0.0.1";
    IBPort = server.Port();
    test::SetMaster({test::MakeSymbol("ES")}, TActiveSource::None);
    ib = std::make_unique<TIBClass>();
    starter = std::make_unique<TTwsStarter>(ib.get());
    starter->Timings = FastTimings();
  }
  void TearDown() override {
    starter.reset();
    ib.reset();
  }
  std::int64_t Own() const { return starter->StartedProcessId(); }
  // Runs StartTWS to its end. loggedIn, when given, turns true once the login dialog
  // (window 20) got Space: the script then replaces it by the main window.
  bool RunStart(bool* loggedIn = nullptr) {
    bool finished = false, result = false;
    starter->StartTWS([&](bool ok) {
      finished = true;
      result = ok;
    });
    EXPECT_TRUE(WaitFor([&] {
      const auto ops = desktop->OpsOn(20);
      if (loggedIn && !ops.empty() && ops.back().What == "key" && ops.back().Text == "space") *loggedIn = true;
      return finished;
    }));
    return result;
  }

  QCoreApplication& app = test::App();
  QTemporaryDir tmp;
  test::TRecordingSink sink;
  qvtest::TwsScriptedServer server;
  std::shared_ptr<TScriptDesktop> desktop;
  std::unique_ptr<TIBClass> ib;
  std::unique_ptr<TTwsStarter> starter;
};

TEST_F(TwsStartUpTest, RemoteWorkstationConnectsWithoutSearchOrStart) {
  CurProfile.IB_Ip = "192.0.2.10";
  int searches = 0;
  desktop->Script = [&] {
    ++searches;
    return std::vector<TDesktopWindow>{};
  };
  starter->ConnectIB();
  EXPECT_EQ(searches, 0);
  EXPECT_EQ(Own(), 0);
  EXPECT_TRUE(sink.LogContains(" : IB-Tws avviata."));
  EXPECT_EQ(ib->Socket().TWSHostAddress, "127.0.0.1");  // the server settings' address
  ASSERT_TRUE(WaitFor([&] { return ib->Socket().State() == tws::twsReady; }));
}

TEST_F(TwsStartUpTest, RunningWorkstationIsNotStartedAgain) {
  desktop->Script = [] { return std::vector<TDesktopWindow>{Win(5, "Account U1 - IB TWS 10.19", "", 0)}; };
  starter->ConnectIB();
  EXPECT_EQ(Own(), 0);
  EXPECT_TRUE(SourceWindowFound);
  ASSERT_TRUE(WaitFor([&] { return ib->Socket().State() == tws::twsReady; }));
  EXPECT_TRUE(sink.LogContains(" : IB-Tws avviata."));
  EXPECT_FALSE(sink.LogContains("Tentativo di connessione"));
}

TEST_F(TwsStartUpTest, LoginIsTypedOnlyIntoTheStartedWorkstation) {
  bool loggedIn = false;
  desktop->Script = [&] {
    std::vector<TDesktopWindow> w = {Win(7, "Login", "SunAwtDialog", 999999),     // another program's
                                     Win(8, "TWS (Demo System)", "", 999999)};     // found, never closed
    if (Own() > 0 && !loggedIn) {
      w.push_back(Win(20, "Login", "SunAwtDialog", Own()));
      w.push_back(Win(21, "Warning", "SunAwtDialog", Own()));  // a stray dialog of ours
    }
    if (loggedIn) w.push_back(Win(30, "Account U1 - IB Trader Workstation", "", Own()));
    return w;
  };
  EXPECT_TRUE(RunStart(&loggedIn));
  EXPECT_EQ(desktop->TypedInto(20), "trader<Tab>s3cr&t<space>");
  EXPECT_TRUE(desktop->OpsOn(7).empty());  // the foreign login: not typed into, not closed
  for (const auto& op : desktop->OpsOn(8)) EXPECT_NE(op.What, "close");  // found, but never closed
  ASSERT_FALSE(desktop->OpsOn(21).empty());
  EXPECT_EQ(desktop->OpsOn(21)[0].What, "close");
  // The first workstation window found (here the demo one) is minimised.
  EXPECT_EQ(SourceWindowHandle, 8u);
  EXPECT_EQ(desktop->OpsOn(8).back().What, "minimise");
  // The password appears nowhere but in the login dialog.
  EXPECT_EQ(ReadFile(TraceFilePath()).find("s3cr&t"), std::string::npos);
  for (const auto& l : sink.Log) EXPECT_EQ(l.Text.find("s3cr&t"), std::string::npos);
}

TEST_F(TwsStartUpTest, RefusedLoginFails) {
  desktop->Script = [&] {
    std::vector<TDesktopWindow> w;
    if (Own() > 0) w.push_back(Win(20, "Login", "SunAwtDialog", Own()));
    return w;
  };
  EXPECT_FALSE(RunStart());
  EXPECT_EQ(desktop->TypedInto(20), "trader<Tab>s3cr&t<space>");
}

// Keys the dialog does not take (the focus went elsewhere) are typed again after a new
// activation, neither lost nor doubled; a dialog that never takes them ends the start.
TEST_F(TwsStartUpTest, RefusedKeysAreTypedAgainAfterActivationOrEndTheStart) {
  struct Case {
    int refusals;  // keys refused before the dialog takes them again
    bool ok;
    std::string typed;
  };
  for (const Case& c : {Case{1, true, "trader<Tab>s3cr&t<space>"}, Case{1000, false, ""}}) {
    SCOPED_TRACE(c.refusals);
    starter = std::make_unique<TTwsStarter>(ib.get());
    starter->Timings = FastTimings();
    desktop->Ops.clear();
    bool loggedIn = false;
    int refused = 0, keys = 0;
    // From the third key (the 'a' of the user name) on, c.refusals keys are refused.
    desktop->TakesKeys = [&](WindowHandle) {
      if (++keys < 3 || refused >= c.refusals) return true;
      ++refused;
      return false;
    };
    desktop->Script = [&] {
      std::vector<TDesktopWindow> w;
      if (Own() > 0 && !loggedIn) w.push_back(Win(20, "Login", "SunAwtDialog", Own()));
      if (loggedIn) w.push_back(Win(30, "Account U1 - IB Trader Workstation", "", Own()));
      return w;
    };
    EXPECT_EQ(RunStart(&loggedIn), c.ok);
    const std::string typed = desktop->TypedInto(20);
    EXPECT_EQ(typed, c.ok ? c.typed : "tr") << typed;
    // After each refusal the dialog is activated again before the next key.
    const auto ops = desktop->OpsOn(20);
    for (std::size_t i = 0; i + 1 < ops.size(); ++i) {
      if (ops[i].What == "refused") {
        EXPECT_EQ(ops[i + 1].What, "activate");
      }
    }
    if (!c.ok) {
      EXPECT_TRUE(ReadFile(TraceFilePath()).find("does not take the keys") != std::string::npos);
    }
  }
}

TEST_F(TwsStartUpTest, ForeignLoginAloneIsNeverUsed) {
  desktop->Script = [] { return std::vector<TDesktopWindow>{Win(7, "Login", "SunAwtDialog", 999999)}; };
  EXPECT_FALSE(RunStart());
  EXPECT_TRUE(desktop->Ops.empty());
}

TEST_F(TwsStartUpTest, TenFailedStartsAreLoggedAndNothingConnects) {
  desktop->Script = [] { return std::vector<TDesktopWindow>{}; };
  bool finished = false, started = true;
  QObject::connect(starter.get(), &TTwsStarter::ConnectIBFinished, [&](bool s) {
    finished = true;
    started = s;
  });
  starter->ConnectIB();
  ASSERT_TRUE(WaitFor([&] { return finished; }));
  EXPECT_FALSE(started);
  EXPECT_TRUE(sink.LogContains(" Tentativo di connessione ad IB..."));
  for (int n = 1; n <= 10; ++n) EXPECT_TRUE(sink.LogContains(" : Tentativo n° " + std::to_string(n) + " non riuscito."));
  EXPECT_FALSE(sink.LogContains("Tentativo n° 11"));
  EXPECT_FALSE(sink.LogContains("IB-Tws avviata."));
  EXPECT_FALSE(ib->Socket().Connected());
}

TEST_F(TwsStartUpTest, PromptIsAnsweredSpaceThenTabSpace) {
  desktop->Script = [] {
    return std::vector<TDesktopWindow>{Win(3, "IB Trader Workstation", "", 1), Win(4, "IB Trader Workstation 10", "", 1)};
  };
  starter->ConfirmTWSPrompt("IB Trader Workstation");
  ASSERT_TRUE(WaitFor([&] { return desktop->Ops.size() >= 18; }));
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(desktop->TypedInto(3), "<space><space>" + std::string("<Tab><space>") + "<Tab><space><Tab><space>" +
                                       "<Tab><space><Tab><space><Tab><space><Tab><space><Tab><space>");
  EXPECT_TRUE(desktop->OpsOn(4).empty());
}

TEST(ProcessTree, Table) {
  const std::int64_t self = QCoreApplication::applicationPid() > 0 ? QCoreApplication::applicationPid() : getpid();
  EXPECT_TRUE(IsProcessInTree(getpid(), getpid()));
  EXPECT_TRUE(IsProcessInTree(getpid(), getppid()));
  EXPECT_FALSE(IsProcessInTree(getppid(), getpid()));
  EXPECT_FALSE(IsProcessInTree(0, getpid()));
  EXPECT_FALSE(IsProcessInTree(getpid(), 1));
  (void)self;
}

// Under a real X server: the stand-in workstation is started through LinkIB (a script
// that starts it as its child) and a foreign program shows a dialog with the same title.
TEST(TwsStartUpX11, TypesTheLoginIntoTheStartedWorkstationOnly) {
  const char* display = std::getenv("QV_TEST_X_DISPLAY");
  if (!display || !*display) QV_SKIP_OR_FAIL("QV_TEST_X_DISPLAY not set");
  test::App();
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString ownOut = tmp.path() + "/own.txt";
  const QString foreignOut = tmp.path() + "/foreign.txt";
  qputenv("DISPLAY", display);
  auto desktop = std::make_shared<TX11DesktopWindows>(display);
  SetDesktopWindows(desktop);

  QProcess foreign;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QV_FAKE_TWS_OUT", foreignOut);
  env.insert("QV_FAKE_TWS_MODE", "foreign");
  foreign.setProcessEnvironment(env);
  foreign.start(QV_FAKE_TWS, {});
  ASSERT_TRUE(foreign.waitForStarted());
  // A loaded two-core machine may take long to show the first window.
  ASSERT_TRUE(WaitFor(
      [&] {
        // Each look opens a connection to the X server: don't flood a busy one.
        QThread::msleep(20);
        for (const auto& w : desktop->Windows())
          if (w.Title == "Login" && w.ProcessId == foreign.processId()) return true;
        return false;
      },
      45000))
      << "foreign program state " << foreign.state() << ", stderr: " << foreign.readAllStandardError().toStdString();

  const QString script = tmp.path() + "/start_tws.sh";
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("#!/bin/sh\n\"") + QV_FAKE_TWS + "\" &\nwait\n");
  }
  QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("QV_FAKE_TWS_OUT", ownOut.toUtf8());
  IBLinkPath = script.toStdString();
  IBUserName = "trader7";
  IBPassword = "pw";

  TTwsStarter starter(nullptr);
  // The workstation started through the script, and the script, end with the test.
  const qvtest::TProcessTreeEnd workstation([&] { return starter.StartedProcessId(); });
  TTwsStartTimings t;
  // Generous where the stand-in must react (a loaded machine), short elsewhere.
  t.LoginPollMs = 20;
  t.LoginPolls = 500;
  t.KeyPauseMs = 20;
  t.AfterLoginMs = 1500;
  t.SearchRounds = 30;
  t.SearchRoundMs = 20;
  t.AfterMainWindowMs = 10;
  t.BeforeResultMs = 10;
  starter.Timings = t;
  bool finished = false, ok = false;
  starter.StartTWS([&](bool r) {
    finished = true;
    ok = r;
  });
  EXPECT_TRUE(WaitFor([&] { return finished; }, 60000));
  EXPECT_TRUE(ok);
  // The login, then at most the spaces that confirm the workstation's prompt (its main
  // window may take them before this test ends on a slow machine).
  const std::string own = ReadFile(ownOut.toStdString());
  EXPECT_EQ(own.substr(0, 11), "trader7\tpw ");
  EXPECT_EQ(own.find_first_not_of(' ', 11), std::string::npos) << own;
  EXPECT_EQ(ReadFile(foreignOut.toStdString()), "");
  EXPECT_EQ(foreign.state(), QProcess::Running);  // its dialog was not closed
  bool foreignDialog = false;
  for (const auto& w : desktop->Windows())
    if (w.Title == "Login" && w.ProcessId == foreign.processId()) foreignDialog = true;
  EXPECT_TRUE(foreignDialog);
  // No key is left held down on the server (the dialog closes on Space's press).
  EXPECT_EQ(KeysHeldDown(display), 0);
  foreign.kill();
  foreign.waitForFinished();
  qunsetenv("QV_FAKE_TWS_OUT");
}

}  // namespace
