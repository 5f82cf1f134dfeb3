#pragma once
// Starting the local trading workstation, typing its login and answering its prompts.
// Every wait is a timer step on the GUI thread (no blocking loop, no nested event loop);
// the waits' durations come from one TTwsStartTimings, so tests run them short.
//
// The login is typed only into, and login windows are closed only when they belong to,
// the workstation process this program started (or one of its descendants): a window of
// another program with the same title is never touched.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>

#include "sources/IDesktopWindows.h"

namespace qv {

class TIBClass;

// Every wait of the start-up, in milliseconds, with its repetition counts.
struct TTwsStartTimings {
  int LoginPollMs = 300;        // between polls for the login dialog and for its closing
  int LoginPolls = 60;          // polls for the login dialog before giving up
  int DialogSettleMs = 3000;    // before closing a stray dialog in front of the login
  int KeyPauseMs = 200;         // after each key press, release and typed character
  int FocusRounds = 4;          // activations of the login dialog before typing
  int AfterLoginMs = 10000;     // for the workstation to check the login
  int LoginCheckPolls = 14;     // polls for a refused login (still there at the last two)
  int SearchRounds = 121;       // rounds looking for the security card, then the main window
  int SearchRoundMs = 1000;
  int AfterMainWindowMs = 5000;
  int BeforeResultMs = 2000;
  int StartAttempts = 10;       // starts of the workstation by ConnectIB
  int PromptRounds = 10;        // rounds of ConfirmTWSPrompt
  int PromptWaitMs = 500;       // before each round
  int PromptSettleMs = 500;     // after answering
};

// The [IB] server settings the start-up uses (read by the shell from the server settings).
extern std::string IBLinkPath;   // the program that starts the workstation
extern std::string IBUserName;
extern std::string IBPassword;   // typed into the login only; never traced or shown
extern std::string IBHost;
extern std::int32_t IBPort;

class TTwsStarter : public QObject {
  Q_OBJECT

 public:
  // ib: the adapter whose socket ConnectIB opens.
  explicit TTwsStarter(TIBClass* ib, QObject* parent = nullptr);
  ~TTwsStarter() override;

  TTwsStartTimings Timings;

  // Starts the local workstation when needed (up to StartAttempts), then connects the
  // adapter's socket to IBHost:IBPort. Returns at once; the rest runs on timers.
  void ConnectIB();
  // One start of the workstation: launch, login, wait for its main window. done(true)
  // when the main window was found. Returns at once.
  void StartTWS(std::function<void(bool)> done);
  // Answers the workstation prompt window with exactly this title. Returns at once.
  void ConfirmTWSPrompt(const std::string& Title);

  bool Busy() const { return state_ != State::Idle; }
  // Process id of the workstation this program started last (0 before any start).
  std::int64_t StartedProcessId() const { return startedPid_; }

 signals:
  void ConnectIBFinished(bool started);

 private:
  enum class State {
    Idle, Launch, PollLogin, CloseStrayDialog, Focus, TypeUser, Tab, TypePassword, Space, LoginCheck,
    CardSearch, MainSearch, Finish, Result
  };

  void Step();
  void Next(State s, int delayMs);
  void Fail(const std::string& why);
  void Done(bool ok);
  bool LaunchWorkstation();
  void CloseOwnLoginWindows();
  bool TypeNextChar(const std::string& text);
  bool OwnLoginWindow(WindowHandle& handle);
  bool OwnWindowAlive(WindowHandle handle);
  bool OwnWindow(const TDesktopWindow& w) const;
  bool FindOwn(const std::string& className, const std::string& title, WindowHandle& handle);
  void AttemptStart();
  void Started();
  void PromptRound();

  TIBClass* ib_;
  QTimer timer_;
  State state_ = State::Idle;
  std::function<void(bool)> done_;
  std::int64_t startedPid_ = 0;
  WindowHandle login_ = 0;
  int count_ = 0;
  std::size_t typed_ = 0;

  int attempt_ = 0;
  bool connecting_ = false;

  QTimer promptTimer_;
  std::string promptTitle_;
  int promptRound_ = 0;
};

// True when pid is root or one of its descendants (Linux process table).
bool IsProcessInTree(std::int64_t pid, std::int64_t root);

// The program's starter, bound to IBSource; created on first use.
TTwsStarter& TwsStarter();
// The same through the program's starter.
void ConnectIB();
void ConfirmTWSPrompt(const std::string& Title);

}  // namespace qv
