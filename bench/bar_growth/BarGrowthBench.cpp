// The longest single trade while the bar arrays grow: a bar chart and a line chart of bar
// size 1, one contract a trade, so that every trade opens a bar; past each doubling of the
// bar count (16,384, 32,768, ...) the trade that crosses it must cost no more than the others.
// Prints "bar_growth: <longest trade in ms at each size>, median <us>" for the bar chart,
// its real-time figures and the line chart's on lines of their own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "BestOfRuns.h"
#include "BusyFuture.h"
#include "TCalcClass.h"

namespace {

// The bar counts just past each doubling the arrays would make from 16,384 on.
constexpr std::array<std::int32_t, 7> Marks = {16500, 33000, 66000, 131500, 262500, 525000, 1049000};
constexpr std::int32_t Bars = 1100000;

// The longest trade per range of bar counts ending at a mark, in processor time of the
// thread (what the engine spends, page faults included; another program taking the core
// on a busy machine does not count) and in real time.
struct Figures {
  std::array<double, Marks.size()> LongestMs{};
  std::array<double, Marks.size()> LongestWallMs{};
  double MedianUs = 0;
};

double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Best over the repetitions (the machine is shared): the shortest of each run's longest.
Figures BestBar, BestLine;
bool HaveBar = false, HaveLine = false;

class Clock : public qv::IClock {
 public:
  qv::DateTime Now() const override { return now; }
  qv::DateTime now = 46360.5;
};

// Trade k of the day: one contract, a price walking by ticks, a millisecond apart.
void FillTrade(qv::TBlockRT& row, std::int32_t k) {
  row.Time = 46360 + (9.0 * 3600 * 1000 + k) / 86400000.0;
  row.Last = row.High = row.Low = 4500 + ((k * 7919) % 41 - 20) * 0.25;
  row.CumVolume = k + 1;
  row.InBand = 0;
}

template <class Feed>
Figures Run(std::uint8_t style, Feed feed, std::int32_t (*bars)(const qv::TCalcClass&)) {
  Clock clock;
  qv::TCalcClass engine(style, qv::EngineServices{&clock, nullptr, nullptr});
  qv::TRecSymbol symbol = qv::bench::BusyFuture();
  symbol.BarreA = symbol.BarreB = symbol.BarreTT = 1;
  symbol.BlockTrade = 1000;
  engine.SetSymbolParameters(symbol);
  engine.SetCloseTime("17:30");
  Figures f;
  std::vector<float> spentUs;
  spentUs.reserve(Bars);
  qv::TBlockRT row;
  row.CodDB = "FDAX";
  std::size_t mark = 0;
  using Steady = std::chrono::steady_clock;
  for (std::int32_t k = 0; bars(engine) < Bars; ++k) {
    FillTrade(row, k);
    clock.now = row.Time;
    const auto start = Steady::now();
    const double cpuStart = ThreadMs();
    feed(engine, row);
    const double cpuMs = ThreadMs() - cpuStart;
    const double wallMs = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
    spentUs.push_back(static_cast<float>(cpuMs * 1e3));
    while (mark < Marks.size() && bars(engine) > Marks[mark]) ++mark;
    if (mark < Marks.size()) {
      f.LongestMs[mark] = std::max(f.LongestMs[mark], cpuMs);
      f.LongestWallMs[mark] = std::max(f.LongestWallMs[mark], wallMs);
    }
  }
  std::nth_element(spentUs.begin(), spentUs.begin() + spentUs.size() / 2, spentUs.end());
  f.MedianUs = spentUs[spentUs.size() / 2];
  benchmark::DoNotOptimize(engine.BarClose.data());
  return f;
}

void Keep(Figures& best, bool& have, const Figures& f) {
  if (!have) {
    best = f;
    have = true;
    return;
  }
  for (std::size_t i = 0; i < Marks.size(); ++i) {
    best.LongestMs[i] = std::min(best.LongestMs[i], f.LongestMs[i]);
    best.LongestWallMs[i] = std::min(best.LongestWallMs[i], f.LongestWallMs[i]);
  }
  best.MedianUs = std::min(best.MedianUs, f.MedianUs);
}

void BM_BarChartGrowth(benchmark::State& state) {
  for (auto _ : state)
    Keep(BestBar, HaveBar,
         Run(qv::CVBARS_A, [](qv::TCalcClass& e, const qv::TBlockRT& r) { e.AddBarTick(r); },
             [](const qv::TCalcClass& e) { return e.BarCount; }));
}

void BM_LineChartGrowth(benchmark::State& state) {
  for (auto _ : state)
    Keep(BestLine, HaveLine,
         Run(qv::LINEARE, [](qv::TCalcClass& e, const qv::TBlockRT& r) { e.AddLineLiveTick(r); },
             [](const qv::TCalcClass& e) { return e.TickBarCount; }));
}

BENCHMARK(BM_BarChartGrowth)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_LineChartGrowth)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

std::string Line(const std::array<double, Marks.size()>& longest, const char* what) {
  std::string s;
  char buf[64];
  for (std::size_t i = 0; i < Marks.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%s%.2f", i ? " / " : "", longest[i]);
    s += buf;
  }
  return s + " ms longest trade (" + what + ") up to 16,500 / 33,000 / 66,000 / 131,500 / 262,500 / 525,000 / 1,049,000 bars";
}

std::string Line(const Figures& f) {
  std::string s = Line(f.LongestMs, "thread time");
  char buf[64];
  std::snprintf(buf, sizeof buf, ", median %.2f us", f.MedianUs);
  return s + buf;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qv::bench::BestOfRuns reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (!HaveBar) return 1;
  std::printf("bar_growth real time: %s\n", Line(BestBar.LongestWallMs, "real time").c_str());
  if (HaveLine) std::printf("bar_growth line chart: %s\n", Line(BestLine).c_str());
  std::printf("bar_growth: %s\n", Line(BestBar).c_str());
  benchmark::Shutdown();
  return 0;
}
