// The state keepers checked (never part of the project's own test run; the checker runs
// this suite in order, in one process): the first test changes every piece of program
// state the keepers keep, as a test would, and fails before it could put anything back;
// the second finds each piece as the first found it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "DailyBarShell.h"
#include "DailyComparisonShell.h"
#include "FrameServices.h"
#include "FrameShell.h"
#include "LineChartShell.h"
#include "ProfileLayout.h"
#include "ServerSettings.h"
#include "TServerDownload.h"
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
#include "sources/TwsStartUp.h"
#include "sources/WindowSearches.h"
#include "store/TQVDatabase.h"
#include "support/GuiApp.h"
#include "support/TFakeDesktopWindows.h"
#include "util/CheckedFile.h"
#include "util/Trace.h"

namespace {

using TState = std::map<std::string, std::string>;

// Distinct addresses that stand for objects a failed test left behind; never dereferenced.
template <class T>
T* Gone(int k) {
  alignas(64) static char bytes[64 * 64];
  return reinterpret_cast<T*>(bytes + 64 * k);
}

std::string Text(const void* p) { return std::to_string(reinterpret_cast<std::uintptr_t>(p)); }
std::string Text(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}
std::string Text(bool v) { return v ? "true" : "false"; }
std::string Text(const qv::net::NetLimits& l) {
  return std::to_string(l.connectTimeout.count()) + " " + std::to_string(l.lowSpeedBytesPerSecond) + " " +
         std::to_string(l.lowSpeedTime.count()) + " " + std::to_string(l.maxBytes);
}
std::string Text(const qv::TSubscribeItems& set) {
  std::string t = std::to_string(set.Count) + " " + std::to_string(set.Items.size()) + " " +
                  std::to_string(set.BlockRT.size()) + " " + std::to_string(set.BlockBA.size()) + " " +
                  std::to_string(set.Symbols.size());
  for (const auto& d : set.Dispatchers) t += " " + Text(d.get()) + ":" + std::to_string(d ? d->Size() : 0);
  return t;
}

int requestsMade = 0;

// Every kept piece of state, by name, as text.
TState StateNow() {
  TState s;
  const std::map<std::string, std::string*> texts = {
      {"AppPath", &qv::AppPath}, {"SvrSettingsIni", &qv::SvrSettingsIni}, {"TraceDir", &qv::TraceDir},
      {"DownloadDir", &qv::DownloadDir}, {"WebBasePath", &qv::WebBasePath}, {"FirstParam", &qv::FirstParam},
      {"IBLinkPath", &qv::IBLinkPath}, {"IBUserName", &qv::IBUserName}, {"IBPassword", &qv::IBPassword},
      {"IBHost", &qv::IBHost}, {"IBJavaPath", &qv::IBJavaPath}, {"VisualTraderHost", &qv::VisualTraderHost},
      {"T3Host", &qv::T3Host}, {"T3WindowText", &qv::T3WindowText}, {"AccImagesUrl", &qv::AccImagesUrl}};
  for (const auto& [name, value] : texts) s[name] = *value;
  s["ProgramMode"] = std::to_string(static_cast<int>(qv::ProgramMode));
  s["ActiveSource"] = std::to_string(static_cast<int>(qv::ActiveSource));
  s["LanguageCode"] = std::to_string(qv::LanguageCode);
  s["SoundsEnabled"] = Text(qv::SoundsEnabled.load());
  s["ClosingDown"] = Text(qv::ClosingDown);
  s["SDIMode"] = Text(qv::SDIMode);
  s["SubscribedCount"] = std::to_string(qv::SubscribedCount);
  s["LastDate"] = Text(qv::LastDate);
  s["OfflineSymbolIndex"] = std::to_string(qv::OfflineSymbolIndex);
  s["CurProfile"] = qv::CurProfile.T3_OpenText;
  s["BlockTradeBands"] = std::to_string(qv::BlockTradeBands.size());
  s["AccumulateList"] = std::to_string(qv::AccumulateList.size());
  s["TbTFutureList"] = std::to_string(qv::TbTFutureList.size());
  s["SelectedGraph"] = std::to_string(qv::SelectedGraph.SymbolIndex);
  s["SymbolMaster"] = std::to_string(qv::SymbolMaster.size());
  s["IBPort"] = std::to_string(qv::IBPort);
  s["VisualTraderPort"] = std::to_string(qv::VisualTraderPort);
  s["T3TcpPort"] = std::to_string(qv::T3TcpPort);
  s["Store"] = Text(qv::Store);
  s["IBSource"] = Text(qv::IBSource);
  s["VisualTraderSource"] = Text(qv::VisualTraderSource);
  s["IWSource"] = Text(qv::IWSource);
  s["DesktopWindows"] = Text(qv::InstalledDesktopWindows().get());
  s["SourceWindowFound"] = Text(qv::SourceWindowFound);
  s["RTItems"] = Text(qv::RTItems);
  s["OfflineItems"] = Text(qv::OfflineItems);
  const int before = requestsMade;
  qv::RequestIBSymbol("ES", "CME", "", "USD", "", 0, 0, 0, 0);
  qv::RequestVisualTraderSymbol("ES");
  qv::RequestIWSymbol("ES");
  s["SourceRequests"] = std::to_string(requestsMade - before);
  const qv::TTraceTarget trace = qv::CurrentTraceTarget();
  s["TraceTarget.File"] = trace.File;
  s["TraceTarget.Dir"] = trace.Dir;
  s["ServerDownloadLimits"] = Text(qv::ServerDownloadLimits());
  s["FtpLimits"] = Text(qv::TfrmLivelli::FtpLimits());
  s["frmMain"] = Text(qv::frmMain);
  s["frmAbout"] = Text(qv::frmAbout);
  s["frmHelp"] = Text(qv::frmHelp);
  s["frmLogs"] = Text(qv::frmLogs);
  s["frmMarketNavigator"] = Text(qv::frmMarketNavigator);
  s["frmTabStatistic"] = Text(qv::frmTabStatistic);
  s["frmSelectGraphServer"] = Text(qv::frmSelectGraphServer);
  s["frmListToShow"] = Text(qv::frmListToShow);
  s["frmCliMax"] = Text(qv::frmCliMax);
  s["frmListDailySpread"] = Text(qv::frmListDailySpread);
  s["frmShowData"] = Text(qv::frmShowData.data());
  s["ProfileRestoreTimer"] = Text(qv::ProfileRestoreTimer);
  s["CloseWithoutAsking"] = Text(qv::CloseWithoutAsking);
  s["EngineServices"] = Text(qv::InstalledEngineServices().Trace);
  s["FrameShell"] = Text(qv::InstalledFrameShell());
  s["LoadEndHook"] = Text(static_cast<bool>(qv::InstalledLoadEndHook()));
  s["LineChartShell"] = Text(qv::InstalledLineChartShell());
  s["DailyBarShell"] = Text(qv::InstalledDailyBarShell());
  s["DailyComparisonShell"] = Text(qv::InstalledDailyComparisonShell());
  return s;
}

class TSilentDispatcher final : public qv::IDispatcher {
 public:
  void DispatchData(qv::TBlockRT&) override {}
  void DispatchBidAsk(qv::TBlockBA) override {}
  void DispatchOfflineData(qv::TBlockRT) override {}
};

std::filesystem::path ProbeFolder() {
  return std::filesystem::temp_directory_path() / ("qvprobe_" + std::to_string(::getpid()));
}

// A folder of its own, deleted when the test ends, as a test's temporary program folder.
class TTempFolder {
 public:
  TTempFolder() : path_(ProbeFolder()) { std::filesystem::create_directories(path_); }
  ~TTempFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TState found;
bool changed = false;
const std::filesystem::path OnceFile = "/probe/levels.txt";

void ChangeCore(const std::filesystem::path& traceFolder) {
  for (std::string* text : {&qv::AppPath, &qv::SvrSettingsIni, &qv::TraceDir, &qv::DownloadDir, &qv::WebBasePath,
                            &qv::FirstParam, &qv::IBLinkPath, &qv::IBUserName, &qv::IBPassword, &qv::IBHost,
                            &qv::AccImagesUrl})
    *text = "/probe";
  qv::ProgramMode = qv::TProgramMode::HistoryDownload;
  qv::LanguageCode = 2;
  qv::SoundsEnabled = !qv::SoundsEnabled;
  qv::ClosingDown = !qv::ClosingDown;
  qv::SDIMode = !qv::SDIMode;
  qv::SubscribedCount = 77;
  qv::LastDate = 12345;
  qv::OfflineSymbolIndex = 7;
  qv::CurProfile.T3_OpenText = "probe";
  qv::BlockTradeBands.push_back(1);
  qv::AccumulateList.push_back({"probe", "probe"});
  qv::TbTFutureList.push_back({"probe", 1});
  qv::SelectedGraph.SymbolIndex = 7;
  qv::IBPort = 7496;
  qv::Store = Gone<qv::TQVDatabase>(0);
  qv::IBSource = Gone<qv::TIBClass>(1);
  qv::VisualTraderSource = Gone<qv::TOpVClass>(2);
  qv::IWSource = Gone<qv::TIWClass>(3);
  qv::SetDesktopWindows(std::make_shared<qv::TFakeDesktopWindows>());
  qv::SourceWindowFound = !qv::SourceWindowFound;
  qv::SetIBSymbolRequest([](auto&&...) { ++requestsMade; });
  qv::SetVisualTraderSymbolRequest([](const std::string&) { ++requestsMade; });
  qv::SetIWSymbolRequest([](const std::string&) { ++requestsMade; });
  // Subscription sets with a live slot whose subscriber goes with the test.
  qv::TRecSymbol probe;
  probe.CodDB = "PROBE";
  qv::SymbolMaster.push_back(probe);
  qv::ActiveSource = qv::TActiveSource::IWT3Open;
  qv::ResetRTItems();
  qv::SubscribeSymbol(0);
  qv::ResetOfflineItems();
  qv::SubscribeSymbolOffline(0);
  static TSilentDispatcher gone;
  std::string token;
  qv::AddSubscriber(qv::RTItems.DispatcherAt(0), &gone, token);
  qv::AddSubscriber(qv::OfflineItems.DispatcherAt(0), &gone, token);
  qv::OpenTrace(traceFolder.string(), 1);
  EXPECT_TRUE(qv::TraceFileOnce("StateKeeperProbe", OnceFile, "traced once"));
}

void ChangeWindows() {
  qv::IBJavaPath = qv::VisualTraderHost = qv::T3Host = qv::T3WindowText = "probe";
  qv::VisualTraderPort = qv::T3TcpPort = 1;
  qv::net::NetLimits small;
  small.maxBytes = 1;
  qv::SetServerDownloadLimits(small);
  qv::TfrmLivelli::SetFtpLimits(small);
  qv::frmMain = Gone<qv::TfrmMain>(10);
  qv::frmAbout = Gone<qv::TfrmAbout>(11);
  qv::frmHelp = Gone<qv::TfrmHelp>(12);
  qv::frmLogs = Gone<qv::TfrmLogs>(13);
  qv::frmMarketNavigator = Gone<qv::TfrmMarketNavigator>(14);
  qv::frmTabStatistic = Gone<qv::TfrmTabStatistic>(15);
  qv::frmSelectGraphServer = Gone<qv::TfrmSelectGraphServer>(16);
  qv::frmListToShow = Gone<qv::TfrmListToShow>(17);
  qv::frmCliMax = Gone<qv::TfrmCliMax>(18);
  qv::frmListDailySpread = Gone<qv::TfrmListDailySpread>(19);
  qv::ProfileRestoreTimer = Gone<qv::TTimerClass>(20);
  qv::CloseWithoutAsking = !qv::CloseWithoutAsking;
  qv::DataWindow();  // made on first use, without a parent: no main window stands
  qv::EngineServices services;
  services.Trace = Gone<qv::ITraceSink>(21);
  qv::InstallEngineServices(services);
  qv::InstallFrameShell(Gone<qv::IFrameShell>(22));
  qv::SetLoadEndHook([] {});
  qv::InstallLineChartShell(Gone<qv::ILineChartShell>(23));
  qv::InstallDailyBarShell(Gone<qv::IDailyBarShell>(24));
  qv::InstallDailyComparisonShell(Gone<qv::IDailyComparisonShell>(25));
}

TEST(ProbeStateKept, AChangesEveryKeptStateAndFails) {
  qvtest::GuiApp();
  found = StateNow();
  TTempFolder folder;
  ChangeCore(folder.Path() / "trace");
  ChangeWindows();
  changed = true;
  const TState now = StateNow();
  for (const auto& [name, value] : found) EXPECT_NE(now.at(name), value) << name << " was not changed";
  FAIL() << "this test fails on purpose, leaving every change behind";
}

TEST(ProbeStateKept, BFindsEveryKeptStateBack) {
  ASSERT_TRUE(changed) << "the test that changes the state did not run first";
  const TState now = StateNow();
  for (const auto& [name, value] : found) EXPECT_EQ(now.at(name), value) << name << " was not put back";
  // The trace's folder is gone with its test and a trace line does not make it again.
  qv::WriteTrace("StateKeeperProbe: after the test");
  EXPECT_FALSE(std::filesystem::exists(ProbeFolder()));
  EXPECT_TRUE(qv::TraceFileOnce("StateKeeperProbe", OnceFile, "traced once")) << "TraceFileOnce's files forgotten";
}

}  // namespace
