#pragma once
// What the shell tests share: the offscreen application, a report sink that keeps what it
// is told, and a profile unit that records what is asked of it.

#include <QApplication>
#include <string>
#include <utility>
#include <vector>

#include "ProfileOperations.h"
#include "app/Globals.h"
#include "util/Reports.h"

namespace qvtest {

// The offscreen QApplication of the test program, created on first use.
inline QApplication& OffscreenApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static char name[] = "shell_test";
  static char* argv[] = {name, nullptr};
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct StatusLog : qv::IReportSink {
  std::vector<std::pair<int, std::string>> messages;
  std::vector<std::pair<int, std::string>> lines;
  void StatusMessage(int kind, const std::string& text) override { messages.emplace_back(kind, text); }
  void LogLine(int kind, const std::string& text, bool, bool) override { lines.emplace_back(kind, text); }
  void ConnectionState(std::uint32_t, const std::string&) override {}
  bool HasMessage(const std::string& text) const {
    for (const auto& m : messages)
      if (m.second == text) return true;
    return false;
  }
};

// Stands in for the profile unit, recording what the windows ask of it.
struct RecordedProfiles : qv::IProfileOperations {
  std::vector<std::string> calls;
  bool saveAsResult = true;
  std::string saveFailure;  // what SaveProfile answers: empty when the save worked
  std::string SaveProfile() override {
    calls.push_back("SaveProfile");
    return saveFailure;
  }
  // Tells its outcome, as the program's own does.
  bool SaveProfileAs(const std::string& name) override {
    calls.push_back("SaveProfileAs " + name);
    qv::ShowStatusMessage(saveAsResult ? 2 : 0, saveAsResult ? "copia fatta" : "copia non fatta");
    return saveAsResult;
  }
  void CloseAllGraphs() override { calls.push_back("CloseAllGraphs"); }
  void LoadProfile() override { calls.push_back("LoadProfile " + qv::CurProfile.Nome); }
};

}  // namespace qvtest
