// What a test of the core may change and must not leave behind: the globals set at
// start-up, the instrument master, the chart request, the analysis server's lists, the
// program's store and sources, the workstation's start-up settings, the desktop the window
// searches use, the subscription sets and the sources' requests, the report sink, the
// store's registration hook, the trace file, its failure handler and the trace limits.
// Compiled into every test program that links the core.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Globals.h"
#include "app/ServerLists.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SourceRequests.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TDispatchData.h"
#include "dispatch/TSubscribeItems.h"
#include "tradestep/TradeStepMemory.h"
#include "sources/TCommonDataClass.h"
#include "sources/TIBClass.h"
#include "sources/TIWClass.h"
#include "sources/TOpVClass.h"
#include "sources/TradeIntake.h"
#include "sources/TwsStartUp.h"
#include "sources/WindowSearches.h"
#include "store/TQVDatabase.h"
#include "support/TFakeDesktopWindows.h"
#include "support/TestState.h"
#include "TextCat.h"
#include "util/CheckedFile.h"
#include "util/Reports.h"
#include "util/Trace.h"

namespace {

namespace fs = std::filesystem;
using qvtest::KeepState;
using qvtest::MarkOf;
using qvtest::TRestore;

void KeepGlobals() {
  QVTEST_KEEP(qv::AppPath);
  QVTEST_KEEP(qv::SvrSettingsIni);
  QVTEST_KEEP(qv::CliProfilesIni);
  QVTEST_KEEP(qv::DbxConnectionsIni);
  QVTEST_KEEP(qv::BlockTradesIni);
  QVTEST_KEEP(qv::FusoIni);
  QVTEST_KEEP(qv::LanguageDir);
  QVTEST_KEEP(qv::DownloadDir);
  QVTEST_KEEP(qv::UploadDir);
  QVTEST_KEEP(qv::TmpSavedFilesDir);
  QVTEST_KEEP(qv::FTPDir);
  QVTEST_KEEP(qv::KeysDir);
  QVTEST_KEEP(qv::ImportKeysDir);
  QVTEST_KEEP(qv::TraceDir);
  QVTEST_KEEP(qv::OverShootingWav);
  QVTEST_KEEP(qv::ImgDefDir);
  QVTEST_KEEP(qv::ProfilesDir);
  QVTEST_KEEP(qv::HelpDir);
  QVTEST_KEEP(qv::ServerLogsDir);
  QVTEST_KEEP(qv::DefMySQLDataDir);
  QVTEST_KEEP(qv::WebBasePath);
  QVTEST_KEEP(qv::FirstParam);
  QVTEST_KEEP(qv::DefaultProfileParam);
  QVTEST_KEEP(qv::ProgramMode);
  QVTEST_KEEP(qv::DefaultLanguage);
  QVTEST_KEEP(qv::LanguageCode);
  QVTEST_KEEP(qv::ActiveSource);
  QVTEST_KEEP(qv::UseWriteQueue);
  KeepState(
      "SoundsEnabled",
      []() -> TRestore { return [saved = qv::SoundsEnabled.load()] { qv::SoundsEnabled = saved; }; },
      [](const fs::path&) { qv::SoundsEnabled = !qv::SoundsEnabled; }, MarkOf([] { return qv::SoundsEnabled.load(); }));
  QVTEST_KEEP(qv::ClosingDown);
  QVTEST_KEEP(qv::SDIMode);
  QVTEST_KEEP(qv::VisualTraderAvailable);
  QVTEST_KEEP(qv::FirstIBConnection);
  QVTEST_KEEP(qv::HideBrand);
  QVTEST_KEEP(qv::EccomiMode);
  QVTEST_KEEP(qv::CmdLogoutEnabled);
  QVTEST_KEEP(qv::SubscribedCount);
  QVTEST_KEEP(qv::LastDate);
  QVTEST_KEEP(qv::EndOfDay);
  QVTEST_KEEP(qv::CmdLogoutTime);
  QVTEST_KEEP(qv::LastChosenSymbolIndex);
  QVTEST_KEEP(qv::OfflineSymbolIndex);
  qvtest::KeepVariable(
      "CurProfile", qv::CurProfile, [](qv::TProfileRec& p) { p.Nome += "~probe"; },
      [](const qv::TProfileRec& p) { return p.Nome; });
  QVTEST_KEEP(qv::BlockTradeBands);
}

void KeepServerLists() {
  QVTEST_KEEP(qv::AccImagesUrl);
  QVTEST_KEEP(qv::AccumulateList);
  QVTEST_KEEP(qv::AccKindList);
  QVTEST_KEEP(qv::AccProductList);
  QVTEST_KEEP(qv::TbTFutureList);
  for (auto [name, info] : {std::pair{"Acc30Info", &qv::Acc30Info}, std::pair{"Acc30Info2", &qv::Acc30Info2}})
    qvtest::KeepVariable(
        name, *info, [](qv::TAcc30UpdateInfo& i) { i.Period += 7; },
        [](const qv::TAcc30UpdateInfo& i) { return std::pair(i.Period, i.Intervals.size()); });
}

// The pointers only: the objects belong to whoever made them (a test deletes its own).
void KeepStoreAndSources() {
  QVTEST_KEEP(qv::Store);
  QVTEST_KEEP(qv::IBSource);
  QVTEST_KEEP(qv::VisualTraderSource);
  QVTEST_KEEP(qv::IWSource);
  QVTEST_KEEP(qv::IBLinkPath);
  QVTEST_KEEP(qv::IBUserName);
  QVTEST_KEEP(qv::IBPassword);
  QVTEST_KEEP(qv::IBHost);
  QVTEST_KEEP(qv::IBPort);
  qvtest::KeepInstalled(
      "SetDesktopWindows", qv::InstalledDesktopWindows, qv::SetDesktopWindows,
      [] { qv::SetDesktopWindows(std::make_shared<qv::TFakeDesktopWindows>()); },
      [](const std::shared_ptr<qv::IDesktopWindows>& d) { return d.get(); });
  QVTEST_KEEP(qv::SourceWindowFound);
  QVTEST_KEEP(qv::SourceWindowHandle);
  qvtest::KeepInstalledFunction("SetIBSymbolRequest", qv::InstalledIBSymbolRequest, qv::SetIBSymbolRequest,
                                [](auto&&...) {});
  qvtest::KeepInstalledFunction("SetVisualTraderSymbolRequest", qv::InstalledVisualTraderSymbolRequest,
                                qv::SetVisualTraderSymbolRequest, [](const std::string&) {});
  qvtest::KeepInstalledFunction("SetIWSymbolRequest", qv::InstalledIWSymbolRequest, qv::SetIWSymbolRequest,
                                [](const std::string&) {});
  qvtest::KeepInstalledFunction("SetRegisterStoreHook", qv::InstalledRegisterStoreHook, qv::SetRegisterStoreHook,
                                [] {});
}

// The master's look-up is rebuilt from the entries put back.
void KeepSymbolMaster() {
  KeepState(
      "SymbolMaster",
      []() -> TRestore {
        return [saved = qv::SymbolMaster] {
          qv::ClearSymbolMaster();
          qv::SymbolMaster = saved;
        };
      },
      [](const fs::path&) {
        qv::TRecSymbol probe;
        probe.CodDB = "PROBE";
        qv::SymbolMaster.push_back(probe);
      },
      MarkOf([] { return qv::SymbolMaster.size(); }));
}

// A subscription set by its counts and its lists, each list by address and subscriber count.
std::string SetText(const qv::TSubscribeItems& set) {
  std::string t = std::to_string(set.Count) + " " + std::to_string(set.Items.size()) + " " +
                  std::to_string(set.BlockRT.size()) + " " + std::to_string(set.BlockBA.size()) + " " +
                  std::to_string(set.Symbols.size());
  for (const auto& d : set.Dispatchers)
    t += qv::Cat(" ", std::to_string(reinterpret_cast<std::uintptr_t>(d.get())), ":", std::to_string(d ? d->Size() : 0));
  return t;
}

class TSilentDispatcher final : public qv::IDispatcher {
 public:
  void DispatchData(qv::TBlockRT&) override {}
  void DispatchBidAsk(qv::TBlockBA) override {}
  void DispatchOfflineData(qv::TBlockRT) override {}
};

// A subscription set comes back with its records and its subscriber lists. A list still
// in place keeps its subscribers; one the test's reset replaced comes back empty (the reset
// dropped its subscribers); one the test added goes, as a reset retires it. The probe
// leaves the set rebuilt with a live slot whose subscriber goes with the test.
void KeepSubscriptionSet(const char* name, qv::TSubscribeItems& set, void (*reset)(),
                         void (*subscribe)(std::int32_t)) {
  KeepState(
      name,
      [&set]() -> TRestore {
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
      },
      [&set, reset, subscribe](const fs::path&) {
        if (qv::SymbolMaster.empty()) qv::SymbolMaster.emplace_back().CodDB = "PROBE";
        reset();
        subscribe(0);
        static TSilentDispatcher gone;
        std::string token;
        qv::AddSubscriber(set.DispatcherAt(0), &gone, token);
      },
      MarkOf([&set] { return SetText(set); }));
}

void KeepReportsAndTrace() {
  qvtest::KeepInstalled(
      "SetReportSink", qv::InstalledReportSink, qv::SetReportSink,
      [] {
        // Not a gone one: a line the program reports before the test ends must not crash.
        class TSilentSink final : public qv::IReportSink {
          void StatusMessage(int, const std::string&) override {}
          void LogLine(int, const std::string&, bool, bool) override {}
          void ConnectionState(std::uint32_t, const std::string&) override {}
        };
        static TSilentSink left;
        qv::SetReportSink(&left);
      },
      [](qv::IReportSink* s) { return s; });
  // A test that opens the trace in a folder of its own, deleted after it, leaves no later
  // line writing there (nor making the folder again).
  KeepState(
      "SetTraceTarget", []() -> TRestore { return [saved = qv::CurrentTraceTarget()] { qv::SetTraceTarget(saved); }; },
      [](const fs::path& scratch) { qv::OpenTrace((scratch / "trace").string(), 1); },
      MarkOf([] { return std::pair(qv::CurrentTraceTarget().File, qv::CurrentTraceTarget().Dir); }));
  qvtest::KeepInstalledFunction("SetTraceFailureHandler", qv::InstalledTraceFailureHandler,
                                qv::SetTraceFailureHandler, [](const std::string&) {});
  // A test starts with the limits a program starts with.
  static const fs::path once = "/probe/levels.txt";
  KeepState(
      "TraceFileOnce",
      []() -> TRestore {
        qv::ResetTraceFileOnce();
        return [] {};
      },
      [](const fs::path&) { qv::TraceFileOnce("StateKeeperProbe", once, "traced once"); },
      // Asked once the probe's file was traced (after the change, or after the check here).
      [] { return [] { return qv::TraceFileOnce("StateKeeperProbe", once, "traced once"); }; });
  KeepState(
      "TradeStepTraces",
      []() -> TRestore {
        qv::ResetTradeStepTraces();
        return [] {};
      },
      [](const fs::path&) {
        qv::TSubscribeItems set;
        set.BlockRT.resize(1);
        set.BlockBA.resize(1);
        set.Steps.resize(1);
        set.Symbols.resize(1);
        set.Dispatchers.push_back(std::make_unique<qv::TDispatchData>());
        qv::ApplyTradeVolume(set, 0, -1, false);  // a volume no market reaches
      },
      [] { return [] { return qv::TradeStepTracesCounted() == 0; }; });
  // What the trade step holds back for instruments without a slot, as at the program's start.
  KeepState(
      "TradeStepMemory",
      []() -> TRestore {
        qv::ResetTradeStepMemory();
        return [] { qv::ResetTradeStepMemory(); };
      },
      [](const fs::path& scratch) {
        const std::string folder = qv::AppPath;
        qv::AppPath = scratch.string() + "/";
        qv::TTradeStep step;
        step.Level.Refused.Refuse(1000);
        qv::RememberTradeStep("PROBE", step);
        qv::AppPath = folder;
      },
      [] { return [] { return qv::TradeStepKept() == 0; }; });
  qvtest::KeepInstalledFunction("SetStoredTradeQuestion", qv::InstalledStoredTradeQuestion,
                                qv::SetStoredTradeQuestion,
                                [](const std::string&, std::vector<qv::TStoredTradeKey>, std::function<void(qv::TStoreAnswer)>) {});
  qvtest::KeepInstalledFunction("SetStepMemoryFailureHandler", qv::InstalledStepMemoryFailureHandler,
                                qv::SetStepMemoryFailureHandler, [](const std::string&) {});
}

const bool kept = [] {
  KeepGlobals();
  KeepServerLists();
  qvtest::KeepVariable(
      "SelectedGraph", qv::SelectedGraph, [](qv::TSelectedGraph& g) { g.SymbolIndex += 7; },
      [](const qv::TSelectedGraph& g) { return g.SymbolIndex; });
  KeepSymbolMaster();
  KeepStoreAndSources();
  KeepSubscriptionSet("RTItems", qv::RTItems, qv::ResetRTItems, qv::SubscribeSymbol);
  KeepSubscriptionSet("OfflineItems", qv::OfflineItems, qv::ResetOfflineItems, qv::SubscribeSymbolOffline);
  KeepReportsAndTrace();
  return true;
}();

}  // namespace
