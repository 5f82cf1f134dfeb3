// The Interactive Brokers adapter against the scripted workstation on 127.0.0.1.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "SourceTestKit.h"
#include "dispatch/SubscriptionsReset.h"
#include "app/Globals.h"
#include "peers/tws/TwsScriptedServer.h"
#include "support/TFakeDesktopWindows.h"
#include "sources/TErrorFlood.h"
#include "sources/TIBClass.h"
#include "sources/WindowSearches.h"
#include "support/EventLoop.h"
#include "support/TestFiles.h"
#include "support/TimeBudget.h"
#include "util/Trace.h"

using namespace qv;
using namespace qv::tws;
using qvtest::Fields;
using qvtest::TwsBar;
using qvtest::TwsScriptedServer;

using qvtest::WaitFor;
using qvtest::ReadFile;

namespace {

// Each test gets a fresh temporary download folder, a scripted workstation whose port the profile
// points at, a hand-moved clock, a recording sink and a new adapter; the counters record
// ReconnectAll, subscription resets and connection state changes.
class IBClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    // The prompt answers that a connect starts must not reach a real display.
    SetDesktopWindows(std::make_shared<TFakeDesktopWindows>());
    DownloadDir = tmp.path().toStdString() + "/";
    ProgramMode = TProgramMode::Client;
    // Tests check this flag: a client connect clears it, recorder mode leaves it set.
    FirstIBConnection = true;
    ActiveSource = TActiveSource::None;
    CurProfile = TProfileRec{};
    CurProfile.IB_Ip = "127.0.0.1";
    CurProfile.IB_Port = server.Port();
    TRecSymbol jpy = test::MakeSymbol("JPY");
    // Slots as used below: ES is 0, FDAX is 1, JPY is 2.
    test::SetMaster({test::MakeSymbol("ES", 50), test::MakeSymbol("FDAX", 50), jpy}, TActiveSource::None);
    // ES's contract fields; they reappear in the market data request checked in
    // OneMarketDataRequestPerSubscribedSymbol.
    SymbolMaster[0].MercIB = "CME";
    SymbolMaster[0].ScadIB = "202612";
    SymbolMaster[0].CurIB = "USD";
    SymbolMaster[0].Multiplier = "50";
    SymbolMaster[0].SecIB = 2;
    ib = std::make_unique<TIBClass>(&clock);
    // The client id shows in the panel as "IB[7]".
    ib->Socket().ClientID = 7;
    QObject::connect(ib.get(), &TIBClass::ReconnectAll, [this] { ++reconnects; });
    // ib.get() is the context object, so the lambda is disconnected from the global reset signal
    // when the adapter is destroyed.
    QObject::connect(&SubscriptionsReset(), &TSubscriptionsReset::Reset, ib.get(), [this] { ++resets; });
    QObject::connect(ib.get(), &TCommonDataClass::SourceStateChanged, [this](bool c) { states.push_back(c); });
  }
  void TearDown() override { ib.reset(); }
  // False when the socket is not ready within WaitFor's time.
  bool Connect() {
    ib->SetIBConnection(true);
    return WaitFor([&] { return ib->Socket().State() == twsReady; });
  }
  // Subscribes slot i as a chart does: the slot asks the workstation for the symbol.
  void ChartSubscribes(std::int32_t i, IDispatcher& sub) {
    // SubscribeSymbol asks the workstation for the symbol; AddSubscriber then attaches the
    // recording subscriber to the slot's dispatcher.
    SubscribeSymbol(i);
    std::string token;
    AddSubscriber(RTItems.DispatcherAt(i), &sub, token);
  }

  // First member, so the application exists before the server, clock and adapter are built.
  QCoreApplication& app = test::App();
  QTemporaryDir tmp;
  test::TFakeClock clock;
  test::TRecordingSink sink;
  TwsScriptedServer server;
  std::unique_ptr<TIBClass> ib;
  int reconnects = 0;
  int resets = 0;
  std::vector<bool> states;
};

TEST_F(IBClassTest, ConnectingThenReadyShowsPanelLogAndActiveSource) {
  // ActiveSource stays None until the socket is ready: the connect is asynchronous.
  ib->SetIBConnection(true);
  EXPECT_EQ(ActiveSource, TActiveSource::None);
  ASSERT_TRUE(WaitFor([&] { return ib->Socket().State() == twsReady; }));
  EXPECT_EQ(ActiveSource, TActiveSource::IB);
  // Two panel entries for one connect: yellow while connecting, lime once ready, both showing the
  // client id.
  ASSERT_EQ(sink.Panel.size(), 2u);
  EXPECT_EQ(sink.Panel[0].Text, "IB[7]");
  EXPECT_EQ(static_cast<std::uint32_t>(sink.Panel[0].Kind), clYellow);
  EXPECT_EQ(sink.Panel[1].Text, "IB[7]");
  EXPECT_EQ(static_cast<std::uint32_t>(sink.Panel[1].Kind), clLime);
  ASSERT_EQ(sink.Log.size(), 2u);
  // The clock never moves here, so both log lines carry the same stamp.
  const std::string stamp = FormatDateTime(FmtDateTimeMilli, clock.Now());
  EXPECT_EQ(sink.Log[0].Text, stamp + " : Conn. con TWS in corso...");
  EXPECT_EQ(sink.Log[0].Kind, 3);
  EXPECT_EQ(sink.Log[1].Text, stamp + " : Conn. con TWS riuscita...");
  EXPECT_EQ(sink.Log[1].Kind, 1);
  EXPECT_EQ(states, (std::vector<bool>{false, true}));
  EXPECT_TRUE(ib->WatchdogTimer()->isActive());
  EXPECT_FALSE(FirstIBConnection);
  EXPECT_EQ(reconnects, 0);
  // A client connect resets the subscription set once; recorder mode does not (see
  // RecorderModeArmsTheResubscribeInsteadOfThePanel).
  EXPECT_EQ(resets, 1);  // the live set was reset: the charts subscribe again
}

TEST_F(IBClassTest, RefusedConnectionLogsFailure) {
  // With no listener the connect is refused, the socket ends failed and the panel turns red with
  // "---".
  server.StopListening();
  ib->SetIBConnection(true);
  ASSERT_TRUE(WaitFor([&] { return ib->Socket().State() == twsFailed; }));
  EXPECT_EQ(ActiveSource, TActiveSource::None);
  EXPECT_TRUE(sink.LogContains(" : Conn. con TWS fallita."));
  EXPECT_EQ(sink.Panel.back().Text, "---");
  EXPECT_EQ(static_cast<std::uint32_t>(sink.Panel.back().Kind), clRed);
  EXPECT_FALSE(ib->WatchdogTimer()->isActive());
}

TEST_F(IBClassTest, OneMarketDataRequestPerSubscribedSymbol) {
  ASSERT_TRUE(Connect());
  test::TRecordingSubscriber a, b;
  ChartSubscribes(0, a);
  ChartSubscribes(2, b);
  // A second subscriber on slot 0 reuses the first request, so only slots 0 and 2 are requested.
  ChartSubscribes(0, b);  // a second chart on ES: no second request
  ASSERT_TRUE(WaitFor([&] { return server.ReceivedWithId(1).size() == 2; }));
  // Extra event processing after reaching two, so a wrong third request would have time to arrive
  // before the count is checked.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  const auto req = server.ReceivedWithId(1);
  ASSERT_EQ(req.size(), 2u);
  // Field 2 is the slot number: 0 for ES, 2 for JPY.
  EXPECT_EQ(req[0][2], "0");
  EXPECT_EQ(req[0][4], "ES");
  EXPECT_EQ(req[0][5], "FUT");
  EXPECT_EQ(req[0][6], "202612");
  EXPECT_EQ(req[0][9], "50");
  EXPECT_EQ(req[0][10], "CME");
  EXPECT_EQ(req[0][12], "USD");
  EXPECT_EQ(req[0][16], "233");
  EXPECT_EQ(req[1][2], "2");
  EXPECT_EQ(req[1][4], "JPY");
}

TEST_F(IBClassTest, TicksBecomeQuotesAndTrades) {
  ASSERT_TRUE(Connect());
  test::TRecordingSubscriber sub;
  ChartSubscribes(0, sub);
  // A size tick and a volume string before any last price are dropped; only ticks after ttLast
  // count.
  server.TickSize(0, ttLastSize, 4);  // before any last price: nothing changes
  server.TickString(0, ttRtVolume, "4530.5;4;1765540000000;12040;4530;true");
  server.TickPrice(0, ttBid, 4530.25);
  server.TickPrice(0, ttAsk, 4530.5);
  server.TickPrice(0, ttLast, 4530.5);
  server.TickPrice(0, ttHigh, 4540);
  server.TickPrice(0, ttLow, 4500);
  server.TickSize(0, ttBidSize, 12);
  server.TickSize(0, ttLastSize, 4);
  // In these strings the fourth field is the cumulative volume: 12040 then 12050, so the second
  // trade is 10 contracts.
  server.TickString(0, ttRtVolume, "4530.5;4;1765540000000;12040;4530;true");
  server.TickString(0, ttRtVolume, "4530.5;10;1765540000100;12050;4530.1;false");
  // A total that is not a number adds no trade, so exactly two trades arrive.
  server.TickString(0, ttRtVolume, "4530.5;1;1765540000200;total;4530.1;false");  // not a number
  server.TickPrice(0, ttBid, 0);                                                   // ignored
  ASSERT_TRUE(WaitFor([&] { return sub.Trades.size() == 2; }));
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  // Two quotes, one from the bid and one from the ask; the zero bid adds none.
  ASSERT_EQ(sub.Quotes.size(), 2u);
  EXPECT_DOUBLE_EQ(sub.Quotes[0].Bid, 4530.25);
  EXPECT_DOUBLE_EQ(sub.Quotes[1].Ask, 4530.5);
  ASSERT_EQ(sub.Trades.size(), 2u);
  EXPECT_EQ(sub.Trades[0].TradeSize, 4);  // first trade: the last size
  EXPECT_EQ(sub.Trades[0].CumVolume, 12040);
  EXPECT_EQ(sub.Trades[1].TradeSize, 10);
  EXPECT_DOUBLE_EQ(sub.Trades[1].Last, 4530.5);
  EXPECT_EQ(sub.Trades[1].PrevCumVolume, 12040);
  const TBlockRT& rt = RTItems.BlockRT[0];
  EXPECT_DOUBLE_EQ(rt.High, 4540);
  EXPECT_DOUBLE_EQ(rt.Low, 4500);
  EXPECT_EQ(RTItems.BlockBA[0].BidSize, 12);
  EXPECT_DOUBLE_EQ(RTItems.BlockBA[0].Bid, 4530.25);
}

// Whatever the time between a first trade the step holds and the record that judges it, the
// program's watchdog releases nothing: the print that record shows is no trade anywhere, and
// the price the workstation gave for the next trade before its volume is the price that trade
// is dispatched and stored at.
TEST_F(IBClassTest, TheWatchdogReleasesNoHeldFirstTradeAndLeavesTheNextPriceAsItCame) {
  ResetRTItems();
  test::TRecordingSubscriber sub;
  test::Subscribe(0, sub);  // ES: one trade at most 1,000,000 contracts
  // Each step moves the clock one second and runs the watchdog once, as the one-second timer
  // would.
  const auto watchdog = [&](int seconds) {
    for (int i = 0; i < seconds; ++i) {
      clock.AdvanceMs(1000);
      ib->OnWatchdogTimer();
    }
  };
  ib->TickPriceReceived(0, ttLast, 777.75);
  // The first trade is held: 30 watchdog seconds later nothing has been dispatched.
  ib->TickStringReceived(0, ttRtVolume, "777.75;8;0;1500008;777.75;false");
  watchdog(30);
  EXPECT_TRUE(sub.Trades.empty()) << "the watchdog released a held first trade";
  ib->TickPriceReceived(0, ttLast, 101.5);  // the next trade's price, its volume later
  watchdog(30);
  ib->TickSizeReceived(0, ttLastSize, 17);
  // The next volume string gives total 17 at price 101.5, the price given before it, not the held
  // 777.75.
  ib->TickStringReceived(0, ttRtVolume, "101.5;17;0;17;101.5;false");
  watchdog(30);
  ib->TickPriceReceived(0, ttLast, 101.75);
  ib->TickSizeReceived(0, ttLastSize, 10);
  // Total 27 after 17 gives a 10-contract trade at 101.75.
  ib->TickStringReceived(0, ttRtVolume, "101.75;10;0;27;101.75;false");
  ASSERT_EQ(sub.Trades.size(), 2u);
  EXPECT_EQ(sub.Trades[0].CumVolume, 17);
  EXPECT_DOUBLE_EQ(sub.Trades[0].Last, 101.5);
  EXPECT_EQ(sub.Trades[0].TradeSize, 17);
  EXPECT_EQ(sub.Trades[1].CumVolume, 27);
  EXPECT_DOUBLE_EQ(sub.Trades[1].Last, 101.75);
  EXPECT_EQ(sub.Trades[1].TradeSize, 10);
}

TEST_F(IBClassTest, SizeTickBeforeLastPriceChangesNothing) {
  ResetRTItems();
  test::TRecordingSubscriber sub;
  test::Subscribe(1, sub);
  clock.AdvanceMs(1000);
  ib->TickSizeReceived(1, ttLastSize, 9);
  // With no last price on slot 1 nothing is stored, yet the tick still counts as data:
  // LastDataTime moves to the clock.
  ib->TickStringReceived(1, ttRtVolume, "1;1;1;100;1;true");
  EXPECT_EQ(RTItems.BlockRT[1].Time, 0.0);
  EXPECT_EQ(RTItems.BlockRT[1].LastSize, 0);
  EXPECT_TRUE(sub.Trades.empty());
  EXPECT_DOUBLE_EQ(ib->LastDataTime.load(), clock.Now());
}

TEST_F(IBClassTest, JpyPricesAreInverted) {
  ResetRTItems();
  test::TRecordingSubscriber sub;
  test::Subscribe(2, sub);
  ib->TickPriceReceived(2, ttBid, 0.0095);
  ASSERT_EQ(sub.Quotes.size(), 1u);
  // 1 / 0.0095 = 105.263…, stored as 105.26.
  EXPECT_DOUBLE_EQ(sub.Quotes[0].Bid, 105.26);
  ib->TickPriceReceived(2, ttAsk, 0);
  EXPECT_EQ(sub.Quotes.size(), 1u);
  // An out-of-range slot must be ignored without touching any subscriber.
  ib->TickPriceReceived(99, ttBid, 1);  // no such slot
}

// What no workstation should send: numbers no market reaches are refused and traced, and
// the ticks after them are read as if those had never come.
TEST_F(IBClassTest, TicksBeyondAnyMarketAreRefused) {
  // The trace goes to the temporary folder so the test can read back the refused values.
  TraceDir = tmp.path().toStdString();
  OpenTrace();
  ASSERT_TRUE(Connect());
  test::TRecordingSubscriber sub;
  ChartSubscribes(0, sub);
  server.TickPrice(0, ttLast, 4530.5);
  server.TickSize(0, ttLastSize, 4);
  server.TickString(0, ttRtVolume, "4530.5;4;1765540000000;12040;4530;true");
  // Each of these prices, including the subnormal 4e-320 and 2e9, is refused both as bid and as
  // last, so no quote is dispatched.
  for (double p : {1e308, 1e-300, 4e-320, 2e9}) {
    server.TickPrice(0, ttBid, p);
    server.TickPrice(0, ttLast, p);
  }
  server.TickSize(0, ttLastSize, 1e300);
  // Totals 9e18, 1000000000000001, -5 and 1e300 are refused, and the following good total 12050 is
  // measured from 12040.
  for (const char* total : {"9000000000000000000", "1000000000000001", "-5", "1e300"})
    server.TickString(0, ttRtVolume, std::string("4530.5;1;1765540000100;") + total + ";4530;true");
  server.TickString(0, ttRtVolume, "4530.5;10;1765540000200;12050;4530.1;false");
  ASSERT_TRUE(WaitFor([&] { return sub.Trades.size() == 2; }));
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(sub.Quotes.empty());
  ASSERT_EQ(sub.Trades.size(), 2u);
  // The refused last prices left the stored price at 4530.5, and the refused 1e300 size left
  // LastSize at 4.
  EXPECT_DOUBLE_EQ(sub.Trades[1].Last, 4530.5);
  EXPECT_EQ(sub.Trades[1].CumVolume, 12050);
  EXPECT_EQ(sub.Trades[1].TradeSize, 10);
  EXPECT_EQ(sub.Trades[1].VolumeCorrection, 0);
  EXPECT_EQ(RTItems.BlockRT[0].LastSize, 4);
  const std::string trace = ReadFile(TraceFilePath());
  EXPECT_NE(trace.find("TIBClass.TickPriceReceived : prezzo fuori dai limiti di mercato (1e+308) per 0"),
            std::string::npos)
      << trace;
  EXPECT_NE(trace.find("TIBClass.TickSizeReceived : quantità fuori dai limiti di mercato (1e+300)"), std::string::npos);
  EXPECT_NE(trace.find("TIBClass.TickStringReceived : volume fuori dai limiti di mercato (9e+18)"), std::string::npos);
  EXPECT_NE(trace.find("TIBClass.TickStringReceived : volume fuori dai limiti di mercato (-5)"), std::string::npos);
}

// A burst of ticks to a subscriber as slow as a busy chart: the frames are decoded in
// slices, so the window's timers and paints still run every few milliseconds.
TEST_F(IBClassTest, ABurstOfTicksLeavesTheWindowResponsive) {
  ASSERT_TRUE(Connect());
  test::TCostlySubscriber sub;
  ChartSubscribes(0, sub);
  constexpr int kTicks = 20000;
  // One price frame, then kTicks volume frames whose total rises by one each time, so each frame
  // is a one-contract trade.
  std::string burst = TwsScriptedServer::Frame({"1", "6", "0", "4", "4530.5", "1", "0"});
  for (int k = 1; k <= kTicks; ++k)
    burst += TwsScriptedServer::Frame({"46", "6", "0", "48", "4530.5;1;1765540000000;" + std::to_string(k) + ";4530;false"});
  // The send takes the test's own (GUI) thread: only what comes after it is measured.
  server.SendRaw(burst);
  // Measures the longest gap between event-loop passes from here until the subscriber has every
  // trade.
  qvtest::LongestPause pause;
  ASSERT_TRUE(qvtest::RunUntil([&] { return sub.Trades == kTicks; }, 30000));
  const qint64 longest = pause.Ms();
  std::cout << "longest GUI pause under a burst of " << kTicks << " workstation ticks: " << longest << " ms\n";
  // Several seconds without the change; a loaded machine adds its own delays.
  EXPECT_LT(longest, qvtest::BudgetMs(250));
  EXPECT_TRUE(sub.InOrder);
}

TEST_F(IBClassTest, ErrorCodesGoToTheLog) {
  ASSERT_TRUE(Connect());
  const std::size_t before = sink.Log.size();
  // Error frames carry the id, the code and the text; the log line puts them in the order Code,
  // Message, TempID.
  server.Error(2, 200, "No security definition has been found for the request");
  server.Error(-1, 2104, "Market data farm connection is OK:usfarm");
  ASSERT_TRUE(WaitFor([&] { return sink.Log.size() == before + 2; }));
  const std::string stamp = FormatDateTime(FmtDateTimeMilli, clock.Now());
  EXPECT_EQ(sink.Log[before].Text,
            stamp + " Code:200 Message:No security definition has been found for the request TempID:2");
  EXPECT_EQ(sink.Log[before].Kind, 0);
  EXPECT_EQ(sink.Log[before + 1].Text, stamp + " Code:2104 Message:Market data farm connection is OK:usfarm TempID:-1");
  // Errors, even with a negative id, leave the source active.
  EXPECT_EQ(ActiveSource, TActiveSource::IB);
}

// A workstation flooding error messages (1,000 every 10 ms, one code over and over and
// ever new ones): a line per code and second, then one summing up the repeats; codes
// beyond the cap are summed up together. Every message is accounted for, and the window
// keeps running.
TEST_F(IBClassTest, AFloodOfErrorsIsCountedNotLoggedOneByOne) {
  ASSERT_TRUE(Connect());
  const std::size_t before = sink.Log.size();
  constexpr int kRounds = 30;
  constexpr int kPerRound = 1000;
  constexpr int kNewCodesPerRound = 10;
  int rounds = 0;
  QTimer flood;
  QObject::connect(&flood, &QTimer::timeout, [&] {
    std::string bytes;
    for (int k = 0; k < kPerRound; ++k) {
      // Per round: ten codes never seen before (10000 + rounds * 10 + k) and 990 frames of code
      // 2104; 30 rounds give 30000 messages and 300 new codes.
      const int code = k < kNewCodesPerRound ? 10000 + rounds * kNewCodesPerRound + k : 2104;
      bytes += TwsScriptedServer::Frame({"4", "2", "-1", std::to_string(code), "Market data farm is OK:usfarm"});
    }
    server.SendRaw(bytes);
    if (++rounds == kRounds) flood.stop();
  });
  qvtest::LongestPause pause;
  QElapsedTimer took;
  took.start();
  qint64 floodMs = 0;
  // Connected after the sender, so it runs after it on each timeout and sees rounds == kRounds
  // only on the last one, recording the flood's length.
  QObject::connect(&flood, &QTimer::timeout, [&] {
    if (rounds == kRounds) floodMs = took.elapsed();
  });
  flood.start(10);
  std::uint64_t accounted = 0;
  // A line with " Message:" is one message; summary lines add the number after " ripetuto altre "
  // (16 characters) or " altri " (7 characters).
  auto count = [&] {
    accounted = 0;
    for (std::size_t i = before; i < sink.Log.size(); ++i) {
      const std::string& t = sink.Log[i].Text;
      if (t.find(" Message:") != std::string::npos) {
        ++accounted;
      } else if (auto p = t.find(" ripetuto altre "); p != std::string::npos) {
        accounted += std::stoull(t.substr(p + 16));
      } else if (auto q = t.find(" altri "); q != std::string::npos) {
        accounted += std::stoull(t.substr(q + 7));
      }
    }
    return accounted == kRounds * kPerRound;
  };
  ASSERT_TRUE(qvtest::RunUntil(count, 10000)) << accounted;
  const std::size_t lines = sink.Log.size() - before;
  std::cout << "error flood of " << kRounds * kPerRound << " messages: " << lines << " log lines, longest GUI pause "
            << pause.Ms() << " ms\n";
  // Each second that the flood touched: at most the cap of lines, a summary of each, and
  // the summary of the codes beyond the cap.
  const auto seconds = static_cast<std::size_t>(floodMs / 1000 + 2);
  EXPECT_LE(lines, seconds * (2 * TErrorFlood::MaxCodesPerSecond + 1));
  // The first logged line is code 10000, with its text starting right after the stamp.
  EXPECT_EQ(sink.Log[before].Text.find(" Code:10000 Message:Market data farm is OK:usfarm TempID:-1"),
            FormatDateTime(FmtDateTimeMilli, clock.Now()).size());
  EXPECT_TRUE(sink.LogContains(" Code:2104 ripetuto altre "));
  EXPECT_TRUE(sink.LogContains(" messaggi di altri codici nell'ultimo secondo, l'ultimo: Market data farm"));
  EXPECT_EQ(ActiveSource, TActiveSource::IB);
}

TEST_F(IBClassTest, DroppedConnectionThenReconnectResubscribes) {
  ASSERT_TRUE(Connect());
  test::TRecordingSubscriber sub;
  ChartSubscribes(0, sub);
  ASSERT_TRUE(WaitFor([&] { return server.ReceivedWithId(1).size() == 1; }));
  // What the main window's re-subscription does for each open chart.
  QObject::connect(ib.get(), &TIBClass::ReconnectAll, [&] { ChartSubscribes(0, sub); });
  server.DropClient();
  ASSERT_TRUE(WaitFor([&] { return ib->Socket().State() == twsClosed; }));
  EXPECT_EQ(ActiveSource, TActiveSource::None);
  EXPECT_TRUE(sink.LogContains(" : Conn. con TWS chiusa!!"));
  EXPECT_EQ(sink.Panel.back().Text, "---");
  EXPECT_FALSE(ib->WatchdogTimer()->isActive());
  // The reconnect raises ReconnectAll once and the chart's new request reaches the server as the
  // second one.
  ASSERT_TRUE(Connect());
  EXPECT_EQ(reconnects, 1);
  ASSERT_TRUE(WaitFor([&] { return server.ReceivedWithId(1).size() == 2; }));
  server.TickPrice(0, ttLast, 10);
  server.TickString(0, ttRtVolume, "10;1;1;500;10;true");
  ASSERT_TRUE(WaitFor([&] { return sub.Trades.size() == 1; }));
  EXPECT_EQ(sub.Trades[0].CumVolume, 500);
  server.DropClient();
  ASSERT_TRUE(WaitFor([&] { return ib->Socket().State() == twsClosed; }));
  ASSERT_TRUE(Connect());
  EXPECT_EQ(reconnects, 2);  // every reconnection, not only the first
  // Three connects in all, each resetting the subscription set once.
  EXPECT_EQ(resets, 3);
}

TEST_F(IBClassTest, ConnectWhileConnectedKeepsActiveSourceAndDisconnectAlwaysDisconnects) {
  ASSERT_TRUE(Connect());
  // A second connect while ready opens no new connection and keeps the source active.
  ib->SetIBConnection(true);
  EXPECT_EQ(ActiveSource, TActiveSource::IB);
  EXPECT_EQ(server.Connections(), 1);
  ib->SetIBConnection(false);
  EXPECT_EQ(ib->Socket().State(), twsClosed);
  EXPECT_EQ(ActiveSource, TActiveSource::None);
  EXPECT_EQ(states.back(), false);
}

// In recorder mode a connect arms the one-shot resubscribe and leaves the panel, the
// first-connection flag and the subscription set alone.
TEST_F(IBClassTest, RecorderModeArmsTheResubscribeInsteadOfThePanel) {
  ProgramMode = TProgramMode::Recorder;
  ASSERT_TRUE(Connect());
  EXPECT_TRUE(ib->Connected);
  EXPECT_TRUE(ib->ResubscribeTimer()->isActive());
  EXPECT_TRUE(sink.Panel.empty());
  EXPECT_TRUE(FirstIBConnection);
  EXPECT_EQ(resets, 0);  // recorder mode keeps its set until the resubscribe
  // The resubscribe tick: every recorded symbol is requested again, the store registers.
  SymbolMaster[0].ReqToIB = 1;
  SymbolMaster[2].ReqToIB = 1;
  int registrations = 0, resubscribed = 0;
  SetRegisterStoreHook([&] { ++registrations; });
  QObject::connect(ib.get(), &TIBClass::Resubscribed, [&] { ++resubscribed; });
  const std::size_t before = server.ReceivedWithId(1).size();
  ib->OnResubscribeTimer();
  // Cleared so the hook, which captures a local, does not outlive this test.
  SetRegisterStoreHook(nullptr);
  EXPECT_EQ(registrations, 1);
  EXPECT_EQ(resubscribed, 1);
  // Slots 0 and 2 have ReqToIB set, so exactly two requests follow the resubscribe.
  ASSERT_TRUE(WaitFor([&] { return server.ReceivedWithId(1).size() == before + 2; }));
  EXPECT_EQ(server.ReceivedWithId(1)[before][2], "0");
  EXPECT_EQ(server.ReceivedWithId(1)[before + 1][2], "1");  // slots numbered from 0 in the rebuild
  EXPECT_EQ(server.ReceivedWithId(1)[before + 1][4], "JPY");
}

// The hour is read from "yyyymmdd  hh:mm:ss" with two spaces; a date alone, an empty string or a
// bad hour give -1.
TEST(IBBarHour, Table) {
  struct Case {
    const char* date;
    int hour;
  } cases[] = {{"20261210  22:00:00", 22}, {"20261210  08:05:00", 8}, {"20261210", -1}, {"", -1},
               {"20261210  xx:00:00", -1}};
  for (const auto& c : cases) EXPECT_EQ(TIBClass::BarHour(c.date), c.hour) << c.date;
}

class IBHistoryTest : public IBClassTest {
 protected:
  void SetUp() override {
    IBClassTest::SetUp();
    ProgramMode = TProgramMode::HistoryDownload;
    ib = std::make_unique<TIBClass>(&clock);  // the history handler is bound in mode 2 only
    SymbolMaster[1].LinkIB = "DAX";
    // Answers every history request with the same three bars: two five-minute bars and one dated
    // without a time.
    server.OnMessage = [this](const Fields& f) {
      // Only history requests are recorded; other messages get no reply.
      if (f.empty() || f[0] != "20") return;
      requests.push_back(f);
      const int id = std::stoi(f[1]);
      server.HistoricalData(id, "20261210 00:00:00", "20261211 23:00:00",
                            {{"20261210  21:55:00", 1.5, 2, 1, 1.75, 30, 1.6, 3},
                             {"20261210  22:00:00", 1.75, 2.5, 1.5, 2, 12, 1.9, 2},
                             {"20261211", 2, 3, 1, 2.25, 7, 2, 1}});
    };
    auto& o = ib->ReqHOptions;
    // Downloads go through the symbol indexes in order: slot 1 (FDAX, requested as "DAX") first,
    // then slot 0 (ES).
    o.SymbolIndexes = {1, 0};
    o.Position = 0;
    o.LastPosition = 1;
    o.EndTime = EncodeDateTime(2026, 12, 11, 23, 0, 0, 0);
    o.DurationAmount = 2;
    o.DurationUnit = 1;
    o.BarSizeSetting = 7;
    o.FileSuffix = "_5m";
  }
  std::vector<Fields> requests;
};

TEST_F(IBHistoryTest, DownloadsEverySymbolIntoItsFile) {
  ASSERT_TRUE(Connect());
  ib->RequestNextHistory();
  ASSERT_TRUE(WaitFor([&] { return sink.LogContains(" Fine Download Storico da IB"); }));
  ASSERT_EQ(requests.size(), 2u);
  // History request ids start at 1000 and rise by one for each symbol.
  EXPECT_EQ(requests[0][1], "1000");
  EXPECT_EQ(requests[1][1], "1001");
  EXPECT_EQ(requests[0][3], "DAX");
  EXPECT_EQ(requests[0][15], "20261211 23:00:00");
  // BarSizeSetting 7 is sent as "5 mins", and DurationAmount 2 with DurationUnit 1 as "2 D".
  EXPECT_EQ(requests[0][16], "5 mins");
  EXPECT_EQ(requests[0][17], "2 D");
  EXPECT_EQ(requests[0][18], "1");  // regular hours only
  EXPECT_EQ(requests[0][19], "TRADES");
  // File names join the end time, the symbol's IB code and the suffix.
  const std::string dax = DownloadDir + "2026121123000DAX_5m.txt";
  const std::string es = DownloadDir + "2026121123000ES_5m.txt";
  // DAX drops the bar of 22:00; the bar dated without a time is taken.
  EXPECT_EQ(ReadFile(dax),
            "DAX|2|20261210  21:55:00|1.5|2|1|1.75|30\r\n"
            "DAX|2|20261211|2|3|1|2.25|7\r\n");
  EXPECT_EQ(ReadFile(es),
            "ES|2|20261210  21:55:00|1.5|2|1|1.75|30\r\n"
            "ES|2|20261210  22:00:00|1.75|2.5|1.5|2|12\r\n"
            "ES|2|20261211|2|3|1|2.25|7\r\n");
  EXPECT_TRUE(sink.LogContains(" Salvato file per symbol : DAX"));
  EXPECT_TRUE(sink.LogContains(" Salvato file per symbol : ES"));
}

TEST_F(IBHistoryTest, DailyBarsKeepEveryHourAndStopAfterCurrentEnds) {
  // Daily bars keep the 22:00 bar, and StopAfterCurrent ends the run after the first symbol, so
  // one request only.
  ib->ReqHOptions.BarSizeSetting = 11;
  ib->ReqHOptions.FileSuffix = "_1d";
  ib->ReqHOptions.StopAfterCurrent = true;
  ASSERT_TRUE(Connect());
  ib->RequestNextHistory();
  ASSERT_TRUE(WaitFor([&] { return sink.LogContains(" Fine Download Storico da IB"); }));
  EXPECT_EQ(requests.size(), 1u);
  const std::string dax = ReadFile(DownloadDir + "2026121123000DAX_1d.txt");
  EXPECT_NE(dax.find("22:00:00"), std::string::npos);
}

TEST_F(IBHistoryTest, SymbolCodesCannotLeaveTheDownloadFolder) {
  // A code made of parent-folder steps still yields exactly one file, inside the temporary folder
  // and not hidden.
  SymbolMaster[1].LinkIB = "../../evil";
  ib->ReqHOptions.StopAfterCurrent = true;
  ASSERT_TRUE(Connect());
  ib->RequestNextHistory();
  ASSERT_TRUE(WaitFor([&] { return sink.LogContains(" Fine Download Storico da IB"); }));
  const QStringList files = QDir(tmp.path()).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  EXPECT_FALSE(files[0].startsWith("."));
}

}  // namespace
