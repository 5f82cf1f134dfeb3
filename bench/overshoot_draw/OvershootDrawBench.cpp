// The overshoot distribution chart offscreen over 1,000,000 stored trades of five days
// in its engine, K 1000: one DrawOvershootDistribution with its replot, against the
// class walk of a trade from class 1 upward over the same bounds and values.
// Prints "overshoot_draw: <ms> ms draw, <ratio>x text walk": the best of a few
// repetitions of each (the machine is shared).

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <memory>
#include <vector>

#include "BestOfRuns.h"
#include "BenchFrameContext.h"
#include "BusyFuture.h"
#include "FrameServices.h"
#include "TCalcClass.h"
#include "TfraGIstOverShooting.h"
#include "dispatch/SelectedGraph.h"

namespace {

constexpr int kTrades = 1000000;
constexpr int kClasses = 1000;

using qv::bench::Tick;

std::unique_ptr<qv::TfraGIstOverShooting>& Frame() {
  static std::unique_ptr<qv::TfraGIstOverShooting> f;
  return f;
}

void Load() {
  Frame().reset(qv::CreateFrame<qv::TfraGIstOverShooting>(nullptr, qv::IST_OVERSHOOTING, qvbench::FrameContext()));
  qv::TfraGIstOverShooting& f = *Frame();
  f.Engine()->SetSymbolParameters(qv::bench::BusyFuture());
  f.SetDecimals(1);
  f.resize(1200, 600);
  f.show();
  f.ApplyViewSettings();
  qv::TBlockRT row;
  row.CodDB = "FDAX";
  row.Tipo = 2;
  for (const Tick& t : qv::bench::BusyFutureTrades(kTrades, 300, (17 * 3600 + 30 * 60) * 1000)) {
    row.Time = t.Time;
    row.Last = row.High = row.Low = t.Price;
    row.CumVolume = t.CumVolume;
    row.InBand = t.InBand;
    f.SendData(row);
  }
  f.UpdateOvershootDays();
  f.Compression = kClasses;
  f.DrawOvershootDistribution();
  QApplication::processEvents();
}

// Each value's class found as the first s from 1 up to K - 1 with
// Bounds[s - 1] < v <= Bounds[s], one walk per trade.
double TextWalk(const std::vector<double>& b, const std::vector<qv::TOverShootArray>& days) {
  const int K = static_cast<int>(b.size()) - 1;
  std::vector<double> vw(b.size(), 0.0), nvw(b.size(), 0.0);
  for (const qv::TOverShootArray& d : days)
    for (std::size_t j = 0; j < d.Values.size(); ++j) {
      const double v = d.Values[j];
      for (int s = 1; s <= K - 1; ++s)
        if (b[static_cast<std::size_t>(s - 1)] < v && v <= b[static_cast<std::size_t>(s)]) {
          vw[static_cast<std::size_t>(s)] += d.Volumes[j];
          nvw[static_cast<std::size_t>(s)] += 1;
          break;
        }
    }
  double sum = 0;
  for (std::size_t i = 0; i < vw.size(); ++i) sum += vw[i] + nvw[i];
  return sum;
}

void BM_Draw(benchmark::State& state) {
  qv::TfraGIstOverShooting& f = *Frame();
  for (auto _ : state) {
    f.DrawOvershootDistribution();
    QApplication::processEvents();
  }
  state.counters["trades"] = f.TotNVW;
}

void BM_TextWalk(benchmark::State& state) {
  qv::TfraGIstOverShooting& f = *Frame();
  double sink = 0;
  for (auto _ : state) sink += TextWalk(f.ClassArrays.Bounds, f.Engine()->OverShootDays);
  benchmark::DoNotOptimize(sink);
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Load();
  benchmark::RegisterBenchmark("BM_Draw", BM_Draw)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);
  benchmark::RegisterBenchmark("BM_TextWalk", BM_TextWalk)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
  benchmark::Initialize(&argc, argv);
  qv::bench::BestOfRuns reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  Frame().reset();
  const double draw = reporter.Time["BM_Draw"];
  const double walk = reporter.Time["BM_TextWalk"];
  if (draw <= 0 || walk <= 0) return 1;
  std::printf("overshoot_draw: %.1f ms draw, %.3fx text walk\n", draw, draw / walk);
  benchmark::Shutdown();
  return 0;
}
