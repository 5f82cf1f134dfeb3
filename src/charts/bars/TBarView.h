#pragma once
// The bar chart's view window: the bars it shows, the axes scaled to them (from the
// extremes kept between draws while the window follows the live bars), the visible
// range it passes to a chart opened beside it, and the candle width.
//
// It reads the frame's series, axes and engine; the frame's virtual view calls come
// here, and a full draw starts the kept extremes again.

#include <cstdint>
#include <exception>

#include "BarViewExtremes.h"
#include "util/Reports.h"

class QCPAxis;

namespace qv {

class TArrayCandles;
class TfraGHLOC;
struct TVisibleRange;

class TBarView {
 public:
  explicit TBarView(TfraGHLOC& Frame) : frame_(Frame) {}

  // The window that ends before bar LastIndex: the bar axes, then the price axis, the
  // VSI, volatility and acceleration axes and the overlay bars' axis scaled to it.
  // Force: shrink as well as grow.
  void SetWindow(std::int32_t LastIndex, bool Force);
  // Widens [Lo, Hi] by the bars First + 1 to Last that show: the candles, the moving
  // average band and the Bollinger band.
  void WidenToPrices(const TArrayCandles& C, std::int32_t First, std::int32_t Last, double& Hi, double& Lo) const;
  // The extremes of the view window kept between draws; a full draw starts them again.
  TBarViewExtremes& Extremes() { return extremes_; }
  // The first and last visible bars' times (from the first one's day, as the frame asks).
  void GetVisibleRange(TVisibleRange& R) const;

  // One step of a rescale; a failure shows in the status line and the others still run.
  template <class F>
  static void Step(F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      ShowStatusMessage(0, e.what());
    }
  }

  // The candle width that a number of pixels per visible bar asks for.
  static int CandleWidthFor(double PixelsPerBar);
  // The candle width for the frame's width and visible count.
  void AutoWidth();
  void SetCandleWidth(int Px);
  int CandleWidth() const;
  // The candle-width spin box changed.
  void edtCandleWidthChange();

 private:
  // The same from the extremes kept while the window follows the live bars (Bars: the
  // engine's bar count).
  void WidenToVisiblePrices(const TArrayCandles& C, std::int32_t First, std::int32_t Last, std::int32_t Bars,
                            double& Hi, double& Lo);
  // An axis that already shows the range is left alone: no change signal, no repaint.
  static void SetRangeIfChanged(QCPAxis* Axis, double Lower, double Upper);

  TfraGHLOC& frame_;
  TBarViewExtremes extremes_;
};

}  // namespace qv
