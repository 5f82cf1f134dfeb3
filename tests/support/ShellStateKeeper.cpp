// What a test of the windows may change and must not leave behind: the data-source
// settings the main window reads, the forms the program reaches through globals, the
// levels window's FTP limits, the layout save's test faults, the profile operations, the
// window keys' clock, the document opener, the report windows' clock and the main window
// the dialogs open over. Compiled into every test program that links the shell.

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <typeindex>
#include <utility>

#include "DialogPlacement.h"
#include "OpenDocument.h"
#include "ProfileLayout.h"
#include "ProfileOperations.h"
#include "ServerSettings.h"
#include "TfrmAbout.h"
#include "TfrmCliMax.h"
#include "TfrmHelp.h"
#include "TfrmListDailySpread.h"
#include "TfrmListToShow.h"
#include "TfrmLivelli.h"
#include "TfrmLogs.h"
#include "TfrmMain.h"
#include "TfrmMarketNavigator.h"
#include "TfrmSelectGraphServer.h"
#include "TfrmShowData.h"
#include "TfrmTabStatistic.h"
#include "support/TestState.h"

namespace {

namespace fs = std::filesystem;
using qvtest::KeepState;
using qvtest::MarkOf;
using qvtest::TRestore;

void KeepServerSettings() {
  QVTEST_KEEP(qv::IBJavaPath);
  QVTEST_KEEP(qv::VisualTraderHost);
  QVTEST_KEEP(qv::T3Host);
  QVTEST_KEEP(qv::T3WindowText);
  QVTEST_KEEP(qv::VisualTraderPort);
  QVTEST_KEEP(qv::T3HttpPort);
  QVTEST_KEEP(qv::T3TcpPort);
}

// The pointers only: a form belongs to whoever made it.
void KeepForms() {
  QVTEST_KEEP(qv::frmMain);
  QVTEST_KEEP(qv::frmAbout);
  QVTEST_KEEP(qv::frmHelp);
  QVTEST_KEEP(qv::frmLogs);
  QVTEST_KEEP(qv::frmMarketNavigator);
  QVTEST_KEEP(qv::frmTabStatistic);
  QVTEST_KEEP(qv::frmSelectGraphServer);
  QVTEST_KEEP(qv::frmListToShow);
  QVTEST_KEEP(qv::frmCliMax);
  QVTEST_KEEP(qv::frmListDailySpread);
  QVTEST_KEEP(qv::ProfileRestoreTimer);
  QVTEST_KEEP(qv::CloseWithoutAsking);
  // The shared data window is made on first use, without a parent when no main window
  // stands: one a test made that way goes with the test.
  KeepState(
      "frmShowData",
      []() -> TRestore {
        return [saved = qv::frmShowData] {
          if (qv::frmShowData && qv::frmShowData != saved && !qv::frmShowData->parent()) delete qv::frmShowData.data();
          qv::frmShowData = saved;
        };
      },
      [](const fs::path&) { qv::DataWindow(); }, MarkOf([] { return qv::frmShowData.data(); }));
  // A deleted main window is forgotten; one a test made and left goes back to the one before.
  qvtest::KeepInstalled(
      "SetDialogMainWindow", [] { return QPointer<QWidget>(qv::DialogMainWindow()); },
      [](const QPointer<QWidget>& main) { qv::SetDialogMainWindow(main.data()); },
      [] {
        static QWidget* left = new QWidget;  // a main window the test left standing
        qv::SetDialogMainWindow(left);
      },
      [](const QPointer<QWidget>& main) { return main.data(); });
}

// The hooks a test installs in place of the program's own.
void KeepHooks() {
  qvtest::KeepInstalled(
      "TfrmLivelli::SetFtpLimits", qv::TfrmLivelli::FtpLimits, qv::TfrmLivelli::SetFtpLimits,
      [] {
        qv::net::NetLimits small;
        small.maxBytes = 1;
        qv::TfrmLivelli::SetFtpLimits(small);
      },
      [](const qv::net::NetLimits& l) { return l.maxBytes; });
  // A save step a test made fail stays failing for the next test's saves otherwise.
  qvtest::KeepInstalledFunction("SetLayoutSaveFaults", qv::InstalledLayoutSaveFaults, qv::SetLayoutSaveFaults,
                                [](std::string_view) { return false; });
  qvtest::KeepInstalled(
      "SetProfileOperations", qv::InstalledProfileOperations, qv::SetProfileOperations,
      [] {
        // Not a gone one: the windows a test leaves may still ask for them before it ends.
        class TNoOperations final : public qv::IProfileOperations {
          std::string SaveProfile() override { return {}; }
          bool SaveProfileAs(const std::string&) override { return false; }
          void CloseAllGraphs() override {}
          void LoadProfile() override {}
        };
        static TNoOperations left;
        qv::SetProfileOperations(&left);
      },
      [](qv::IProfileOperations* p) { return p; });
  qvtest::KeepInstalled(
      "SetWindowKeySources", qv::InstalledWindowKeySources,
      [](const auto& sources) { qv::SetWindowKeySources(sources.first, sources.second); },
      [] { qv::SetWindowKeySources([] { return 1.0; }, [] { return 1; }); },
      [](const auto& sources) {
        return std::pair(std::type_index(sources.first.target_type()), std::type_index(sources.second.target_type()));
      });
  qvtest::KeepInstalledFunction("SetDocumentOpener", qv::InstalledDocumentOpener, qv::SetDocumentOpener,
                                [](const QUrl&) { return true; });
  qvtest::KeepInstalledFunction("TfrmCliMax::SetClock", qv::TfrmCliMax::InstalledClock, qv::TfrmCliMax::SetClock,
                                [] { return 1.0; });
}

const bool keptShell = [] {
  KeepServerSettings();
  KeepForms();
  KeepHooks();
  return true;
}();

}  // namespace
