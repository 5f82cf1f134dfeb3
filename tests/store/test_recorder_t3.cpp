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
#include <vector>

#include <unistd.h>

#include "core/TempAppPath.h"
#include "support/TestDatabase.h"
#include "app/Globals.h"
#include "db/Connection.h"
#include "db/Result.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "peers/t3/T3LineServer.h"
#include "sources/TCommonDataClass.h"
#include "support/TFakeDesktopWindows.h"
#include "sources/TIWClass.h"
#include "sources/WindowSearches.h"
#include "store/TRecorder.h"
#include "support/TestFiles.h"
#include "util/Trace.h"
#include "support/EventLoop.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

TRecSymbol Recorded(const std::string& code, std::uint8_t req, Volume blockTrade = 1000000) {
  TRecSymbol s;
  s.CodDB = code;
  s.LinkWeBank = "IW." + code;
  s.ReqToIB = req;
  s.BlockTrade = blockTrade;
  s.BarreTT = 10;
  s.BarreA = 20;
  s.BarreB = 50;
  s.SessionOpen = 0;
  s.SessionClose = 1;
  return s;
}

// Runs the IW source in recorder mode against the line server, with FIB recorded and
// ENI not, sends the lines to FIB once the store is registered, and waits until FIB's
// cumulative volume is finalCum and every row is written.
void RecordFromT3(qvtest::TestDatabase& db, const std::vector<std::string>& lines, Volume finalCum,
                  Volume blockTrade = 1000000) {
  static int argc = 1;
  static char name[] = "test_recorder_t3";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);

  peers::TT3LineServer server;
  ProgramMode = TProgramMode::Recorder;
  BlockTradeBands.clear();
  ClearSymbolMaster();
  SymbolMaster.push_back(Recorded("FIB", 1, blockTrade));
  SymbolMaster.push_back(Recorded("ENI", 0));  // not recorded: never requested
  ActiveSource = TActiveSource::None;
  auto desktop = std::make_shared<TFakeDesktopWindows>();
  desktop->Add("IW Bank - T3 Open Client 4.2");
  SetDesktopWindows(desktop);
  CurProfile.T3_Ip = "127.0.0.1";
  CurProfile.T3_TCPPort = server.Port();
  CurProfile.T3_OpenText = "T3 Open Client";
  {
    TRecorder rec(db.Settings());
    SetRegisterStoreHook([&] { rec.RegisterStore(); });
    auto source = std::make_unique<TIWClass>();
    IWSource = source.get();
    ConnectT3Open(true);
    ASSERT_TRUE(qvtest::WaitFor([] { return ActiveSource == TActiveSource::IWT3Open; }));
    ASSERT_TRUE(server.WaitForSubscription("IW.FIB", 5000));
    ASSERT_EQ(RTItems.Count, 1);
    rec.RegisterStore();  // a second registration changes nothing
    EXPECT_EQ(rec.Registrations().size(), 1u);

    ASSERT_TRUE(server.SendLines("IW.FIB", lines));
    ASSERT_TRUE(qvtest::WaitFor([&] { return RTItems.BlockRT[0].CumVolume == finalCum; }, 30000));
    ASSERT_TRUE(rec.Queue().WaitIdle(60s));
    source->Disconnect();
    source.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetRegisterStoreHook(nullptr);  // rec ends here
  }
}

TEST(RecorderFromT3, EveryPushedTradeIsStoredOnce) {
  QV_REQUIRE_DB(db);
  constexpr int Trades = 2000;
  std::vector<std::string> lines;
  for (int i = 1; i <= Trades; ++i)
    lines.push_back("IW.FIB|" + std::to_string(20001 + i % 7) + "|" + std::to_string(20000 + i % 7) + "|" +
                    std::to_string(20000 + i % 7) + "|" + std::to_string(i * 3));
  RecordFromT3(*db, lines, Trades * 3);

  // The first line of a run only sets the quotes; every later trade is one tick row.
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME WHERE Tipo = 2"), Trades - 1);
  EXPECT_EQ(db->Number("SELECT COUNT(DISTINCT Volume) FROM REALTIME WHERE Tipo = 2"), Trades - 1);
  EXPECT_GT(db->Number("SELECT COUNT(*) FROM REALTIME WHERE Tipo IN (0, 1) AND Volume = 0"), 0);
  EXPECT_GT(db->Number("SELECT COUNT(*) FROM barrett"), 500);
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME WHERE CodIB <> 'FIB'"), 0);
}

// What no exchange sends: a volume past any market's is refused where it is read, and a
// rise that would fill millions of bars is refused by the source step (traced): neither
// the ticks nor the bars ever see it, and the trades on top of it are stored at the day's
// volume without it.
TEST(RecorderFromT3, ImpossibleJumpsMakeNoFloodOfBars) {
  QV_REQUIRE_DB(db);
  TraceDir = qvtest::OwnFolder() + "QVTrace";
  OpenTrace();
  const std::vector<std::string> lines = {"IW.FIB|20001|20000||",  // the first line of a run: quotes only
                                          "IW.FIB|||20000|100",
                                          "IW.FIB|||20000|9000000000000000000",
                                          "IW.FIB|||20001|500000100",
                                          "IW.FIB|||20002|500000125"};
  RecordFromT3(*db, lines, 125, 1000000000000);  // no block trade: the jump is past one trade only
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME WHERE Tipo = 2"), 2);
  EXPECT_EQ(db->Number("SELECT MAX(Volume) FROM REALTIME WHERE Tipo = 2"), 125);
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME WHERE Tipo = 2 AND Prezzo = 20001"), 0);
  // The trade of 25 closes the one bar it reaches, without the refused record's price.
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM barrett"), 1);
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM barrett WHERE OP = 20000 AND HI = 20002 AND LO = 20000 AND CL = 20002"), 1);
  const std::string trace = qvtest::ReadFile(TraceFilePath());
  EXPECT_NE(trace.find("ApplyTradeVolume : FIB : salto del volume da 100 a 500000100 rifiutato (oltre il volume di uno scambio)"),
            std::string::npos)
      << trace;
  EXPECT_NE(trace.find("riga ignorata (volume fuori dai limiti '9000000000000000000')"), std::string::npos);
}

// The line gives no size: a trade's own comes from the source's volume as the step last saw it,
// during a hold too. A trade of 10 on top of a first print keeps its 10 contracts when the
// record that undoes the print places it as the day's first trade; the correcting record, whose
// own size no level tells, counts one contract.
TEST(RecorderFromT3, ATradeOnTopOfAFirstPrintKeepsItsOwnSize) {
  QV_REQUIRE_DB(db);
  const std::vector<std::string> lines = {"IW.FIB|20001|20000||",  // the first line of a run: quotes only
                                          "IW.FIB|||100|1000",       "IW.FIB|||100.25|1050",
                                          "IW.FIB|||100.25|0",       "IW.FIB|||777.75|500008",
                                          "IW.FIB|||100.75|500018",  "IW.FIB|||101|27",
                                          "IW.FIB|||101.25|37"};
  RecordFromT3(*db, lines, 37);
  db::Connection c;
  c.Open(db->Settings());
  db::Statement st = c.Prepare("SELECT Volume, Prezzo, VolPrima, Primo FROM REALTIME WHERE Tipo = 2 ORDER BY Id");
  db::Result r = st.Query();
  std::vector<std::string> rows;
  while (r.Next()) rows.push_back(r.Text(0) + " @" + r.Text(1) + " from " + r.Text(2) + (r.Int(3) ? " first" : ""));
  EXPECT_EQ(rows, (std::vector<std::string>{"1000 @100 from 999 first", "1050 @100.25 from 1000", "26 @100.75 from 16 first",
                                            "27 @101 from 26", "37 @101.25 from 27"}));
}

}  // namespace
}  // namespace qv
