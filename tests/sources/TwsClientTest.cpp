// The workstation client against the scripted workstation on 127.0.0.1.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <functional>
#include <optional>

#include "SourceTestKit.h"
#include "peers/tws/TwsScriptedServer.h"
#include "sources/tws/TTwsClient.h"
#include "sources/tws/TwsProtocol.h"
#include "app/Globals.h"
#include "util/Trace.h"

#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include "support/EventLoop.h"

using namespace qv::tws;
using qvtest::Fields;
using qvtest::TwsScriptedServer;

using qvtest::WaitFor;

namespace {

struct Recorder : ITwsEvents {
  std::vector<TIABConnection> States;
  struct Err { int id, code; std::string text; };
  std::vector<Err> Errors;
  struct Tick { int kind, id, type; double value; std::string text; };
  std::vector<Tick> Ticks;
  struct Bar { int id, item, count; TIABHistoricalChartData data; };
  std::vector<Bar> Bars;
  std::function<void(TIABConnection)> onState;

  void OnConnectionState(TIABConnection s) override {
    States.push_back(s);
    if (onState) onState(s);
  }
  void OnError(int id, int code, const std::string& text) override { Errors.push_back({id, code, text}); }
  void OnTickPrice(int id, int type, double price, int) override { Ticks.push_back({0, id, type, price, ""}); }
  void OnTickSize(int id, int type, double size) override { Ticks.push_back({1, id, type, size, ""}); }
  void OnTickString(int id, int type, std::string_view v) override { Ticks.push_back({2, id, type, 0, std::string(v)}); }
  void OnHistoricalData(int id, int item, int count, const TIABHistoricalChartData& b) override {
    Bars.push_back({id, item, count, b});
  }
  TIABConnection Last() const { return States.empty() ? twsClosed : States.back(); }
};

class TwsClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client.TWSPort = server.Port();
    client.ClientID = 7;
  }
  bool ConnectReady() {
    client.SetConnected(true);
    return WaitFor([&] { return client.State() == twsReady; });
  }
  QCoreApplication& app = qv::test::App();
  TwsScriptedServer server;
  Recorder rec;
  TTwsClient client{&rec};
};

// Expects exactly two state changes, Connecting then Ready, and checks what the scripted
// workstation saw during the handshake: the client's advertised version range and its client id 7
// from SetUp.
TEST_F(TwsClientTest, HandshakeStartsTheApiAndBecomesReady) {
  ASSERT_TRUE(ConnectReady());
  EXPECT_EQ(rec.States, (std::vector<TIABConnection>{twsConnecting, twsReady}));
  // The client advertises v100..151; the reported server version of 151 comes from the scripted
  // server's default, since this test never sets it.
  EXPECT_EQ(server.ClientVersionRange(), "v100..151");
  EXPECT_EQ(server.ClientIdSeen(), 7);
  EXPECT_EQ(client.ServerVersion(), 151);
}

// With nothing listening, the connect attempt must end in twsFailed rather than twsClosed, and
// Connected() must drop back to false.
TEST_F(TwsClientTest, RefusedConnectionFails) {
  server.StopListening();
  client.SetConnected(true);
  ASSERT_TRUE(WaitFor([&] { return client.State() == twsFailed; }));
  EXPECT_EQ(rec.States, (std::vector<TIABConnection>{twsConnecting, twsFailed}));
  EXPECT_FALSE(client.Connected());
}

// The server accepts the socket but never answers the handshake, so only the 300 ms connect
// timeout can move the client from Connecting to Failed.
TEST_F(TwsClientTest, SilentWorkstationTimesOut) {
  server.AnswerHandshake = false;
  client.SetConnectTimeout(300);
  client.SetConnected(true);
  ASSERT_TRUE(WaitFor([&] { return client.State() == twsFailed; }));
  EXPECT_EQ(rec.States.size(), 2u);
}

TEST_F(TwsClientTest, ServerVersionOutsideTheRangeFails) {
  // 76 and 99 lie below the advertised 100, and 152 lies above 151. Each pass reconnects straight
  // from twsFailed without calling SetConnected(false) first.
  for (int v : {76, 99, 152}) {
    server.ServerVersion = v;
    client.SetConnected(true);
    ASSERT_TRUE(WaitFor([&] { return client.State() == twsFailed; })) << v;
  }
}

// Numbers wider than an int are refused, not narrowed: 2^32 + 151 is no version 151.
TEST_F(TwsClientTest, ServerVersionWiderThanAnIntFails) {
  // 2^32 = 4294967296, so "4294967447" is 2^32 + 151 and "-4294967145" is -2^32 + 151. Both would
  // wrap to 151 if narrowed. "+-151" has two signs and "151.0" is not an integer, and after each
  // refusal ServerVersion() reads 0.
  for (const char* v : {"4294967447", "-4294967145", "+-151", "151.0"}) {
    server.ServerVersionText = v;
    client.SetConnected(true);
    ASSERT_TRUE(WaitFor([&] { return client.State() == twsFailed; })) << v;
    EXPECT_EQ(client.ServerVersion(), 0) << v;
  }
  // A single leading plus is accepted, so the same loop ends with a working connection.
  server.ServerVersionText = "+151";
  ASSERT_TRUE(ConnectReady());
  EXPECT_EQ(client.ServerVersion(), 151);
}

// ParseInt accepts the full 64-bit range, while FieldReader::Int32 refuses anything that fits in
// 64 bits but not in 32. The table gives both expected results for each text.
TEST(TwsNumbers, SixtyFourBitsAndOneSign) {
  struct Case {
    const char* text;
    std::optional<long long> integer;
    std::optional<int> int32;
  };
  // "9223372036854775808" is 2^63, one past the largest long long. The int32 minimum is written as
  // -2147483647 - 1 because the literal 2147483648 does not fit an int. Exponents and a leading
  // space are refused.
  const Case cases[] = {{"151", 151, 151},
                        {"+5", 5, 5},
                        {"-1", -1, -1},
                        {"+-1", {}, {}},
                        {"-+1", {}, {}},
                        {"++1", {}, {}},
                        {"+", {}, {}},
                        {"4294967301", 4294967301LL, {}},
                        {"2147483648", 2147483648LL, {}},
                        {"-2147483648", -2147483648LL, -2147483647 - 1},
                        {"9223372036854775808", {}, {}},
                        {"1e3", {}, {}},
                        {" 1", {}, {}}};
  for (const Case& c : cases) {
    EXPECT_EQ(ParseInt(c.text), c.integer) << c.text;
    // FieldReader reads NUL-terminated fields, so the text gets its terminator before the reader
    // sees it.
    const std::string payload = std::string(c.text) + '\0';
    FieldReader r(payload);
    EXPECT_EQ(r.Int32(), c.int32) << c.text;
  }
  EXPECT_EQ(ParseDouble("+-1"), std::nullopt);
  EXPECT_EQ(ParseDouble("+1.5"), 1.5);
  // 1e400 is beyond the range of a double and yields nullopt rather than infinity.
  EXPECT_EQ(ParseDouble("1e400"), std::nullopt);
}

// After the server drops the socket, the client must report Closed, and a second ConnectReady must
// make a fresh connection, which is counted as the server's second.
TEST_F(TwsClientTest, DroppedConnectionClosesAndReconnects) {
  ASSERT_TRUE(ConnectReady());
  server.DropClient();
  ASSERT_TRUE(WaitFor([&] { return client.State() == twsClosed; }));
  ASSERT_TRUE(ConnectReady());
  EXPECT_EQ(server.Connections(), 2);
  EXPECT_EQ(rec.States, (std::vector<TIABConnection>{twsConnecting, twsReady, twsClosed, twsConnecting, twsReady}));
}

// State() is checked before any event processing, so the switch to Closed happens inside
// SetConnected itself. The server notices the closed socket only later, through the event loop.
TEST_F(TwsClientTest, DisconnectClosesTheSocket) {
  ASSERT_TRUE(ConnectReady());
  bool gone = false;
  QObject::connect(&server, &TwsScriptedServer::clientGone, [&] { gone = true; });
  client.SetConnected(false);
  EXPECT_EQ(client.State(), twsClosed);
  EXPECT_TRUE(WaitFor([&] { return gone; }));
  client.SetConnected(false);  // twice: no second state
  EXPECT_EQ(rec.States.back(), twsClosed);
  EXPECT_EQ(rec.States.size(), 3u);
}

// SetConnected(false) is called re-entrantly from inside the Ready notification. The history must
// end at exactly Connecting, Ready, Closed, and the handler is cleared before reconnecting,
// otherwise the new connection would be closed the same way.
TEST_F(TwsClientTest, DisconnectFromInsideTheStateHandler) {
  rec.onState = [&](TIABConnection s) {
    if (s == twsReady) client.SetConnected(false);
  };
  client.SetConnected(true);
  ASSERT_TRUE(WaitFor([&] { return rec.Last() == twsClosed && rec.States.size() == 3; }));
  rec.onState = nullptr;
  ASSERT_TRUE(ConnectReady());
}

TEST_F(TwsClientTest, MarketDataRequestCarriesTheContractAndGenericTicks) {
  ASSERT_TRUE(ConnectReady());
  TTwsOrder c;
  c.Symbol = "ES";
  c.Exchange = "CME";
  c.Expiry = "202612";
  c.Currency = "USD";
  c.Multiplier = "50";
  c.SecurityType = stFuture;
  client.RequestMarketData(3, c, "233", false);
  ASSERT_TRUE(WaitFor([&] { return !server.ReceivedWithId(1).empty(); }));
  const Fields f = server.ReceivedWithId(1).front();
  // Positions 16 to 18 hold the generic tick list "233", the snapshot flag and the
  // regulatory-snapshot flag. Index 18 is the field the version-110 message leaves out.
  const Fields want = {"1", "11", "3", "0", "ES", "FUT", "202612", "0", "", "50", "CME", "", "USD", "", "",
                       "0", "233", "0", "0", ""};
  EXPECT_EQ(f, want);
  // An older workstation does not know the regulatory-snapshot field.
  client.SetConnected(false);
  // Version 110 is still inside the advertised 100..151 range, so the handshake succeeds.
  server.ServerVersion = 110;
  ASSERT_TRUE(ConnectReady());
  client.RequestMarketData(3, c, "233", false);
  ASSERT_TRUE(WaitFor([&] { return server.ReceivedWithId(1).size() == 2; }));
  Fields older = want;
  older.erase(older.begin() + 18);
  EXPECT_EQ(server.ReceivedWithId(1)[1], older);
}

// No waiting is done: without a connection, the 504 error arrives synchronously and carries the
// request id 4.
TEST_F(TwsClientTest, RequestsWithoutConnectionReportNotConnected) {
  client.RequestMarketData(4, TTwsOrder{}, "233", false);
  ASSERT_EQ(rec.Errors.size(), 1u);
  EXPECT_EQ(rec.Errors[0].id, 4);
  EXPECT_EQ(rec.Errors[0].code, 504);
}

TEST_F(TwsClientTest, TicksErrorsAndSplitFramesAreDecoded) {
  ASSERT_TRUE(ConnectReady());
  server.TickPrice(2, ttLast, 4530.5, 3);
  server.TickSize(2, ttLastSize, 3);
  // One message delivered a byte at a time must come out whole.
  const std::string bytes = TwsScriptedServer::Frame({"46", "6", "2", "48", "4530.5;3;1765540000000;12050;4530.2;true"});
  for (char c : bytes) {
    server.SendRaw(std::string(1, c));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  server.Error(2, 200, "No security definition has been found for the request");
  ASSERT_TRUE(WaitFor([&] { return rec.Ticks.size() == 3 && rec.Errors.size() == 1; }));
  EXPECT_EQ(rec.Ticks[0].kind, 0);
  EXPECT_DOUBLE_EQ(rec.Ticks[0].value, 4530.5);
  EXPECT_EQ(rec.Ticks[1].type, ttLastSize);
  EXPECT_EQ(rec.Ticks[2].type, ttRtVolume);
  EXPECT_EQ(rec.Ticks[2].text, "4530.5;3;1765540000000;12050;4530.2;true");
  EXPECT_EQ(rec.Errors[0].code, 200);
  EXPECT_EQ(rec.Errors[0].text, "No security definition has been found for the request");
  EXPECT_EQ(client.State(), twsReady);
}

// Message ids 81 and 999 are not decoded. The following TickSize must still arrive as the only
// tick, which shows the client skipped each unknown frame whole and kept its place in the stream.
TEST_F(TwsClientTest, UnknownMessagesAreSkipped) {
  ASSERT_TRUE(ConnectReady());
  server.SendFields({"81", "2", "0.25", "9c0001", "3"});
  server.SendFields({"999", "1", "x"});
  server.TickSize(1, ttBidSize, 5);
  ASSERT_TRUE(WaitFor([&] { return rec.Ticks.size() == 1; }));
  EXPECT_EQ(client.State(), twsReady);
}

TEST_F(TwsClientTest, HistoryRequestAndBars) {
  // The two versions fall on either side of the 124 boundary that selects the full field
  // comparison below.
  for (int version : {151, 110}) {
    server.ServerVersion = version;
    ASSERT_TRUE(ConnectReady());
    TTwsOrder c;
    c.Symbol = "DAX";
    c.Exchange = "EUREX";
    c.Currency = "EUR";
    c.SecurityType = stFuture;
    // The server keeps received messages across loop passes, so the count from before the request
    // is the baseline.
    const std::size_t before = server.ReceivedWithId(20).size();
    // The bar-size argument 7 is expected to go out as "5 mins" in the field list below.
    client.RequestHistoricalData(1000, c, true, "20261211 22:00:00", "2 D", 7, "TRADES", true, 1);
    ASSERT_TRUE(WaitFor([&] { return server.ReceivedWithId(20).size() == before + 1; }));
    const Fields f = server.ReceivedWithId(20).back();
    if (version >= 124) {
      const Fields want = {"20", "1000", "0", "DAX", "FUT", "", "0", "", "", "EUREX", "", "EUR", "", "",
                           "1", "20261211 22:00:00", "5 mins", "2 D", "1", "TRADES", "1", "0", ""};
      EXPECT_EQ(f, want);
    } else {
      ASSERT_GE(f.size(), 3u);
      // For the older version only the message's field 1 ("6") and the request id in field 2 are
      // checked.
      EXPECT_EQ(f[1], "6");
      EXPECT_EQ(f[2], "1000");
    }
    rec.Bars.clear();
    // Two bars are sent but three callbacks are awaited. The third carries a Date containing
    // "finished", which marks the end of the data.
    server.HistoricalData(1000, "20261210 08:00:00", "20261211 22:00:00",
                          {{"20261210  08:00:00", 1, 2, 0.5, 1.5, 100, 1.2, 4}, {"20261210", 2, 3, 1, 2.5, 7, 2, 1}});
    ASSERT_TRUE(WaitFor([&] { return rec.Bars.size() == 3; })) << version;
    EXPECT_EQ(rec.Bars[0].data.Date, "20261210  08:00:00");
    EXPECT_DOUBLE_EQ(rec.Bars[0].data.Close, 1.5);
    EXPECT_DOUBLE_EQ(rec.Bars[1].data.Volume, 7);
    EXPECT_EQ(rec.Bars[1].count, 2);
    EXPECT_NE(rec.Bars[2].data.Date.find("finished"), std::string::npos);
    // Closing at the end of each pass lets the next pass connect anew with a different server
    // version.
    client.SetConnected(false);
  }
}

// Broken messages: the connection is closed cleanly and can be opened again.
struct MalformedCase {
  const char* name;
  std::string bytes;
};

// Bytes are given as unsigned values so that length headers such as 0x01 can be written directly.
std::string Raw(std::initializer_list<unsigned char> b) { return std::string(b.begin(), b.end()); }

class TwsMalformedTest : public TwsClientTest, public ::testing::WithParamInterface<MalformedCase> {};

// Tracing goes to a temporary directory so the test can check that the client wrote a "TTwsClient
// : " line. The test then reconnects and confirms a tick flows again.
TEST_P(TwsMalformedTest, ClosesCleanlyAndReconnects) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  qv::TraceDir = tmp.path().toStdString();
  qv::OpenTrace();
  ASSERT_TRUE(ConnectReady());
  server.SendRaw(GetParam().bytes);
  ASSERT_TRUE(WaitFor([&] { return client.State() == twsClosed; })) << GetParam().name;
  EXPECT_FALSE(client.Connected());
  std::ifstream in(qv::TraceFilePath());
  std::stringstream trace;
  trace << in.rdbuf();
  EXPECT_NE(trace.str().find("TTwsClient : "), std::string::npos) << GetParam().name;
  ASSERT_TRUE(ConnectReady()) << GetParam().name;
  server.TickSize(1, ttAskSize, 2);
  EXPECT_TRUE(WaitFor([&] { return !rec.Ticks.empty() && rec.Ticks.back().type == ttAskSize; }));
}

// Length headers are 4 bytes, big-endian, as {0,0,0,3} for a 3-byte payload shows. {0x01,0,0,0}
// reads as 16777216 and appears both with a payload and as a bare header, so the client must close
// without waiting for the declared body. The case "history_missing_bar" declares 2 bars but
// carries only one.
INSTANTIATE_TEST_SUITE_P(
    Table, TwsMalformedTest,
    ::testing::Values(
        MalformedCase{"zero_length", Raw({0, 0, 0, 0})},
        MalformedCase{"length_over_cap", Raw({0x01, 0x00, 0x00, 0x00, '1', 0})},
        MalformedCase{"length_at_cap_plus_one", Raw({0x01, 0x00, 0x00, 0x00})},
        MalformedCase{"no_final_nul", Raw({0, 0, 0, 3, '1', 0, '2'})},
        MalformedCase{"unreadable_id", TwsScriptedServer::Frame({"x1"})},
        MalformedCase{"tick_price_short", TwsScriptedServer::Frame({"1", "6", "0"})},
        MalformedCase{"tick_price_not_a_number", TwsScriptedServer::Frame({"1", "6", "0", "4", "abc", "1", "0"})},
        MalformedCase{"tick_price_nan", TwsScriptedServer::Frame({"1", "6", "0", "4", "nan", "1", "0"})},
        MalformedCase{"tick_size_short", TwsScriptedServer::Frame({"2", "6", "0", "0"})},
        MalformedCase{"tick_price_id_wider_than_int",
                      TwsScriptedServer::Frame({"1", "6", "4294967301", "4", "1.5", "1", "0"})},
        MalformedCase{"tick_size_type_plus_minus", TwsScriptedServer::Frame({"2", "6", "0", "+-1", "5"})},
        MalformedCase{"message_id_wider_than_int", TwsScriptedServer::Frame({"4294967297", "6", "0", "0", "5"})},
        MalformedCase{"error_code_wider_than_int",
                      TwsScriptedServer::Frame({"4", "2", "-1", "4294967496", "Market data farm"})},
        MalformedCase{"history_request_id_wider_than_int",
                      TwsScriptedServer::Frame({"17", "4294968296", "a", "b", "0"})},
        MalformedCase{"tick_string_short", TwsScriptedServer::Frame({"46", "6", "0", "48"})},
        MalformedCase{"error_short", TwsScriptedServer::Frame({"4", "2", "-1", "2104"})},
        MalformedCase{"history_negative_count", TwsScriptedServer::Frame({"17", "1", "a", "b", "-1"})},
        MalformedCase{"history_missing_bar", TwsScriptedServer::Frame({"17", "1", "a", "b", "2", "20261210", "1", "2",
                                                                         "0.5", "1.5", "100", "1.2", "4"})}),
    [](const ::testing::TestParamInfo<MalformedCase>& i) { return std::string(i.param.name); });

}  // namespace
