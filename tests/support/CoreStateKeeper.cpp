// What a test of the core may change and must not leave behind: the globals set at
// start-up, the instrument master, the chart request, the analysis server's lists, the
// program's store and sources, the workstation's start-up settings, the desktop the window
// searches use, the subscription sets and the sources' requests, the trace file and the
// trace limits. Compiled into every test program that links the core.

#include <memory>
#include <utility>
#include <vector>

#include "app/Globals.h"
#include "app/ServerLists.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SourceRequests.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TDispatchData.h"
#include "dispatch/TSubscribeItems.h"
#include "sources/TIBClass.h"
#include "sources/TIWClass.h"
#include "sources/TOpVClass.h"
#include "sources/TradeIntake.h"
#include "sources/TwsStartUp.h"
#include "sources/WindowSearches.h"
#include "store/TQVDatabase.h"
#include "support/TestState.h"
#include "util/CheckedFile.h"
#include "util/Trace.h"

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

// The pointers only: the objects belong to whoever made them (a test deletes its own).
void KeepStoreAndSources() {
  KeepState(CopyOf(qv::Store));
  KeepState(CopyOf(qv::IBSource));
  KeepState(CopyOf(qv::VisualTraderSource));
  KeepState(CopyOf(qv::IWSource));
  for (std::string* setting : {&qv::IBLinkPath, &qv::IBUserName, &qv::IBPassword, &qv::IBHost})
    KeepState(CopyOf(*setting));
  KeepState(CopyOf(qv::IBPort));
  KeepState([]() -> TRestore {
    return [saved = qv::InstalledDesktopWindows()] { qv::SetDesktopWindows(saved); };
  });
  KeepState(CopyOf(qv::SourceWindowFound));
  KeepState(CopyOf(qv::SourceWindowHandle));
  KeepState([]() -> TRestore {
    return [ib = qv::InstalledIBSymbolRequest(), vt = qv::InstalledVisualTraderSymbolRequest(),
            iw = qv::InstalledIWSymbolRequest()] {
      qv::SetIBSymbolRequest(ib);
      qv::SetVisualTraderSymbolRequest(vt);
      qv::SetIWSymbolRequest(iw);
    };
  });
}

// A subscription set comes back with its records and its subscriber lists. A list still
// in place keeps its subscribers; one the test's reset replaced comes back empty (the reset
// dropped its subscribers); one the test added goes, as a reset retires it.
void KeepSubscriptionSet(qv::TSubscribeItems& set) {
  KeepState([&set]() -> TRestore {
    std::vector<const qv::TDispatchData*> lists;
    for (const auto& d : set.Dispatchers) lists.push_back(d.get());
    return [&set, count = set.Count, items = set.Items, rt = set.BlockRT, ba = set.BlockBA, symbols = set.Symbols,
            lists] {
      auto old = std::make_shared<qv::TSubscribeItems>();
      old->Dispatchers = std::move(set.Dispatchers);
      set.Dispatchers.clear();
      set.Dispatchers.resize(lists.size());
      for (std::size_t i = 0; i < lists.size(); ++i) {
        if (!lists[i]) continue;
        if (i < old->Dispatchers.size() && old->Dispatchers[i].get() == lists[i])
          set.Dispatchers[i] = std::move(old->Dispatchers[i]);
        else
          set.Dispatchers[i] = std::make_unique<qv::TDispatchData>();
      }
      for (auto& d : old->Dispatchers)
        if (d) qv::DropAllSubscribers(*d);
      qv::RetireAfterDispatch(std::move(old));
      set.Count = count;
      set.Items = items;
      set.BlockRT = rt;
      set.BlockBA = ba;
      set.Symbols = symbols;
    };
  });
}

void KeepTrace() {
  // A test that opens the trace in a folder of its own, deleted after it, leaves no later
  // line writing there (nor making the folder again).
  KeepState([]() -> TRestore {
    return [saved = qv::CurrentTraceTarget()] { qv::SetTraceTarget(saved); };
  });
  // A test starts with the limits a program starts with.
  KeepState([]() -> TRestore {
    qv::ResetTradeIntakeTraces();
    qv::ResetTraceFileOnce();
    return [] {};
  });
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
  KeepStoreAndSources();
  KeepSubscriptionSet(qv::RTItems);
  KeepSubscriptionSet(qv::OfflineItems);
  KeepTrace();
  return true;
}();

}  // namespace
