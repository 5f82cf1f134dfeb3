// The IW T3 Open source over real TCP to the scripted line server: the connect gate of
// the platform window, the push lines, ordering per item, dropped connections, and
// closing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>
#include <atomic>

#include "SourceTestKit.h"
#include "dispatch/SubscriptionsReset.h"
#include "peers/t3/T3LineServer.h"
#include "support/TradeStepRestart.h"
#include "support/TFakeDesktopWindows.h"
#include "sources/TIWClass.h"
#include "sources/TIWSocket.h"
#include "sources/WindowSearches.h"
#include "util/Trace.h"
#include "support/EventLoop.h"
#include "support/TestFiles.h"
#include "support/TimeBudget.h"

namespace qv {
namespace {

using peers::TT3LineServer;
using test::TRecordingSubscriber;

// Fixture for every test here: SetUp sets up a client-mode program with four master symbols and a
// fake desktop showing a window whose title contains the profile's T3 text. It points the profile
// at the scripted server's port and creates the source, and TearDown destroys it again.
class IWSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::App();
    ProgramMode = TProgramMode::Client;
    BlockTradeBands.clear();
    test::SetMaster({test::MakeSymbol("ES", 100000), test::MakeSymbol("NQ", 100000), test::MakeSymbol("YM", 100000),
                     test::MakeSymbol("JPY", 100000)});
    // Slot 3 is the yen symbol; the yen test subscribes this slot and expects its prices inverted.
    SymbolMaster[3].LinkIB = "JPY";
    ActiveSource = TActiveSource::None;
    desktop = std::make_shared<TFakeDesktopWindows>();
    // The title contains the profile's T3_OpenText set below, so the connect gate finds a platform
    // window unless a test clears the list.
    desktop->Add("IW Bank - T3 Open Client 4.2");
    SetDesktopWindows(desktop);
    CurProfile.T3_Ip = "127.0.0.1";
    // The server listens on its own port, so the source connects to this process and not to a real
    // platform.
    CurProfile.T3_TCPPort = server.Port();
    CurProfile.T3_HTTPPort = 8080;
    CurProfile.T3_OpenText = "T3 Open Client";
    source = std::make_unique<TIWClass>();
    // Short reconnect backoff, 30 to 120 ms, keeps the dropped-connection tests within their
    // waits.
    source->ReaderSettings.MinBackoffMs = 30;
    source->ReaderSettings.MaxBackoffMs = 120;
    // The global adapter pointer; NewsOfAClosedConnectionIsDropped expects the source's
    // destruction to set it back to null.
    IWSource = source.get();
    // Counts Reset signals; a successful connect raises one, so tests can tell how many connects
    // went through.
    QObject::connect(&SubscriptionsReset(), &TSubscriptionsReset::Reset, source.get(), [this] { ++resets; });
  }
  void TearDown() override {
    // The source goes first and the deferred deletes are flushed after it, so objects it left to
    // deleteLater are gone before the next test's SetUp.
    source.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Connects the source and waits for the test connection to be up.
  void ConnectSource() {
    ConnectT3Open(true);
    // ConnectT3Open only starts the test connection; the source becomes active when that
    // connection is up, hence the wait.
    ASSERT_TRUE(qvtest::WaitFor([] { return ActiveSource == TActiveSource::IWT3Open; }));
  }
  // Subscribes master slot i as a chart does and waits for the item's subscribe line.
  void SubscribeChart(std::int32_t i, IDispatcher& sub) {
    SubscribeSymbol(i);
    std::string token;
    // The chart's dispatcher gets the subscriber, and the source then opens the item's own
    // connection, whose subscribe line the server waits for by the slot's LinkWeBank item.
    ASSERT_TRUE(AddSubscriber(RTItems.DispatcherAt(i), &sub, token));
    ASSERT_TRUE(server.WaitForSubscription(SymbolMaster[i].LinkWeBank, 5000));
  }
  // The first accepted line of a run only sets quotes: spend it on a plain quote.
  void SpendFirstLine(TRecordingSubscriber& sub, const std::string& item = "IW.ES") {
    // Fields follow the subscribe schema: item, ask, bid, last, volume. The line sets the ask to
    // 4530.25 and the bid to 4530.00, so both sides change and two quote records are awaited
    // before they are cleared.
    ASSERT_TRUE(server.SendLines(item, {item + "|4530.25|4530.00||"}));
    ASSERT_TRUE(qvtest::WaitFor([&] { return sub.Quotes.size() >= 2; }));
    sub.Quotes.clear();
  }
  // Sends a quote with a bid nobody used before and waits for it: everything sent before
  // on the same connection has been applied then. Returns that quote's record, whose
  // PrevBid and Ask are the quotes as they were before it.
  TBlockBA Flush(TRecordingSubscriber& sub, const std::string& item = "IW.ES", std::string bidText = "",
                 double bid = 0) {
    if (bidText.empty()) {
      // Each flush gets a bid no line uses: the first flush sends 7001, the second 7002, so the
      // wait below cannot be satisfied by an older quote.
      bid = 7000 + (++flushes);
      bidText = std::to_string(static_cast<int>(bid));
    }
    const std::size_t before = sub.Quotes.size();
    EXPECT_TRUE(server.SendLines(item, {item + "||" + bidText + "||"}));
    // Lines on one connection are applied in order, so once this bid shows up every earlier line
    // of the item has been dispatched.
    EXPECT_TRUE(qvtest::WaitFor([&] { return sub.Quotes.size() > before && sub.Quotes.back().Bid == bid; }));
    // The wait timed out: an empty record is returned and the EXPECT above has already failed the
    // test.
    if (sub.Quotes.size() <= before) return {};
    const TBlockBA q = sub.Quotes.back();
    // The flush's own quote is removed, so sub.Quotes counts only what the lines under test
    // produced.
    sub.Quotes.pop_back();
    return q;
  }

  TT3LineServer server;
  std::shared_ptr<TFakeDesktopWindows> desktop;
  std::unique_ptr<TIWClass> source;
  int resets = 0;
  // Counter that makes each Flush bid unique within a test.
  int flushes = 0;
};

// The host is found without holding the window: a numeric address never reaches the
// name look-up, and a look-up that hangs holds neither the connect nor a Disconnect.
TEST_F(IWSourceTest, NumericHostNeverWaitsOnTheResolver) {
  auto lookups = std::make_shared<std::atomic<int>>(0);
  source->ReaderSettings.Lookup = [lookups](const std::string&, int, std::string& why) {
    ++*lookups;
    why = "no resolver here";
    return std::vector<TResolvedAddress>{};
  };
  ConnectSource();
  EXPECT_EQ(lookups->load(), 0);
}

// The lookup hangs for up to ten seconds, 1000 sleeps of 10 ms, until released. Disconnect must
// return within a 500 ms budget and the GUI thread must not stall for a second. The release after
// timing lets the lookup thread end.
TEST_F(IWSourceTest, DisconnectDoesNotWaitForAHangingLookup) {
  auto started = std::make_shared<std::atomic<bool>>(false);
  auto release = std::make_shared<std::atomic<bool>>(false);
  source->ReaderSettings.Lookup = [started, release](const std::string&, int, std::string& why) {
    started->store(true);
    for (int i = 0; i < 1000 && !release->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    why = "released";
    return std::vector<TResolvedAddress>{};
  };
  CurProfile.T3_Ip = "t3-host.invalid";
  qvtest::LongestPause pause;
  ConnectT3Open(true);
  ASSERT_TRUE(qvtest::WaitFor([&] { return started->load(); }));
  const auto before = std::chrono::steady_clock::now();
  source->Disconnect();
  const auto took = std::chrono::steady_clock::now() - before;
  release->store(true);
  EXPECT_LT(took, qvtest::Budget(std::chrono::milliseconds(500)));
  EXPECT_LT(pause.Ms(), qvtest::BudgetMs(1000));
  EXPECT_NE(ActiveSource, TActiveSource::IWT3Open);
}

// Neither window qualifies: the first is added as not visible and the second lacks the text. The
// connect is refused before any socket is made, and the refusal is logged with Kind 0.
TEST_F(IWSourceTest, ConnectsOnlyWhenThePlatformWindowIsThere) {
  test::TRecordingSink sink;
  desktop->List.clear();
  desktop->Add("T3 Open Client (hidden)", false);
  desktop->Add("Something else");
  ConnectT3Open(true);
  EXPECT_TRUE(sink.LogContains("IW T3 Open non attiva"));
  // The line names the title it looked for: the profile's "IW Text".
  EXPECT_TRUE(sink.LogContains("\"" + CurProfile.T3_OpenText + "\"")) << sink.Log.back().Text;
  EXPECT_EQ(sink.Log.back().Kind, 0);
  EXPECT_EQ(ActiveSource, TActiveSource::None);
  EXPECT_EQ(source->TestSocket(), nullptr);  // no connection was started at all
  EXPECT_EQ(server.OpenConnections(), 0u);

  // With a matching visible window the same call succeeds: lime panel, one reset, the watchdog
  // running, and Host and HTTPPort copied from the profile.
  desktop->Add("IW Bank - T3 Open Client 4.2");
  ConnectSource();
  EXPECT_TRUE(sink.LogContains("IW T3 Open attiva"));
  EXPECT_TRUE(sink.LogContains("Conn. con IW T3 Open riuscita..."));
  ASSERT_FALSE(sink.Panel.empty());
  EXPECT_EQ(sink.Panel.back().Text, "IW T3 OPEN");
  EXPECT_EQ(static_cast<std::uint32_t>(sink.Panel.back().Kind), clLime);
  EXPECT_EQ(resets, 1);
  EXPECT_TRUE(source->WatchdogTimer()->isActive());
  EXPECT_EQ(source->Host, "127.0.0.1");
  EXPECT_EQ(source->HTTPPort, 8080);
  // The test connection subscribes to nothing.
  EXPECT_TRUE(server.WaitForOpenConnections(1, 2000));
  EXPECT_TRUE(server.Received().empty());
}

// An empty profile text would be a substring of any title; the gate treats it as no match and
// names the "IW Text" setting in the log instead.
TEST_F(IWSourceTest, EmptyWindowTextNeverMatches) {
  test::TRecordingSink sink;
  CurProfile.T3_OpenText.clear();
  ConnectT3Open(true);
  EXPECT_TRUE(sink.LogContains("IW T3 Open non attiva"));
  EXPECT_TRUE(sink.LogContains("\"IW Text\"")) << sink.Log.back().Text;
  EXPECT_FALSE(SourceWindowFound);
}

TEST_F(IWSourceTest, RefusedTestConnectionTurnsThePanelRed) {
  test::TRecordingSink sink;
  // From here the server refuses connections, so the test connection fails: red panel, no source,
  // and no watchdog left running.
  server.StopListening();  // refuses from the return on
  ConnectT3Open(true);
  ASSERT_TRUE(qvtest::WaitFor([&] { return sink.LogContains("Conn. con IW T3 Open fallita."); }));
  EXPECT_EQ(ActiveSource, TActiveSource::None);
  ASSERT_FALSE(sink.Panel.empty());
  EXPECT_EQ(sink.Panel.back().Text, "---");
  EXPECT_EQ(static_cast<std::uint32_t>(sink.Panel.back().Kind), clRed);
  EXPECT_FALSE(source->WatchdogTimer()->isActive());
}

// The subscribe line names the slot's IW item and asks for ask, bid, last price and volume, in
// that order; the push lines use the same field order.
TEST_F(IWSourceTest, SendsTheExactSubscribeLine) {
  ConnectSource();
  TRecordingSubscriber sub;
  SubscribeChart(0, sub);
  const auto lines = server.Received();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "function=subscribe|item=IW.ES|schema=best_ask1;best_bid1;last_price;trade_volume_bi");
}

// The first line carries a price and a volume but yields no trade; it sets ask 4530.25 and bid
// 4530.00, which the flush's record shows as its Ask and PrevBid, and it clears FirstLine.
TEST_F(IWSourceTest, FirstLineOfTheRunOnlySetsQuotes) {
  ConnectSource();
  TRecordingSubscriber sub;
  SubscribeChart(0, sub);
  ASSERT_TRUE(server.SendLines("IW.ES", {"IW.ES|4530.25|4530.00|4530.25|12040"}));
  const TBlockBA q = Flush(sub);
  EXPECT_TRUE(sub.Trades.empty());
  ASSERT_EQ(sub.Quotes.size(), 2u);
  EXPECT_EQ(q.PrevBid, 4530.00);
  EXPECT_EQ(q.Ask, 4530.25);
  EXPECT_FALSE(source->FirstLine);
}

// One expected trade record: price, cumulative volume, size, and the LastSize field.
struct ExpectedTrade {
  double Last;
  Volume Cum, Size, LastSize;
};

// One push-line case: the bytes sent, the trades and the number of quote records they must give,
// the bid and ask after them, and the VolumeCorrection left on slot 0.
struct PushCase {
  const char* Name;
  std::string Bytes;  // sent after the first line was spent and 12040 was traded at 4530.25
  std::vector<ExpectedTrade> Trades;
  std::size_t Quotes;
  double Bid, Ask;  // quote record afterwards
  Volume VolumeCorrection = 0;
};

// Its last field is 10000 characters long, over the 4096-character line limit that the trace test
// checks; the volume 12050 would be a valid trade if the line were read.
const std::string kOverlong = "IW.ES|1|2|" + std::string(10000, '9') + "|12050\n";

// Each case starts from stored last 4530.25, cumulative volume 12040, bid 4530.00 and ask 4530.25.
// A trade's size is the rise in cumulative volume: 12050 gives 10. In the volume-drop case 12030
// lowers the total by 10, recorded as VolumeCorrection, and then 12035 trades 5.
const PushCase kPushCases[] = {
    {"good trade: the line's quotes change nothing", "IW.ES|4531.00|4530.75|4530.50|12050\n",
     {{4530.50, 12050, 10, 10}}, 0, 4530.00, 4530.25},
    {"quote only: each changed side", "IW.ES|4530.50|4530.25||\n", {}, 2, 4530.25, 4530.50},
    {"quote only: an unchanged side is not sent", "IW.ES|4530.25|4530.10||\n", {}, 1, 4530.10, 4530.25},
    {"empty last: a trade at the stored price", "IW.ES||||12060\n", {{4530.25, 12060, 20, 20}}, 0, 4530.00, 4530.25},
    {"outcome=KO is ignored", "outcome=KO|IW.ES|1|2|12050\n", {}, 0, 4530.00, 4530.25},
    {"four fields are ignored", "IW.ES|1|2|12050\n", {}, 0, 4530.00, 4530.25},
    {"six fields are ignored", "IW.ES|1|2|3|12050|x\n", {}, 0, 4530.00, 4530.25},
    {"blanks and CR around the line", "   IW.ES|4531|4530.5|4530.75|12045 \r\n\r\n  \n",
     {{4530.75, 12045, 5, 5}}, 0, 4530.00, 4530.25},
    {"comma decimals are read", "IW.ES|||4530,5|12041\n", {{4530.5, 12041, 1, 1}}, 0, 4530.00, 4530.25},
    {"bad price: skipped, the reader goes on", "IW.ES|1|2|4x30|12050\nIW.ES|||4530.5|12055\n",
     {{4530.5, 12055, 15, 15}}, 0, 4530.00, 4530.25},
    {"bad volume: skipped, the reader goes on", "IW.ES|1|2|4530|12o50\nIW.ES|||4530.5|12055\n",
     {{4530.5, 12055, 15, 15}}, 0, 4530.00, 4530.25},
    {"negative volume: skipped", "IW.ES|||4530|-5\n", {}, 0, 4530.00, 4530.25},
    {"bid not a number: only the ask moves", "IW.ES|4530.75|abc||\n", {}, 1, 4530.00, 4530.75},
    {"zero price: ignored", "IW.ES|||0|12050\n", {}, 0, 4530.00, 4530.25},
    {"overlong line dropped, the next one read", kOverlong + "IW.ES|||4530.5|12055\n", {{4530.5, 12055, 15, 15}}, 0,
     4530.00, 4530.25},
    {"unknown item: ignored", "IW.XX|||4530|12050\n", {}, 0, 4530.00, 4530.25},
    {"volume drop: corrected, not sent", "IW.ES|||4530|12030\nIW.ES|||4530|12035\n", {{4530, 12035, 5, 5}}, 0,
     4530.00, 4530.25, 10},
    // What no exchange sends: refused, and the next good line is a trade of the right size.
    {"volume near the int64 limit refused", "IW.ES|||4530|9223372036854775000\nIW.ES|||4530.5|12055\n",
     {{4530.5, 12055, 15, 15}}, 0, 4530.00, 4530.25},
    {"volume above 10^15 refused", "IW.ES|||4530|1000000000000001\nIW.ES|||4530.5|12055\n",
     {{4530.5, 12055, 15, 15}}, 0, 4530.00, 4530.25},
    {"prices no market quotes refused",
     "IW.ES|||-4530|12050\nIW.ES|||1e308|12050\nIW.ES|||4e-320|12050\nIW.ES|||1e-300|12050\nIW.ES|||4530.5|12055\n",
     {{4530.5, 12055, 15, 15}}, 0, 4530.00, 4530.25},
    {"quotes no market quotes refused", "IW.ES|1e308|-4530||\nIW.ES|4e-320|1e-300||\n", {}, 0, 4530.00, 4530.25},
    {"NUL inside a field: malformed", std::string("IW.ES|||4530|1") + '\0' + "\nIW.ES|||4530.5|12055\n",
     {{4530.5, 12055, 15, 15}}, 0, 4530.00, 4530.25},
};

// Runs AppliesTheLine once for each entry of kPushCases.
class IWPushLineTest : public IWSourceTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(IWPushLineTest, AppliesTheLine) {
  const PushCase& c = GetParam();
  ConnectSource();
  TRecordingSubscriber sub;
  SubscribeChart(0, sub);
  SpendFirstLine(sub);
  // The first trade sets the stored price 4530.25 and the cumulative volume 12040 that every
  // case's sizes are measured from.
  ASSERT_TRUE(server.SendLines("IW.ES", {"IW.ES|||4530.25|12040"}));
  Flush(sub);
  ASSERT_EQ(sub.Trades.size(), 1u);
  sub.Trades.clear();
  // The flush left its unique bid stored, so the case's quote counts would differ; resetting the
  // bid to 4530.00 gives each case the same starting quotes.
  ASSERT_TRUE(server.SendLines("IW.ES", {"IW.ES||4530.00||"}));  // the bid the flush moved
  ASSERT_TRUE(qvtest::WaitFor([&] { return !sub.Quotes.empty() && sub.Quotes.back().Bid == 4530.00; }));
  sub.Quotes.clear();

  // The case's bytes go out unchanged, newlines and all, so blanks, CR, NUL bytes and overlong
  // lines reach the reader as they stand.
  ASSERT_TRUE(server.Send("IW.ES", c.Bytes));
  // The flush record's PrevBid and Ask are the quotes the case's lines left behind.
  const TBlockBA q = Flush(sub);
  ASSERT_EQ(sub.Trades.size(), c.Trades.size()) << c.Name;
  for (std::size_t k = 0; k < c.Trades.size(); ++k) {
    EXPECT_DOUBLE_EQ(sub.Trades[k].Last, c.Trades[k].Last) << c.Name;
    EXPECT_EQ(sub.Trades[k].CumVolume, c.Trades[k].Cum) << c.Name;
    EXPECT_EQ(sub.Trades[k].TradeSize, c.Trades[k].Size) << c.Name;
    EXPECT_EQ(sub.Trades[k].LastSize, c.Trades[k].LastSize) << c.Name;
    EXPECT_EQ(sub.Trades[k].CodDB, "ES");
  }
  EXPECT_EQ(sub.Quotes.size(), c.Quotes) << c.Name;
  EXPECT_EQ(q.PrevBid, c.Bid) << c.Name;
  EXPECT_EQ(q.Ask, c.Ask) << c.Name;
  // Only the volume-drop case leaves a correction; every other case expects zero.
  EXPECT_EQ(RTItems.BlockRT[0].VolumeCorrection, c.VolumeCorrection) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Lines, IWPushLineTest, ::testing::ValuesIn(kPushCases));

TEST_F(IWSourceTest, JapaneseYenIsInvertedButNoQuoteStaysNoQuote) {
  ConnectSource();
  TRecordingSubscriber sub;
  SubscribeChart(3, sub);
  // Skips the first-line rule, so the trade line below is booked.
  source->FirstLine = false;
  // The last line has no price: its trade is at the stored, already inverted, price.
  ASSERT_TRUE(server.SendLines("IW.JPY", {"IW.JPY|0|0.0095||", "IW.JPY|||0.0095|100", "IW.JPY||||110"}));
  // The flush bid 0.0001 arrives inverted as 10000, which is the value the flush waits for.
  const TBlockBA q = Flush(sub, "IW.JPY", "0.0001", 10000);
  // Only the bid side is reported; the ask stays at no quote.
  ASSERT_EQ(sub.Quotes.size(), 1u);
  EXPECT_DOUBLE_EQ(q.PrevBid, 105.26);
  EXPECT_EQ(q.Ask, 0.0);
  ASSERT_EQ(sub.Trades.size(), 2u);
  EXPECT_DOUBLE_EQ(sub.Trades[0].Last, 105.26);
  EXPECT_DOUBLE_EQ(sub.Trades[1].Last, 105.26);
  EXPECT_EQ(sub.Trades[1].TradeSize, 10);
}

TEST_F(IWSourceTest, LinesArrivingSlowlyOrInBurstsAreWhole) {
  ConnectSource();
  TRecordingSubscriber sub;
  SubscribeChart(0, sub);
  SpendFirstLine(sub);
  // Lines are written a few bytes at a time and must still reach the parser whole: 100 then 105,
  // so the second trade's size is 5.
  ASSERT_TRUE(server.SendSlowly("IW.ES", "IW.ES|||4530.5|100\nIW.ES|||4530.75|105\n", 3, 2));
  std::string burst;
  // 2000 lines raising the volume by one each, cumulative 106 to 2105, all sent at once.
  for (int k = 1; k <= 2000; ++k) burst += "IW.ES|||4531|" + std::to_string(105 + k) + "\n";
  ASSERT_TRUE(server.Send("IW.ES", burst));
  Flush(sub);
  ASSERT_EQ(sub.Trades.size(), 2002u);
  EXPECT_DOUBLE_EQ(sub.Trades[1].Last, 4530.75);
  // For k equal to 1 the expected size is 5, the 105 after 100; every later trade is 1.
  for (std::size_t k = 1; k < sub.Trades.size(); ++k) EXPECT_EQ(sub.Trades[k].TradeSize, 5 - 4 * (k > 1));
}

// Spending the first line on ES also covers NQ, whose first line therefore books a trade: the
// first-line state belongs to the source, not to one item.
TEST_F(IWSourceTest, InterleavedItemsKeepTheirOwnOrder) {
  ConnectSource();
  TRecordingSubscriber es, nq;
  SubscribeChart(0, es);
  SubscribeChart(1, nq);
  SpendFirstLine(es);
  constexpr int kLines = 3000;
  auto feed = [&](const std::string& item) {
    // Each thread sends 60 chunks of 50 lines, cumulative volumes 1 to 3000, so trade k must carry
    // k + 1 if the item's order survived the interleaving.
    for (int k = 1; k <= kLines; k += 50) {
      std::string chunk;
      for (int j = k; j < k + 50; ++j) chunk += item + "|||100|" + std::to_string(j) + "\n";
      server.Send(item, chunk);
    }
  };
  std::thread a(feed, "IW.ES"), b(feed, "IW.NQ");
  a.join();
  b.join();
  ASSERT_TRUE(qvtest::WaitFor([&] { return es.Trades.size() == kLines && nq.Trades.size() == kLines; }, 10000));
  for (int k = 0; k < kLines; ++k) {
    ASSERT_EQ(es.Trades[k].CumVolume, k + 1);
    ASSERT_EQ(nq.Trades[k].CumVolume, k + 1);
    ASSERT_EQ(es.Trades[k].CodDB, "ES");
    ASSERT_EQ(nq.Trades[k].CodDB, "NQ");
  }
}

// Bursts on several items at once, to subscribers as slow as busy charts: the lines are
// applied in slices, so timers and paints still run every few milliseconds, and each
// item's trades keep their order.
TEST_F(IWSourceTest, BurstsOnSeveralItemsLeaveTheWindowResponsive) {
  ConnectSource();
  constexpr int kItems = 3;
  constexpr int kLines = 10000;
  test::TCostlySubscriber subs[kItems];
  for (int i = 0; i < kItems; ++i) SubscribeChart(i, subs[i]);
  // Starts counting at once: the first line of each burst is a trade.
  source->FirstLine = false;
  std::string bursts[kItems];
  for (int i = 0; i < kItems; ++i)
    for (int k = 1; k <= kLines; ++k) bursts[i] += SymbolMaster[i].LinkWeBank + "|||4530.25|" + std::to_string(k) + "\n";
  // The sends take the test's own (GUI) thread: only what comes after them is measured.
  for (int i = 0; i < kItems; ++i) ASSERT_TRUE(server.Send(SymbolMaster[i].LinkWeBank, bursts[i]));
  // Measures the longest gap between event-loop turns while RunUntil processes events until all
  // three subscribers have 10000 trades, or 30 seconds pass.
  qvtest::LongestPause pause;
  ASSERT_TRUE(qvtest::RunUntil(
      [&] { return subs[0].Trades == kLines && subs[1].Trades == kLines && subs[2].Trades == kLines; }, 30000));
  const qint64 longest = pause.Ms();
  std::cout << "longest GUI pause under a burst of " << kItems << " x " << kLines << " T3 lines: " << longest
            << " ms\n";
  // Several seconds without the change; a loaded machine adds its own delays.
  EXPECT_LT(longest, qvtest::BudgetMs(250));
  // InOrder is each subscriber's own check that its trades came in order.
  for (const auto& sub : subs) EXPECT_TRUE(sub.InOrder);
}

TEST_F(IWSourceTest, DroppedItemConnectionComesBackAndChartsGetDataAgain) {
  ConnectSource();
  TRecordingSubscriber sub;
  SubscribeChart(0, sub);
  SpendFirstLine(sub);
  ASSERT_TRUE(server.SendLines("IW.ES", {"IW.ES|||4530|100"}));
  Flush(sub);
  // Only the item's connection closes; the source reconnects after the backoff and subscribes
  // again, so the server counts a second subscription.
  server.Drop("IW.ES");
  ASSERT_TRUE(qvtest::WaitFor([&] { return server.SubscriptionCount("IW.ES") == 2; }));
  ASSERT_TRUE(server.WaitForSubscription("IW.ES", 2000));
  ASSERT_TRUE(server.SendLines("IW.ES", {"IW.ES|||4531|110"}));
  Flush(sub);
  ASSERT_EQ(sub.Trades.size(), 2u);
  // Size 10 is 110 minus 100: the cumulative volume stored before the drop is still the baseline
  // after the reconnect.
  EXPECT_EQ(sub.Trades[1].TradeSize, 10);
  EXPECT_EQ(ActiveSource, TActiveSource::IWT3Open);  // an item's drop is not the source's
  // The new connection replaces the dropped one, so one item connection remains.
  EXPECT_EQ(source->SocketItems().size(), 1u);
}

// The line gives no size, and a start's first line rises by what was traded while the
// program was down: that volume is taken whole, with one contract of its own, never booked as
// one trade at the line's price.
TEST_F(IWSourceTest, AStartsFirstLineBooksNoTradeOfTheVolumeTradedMeanwhile) {
  ConnectSource();
  TRecordingSubscriber sub;
  SubscribeChart(0, sub);
  SpendFirstLine(sub);
  ASSERT_TRUE(server.SendLines("IW.ES", {"IW.ES|||4530|100"}));
  Flush(sub);
  ASSERT_EQ(sub.Trades.size(), 1u);
  qvtest::RestartTheProgram(RTItems, 0);
  sub.Trades.clear();
  ASSERT_TRUE(server.SendLines("IW.ES", {"IW.ES|||4531|3100", "IW.ES|||4531.25|3110"}));
  Flush(sub);
  ASSERT_EQ(sub.Trades.size(), 2u);
  EXPECT_EQ(sub.Trades[0].CumVolume, 3100);
  EXPECT_EQ(sub.Trades[0].TradeSize, 1);
  EXPECT_EQ(sub.Trades[0].RiseFrom, 3099);
  EXPECT_EQ(sub.Trades[0].Start, 1);
  EXPECT_EQ(sub.Trades[1].TradeSize, 10);
}

TEST_F(IWSourceTest, DroppedTestConnectionDisconnectsTheSource) {
  test::TRecordingSink sink;
  ConnectSource();
  int states = 0;
  bool lastState = true;
  // Records every state change, so the test can check that the last one reported the source as
  // off.
  QObject::connect(source.get(), &TCommonDataClass::SourceStateChanged, [&](bool on) {
    ++states;
    lastState = on;
  });
  ASSERT_TRUE(server.WaitForOpenConnections(1, 3000));  // the server has taken it in
  // An empty item names the test connection, whose loss turns the whole source off: panel "---",
  // watchdog stopped.
  server.Drop("");
  ASSERT_TRUE(qvtest::WaitFor([] { return ActiveSource == TActiveSource::None; }));
  EXPECT_GE(states, 1);
  EXPECT_FALSE(lastState);
  EXPECT_EQ(sink.Panel.back().Text, "---");
  EXPECT_FALSE(source->WatchdogTimer()->isActive());
}

TEST_F(IWSourceTest, OneConnectionPerItemAndDisconnectClosesThemAll) {
  ConnectSource();
  TRecordingSubscriber a, b, c;
  SubscribeChart(0, a);
  SubscribeChart(1, b);
  SubscribeChart(2, c);
  // A second subscribe of an item that already has a connection, and one with an empty item;
  // neither adds a connection, so three item connections remain.
  source->SubscribeItem("IW.ES");
  source->SubscribeItem("");
  ConnectSource();  // a second connect replaces the test connection
  // Two connects, two resets.
  ASSERT_EQ(resets, 2);
  // The reset dropped the charts: they subscribe again, which reuses the connections.
  SubscribeChart(0, a);
  // Four connections: the three items and the new test connection. The one subscription of IW.ES
  // shows the resubscribe reused its connection.
  EXPECT_TRUE(server.WaitForOpenConnections(4, 3000));
  EXPECT_EQ(server.SubscriptionCount("IW.ES"), 1u);
  EXPECT_EQ(source->SocketItems().size(), 3u);

  // Closing the source closes every item connection and stops the watchdog.
  ConnectT3Open(false);
  EXPECT_TRUE(server.WaitForOpenConnections(0, 3000));
  EXPECT_TRUE(source->SocketItems().empty());
  EXPECT_FALSE(source->WatchdogTimer()->isActive());
  EXPECT_EQ(ActiveSource, TActiveSource::None);
}

TEST_F(IWSourceTest, DisconnectWhileReconnectingStopsTheRetries) {
  ConnectSource();
  TRecordingSubscriber sub;
  SubscribeChart(0, sub);
  ASSERT_TRUE(server.WaitForOpenConnections(2, 3000));
  // With listening stopped and all connections dropped, each item connection is left retrying; the
  // source goes off because its test connection is lost.
  server.StopListening();
  server.DropAll();
  ASSERT_TRUE(qvtest::WaitFor([] { return ActiveSource == TActiveSource::None; }));
  // Disconnect while the retries are pending must clear every item connection, and none may reach
  // the server afterwards.
  source->Disconnect();
  EXPECT_TRUE(source->SocketItems().empty());
  EXPECT_TRUE(server.WaitForOpenConnections(0, 3000));
}

using qvtest::ReadFile;

TEST_F(IWSourceTest, TracesBadLinesAndLostConnections) {
  // Tracing goes to a folder of this test's own, so the file read below holds only this run's
  // lines.
  TraceDir = qvtest::OwnFolder() + "QVTrace";
  OpenTrace();
  ConnectSource();
  TRecordingSubscriber sub;
  SubscribeChart(0, sub);
  SpendFirstLine(sub);
  // Five bad lines, each with its own trace message: a bad price, four fields, an overlong line, a
  // volume out of range, and an ask of 1e308 out of range.
  ASSERT_TRUE(server.Send("IW.ES", "IW.ES|||4x30|100\nIW.ES|1|2|3\n" + kOverlong +
                                       "IW.ES|||4530|9000000000000000000\nIW.ES|1e308|||\n"));
  Flush(sub);
  // The drop adds the closed-connection line, logged with the delay before the next connection.
  server.Drop("IW.ES");
  ASSERT_TRUE(qvtest::WaitFor([&] { return server.SubscriptionCount("IW.ES") == 2; }));
  const std::string trace = ReadFile(TraceFilePath());
  EXPECT_NE(trace.find("IW.ES : riga ignorata (prezzo non valido '4x30')"), std::string::npos) << trace;
  EXPECT_NE(trace.find("IW.ES : riga ignorata (numero di campi diverso da 5)"), std::string::npos);
  EXPECT_NE(trace.find("IW.ES : riga oltre 4096 caratteri scartata"), std::string::npos);
  EXPECT_NE(trace.find("IW.ES : riga ignorata (volume fuori dai limiti '9000000000000000000')"), std::string::npos);
  EXPECT_NE(trace.find("IW.ES : riga ignorata (quotazione fuori dai limiti '1e308')"), std::string::npos);
  EXPECT_NE(trace.find("IW.ES : connessione chiusa dal server; nuova connessione fra"), std::string::npos);
}

TEST_F(IWSourceTest, NewsOfAClosedConnectionIsDropped) {
  // Its news of being connected is posted to the event queue, and this wait lets no event run, so
  // the news is still undelivered.
  ConnectT3Open(true);
  // Queued, not delivered: this wait processes no events.
  ASSERT_TRUE(qvtest::WaitWithoutEvents([&] {
    const TIWSocket* s = source->TestSocket();
    return s && s->ConnectedNewsPosted();
  }));
  ConnectT3Open(false);
  // The source is destroyed with the news still queued; delivering it afterwards must not
  // reactivate the source.
  source.reset();  // the adapter goes before the queued news is delivered
  EXPECT_EQ(IWSource, nullptr);  // no dangling adapter for the menus and the close
  for (int k = 0; k < 20; ++k) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(ActiveSource, TActiveSource::None);
}

// DispatchLine runs the parser directly, with no connection. The first line only sets two quotes,
// the second books one trade of size 1 as the first of fresh records, and the malformed third
// changes nothing but the time of the last data.
TEST_F(IWSourceTest, DispatchLineParsesOnTheCallingThread) {
  TRecordingSubscriber sub;
  test::Subscribe(0, sub);
  const DateTime before = source->LastDataTime.load();
  source->DispatchLine("IW.ES|4530.25|4530.00|4530.25|12040");  // first line: quotes
  source->DispatchLine("IW.ES|||4530.5|12050");
  source->DispatchLine("IW.ES|x");
  EXPECT_GT(source->LastDataTime.load(), before);
  ASSERT_EQ(sub.Trades.size(), 1u);
  EXPECT_EQ(sub.Trades[0].TradeSize, 1);  // the first trade of the records
  EXPECT_EQ(sub.Quotes.size(), 2u);
}

TEST_F(IWSourceTest, IgnoredLinesChangeNothingButTheTimeOfTheLastData) {
  // A fake clock, advanced by hand, lets the test compare LastDataTime with an exact value.
  test::TFakeClock clock;
  TIWClass iw(&clock);
  TRecordingSubscriber sub;
  test::Subscribe(0, sub);
  iw.FirstLine = false;
  iw.DispatchLine("IW.ES|4530.25|4530.00|4530.25|12040");
  // Snapshot of the trade and quote records, compared after the ignored lines.
  const TBlockRT rt = RTItems.BlockRT[0];
  const TBlockBA ba = RTItems.BlockBA[0];
  // A six-field line and an outcome=KO line: each must move LastDataTime to the clock's time and
  // change nothing else.
  for (const char* line : {"IW.ES|4531|4530.75|4531|12050|x", "outcome=KO|IW.ES|4531|4530.75|12050"}) {
    clock.AdvanceMs(1000);
    iw.DispatchLine(line);
    EXPECT_EQ(iw.LastDataTime.load(), clock.Now()) << line;
  }
  EXPECT_EQ(sub.Trades.size(), 1u);
  EXPECT_TRUE(sub.Quotes.empty());
  EXPECT_EQ(RTItems.BlockRT[0].CumVolume, rt.CumVolume);
  EXPECT_EQ(RTItems.BlockRT[0].Last, rt.Last);
  EXPECT_EQ(RTItems.BlockRT[0].Time, rt.Time);
  EXPECT_EQ(RTItems.BlockBA[0].Bid, ba.Bid);
  EXPECT_EQ(RTItems.BlockBA[0].Ask, ba.Ask);
}

TEST_F(IWSourceTest, ALineWithoutItemReachesNoSymbol) {
  // NQ gets an empty item, so a line with an empty item field must not be matched to it.
  SymbolMaster[1].LinkWeBank.clear();  // NQ has no IW item
  ActiveSource = TActiveSource::IWT3Open;
  ResetRTItems();
  TRecordingSubscriber sub;
  test::Subscribe(1, sub);
  source->FirstLine = false;
  source->DispatchLine("|4531|4530.75|4531|12050");
  source->DispatchLine("|4531|4530.75||");
  EXPECT_TRUE(sub.Trades.empty());
  EXPECT_TRUE(sub.Quotes.empty());
  // An empty item is found in no slot.
  EXPECT_EQ(source->IndexOfItem(""), -1);
}

}  // namespace
}  // namespace qv
