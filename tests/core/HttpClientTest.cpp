// The HTTP client against the scripted server on 127.0.0.1: every fault the server can
// play, with the body in memory and saved to a file; Last-Modified; cancelling.

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

#include "TempAppPath.h"
#include "net/HttpClient.h"
#include "peers/http/HttpTestServer.h"
#include "support/EventLoop.h"
#include "support/TestFiles.h"
#include "support/TimeBudget.h"
#include "util/DateTimeSerial.h"

namespace {

namespace fs = std::filesystem;
using qv::net::HttpClient;
using qv::net::HttpReply;
using qv::net::NetError;
using qvtest::HttpRoute;
using qvtest::HttpTestServer;
using Fault = HttpRoute::Fault;
using namespace std::chrono_literals;

qv::net::NetLimits ShortLimits() {
  qv::net::NetLimits l;
  l.connectTimeout = 2s;
  l.lowSpeedBytesPerSecond = 1024;
  l.lowSpeedTime = 1s;
  l.maxBytes = 1 << 20;
  return l;
}

// The reply of one GET, waited for on this thread's event loop.
std::optional<HttpReply> Fetch(HttpClient& client, const std::string& url, const fs::path& saveTo = {},
                               HttpClient::Verdict verdict = {}) {
  std::optional<HttpReply> got;
  client.Get(url, nullptr, [&](const HttpReply& r) { got = r; }, saveTo, std::move(verdict));
  qvtest::WaitFor([&] { return got.has_value(); }, 15000);
  return got;
}

// Files in a folder, to show that no temporary file was left behind.
std::size_t FileCount(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

struct FaultCase {
  const char* name;
  HttpRoute route;
  NetError expected;
  std::string body;  // expected body on success
};

const std::string kText = "0123456789abcdef";
const std::string kBlock(8192, 'b');
const std::string kSmall(600, 's');  // half of it keeps no low-speed average above the limit for long

std::vector<FaultCase> FaultCases() {
  return {
      {"Good", {.body = kText}, NetError::None, kText},
      {"EmptyBody", {.body = ""}, NetError::None, ""},
      {"NotFound", {.status = 404, .body = "no such file"}, NetError::HttpStatus, ""},
      {"ServerError", {.status = 500, .body = "oops"}, NetError::HttpStatus, ""},
      {"StallBeforeAnswer", {.body = kText, .fault = Fault::StallBefore}, NetError::Timeout, ""},
      {"StallInsideBody", {.body = kSmall, .fault = Fault::StallInBody}, NetError::Timeout, ""},
      {"BodyShorterThanLength", {.body = kBlock, .fault = Fault::ShortBody}, NetError::Cut, ""},
      {"TrickleBelowLimit", {.body = kBlock, .fault = Fault::Trickle, .trickleBytes = 16, .tricklePauseMs = 100},
       NetError::Timeout, ""},
      {"TrickleAboveLimit", {.body = kBlock, .fault = Fault::Trickle, .trickleBytes = 2048, .tricklePauseMs = 100},
       NetError::None, kBlock},
      {"HugeAnnounced", {.generatedBytes = 8 << 20}, NetError::TooLarge, ""},
      {"HugeUnannounced", {.generatedBytes = 8 << 20, .announceLength = false}, NetError::TooLarge, ""},
      {"AtCap", {.generatedBytes = 1 << 20}, NetError::None, std::string(1 << 20, 'x')},
      {"DroppedConnection", {.fault = Fault::Drop}, NetError::ClosedByServer, ""},
      {"Redirect", {.status = 302, .location = "/target"}, NetError::None, "redirected"},
      {"RedirectToFile", {.status = 302, .location = "file:///etc/hostname"}, NetError::Refused, ""},
      {"RedirectToFtp", {.status = 302, .location = "ftp://127.0.0.1/x"}, NetError::Refused, ""},
  };
}

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class HttpFaults : public testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    qvtest::CoreApp();
    server_.Serve("/target", {.body = "redirected"});
    server_.Serve("/file", GetParam().route);
    client_.SetLimits(ShortLimits());
  }
  HttpTestServer server_;
  HttpClient client_;
};

TEST_P(HttpFaults, InMemory) {
  const FaultCase& c = GetParam();
  const auto reply = Fetch(client_, server_.Url("/file"));
  ASSERT_TRUE(reply) << "no reply";
  EXPECT_EQ(reply->error, c.expected) << qv::net::ErrorName(reply->error) << ": " << reply->errorText;
  if (c.expected == NetError::None) {
    EXPECT_EQ(reply->body, c.body);
    EXPECT_EQ(reply->status, 200);
  } else {
    EXPECT_FALSE(reply->errorText.empty());
  }
  if (c.expected == NetError::HttpStatus) {
    EXPECT_EQ(reply->status, c.route.status);
  }
}

TEST_P(HttpFaults, ToFileWholeOrNotAtAll) {
  const FaultCase& c = GetParam();
  qvtest::TempAppPath dir;
  const fs::path target = dir.Root() / "copy.gif";
  std::ofstream(target) << "old";
  const auto reply = Fetch(client_, server_.Url("/file"), target);
  ASSERT_TRUE(reply) << "no reply";
  EXPECT_EQ(reply->error, c.expected) << reply->errorText;
  EXPECT_TRUE(reply->body.empty());
  EXPECT_EQ(qvtest::ReadFile(target.string()), c.expected == NetError::None ? c.body : "old");
  EXPECT_EQ(FileCount(dir.Root()), 1u) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Server, HttpFaults, testing::ValuesIn(FaultCases()),
                         [](const testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

class Http : public testing::Test {
 protected:
  void SetUp() override {
    qvtest::CoreApp();
    client_.SetLimits(ShortLimits());
  }
  HttpTestServer server_;
  HttpClient client_;
};

TEST_F(Http, LastModifiedFromHeadAndGet) {
  const std::time_t stamp = 1709647620;  // 2024-03-05 14:07:00 UTC
  server_.Serve("/signals.txt", {.body = "x", .lastModified = HttpTestServer::HttpDate(stamp)});
  server_.Serve("/plain.txt", {.body = "y"});
  const qv::DateTime expected = qv::FromTimePoint(std::chrono::system_clock::from_time_t(stamp));

  std::optional<HttpReply> head;
  client_.Head(server_.Url("/signals.txt"), nullptr, [&](const HttpReply& r) { head = r; });
  ASSERT_TRUE(qvtest::WaitFor([&] { return head.has_value(); }));
  ASSERT_TRUE(head->Ok()) << head->errorText;
  ASSERT_TRUE(head->lastModified);
  EXPECT_DOUBLE_EQ(*head->lastModified, expected);
  EXPECT_TRUE(head->body.empty());
  EXPECT_EQ(server_.Requests().back(), "HEAD /signals.txt");

  const auto get = Fetch(client_, server_.Url("/signals.txt"));
  ASSERT_TRUE(get && get->lastModified);
  EXPECT_DOUBLE_EQ(*get->lastModified, expected);

  const auto plain = Fetch(client_, server_.Url("/plain.txt"));
  ASSERT_TRUE(plain && plain->Ok());
  EXPECT_FALSE(plain->lastModified);
}

TEST_F(Http, NoCacheHeadersAndCookiesKeptBetweenRequests) {
  server_.Serve("/login.txt", {.body = "a", .setCookie = "sessione=42; Path=/"});
  server_.Serve("/heatmap.gif", {.body = "b"});
  ASSERT_TRUE(Fetch(client_, server_.Url("/login.txt")));
  ASSERT_TRUE(Fetch(client_, server_.Url("/heatmap.gif")));
  const std::vector<std::string> heads = server_.RequestHeads();
  ASSERT_EQ(heads.size(), 2u);
  for (const std::string& head : heads) {
    for (const char* line : {"Cache-Control: no-cache", "Pragma: no-cache", "Accept: text/html, */*",
                             "User-Agent: Mozilla/3.0 (compatible; Indy Library)"})
      EXPECT_NE(head.find(line), std::string::npos) << line << " missing in\n" << head;
  }
  EXPECT_EQ(heads[0].find("Cookie:"), std::string::npos);
  EXPECT_NE(heads[1].find("Cookie: sessione=42"), std::string::npos) << heads[1];

  // Another client starts without them.
  HttpClient other;
  other.SetLimits(ShortLimits());
  ASSERT_TRUE(Fetch(other, server_.Url("/heatmap.gif")));
  EXPECT_EQ(server_.RequestHeads().back().find("Cookie:"), std::string::npos);
}

TEST_F(Http, OnlyHttpAndHttpsAreSpoken) {
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1:1/x", "gopher://127.0.0.1/", "not a url"}) {
    const auto reply = Fetch(client_, url);
    ASSERT_TRUE(reply) << url;
    EXPECT_EQ(reply->error, NetError::Refused) << url << ": " << reply->errorText;
  }
}

TEST_F(Http, ClosedPortIsAConnectFailureWithoutCredentialsInTheText) {
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const int port = probe.serverPort();
  probe.close();
  const auto reply = Fetch(client_, "http://someone:hunter2@127.0.0.1:" + std::to_string(port) + "/x");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->error, NetError::Connect) << reply->errorText;
  EXPECT_EQ(reply->errorText.find("hunter2"), std::string::npos) << reply->errorText;
}

// A server that stops refuses the connection, as a stopped analysis server does; started
// again on its port it answers, and a copy saved before stays as it was meanwhile.
TEST_F(Http, AStoppedServerRefusesUntilItStartsAgain) {
  qvtest::TempAppPath dir;
  const fs::path target = dir.Root() / "copy.txt";
  server_.Serve("/x", {.body = "saved"});
  ASSERT_TRUE(Fetch(client_, server_.Url("/x"), target));
  server_.Stop();
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto reply = Fetch(client_, server_.Url("/x"), target);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error, NetError::Connect) << reply->errorText;
    EXPECT_EQ(qvtest::ReadFile(target.string()), "saved");
  }
  server_.Restart();
  const auto back = Fetch(client_, server_.Url("/x"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->error, NetError::None) << back->errorText;
  EXPECT_EQ(back->body, "saved");
  EXPECT_EQ(server_.Hits("/x"), 2);
}

// A whole answer replaces the file only when the verdict takes the new copy, which it
// reads beside the file; refused or throwing, the file keeps its content and no copy stays.
TEST_F(Http, AVerdictDecidesWhetherAWholeAnswerReplacesTheFile) {
  struct Case {
    const char* name;
    HttpClient::Verdict verdict;
    NetError expected;
    std::string errorText;
  };
  qvtest::TempAppPath dir;
  const fs::path target = dir.Root() / "lista.txt";
  fs::path seen;
  std::string seenContent;
  auto reading = [&](std::string answer) {
    return [&, answer](const fs::path& copy, const std::atomic<bool>&) {
      seen = copy;
      seenContent = qvtest::ReadFile(copy.string());
      return answer;
    };
  };
  const std::vector<Case> cases = {
      {"Refused", reading("file tagliato"), NetError::Unreadable, "file tagliato"},
      {"Throws", [](const fs::path&, const std::atomic<bool>&) -> std::string { throw std::runtime_error("rotto"); },
       NetError::Unreadable, "rotto"},
      {"Taken", reading(""), NetError::None, ""},
  };
  server_.Serve("/lista.txt", {.body = "nuova"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(target, std::ios::trunc) << "buona";
    seen.clear();
    const auto reply = Fetch(client_, server_.Url("/lista.txt"), target, c.verdict);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error, c.expected) << reply->errorText;
    EXPECT_EQ(reply->errorText, c.errorText);
    EXPECT_EQ(qvtest::ReadFile(target.string()), c.expected == NetError::None ? "nuova" : "buona");
    EXPECT_EQ(FileCount(dir.Root()), 1u) << "the copy judged was left behind";
    if (seen.empty()) continue;
    EXPECT_EQ(seen.parent_path(), target.parent_path()) << "judged beside the file, renamed over it";
    EXPECT_NE(seen, target);
    EXPECT_EQ(seenContent, "nuova");
  }
}

TEST_F(Http, FolderFilesAndTheRestIs404) {
  qvtest::TempAppPath dir;
  std::ofstream(dir.Root() / "list.txt") << "a|b";
  server_.ServeFolder(dir.Root());
  const auto found = Fetch(client_, server_.Url("/list.txt"));
  ASSERT_TRUE(found && found->Ok());
  EXPECT_EQ(found->body, "a|b");
  const auto missing = Fetch(client_, server_.Url("/other.txt"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

// How a transfer in progress is ended; in every case nothing is delivered afterwards and
// the server sees the connection go.
enum class Ending { Cancel, ReceiverDestroyed, ClientDestroyed };

class HttpCancel : public testing::TestWithParam<Ending> {};

TEST_P(HttpCancel, MidTransferStopsAndDeliversNothing) {
  qvtest::CoreApp();
  HttpTestServer server;
  server.Serve("/slow", {.body = kBlock, .fault = Fault::StallInBody});
  auto* client = new HttpClient();
  client->SetLimits({});  // the program's limits: the stall would last 15 s
  auto* receiver = new QObject();
  bool delivered = false;
  client->Get(server.Url("/slow"), receiver, [&](const HttpReply&) { delivered = true; });

  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(10);
  ASSERT_TRUE(qvtest::WaitFor([&] { return server.OpenConnections() == 1 && server.Hits("/slow") == 1; }));
  qvtest::Pump(300ms);
  EXPECT_GT(ticks, 5) << "the event loop must keep turning during a transfer";

  const auto start = std::chrono::steady_clock::now();
  switch (GetParam()) {
    case Ending::Cancel: client->Cancel(); break;
    case Ending::ReceiverDestroyed: delete receiver; receiver = nullptr; break;
    case Ending::ClientDestroyed: delete client; client = nullptr; break;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, qvtest::Budget(500ms));
  EXPECT_TRUE(qvtest::WaitFor([&] { return server.OpenConnections() == 0; }, 3000)) << "transfer still running";
  qvtest::Pump(300ms);
  EXPECT_FALSE(delivered);
  if (client) {
    EXPECT_FALSE(client->Busy());
  }
  delete client;
  delete receiver;
}

void PrintTo(Ending e, std::ostream* os) {
  *os << (e == Ending::Cancel ? "Cancel" : e == Ending::ReceiverDestroyed ? "ReceiverDestroyed" : "ClientDestroyed");
}

INSTANTIATE_TEST_SUITE_P(Ways, HttpCancel,
                         testing::Values(Ending::Cancel, Ending::ReceiverDestroyed, Ending::ClientDestroyed),
                         [](const testing::TestParamInfo<Ending>& i) { return testing::PrintToString(i.param); });

TEST_F(Http, AReplyAlreadyOnItsWayIsDroppedByCancelOrAGoneReceiver) {
  server_.Serve("/a", {.body = "a"});
  for (int way = 0; way < 2; ++way) {
    auto* receiver = new QObject();
    bool delivered = false;
    client_.Get(server_.Url("/a"), receiver, [&](const HttpReply&) { delivered = true; });
    // The worker finishes and posts while this thread handles no events.
    ASSERT_TRUE(qvtest::WaitWithoutEvents([&] { return client_.Posted() == static_cast<unsigned>(way + 1); }));
    if (way == 0) client_.Cancel();
    delete receiver;
    qvtest::Pump(200ms);
    EXPECT_FALSE(delivered) << "way " << way;
  }
  EXPECT_FALSE(client_.Busy());
}

TEST_F(Http, RequestsOfOneClientRunInOrderAndACallbackMayDestroyTheClient) {
  server_.Serve("/1", {.body = "one"});
  server_.Serve("/2", {.body = "two", .fault = Fault::Trickle, .trickleBytes = 1, .tricklePauseMs = 20});
  server_.Serve("/3", {.body = "three"});
  auto* client = new HttpClient();
  std::vector<std::string> order;
  for (const char* path : {"/1", "/2", "/3"})
    client->Get(server_.Url(path), nullptr, [&, client](const HttpReply& r) {
      order.push_back(r.body);
      if (r.body == "two") delete client;  // the third is never delivered
    });
  qvtest::WaitFor([&] { return order.size() >= 2; });
  qvtest::Pump(300ms);
  EXPECT_EQ(order, (std::vector<std::string>{"one", "two"}));
}

TEST(NetText, PercentEncodeSegment) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"FDAX_isto.txt", "FDAX_isto.txt"}, {"a b", "a%20b"},   {"a/b", "a%2Fb"},   {"..", ".."},
      {"%", "%25"},                       {"è", "%C3%A8"},    {"a?b#c", "a%3Fb%23c"}, {"~x-y", "~x-y"},
      {"a\\b", "a%5Cb"},                  {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(qv::net::PercentEncodeSegment(in), out) << in;
}

TEST(NetText, RedactedDropsCredentials) {
  EXPECT_EQ(qv::net::Redacted("Failed ftp://me:pw@host/x"), "Failed ftp://host/x");
  EXPECT_EQ(qv::net::Redacted("http://user@h/ and https://a:b@c:1/"), "http://h/ and https://c:1/");
  EXPECT_EQ(qv::net::Redacted("login t5hb2cyx refused", {"t5hb2cyx", ""}), "login *** refused");
}

}  // namespace
