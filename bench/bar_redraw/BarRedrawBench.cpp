// bar_redraw: milliseconds of the bar chart's full draw (DisegnaGraficoDaStorico and its
// replot) with 10,000, 100,000 and 1,000,000 bars in the engine and 2,500 bars visible,
// against a bare QCustomPlot with the same plottables (two candle sets, the fifteen
// lines and point sets) filled by one setData each and replotted once; then a stream of
// live trades with 30,250 bars visible, bar closes and their level rebuilds included:
// microseconds per trade; then the same stream with 2,500 bars visible. Offscreen; no
// database.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>

#include "BarRedrawKit.h"
#include "BenchFrameContext.h"
#include "FrameServices.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TfraGHLOC.h"
#include "dispatch/SelectedGraph.h"

namespace {

constexpr int Window = 2'500;
constexpr int LiveWindow = 30'250;
constexpr int Width = 1000, Height = 520;
constexpr double Day = 46083;  // 2026-03-02
constexpr int BarSize = 200;

double Checksum = 0;

double PriceAt(int k) { return 5000 + (k % 400) * 0.25 + (k / 1000 % 40) * 0.5; }

qv::TRecSymbol Symbol() {
  qv::TRecSymbol s;
  s.CodDB = "ES";
  s.BlockTrade = 100000;
  s.BarreA = BarSize;
  s.DecayMM = 0.1;
  s.BarreMM = 20;
  s.SecIndVolumi = 3;
  s.Overshooting = 1.5;
  s.NumDecimali = 2;
  return s;
}

qv::TBlockRT Bar(int k) {
  qv::TBlockRT r;
  r.CodDB = "ES";
  r.Time = Day + k / 86400.0;
  const double p = PriceAt(k);
  r.Open = p;
  r.Last = PriceAt(k + 1);
  r.High = std::max(r.Open, r.Last) + 0.5;
  r.Low = std::min(r.Open, r.Last) - 0.5;
  r.VSI = k % 50 - 25;
  return r;
}

std::unique_ptr<qv::TfraGHLOC> MakeFrame(int bars, int window) {
  std::unique_ptr<qv::TfraGHLOC> f(qv::CreateFrame<qv::TfraGHLOC>(nullptr, qv::CVBARS_A, qvbench::FrameContext()));
  f->Engine()->SetSymbolParameters(Symbol());
  f->SetDecimals(2);
  f->resize(Width, Height);
  f->show();
  for (int k = 0; k < bars; ++k) f->Engine()->AddBarRow(Bar(k));
  f->SetVisibleCount(window);
  // The bands and levels on, as a chart with every study shows them.
  for (int i : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16}) f->SetSeriesActive(i, true);
  f->FitPricePane();
  QCoreApplication::processEvents();
  return f;
}

// The same plottables on a bare QCustomPlot: two candle sets and fifteen lines.
void FillBare(qv::bench::BareBarPlot& b, const qv::TCalcClass& e) {
  b.Fill(e.BarCount, {{&e.BarOpen, &e.BarHigh, &e.BarLow, &e.BarClose}, {&e.HAOpen, &e.HAHigh, &e.HALow, &e.HAClose}},
         {&e.CloseMM, &e.BoolUP, &e.BoolDOWN, &e.BarVSI, &e.RealBollingerM, &e.RealBollingerUP, &e.RealBollingerDOWN,
          &e.ResLev1, &e.SupLev1, &e.ResLev2, &e.SupLev2, &e.ResLev3, &e.SupLev3, &e.Volatility,
          &e.AccelerazioneBarre},
         {}, Window);
}

std::map<int, std::unique_ptr<qv::TfraGHLOC>> Frames;
std::map<int, std::unique_ptr<qv::bench::BareBarPlot>> Bares;

// Trades of 7 contracts: a bar closes every 28 or 29 trades.
double LiveUsPerTrade(qv::TfraGHLOC& f, int trades) {
  if (f.Engine()->LastCumVolume == 0) {
    f.Engine()->AddBarTick(Bar(0));  // the first trade only sets the volume base
    f.SendDataDone();
  }
  qv::TBlockRT t = Bar(f.Engine()->BarCount);
  t.Time = std::max(t.Time, f.Engine()->LastTime);  // a second stream goes on from the first
  qv::Volume cum = f.Engine()->LastCumVolume;
  const double us = qv::bench::MeanUsPerTrade(trades, [&](int k) {
    t.Time += 1.0 / 86400;
    t.Last = PriceAt(k * 3);
    cum += 7;
    t.CumVolume = cum;
    f.DispatchData(t);
  });
  Checksum += f.Engine()->BarCount;
  return us;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  const int sizes[] = {10'000, 100'000, 1'000'000};
  for (int n : sizes) {
    Frames[n] = MakeFrame(n, Window);
    Bares[n] = std::make_unique<qv::bench::BareBarPlot>(Width, Height, 2, 15, 0);
    if (Frames[n]->Engine()->BarCount != n) return 1;
  }
  qv::bench::BestOfRuns best;
  qv::bench::RunFullAgainstBare(
      {sizes[0], sizes[1], sizes[2]},
      [](int n) {
        qv::TfraGHLOC& f = *Frames.at(n);
        f.DisegnaGraficoDaStorico();
        Checksum += f.PriceAxis()->range().upper;
      },
      [](int n) {
        FillBare(*Bares.at(n), *Frames.at(n)->Engine());
        Checksum += Bares.at(n)->plot.yAxis2->range().upper;
      },
      best);
  for (int n : sizes) {
    const double full = best.Time["FullDraw/" + std::to_string(n)], bare = best.Time["Bare/" + std::to_string(n)];
    if (full <= 0 || bare <= 0) return 1;
    std::fprintf(stderr, "bar_redraw: %d bars full %.2f ms, bare %.2f ms\n", n, full, bare);
  }
  Bares.clear();
  for (int n : {10'000, 100'000}) Frames.erase(n);
  qv::TfraGHLOC& big = *Frames.at(1'000'000);
  big.SetVisibleCount(LiveWindow);
  const double live = LiveUsPerTrade(big, 20'000);
  // The same stream with the usual window: a trade's cost does not grow with the window.
  big.SetVisibleCount(Window);
  big.Rescale();
  const double liveSmall = LiveUsPerTrade(big, 20'000);
  const double full = best.Time["FullDraw/1000000"], bare = best.Time["Bare/1000000"];
  std::fprintf(stderr, "bar_redraw: checksum %.2f\n", Checksum);
  std::printf("bar_redraw: %d bars full %.2f ms (%.2fx bare), live %.1f us/trade (%.1f with %d visible)\n", 1'000'000,
              full, full / bare, live, liveSmall, Window);
  Frames.clear();
  return 0;
}
