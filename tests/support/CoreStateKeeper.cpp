// What a test of the core may change and must not leave behind: the globals set at
// start-up, the instrument master, the chart request, the analysis server's lists and the
// trade intake's trace limits. Compiled into every test program that links the core.

#include "app/Globals.h"
#include "app/ServerLists.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "sources/TradeIntake.h"
#include "support/TestState.h"

namespace {

using qvtest::CopyOf;
using qvtest::KeepState;
using qvtest::TRestore;

void KeepGlobals() {
  for (std::string* path :
       {&qv::AppPath, &qv::SvrSettingsIni, &qv::CliProfilesIni, &qv::DbxConnectionsIni, &qv::BlockTradesIni,
        &qv::FusoIni, &qv::LanguageDir, &qv::DownloadDir, &qv::UploadDir, &qv::TmpSavedFilesDir, &qv::FTPDir,
        &qv::KeysDir, &qv::ImportKeysDir, &qv::TraceDir, &qv::OverShootingWav, &qv::ImgDefDir, &qv::ProfilesDir,
        &qv::HelpDir, &qv::ServerLogsDir, &qv::DefMySQLDataDir, &qv::WebBasePath, &qv::FirstParam,
        &qv::DefaultProfileParam})
    KeepState(CopyOf(*path));
  KeepState(CopyOf(qv::ProgramMode));
  KeepState(CopyOf(qv::DefaultLanguage));
  KeepState(CopyOf(qv::LanguageCode));
  KeepState(CopyOf(qv::ActiveSource));
  KeepState(CopyOf(qv::UseWriteQueue));
  KeepState([]() -> TRestore {
    return [saved = qv::SoundsEnabled.load()] { qv::SoundsEnabled = saved; };
  });
  for (bool* flag : {&qv::ClosingDown, &qv::SDIMode, &qv::VisualTraderAvailable, &qv::FirstIBConnection,
                     &qv::HideBrand, &qv::EccomiMode, &qv::CmdLogoutEnabled})
    KeepState(CopyOf(*flag));
  KeepState(CopyOf(qv::SubscribedCount));
  for (qv::DateTime* t : {&qv::LastDate, &qv::EndOfDay, &qv::CmdLogoutTime}) KeepState(CopyOf(*t));
  KeepState(CopyOf(qv::LastChosenSymbolIndex));
  KeepState(CopyOf(qv::OfflineSymbolIndex));
  KeepState(CopyOf(qv::CurProfile));
  KeepState(CopyOf(qv::BlockTradeBands));
}

void KeepServerLists() {
  KeepState(CopyOf(qv::AccImagesUrl));
  KeepState(CopyOf(qv::AccumulateList));
  KeepState(CopyOf(qv::AccKindList));
  KeepState(CopyOf(qv::AccProductList));
  KeepState(CopyOf(qv::TbTFutureList));
  KeepState(CopyOf(qv::Acc30Info));
  KeepState(CopyOf(qv::Acc30Info2));
}

const bool kept = [] {
  KeepGlobals();
  KeepServerLists();
  KeepState(CopyOf(qv::SelectedGraph));
  // The master's look-up is rebuilt from the entries put back.
  KeepState([]() -> TRestore {
    return [saved = qv::SymbolMaster] {
      qv::ClearSymbolMaster();
      qv::SymbolMaster = saved;
    };
  });
  // A test starts with the limits a program starts with.
  KeepState([]() -> TRestore {
    qv::ResetTradeIntakeTraces();
    return [] {};
  });
  return true;
}();

}  // namespace
