// A ten-day profile with about 2,000 price levels in today's slot receives live trades;
// every trade keeps the point of control and the value area current. Prints
// "profile_live: <trades/s>", the best of a few repetitions (the machine is shared).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BestOfRuns.h"
#include "TCalcClass.h"

namespace {

constexpr int kLevels = 2000;
constexpr double kTick = 0.25;
constexpr double kLow = 4000.0;
constexpr double kToday = 46367.0;  // a date; each stored day is one slot
constexpr int kTradesPerBatch = 4096;

std::uint64_t Next(std::uint64_t& s) {
  s = s * 6364136223846793005ULL + 1442695040888963407ULL;
  return s >> 33;
}

qv::TBlockRT Row(double day, double price, qv::Volume volume) {
  qv::TBlockRT r;
  r.Time = day;
  r.Last = price;
  r.CumVolume = volume;
  return r;
}

// Ten days of stored rows, about kLevels levels each with a bell-shaped volume, closed as
// the chart closes its history.
std::unique_ptr<qv::TCalcClass> TenDayProfile() {
  auto e = std::make_unique<qv::TCalcClass>(qv::IST_10);
  qv::TRecSymbol s;
  s.BlockTrade = 1000;
  s.OraOpen1 = s.OraOpen2 = 9.0 / 24;
  s.OraClose1 = s.OraClose2 = 17.5 / 24;
  e->SetSymbolParameters(s);
  for (int d = 9; d >= 0; --d) {
    const double day = kToday - d;
    for (int i = 0; i < kLevels; ++i) {
      const double x = (i - kLevels / 2.0) / (kLevels / 6.0);
      e->AddIstoRowG10(Row(day, kLow + i * kTick, 10 + static_cast<qv::Volume>(1000.0 / (1.0 + x * x))));
    }
  }
  e->CloseIsto10();
  e->Isto10[e->IstoCurrent].LastCumVolume = 500000;
  return e;
}

// A random walk over the levels; one trade in about a thousand reaches a new price.
std::vector<qv::TBlockRT> Trades(int count) {
  std::vector<qv::TBlockRT> out;
  out.reserve(static_cast<std::size_t>(count));
  std::uint64_t seed = 20261212;
  int level = kLevels / 2;
  qv::Volume cum = 500000;
  double outside = kLow + kLevels * kTick;
  for (int i = 0; i < count; ++i) {
    level += static_cast<int>(Next(seed) % 7) - 3;
    if (level < 0) level = 0;
    if (level >= kLevels) level = kLevels - 1;
    double price = kLow + level * kTick;
    if (Next(seed) % 1000 == 0) price = (outside += kTick);
    cum += 1 + static_cast<qv::Volume>(Next(seed) % 5);
    qv::TBlockRT t = Row(kToday + 0.5, price, cum);
    t.Time = kToday + 0.4 + i * 1e-7;
    out.push_back(t);
  }
  return out;
}

void BM_ProfileLive(benchmark::State& state) {
  auto engine = TenDayProfile();
  std::vector<qv::TBlockRT> trades = Trades(kTradesPerBatch * 8);
  std::size_t next = 0;
  qv::Volume lift = 0;  // later rounds continue the cumulative volume
  for (auto _ : state) {
    for (int i = 0; i < kTradesPerBatch; ++i) {
      qv::TBlockRT t = trades[next];
      t.CumVolume += lift;
      engine->AddLiveTickG10(t);
      if (++next == trades.size()) {
        next = 0;
        lift += trades.back().CumVolume;
      }
    }
    benchmark::DoNotOptimize(engine->Isto10[engine->IstoCurrent].POCIndex);
  }
  const auto& slot = engine->Isto10[engine->IstoCurrent];
  state.counters["levels"] = slot.LevelCount();
  state.SetItemsProcessed(state.iterations() * kTradesPerBatch);
}

BENCHMARK(BM_ProfileLive)->Unit(benchmark::kMillisecond)->Repetitions(5)->MinTime(0.5);

// Levels in today's slot at the end of the last run.
class Collect : public qv::bench::BestOfRuns {
 public:
  double levels = 0;
  void ReportRuns(const std::vector<Run>& reports) override {
    BestOfRuns::ReportRuns(reports);
    for (const Run& r : reports) {
      auto lv = r.counters.find("levels");
      if (lv != r.counters.end()) levels = double(lv->second);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double perSecond = reporter.PerSecond["BM_ProfileLive"];
  if (perSecond <= 0) return 1;
  std::printf("profile_live levels in today's slot: %.0f\n", reporter.levels);
  std::printf("profile_live: %.0f trades/s\n", perSecond);
  benchmark::Shutdown();
  return 0;
}
