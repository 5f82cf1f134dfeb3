#pragma once
// What the bar charts' redraw benchmarks share: the floor, a bare QCustomPlot with the
// same kinds of plottables as the chart (candle sets, lines, bars) filled by one setData
// each and replotted once; the full-draw-against-floor runs; the live-trade timing loop.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <qcustomplot.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "BestOfRuns.h"

namespace qv::bench {

using Array = std::vector<double>;
using CandleArrays = std::array<const Array*, 4>;  // open, high, low, close

class BareBarPlot {
 public:
  // The last `lowerLines` lines and the bars go on the left axis, scaled to their values
  // in view as the chart scales its lower pane; the rest on the price axis.
  BareBarPlot(int width, int height, int candleSets, int lines, int bars, int lowerLines = 0) {
    plot.setFixedSize(width, height);
    for (int i = 0; i < candleSets; ++i) candles.push_back(new QCPFinancial(plot.xAxis, plot.yAxis2));
    for (int i = 0; i < lines; ++i)
      this->lines.push_back(plot.addGraph(plot.xAxis, i >= lines - lowerLines ? plot.yAxis : plot.yAxis2));
    lower_ = lowerLines > 0 || bars > 0;
    for (int i = 0; i < bars; ++i) {
      // Solid columns without antialiasing, as the chart draws its volume columns.
      auto* b = new QCPBars(plot.xAxis, plot.yAxis);
      b->setAntialiased(false);
      b->setPen(QPen(Qt::green));
      b->setBrush(Qt::green);
      this->bars.push_back(b);
    }
    plot.show();
  }

  // Bars 0 .. n - 1 of the arrays, the last `window` of them in view.
  void Fill(int n, const std::vector<CandleArrays>& candleArrays, const std::vector<const Array*>& lineArrays,
            const std::vector<const Array*>& barArrays, int window) {
    QVector<double> keys(n);
    for (int i = 0; i < n; ++i) keys[i] = i;
    auto vec = [n](const Array& a) { return QVector<double>(a.begin(), a.begin() + n); };
    for (std::size_t i = 0; i < candles.size(); ++i) {
      const CandleArrays& c = candleArrays[i];
      candles[i]->setData(keys, vec(*c[0]), vec(*c[1]), vec(*c[2]), vec(*c[3]), true);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) lines[i]->setData(keys, vec(*lineArrays[i]), true);
    for (std::size_t i = 0; i < bars.size(); ++i) bars[i]->setData(keys, vec(*barArrays[i]), true);
    plot.xAxis->setRange(n - window - 1, n);
    bool found = false;
    plot.yAxis2->setRange(candles.front()->getValueRange(found, QCP::sdBoth, plot.xAxis->range()));
    if (lower_) {
      QCPRange r;
      bool any = false;
      for (QCPAbstractPlottable* p : plot.yAxis->plottables()) {
        const QCPRange v = p->getValueRange(found, QCP::sdBoth, plot.xAxis->range());
        if (!found) continue;
        r = any ? QCPRange(std::min(r.lower, v.lower), std::max(r.upper, v.upper)) : v;
        any = true;
      }
      if (any) plot.yAxis->setRange(r);
    }
    plot.replot(QCustomPlot::rpQueuedRefresh);
    QCoreApplication::processEvents();
  }

  QCustomPlot plot;
  std::vector<QCPFinancial*> candles;
  std::vector<QCPGraph*> lines;
  std::vector<QCPBars*> bars;

 private:
  bool lower_ = false;
};

// "Bare/<n>" and "FullDraw/<n>" for each size, three rounds; the best of each in `best`.
inline void RunFullAgainstBare(const std::vector<int>& sizes, const std::function<void(int)>& full,
                               const std::function<void(int)>& bare, BestOfRuns& best) {
  for (int round = 0; round < 3; ++round)
    for (int n : sizes) {
      const int iterations = n >= 1'000'000 ? 3 : 10;
      benchmark::RegisterBenchmark(("Bare/" + std::to_string(n)).c_str(), [bare, n](benchmark::State& s) {
        for (auto _ : s) bare(n);
      })->Iterations(iterations)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("FullDraw/" + std::to_string(n)).c_str(), [full, n](benchmark::State& s) {
        for (auto _ : s) {
          full(n);
          QCoreApplication::processEvents();  // the queued widget paint
        }
      })->Iterations(iterations)->Unit(benchmark::kMillisecond);
    }
  benchmark::RunSpecifiedBenchmarks(&best);
  benchmark::Shutdown();
}

// Mean microseconds of one trade(k) over `trades` calls; queued events run every 100.
inline double MeanUsPerTrade(int trades, const std::function<void(int)>& trade) {
  QElapsedTimer clock;
  qint64 ns = 0;
  for (int k = 0; k < trades; ++k) {
    clock.start();
    trade(k);
    ns += clock.nsecsElapsed();
    if (k % 100 == 0) QCoreApplication::processEvents();
  }
  return ns / 1000.0 / trades;
}

}  // namespace qv::bench
