// The bar chart's view window: the scroll bar, the lock, the visible count, the axes
// scaled to the bars in the window and the candle width.

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <exception>

#include "BarViewExtremes.h"
#include "ChartWindow.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TfraGHLOC.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"
#include "util/Text.h"

namespace qv {

namespace {

// Widens v by AxisMarginPerMille thousandths of |v|; with margin m, v = 200 becomes 200 + 0.2·m.
// Using |v| keeps Below moving down for negative values too.
double Above(double v) { return v + std::fabs(v) * AxisMarginPerMille / 1000; }
double Below(double v) { return v - std::fabs(v) * AxisMarginPerMille / 1000; }

// One step of the rescale; a failure shows in the status line and the others still run.
template <class F>
void Step(F&& f) {
  // Catching per step lets a failing axis leave the other axes' rescale intact.
  try {
    f();
  } catch (const std::exception& e) {
    ShowStatusMessage(0, e.what());
  }
}

}  // namespace

// QCustomPlot takes both ends at once: no passing state with the minimum above the
// maximum.
void TfraGHLOC::SetAxisRange(QCPAxis* Axis, double Lo, double Hi, double) { Axis->setRange(Lo, Hi); }

// Widens Hi/Lo over bars First+1..Last with the visible candles, the band of series 3/4 when
// series 1 is on, and the Bollinger band of series 8/9 from bar BollingerPeriod-1 when series 7 is
// on; null points are skipped.
void TfraGHLOC::WidenToPrices(const TArrayCandles& C, std::int32_t First, std::int32_t Last, double& Hi,
                              double& Lo) const {
  const bool candles = C.visible(), mm = SeriesActive(1), boll = SeriesActive(7);
  const std::int32_t bollFrom = Calc->BollingerPeriod - 1;
  for (std::int32_t w = First + 1; w <= Last; ++w) {
    if (candles) {
      Hi = std::max(Hi, C.High(w));
      Lo = std::min(Lo, C.Low(w));
    }
    if (mm && w > 0 && !Series3->IsNull(w)) {
      Hi = std::max(Hi, Series3->Y(w));
      Lo = std::min(Lo, Series4->Y(w));
    }
    if (boll && w >= bollFrom && !Series8->IsNull(w)) {
      Hi = std::max(Hi, Series8->Y(w));
      Lo = std::min(Lo, Series9->Y(w));
    }
  }
}

void TfraGHLOC::SetViewWindow(std::int32_t LastIndex, bool Force) {
  // First is the index before the window: VisibleCount 100 and LastIndex 500 give First 399, so
  // bars 400..499. When VisibleCount is not below LastIndex, First is -1 and the window starts at
  // bar 0.
  const std::int32_t First = VisibleCount < LastIndex ? LastIndex - VisibleCount - 1 : -1;
  const bool haOnly = !SeriesActive(0) && SeriesActive(30);
  // When only Heikin-Ashi is shown, its candles (Series18) drive the price scale instead of the
  // plain ones.
  const TArrayCandles& c = haOnly ? *Series18 : *Series1;
  // No bar at the window's start yet: nothing to scale to.
  if (First + 1 >= c.Count()) return;
  const std::int32_t last = std::min(LastIndex - 1, c.Count() - 1);
  const std::int32_t bars = Calc->BarCount;

  Step([&] {
    for (QCPAxis* a : {AxBottom, AxTop, Custom[2]}) SetRangeIfChanged(a, First, LastIndex);
  });

  Step([&] {
    double Hi = c.High(First + 1), Lo = c.Low(First + 1);
    WidenToVisiblePrices(c, First, last, bars, Hi, Lo);
    const double hi = Above(Hi), lo = Below(Lo);
    const QCPRange r = AxRight->range();
    // The price axis grows as soon as the window needs more room but shrinks only on a forced
    // call, and it is never set with a non-positive end.
    if ((hi > r.upper || lo < r.lower || Force) && lo > 0 && hi > 0) SetAxisRange(AxRight, lo, hi, Hi);
  });

  // VSI, volatility, acceleration: grow at once, shrink on a forced call; negative
  // values are fine here.
  auto scale = [&](QCPAxis* axis, const TBarLine& s, std::int32_t to) {
    Step([&] {
      double Lo = 0, Hi = 0;
      if (!ViewExtremes().LineRange(s, First + 1, to, bars, Lo, Hi)) return;
      const double hi = Above(Hi), lo = Below(Lo);
      const QCPRange r = axis->range();
      if (hi > r.upper || lo < r.lower || Force) SetAxisRange(axis, lo, hi, Hi);
    });
  };
  // The VSI axis is scaled only when Series6 has a point at the window's first bar. The other two
  // lines scan up to LastIndex-1 rather than the last candle.
  if (Series6->HasPoint(First + 1)) scale(AxLeft, *Series6, last);
  scale(Custom[0], *Series16, LastIndex - 1);
  scale(Custom[1], *Series17, LastIndex - 1);

  // The overlay bars follow the window both ways, with a 20 % margin.
  Step([&] {
    // Lo starts near the largest double so the first value seen replaces it.
    double Hi = 0, Lo = 1.7e308;
    bool any = false;
    for (QCPBars* b : {IstAcc1, IstAcc2, IstAcc3}) {
      if (b->data()->isEmpty()) continue;
      // findBegin with expandedRange false starts at the first key not below First, so keys
      // First..LastIndex-1 are read.
      for (auto it = b->data()->findBegin(First, false); it != b->data()->constEnd() && it->key <= LastIndex - 1;
           ++it) {
        Hi = std::max(Hi, it->value);
        Lo = std::min(Lo, it->value);
        any = true;
      }
    }
    if (!any) return;
    // Hi 50 and Lo 10 give an axis from 8 to 60.
    const double hi = Hi + std::fabs(Hi) * 20 / 100, lo = Lo - std::fabs(Lo) * 20 / 100;
    const QCPRange r = Custom[3]->range();
    // The exact comparison makes this axis follow every change, shrinking as well as growing.
    if ((r.upper != hi || r.lower != lo || Force) && lo > 0 && hi > 0) SetAxisRange(Custom[3], lo, hi, Hi);
  });
}

// Created on first use and kept for the frame's lifetime.
TBarViewExtremes& TfraGHLOC::ViewExtremes() {
  if (!viewExtremes_) viewExtremes_ = std::make_unique<TBarViewExtremes>();
  return *viewExtremes_;
}

void TfraGHLOC::WidenToVisiblePrices(const TArrayCandles& C, std::int32_t First, std::int32_t Last,
                                     std::int32_t Bars, double& Hi, double& Lo) {
  // The same series and tests as WidenToPrices, from the kept extremes.
  TBarViewExtremes::TBand bands[2];
  // n counts the active bands, at most the moving average and Bollinger ones.
  int n = 0;
  if (SeriesActive(1)) bands[n++] = {Series3, Series4, 1};
  if (SeriesActive(7)) bands[n++] = {Series8, Series9, std::max(Calc->BollingerPeriod - 1, 0)};
  ViewExtremes().WidenToPrices(C, C.visible(), bands, n, First + 1, Last, Bars, Hi, Lo);
}

void TfraGHLOC::SetRangeIfChanged(QCPAxis* Axis, double Lower, double Upper) {
  const QCPRange r = Axis->range();
  // Sets the range only when either end differs.
  if (r.lower != Lower || r.upper != Upper) Axis->setRange(Lower, Upper);
}

void TfraGHLOC::Rescale() {
  TfraGBase::Rescale();
  // A forced rescale with the window ending at the newest bar; with no bars only the base runs.
  if (Calc->BarCount > 0) SetViewWindow(Calc->BarCount, true);
}

// Maps pixels per bar to a candle width: a 1000 px chart showing 100 bars has 10 px per bar, which
// gives 4.
int TfraGHLOC::CandleWidthFor(double PixelsPerBar) {
  const double x = PixelsPerBar;
  if (x >= 40) return 20;
  if (x >= 30) return 15;
  if (x >= 15) return 8;
  if (x >= 11) return 6;
  if (x >= 7.8) return 4;
  if (x >= 6.4) return 3;
  if (x >= 4.18) return 2;
  return 1;
}

void TfraGHLOC::AutoBarWidth() {
  TfraGBase::AutoBarWidth();
  // Falls back to width 2 without a Calc or with no visible count.
  const int w = Calc && VisibleCount > 0 ? CandleWidthFor(static_cast<double>(width()) / VisibleCount) : 2;
  SetCandleWidth(w);
}

void TfraGHLOC::SetCandleWidth(int Px) {
  Series1->SetWidth(Px);
  // Signals are blocked so matching the spin box to the width does not fire its own change
  // handling.
  const QSignalBlocker quiet(UpDown1);
  UpDown1->setValue(Px);
}

int TfraGHLOC::CandleWidth() const { return Series1->Width(); }

void TfraGHLOC::edtCandleWidthChange() { Series1->SetWidth(UpDown1->value()); }

void TfraGHLOC::EdtTicksLinearChange() {
  // Text that is not an integer reads as 0, and any count below the spin box's minimum is ignored.
  const std::int32_t n = static_cast<std::int32_t>(TextToInt(EdtTicksLinear->text().toStdString()).value_or(0));
  if (n < UpdTicks->minimum()) return;
  G->Tag = n;
  SetVisibleCount(n);
  Rescale();
  AutoBarWidth();
}

void TfraGHLOC::GetVisibleRange(TVisibleRange& R) {
  const TCalcClass& e = *Calc;
  if (e.BarCount <= 0) {
    R.Valid = false;
    return;
  }
  // Truncates an axis position and clamps it to the loaded bars, so -1 reads bar 0.
  auto bar = [&](double x) {
    const auto i = static_cast<std::int32_t>(std::trunc(x));
    return e.BarTime[static_cast<std::size_t>(std::clamp(i, 0, e.BarCount - 1))];
  };
  R.Valid = true;
  R.FromDate = RangeFromWholeDay ? DateOf(bar(AxBottom->range().lower)) : bar(AxBottom->range().lower);
  // The upper end is taken one back because the axis runs to LastIndex, one past the last bar
  // shown.
  R.ToDate = bar(AxBottom->range().upper - 1);
}

void TfraGHLOC::FrameResizeBars() { AutoBarWidth(); }

}  // namespace qv
