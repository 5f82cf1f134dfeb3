// The recorder fed end to end from the scripted IW T3 Open line server: the source in
// recorder mode subscribes every recorded instrument, registers the store, and each
// pushed trade and quote ends up once in the database.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "RecTestDb.h"
#include "app/Globals.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "peers/t3/T3LineServer.h"
#include "sources/TCommonDataClass.h"
#include "sources/TFakeDesktopWindows.h"
#include "sources/TIWClass.h"
#include "sources/WindowSearches.h"
#include "store/TRecorder.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until pred holds or the time is up (test code only).
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TRecSymbol Recorded(const std::string& code, std::uint8_t req) {
  TRecSymbol s;
  s.CodDB = code;
  s.LinkWeBank = "IW." + code;
  s.ReqToIB = req;
  s.BlockTrade = 1000000;
  s.BarreTT = 10;
  s.BarreA = 20;
  s.BarreB = 50;
  s.SessionOpen = 0;
  s.SessionClose = 1;
  return s;
}

TEST(RecorderFromT3, EveryPushedTradeIsStoredOnce) {
  QV_REQUIRE_DB(db);
  static int argc = 1;
  static char name[] = "test_recorder_t3";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);

  peers::TT3LineServer server;
  const TProgramMode savedMode = ProgramMode;
  ProgramMode = TProgramMode::Recorder;
  BlockTradeBands.clear();
  ClearSymbolMaster();
  SymbolMaster.push_back(Recorded("FIB", 1));
  SymbolMaster.push_back(Recorded("ENI", 0));  // not recorded: never requested
  ActiveSource = TActiveSource::None;
  auto desktop = std::make_shared<TFakeDesktopWindows>();
  desktop->Add("IW Bank - T3 Open Client 4.2");
  SetDesktopWindows(desktop);
  CurProfile.T3_Ip = "127.0.0.1";
  CurProfile.T3_TCPPort = server.Port();
  CurProfile.T3_OpenText = "T3 Open Client";

  constexpr int Trades = 2000;
  {
    TRecorder rec(db->Settings());
    SetRegisterStoreHook([&] { rec.RegisterStore(); });
    auto source = std::make_unique<TIWClass>();
    IWSource = source.get();
    ConnectT3Open(true);
    ASSERT_TRUE(PumpUntil([] { return ActiveSource == TActiveSource::IWT3Open; }));
    ASSERT_TRUE(server.WaitForSubscription("IW.FIB", 5000));
    ASSERT_EQ(RTItems.Count, 1);
    rec.RegisterStore();  // a second registration changes nothing
    EXPECT_EQ(rec.Registrations().size(), 1u);

    std::vector<std::string> lines;
    for (int i = 1; i <= Trades; ++i)
      lines.push_back("IW.FIB|" + std::to_string(20001 + i % 7) + "|" + std::to_string(20000 + i % 7) + "|" +
                      std::to_string(20000 + i % 7) + "|" + std::to_string(i * 3));
    ASSERT_TRUE(server.SendLines("IW.FIB", lines));
    ASSERT_TRUE(PumpUntil([] { return RTItems.BlockRT[0].CumVolume == Trades * 3; }, 30000));
    ASSERT_TRUE(rec.Queue().WaitIdle(60s));
    source->Disconnect();
    IWSource = nullptr;
    source.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetRegisterStoreHook(nullptr);
  }
  SetDesktopWindows(nullptr);
  ActiveSource = TActiveSource::None;
  ProgramMode = savedMode;
  ResetRTItems();
  ClearSymbolMaster();

  // The first line of a run only sets the quotes; every later trade is one tick row.
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME WHERE Tipo = 2"), Trades - 1);
  EXPECT_EQ(db->Number("SELECT COUNT(DISTINCT Volume) FROM REALTIME WHERE Tipo = 2"), Trades - 1);
  EXPECT_GT(db->Number("SELECT COUNT(*) FROM REALTIME WHERE Tipo IN (0, 1) AND Volume = 0"), 0);
  EXPECT_GT(db->Number("SELECT COUNT(*) FROM barrett"), 500);
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME WHERE CodIB <> 'FIB'"), 0);
}

}  // namespace
}  // namespace qv
