// The line chart's volume-at-price histograms.

#include "TLineHistograms.h"

#include <algorithm>
#include <utility>

#include "TCalcClass.h"
#include "THorizontalBars.h"
#include "LinePlots.h"
#include "TfraGBase.h"
#include "util/Trace.h"

namespace qv {

namespace {
QCPRange PriceRange(double low, double high) {
  // A flat or inverted range is widened by half a unit on each side. For example, low = high = 100
  // gives 99.5 .. 100.5, so the axis never has zero height.
  if (high <= low) return QCPRange(low - 0.5, high + 0.5);
  return QCPRange(low, high);
}
}  // namespace

// std::as_const selects the frame's const Engine() overload.
const TCalcClass& TLineHistograms::Engine() const { return *std::as_const(frame_).Engine(); }

void TLineHistograms::ToEngine() { frame_.Engine()->SetIstoMode(kind_, fromPointGrows_); }

void TLineHistograms::FullDraw() {
  // The draw happens now, so a pending repaint draw is no longer needed.
  due_ = false;
  Draw();
}

void TLineHistograms::BeforeRepaint() {
  // Live trades only set due_, so any number of trades between two repaints cost a single draw.
  if (!due_) return;
  due_ = false;
  guarded("TfraGLineare.DisegnaGraficoRealtime", [&] { Draw(); });
}

void TLineHistograms::SetKind(std::uint8_t Kind) {
  kind_ = Kind;
  ToEngine();
}

void TLineHistograms::StartRange() {
  SetKind(1);
  // The engine's range histogram is emptied, so the right pane waits for two new picks.
  frame_.Engine()->ClearIstoRange();
}

void TLineHistograms::StartFromPoint() {
  // Not growing, so Draw leaves the from-point histogram alone until PickFromPoint makes one.
  fromPointGrows_ = false;
  SetKind(2);
  frame_.Engine()->ClearIstoFromPoint();
}

void TLineHistograms::StartTime() {
  fromPointGrows_ = true;
  SetKind(3);
  frame_.Engine()->ClearIstoRange();
  frame_.Engine()->ClearIstoFromPoint();
}

bool TLineHistograms::PickRange(std::int32_t From, std::int32_t To) {
  if (!frame_.Engine()->CalcIstoRange(From, To)) return false;
  DrawRange();
  return true;
}

void TLineHistograms::PickFromPoint(std::int32_t R) {
  frame_.Engine()->CalcIstoFromPoint(R);
  DrawFromPoint();
  fromPointGrows_ = true;
  // The growing flag reaches the engine only after the histogram has been computed from R.
  ToEngine();
}

void TLineHistograms::ShowDays(std::uint8_t Days) {
  days_ = Days;
  // The kind goes back to 0 before drawing, so ShowToday also draws yesterday's histogram.
  SetKind(0);
  if (Days == 1)
    ShowToday();
  else
    ShowTwoDays();
}

void TLineHistograms::NewLoad() {
  days_ = 2;
  fromPointGrows_ = false;
  SetKind(0);
}

void TLineHistograms::Draw() {
  if (!enabled_) return;
  // The day histograms are drawn first and the mode's histogram over them. A days_ value other
  // than 1 or 2 draws no day histogram.
  if (days_ == 1)
    ShowToday();
  else if (days_ == 2)
    ShowTwoDays();
  if (kind_ == 2 && fromPointGrows_)
    DrawFromPoint();
  else if (kind_ == 3)
    DrawTime();
}

void TLineHistograms::Fill(THorizontalBars* s, const TArrIstOggiIeri& h) {
  // The series is hidden while its levels are replaced and shown again afterwards.
  s->setVisible(false);
  s->SetLevels(h.Prezzi, h.Volumi);
  s->setVisible(true);
}

// The marker's key is the last volume and its value the last price, matching the bars' volume and
// price axes.
void TLineHistograms::Marker(QCPGraph* m, const TArrIstOggiIeri& h) { OnePoint(m, h.LastVolume, h.LastPrice); }

// Each volume axis fits the histogram it shows; on one scale both fit the larger of the
// two, read from the bars (an axis' range may still be that of an earlier histogram).
void TLineHistograms::SameAxisStep() {
  if (sameAxis_) {
    double top = 0;
    for (THorizontalBars* s : {plots_.TodayBars, plots_.YesterdayBars}) {
      bool found = false;
      const QCPRange r = s->getValueRange(found);
      if (found) top = std::max(top, r.upper);
    }
    // With no bars found there is no top to share, and the axes keep their ranges.
    if (top <= 0) return;
    panes_.Custom[2]->setRange(0, top);
    panes_.Custom[4]->setRange(0, top);
  } else {
    plots_.TodayBars->rescaleValueAxis(false, false);
    plots_.YesterdayBars->rescaleValueAxis(false, false);
    // After each axis fits its own bars, the volume axes are pinned to start at zero.
    for (QCPAxis* a : {panes_.Custom[2], panes_.Custom[4]}) a->setRangeLower(0);
  }
}

void TLineHistograms::ShowToday() {
  const TCalcClass& c = Engine();
  if (!c.IstoOggi.Empty) {
    Fill(plots_.TodayBars, c.IstoOggi);
    // Custom[3] is today's price axis and Custom[5] the right pane's.
    panes_.Custom[3]->setRange(PriceRange(c.IstoOggi.Low, c.IstoOggi.High));
    Marker(plots_.TodayMark, c.IstoOggi);
    OnePoint(plots_.TodayBvpMark, c.IstoOggi.LastVolume,
             c.PointCount > 0 ? c.PointBPV[static_cast<std::size_t>(c.PointCount - 1)] : 0);
  }
  // Yesterday's histogram is drawn only in kind 0; otherwise the right pane belongs to the mode's
  // histogram.
  if (kind_ == 0 && !c.IstoIeri.Empty) {
    Fill(plots_.YesterdayBars, c.IstoIeri);
    double low = c.IstoIeri.Low;
    // An inverted range is rebuilt 100 below the high. For example, Low 80 and High 50 give -50 ..
    // 50.
    if (low > c.IstoIeri.High) low = c.IstoIeri.High - 100;
    panes_.Custom[5]->setRange(PriceRange(low, c.IstoIeri.High));
    Marker(plots_.YesterdayMark, c.IstoIeri);
  }
  SameAxisStep();
}

// Yesterday left, today right, on one price range.
void TLineHistograms::ShowTwoDays() {
  const TCalcClass& c = Engine();
  // The newest point's PointBPV value, or 0 when there are no points.
  const double bpv = c.PointCount > 0 ? c.PointBPV[static_cast<std::size_t>(c.PointCount - 1)] : 0;
  // In any other mode only today's histogram is drawn here, and the right pane is left to the
  // mode.
  if (kind_ != 0) {
    if (!c.IstoOggi.Empty) {
      Fill(plots_.TodayBars, c.IstoOggi);
      panes_.Custom[3]->setRange(PriceRange(c.IstoOggi.Low, c.IstoOggi.High));
      Marker(plots_.TodayMark, c.IstoOggi);
      OnePoint(plots_.TodayBvpMark, c.IstoOggi.LastVolume, bpv);
    }
    SameAxisStep();
    return;
  }
  // Low and high become the union of both days' ranges, so both panes share one price scale. If
  // today is empty, yesterday's range starts the union.
  double low = c.IstoOggi.Empty ? c.IstoIeri.Low : c.IstoOggi.Low;
  double high = c.IstoOggi.Empty ? c.IstoIeri.High : c.IstoOggi.High;
  if (!c.IstoIeri.Empty) {
    low = std::min(low, c.IstoIeri.Low);
    high = std::max(high, c.IstoIeri.High);
    // In the two-day view yesterday fills the TodayBars series and today fills the YesterdayBars
    // series.
    Fill(plots_.TodayBars, c.IstoIeri);
    panes_.Custom[3]->setRange(PriceRange(low, high));
    Marker(plots_.TodayMark, c.IstoIeri);
  }
  if (!c.IstoOggi.Empty) {
    Fill(plots_.YesterdayBars, c.IstoOggi);
    panes_.Custom[5]->setRange(PriceRange(low, high));
    Marker(plots_.YesterdayMark, c.IstoOggi);
    OnePoint(plots_.TodayBvpMark, c.IstoOggi.LastVolume, bpv);
  }
  SameAxisStep();
}

void TLineHistograms::DrawTime() {
  const TCalcClass& c = Engine();
  const TArrIstOggiIeri& a = c.IstoSessione;
  const TArrIstOggiIeri& b = c.IstoDopoChiusura;
  // The union of the session and after-close ranges, starting from whichever of the two has data.
  double low = a.Empty ? b.Low : a.Low, high = a.Empty ? b.High : a.High;
  if (!b.Empty) {
    low = std::min(low, b.Low);
    high = std::max(high, b.High);
  }
  if (!a.Empty) {
    Fill(plots_.TodayBars, a);
    // The session pane uses its own range unless after-close data exists, in which case it uses
    // the union.
    panes_.Custom[3]->setRange(b.Empty ? PriceRange(a.Low, a.High) : PriceRange(low, high));
    Marker(plots_.TodayMark, a);
  }
  if (!b.Empty) {
    Fill(plots_.YesterdayBars, b);
    Marker(plots_.YesterdayMark, b);
  }
  panes_.Custom[5]->setRange(PriceRange(low, high));
  SameAxisStep();
}

void TLineHistograms::DrawRange() { DrawRight(Engine().IstoRange()); }

void TLineHistograms::DrawFromPoint() { DrawRight(Engine().IstoFromPoint()); }

// The range or from-point histogram alone in the right pane, on its own prices and volumes.
void TLineHistograms::DrawRight(const TArrIstOggiIeri& h) {
  // The right bars are emptied first, so an empty histogram leaves the pane blank.
  plots_.YesterdayBars->data()->clear();
  if (h.Empty) return;
  Fill(plots_.YesterdayBars, h);
  panes_.Custom[5]->setRange(PriceRange(h.Low, h.High));
  Marker(plots_.YesterdayMark, h);
  SameAxisStep();
}

}  // namespace qv
