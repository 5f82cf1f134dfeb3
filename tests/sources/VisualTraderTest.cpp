// The Visual Trader adapter driven by a scripted stand-in of the platform's control.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "SourceTestKit.h"
#include "dispatch/SubscriptionsReset.h"
#include "app/Globals.h"
#include "support/TFakeDesktopWindows.h"
#include "sources/TOpVClass.h"
#include "sources/WindowSearches.h"
#include "util/Ini.h"
#include "util/Text.h"
#include "support/TestFiles.h"

using namespace qv;

using qvtest::ReadFile;

namespace {

// Records what the adapter asks of the control; the test raises the control's events.
class TScriptedVTClient final : public IVisualTraderClient {
 public:
  IVisualTraderEvents* Events = nullptr;
  std::vector<std::string> Calls;
  bool Skip = false;

  void SetEvents(IVisualTraderEvents* e) override { Events = e; }
  void SetVTraderHost(const std::string& h) override { Calls.push_back("host " + h); }
  void SetVTraderPort(std::int32_t p) override { Calls.push_back("port " + std::to_string(p)); }
  bool SkipLogin() const override { return Skip; }
  std::int32_t PlatformPort() override { return 8001; }
  void Login(const std::string& n, std::int32_t a, const std::string& k, std::int32_t b) override {
    Calls.push_back("login " + n + " " + std::to_string(a) + " " + k + " " + std::to_string(b));
  }
  void Start() override { Calls.push_back("start"); }
  void Disconnect() override { Calls.push_back("disconnect"); }
  void RequestItem(std::int32_t mode, const std::string& code) override {
    Calls.push_back("item " + std::to_string(mode) + " " + code);
  }
  void RequestGraphSlice(const std::string& code, DateTime, std::int32_t p1, std::int32_t p2, std::int32_t c1,
                         std::int32_t c2, std::int32_t c3, std::int32_t c4, std::int32_t c5) override {
    Calls.push_back("slice " + code + " " + std::to_string(p1) + " " + std::to_string(p2) + " " +
                    std::to_string(c1) + std::to_string(c2) + std::to_string(c3) + std::to_string(c4) + " " +
                    std::to_string(c5));
  }
};

class VisualTraderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    DownloadDir = tmp.path().toStdString() + "/";
    SvrSettingsIni = tmp.path().toStdString() + "/QVSvrSettings.ini";
    ProgramMode = TProgramMode::Client;
    CurProfile = TProfileRec{};
    CurProfile.VT_Ip = "10.0.0.5";
    auto es = test::MakeSymbol("ES", 50);
    es.LinkVisualTrader = "VT.ES";
    auto gbp = test::MakeSymbol("GBP");
    gbp.LinkVisualTrader = "VT.GBP";
    auto jpy = test::MakeSymbol("JPY");
    jpy.LinkVisualTrader = "VT.JPY";
    auto none = test::MakeSymbol("NOVT");
    test::SetMaster({es, gbp, jpy, none}, TActiveSource::VisualTrader);
    desktop = std::make_shared<TFakeDesktopWindows>();
    SetDesktopWindows(desktop);
    auto c = std::make_unique<TScriptedVTClient>();
    client = c.get();
    vt = std::make_unique<TOpVClass>(std::move(c), &clock);
    clock.Set(EncodeDateTime(2026, 3, 2, 10, 0, 0, 0));
  }
  void TearDown() override { vt.reset(); }
  // The platform logs in (message 1, once), then a chart subscribes to slot i.
  void Online(std::int32_t i, IDispatcher& sub) {
    if (ActiveSource != TActiveSource::VisualTrader) client->Events->OnVTMessage(1);
    SubscribeSymbol(i);
    std::string token;
    AddSubscriber(RTItems.DispatcherAt(i), &sub, token);
  }

  QCoreApplication& app = test::App();
  QTemporaryDir tmp;
  test::TFakeClock clock;
  test::TRecordingSink sink;
  std::shared_ptr<TFakeDesktopWindows> desktop;
  TScriptedVTClient* client = nullptr;
  std::unique_ptr<TOpVClass> vt;
};

TEST(VisualTraderCreation, FailsOnThisPlatformAndDisablesTheMenu) {
  test::App();
  test::TRecordingSink sink;
  VisualTraderAvailable = true;
  EXPECT_THROW(TOpVClass(nullptr), std::runtime_error);
  EXPECT_FALSE(CreateVisualTraderSource(nullptr));
  EXPECT_FALSE(VisualTraderAvailable);
  EXPECT_EQ(VisualTraderSource, nullptr);
  ASSERT_EQ(sink.Log.size(), 1u);
  EXPECT_EQ(sink.Log[0].Kind, 0);
  EXPECT_EQ(sink.Log[0].Text, " Visual Trader non disponibile.");
}

TEST_F(VisualTraderTest, ConnectLogsInWhenThePlatformWindowIsThere) {
  desktop->Add("Visual Trader 5.2 - conto demo");
  vt->ConnectVisualTrader(true);
  EXPECT_TRUE(SourceWindowFound);
  const std::vector<std::string> want = {
      "host 10.0.0.5", "port 8001",
      std::string("login Qorv_Client 0 ") + TOpVClass::DefaultApplicationKey + " 0", "start"};
  EXPECT_EQ(client->Calls, want);
  EXPECT_TRUE(sink.LogContains(" : Visual Trader attivo"));
}

TEST_F(VisualTraderTest, ApplicationKeyComesFromTheSettings) {
  ASSERT_TRUE(WriteIniString(SvrSettingsIni, "VisualTrader", "ApplicationKey", "chiave2"));
  desktop->Add("Visual Trader");
  vt->ConnectVisualTrader(true);
  ASSERT_EQ(client->Calls.size(), 4u);
  EXPECT_EQ(client->Calls[2], "login Qorv_Client 0 chiave2 0");
}

TEST_F(VisualTraderTest, SkipLoginAndMissingWindowAndDisconnect) {
  client->Skip = true;
  desktop->Add("Visual Trader");
  vt->ConnectVisualTrader(true);
  EXPECT_EQ(client->Calls.size(), 2u);
  desktop->List.clear();
  desktop->Add("Visual Trader", false);  // hidden windows do not count
  vt->ConnectVisualTrader(true);
  EXPECT_TRUE(sink.LogContains(" : Visual Trade non attivo"));
  vt->ConnectVisualTrader(false);
  EXPECT_EQ(client->Calls.size(), 2u);  // disconnect without the window: nothing
  desktop->Add("Visual Trader");
  vt->ConnectVisualTrader(false);
  EXPECT_EQ(client->Calls.back(), "disconnect");
}

TEST_F(VisualTraderTest, MessagesTable) {
  struct Case {
    int message;
    TActiveSource active;
    const char* log;
    const char* panel;
  } cases[] = {
      {1, TActiveSource::VisualTrader, " : Conn. con VISUAL TRADER riuscita...", "VISUAL TRADER"},
      {101, TActiveSource::VisualTrader, " : VISUAL TRADER : Realtime Start.", nullptr},
      {102, TActiveSource::VisualTrader, " : VISUAL TRADER : Realtime End.", nullptr},
      {55, TActiveSource::VisualTrader, nullptr, nullptr},
      {2, TActiveSource::None, " : Conn. con VISUAL TRADER fallita.", "---"},
      {1, TActiveSource::VisualTrader, nullptr, "VISUAL TRADER"},
      {3, TActiveSource::None, nullptr, "---"},
      {1, TActiveSource::VisualTrader, nullptr, nullptr},
      {4, TActiveSource::None, nullptr, nullptr},
      {1, TActiveSource::VisualTrader, nullptr, nullptr},
      {7, TActiveSource::None, nullptr, nullptr},
  };
  std::vector<bool> states;
  QObject::connect(vt.get(), &TCommonDataClass::SourceStateChanged, [&](bool c) { states.push_back(c); });
  int resets = 0;
  QObject::connect(&SubscriptionsReset(), &TSubscriptionsReset::Reset, vt.get(), [&] { ++resets; });
  for (const auto& c : cases) {
    const std::size_t logs = sink.Log.size(), panels = sink.Panel.size();
    const int resetsBefore = resets;
    client->Events->OnVTMessage(c.message);
    EXPECT_EQ(resets, resetsBefore + (c.message == 1 ? 1 : 0)) << c.message;
    EXPECT_EQ(ActiveSource, c.active) << c.message;
    EXPECT_EQ(vt->WatchdogTimer()->isActive(), c.active == TActiveSource::VisualTrader) << c.message;
    if (c.log) {
      ASSERT_EQ(sink.Log.size(), logs + 1) << c.message;
      EXPECT_EQ(sink.Log.back().Text, FormatDateTime(FmtDateTimeMilli, clock.Now()) + c.log);
    }
    if (c.panel) {
      ASSERT_EQ(sink.Panel.size(), panels + 1) << c.message;
      EXPECT_EQ(sink.Panel.back().Text, c.panel);
    } else if (c.message > 100 || c.message == 55) {
      EXPECT_EQ(sink.Panel.size(), panels) << c.message;
    }
  }
  EXPECT_EQ(states.size(), std::size(cases));
  EXPECT_EQ(RTItems.Items[0], "VT.ES");
}

TEST_F(VisualTraderTest, RecorderModeRebuildsAndRegistersTheStore) {
  ProgramMode = TProgramMode::Recorder;
  SymbolMaster[0].ReqToIB = 1;
  SymbolMaster[2].ReqToIB = 1;
  int registrations = 0;
  SetRegisterStoreHook([&] { ++registrations; });
  int resets = 0;
  QObject::connect(&SubscriptionsReset(), &TSubscriptionsReset::Reset, vt.get(), [&] { ++resets; });
  client->Events->OnVTMessage(1);
  SetRegisterStoreHook(nullptr);
  ProgramMode = TProgramMode::Client;
  EXPECT_EQ(registrations, 1);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(RTItems.Count, 2);
  EXPECT_EQ(RTItems.Items, (std::vector<std::string>{"VT.ES", "VT.JPY"}));
  EXPECT_TRUE(sink.Panel.empty());
  const std::vector<std::string> requests(client->Calls.end() - 2, client->Calls.end());
  EXPECT_EQ(requests, (std::vector<std::string>{"item 3 VT.ES", "item 3 VT.JPY"}));
}

TEST_F(VisualTraderTest, SubscribingRequestsTheItem) {
  test::TRecordingSubscriber sub;
  Online(0, sub);
  EXPECT_EQ(client->Calls.back(), "item 3 VT.ES");
}

TEST_F(VisualTraderTest, PricesBecomeTradesWithScaling) {
  test::TRecordingSubscriber es, gbp, jpy;
  Online(0, es);
  Online(1, gbp);
  Online(2, jpy);
  client->Events->OnNewPrice({"VT.ES", 4530.5f, 1000, 3});
  client->Events->OnNewPrice({"VT.ES", 4530.75f, 1010, 10});
  client->Events->OnNewPrice({"VT.ES", 0, 1020, 10});     // price 0: ignored
  client->Events->OnNewPrice({"VT.UNKNOWN", 1, 1, 1});    // not subscribed: ignored
  client->Events->OnNewPrice({"", 1, 1, 1});              // no code: ignored
  client->Events->OnNewPrice({"VT.GBP", 15625, 10, 1});
  client->Events->OnNewPrice({"VT.JPY", 95.0f, 10, 1});
  ASSERT_EQ(es.Trades.size(), 2u);
  EXPECT_EQ(es.Trades[0].TradeSize, 3);
  EXPECT_EQ(es.Trades[1].TradeSize, 10);
  EXPECT_DOUBLE_EQ(es.Trades[1].Last, 4530.75);
  ASSERT_EQ(gbp.Trades.size(), 1u);
  EXPECT_DOUBLE_EQ(gbp.Trades[0].Last, 156.25);
  ASSERT_EQ(jpy.Trades.size(), 1u);
  EXPECT_DOUBLE_EQ(jpy.Trades[0].Last, 105.26);
}

TEST_F(VisualTraderTest, TradesOutsideTheSessionAreNotDispatched) {
  test::TRecordingSubscriber sub;
  Online(0, sub);
  client->Events->OnNewPrice({"VT.ES", 100, 500, 5});
  clock.Set(EncodeDateTime(2026, 3, 2, 17, 35, 0, 0));
  client->Events->OnNewPrice({"VT.ES", 101, 520, 5});
  EXPECT_EQ(sub.Trades.size(), 1u);
  EXPECT_DOUBLE_EQ(RTItems.BlockRT[0].Last, 101);
  EXPECT_EQ(RTItems.BlockRT[0].CumVolume, 500);
  EXPECT_DOUBLE_EQ(RTItems.BlockRT[0].Time, clock.Now());
  client->Events->OnNewBidAsk({"VT.ES", 100, 1, 101, 1});
  EXPECT_TRUE(sub.Quotes.empty());
  clock.Set(EncodeDateTime(2026, 3, 3, 9, 0, 0, 0));  // the open itself counts as inside
  client->Events->OnNewPrice({"VT.ES", 102, 530, 5});
  ASSERT_EQ(sub.Trades.size(), 2u);
  // The day's first trade, taken whole: its own size, the day's volume behind it.
  EXPECT_EQ(sub.Trades[1].TradeSize, 5);
  EXPECT_EQ(sub.Trades[1].CumVolume, 530);
}

TEST_F(VisualTraderTest, BidAskUpdatesOnlyTheChangedSide) {
  test::TRecordingSubscriber sub, jpy;
  Online(0, sub);
  Online(2, jpy);
  client->Events->OnNewBidAsk({"VT.ES", 100.25f, 5, 100.5f, 7});
  ASSERT_EQ(sub.Quotes.size(), 2u);
  client->Events->OnNewBidAsk({"VT.ES", 100.25f, 5, 100.75f, 7});
  ASSERT_EQ(sub.Quotes.size(), 3u);
  EXPECT_EQ(sub.Quotes.back().LastQuoteIsAsk, 1);
  EXPECT_DOUBLE_EQ(sub.Quotes.back().Ask, 100.75);
  EXPECT_DOUBLE_EQ(sub.Quotes.back().PrevAsk, 100.5);
  client->Events->OnNewBidAsk({"VT.ES", 100.25f, 6, 100.75f, 7});  // a size change alone counts
  ASSERT_EQ(sub.Quotes.size(), 4u);
  EXPECT_EQ(sub.Quotes.back().LastQuoteIsAsk, 0);
  EXPECT_EQ(RTItems.BlockBA[0].BidSize, 6);
  // A zero ask of an inverted instrument stays 0, never becomes infinite.
  client->Events->OnNewBidAsk({"VT.JPY", 95.0f, 1, 0, 0});
  ASSERT_EQ(jpy.Quotes.size(), 1u);
  EXPECT_EQ(jpy.Quotes[0].Bid, static_cast<double>(105.26f));  // quotes are single precision
  EXPECT_EQ(RTItems.BlockBA[2].Ask, 0.0);
  client->Events->OnNewBidAsk({"VT.JPY", 95.0f, 1, 0, 2});
  ASSERT_EQ(jpy.Quotes.size(), 2u);
  EXPECT_EQ(jpy.Quotes[1].Ask, 0.0);
}

TEST_F(VisualTraderTest, TickHistoryWritesRunningVolumes) {
  SymbolMaster[0].LinkVisualTrader = "VT.ES";
  SymbolMaster[1].LinkVisualTrader = "VT.GBP";
  auto& o = vt->ReqHOptions;
  o.SymbolIndexes = {0, 1};
  o.Position = 0;
  o.LastPosition = 1;
  o.EndTime = EncodeDateTime(2026, 3, 2, 17, 30, 0, 5);
  o.HistoryParam1 = 4;
  o.HistoryParam2 = 9;
  vt->RequestNextTickHistory();
  EXPECT_EQ(client->Calls.back(), "slice VT.ES 4 9 1101 -5");
  const DateTime t = EncodeDateTime(2026, 3, 2, 10, 0, 0, 0);
  client->Events->OnGraphSlice({{t, {1.1f, 2.5f, 3.25f, 4}, 2}, {t, {1, 2, 3, 4}, 1}, {t, {1, 2, 3, 4}, 5}});
  const std::string file = ReadFile(DownloadDir + "202632173005VT.ES_TbT.txt");
  const std::string ts = FloatToText(t);
  EXPECT_EQ(file, "ES|2|" + ts + "|3.25|2.5|1.1|4|2\r\nES|2|" + ts + "|3|2|1|4|3\r\nES|2|" + ts + "|3|2|1|4|8\r\n");
  EXPECT_EQ(client->Calls.back(), "slice VT.GBP 4 9 1101 -5");
  vt->StopTickHistory = true;
  client->Events->OnGraphSlice({{t, {1, 2, 3, 4}, 7}});
  EXPECT_EQ(ReadFile(DownloadDir + "202632173005VT.GBP_TbT.txt"), "GBP|2|" + ts + "|3|2|1|4|7\r\n");
  EXPECT_TRUE(sink.LogContains(" Fine Download Storico da Visual Trader"));
}

}  // namespace
