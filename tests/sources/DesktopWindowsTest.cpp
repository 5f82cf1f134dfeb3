// The window searches over a listed desktop, and over a real X server (Xvfb) with a
// window of a helper process.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "SourceTestKit.h"
#include "peers/t3/T3LineServer.h"
#include "support/TFakeDesktopWindows.h"
#include "sources/TIWClass.h"
#include "sources/TX11DesktopWindows.h"
#include "sources/WindowSearches.h"
#include "support/RequireServers.h"
#include "support/EventLoop.h"

// Passed to posix_spawn so the helper inherits this process's environment.
extern char** environ;

namespace qv {
namespace {

// A window's title and visibility, the profile's search text, and whether FindT3OpenWindowProc
// must find that window.
struct TitleCase {
  const char* Name;
  std::string Title;
  bool Visible;
  std::string Text;
  bool Found;
};

// 240 x's plus the 7 characters of "T3 Open" end at character 247, inside 250; 245 plus 7 end at
// 252, so the search misses it.
const TitleCase kTitleCases[] = {
    {"contains the text", "IW Bank - T3 Open 4.2", true, "T3 Open", true},
    {"invisible windows are skipped", "IW Bank - T3 Open 4.2", false, "T3 Open", false},
    {"case-sensitive", "IW Bank - t3 open 4.2", true, "T3 Open", false},
    {"an empty text never matches", "IW Bank - T3 Open 4.2", true, "", false},
    {"within the first 250 characters", std::string(240, 'x') + "T3 Open", true, "T3 Open", true},
    {"past the first 250 characters", std::string(245, 'x') + "T3 Open", true, "T3 Open", false},
};

class TitleSearchTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleSearchTest, FindsByTitle) {
  const TitleCase& c = GetParam();
  auto desktop = std::make_shared<TFakeDesktopWindows>();
  // A first window that never matches, so a found handle must be the second window's, not just the
  // first listed.
  desktop->Add("Desktop");
  const WindowHandle h = desktop->Add(c.Title, c.Visible);
  SetDesktopWindows(desktop);
  CurProfile.T3_OpenText = c.Text;
  // FindT3OpenWindowProc writes these globals; resetting them lets the handle check expect 0 when
  // nothing is found.
  SourceWindowFound = false;
  SourceWindowHandle = 0;
  EXPECT_EQ(FindT3OpenWindowProc(), c.Found) << c.Name;
  EXPECT_EQ(SourceWindowHandle, c.Found ? h : 0) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Titles, TitleSearchTest, ::testing::ValuesIn(kTitleCases));

// Windows carry a title, visibility, class and process id; searches by process skip invisible
// windows, so process 42 gives none.
TEST(WindowSearch, PlatformTitlesClassesAndProcesses) {
  auto desktop = std::make_shared<TFakeDesktopWindows>();
  desktop->Add("Login", true, "SunAwtDialog", 40);
  const WindowHandle demo = desktop->Add("TWS (Demo System)", true, "jclient.go", 41);
  desktop->Add("Visual Trader 9", false, "VT", 42);
  SetDesktopWindows(desktop);
  SourceWindowFound = false;
  EXPECT_TRUE(FindTWSWindowProc());
  EXPECT_EQ(SourceWindowHandle, demo);
  SourceWindowFound = false;
  EXPECT_FALSE(FindVisualTraderWindowProc());
  EXPECT_FALSE(FindSecurityCardWindowProc());
  EXPECT_TRUE(FindWindowByClass(*desktop, "SunAwtDialog").has_value());
  EXPECT_TRUE(FindWindowByClass(*desktop, "SunAwtDialog", std::string("Login")).has_value());
  // A class match with a title that differs finds nothing: both must agree when a title is given.
  EXPECT_FALSE(FindWindowByClass(*desktop, "SunAwtDialog", std::string("Tip of the Day")).has_value());
  EXPECT_EQ(FindWindowsByProcess(*desktop, 41).size(), 1u);
  EXPECT_TRUE(FindWindowsByProcess(*desktop, 42).empty());  // not visible
}

// DISPLAY is saved and restored so later tests in the same process still see it; Unavailable names
// the missing variable.
TEST(X11Desktop, WithoutADisplayFindsNothingAndSaysWhy) {
  const char* old = std::getenv("DISPLAY");
  const std::string saved = old ? old : "";
  unsetenv("DISPLAY");
  TX11DesktopWindows x11;
  EXPECT_TRUE(x11.Windows().empty());
  EXPECT_NE(x11.Unavailable().find("DISPLAY"), std::string::npos);
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
}

// A helper process showing one window on the test X server.
class TTitleWindowProcess {
 public:
  // The helper gets the display and the title as arguments; pid_ stays 0 when the spawn fails,
  // which Stop and the test check.
  TTitleWindowProcess(const std::string& display, const std::string& title) {
    std::string exe = QV_X11_TITLE_WINDOW;
    char* argv[] = {exe.data(), const_cast<char*>(display.c_str()), const_cast<char*>(title.c_str()), nullptr};
    if (posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = 0;
  }
  ~TTitleWindowProcess() { Stop(); }
  // SIGTERM then waitpid reaps the helper, so its window leaves the X server and no zombie is
  // left.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
};

TEST(X11Desktop, PlatformWindowOnXvfbGatesTheConnect) {
  const char* display = std::getenv("QV_TEST_X_DISPLAY");
  // Without a test X display the test is skipped or failed, depending on QV_SKIP_OR_FAIL.
  if (!display || !*display) QV_SKIP_OR_FAIL("QV_TEST_X_DISPLAY not set");
  test::App();
  test::TRecordingSink sink;
  peers::TT3LineServer server;
  test::SetMaster({test::MakeSymbol("ES")});
  ProgramMode = TProgramMode::Client;
  auto x11 = std::make_shared<TX11DesktopWindows>(display);
  SetDesktopWindows(x11);
  // The process id in the title keeps it unique, so another run's window on the same server cannot
  // match.
  const std::string text = "T3 Open Client " + std::to_string(::getpid());
  CurProfile.T3_Ip = "127.0.0.1";
  CurProfile.T3_TCPPort = server.Port();
  CurProfile.T3_OpenText = text;
  TIWClass source;
  IWSource = &source;

  {
    // The helper lives only in this block: its destructor ends it, which the second half of the
    // test relies on.
    TTitleWindowProcess window(display, "IW Bank - " + text);
    ASSERT_GT(window.Pid(), 0);
    std::optional<TDesktopWindow> found;
    // Polled, because the helper maps its window after the spawn returns.
    ASSERT_TRUE(qvtest::WaitFor([&] { return (found = FindWindowByTitle(*x11, {text})).has_value(); }));
    EXPECT_EQ(found->ClassName, "QVTitleWindow");
    EXPECT_EQ(found->ProcessId, window.Pid());
    EXPECT_EQ(FindWindowsByProcess(*x11, window.Pid()).size(), 1u);
    ConnectT3Open(true);
    EXPECT_TRUE(SourceWindowFound);
    EXPECT_TRUE(sink.LogContains("IW T3 Open attiva"));
    EXPECT_TRUE(qvtest::WaitFor([] { return ActiveSource == TActiveSource::IWT3Open; }));
    ConnectT3Open(false);
    // Disconnecting must close the line: the server sees zero open connections within 3000 ms.
    EXPECT_TRUE(server.WaitForOpenConnections(0, 3000));
  }
  // Once the window is gone, connecting again finds no window, logs the inactive message and
  // leaves ActiveSource at None.
  ASSERT_TRUE(qvtest::WaitFor([&] { return !FindWindowByTitle(*x11, {text}).has_value(); }));
  ConnectT3Open(true);
  EXPECT_FALSE(SourceWindowFound);
  EXPECT_TRUE(sink.LogContains("IW T3 Open non attiva"));
  EXPECT_EQ(ActiveSource, TActiveSource::None);
}

}  // namespace
}  // namespace qv
