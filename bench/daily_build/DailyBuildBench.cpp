// The two-session daily builder over 1,000,000 stored trades of five days (what the store's
// rebuild feeds it, a day at a time), and a daily chart of 5,000 stored days receiving
// 1,000,000 live trades. Prints
// "daily_build: <n> trades/s builder, <m> trades/s live on 5000 days", the best of a few
// repetitions of each (the machine is shared).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BestOfRuns.h"
#include "TCalcClass.h"
#include "TDailyClass.h"

namespace {

constexpr int kTrades = 1000000;
constexpr int kDays = 5;
constexpr int kStoredDays = 5000;
constexpr double kFirstDay = 46300;

struct Tick {
  double Time;
  double Price;
  qv::Volume CumVolume;
};

std::uint64_t Next(std::uint64_t& s, std::uint64_t n) {
  s = s * 6364136223846793005ULL + 1442695040888963407ULL;
  return (s >> 33) % n;
}

// Five days of a busy future from 08:00 to 22:30, the cumulative volume restarting each
// morning.
std::vector<Tick> MakeTrades(double firstDay) {
  std::vector<Tick> out;
  out.reserve(kTrades);
  std::uint64_t seed = 20270121;
  double price = 4600;
  const int perDay = kTrades / kDays;
  const double start = 8.0 / 24, span = 14.5 / 24;
  for (int d = 0; d < kDays; ++d) {
    qv::Volume cum = 0;
    for (int i = 0; i < perDay; ++i) {
      price += (static_cast<double>(Next(seed, 3)) - 1) * 0.25;
      cum += 1 + static_cast<qv::Volume>(Next(seed, 12));
      out.push_back({firstDay + d + start + span * i / perDay, price, cum});
    }
  }
  return out;
}

qv::TRecSymbol Instrument() {
  qv::TRecSymbol s;
  s.CodDB = "FDAX";
  s.BlockTrade = 1000;
  s.OvershootingB = 20;
  s.DecayMM = 0.1;
  s.BarreMM = 20;
  s.OraOpen1 = 9.0 / 24;
  s.OraClose1 = 17.5 / 24;
  s.OraOpen2 = 15.5 / 24;
  s.OraClose2 = 22.0 / 24;
  return s;
}

void BM_Builder(benchmark::State& state) {
  const std::vector<Tick> trades = MakeTrades(kFirstDay);
  double sink = 0;
  for (auto _ : state) {
    qv::TDailyClass builder(Instrument());
    qv::TBlockRT row;
    row.CodDB = "FDAX";
    row.Tipo = 2;
    for (const Tick& t : trades) {
      row.Time = t.Time;
      row.Last = t.Price;
      row.CumVolume = t.CumVolume;
      builder.AddTick(row);
    }
    sink += builder.VWAP1.back() + builder.VWAP2.back() + static_cast<double>(builder.Volume1.back());
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * kTrades);
}

// 5,000 stored days of a random walk, as the daily-bar reader delivers them.
std::unique_ptr<qv::TCalcClass> DailyChart() {
  auto e = std::make_unique<qv::TCalcClass>(qv::CVBARS_DAILY);
  e->SetSymbolParameters(Instrument());
  std::uint64_t seed = 5000;
  double close = 4600;
  qv::TBlockRT row;
  row.CodDB = "FDAX";
  for (int d = 0; d < kStoredDays; ++d) {
    row.Time = kFirstDay - kStoredDays + d;
    row.Open = close + (static_cast<double>(Next(seed, 9)) - 4) * 0.5;
    close = row.Open + (static_cast<double>(Next(seed, 81)) - 40) * 0.5;
    row.Last = close;
    row.High = std::max(row.Open, close) + static_cast<double>(Next(seed, 30)) * 0.5;
    row.Low = std::min(row.Open, close) - static_cast<double>(Next(seed, 30)) * 0.5;
    row.OpenEx = row.Open;
    row.CloseEx = close;
    row.HighEx = row.High;
    row.LowEx = row.Low;
    row.CumVolume = 20000 + static_cast<qv::Volume>(Next(seed, 30000));
    row.VWap = (row.High + row.Low) / 2;
    e->AddDailyBarRow(row);
  }
  return e;
}

// Each round brings five more days, after the days of the rounds before.
void BM_Live(benchmark::State& state) {
  auto engine = DailyChart();
  const std::vector<Tick> trades = MakeTrades(0);
  double firstDay = kFirstDay;
  qv::TBlockRT row;
  row.CodDB = "FDAX";
  for (auto _ : state) {
    for (const Tick& t : trades) {
      row.Time = firstDay + t.Time;
      row.Last = t.Price;
      row.CumVolume = t.CumVolume;
      row.Tipo = static_cast<std::uint8_t>(t.CumVolume & 1);
      engine->AddDailyLiveTick(row);
    }
    firstDay += kDays;
    benchmark::DoNotOptimize(engine->BarClose.back());
  }
  state.counters["bars"] = engine->BarCount;
  state.SetItemsProcessed(state.iterations() * kTrades);
}

BENCHMARK(BM_Builder)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Live)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qv::bench::BestOfRuns reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.PerSecond["BM_Builder"] <= 0 || reporter.PerSecond["BM_Live"] <= 0) return 1;
  std::printf("daily_build: %.0f trades/s builder, %.0f trades/s live on %d days\n", reporter.PerSecond["BM_Builder"],
              reporter.PerSecond["BM_Live"], kStoredDays);
  benchmark::Shutdown();
  return 0;
}
