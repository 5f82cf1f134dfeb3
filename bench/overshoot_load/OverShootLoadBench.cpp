// 1,000,000 stored trades over five days through the overshoot distribution (bar size
// 100, moving average over 20 bars), as the overshoot chart loads its date range into a
// fresh engine. Prints "overshoot_load: <trades/s>, <MB> MB peak": the best of a few
// repetitions, and the growth of the resident memory over one load (the engine's arrays).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "BenchMemory.h"
#include "TCalcClass.h"

namespace {

constexpr int kTrades = 1000000;
constexpr int kDays = 5;

struct Tick {
  double Time;
  double Price;
  qv::Volume CumVolume;
  std::uint8_t InBand;
};

// A busy future: trades every 0 to 300 ms within 09:00 - 17:30, the cumulative volume
// restarting each morning, now and then a block trade inside a band or a fall.
std::vector<Tick> MakeTrades() {
  std::vector<Tick> out;
  out.reserve(kTrades);
  std::uint64_t s = 20261207;
  auto next = [&s](std::uint64_t n) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return (s >> 33) % n;
  };
  const int perDay = kTrades / kDays;
  double price = 4500;
  for (int d = 0; d < kDays; ++d) {
    std::int64_t ms = 9 * 3600 * 1000;
    qv::Volume cum = 0;
    for (int k = 0; k < perDay; ++k) {
      ms += static_cast<std::int64_t>(next(300));
      price += (static_cast<double>(next(3)) - 1) * 0.25;
      const std::uint64_t r = next(1000);
      std::uint8_t inBand = 0;
      if (r < 3) {
        cum += 60 + static_cast<qv::Volume>(next(200));
        inBand = static_cast<std::uint8_t>(r < 2);
      } else if (r < 4) {
        cum -= static_cast<qv::Volume>(next(20));
      } else {
        cum += 1 + static_cast<qv::Volume>(next(12));
      }
      out.push_back({46360 + d + static_cast<double>(ms) / 86400000.0, price, cum, inBand});
    }
  }
  return out;
}

const std::vector<Tick>& TradeList() {
  static const std::vector<Tick> t = MakeTrades();
  return t;
}

qv::TRecSymbol Instrument() {
  qv::TRecSymbol s;
  s.CodDB = "FDAX";
  s.BlockTrade = 50;
  s.BarreA = 100;
  s.DecayMM = 0.1;
  s.BarreMM = 20;
  s.OraOpen1 = s.OraOpen2 = 9.0 / 24;
  s.OraClose1 = s.OraClose2 = 17.5 / 24;
  return s;
}

double Load() {
  qv::TCalcClass engine(qv::IST_OVERSHOOTING);
  engine.SetSymbolParameters(Instrument());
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

double PeakMiB = 0;

void BM_OverShootLoad(benchmark::State& state) {
  double sink = 0;
  for (auto _ : state) sink += Load();
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * kTrades);
}

// The machine is shared: the best of a few repetitions is reported.
BENCHMARK(BM_OverShootLoad)->Unit(benchmark::kMillisecond)->Repetitions(5);

class Collect : public benchmark::ConsoleReporter {
 public:
  // No colours: the summary line must start its line for scripts/bench to find it.
  Collect() : ConsoleReporter(OO_Tabular) {}
  double bestPerSecond = 0;
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& r : reports) {
      if (r.run_type != Run::RT_Iteration) continue;
      auto it = r.counters.find("items_per_second");
      if (it != r.counters.end() && double(it->second) > bestPerSecond) bestPerSecond = double(it->second);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  TradeList();
  qv::bench::ResetPeakRss();
  const long base = qv::bench::RssKiB();
  benchmark::DoNotOptimize(Load());
  PeakMiB = static_cast<double>(qv::bench::PeakRssKiB() - base) / 1024.0;

  benchmark::Initialize(&argc, argv);
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.bestPerSecond <= 0) return 1;
  std::printf("overshoot_load: %.0f trades/s, %.1f MB peak\n", reporter.bestPerSecond, PeakMiB);
  benchmark::Shutdown();
  return 0;
}
