// live_desk: what a trader's screen costs. 20 chart windows over the demo instruments
// (line, slim line, bar, daily and profile charts as the chooser offers them; a style the
// chooser greys is replaced by the next bar style it offers), on the offscreen platform,
// with the database filled as scripts/run fills it (QV_DEMO_SQL) plus a fourth future.
// The IW T3 line server then sends 2,000 lines a second for 30 s across the four
// instruments (a quote line now and then, trades otherwise). Measured meanwhile: the
// lateness of a 5 ms timer on the GUI thread (its 99th percentile and its longest), the
// process CPU time per line, and the charts' replots per second.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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
constexpr int FeedSeconds = 30;
constexpr int TimerMs = 5;
const GStyle DeskStyles[] = {LINEARE, LINEARE_SLIM, CVBARS_A, CVBARS_DAILY, IST_5};
const GStyle SpareStyles[] = {CVBARS_B, CVBARS_TT};

struct TResult {
  double p99 = 0, max = 0, usPerLine = 0, replotsPerSecond = 0;
};
TResult Best;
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

TResult RunDesk(peers::TT3LineServer& server) {
  TResult result;
  std::vector<TfrmContainer*> desk = OpenDesk();
  QElapsedTimer wait;
  wait.start();
  while (!AllLoaded(desk) && wait.elapsed() < 180000) QApplication::processEvents(QEventLoop::AllEvents, 5);
  TFeed feed(SymbolMaster.size());
  for (std::size_t i = 0; i < feed.Count(); ++i) server.WaitForSubscription(feed.Item(i), 10000);

  long replots = 0;
  for (TfrmContainer* c : desk)
    for (TfraGBase* f : c->Frames) QObject::connect(f->G, &QCustomPlot::afterReplot, [&replots] { ++replots; });

  // The GUI thread's pauses: how late each tick of a 5 ms timer comes.
  std::vector<double> lateness;
  lateness.reserve(FeedSeconds * 1000 / TimerMs + 100);
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(TimerMs);
  auto last = Steady::now();
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const auto now = Steady::now();
    lateness.push_back(std::max(0.0, std::chrono::duration<double, std::milli>(now - last).count() - TimerMs));
    last = now;
  });

  const std::uint64_t total = static_cast<std::uint64_t>(LinesPerSecond) * FeedSeconds;
  // The first line of a run only sets the quotes.
  server.SendLines(feed.Item(0), {feed.Line(0, 0)});
  std::vector<std::vector<std::string>> lines(total);
  for (std::uint64_t n = 0; n < total; ++n) lines[n] = {feed.Line(n % feed.Count(), n + 1)};
  std::atomic<bool> sent{false};
  const double cpu0 = ProcessCpuSeconds();
  const auto start = Steady::now();
  last = start;
  probe.start();
  std::thread sender([&] {
    for (std::uint64_t n = 0; n < total; ++n) {
      std::this_thread::sleep_until(start + std::chrono::nanoseconds(n * 1000000000ULL / LinesPerSecond));
      server.SendLines(feed.Item(n % feed.Count()), lines[n]);
    }
    sent = true;
  });
  auto applied = [&] {
    for (std::size_t i = 0; i < feed.Count(); ++i)
      if (!RTItems.HasSlot(static_cast<std::int32_t>(i)) || RTItems.BlockRT[i].CumVolume != feed.Cum(i)) return false;
    return true;
  };
  while (!(sent && applied()) && Steady::now() - start < std::chrono::seconds(FeedSeconds + 60))
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  sender.join();
  probe.stop();
  const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
  const double cpu = ProcessCpuSeconds() - cpu0;

  std::sort(lateness.begin(), lateness.end());
  if (!lateness.empty()) {
    result.p99 = lateness[std::min(lateness.size() - 1, lateness.size() * 99 / 100)];
    result.max = lateness.back();
  }
  result.usPerLine = cpu / static_cast<double>(total) * 1e6;
  result.replotsPerSecond = replots / seconds;
  if (!applied()) std::cerr << "live_desk: not every line reached the charts\n";

  for (TfrmContainer* c : desk) c->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ReaderThreads::Instance().CancelAndJoinAll();
  return result;
}

peers::TT3LineServer* Server = nullptr;

void BM_LiveDesk(benchmark::State& state) {
  for (auto _ : state) {
    const TResult r = RunDesk(*Server);
    state.SetIterationTime(FeedSeconds);
    state.counters["p99_ms"] = r.p99;
    state.counters["max_ms"] = r.max;
    state.counters["us_per_line"] = r.usPerLine;
    state.counters["replots_per_s"] = r.replotsPerSecond;
    if (!Measured || r.p99 < Best.p99) Best = r;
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
  std::printf("live_desk: p99 pause %.1f ms, max pause %.1f ms, %.1f us/line, %.1f replots/s\n", Best.p99, Best.max,
              Best.usPerLine, Best.replotsPerSecond);
  return 0;
}
