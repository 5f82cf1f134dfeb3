/*
 * Scales the bar chart's axes to the window of bars the frame shows and sizes its candles.
 * SetWindow first moves the three bar axes to the window. It then rescales the price axis from the
 * candles, widened by the kept extremes of the active bands, then the VSI, volatility and
 * acceleration axes, then the overlay bars' axis. Each rescale runs inside Step, so one that
 * throws does not stop the rest. GetVisibleRange turns the bar axis back into bar times, and the
 * candle width follows the pixels available per visible bar.
 */
#include "TBarView.h"

#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <exception>

#include "ChartWindow.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TMarkedSeries.h"
#include "HistoryWindow.h"
#include "TfraGHLOC.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"

namespace qv {

namespace {

// Moves a value outward by AxisMarginPerMille thousandths of its size. fabs makes Above always
// raise and Below always lower, negative values included, and zero stays zero.
double Above(double v) { return v + std::fabs(v) * AxisMarginPerMille / 1000; }
double Below(double v) { return v - std::fabs(v) * AxisMarginPerMille / 1000; }

}  // namespace

void TBarView::WidenToPrices(const TArrayCandles& C, std::int32_t First, std::int32_t Last, double& Hi,
                             double& Lo) const {
  // Series 1 is the moving average band and series 7 the Bollinger band. Each is tested only while
  // active.
  const bool candles = C.visible(), mm = frame_.SeriesActive(1), boll = frame_.SeriesActive(7);
  const std::int32_t bollFrom = frame_.Engine()->BollingerPeriod - 1;
  for (std::int32_t w = First + 1; w <= Last; ++w) {
    if (candles) {
      Hi = std::max(Hi, C.High(w));
      Lo = std::min(Lo, C.Low(w));
    }
    // Bar 0 has no band value, and Bollinger values start only at bar period - 1, so earlier bars
    // are skipped.
    if (mm && w > 0 && !frame_.BandUp()->IsNull(w)) {
      Hi = std::max(Hi, frame_.BandUp()->Y(w));
      Lo = std::min(Lo, frame_.BandDown()->Y(w));
    }
    if (boll && w >= bollFrom && !frame_.BollingerUp()->IsNull(w)) {
      Hi = std::max(Hi, frame_.BollingerUp()->Y(w));
      Lo = std::min(Lo, frame_.BollingerDown()->Y(w));
    }
  }
}

void TBarView::SetWindow(std::int32_t LastIndex, bool Force) {
  // First is the bar just before the window. With VisibleCount 50 and LastIndex 120, First is 69
  // and the window holds bars 70 to 119, which is 50 bars. With fewer bars than the count, First
  // is -1 and the window starts at bar 0.
  const std::int32_t First = frame_.VisibleCount() < LastIndex ? LastIndex - frame_.VisibleCount() - 1 : -1;
  // Heikin-Ashi candles drive the price scale only when the normal candles (series 0) are off and
  // series 30 is on.
  const bool haOnly = !frame_.SeriesActive(0) && frame_.SeriesActive(30);
  const TArrayCandles& c = haOnly ? *frame_.HeikinAshiCandles() : *frame_.Candles();
  // No bar at the window's start yet: nothing to scale to.
  if (First + 1 >= c.Count()) return;
  // Clamped to the last candle that exists, because a live window can end past the loaded bars.
  const std::int32_t last = std::min(LastIndex - 1, c.Count() - 1);
  const std::int32_t bars = frame_.Engine()->BarCount;

  Step([&] {
    for (QCPAxis* a : {frame_.BarAxis(), frame_.TopBarAxis(), frame_.EventAxis()})
      SetRangeIfChanged(a, First, LastIndex);
  });

  Step([&] {
    double Hi = c.High(First + 1), Lo = c.Low(First + 1);
    WidenToVisiblePrices(c, First, last, bars, Hi, Lo);
    const double hi = Above(Hi), lo = Below(Lo);
    const QCPRange r = frame_.PriceAxis()->range();
    // The axis grows as soon as the window needs more room but shrinks only when Force is set. A
    // range with a zero or negative limit is never applied.
    if ((hi > r.upper || lo < r.lower || Force) && lo > 0 && hi > 0) frame_.PriceAxis()->setRange(lo, hi);
  });

  // VSI, volatility, acceleration: grow at once, shrink on a forced call; negative
  // values are fine here.
  auto scale = [&](QCPAxis* axis, const TBarLine& s, std::int32_t to) {
    Step([&] {
      double Lo = 0, Hi = 0;
      // LineRange returns false when the line has no value in the window, and the axis is then
      // left as it is.
      if (!extremes_.LineRange(s, First + 1, to, bars, Lo, Hi)) return;
      const double hi = Above(Hi), lo = Below(Lo);
      const QCPRange r = axis->range();
      if (hi > r.upper || lo < r.lower || Force) axis->setRange(lo, hi);
    });
  };
  // The VSI axis is scaled only once VSI has a value at the window's first bar. It stops at the
  // clamped last candle, while the other two lines run to LastIndex - 1.
  if (frame_.VSILine()->HasPoint(First + 1)) scale(frame_.VSIAxis(), *frame_.VSILine(), last);
  scale(frame_.VolatilityAxis(), *frame_.VolatilityLine(), LastIndex - 1);
  scale(frame_.AccelerationAxis(), *frame_.AccelerationLine(), LastIndex - 1);

  // The overlay bars follow the window both ways, with a 20 % margin.
  Step([&] {
    // Lo starts at nearly the largest double, so the first bar value replaces it.
    double Hi = 0, Lo = 1.7e308;
    bool any = false;
    for (QCPBars* b : {frame_.AccBars(1), frame_.AccBars(2), frame_.AccBars(3)}) {
      if (b->data()->isEmpty()) continue;
      // Takes keys from First, the first key not below it, through LastIndex - 1, across all three
      // overlay series.
      for (auto it = b->data()->findBegin(First, false); it != b->data()->constEnd() && it->key <= LastIndex - 1;
           ++it) {
        Hi = std::max(Hi, it->value);
        Lo = std::min(Lo, it->value);
        any = true;
      }
    }
    if (!any) return;
    // The margin is 20 % of each end's size. Hi 50 and Lo 10 give the range 8 to 60.
    const double hi = Hi + std::fabs(Hi) * 20 / 100, lo = Lo - std::fabs(Lo) * 20 / 100;
    const QCPRange r = frame_.OverlayBarsAxis()->range();
    // The range is set whenever it differs, so unlike the price axis this one also shrinks without
    // Force.
    if ((r.upper != hi || r.lower != lo || Force) && lo > 0 && hi > 0) frame_.OverlayBarsAxis()->setRange(lo, hi);
  });
}

void TBarView::WidenToVisiblePrices(const TArrayCandles& C, std::int32_t First, std::int32_t Last,
                                    std::int32_t Bars, double& Hi, double& Lo) {
  // The same series and tests as WidenToPrices, from the kept extremes.
  TBarViewExtremes::TBand bands[2];
  // n counts the active bands, at most the two below.
  int n = 0;
  if (frame_.SeriesActive(1)) bands[n++] = {frame_.BandUp(), frame_.BandDown(), 1};
  // The start is clamped to 0, so a Bollinger period of 0 cannot give a negative first bar.
  if (frame_.SeriesActive(7))
    bands[n++] = {frame_.BollingerUp(), frame_.BollingerDown(), std::max(frame_.Engine()->BollingerPeriod - 1, 0)};
  extremes_.WidenToPrices(C, C.visible(), bands, n, First + 1, Last, Bars, Hi, Lo);
}

void TBarView::SetRangeIfChanged(QCPAxis* Axis, double Lower, double Upper) {
  const QCPRange r = Axis->range();
  if (r.lower != Lower || r.upper != Upper) Axis->setRange(Lower, Upper);
}

int TBarView::CandleWidthFor(double PixelsPerBar) {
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

void TBarView::AutoWidth() {
  // Falls back to 2 px when there is no engine yet or no visible bar, which also avoids a division
  // by zero.
  const int w = frame_.Engine() && frame_.VisibleCount() > 0
                    ? CandleWidthFor(static_cast<double>(frame_.width()) / frame_.VisibleCount())
                    : 2;
  SetCandleWidth(w);
}

void TBarView::SetCandleWidth(int Px) {
  frame_.Candles()->SetWidth(Px);
  // The blocker keeps the spin box from emitting its change signal for this programmatic update.
  const QSignalBlocker quiet(frame_.CandleWidthBox());
  frame_.CandleWidthBox()->setValue(Px);
}

int TBarView::CandleWidth() const { return frame_.Candles()->Width(); }

void TBarView::edtCandleWidthChange() { frame_.Candles()->SetWidth(frame_.CandleWidthBox()->value()); }

void TBarView::GetVisibleRange(TVisibleRange& R) const {
  const TCalcClass& e = *frame_.Engine();
  if (e.BarCount <= 0) {
    R.Valid = false;
    return;
  }
  // An axis coordinate is truncated to a bar index and clamped into 0 to BarCount - 1, so an axis
  // that runs past the data still maps to a real bar.
  auto bar = [&](double x) {
    const auto i = static_cast<std::int32_t>(std::trunc(x));
    return e.BarTime[static_cast<std::size_t>(std::clamp(i, 0, e.BarCount - 1))];
  };
  R.Valid = true;
  const double first = bar(frame_.BarAxis()->range().lower);
  // From the start of the first bar's trading day: the evening before where its day opens then.
  R.FromDate = frame_.RangeFromWholeDay() ? DayStartOf(frame_.LoadedSymbol(), first) : first;
  // The axis's upper end lies one past the last bar shown.
  R.ToDate = bar(frame_.BarAxis()->range().upper - 1);
}

}  // namespace qv
