#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "StartUp.h"
#include "TfrmListDailySpread.h"
#include "TfrmLogs.h"
#include "TfrmMain.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"

using qvtest::TempAppPath;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> TextsOf(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(TempAppPath::ReadFile(file));
  for (std::string l; std::getline(in, l);) lines.push_back(l.substr(20));  // after "dd/mm/yyyy hh:nn:ss "
  return lines;
}

// The whole program once: start-up, a look at the windows, close of the main window.
TEST(StartUp, RunsTheMainBlockInItsOrder) {
  TempAppPath dir;
  char prog[] = "QVClient", p1[] = "x", p2[] = "y", p3[] = "0930";
  char* argv[] = {prog, p1, p2, p3, nullptr};
  bool sawWindows = false;
  bool sawPicker = false;
  std::string panelText;
  qv::StartUpOptions options;
  options.appPath = dir.Path();
  options.onLoopStarted = [&] {
    sawWindows = qv::frmMain && qv::frmLogs && qv::frmMain->isVisible() && !qv::frmLogs->isVisible();
    // The spread picker is made with the main window and waits hidden for the daily charts.
    sawPicker = qv::frmListDailySpread && !qv::frmListDailySpread->isVisible();
    qv::ShowStatusMessage(2, "pronto");
    panelText = qv::frmMain->StatusPanel(1)->text().toStdString();
    qv::frmLogs->show();  // an open log window must not keep the program running
    qv::CloseWithoutAsking = true;  // no question: the test ends the program
    QTimer::singleShot(0, qv::frmMain, [] { qv::frmMain->close(); });
  };
  const int rc = qv::RunProgram(4, argv, options);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(sawWindows);
  EXPECT_TRUE(sawPicker);
  EXPECT_EQ(qv::frmListDailySpread, nullptr);
  EXPECT_EQ(panelText, "pronto");
  EXPECT_EQ(qv::frmMain, nullptr);
  EXPECT_EQ(qv::frmLogs, nullptr);
  EXPECT_EQ(qv::AppPath, dir.Path());
  EXPECT_EQ(qv::ProgramMode, qv::TProgramMode::Client);
  EXPECT_EQ(qv::FirstParam, "x");
  EXPECT_TRUE(qv::CmdLogoutEnabled);
  const auto logout = qv::DecodeDateTime(qv::CmdLogoutTime);
  EXPECT_EQ(logout.hour, 9);
  EXPECT_EQ(logout.minute, 30);
  EXPECT_TRUE(fs::is_directory(dir.Path() + "QVTmpSavedFiles"));

  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir.Path() + "QVTrace")) files.push_back(e.path());
  ASSERT_GE(files.size(), 1u);
  ASSERT_LE(files.size(), 2u);
  for (const auto& f : files) EXPECT_EQ(f.filename().string().rfind("QVClient", 0), 0u) << f;
  const std::vector<std::string> head = {"Start Trace",      "Initialize To Do",      "Initialize Done",
                                         "SetDefVar To Do",  "ExtractFilePath To Do", "ExtractFilePath Done",
                                         "ZeroMemory To Do", "ZeroMemory Done"};
  const std::vector<std::string> tail = {"Start Trace",
                                         "FillArrBlockTrade To Do",
                                         "File Block Trades non trovato",
                                         "FillArrBlockTrade Done",
                                         "SetDefVar Done",
                                         "Create TfrmMain To Do",
                                         "Create TfrmMain Done",
                                         "Create TfrmLogs To Do",
                                         "Create TfrmLogs Done",
                                         "Create TfrmHelp To Do",
                                         "Create TfrmHelp Done",
                                         "Application.Run To Do",
                                         "Application.Run Done"};
  // While the loop runs the main window's services trace their own steps: only the
  // start-up sequence around them is fixed.
  auto withoutServiceLines = [](std::vector<std::string> lines) {
    auto run = std::find(lines.begin(), lines.end(), "Application.Run To Do");
    auto done = std::find(lines.begin(), lines.end(), "Application.Run Done");
    if (run != lines.end() && done != lines.end() && run < done) lines.erase(run + 1, done);
    return lines;
  };
  if (files.size() == 1) {
    auto all = head;
    all.insert(all.end(), tail.begin(), tail.end());
    EXPECT_EQ(withoutServiceLines(TextsOf(files[0])), all);
  } else {
    auto first = TextsOf(files[0]), second = TextsOf(files[1]);
    if (first.size() > 1 && first[1] != "Initialize To Do") std::swap(first, second);
    EXPECT_EQ(first, head);
    EXPECT_EQ(withoutServiceLines(second), tail);
  }
}

// A second program started from the folder of a running one is told so and refused: the
// first one's settings and trade memory stay its own. Once the first has ended, it starts.
TEST(StartUp, ASecondProgramFromTheSameFolderIsToldAndRefused) {
  TempAppPath dir;
  fs::create_directories(dir.Path() + "QVSettings");
  // The first program, as far as the folder can tell: the lock it holds for its whole run.
  const int first = ::open((dir.Path() + "QVSettings/QVClient.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(first, 0);
  ASSERT_EQ(::flock(first, LOCK_EX | LOCK_NB), 0);
  char prog[] = "QVClient";
  char* argv[] = {prog, nullptr};
  std::string told;
  bool mainShown = false;
  qv::StartUpOptions options;
  options.appPath = dir.Path();
  options.onLoopStarted = [&] {
    mainShown = qv::frmMain != nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->objectName() == "AlreadyOpenBox" && box->isVisible()) {
        told = box->text().toStdString();
        box->accept();
      }
  };
  EXPECT_EQ(qv::RunProgram(1, argv, options), 3);
  EXPECT_FALSE(mainShown);
  EXPECT_NE(told.find("è già aperto da questa cartella (" + dir.Path() + ")"), std::string::npos) << told;
  ::close(first);

  options.onLoopStarted = [] {
    qv::CloseWithoutAsking = true;
    QTimer::singleShot(0, qv::frmMain, [] { qv::frmMain->close(); });
  };
  EXPECT_EQ(qv::RunProgram(1, argv, options), 0);
}

}  // namespace
