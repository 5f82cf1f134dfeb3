// 1,000,000 stored trades through a line chart's engine (points and their studies, line
// histograms, constant-volume bars, weighted moving averages and bands), against a bare
// loop that reads the same trades and sums their volume; the same trades arriving live
// are reported on a line of their own.
// Prints "engine_intake: <trades/s>, <ratio> of bare loop" for the stored trades.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "TCalcClass.h"

namespace {

constexpr int Trades = 1000000;

// A chart frame sizes its engine with the profile's GMaxLinearData and GSwapLinearData,
// whose defaults are 50000 and 10000.
constexpr std::int32_t ProfileCapacity = 50000;
constexpr std::int32_t ProfileShiftChunk = 10000;

struct Tick {
  double Time;
  double Price;
  qv::Volume CumVolume;
  std::uint8_t InBand;
};

// A few days of a busy future: about three trades a second for nine hours a day, the
// cumulative volume restarting each morning, a block trade now and then.
std::vector<Tick> MakeTrades() {
  std::vector<Tick> out;
  out.reserve(Trades);
  std::uint64_t s = 20261212;
  auto next = [&s](std::uint64_t n) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return (s >> 33) % n;
  };
  double day = 46360;
  std::int64_t ms = 9 * 3600 * 1000;
  qv::Volume cum = 0;
  double price = 4500;
  while (static_cast<int>(out.size()) < Trades) {
    ms += static_cast<std::int64_t>(next(600));
    if (ms > 18 * 3600 * 1000) {
      day += 1;
      ms = 9 * 3600 * 1000;
      cum = 0;
    }
    price += (static_cast<double>(next(3)) - 1) * 0.25;
    const std::uint64_t k = next(1000);
    cum += k < 5 ? 60 + static_cast<qv::Volume>(next(100)) : 1 + static_cast<qv::Volume>(next(12));
    out.push_back({day + static_cast<double>(ms) / 86400000.0, price, cum, static_cast<std::uint8_t>(k < 2)});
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
  s.Overshooting = 1.5;
  s.DecayMM = 0.1;
  s.BarreMM = 20;
  s.DecayPress = 0.6;
  s.SecIndVolumi = 60;
  s.PressBook = 100;
  s.OraOpen1 = s.OraOpen2 = 9.0 / 24;
  s.OraClose1 = s.OraClose2 = 17.5 / 24;
  return s;
}

class Clock : public qv::IClock {
 public:
  qv::DateTime Now() const override { return now; }
  qv::DateTime now = 46372.5;  // after the last trade's day
};

void BM_LineIntake(benchmark::State& state) {
  const std::vector<Tick>& trades = TradeList();
  Clock clock;
  double sink = 0;
  for (auto _ : state) {
    qv::TCalcClass engine(qv::LINEARE, qv::EngineServices{&clock, nullptr, nullptr});
    engine.SetCapacity(ProfileCapacity, ProfileShiftChunk);
    engine.SetSymbolParameters(Instrument());
    engine.SetCloseTime("17:30");
    qv::TBlockRT row;
    row.CodDB = "FDAX";
    row.Tipo = 2;
    for (const Tick& t : trades) {
      row.Time = t.Time;
      row.Last = row.High = row.Low = t.Price;
      row.CumVolume = t.CumVolume;
      row.InBand = t.InBand;
      engine.AddLineHistRow(row);
    }
    sink += engine.PointMM.back() + engine.PointAccelerazione.back() + engine.TickBarCount;
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * Trades);
}

// The same trades arriving live, the wall clock following the trade times: the
// acceleration is recomputed at most every 500 ms.
void BM_LineLiveIntake(benchmark::State& state) {
  const std::vector<Tick>& trades = TradeList();
  Clock clock;
  double sink = 0;
  for (auto _ : state) {
    qv::TCalcClass engine(qv::LINEARE, qv::EngineServices{&clock, nullptr, nullptr});
    engine.SetCapacity(ProfileCapacity, ProfileShiftChunk);
    engine.SetSymbolParameters(Instrument());
    engine.SetCloseTime("17:30");
    qv::TBlockRT row;
    row.CodDB = "FDAX";
    for (const Tick& t : trades) {
      clock.now = t.Time;
      row.Time = t.Time;
      row.Last = row.High = row.Low = t.Price;
      row.CumVolume = t.CumVolume;
      row.InBand = t.InBand;
      row.Tipo = static_cast<std::uint8_t>(t.CumVolume & 1);
      engine.AddLineLiveTick(row);
    }
    sink += engine.PointMM.back() + engine.PointAccelerazione.back() + engine.TickBarCount;
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * Trades);
}

void BM_BareLoop(benchmark::State& state) {
  const std::vector<Tick>& trades = TradeList();
  for (auto _ : state) {
    qv::Volume sum = 0;
    qv::Volume last = 0;
    for (const Tick& t : trades) {
      benchmark::DoNotOptimize(t);
      sum += t.CumVolume - last;
      last = t.CumVolume;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Trades);
}

// The machine is shared: the best of a few repetitions of each is compared.
BENCHMARK(BM_LineIntake)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_LineLiveIntake)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->Repetitions(3);

class Collect : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> best;  // seconds per run, by function name
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& r : reports) {
      if (r.run_type != Run::RT_Iteration) continue;
      const double sec = r.GetAdjustedRealTime() / 1e3;  // reported in ms
      auto it = best.find(r.run_name.function_name);
      if (it == best.end() || sec < it->second) best[r.run_name.function_name] = sec;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  TradeList();
  benchmark::Initialize(&argc, argv);
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (!reporter.best.count("BM_LineIntake") || !reporter.best.count("BM_BareLoop")) return 1;
  const double engineSec = reporter.best["BM_LineIntake"];
  const double bareSec = reporter.best["BM_BareLoop"];
  if (reporter.best.count("BM_LineLiveIntake")) {
    const double liveSec = reporter.best["BM_LineLiveIntake"];
    std::printf("engine_intake live trades: %.0f trades/s, %.4f of bare loop\n", Trades / liveSec, bareSec / liveSec);
  }
  std::printf("engine_intake: %.0f trades/s, %.4f of bare loop\n", Trades / engineSec, bareSec / engineSec);
  benchmark::Shutdown();
  return 0;
}
