// daily_redraw: milliseconds of the daily bar chart's full draw (DisegnaGraficoDaStorico
// and its replot) with 15,000 day bars, every pane and line on and 2,500 bars visible,
// against a bare QCustomPlot with the same plottables (two candle sets, nineteen lines,
// the volume bars; the lower pane's on their own axis) filled by one setData each and
// replotted once; then a stream of live trades with a new day every 1,000 trades:
// microseconds per trade. Offscreen; no database.

#include <QApplication>

#include <cmath>
#include <cstdio>
#include <memory>

#include "BarRedrawKit.h"
#include "BenchFrameContext.h"
#include "FrameServices.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TfraGHLOCDaily.h"
#include "dispatch/SelectedGraph.h"

namespace {

constexpr int Bars = 15'000;
constexpr int Window = 2'500;
constexpr int TradesPerDay = 1'000;
constexpr int Width = 1000, Height = 520;
constexpr double FirstDay = 30'000;  // 1982

double Checksum = 0;

double PriceAt(int k) { return 2000 + (k % 400) * 2.5 + (k / 1000 % 40) * 5; }

qv::TRecSymbol Symbol() {
  qv::TRecSymbol s;
  s.CodDB = "ES";
  s.BlockTrade = 100000;
  s.DecayMM = 0.1;
  s.BarreMM = 20;
  s.Overshooting = 1.5;
  s.NumDecimali = 2;
  s.OraOpen1 = 9.0 / 24;
  s.OraClose1 = 17.5 / 24;
  s.OraOpen2 = 15.5 / 24;
  s.OraClose2 = 22.0 / 24;
  return s;
}

// Day k; every third day without a second session.
qv::TBlockRT Day(int k) {
  qv::TBlockRT r;
  r.CodDB = "ES";
  r.Time = FirstDay + k;
  r.Open = PriceAt(k);
  r.Last = PriceAt(k + 1);
  r.High = std::max(r.Open, r.Last) + 5;
  r.Low = std::min(r.Open, r.Last) - 5;
  if (k % 3 != 0) {
    r.OpenEx = r.Open + 1;
    r.CloseEx = r.Last;
    r.HighEx = r.High;
    r.LowEx = r.Low + 1;
  }
  r.CumVolume = 20'000 + k % 700 * 10;
  r.VWap = k % 11 == 0 ? 0 : (r.High + r.Low) / 2;
  return r;
}

std::unique_ptr<qv::TfraGHLOCDaily> MakeFrame() {
  std::unique_ptr<qv::TfraGHLOCDaily> f(
      qv::CreateFrame<qv::TfraGHLOCDaily>(nullptr, qv::CVBARS_DAILY, qvbench::FrameContext()));
  qv::TSelectedGraph request;
  request.Style = qv::CVBARS_DAILY;
  request.Symbol = Symbol();
  for (int k = 0; k < 3; ++k) {
    request.Info.MedieMobili.Visible[k] = true;
    request.Info.MedieMobili.Periodi[k] = 20 * (k + 1);
  }
  f->SetSelectedGraph(request);
  f->Engine()->SetSymbolParameters(request.Symbol);
  f->SetDecimals(2);
  f->resize(Width, Height);
  f->show();
  for (int k = 0; k < Bars; ++k) f->Engine()->AddDailyBarRow(Day(k));
  f->SetVisibleCount(Window);
  // Every pane and line on, as a chart with every study shows them.
  for (int i = 0; i < qv::TfraGHLOCDaily::DailySeriesCount; ++i)
    if (i != 5 && i != qv::TfraGHLOCDaily::IdxHeikinAshi) f->SetSeriesActive(i, true);
  f->SetPriceAxesEnd(f->LowerPaneEnd());
  QCoreApplication::processEvents();
  return f;
}

void FillBare(qv::bench::BareBarPlot& b, const qv::TfraGHLOCDaily& f) {
  const qv::TCalcClass& e = *f.Engine();
  b.Fill(e.BarCount, {{&e.BarOpen, &e.BarHigh, &e.BarLow, &e.BarClose}, {&e.HAOpen, &e.HAHigh, &e.HALow, &e.HAClose}},
         {&e.CloseMM, &e.BoolUP, &e.BoolDOWN, &e.RealBollingerM, &e.RealBollingerUP, &e.RealBollingerDOWN, &e.ResLev1,
          &e.SupLev1, &e.ResLev2, &e.SupLev2, &e.ResLev3, &e.SupLev3, &e.BarClose, &e.BarVWap, &f.MMValues[0],
          &f.MMValues[1], &f.MMValues[2], &e.Volatility, &e.AccelerazioneBarre},
         {&e.BarVolume}, Window);
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  std::unique_ptr<qv::TfraGHLOCDaily> frame = MakeFrame();
  if (frame->Engine()->BarCount != Bars) return 1;
  frame->DisegnaGraficoDaStorico();  // the averages the floor plots too
  auto bare = std::make_unique<qv::bench::BareBarPlot>(Width, Height, 2, 19, 1, 2);
  qv::bench::BestOfRuns best;
  qv::bench::RunFullAgainstBare(
      {Bars},
      [&](int) {
        frame->DisegnaGraficoDaStorico();
        Checksum += frame->PriceAxis()->range().upper;
      },
      [&](int) {
        FillBare(*bare, *frame);
        Checksum += bare->plot.yAxis2->range().upper;
      },
      best);
  const double full = best.Time["FullDraw/15000"], floor = best.Time["Bare/15000"];
  if (full <= 0 || floor <= 0) return 1;
  bare.reset();

  frame->SendDataDone();  // drawn and live
  qv::TBlockRT t = Day(Bars);
  t.Tipo = 2;
  t.Time = FirstDay + Bars + 0.4;
  qv::Volume cum = 0;
  const double live = qv::bench::MeanUsPerTrade(20 * TradesPerDay, [&](int k) {
    if (k % TradesPerDay == 0) {
      t.Time = std::floor(t.Time) + 1.4;  // the next day's first trade
    }
    t.Time += 1.0 / 86400;
    t.Last = PriceAt(k * 3);
    cum += 7;
    t.CumVolume = cum;
    frame->DispatchData(t);
  });
  Checksum += frame->Engine()->BarCount;
  std::fprintf(stderr, "daily_redraw: %d bars after the trades, checksum %.2f\n", frame->Engine()->BarCount, Checksum);
  std::printf("daily_redraw: %d bars full %.2f ms (%.2fx bare), live %.1f us/trade\n", Bars, full, full / floor, live);
  frame.reset();
  return 0;
}
