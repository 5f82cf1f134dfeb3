// The FTP client against a real FTP server (pyftpdlib) on 127.0.0.1: the whole session,
// both transfer modes, refused names, every fault the server can play, cancelling.

#include <gtest/gtest.h>

#include <QTcpServer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "TempAppPath.h"
#include "net/FtpClient.h"
#include "peers/ftp/FtpTestServer.h"
#include "support/EventLoop.h"
#include "support/TestFiles.h"
#include "support/TimeBudget.h"
#include "app/Globals.h"
#include "util/Trace.h"

namespace {

namespace fs = std::filesystem;
using qv::net::FtpClient;
using qv::net::FtpEntryKind;
using qv::net::FtpReply;
using qv::net::NetError;
using qvtest::FtpTestServer;
using namespace std::chrono_literals;

// True when one line of the list equals the given line exactly.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// True when any line starts with the prefix; rfind at position 0 can only match there.
bool AnyStartsWith(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// Fixture with its own temporary program folder, test server and client per test; members are
// built in the order declared, so the server already exists when SetUp reads its port, and the
// client is destroyed before the server.
class Ftp : public testing::Test {
 protected:
  void SetUp() override {
    qvtest::CoreApp();
    qv::net::NetLimits limits;
    limits.connectTimeout = 2s;
    limits.lowSpeedTime = 1s;
    // 1 << 20 = 1048576 bytes, well above the 100 KiB files the other tests move.
    limits.maxBytes = 1 << 20;
    client_.SetLimits(limits);
    client_.SetAccount({"127.0.0.1", server_.Port(), FtpTestServer::User, FtpTestServer::Password});
    local_ = app_.Root() / "local";
    fs::create_directories(local_);
  }

  // Starts one operation and waits for its reply.
  FtpReply Call(const std::function<void(FtpClient::Done)>& start) {
    // The callback only fills got; WaitFor waits until it is filled or the 15000 given to it run
    // out.
    std::optional<FtpReply> got;
    start([&](const FtpReply& r) { got = r; });
    if (!qvtest::WaitFor([&] { return got.has_value(); }, 15000)) ADD_FAILURE() << "no reply";
    // Without a reply the test still gets a failed reply of kind Other, so the checks that follow
    // fail instead of reading an empty optional.
    return got.value_or(FtpReply{{NetError::Other, "no reply"}, {}});
  }
  // Each helper passes nullptr as receiver; the cancel test uses a real receiver whose deletion
  // stops the operation.
  FtpReply Connect() { return Call([&](auto d) { client_.Connect(nullptr, d); }); }
  FtpReply Cd(const std::string& path) { return Call([&](auto d) { client_.ChangeDir(path, nullptr, d); }); }
  FtpReply List() { return Call([&](auto d) { client_.List(nullptr, d); }); }
  FtpReply Get(const std::string& name, const fs::path& to) {
    return Call([&](auto d) { client_.Download(name, to, nullptr, d); });
  }
  FtpReply Put(const fs::path& from, const std::string& name) {
    return Call([&](auto d) { client_.Upload(from, name, nullptr, d); });
  }
  FtpReply Disconnect() { return Call([&](auto d) { client_.Disconnect(nullptr, d); }); }

  // An error text must show neither the password, the user name nor the server address.
  static void ExpectNoSecret(const FtpReply& r) {
    for (const char* secret : {FtpTestServer::Password, FtpTestServer::User, "127.0.0.1"})
      EXPECT_EQ(r.errorText.find(secret), std::string::npos) << r.errorText;
  }

  qvtest::TempAppPath app_;
  FtpTestServer server_;
  FtpClient client_;
  fs::path local_;
};

TEST_F(Ftp, SessionListsDownloadsUploadsAndSaysGoodbye) {
  server_.WriteFile("site/livelli/txt/FDAX.txt", "100|Titolo|||||\r\n1|101,5|||||\r\n");
  server_.WriteFile("site/livelli/txt/FESX.txt", "200|x|||||\r\n");
  fs::create_directories(server_.Root() / "site/livelli/txt/old");
  // The link points at FDAX.txt by a relative name, and the listing must report it as a link, not
  // as the file.
  fs::create_symlink("FDAX.txt", server_.Root() / "site/livelli/txt/link.txt");

  EXPECT_FALSE(client_.Connected());
  ASSERT_TRUE(Connect().Ok());
  EXPECT_TRUE(client_.Connected());
  ASSERT_TRUE(Cd("/site/livelli/txt").Ok());
  const FtpReply listing = List();
  ASSERT_TRUE(listing.Ok()) << listing.errorText;
  std::map<std::string, FtpEntryKind> kinds;
  for (const auto& e : listing.entries) kinds[e.name] = e.kind;
  EXPECT_EQ(kinds, (std::map<std::string, FtpEntryKind>{{"FDAX.txt", FtpEntryKind::File},
                                                         {"FESX.txt", FtpEntryKind::File},
                                                         {"link.txt", FtpEntryKind::Link},
                                                         {"old", FtpEntryKind::Folder}}));
  for (const auto& e : listing.entries) EXPECT_GT(e.modified, 40000) << e.name;  // a date after 2009

  const fs::path copy = local_ / "FDAX.txt";
  ASSERT_TRUE(Get("FDAX.txt", copy).Ok());
  EXPECT_EQ(qvtest::ReadFile(copy.string()), "100|Titolo|||||\r\n1|101,5|||||\r\n");

  std::ofstream(local_ / "up.txt", std::ios::binary) << "300|new|||||\r\n";
  ASSERT_TRUE(Put(local_ / "up.txt", "FTSE.txt").Ok());
  EXPECT_EQ(qvtest::ReadFile((server_.Root() / "site/livelli/txt/FTSE.txt").string()), "300|new|||||\r\n");

  // Relative to the current folder, and from the root again.
  ASSERT_TRUE(Cd("old").Ok());
  EXPECT_TRUE(List().entries.empty());
  ASSERT_TRUE(Cd("/site/livelli/txt").Ok());
  // Five entries: FDAX.txt, FESX.txt, link.txt, old and the uploaded FTSE.txt.
  EXPECT_EQ(List().entries.size(), 5u);

  ASSERT_TRUE(Disconnect().Ok());
  EXPECT_FALSE(client_.Connected());
  const auto commands = server_.Commands();
  // The fixture server offers no TLS, yet the client asks with AUTH and, refused, still logs in.
  EXPECT_TRUE(AnyStartsWith(commands, "AUTH ")) << "TLS must be asked for";
  EXPECT_TRUE(Contains(commands, "RETR FDAX.txt"));
  EXPECT_TRUE(Contains(commands, "STOR FTSE.txt"));
  EXPECT_TRUE(Contains(commands, "QUIT"));
  // The server records the PASS command as the bare word, so an exact count of 1 means a single
  // log-in.
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "PASS"), 1) << "one log-in for the whole session";
}

TEST_F(Ftp, PassiveAndActiveTransfers) {
  server_.WriteFile("a.txt", "abc");
  // The same client connects twice, once per mode; the size 3 is the length of "abc".
  for (bool passive : {true, false}) {
    client_.SetPassive(passive);
    ASSERT_TRUE(Connect().Ok());
    const FtpReply r = List();
    ASSERT_TRUE(r.Ok()) << (passive ? "passive: " : "active: ") << r.errorText;
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0].size, 3);
    ASSERT_TRUE(Get("a.txt", local_ / "a.txt").Ok());
  }
  const auto commands = server_.Commands();
  // EPSV or PASV shows a passive transfer, EPRT or PORT an active one.
  EXPECT_TRUE(AnyStartsWith(commands, "EPSV") || AnyStartsWith(commands, "PASV"));
  EXPECT_TRUE(AnyStartsWith(commands, "EPRT") || AnyStartsWith(commands, "PORT"));
}

TEST_F(Ftp, NamesThatAreNotPlainAreRefusedBeforeAnythingIsSent) {
  server_.WriteFile("a.txt", "abc");
  ASSERT_TRUE(Connect().Ok());
  const std::size_t before = server_.Commands().size();
  // Separators, dot names, an empty name, a CR LF that would start a second command, and an
  // embedded NUL kept by the three-character constructor.
  const std::vector<std::string> names = {"../x", "a/b", "..", ".", "", "a\\b", "x\r\nDELE a.txt", std::string("a\0b", 3)};
  for (const std::string& name : names) {
    const FtpReply down = Get(name, local_ / "x");
    EXPECT_EQ(down.error, NetError::Refused) << name;
    std::ofstream(local_ / "up.txt") << "u";
    EXPECT_EQ(Put(local_ / "up.txt", name).error, NetError::Refused) << name;
  }
  for (const char* path : {"/a/../b", "./x", "a\\b", "x\ny"}) EXPECT_EQ(Cd(path).error, NetError::Refused) << path;
  // An unchanged command count shows the refusals happen in the client, and a.txt still existing
  // shows no DELE went through.
  EXPECT_EQ(server_.Commands().size(), before);
  EXPECT_TRUE(fs::exists(server_.Root() / "a.txt"));
  EXPECT_FALSE(fs::exists(local_ / "x"));
}

TEST_F(Ftp, OddListingNamesAreTracedAndSkipped) {
  // The default folders and an open trace give the skipped names a file to be written to.
  app_.SetDefaults();
  qv::OpenTrace();
  server_.WriteFile("good.txt", "g");
  server_.WriteFile("bad\x01name.txt", "b");
  server_.WriteFile("tab\tname.txt", "c");
  ASSERT_TRUE(Connect().Ok());
  const FtpReply r = List();
  ASSERT_TRUE(r.Ok());
  ASSERT_EQ(r.entries.size(), 1u);
  EXPECT_EQ(r.entries[0].name, "good.txt");
  const std::string trace = qvtest::ReadFile(qv::TraceFilePath());
  // The control character and the tab appear in the trace as ?, and the password does not appear
  // at all.
  EXPECT_NE(trace.find("name refused --> bad?name.txt"), std::string::npos) << trace;
  EXPECT_NE(trace.find("name refused --> tab?name.txt"), std::string::npos) << trace;
  EXPECT_EQ(trace.find(FtpTestServer::Password), std::string::npos);
}

TEST_F(Ftp, OperationsBeforeConnectFailAndMissingThingsAreRemoteErrors) {
  // With no session, List fails as Other while Disconnect succeeds with nothing to close.
  EXPECT_EQ(List().error, NetError::Other);
  EXPECT_TRUE(Disconnect().Ok()) << "nothing to close is no failure";
  ASSERT_TRUE(Connect().Ok());
  EXPECT_EQ(Cd("/nowhere").error, NetError::Remote);
  EXPECT_TRUE(client_.Connected()) << "a refused command keeps the session";
  EXPECT_EQ(Get("missing.txt", local_ / "m.txt").error, NetError::Remote);
  EXPECT_FALSE(fs::exists(local_ / "m.txt"));
  // A local file that does not exist is a LocalFile error, told apart from the server's Remote
  // errors.
  EXPECT_EQ(Put(local_ / "no-such-local-file", "x.txt").error, NetError::LocalFile);
}

TEST_F(Ftp, WrongPasswordOrNoServer) {
  client_.SetAccount({"127.0.0.1", server_.Port(), FtpTestServer::User, "wrong-pw"});
  FtpReply r = Connect();
  EXPECT_EQ(r.error, NetError::Remote) << r.errorText;
  EXPECT_EQ(r.errorText.find("wrong-pw"), std::string::npos) << r.errorText;
  EXPECT_FALSE(client_.Connected());

  // Listening on port 0 takes a free port; closing it at once leaves a port where nothing answers,
  // so Connect gets a Connect error.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const int port = probe.serverPort();
  probe.close();
  client_.SetAccount({"127.0.0.1", port, FtpTestServer::User, FtpTestServer::Password});
  r = Connect();
  EXPECT_EQ(r.error, NetError::Connect) << r.errorText;
  ExpectNoSecret(r);
  // A host name with a blank and a slash is refused as a host name.
  client_.SetAccount({"bad host/x", 21, "u", "p"});
  EXPECT_EQ(Connect().error, NetError::Refused);
}

TEST_F(Ftp, SizeCapOnDownloadsListingsAndUploads) {
  qv::net::NetLimits small = client_.Limits();
  // 64 * 1024 = 65536 bytes: the 200 KiB download, a listing of 1200 long names and the 100 KiB
  // upload each pass it.
  small.maxBytes = 64 * 1024;
  client_.SetLimits(small);
  server_.WriteFile("big.bin", std::string(200 * 1024, 'x'));
  for (int i = 0; i < 1200; ++i) server_.WriteFile("many/file-with-a-long-name-" + std::to_string(i) + ".txt", "");
  ASSERT_TRUE(Connect().Ok());
  std::ofstream(local_ / "big.bin") << "old";
  EXPECT_EQ(Get("big.bin", local_ / "big.bin").error, NetError::TooLarge);
  // The local copy keeps "old": a download over the cap does not replace the file.
  EXPECT_EQ(qvtest::ReadFile((local_ / "big.bin").string()), "old");
  ASSERT_TRUE(Connect().Ok());
  ASSERT_TRUE(Cd("many").Ok());
  EXPECT_EQ(List().error, NetError::TooLarge);
  std::ofstream(local_ / "up.bin") << std::string(100 * 1024, 'u');
  ASSERT_TRUE(Connect().Ok());
  EXPECT_EQ(Put(local_ / "up.bin", "up.bin").error, NetError::TooLarge);
  // Nor does an upload over the cap leave a file on the server.
  EXPECT_FALSE(fs::exists(server_.Root() / "up.bin"));
}

// A fault of the server and what the client makes of it.
struct FaultCase {
  const char* name;
  const char* fault;
  const char* stage;  // where it strikes: login, cd, list, download
  NetError expected;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// The fault tests reuse the session fixture and take one FaultCase each.
class FtpFaults : public Ftp, public testing::WithParamInterface<FaultCase> {};

TEST_P(FtpFaults, EndInAnErrorAndLeaveNothingBehind) {
  const FaultCase& c = GetParam();
  server_.WriteFile("big.bin", std::string(100 * 1024, 'x'));
  const std::string stage = c.stage;
  // A login fault must be armed before Connect; every other fault is armed after a good log-in.
  if (stage == "login") server_.SetFault(c.fault);
  FtpReply r = Connect();
  if (stage != "login") {
    ASSERT_TRUE(r.Ok()) << r.errorText;
    server_.SetFault(c.fault);
    const fs::path copy = local_ / "big.bin";
    // A local copy holding "old" exists before the operation, so a cut download would show as a
    // changed file.
    std::ofstream(copy) << "old";
    if (stage == "cd") r = Cd("/");
    if (stage == "list") r = List();
    if (stage == "download") r = Get("big.bin", copy);
    EXPECT_EQ(qvtest::ReadFile(copy.string()), "old") << "a cut file must never replace the copy";
  }
  EXPECT_EQ(r.error, c.expected) << qv::net::ErrorName(r.error) << ": " << r.errorText;
  EXPECT_FALSE(r.errorText.empty());
  ExpectNoSecret(r);
  // After the server closes, the client must count itself disconnected too.
  if (c.expected == NetError::ClosedByServer) {
    EXPECT_FALSE(client_.Connected());
  }

  // The client recovers once the server behaves.
  server_.SetFault("none");
  ASSERT_TRUE(Connect().Ok());
  EXPECT_TRUE(Get("big.bin", local_ / "again.bin").Ok());
  EXPECT_EQ(fs::file_size(local_ / "again.bin"), 100u * 1024);
}

// Six faults across the four stages; the last argument names each test after FaultCase::name.
INSTANTIATE_TEST_SUITE_P(
    Server, FtpFaults,
    testing::Values(FaultCase{"DropAtLogin", "drop-login", "login", NetError::ClosedByServer},
                    FaultCase{"StallAtLogin", "stall-login", "login", NetError::Timeout},
                    FaultCase{"NoReplyAfterLogin", "stall-reply", "cd", NetError::Timeout},
                    FaultCase{"DropDuringListing", "drop-list", "list", NetError::ClosedByServer},
                    FaultCase{"DropDuringTransfer", "drop-transfer", "download", NetError::Cut},
                    FaultCase{"StallDuringTransfer", "stall-transfer", "download", NetError::Timeout}),
    [](const testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

TEST_F(Ftp, ServerThatClosedFirstIsReportedOnDisconnect) {
  server_.SetFault("close-after-login");
  ASSERT_TRUE(Connect().Ok());
  EXPECT_TRUE(client_.Connected());
  // The server marks its own close in its command list; waiting for it makes sure the session is
  // gone before Disconnect.
  ASSERT_TRUE(qvtest::WaitFor([&] { return Contains(server_.Commands(), FtpTestServer::Closed); }));
  const FtpReply r = Disconnect();
  EXPECT_EQ(r.error, NetError::ClosedByServer) << r.errorText;
  EXPECT_FALSE(client_.Connected());
  EXPECT_TRUE(Disconnect().Ok()) << "already closed";
}

TEST_F(Ftp, CancelMidTransferWithTheReceiverDestroyed) {
  server_.WriteFile("big.bin", std::string(100 * 1024, 'x'));
  qv::net::NetLimits slow = client_.Limits();
  slow.lowSpeedTime = 15s;  // the program's: only the cancel ends this transfer soon
  client_.SetLimits(slow);
  ASSERT_TRUE(Connect().Ok());
  server_.SetFault("stall-transfer");
  // Deleting this receiver is what cancels the download.
  auto* receiver = new QObject();
  bool delivered = false;
  client_.Download("big.bin", local_ / "big.bin", receiver, [&](const FtpReply&) { delivered = true; });
  ASSERT_TRUE(qvtest::WaitFor([&] { return Contains(server_.Commands(), "RETR big.bin"); }));
  // A short pump lets the transfer get under way before the cancel.
  qvtest::Pump(200ms);
  const auto start = std::chrono::steady_clock::now();
  delete receiver;
  EXPECT_FALSE(client_.Busy());
  // The next operation runs at once: the stalled transfer has stopped.
  server_.SetFault("none");
  const FtpReply r = Connect();
  EXPECT_TRUE(r.Ok()) << r.errorText;
  // BudgetBelow keeps the limit under the 15 s low-speed time, so passing shows the cancel, not
  // the timeout, ended the transfer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, qvtest::BudgetBelow(3s, slow.lowSpeedTime));
  EXPECT_FALSE(delivered);
  // No callback ran and no partial file was left.
  EXPECT_FALSE(fs::exists(local_ / "big.bin"));
}

TEST_F(Ftp, ClientDestroyedMidTransferReturnsAtOnce) {
  server_.WriteFile("big.bin", std::string(100 * 1024, 'x'));
  auto* client = new FtpClient();
  client->SetAccount({"127.0.0.1", server_.Port(), FtpTestServer::User, FtpTestServer::Password});
  bool connected = false, delivered = false;
  client->Connect(nullptr, [&](const FtpReply& r) { connected = r.Ok(); });
  ASSERT_TRUE(qvtest::WaitFor([&] { return connected; }));
  server_.SetFault("stall-transfer");
  client->Download("big.bin", local_ / "big.bin", nullptr, [&](const FtpReply&) { delivered = true; });
  // A List is asked for while the download still runs; neither callback may run once the client is
  // gone.
  client->List(nullptr, [&](const FtpReply&) { delivered = true; });
  ASSERT_TRUE(qvtest::WaitFor([&] { return Contains(server_.Commands(), "RETR big.bin"); }));
  const auto start = std::chrono::steady_clock::now();
  delete client;
  // Budget(500ms) bounds the destructor: it must not wait for the stalled server.
  EXPECT_LT(std::chrono::steady_clock::now() - start, qvtest::Budget(500ms));
  qvtest::Pump(200ms);
  EXPECT_FALSE(delivered);
}

TEST(FtpTls, OfferedTlsIsTakenAndAnUntrustedCertificateEndsTheLogin) {
  qvtest::CoreApp();
  FtpTestServer server(true);
  FtpClient client;
  client.SetAccount({"127.0.0.1", server.Port(), FtpTestServer::User, FtpTestServer::Password});
  std::optional<FtpReply> got;
  client.Connect(nullptr, [&](const FtpReply& r) { got = r; });
  ASSERT_TRUE(qvtest::WaitFor([&] { return got.has_value(); }));
  // Login must fail after AUTH and before USER: once TLS is offered, a failed handshake ends the
  // login rather than falling back to clear text.
  EXPECT_FALSE(got->Ok());
  EXPECT_FALSE(client.Connected());
  const auto commands = server.Commands();
  EXPECT_TRUE(AnyStartsWith(commands, "AUTH "));
  EXPECT_FALSE(AnyStartsWith(commands, "USER")) << "no log-in in clear text once TLS was offered";
}

}  // namespace
