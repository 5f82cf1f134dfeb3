// IW T3 Open intake: 20 items, the line server sending as fast as it can. Measures lines
// per second from the socket to the subscribers, the rate of a bare reader that only
// splits the same bytes into lines, and the latency from send to subscriber at a paced
// 2,000 lines per second.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/Globals.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "tradestep/TradeStepMemory.h"
#include "peers/t3/T3LineServer.h"
#include "sources/T3Line.h"
#include "sources/TIWClass.h"
#include "sources/TLineSplitter.h"
#include "sources/TradeIntake.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace qv;

constexpr int kItems = 20;
constexpr int kPacedRate = 2000;
constexpr double kPacedSeconds = 3.0;

std::string ItemName(int i) { return "IW.S" + std::to_string(i); }

long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Counts the trades of one item and, while a latency table is set, the delay of each.
class TItemSubscriber final : public IDispatcher {
 public:
  std::int64_t Trades = 0;
  const std::vector<std::atomic<long long>>* SendTimes = nullptr;
  Volume SendBase = 0;
  std::vector<double>* Latencies = nullptr;

  void DispatchData(TBlockRT& r) override {
    ++Trades;
    if (!SendTimes) return;
    const Volume k = r.CumVolume - SendBase;
    if (k < 0 || k >= static_cast<Volume>(SendTimes->size())) return;
    const long long sent = (*SendTimes)[k].load(std::memory_order_acquire);
    if (sent > 0) Latencies->push_back((NowNs() - sent) / 1000.0);
  }
  void DispatchBidAsk(TBlockBA) override {}
  void DispatchOfflineData(TBlockRT) override {}
};

// The bytes of n trade lines of an item, volumes from first on.
std::string TradeLines(const std::string& item, Volume first, int n) {
  std::string s;
  s.reserve(static_cast<std::size_t>(n) * 32);
  for (int k = 0; k < n; ++k) {
    s += item;
    s += "|||4530.25|";
    s += std::to_string(first + k);
    s += '\n';
  }
  return s;
}

// Runs the GUI event loop until done() holds.
void RunUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  check.start(1);
  if (!done()) loop.exec();
}

// Each item's bytes sent on its own thread as fast as the sockets take them.
void SendAll(peers::TT3LineServer& server, const std::vector<std::string>& items,
             const std::vector<std::string>& bytes) {
  std::vector<std::thread> senders;
  for (std::size_t i = 0; i < items.size(); ++i)
    senders.emplace_back([&, i] {
      std::string_view rest = bytes[i];
      constexpr std::size_t kChunk = 64 * 1024;
      while (!rest.empty()) {
        const std::size_t n = std::min(kChunk, rest.size());
        if (!server.Send(items[i], rest.substr(0, n))) return;
        rest.remove_prefix(n);
      }
    });
  for (auto& t : senders) t.join();
}

// A bare reader: connects, names its item, splits what it reads into lines, counts them.
class TBareReader {
 public:
  TBareReader(int port, const std::string& item, std::int64_t expected) : expected_(expected) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
    const std::string sub = T3SubscribeLine(item) + "\r\n";
    (void)!::send(fd_, sub.data(), sub.size(), 0);
    thread_ = std::thread([this] { Run(); });
  }
  ~TBareReader() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  bool Done() const { return lines_.load() >= expected_; }

 private:
  void Run() {
    TLineSplitter splitter;
    std::vector<char> buf(64 * 1024);
    std::int64_t lines = 0;
    for (;;) {
      const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
      if (n <= 0) return;
      splitter.Feed(std::string_view(buf.data(), static_cast<std::size_t>(n)), [&](std::string_view l) {
        if (!TrimT3Line(l).empty()) ++lines;
      });
      lines_.store(lines, std::memory_order_relaxed);
    }
  }
  int fd_ = -1;
  std::int64_t expected_;
  std::atomic<std::int64_t> lines_{0};
  std::thread thread_;
};

void BM_ParseT3Line(benchmark::State& state) {
  const std::string line = "IW.S7|4530.50|4530.25|4530.25|1234567";
  for (auto _ : state) benchmark::DoNotOptimize(ParseT3Line(line, 1.0));
}
BENCHMARK(BM_ParseT3Line);

// One item S0 (one trade 500,000) in a fresh live set, as a program starts with it, its slot
// heard by sub; returns the subscription's token.
std::string SubscribeOneItem(TItemSubscriber& sub) {
  ClearSymbolMaster();
  TRecSymbol sym;
  sym.CodDB = "S0";
  sym.LinkWeBank = ItemName(0);
  sym.BlockTrade = 1000000;
  sym.BarreTT = sym.BarreA = sym.BarreB = 100;
  SymbolMaster.push_back(sym);
  ActiveSource = TActiveSource::None;
  ResetRTItems();
  ResetTradeStepMemory();
  RTItems.Items = {sym.LinkWeBank};
  SubscribeSymbol(0);
  std::string token;
  AddSubscriber(RTItems.DispatcherAt(0), &sub, token);
  return token;
}

// The GUI thread's share of one trade line: look-up, trade step and fan-out to one
// subscriber.
void BM_ApplyTradeLine(benchmark::State& state) {
  TItemSubscriber sub;
  const std::string token = SubscribeOneItem(sub);
  TIWClass source;
  source.FirstLine = false;
  T3LineUpdate u = ParseT3Line(ItemName(0) + "|||4530.25|1", 1.0);
  for (auto _ : state) {
    source.ApplyUpdate(u);
    ++u.CumVolume;
  }
  RemoveSubscriber(RTItems.DispatcherAt(0), token);
}
BENCHMARK(BM_ApplyTradeLine);

// The GUI thread's time per line of one item through the adapter's trade step, the memory of
// the step written to a program folder (withFile) or not: `lines` lines whose volume rises by
// one contract, a print past one trade and its correction every `every` lines (0: none),
// `burst` prints and corrections in a row in the middle. The memory's writer gets the steps as
// the source's watchdog hands them over, once a second. Best of three, in ns per line.
double StepNsPerLine(bool withFile, int lines, int every, int burst) {
  QTemporaryDir folder;
  AppPath = withFile ? folder.path().toStdString() + "/" : std::string();
  double best = 1e18;
  for (int round = 0; round < 3; ++round) {
    TItemSubscriber sub;
    const std::string token = SubscribeOneItem(sub);
    TIWClass source;
    source.FirstLine = false;
    T3LineUpdate u = ParseT3Line(ItemName(0) + "|||4530.25|1", 46363.4);
    Volume day = 1;
    const int burstAt = lines / 2;
    auto lastFlush = Clock::now();
    const auto t0 = Clock::now();
    for (int k = 0; k < lines; ++k) {
      const bool bad = (every > 0 && k % every == every - 1) || (k >= burstAt && k < burstAt + 2 * burst && k % 2 == 0);
      u.CumVolume = bad ? day + 600'000 : ++day;
      source.ApplyUpdate(u);
      if ((k & 1023) == 0 && Clock::now() - lastFlush >= std::chrono::seconds(1)) {
        FlushTradeSteps(RTItems);
        lastFlush = Clock::now();
      }
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / lines;
    best = std::min(best, ns);
    RemoveSubscriber(RTItems.DispatcherAt(0), token);
    FlushTradeSteps(RTItems);
    WaitTradeStepMemory();
  }
  ResetRTItems();
  ResetTradeStepMemory();
  AppPath.clear();
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  QCoreApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const char* env = std::getenv("QV_T3_LINES_PER_ITEM");
  const int perItem = env ? std::max(1000, std::atoi(env)) : 300000;

  ProgramMode = TProgramMode::Client;
  ClearSymbolMaster();
  for (int i = 0; i < kItems; ++i) {
    TRecSymbol s;
    s.CodDB = "S" + std::to_string(i);
    s.LinkWeBank = ItemName(i);
    s.BlockTrade = 1000000;
    s.BarreTT = s.BarreA = s.BarreB = 100;
    SymbolMaster.push_back(s);
  }
  peers::TT3LineServer server;
  TIWClass source;
  source.Host = "127.0.0.1";
  source.TCPPort = server.Port();
  IWSource = &source;
  ActiveSource = TActiveSource::IWT3Open;
  ResetRTItems();
  source.FirstLine = false;
  std::vector<TItemSubscriber> subs(kItems);
  std::vector<std::string> items;
  for (int i = 0; i < kItems; ++i) {
    SubscribeSymbol(i);
    std::string token;
    AddSubscriber(RTItems.DispatcherAt(i), &subs[i], token);
    items.push_back(ItemName(i));
  }
  for (const auto& it : items)
    if (!server.WaitForSubscription(it, 5000)) {
      std::fprintf(stderr, "no subscription for %s\n", it.c_str());
      return 1;
    }

  // Through the adapter to the subscribers.
  Volume next = 1;
  std::vector<std::string> bytes;
  for (const auto& it : items) bytes.push_back(TradeLines(it, next, perItem));
  next += perItem;
  const std::int64_t total = static_cast<std::int64_t>(perItem) * kItems;
  auto t0 = Clock::now();
  std::thread feeder([&] { SendAll(server, items, bytes); });
  RunUntil([&] {
    std::int64_t n = 0;
    for (const auto& s : subs) n += s.Trades;
    return n >= total;
  });
  const double intakeSecs = std::chrono::duration<double>(Clock::now() - t0).count();
  feeder.join();
  const double intakeRate = total / intakeSecs;

  // The bare reader on the same bytes.
  std::vector<std::string> bareItems;
  std::vector<std::unique_ptr<TBareReader>> bare;
  for (int i = 0; i < kItems; ++i) {
    bareItems.push_back("BARE.S" + std::to_string(i));
    bare.push_back(std::make_unique<TBareReader>(server.Port(), bareItems.back(), perItem));
  }
  for (const auto& it : bareItems) server.WaitForSubscription(it, 5000);
  t0 = Clock::now();
  SendAll(server, bareItems, bytes);
  while (!std::all_of(bare.begin(), bare.end(), [](const auto& b) { return b->Done(); }))
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  const double bareSecs = std::chrono::duration<double>(Clock::now() - t0).count();
  bare.clear();
  const double bareRate = total / bareSecs;

  // Latency at a paced rate: one line every 1/2000 s, the items in turn.
  const int paced = static_cast<int>(kPacedRate * kPacedSeconds);
  const int perItemPaced = paced / kItems;
  std::vector<std::vector<std::atomic<long long>>> sendTimes;
  std::vector<double> latencies;
  latencies.reserve(paced);
  sendTimes.reserve(kItems);
  for (int i = 0; i < kItems; ++i) {
    sendTimes.emplace_back(perItemPaced);
    subs[i].SendTimes = &sendTimes[i];
    subs[i].SendBase = next;
    subs[i].Latencies = &latencies;
  }
  std::atomic<bool> pacedDone{false};
  std::thread pacer([&] {
    const auto start = Clock::now();
    const auto step = std::chrono::nanoseconds(1000000000LL / kPacedRate);
    for (int k = 0; k < paced; ++k) {
      std::this_thread::sleep_until(start + step * k);
      const int i = k % kItems;
      const int seq = k / kItems;
      const std::string line = items[i] + "|||4530.25|" + std::to_string(next + seq) + "\n";
      sendTimes[i][seq].store(NowNs(), std::memory_order_release);
      server.Send(items[i], line);
    }
    pacedDone = true;
  });
  RunUntil([&] { return pacedDone.load() && latencies.size() >= static_cast<std::size_t>(perItemPaced * kItems); });
  pacer.join();
  std::sort(latencies.begin(), latencies.end());
  auto pct = [&](double p) {
    if (latencies.empty()) return 0.0;
    return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(p * latencies.size()))];
  };
  for (auto& s : subs) s.SendTimes = nullptr;
  source.Disconnect();
  IWSource = nullptr;

  std::printf("intake %.0f lines/s (%.3f s), bare %.0f lines/s (%.3f s), %d lines per item, %zu latency samples\n",
              intakeRate, intakeSecs, bareRate, bareSecs, perItem, latencies.size());

  // The trade step with bad records, its memory written to a program folder or not.
  constexpr int kStepLines = 2'000'000;
  const double clean = StepNsPerLine(true, kStepLines, 0, 0);
  const double everyNo = StepNsPerLine(false, kStepLines, 1000, 0), everyFile = StepNsPerLine(true, kStepLines, 1000, 0);
  const double burstNo = StepNsPerLine(false, kStepLines, 0, 1000), burstFile = StepNsPerLine(true, kStepLines, 0, 1000);
  std::printf("trade step: %.1f ns/line clean; a print every 1000 lines %.1f without the memory file, %.1f with it; "
              "a burst of 1000 prints %.1f without, %.1f with\n",
              clean, everyNo, everyFile, burstNo, burstFile);
  std::printf("t3_intake: %.0f, %.2f of bare read, p50 %.0f, p99 %.0f; memory file %.2fx with a print every 1000 "
              "lines, %.2fx with a burst of 1000\n",
              intakeRate, intakeRate / bareRate, pct(0.50), pct(0.99), everyFile / everyNo, burstFile / burstNo);
  return 0;
}
