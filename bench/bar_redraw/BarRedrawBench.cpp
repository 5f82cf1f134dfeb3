// bar_redraw: milliseconds of the bar chart's full draw (DisegnaGraficoDaStorico and its
// replot) with 10,000, 100,000 and 1,000,000 bars in the engine and 2,500 bars visible,
// against a bare QCustomPlot with the same plottables (two candle sets, the fifteen
// lines and point sets) filled by one setData each and replotted once; then a stream of
// live trades with 30,250 bars visible, bar closes and their level rebuilds included:
// microseconds per trade. Offscreen; no database.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>

#include "BestOfRuns.h"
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
  qv::SelectedGraph.Style = qv::CVBARS_A;
  std::unique_ptr<qv::TfraGHLOC> f(qv::CreateFrame<qv::TfraGHLOC>(nullptr));
  f->Calc->SetSymbolParameters(Symbol());
  f->SetDecimals(2);
  f->resize(Width, Height);
  f->show();
  for (int k = 0; k < bars; ++k) f->Calc->AddBarRow(Bar(k));
  f->SetVisibleCount(window);
  // The bands and levels on, as a chart with every study shows them.
  for (int i : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16}) f->SetSeriesActive(i, true);
  f->FitPricePane();
  QCoreApplication::processEvents();
  return f;
}

// The same plottables on a bare QCustomPlot, each filled by one setData.
struct Bare {
  QCustomPlot plot;
  QCPFinancial* candles;
  QCPFinancial* ha;
  std::vector<QCPGraph*> lines;
  explicit Bare(const qv::TCalcClass& e) {
    plot.setFixedSize(Width, Height);
    candles = new QCPFinancial(plot.xAxis, plot.yAxis2);
    ha = new QCPFinancial(plot.xAxis, plot.yAxis2);
    for (int i = 0; i < 15; ++i) lines.push_back(plot.addGraph(plot.xAxis, plot.yAxis2));
    plot.show();
  }
  void Fill(const qv::TCalcClass& e) {
    const int n = e.BarCount;
    QVector<double> keys(n);
    for (int i = 0; i < n; ++i) keys[i] = i;
    auto vec = [n](const std::vector<double>& a) { return QVector<double>(a.begin(), a.begin() + n); };
    candles->setData(keys, vec(e.BarOpen), vec(e.BarHigh), vec(e.BarLow), vec(e.BarClose), true);
    ha->setData(keys, vec(e.HAOpen), vec(e.HAHigh), vec(e.HALow), vec(e.HAClose), true);
    const std::vector<double>* arrays[15] = {&e.CloseMM, &e.BoolUP, &e.BoolDOWN, &e.BarVSI, &e.RealBollingerM,
                                             &e.RealBollingerUP, &e.RealBollingerDOWN, &e.ResLev1, &e.SupLev1,
                                             &e.ResLev2, &e.SupLev2, &e.ResLev3, &e.SupLev3, &e.Volatility,
                                             &e.AccelerazioneBarre};
    for (int i = 0; i < 15; ++i) lines[static_cast<std::size_t>(i)]->setData(keys, vec(*arrays[i]), true);
    plot.xAxis->setRange(n - Window - 1, n);
    bool found = false;
    plot.yAxis2->setRange(candles->getValueRange(found, QCP::sdBoth, plot.xAxis->range()));
    plot.replot(QCustomPlot::rpQueuedRefresh);
    QCoreApplication::processEvents();
  }
};

std::map<int, std::unique_ptr<qv::TfraGHLOC>> Frames;
std::map<int, std::unique_ptr<Bare>> Bares;

void BM_FullDraw(benchmark::State& state) {
  qv::TfraGHLOC& f = *Frames.at(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    f.DisegnaGraficoDaStorico();
    QCoreApplication::processEvents();  // the queued widget paint
  }
  Checksum += f.AxRight->range().upper;
}

void BM_Bare(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Bare& b = *Bares.at(n);
  for (auto _ : state) b.Fill(*Frames.at(n)->Calc);
  Checksum += b.plot.yAxis2->range().upper;
}

// Trades of 7 contracts: a bar closes every 28 or 29 trades.
double LiveUsPerTrade(qv::TfraGHLOC& f, int trades) {
  f.Calc->AddBarTick(Bar(0));  // the first trade only sets the volume base
  f.SendDataDone();
  qv::TBlockRT t = Bar(f.Calc->BarCount);
  qv::Volume cum = f.Calc->LastCumVolume;
  QElapsedTimer clock;
  qint64 ns = 0;
  for (int k = 0; k < trades; ++k) {
    t.Time += 1.0 / 86400;
    t.Last = PriceAt(k * 3);
    cum += 7;
    t.CumVolume = cum;
    clock.start();
    f.DispatchData(t);
    ns += clock.nsecsElapsed();
    if (k % 100 == 0) QCoreApplication::processEvents();
  }
  Checksum += f.Calc->BarCount;
  return ns / 1000.0 / trades;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  const int sizes[] = {10'000, 100'000, 1'000'000};
  for (int n : sizes) {
    Frames[n] = MakeFrame(n, Window);
    Bares[n] = std::make_unique<Bare>(*Frames[n]->Calc);
    if (Frames[n]->Calc->BarCount != n) return 1;
  }
  for (int round = 0; round < 3; ++round)
    for (int n : sizes) {
      benchmark::RegisterBenchmark(("Bare/" + std::to_string(n)).c_str(), BM_Bare)
          ->Arg(n)->Iterations(n >= 1'000'000 ? 3 : 10)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("FullDraw/" + std::to_string(n)).c_str(), BM_FullDraw)
          ->Arg(n)->Iterations(n >= 1'000'000 ? 3 : 10)->Unit(benchmark::kMillisecond);
    }
  qv::bench::BestOfRuns best;
  benchmark::RunSpecifiedBenchmarks(&best);
  benchmark::Shutdown();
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
  const double full = best.Time["FullDraw/1000000"], bare = best.Time["Bare/1000000"];
  std::fprintf(stderr, "bar_redraw: checksum %.2f\n", Checksum);
  std::printf("bar_redraw: %d bars full %.2f ms (%.2fx bare), live %.1f us/trade\n", 1'000'000, full, full / bare,
              live);
  Frames.clear();
  return 0;
}
