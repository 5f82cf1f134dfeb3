/*
 * Runs the client from start to exit. It sets up the application folder and trace first, reads the
 * command line, creates the Qt application and stops when another process holds the folder lock.
 * It then creates the global forms, runs the event loop and tears everything down in a fixed
 * order. Each step is bracketed by To Do and Done trace lines, so a failed start shows where it
 * stopped. The onLoopStarted option is queued to run once the loop in use (the main one or the
 * refusal box's) begins.
 */
#include "StartUp.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TApplication.h"
#include "TfrmHelp.h"
#include "TfrmListDailySpread.h"
#include "TChartServices.h"
#include "TextCat.h"
#include "TfrmCliMax.h"
#include "TfrmLogs.h"
#include "TfrmMain.h"
#include "ProgramTitle.h"
#include "TraceFailureBox.h"
#include "app/Globals.h"
#include "tradestep/TradeStepMemory.h"
#include "util/FileLock.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Without a trace file the program cannot report anything: it stops here.
bool StartFirstTrace(const StartUpOptions& options) {
  // An empty appPath falls back to the executable's folder, and a slash is appended, so /opt/qv
  // becomes /opt/qv/ and the trace goes to /opt/qv/QVTrace.
  AppPath = options.appPath.empty() ? ExecutableFolder() : options.appPath;
  if (!AppPath.empty() && AppPath.back() != '/') AppPath += '/';
  TraceDir = AppPath + "QVTrace";
  ProgramMode = TProgramMode::Client;
  try {
    OpenTrace();
    return true;
  } catch (const std::exception& e) {
    // Written to stderr because the trace itself could not be opened.
    std::fprintf(stderr, "%s\n", e.what());
    return false;
  }
}

// One program per folder: what it keeps there (its settings, the trade step's memory) is its
// own. The lock goes with the process, a crash included. A folder where no lock can be made
// (no rights) is not refused for it.
int TakeFolderLock(const std::string& appPath) {
  return TryLockFile(std::filesystem::path(appPath) / "QVSettings" / "QVClient.lock");
}

void SayAlreadyOpen(const StartUpOptions& options) {
  WriteTrace(Cat("Programma già aperto da questa cartella: ", AppPath));
  QMessageBox box(QMessageBox::Critical, ProgramQuestionTitle(),
                  QString::fromStdString(Cat(ProgramTitle, " è già aperto da questa cartella (", AppPath,
                                             "): un secondo programma scriverebbe sopra le impostazioni e la "
                                             "memoria degli scambi del primo. Chiudere l'altro prima di aprirlo di "
                                             "nuovo.")),
                  QMessageBox::Ok);
  box.setObjectName("AlreadyOpenBox");
  // Queued with zero delay on the box, so the callback runs only after exec() has started the
  // box's own loop.
  if (options.onLoopStarted) QTimer::singleShot(0, &box, options.onLoopStarted);
  box.exec();
}

void ReadParameters(int argc, char** argv) {
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
  ReadCommandLine(params);
}

}  // namespace

int RunProgram(int argc, char** argv) { return RunProgram(argc, argv, StartUpOptions{}); }

int RunProgram(int argc, char** argv, const StartUpOptions& options) {
  // Exit code 1 means no trace, 3 means the folder is already in use, and otherwise the event
  // loop's result is returned.
  if (!StartFirstTrace(options)) return 1;
  ReadParameters(argc, argv);

  WriteTrace("Initialize To Do");
  TApplication app(argc, argv);
  const int folderLock = TakeFolderLock(AppPath);
  // Only a lock held elsewhere stops the start; other lock failures go on unlocked, and only a
  // non-negative result is closed at the end.
  if (folderLock == FileLockHeldElsewhere) {
    SayAlreadyOpen(options);
    return 3;
  }
  InstallTraceFailureBox();
  WriteTrace("Initialize Done");

  WriteTrace("SetDefVar To Do");
  SetDefVar(TProgramMode::Client, AppPath);
  WriteTrace("SetDefVar Done");
  const auto chartServices = std::make_unique<TChartServices>();

  WriteTrace("Create TfrmMain To Do");
  auto mainForm = std::make_unique<TfrmMain>();
  frmMain = mainForm.get();
  auto spreadPicker = std::make_unique<TfrmListDailySpread>();
  spreadPicker->setAttribute(Qt::WA_DeleteOnClose, false);  // owned here for the whole run
  frmListDailySpread = spreadPicker.get();
  QPointer<TfrmCliMax> cliMax = new TfrmCliMax();  // hidden; frees itself if ever closed
  frmCliMax = cliMax;
  WriteTrace("Create TfrmMain Done");

  WriteTrace("Create TfrmLogs To Do");
  auto logsForm = std::make_unique<TfrmLogs>();
  frmLogs = logsForm.get();
  WriteTrace("Create TfrmLogs Done");

  WriteTrace("Create TfrmHelp To Do");
  auto helpForm = std::make_unique<TfrmHelp>();
  frmHelp = helpForm.get();
  WriteTrace("Create TfrmHelp Done");

  WriteTrace("Application.Run To Do");
  mainForm->show();
  if (options.onLoopStarted) QTimer::singleShot(0, &app, options.onLoopStarted);
  const int rc = app.exec();
  WriteTrace("Application.Run Done");

  // frmListDailySpread, frmLogs and frmHelp are cleared before their forms are destroyed, so
  // nothing reaches a deleted form through them.
  mainForm.reset();
  frmListDailySpread = nullptr;
  spreadPicker.reset();
  // The QPointer is null if the form already freed itself, and deleting null does nothing.
  delete cliMax.data();
  frmLogs = nullptr;
  logsForm.reset();
  frmHelp = nullptr;
  helpForm.reset();
  ResetTradeStepMemory();  // written, and free for the next program
  RemoveTraceFailureBox();
  // Closing the descriptor releases the folder lock for the next program.
  if (folderLock >= 0) ::close(folderLock);
  return rc;
}

}  // namespace qv
