// 1,000,000 stored trades through a line chart's engine (points and their studies, line
// histograms, constant-volume bars, weighted moving averages and bands), against a bare
// loop that reads the same trades and sums their volume; the same trades arriving live
// are reported on a line of their own. A Monday whose first window holds 50,000 trades
// is loaded after a weekend and after a weekday, and first windows that reach back into
// the previous trading day by the time of day after a weekend and without a gap: the gap
// must cost no walk per trade. Prints "engine_intake: <trades/s>, <ratio> of bare loop,
// Monday window <s> s after a weekend, <s> s after a weekday (<ratio>x), window into
// Friday 09:00 <s> s after a weekend, <s> s without a gap (<ratio>x), 24-hour window into
// Friday 23:00 <s> s after a weekend, <s> s without a gap (<ratio>x)" for the stored trades.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "BestOfRuns.h"
#include "BusyFuture.h"
#include "TCalcClass.h"

namespace {

constexpr int Trades = 1000000;

// A chart frame sizes its engine with the profile's GMaxLinearData and GSwapLinearData,
// whose defaults are 50000 and 10000.
constexpr std::int32_t ProfileCapacity = 50000;
constexpr std::int32_t ProfileShiftChunk = 10000;

using qv::bench::Tick;

// A few days of a busy future: about three trades a second for nine hours a day.
const std::vector<Tick>& TradeList() {
  static const std::vector<Tick> t = qv::bench::BusyFutureTrades(Trades, 600, 18 * 3600 * 1000);
  return t;
}

qv::TRecSymbol Instrument() { return qv::bench::BusyFuture(); }

class Clock : public qv::IClock {
 public:
  qv::DateTime Now() const override { return now; }
  qv::DateTime now = 46372.5;  // after the last trade's day
};

// A line chart's engine fed the trades as stored rows.
void FeedLineEngine(qv::TCalcClass& engine, const qv::TRecSymbol& symbol, std::int32_t capacity,
                    const std::vector<Tick>& trades) {
  engine.SetCapacity(capacity, ProfileShiftChunk);
  engine.SetSymbolParameters(symbol);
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
}

void BM_LineIntake(benchmark::State& state) {
  const std::vector<Tick>& trades = TradeList();
  Clock clock;
  double sink = 0;
  for (auto _ : state) {
    qv::TCalcClass engine(qv::LINEARE, qv::EngineServices{&clock, nullptr, nullptr});
    FeedLineEngine(engine, Instrument(), ProfileCapacity, trades);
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

// A day after a previous session of 2,000 trades ending at 17:30, `daysBack` days before:
// 50,000 trades in its first 600 s window from 09:00. The acceleration's window sums stand
// for the day-blind walk across a weekend as after a weekday.
constexpr int MondayTrades = 50000;

std::vector<Tick> MondayMorning(int daysBack) {
  std::vector<Tick> out;
  const double monday = 46363;
  qv::Volume cum = 0;
  for (int n = 1999; n >= 0; --n) {
    cum += 1 + n % 12;
    out.push_back({monday - daysBack + (17.5 * 3600 - n * 10.0) / 86400, 4500 + (n % 9) * 0.25, cum, 0});
  }
  cum = 0;
  for (int n = 0; n < MondayTrades; ++n) {
    cum += 1 + n % 12;
    out.push_back({monday + (9.0 * 3600 * 1000 + n * 12) / 86400000, 4510 + (n % 7) * 0.25, cum, 0});
  }
  return out;
}

void LoadMonday(benchmark::State& state, int daysBack) {
  const std::vector<Tick> trades = MondayMorning(daysBack);
  Clock clock;
  qv::TRecSymbol symbol = Instrument();
  symbol.SecIndVolumi = 600;
  double sink = 0;
  for (auto _ : state) {
    qv::TCalcClass engine(qv::LINEARE, qv::EngineServices{&clock, nullptr, nullptr});
    FeedLineEngine(engine, symbol, 4 * MondayTrades, trades);  // no shift inside the window
    sink += engine.PointAccelerazione.back();
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(trades.size()));
}

void BM_MondayAfterWeekend(benchmark::State& state) { LoadMonday(state, 3); }
void BM_MondayAfterWeekday(benchmark::State& state) { LoadMonday(state, 1); }

// A first window that reaches back into the previous trading day by the time of day: that
// day ends where the new one opens, so the day-blind walk takes its last trades into the
// window. The same trades without a gap (the previous day's trades right before, on the
// same day) give the same window; both must load at the cost of the window sums.
struct GapWindow {
  double OpenSeconds;        // time of day where the previous day ends and the new one opens
  int Trades, StepMs;        // trades of the new day, from the open
  std::int32_t Window;       // SecIndVolumi
};

// 09:00 close on Friday, 09:00 open on Monday; a 24-hour market closing Friday 23:00 and
// opening Sunday 23:00.
constexpr GapWindow MorningGap{9.0 * 3600, MondayTrades, 12, 600};
constexpr GapWindow NightGap{23.0 * 3600, 30000, 120, 3600};

std::vector<Tick> GapTrades(const GapWindow& g, int daysBack) {
  std::vector<Tick> out;
  const double day = 46363;
  qv::Volume cum = 0;
  for (int n = 1999; n >= 0; --n) {  // one a second up to the open
    cum += 1 + n % 12;
    out.push_back({day - daysBack + (g.OpenSeconds - 1 - n) / 86400, 4500 + (n % 9) * 0.25, cum, 0});
  }
  if (daysBack > 0) cum = 0;
  for (int n = 0; n < g.Trades; ++n) {
    cum += 1 + n % 12;
    out.push_back({day + (g.OpenSeconds * 1000 + static_cast<double>(n) * g.StepMs) / 86400000, 4510 + (n % 7) * 0.25,
                   cum, 0});
  }
  return out;
}

void LoadGapWindow(benchmark::State& state, const GapWindow& g, int daysBack) {
  const std::vector<Tick> trades = GapTrades(g, daysBack);
  Clock clock;
  qv::TRecSymbol symbol = Instrument();
  symbol.SecIndVolumi = g.Window;
  double sink = 0;
  for (auto _ : state) {
    qv::TCalcClass engine(qv::LINEARE, qv::EngineServices{&clock, nullptr, nullptr});
    FeedLineEngine(engine, symbol, 4 * static_cast<std::int32_t>(trades.size()), trades);
    sink += engine.PointAccelerazione.back();
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(trades.size()));
}

void BM_MorningAfterWeekend(benchmark::State& state) { LoadGapWindow(state, MorningGap, 3); }
void BM_MorningWithoutGap(benchmark::State& state) { LoadGapWindow(state, MorningGap, 0); }
void BM_NightAfterWeekend(benchmark::State& state) { LoadGapWindow(state, NightGap, 2); }
void BM_NightWithoutGap(benchmark::State& state) { LoadGapWindow(state, NightGap, 0); }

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
BENCHMARK(BM_MondayAfterWeekend)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_MondayAfterWeekday)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_MorningAfterWeekend)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_MorningWithoutGap)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_NightAfterWeekend)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_NightWithoutGap)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  TradeList();
  benchmark::Initialize(&argc, argv);
  qv::bench::BestOfRuns reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (!reporter.Time.count("BM_LineIntake") || !reporter.Time.count("BM_BareLoop")) return 1;
  const double engineSec = reporter.Time["BM_LineIntake"] / 1e3;  // reported in ms
  const double bareSec = reporter.Time["BM_BareLoop"] / 1e3;
  if (reporter.Time.count("BM_LineLiveIntake")) {
    const double liveSec = reporter.Time["BM_LineLiveIntake"] / 1e3;
    std::printf("engine_intake live trades: %.0f trades/s, %.4f of bare loop\n", Trades / liveSec, bareSec / liveSec);
  }
  std::printf("engine_intake: %.0f trades/s, %.4f of bare loop", Trades / engineSec, bareSec / engineSec);
  // The Monday window on the summary line too, where scripts/bench shows it.
  if (reporter.Time.count("BM_MondayAfterWeekend") && reporter.Time.count("BM_MondayAfterWeekday")) {
    const double weekend = reporter.Time["BM_MondayAfterWeekend"] / 1e3;
    const double weekday = reporter.Time["BM_MondayAfterWeekday"] / 1e3;
    std::printf(", Monday window %.3f s after a weekend, %.3f s after a weekday (%.2fx)", weekend, weekday,
                weekend / weekday);
  }
  // The first window reaching back over the gap, against the same trades without one.
  auto gap = [&](const char* what, const char* weekendRun, const char* noGapRun) {
    if (!reporter.Time.count(weekendRun) || !reporter.Time.count(noGapRun)) return;
    const double weekend = reporter.Time[weekendRun] / 1e3;
    const double none = reporter.Time[noGapRun] / 1e3;
    std::printf(", %s %.3f s after a weekend, %.3f s without a gap (%.2fx)", what, weekend, none, weekend / none);
  };
  gap("window into Friday 09:00", "BM_MorningAfterWeekend", "BM_MorningWithoutGap");
  gap("24-hour window into Friday 23:00", "BM_NightAfterWeekend", "BM_NightWithoutGap");
  std::printf("\n");
  benchmark::Shutdown();
  return 0;
}
