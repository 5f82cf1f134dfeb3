// What a test of the windows may change and must not leave behind: the data-source
// settings the main window reads, the forms the program reaches through globals, the
// levels window's FTP limits and the layout save's test faults. Compiled into every test
// program that links the shell.

#include "ProfileLayout.h"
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

using qvtest::CopyOf;
using qvtest::KeepState;
using qvtest::TRestore;

void KeepServerSettings() {
  for (std::string* text : {&qv::IBJavaPath, &qv::VisualTraderHost, &qv::T3Host, &qv::T3WindowText})
    KeepState(CopyOf(*text));
  for (std::int32_t* port : {&qv::VisualTraderPort, &qv::T3HttpPort, &qv::T3TcpPort}) KeepState(CopyOf(*port));
}

// The pointers only: a form belongs to whoever made it.
void KeepForms() {
  KeepState(CopyOf(qv::frmMain));
  KeepState(CopyOf(qv::frmAbout));
  KeepState(CopyOf(qv::frmHelp));
  KeepState(CopyOf(qv::frmLogs));
  KeepState(CopyOf(qv::frmMarketNavigator));
  KeepState(CopyOf(qv::frmTabStatistic));
  KeepState(CopyOf(qv::frmSelectGraphServer));
  KeepState(CopyOf(qv::frmListToShow));
  KeepState(CopyOf(qv::frmCliMax));
  KeepState(CopyOf(qv::frmListDailySpread));
  KeepState(CopyOf(qv::ProfileRestoreTimer));
  KeepState(CopyOf(qv::CloseWithoutAsking));
  // The shared data window is made on first use, without a parent when no main window
  // stands: one a test made that way goes with the test.
  KeepState([]() -> TRestore {
    return [saved = qv::frmShowData] {
      if (qv::frmShowData && qv::frmShowData != saved && !qv::frmShowData->parent()) delete qv::frmShowData.data();
      qv::frmShowData = saved;
    };
  });
}

const bool keptShell = [] {
  KeepServerSettings();
  KeepForms();
  KeepState([]() -> TRestore {
    return [saved = qv::TfrmLivelli::FtpLimits()] { qv::TfrmLivelli::SetFtpLimits(saved); };
  });
  // A save step a test made fail stays failing for the next test's saves otherwise.
  KeepState([]() -> TRestore { return [] { qv::SetLayoutSaveFaults(nullptr); }; });
  return true;
}();

}  // namespace
