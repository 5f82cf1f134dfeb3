// The volume-trend synoptic of 30 instruments with 80 days of 2,000 stored bars each,
// computed for a live time late in the session (the synoptic recomputes on the GUI
// thread), against a bare loop that reads every bar time once. Before timing, the search
// for the bar in progress is checked against the walk over the bars.
// Prints "volume_trend: <ms>/run, <ratio>x bare scan", the best of a few repetitions.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BestOfRuns.h"
#include "TCalcClass.h"

namespace {

constexpr int kInstruments = 30;
constexpr int kDays = 80;
constexpr int kBarsPerDay = 2000;
constexpr double kFirstDay = 46250;
constexpr double kLiveDay = kFirstDay + kDays + 1;

std::uint64_t Next(std::uint64_t& s) {
  s = s * 6364136223846793005ULL + 1442695040888963407ULL;
  return s >> 33;
}

std::string Code(int i) { return "SYM" + std::to_string(i); }

// Bars of each day from 08:00 to about 22:00, a bar every 5 to 45 seconds; the live trades
// come at 21:30.
std::unique_ptr<qv::TCalcClass> Synoptic() {
  auto e = std::make_unique<qv::TCalcClass>(qv::SIN_QORVEND);
  std::vector<qv::TSinSymbol> symbols;
  for (int i = 0; i < kInstruments; ++i) symbols.push_back({Code(i), 10 + i});
  e->SetSinSymbolList(symbols);
  std::uint64_t seed = 20261130;
  qv::TBlockRT row;
  for (int i = 0; i < kInstruments; ++i) {
    row.CodDB = Code(i);
    for (int d = 0; d < kDays; ++d) {
      std::int64_t ms = 8 * 3600 * 1000;
      for (int b = 0; b < kBarsPerDay; ++b) {
        ms += 5000 + static_cast<std::int64_t>(Next(seed) % 40000);
        row.Time = kFirstDay + d + static_cast<double>(ms) / 86400000.0;
        e->AddSinTendenzialeRow(row);
      }
    }
    qv::TBlockRT live;
    live.CodDB = Code(i);
    live.Time = kLiveDay + 21.5 / 24;
    live.Last = 100 + i;
    live.CumVolume = 200000 + 1000 * i;
    e->AddSinTendenzialeLiveTick(live);
  }
  return e;
}

qv::TCalcClass& Engine() {
  static std::unique_ptr<qv::TCalcClass> e = Synoptic();
  return *e;
}

// One computation with the search and one with the walk give the same points.
bool SearchEqualsWalk() {
  qv::TCalcClass& e = Engine();
  e.CalcolaSinVolumeTendenziale();
  std::vector<qv::TVolumeTendenziale> searched = e.SinTendenziale.Entries;
  for (auto& t : e.SinTendenziale.Entries) t.BarTimesOrdered = false;
  e.CalcolaSinVolumeTendenziale();
  bool same = true;
  for (std::size_t i = 0; i < searched.size(); ++i) {
    const qv::TVolumeTendenziale& a = searched[i];
    const qv::TVolumeTendenziale& b = e.SinTendenziale.Entries[i];
    same = same && a.VolAtTime == b.VolAtTime && a.PointMiddle.back() == b.PointMiddle.back() &&
           a.AboveCount == b.AboveCount && a.VolAtTime.size() > 2;
  }
  for (auto& t : e.SinTendenziale.Entries) t.BarTimesOrdered = true;
  return same;
}

void BM_CalcolaSinVolumeTendenziale(benchmark::State& state) {
  qv::TCalcClass& e = Engine();
  for (auto _ : state) {
    e.CalcolaSinVolumeTendenziale();
    benchmark::DoNotOptimize(e.SinTendenziale.Entries.back().PointMiddle.back());
  }
}

void BM_BareScan(benchmark::State& state) {
  const qv::TCalcClass& e = Engine();
  for (auto _ : state) {
    double sum = 0;
    for (const qv::TVolumeTendenziale& t : e.SinTendenziale.Entries)
      for (double time : t.BarTimes) sum += time;
    benchmark::DoNotOptimize(sum);
  }
}

// The machine is shared: the best of a few repetitions of each is compared.
BENCHMARK(BM_CalcolaSinVolumeTendenziale)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_BareScan)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  if (!SearchEqualsWalk()) {
    std::printf("volume_trend: the search for the bar in progress differs from the walk\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  qv::bench::BestOfRuns reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (!reporter.Time.count("BM_CalcolaSinVolumeTendenziale") || !reporter.Time.count("BM_BareScan")) return 1;
  const double run = reporter.Time["BM_CalcolaSinVolumeTendenziale"];  // ms
  const double bare = reporter.Time["BM_BareScan"];
  std::printf("volume_trend: %.3f ms/run, %.3fx bare scan\n", run, run / bare);
  benchmark::Shutdown();
  return 0;
}
