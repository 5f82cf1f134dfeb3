// live_desk: what a trader's screen costs. 20 chart windows over the demo instruments
// (line, slim line, bar, daily and profile charts as the chooser offers them; a style the
// chooser greys is replaced by the next bar style it offers), on the offscreen platform,
// with the database filled as scripts/run fills it (QV_DEMO_SQL) plus a fourth future.
// The IW T3 line server then sends 2,000 lines a second for 30 s across the four
// instruments (a quote line now and then, trades otherwise), then a burst of 10,000 lines
// a second for 5 s. Measured in each phase, with the GUI thread blocked in its event loop
// between events: the lateness of a 5 ms timer on the GUI thread (its 99th percentile
// and its longest), the application's CPU time per line (the process's less the thread
// that sends the peer's lines), the charts' replots per second, and the backlog: how long
// after the last line was sent every chart has taken it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChartStyles.h"
#include "DemoStore.h"
#include "FrameServices.h"
#include "T3ChartSource.h"
#include "TChart.h"
#include "TfrmContainer.h"
#include "app/Globals.h"
#include "dispatch/ChartDefaults.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "support/GuiApp.h"
#include "support/TestDatabase.h"
#include "util/Text.h"

namespace {

using namespace qv;
using Steady = std::chrono::steady_clock;

constexpr int Windows = 20;
constexpr int LinesPerSecond = 2000;
constexpr int BurstLinesPerSecond = 10000;
// QV_DESK_SECONDS / QV_DESK_BURST_SECONDS shorten a run for a profiler (0 skips the burst).
int SecondsFromEnv(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::max(0, std::atoi(v)) : fallback;
}
const int FeedSeconds = std::max(1, SecondsFromEnv("QV_DESK_SECONDS", 30));
const int BurstSeconds = SecondsFromEnv("QV_DESK_BURST_SECONDS", 5);
constexpr int TimerMs = 5;
const GStyle DeskStyles[] = {LINEARE, LINEARE_SLIM, CVBARS_A, CVBARS_DAILY, IST_5};
const GStyle SpareStyles[] = {CVBARS_B, CVBARS_TT};

struct TResult {
  double p99 = 0, max = 0, usPerLine = 0, replotsPerSecond = 0, backlogMs = 0;
};
struct TDeskResult {
  TResult steady, burst;
};
TDeskResult Best;
bool Measured = false;

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// The styles of the desk, each offered by the chooser.
std::vector<GStyle> OfferedStyles() {
  std::vector<GStyle> styles;
  std::size_t spare = 0;
  for (GStyle s : DeskStyles) {
    while (!FindChartStyle(s)->Enabled() && spare < std::size(SpareStyles)) s = SpareStyles[spare++];
    styles.push_back(s);
  }
  return styles;
}

std::vector<TfrmContainer*> OpenDesk() {
  std::vector<TfrmContainer*> desk;
  const std::vector<GStyle> styles = OfferedStyles();
  for (int w = 0; w < Windows; ++w) {
    TSelectedGraph r;
    r.Confirmed = true;
    r.Style = styles[static_cast<std::size_t>(w) % styles.size()];
    r.SymbolIndex = static_cast<std::int32_t>((w / styles.size()) % SymbolMaster.size());
    r.Symbol = SymbolMaster[static_cast<std::size_t>(r.SymbolIndex)];
    r.Info.ToolBarVisible = true;
    SetDefaultChartSettings(r);
    desk.push_back(TfrmContainer::Open(r, nullptr, false, [w](TfrmContainer& c) {
      c.setGeometry(20 * w, 15 * w, 600, 350);
    }));
  }
  return desk;
}

bool AllLoaded(const std::vector<TfrmContainer*>& desk) {
  for (TfrmContainer* c : desk)
    for (TfraGBase* f : c->Frames)
      if (!f->LoadEnded()) return false;
  return true;
}

// The lines of the run: per instrument a walk of its last stored price; every fifth line
// moves the quotes only.
class TFeed {
 public:
  explicit TFeed(std::size_t instruments) : state_(instruments) {
    for (std::size_t i = 0; i < instruments; ++i) {
      State& s = state_[i];
      s.item = SymbolMaster[i].LinkWeBank;
      s.price = RTItems.BlockRT.size() > i && RTItems.BlockRT[i].Last > 0 ? RTItems.BlockRT[i].Last : LastPrice(i);
      s.tick = SymbolMaster[i].Tick > 0 ? SymbolMaster[i].Tick : 1;
      s.cum = 100000;
    }
  }
  const std::string& Item(std::size_t i) const { return state_[i].item; }
  std::size_t Count() const { return state_.size(); }
  Volume Cum(std::size_t i) const { return state_[i].cum; }

  std::string Line(std::size_t i, std::uint64_t n) {
    State& s = state_[i];
    seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
    const int r = static_cast<int>((seed_ >> 33) % 7);
    s.price += (r - 3) / 3 * s.tick;
    const std::string bid = FloatToText(s.price - s.tick), ask = FloatToText(s.price + s.tick);
    if (n % 5 == 0) return s.item + "|" + ask + "|" + bid + "||";
    s.cum += 1 + r;
    return s.item + "|" + ask + "|" + bid + "|" + FloatToText(s.price) + "|" + std::to_string(s.cum);
  }

 private:
  struct State {
    std::string item;
    double price = 0, tick = 1;
    Volume cum = 0;
  };
  static double LastPrice(std::size_t i) {
    const std::string code = SymbolMaster[i].CodDB;
    return code == "FESX" ? 4200 : code == "FIB" ? 28000 : 15000;
  }
  std::vector<State> state_;
  std::uint64_t seed_ = 38;
};

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// Runs the GUI thread's event loop, blocked between events, until done() holds or the
// time is up; done is checked at every tick of the pause probe.
void WaitInLoop(QEventLoop& loop, int timeoutMs) {
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  limit.start(timeoutMs);
  loop.exec();
}

// One phase of the feed: `rate` lines a second for `seconds` s across the instruments, sent
// by a thread of its own whose CPU time is not the application's.
TResult RunPhase(peers::TT3LineServer& server, const std::vector<TfrmContainer*>& desk, TFeed& feed,
                 std::uint64_t& sequence, int rate, int seconds) {
  TResult result;
  long replots = 0;
  std::vector<QMetaObject::Connection> counted;
  for (TfrmContainer* c : desk)
    for (TfraGBase* f : c->Frames)
      counted.push_back(QObject::connect(f->Chart(), &QCustomPlot::afterReplot, [&replots] { ++replots; }));

  const std::uint64_t total = static_cast<std::uint64_t>(rate) * static_cast<std::uint64_t>(seconds);
  std::vector<std::vector<std::string>> lines(total);
  for (std::uint64_t n = 0; n < total; ++n, ++sequence) lines[n] = {feed.Line(sequence % feed.Count(), sequence)};
  auto applied = [&] {
    for (std::size_t i = 0; i < feed.Count(); ++i)
      if (!RTItems.HasSlot(static_cast<std::int32_t>(i)) || RTItems.BlockRT[i].CumVolume != feed.Cum(i)) return false;
    return true;
  };

  // The GUI thread's pauses: how late each tick of a 5 ms timer comes. The same tick
  // notes when the last line has reached every chart.
  std::vector<double> lateness;
  lateness.reserve(static_cast<std::size_t>(seconds) * 1000 / TimerMs + 1000);
  QEventLoop loop;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(TimerMs);
  std::atomic<bool> sent{false};
  std::atomic<std::int64_t> lastSentNs{0};
  Steady::time_point shown{};
  const auto start = Steady::now();
  auto last = start;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const auto now = Steady::now();
    lateness.push_back(std::max(0.0, std::chrono::duration<double, std::milli>(now - last).count() - TimerMs));
    last = now;
    if (sent && applied()) {
      shown = now;
      loop.quit();
    }
  });
  std::atomic<double> senderCpu{0};
  const double cpu0 = ProcessCpuSeconds();
  const double gui0 = ThreadCpuSeconds();
  probe.start();
  std::thread sender([&] {
    const double own0 = ThreadCpuSeconds();
    for (std::uint64_t n = 0; n < total; ++n) {
      std::this_thread::sleep_until(start + std::chrono::nanoseconds(n * 1000000000ULL / static_cast<std::uint64_t>(rate)));
      server.SendLines(feed.Item(n % feed.Count()), lines[n]);
    }
    lastSentNs = std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now() - start).count();
    senderCpu = ThreadCpuSeconds() - own0;
    sent = true;
  });
  WaitInLoop(loop, (seconds + 60) * 1000);
  sender.join();
  probe.stop();
  const double cpu = ProcessCpuSeconds() - cpu0 - senderCpu;
  const double gui = ThreadCpuSeconds() - gui0;
  const double elapsed = std::chrono::duration<double>(Steady::now() - start).count();
  for (const auto& c : counted) QObject::disconnect(c);

  std::sort(lateness.begin(), lateness.end());
  if (!lateness.empty()) {
    result.p99 = lateness[std::min(lateness.size() - 1, lateness.size() * 99 / 100)];
    result.max = lateness.back();
  }
  result.usPerLine = cpu / static_cast<double>(total) * 1e6;
  result.replotsPerSecond = replots / elapsed;
  if (shown != Steady::time_point{})
    result.backlogMs = std::chrono::duration<double, std::milli>(shown - start).count() - lastSentNs / 1e6;
  if (!applied()) std::cerr << "live_desk: not every line reached the charts\n";
  std::cerr << "live_desk: " << rate << " lines/s: sender thread " << senderCpu / static_cast<double>(total) * 1e6
            << " us/line, application " << result.usPerLine << " us/line (GUI thread "
            << gui / static_cast<double>(total) * 1e6 << "), " << result.replotsPerSecond
            << " replots/s, backlog " << result.backlogMs << " ms\n";
  return result;
}

TDeskResult RunDesk(peers::TT3LineServer& server) {
  TDeskResult result;
  std::vector<TfrmContainer*> desk = OpenDesk();
  QElapsedTimer wait;
  wait.start();
  while (!AllLoaded(desk) && wait.elapsed() < 180000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  for (TfrmContainer* c : desk)
    for (TfraGBase* f : c->Frames) std::cerr << "live_desk: " << f->metaObject()->className() << "\n";
  TFeed feed(SymbolMaster.size());
  for (std::size_t i = 0; i < feed.Count(); ++i) server.WaitForSubscription(feed.Item(i), 10000);

  // The first line of a run only sets the quotes.
  server.SendLines(feed.Item(0), {feed.Line(0, 0)});
  std::uint64_t sequence = 1;
  result.steady = RunPhase(server, desk, feed, sequence, LinesPerSecond, FeedSeconds);
  if (BurstSeconds > 0) result.burst = RunPhase(server, desk, feed, sequence, BurstLinesPerSecond, BurstSeconds);

  for (TfrmContainer* c : desk) c->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ReaderThreads::Instance().CancelAndJoinAll();
  return result;
}

peers::TT3LineServer* Server = nullptr;

void BM_LiveDesk(benchmark::State& state) {
  for (auto _ : state) {
    const TDeskResult r = RunDesk(*Server);
    state.SetIterationTime(FeedSeconds + BurstSeconds);
    state.counters["p99_ms"] = r.steady.p99;
    state.counters["max_ms"] = r.steady.max;
    state.counters["us_per_line"] = r.steady.usPerLine;
    state.counters["replots_per_s"] = r.steady.replotsPerSecond;
    state.counters["burst_p99_ms"] = r.burst.p99;
    state.counters["burst_backlog_ms"] = r.burst.backlogMs;
    if (!Measured || r.steady.p99 < Best.steady.p99) Best = r;
    Measured = true;
  }
}

BENCHMARK(BM_LiveDesk)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1)->Repetitions(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvtest::GuiApp();
  auto db = qvbench::DemoDatabase("live_desk");
  if (!db) return 1;
  // The fourth instrument: a mini future of the first, without history.
  db->Execute(
      "INSERT INTO Anagrafica (CodDB, Descr, LinkIB, ReqToIB, MercIB, SecIB, CurIB, ScadIB, BarreTT, BarreA, BarreB, "
      "BlockTrade, Overshooting, OvershootingB, DecayMM, DecayPress, BarreMM, SecIndVolumi, NumDecimali, "
      "LinkWeBank, PressBook, Multiplier, Tick, OraOpen1, OraOpen2, OraClose1, OraClose2) "
      "SELECT 'FDXM', 'Mini-DAX Future', 'DXM', ReqToIB, MercIB, SecIB, CurIB, ScadIB, BarreTT, BarreA, BarreB, "
      "BlockTrade, Overshooting, OvershootingB, DecayMM, DecayPress, BarreMM, SecIndVolumi, NumDecimali, "
      "'FDXM', PressBook, '5', Tick, OraOpen1, OraOpen2, OraClose1, OraClose2 FROM Anagrafica WHERE CodDB = 'FDAX'");

  std::string root = (std::filesystem::temp_directory_path() / "qvdesk.XXXXXX").string();
  if (!mkdtemp(root.data())) return 1;
  SetDefVar(TProgramMode::Client, root + "/");
  if (!qvbench::OpenDemoStore(*db)) return 1;

  peers::TT3LineServer server;
  Server = &server;
  auto source = qvtest::ConnectToT3Peer(server);
  QElapsedTimer wait;
  wait.start();
  while (ActiveSource != TActiveSource::IWT3Open && wait.elapsed() < 10000)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  if (ActiveSource != TActiveSource::IWT3Open) {
    std::cerr << "live_desk: the line server's test connection failed\n";
    return 1;
  }

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ConnectT3Open(false);
  IWSource = nullptr;
  source.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  delete Store;
  Store = nullptr;
  db.reset();
  std::filesystem::remove_all(root);
  if (!Measured) return 1;
  const TResult& d = Best.steady;
  const TResult& b = Best.burst;
  std::printf(
      "live_desk: p99 pause %.1f ms, max pause %.1f ms, %.1f us/line, %.1f replots/s; burst: p99 pause %.1f ms, max "
      "pause %.1f ms, %.1f us/line, backlog %.0f ms\n",
      d.p99, d.max, d.usPerLine, d.replotsPerSecond, b.p99, b.max, b.usPerLine, b.backlogMs);
  return 0;
}
