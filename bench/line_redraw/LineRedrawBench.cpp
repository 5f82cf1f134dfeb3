// line_redraw: milliseconds of the line chart's full redraw (DisegnaGraficoDaStorico and
// its replot) with 1,000,000 points in the engine and a visible window of 10,000, against
// a bare QCustomPlot with one QCPGraph of the same prices, size and window; then 1,000
// trades a second for 5 s through the event loop: microseconds per trade with its
// newest-point draw, and the replots of those 5 s (the throttle allows 2 a second and
// the last), once without and once with the 30-minute file written on each newest-point
// draw. Offscreen; no database.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>

#include "BenchKit.h"
#include "BenchFrameContext.h"
#include "BestOfRuns.h"
#include "FrameServices.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TfraGLineare.h"
#include "dispatch/SelectedGraph.h"

namespace {

constexpr int Points = 1'000'000;
constexpr int Window = 10'000;
constexpr int Width = 891, Height = 454;
constexpr double Day = 46083;  // 2026-03-02

qv::TfraGLineare* Frame = nullptr;
QCustomPlot* Bare = nullptr;
double Checksum = 0;

double PriceAt(int k) { return 5000 + (k % 400) * 0.25 + (k / 1000 % 40) * 0.5; }

qv::TBlockRT Trade(int k) {
  qv::TBlockRT b;
  b.CodDB = "ES";
  b.Tipo = 2;
  b.Time = Day + 0.375 + k * (0.5 / (Points + 10'000));
  b.Last = PriceAt(k);
  b.High = b.Low = b.Last;
  b.CumVolume = k + 1;
  return b;
}

qv::TRecSymbol Symbol() { return qvbench::LineSymbol("ES"); }

void BuildFrame() {
  Frame = qv::CreateFrame<qv::TfraGLineare>(nullptr, qv::LINEARE, qvbench::FrameContext());
  Frame->Engine()->SetCapacity(Points + 20'000, 10'000);
  Frame->Engine()->SetSymbolParameters(Symbol());
  Frame->SetDecimals(2);
  Frame->Chart()->setFixedSize(Width, Height);
  Frame->resize(Width, Height + 40);
  Frame->show();
  for (int k = 0; k < Points; ++k) Frame->Engine()->AddLineHistRow(Trade(k));
  Frame->Chart()->Tag = Window;
  Frame->SendDataDone();  // the first full draw; the frame takes live trades from now on
  QCoreApplication::processEvents();

  Bare = new QCustomPlot;
  Bare->setFixedSize(Width, Height);
  QCPGraph* g = Bare->addGraph();
  QVector<double> keys(Points), values(Points);
  for (int k = 0; k < Points; ++k) {
    keys[k] = k;
    values[k] = Frame->Engine()->PointPrice[static_cast<std::size_t>(k)];
  }
  g->setData(keys, values, true);
  Bare->show();
  QCoreApplication::processEvents();
}

void BM_FullRedraw(benchmark::State& state) {
  for (auto _ : state) {
    Frame->DisegnaGraficoDaStorico();
    QCoreApplication::processEvents();  // the queued widget paint
  }
  Checksum += Frame->Panes().AxRight->range().upper;
}

void BM_BareGraph(benchmark::State& state) {
  QCPGraph* g = Bare->graph(0);
  for (auto _ : state) {
    Bare->xAxis->setRange(Points - 1 - Window, Points - 2);
    bool found = false;
    const QCPRange r = g->getValueRange(found, QCP::sdBoth, Bare->xAxis->range());
    Bare->yAxis->setRange(r);
    Bare->replot(QCustomPlot::rpQueuedRefresh);
    QCoreApplication::processEvents();
  }
  Checksum += Bare->yAxis->range().upper;
}

struct LiveResult {
  double usPerTrade = 0;
  int replots = 0;
  int trades = 0;
};

// 1,000 trades a second for 5 s from a 1 ms timer, then the last throttled repaint.
LiveResult RunLive(int offset) {
  LiveResult out;
  int replots = 0;
  auto conn = QObject::connect(Frame->Chart(), &QCustomPlot::afterReplot, [&] { ++replots; });
  QElapsedTimer clock;
  clock.start();
  qint64 busyNs = 0;
  int sent = 0;
  QTimer pump;
  pump.setTimerType(Qt::PreciseTimer);
  pump.setInterval(1);
  QObject::connect(&pump, &QTimer::timeout, [&] {
    const int due = static_cast<int>(std::min<qint64>(clock.elapsed(), 5000));
    for (; sent < due; ++sent) {
      qv::TBlockRT b = Trade(Points + offset + sent);
      QElapsedTimer t;
      t.start();
      Frame->DispatchData(b);
      busyNs += t.nsecsElapsed();
    }
  });
  pump.start();
  while (clock.elapsed() < 5000 || sent < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  pump.stop();
  // The repaint timer (750 ms) paints the last change.
  const qint64 end = clock.elapsed() + 1000;
  while (clock.elapsed() < end) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  QObject::disconnect(conn);
  out.trades = sent;
  out.replots = replots;
  out.usPerTrade = busyNs / 1000.0 / std::max(1, sent);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  const auto start = std::chrono::steady_clock::now();
  BuildFrame();
  std::cerr << "line_redraw: " << Frame->Engine()->PointCount << " points built in "
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() << " s\n";
  if (Frame->Engine()->PointCount != Points) return 1;

  for (int round = 0; round < 3; ++round) {
    benchmark::RegisterBenchmark("BareGraph", BM_BareGraph)->Iterations(20)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FullRedraw", BM_FullRedraw)->Iterations(20)->Unit(benchmark::kMillisecond);
  }
  qv::bench::BestOfRuns best;
  benchmark::RunSpecifiedBenchmarks(&best);
  benchmark::Shutdown();
  const double full = best.Time["FullRedraw"], bare = best.Time["BareGraph"];
  if (full <= 0 || bare <= 0) return 1;

  const LiveResult live = RunLive(0);
  // Again with the 30-minute file rewritten on every newest-point draw.
  QTemporaryDir folder;
  Frame->SetAcc30File(folder.filePath("BENCHacc30minuti.txt").toStdString());
  const LiveResult acc30 = RunLive(live.trades);
  std::fprintf(stderr, "line_redraw: %d + %d live trades (checksum %.2f)\n", live.trades, acc30.trades, Checksum);
  std::printf(
      "line_redraw: full %.1f ms (%.2fx bare), live %.1f us/trade, %d replots in 5 s; with the Acc30 file %.1f "
      "us/trade\n",
      full, full / bare, live.usPerTrade, live.replots, acc30.usPerTrade);
  delete Bare;
  delete Frame;
  return 0;
}
