#pragma once
// A profile chart offscreen with one column of about 1,000 price levels per slot: the live
// path of one trade (engine step, labels, rebuild, throttled repaint) and a full redraw with
// its repaint, the best of a few repetitions (the machine is shared). A program names the
// chart through a traits type: Frame, Style, Slots, Name, AddRow, Close.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "BestOfRuns.h"
#include "BenchFrameContext.h"
#include "FrameServices.h"
#include "TCalcClass.h"
#include "TfraGBase.h"
#include "dispatch/SelectedGraph.h"
#include "util/DateTimeSerial.h"

namespace qv::bench::profile {

inline constexpr int kLevels = 1000;
inline constexpr double kTick = 0.5;
inline constexpr double kLow = 4000.0;
inline constexpr double kToday = 46367.0;
inline constexpr int kLiveTrades = 10000;

// A trade a millisecond: the throttle lets one repaint through every 500 trades.
class StepClock final : public qv::IClock {
 public:
  qv::DateTime Now() const override { return now; }
  qv::DateTime now = kToday + 10.0 / 24;
};

inline std::uint64_t Next(std::uint64_t& s) {
  s = s * 6364136223846793005ULL + 1442695040888963407ULL;
  return s >> 33;
}

inline qv::TBlockRT Row(double time, double price, qv::Volume volume) {
  qv::TBlockRT r;
  r.CodDB = "FDAX";
  r.Time = time;
  r.Last = price;
  r.CumVolume = volume;
  r.TradeSize = 1;
  return r;
}

template <class Traits>
struct Chart {
  StepClock clock;
  std::unique_ptr<typename Traits::Frame> frame;
  std::vector<qv::TBlockRT> trades;
  std::size_t next = 0;
  qv::Volume lift = 0;

  Chart() {
    qv::InstallEngineServices({&clock, nullptr, nullptr, nullptr});
    frame.reset(qv::CreateFrame<typename Traits::Frame>(nullptr, Traits::Style, qvbench::FrameContext()));
    qv::TRecSymbol s;
    s.CodDB = "FDAX";
    s.BlockTrade = 1000;
    s.OraOpen1 = s.OraOpen2 = 9.0 / 24;
    s.OraClose1 = s.OraClose2 = 17.5 / 24;
    frame->Engine()->SetSymbolParameters(s);
    frame->SetDecimals(1);
    frame->resize(1200, 600);
    frame->show();
    frame->ApplyViewSettings();
    // Stored days, the newest today, each with a bell of volume over its levels.
    qv::TCalcClass& e = *frame->Engine();
    for (int d = Traits::Slots - 1; d >= 0; --d)
      for (int i = 0; i < kLevels; ++i) {
        const double x = (i - kLevels / 2.0) / (kLevels / 6.0);
        Traits::AddRow(e, Row(kToday - d, kLow + i * kTick, 10 + static_cast<qv::Volume>(1000.0 / (1.0 + x * x))));
      }
    Traits::Close(e, 500000);
    frame->DisegnaGraficoDaStorico();
    frame->UpdateInfoLabels();
    frame->ShowInfoLabels();
    QApplication::processEvents();
    // A random walk over the levels; one trade in about a thousand reaches a new price.
    std::uint64_t seed = 20261212;
    int level = kLevels / 2;
    qv::Volume cum = 500000;
    double outside = kLow + kLevels * kTick;
    for (int i = 0; i < kLiveTrades; ++i) {
      level = std::clamp(level + static_cast<int>(Next(seed) % 7) - 3, 0, kLevels - 1);
      double price = kLow + level * kTick;
      if (Next(seed) % 1000 == 0) price = (outside += kTick);
      cum += 1 + static_cast<qv::Volume>(Next(seed) % 5);
      trades.push_back(Row(0, price, cum));
    }
  }
  ~Chart() {
    frame.reset();
    qv::InstallEngineServices({});
  }

  void LiveTrade() {
    qv::TBlockRT t = trades[next];
    t.CumVolume += lift;
    clock.now += 1.0 / qv::MSecsPerDay;
    t.Time = clock.now;
    frame->DispatchData(t);
    // The event loop between trades: the throttle's timer and the queued paints run.
    QApplication::processEvents();
    if (++next == trades.size()) {
      next = 0;
      lift += trades.back().CumVolume;
    }
  }
};

// Made on first use, gone before the application.
template <class Traits>
std::unique_ptr<Chart<Traits>>& TheChartPtr() {
  static std::unique_ptr<Chart<Traits>> chart;
  return chart;
}

template <class Traits>
Chart<Traits>& TheChart() {
  auto& p = TheChartPtr<Traits>();
  if (!p) p = std::make_unique<Chart<Traits>>();
  return *p;
}

// Runs both measures and prints "<Name>: live <ms>, full <ms>".
template <class Traits>
int Run(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::RegisterBenchmark("BM_LiveTrade", [](benchmark::State& state) {
    Chart<Traits>& c = TheChart<Traits>();
    for (auto _ : state) c.LiveTrade();
    state.counters["levels"] = c.frame->Slot(Traits::Slots - 1).LevelCount();
  })->Unit(benchmark::kMillisecond)->Iterations(kLiveTrades)->Repetitions(3);
  benchmark::RegisterBenchmark("BM_FullRedraw", [](benchmark::State& state) {
    Chart<Traits>& c = TheChart<Traits>();
    for (auto _ : state) {
      c.frame->DisegnaGraficoDaStorico();
      QApplication::processEvents();
    }
  })->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(3);
  benchmark::Initialize(&argc, argv);
  qv::bench::BestOfRuns reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  TheChartPtr<Traits>().reset();
  const double live = reporter.Time["BM_LiveTrade"];
  const double full = reporter.Time["BM_FullRedraw"];
  if (live <= 0 || full <= 0) return 1;
  std::printf("%s: live %.3f, full %.2f\n", Traits::Name, live, full);
  benchmark::Shutdown();
  return 0;
}

}  // namespace qv::bench::profile
