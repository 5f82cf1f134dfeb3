#include "sources/TwsStartUp.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <fstream>
#include <sstream>

#include "app/Globals.h"
#include "sources/TIBClass.h"
#include "sources/WindowSearches.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"
#include "util/Trace.h"

namespace qv {

std::string IBLinkPath;
std::string IBUserName;
std::string IBPassword;
std::string IBHost;
std::int32_t IBPort = 0;

namespace {

const std::vector<std::string> TwsCloseTitles = {"IB Trader Workstation", "IB TWS", "Offtrader SA"};

std::string Stamp() { return FormatDateTime(FmtDateTimeMilli, Now()); }

// Length of the UTF-8 sequence that starts with byte c (1 for anything unexpected).
std::size_t Utf8Length(unsigned char c) {
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

std::int64_t ParentOf(std::int64_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  // "pid (name) state ppid ...": the name may hold blanks and parentheses.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 1));
  std::string state;
  std::int64_t ppid = 0;
  rest >> state >> ppid;
  return ppid;
}

}  // namespace

bool IsProcessInTree(std::int64_t pid, std::int64_t root) {
  if (root <= 1 || pid <= 1) return false;
  for (int depth = 0; depth < 64 && pid > 1; ++depth) {
    if (pid == root) return true;
    pid = ParentOf(pid);
  }
  return false;
}

TTwsStarter::TTwsStarter(TIBClass* ib, QObject* parent) : QObject(parent), ib_(ib) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &TTwsStarter::Step);
  promptTimer_.setSingleShot(true);
  connect(&promptTimer_, &QTimer::timeout, this, &TTwsStarter::PromptRound);
}

TTwsStarter::~TTwsStarter() = default;

// ---- StartTWS -------------------------------------------------------------------------

void TTwsStarter::StartTWS(std::function<void(bool)> done) {
  if (state_ != State::Idle) {
    if (done) done(false);
    return;
  }
  done_ = std::move(done);
  login_ = 0;
  count_ = 0;
  typed_ = 0;
  const bool ok = guarded("TTwsStarter.StartTWS", [&] {
    IDesktopWindows& desktop = DesktopWindows();
    // A running workstation goes first; then any login dialog our earlier start left.
    if (const auto tws = FindWindowByTitle(desktop, TwsCloseTitles)) desktop.CloseWindow(tws->Handle);
    CloseOwnLoginWindows();
  });
  if (!ok) {
    Fail("closing the old windows");
    return;
  }
  Next(State::Launch, 0);
}

void TTwsStarter::Next(State s, int delayMs) {
  state_ = s;
  timer_.start(std::max(0, delayMs));
}

void TTwsStarter::Fail(const std::string& why) {
  WriteTrace("TTwsStarter.StartTWS : " + why);
  Done(false);
}

void TTwsStarter::Done(bool ok) {
  timer_.stop();
  state_ = State::Idle;
  auto done = std::move(done_);
  done_ = nullptr;
  if (done) done(ok);
}

bool TTwsStarter::OwnWindow(const TDesktopWindow& w) const {
  return startedPid_ > 0 && w.ProcessId > 0 && IsProcessInTree(w.ProcessId, startedPid_);
}

bool TTwsStarter::FindOwn(const std::string& className, const std::string& title, WindowHandle& handle) {
  for (const TDesktopWindow& w : DesktopWindows().Windows()) {
    if (!w.Visible || !OwnWindow(w)) continue;
    if (!className.empty() && w.ClassName != className) continue;
    if (!title.empty() && w.Title != title) continue;
    if (w.Handle == login_ && title.empty()) continue;  // the login dialog is no stray dialog
    handle = w.Handle;
    return true;
  }
  return false;
}

bool TTwsStarter::OwnLoginWindow(WindowHandle& handle) {
  return FindOwn("", "New Login", handle) || FindOwn("", "Login", handle);
}

bool TTwsStarter::OwnWindowAlive(WindowHandle handle) {
  for (const TDesktopWindow& w : DesktopWindows().Windows())
    if (w.Handle == handle) return w.Visible && OwnWindow(w);
  return false;
}

void TTwsStarter::CloseOwnLoginWindows() {
  IDesktopWindows& desktop = DesktopWindows();
  for (const TDesktopWindow& w : desktop.Windows())
    if (w.Visible && (w.Title == "New Login" || w.Title == "Login") && OwnWindow(w)) desktop.CloseWindow(w.Handle);
}

bool TTwsStarter::LaunchWorkstation() {
  if (IBLinkPath.empty()) {
    WriteTrace("TTwsStarter.StartTWS : no workstation program in the server settings");
    return false;
  }
  // Started directly, no shell: the path is a setting, never a command line.
  qint64 pid = 0;
  if (!QProcess::startDetached(QString::fromStdString(IBLinkPath), {}, QString(), &pid) || pid <= 0) {
    WriteTrace("TTwsStarter.StartTWS : cannot start " + IBLinkPath);
    return false;
  }
  startedPid_ = pid;
  return true;
}

bool TTwsStarter::TypeNextChar(const std::string& text) {
  const std::size_t n = std::min(Utf8Length(static_cast<unsigned char>(text[typed_])), text.size() - typed_);
  if (!DesktopWindows().TypeText(login_, text.substr(typed_, n))) return false;
  typed_ += n;
  return true;
}

void TTwsStarter::Step() {
  const TTwsStartTimings& t = Timings;
  const bool ok = guarded("TTwsStarter.Step", [&] {
    IDesktopWindows& desktop = DesktopWindows();
    // A key the dialog did not take (another window holds the focus) is tried again
    // after a new activation, a few times, never typed elsewhere.
    const auto keyRefused = [&](State again) {
      if (++count_ >= t.FocusRounds) return Fail("the login dialog does not take the keys");
      desktop.ActivateWindow(login_);
      Next(again, t.KeyPauseMs);
    };
    switch (state_) {
      case State::Idle:
      case State::Result:
        Done(state_ == State::Result && SourceWindowFound);
        return;
      case State::Launch:
        if (!LaunchWorkstation()) return Done(false);
        return Next(State::PollLogin, 0);
      case State::PollLogin:
        if (OwnLoginWindow(login_)) {
          count_ = 0;
          return Next(State::CloseStrayDialog, 0);
        }
        if (++count_ >= t.LoginPolls) return Fail("no login dialog");
        return Next(State::PollLogin, t.LoginPollMs);
      case State::CloseStrayDialog: {
        WindowHandle stray = 0;
        if (FindOwn("SunAwtDialog", "", stray)) {
          if (count_ == 0) {
            count_ = 1;  // let it settle first
            return Next(State::CloseStrayDialog, t.DialogSettleMs);
          }
          desktop.CloseWindow(stray);
        }
        count_ = 0;
        return Next(State::Focus, t.KeyPauseMs);
      }
      case State::Focus:
        desktop.ActivateWindow(login_);
        if (++count_ < t.FocusRounds) return Next(State::Focus, t.KeyPauseMs);
        typed_ = 0;
        count_ = 0;
        return Next(State::TypeUser, t.KeyPauseMs);
      case State::TypeUser:
      case State::TypePassword: {
        const std::string& text = state_ == State::TypeUser ? IBUserName : IBPassword;
        if (typed_ >= text.size()) {
          typed_ = 0;
          return Next(state_ == State::TypeUser ? State::Tab : State::Space, t.KeyPauseMs);
        }
        // The dialog must still be the one our workstation owns before every key.
        if (!OwnWindowAlive(login_)) return Fail("the login dialog went away");
        if (!TypeNextChar(text)) return keyRefused(state_);
        count_ = 0;
        return Next(state_, t.KeyPauseMs);
      }
      case State::Tab:
        if (!OwnWindowAlive(login_)) return Fail("the login dialog went away");
        if (!desktop.PressKey(login_, "Tab")) return keyRefused(State::Tab);
        count_ = 0;
        return Next(State::TypePassword, 2 * t.KeyPauseMs);
      case State::Space:
        // The Windows login also got virtual-key code 2 before Space: a mouse-button code
        // that no X11 key sends, so only Space is pressed.
        if (!OwnWindowAlive(login_)) return Fail("the login dialog went away");
        if (!desktop.PressKey(login_, "space")) return keyRefused(State::Space);
        count_ = 0;
        return Next(State::LoginCheck, t.KeyPauseMs + t.AfterLoginMs);
      case State::LoginCheck: {
        WindowHandle h = 0;
        ++count_;
        if (count_ >= t.LoginCheckPolls - 1 && FindOwn("SunAwtDialog", "Login", h)) return Fail("login refused");
        if (count_ < t.LoginCheckPolls) return Next(State::LoginCheck, t.LoginPollMs);
        SourceWindowFound = false;
        count_ = 0;
        return Next(State::CardSearch, t.LoginPollMs);
      }
      case State::CardSearch:
        if (FindSecurityCardWindowProc()) {
          WindowHandle card = 0;
          if (FindOwn("SunAwtDialog", "Security Code Card Authentication", card)) {
            desktop.PressKey(card, "Tab");
            desktop.PressKey(card, "Tab");
            desktop.PressKey(card, "space");
          }
        } else if (++count_ < t.SearchRounds) {
          return Next(State::CardSearch, t.SearchRoundMs);
        }
        SourceWindowFound = false;
        count_ = 0;
        return Next(State::MainSearch, 0);
      case State::MainSearch:
        if (FindTWSWindowProc() || ++count_ >= t.SearchRounds) return Next(State::Finish, t.AfterMainWindowMs);
        return Next(State::MainSearch, t.SearchRoundMs);
      case State::Finish: {
        WindowHandle h = 0;
        if (SourceWindowFound) {
          const WindowHandle main = SourceWindowHandle;
          if (FindOwn("SunAwtDialog", "Tip of the Day", h)) desktop.CloseWindow(h);
          desktop.MinimiseWindow(main);
        } else {
          if (FindOwn("SunAwtDialog", "Login", h)) desktop.CloseWindow(h);
          if (FindOwn("jclient.go", "New Login", h)) desktop.CloseWindow(h);
        }
        return Next(State::Result, t.BeforeResultMs);
      }
    }
  });
  if (!ok && state_ != State::Idle) Done(false);
}

// ---- ConnectIB ------------------------------------------------------------------------

void TTwsStarter::ConnectIB() {
  guarded("TTwsStarter.ConnectIB", [&] {
    if (connecting_) return;  // the earlier call is still starting the workstation
    TIBClass* ib = ib_ ? ib_ : IBSource;
    if (ib == nullptr) return;
    if (!ib->Socket().Connected()) ActiveSource = TActiveSource::None;
    SourceWindowFound = false;
    const bool local = CurProfile.IB_Ip == "127.0.0.1";
    if (local) FindTWSWindowProc();
    if (local && !SourceWindowFound) {
      AddRich(3, Stamp() + " Tentativo di connessione ad IB...");
      connecting_ = true;
      attempt_ = 0;
      AttemptStart();
      return;
    }
    Started();
  });
}

void TTwsStarter::AttemptStart() {
  ++attempt_;
  StartTWS([this](bool ok) {
    if (ok) {
      connecting_ = false;
      Started();
      return;
    }
    AddRich(3, Stamp() + " : Tentativo n° " + std::to_string(attempt_) + " non riuscito.");
    if (attempt_ < Timings.StartAttempts) {
      AttemptStart();
      return;
    }
    connecting_ = false;
    if (TIBClass* ib = ib_ ? ib_ : IBSource) {
      ib->Socket().TWSHostAddress = IBHost;
      ib->Socket().TWSPort = IBPort;
    }
    emit ConnectIBFinished(false);
  });
}

void TTwsStarter::Started() {
  guarded("TTwsStarter.ConnectIB", [&] {
    TIBClass* ib = ib_ ? ib_ : IBSource;
    if (ib == nullptr) return;
    ib->Socket().TWSHostAddress = IBHost;
    ib->Socket().TWSPort = IBPort;
    AddRich(1, Stamp() + " : IB-Tws avviata.");
    if (!ib->Socket().Connected()) {
      ib->Socket().SetConnected(true);
      ConfirmTWSPrompt("IB Trader Workstation");
    }
  });
  emit ConnectIBFinished(true);
}

// ---- ConfirmTWSPrompt -----------------------------------------------------------------

void TTwsStarter::ConfirmTWSPrompt(const std::string& Title) {
  promptTitle_ = Title;
  promptRound_ = 0;
  promptTimer_.start(Timings.PromptWaitMs);
}

void TTwsStarter::PromptRound() {
  guarded("TTwsStarter.ConfirmTWSPrompt", [&] {
    ++promptRound_;
    IDesktopWindows& desktop = DesktopWindows();
    for (const TDesktopWindow& w : desktop.Windows()) {
      if (!w.Visible || w.Title != promptTitle_) continue;
      if (promptRound_ > 2) desktop.PressKey(w.Handle, "Tab");
      desktop.PressKey(w.Handle, "space");
      break;
    }
  });
  if (promptRound_ < Timings.PromptRounds) promptTimer_.start(Timings.PromptSettleMs + Timings.PromptWaitMs);
}

// ---- The program's starter ------------------------------------------------------------

TTwsStarter& TwsStarter() {
  // Owned by the application object; made again should that object have gone.
  static QPointer<TTwsStarter> starter;
  if (!starter) starter = new TTwsStarter(nullptr, QCoreApplication::instance());
  return *starter;
}

void ConnectIB() { TwsStarter().ConnectIB(); }

void ConfirmTWSPrompt(const std::string& Title) { TwsStarter().ConfirmTWSPrompt(Title); }

}  // namespace qv
