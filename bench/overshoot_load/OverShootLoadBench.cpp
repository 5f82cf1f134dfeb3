// 1,000,000 stored trades over five days through the overshoot distribution (bar size
// 100, moving average over 20 bars), as the overshoot chart loads its date range into a
// fresh engine. Prints "overshoot_load: <trades/s>, <MB> MB peak": the best of a few
// repetitions, and the growth of the resident memory over one load (the engine's arrays).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "BenchMemory.h"
#include "BestOfRuns.h"
#include "BusyFuture.h"
#include "TCalcClass.h"

namespace {

constexpr int kTrades = 1000000;

using qv::bench::Tick;

// About 200,000 trades a day within the session: five days.
const std::vector<Tick>& TradeList() {
  static const std::vector<Tick> t = qv::bench::BusyFutureTrades(kTrades, 300, (17 * 3600 + 30 * 60) * 1000);
  return t;
}

double Load() {
  qv::TCalcClass engine(qv::IST_OVERSHOOTING);
  engine.SetSymbolParameters(qv::bench::BusyFuture());
  qv::TBlockRT row;
  row.CodDB = "FDAX";
  row.Tipo = 2;
  for (const Tick& t : TradeList()) {
    row.Time = t.Time;
    row.Last = row.High = row.Low = t.Price;
    row.CumVolume = t.CumVolume;
    row.InBand = t.InBand;
    engine.AddOverShootTick(row);
  }
  return engine.OverShootDays.back().MaxValue + static_cast<double>(engine.OverShootDays.size());
}

void BM_OverShootLoad(benchmark::State& state) {
  double sink = 0;
  for (auto _ : state) sink += Load();
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * kTrades);
}

// The machine is shared: the best of a few repetitions is reported.
BENCHMARK(BM_OverShootLoad)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  TradeList();
  qv::bench::ResetPeakRss();
  const long base = qv::bench::RssKiB();
  benchmark::DoNotOptimize(Load());
  const double peakMiB = static_cast<double>(qv::bench::PeakRssKiB() - base) / 1024.0;

  benchmark::Initialize(&argc, argv);
  qv::bench::BestOfRuns reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double perSecond = reporter.PerSecond["BM_OverShootLoad"];
  if (perSecond <= 0) return 1;
  std::printf("overshoot_load: %.0f trades/s, %.1f MB peak\n", perSecond, peakMiB);
  benchmark::Shutdown();
  return 0;
}
