// The bar chart's two draws: the full draw after a load and the redraw after one trade.
// Both only tell the series how many of the engine's bars they show; the series read the
// values, the colours and the null points from the engine's arrays themselves.

#include <QSpinBox>

#include "TBarView.h"
#include "ChartWindow.h"
#include "EngineFormat.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "THorizontalLineTool.h"
#include "TBarOverlays.h"
#include "TfraGHLOC.h"
#include "util/Trace.h"

namespace qv {

TColor TfraGHLOC::CandleColour(double Open, double, double Close) {
  return Open > Close ? BarDownColour : BarUpColour;
}

void TfraGHLOC::ShowBars() {
  BindEngine();
  const TCalcClass& e = *Calc;
  const int n = std::max(e.BarCount, 0);
  Series1->SetCount(n);
  Series1->SetColourByDirection(GraphRec.Style != CVBARS_TT);
  Series18->SetCount(n);
  for (TBarLine* s : {Series2, Series3, Series4, Series6, Series10, Series11, Series12, Series13, Series14, Series15})
    s->SetCount(n);
  for (TBarLine* s : {Series7, Series8, Series9, Series16}) {
    s->SetNullBefore(e.BollingerPeriod - 1);
    s->SetCount(n);
  }
  Series17->SetNullBefore(e.AccLookBack);
  Series17->SetCount(n);
  drawn_ = n;
}

void TfraGHLOC::PlaceLastPrice(double Price) {
  Series5->data()->clear();
  Series5->addData(Calc->BarCount - 0.5, Price);
}

std::string TfraGHLOC::TitleText(double Close) const {
  const TCalcClass& e = *Calc;
  const auto last = static_cast<std::size_t>(e.BarCount - 1);
  auto at = [last](const std::vector<double>& a) { return last < a.size() ? a[last] : 0.0; };
  auto F = [&](double v) { return calcfmt::FormatFloat(PriceFormat, v); };
  const double mm = at(e.CloseMM);
  return "MM:" + F(mm) + " Sup:" + F(at(e.BoolUP)) + " Inf:" + F(at(e.BoolDOWN)) +
         " B:" + calcfmt::FloatToStr(static_cast<double>(e.BarSize) - at(e.BarVolume)) + " L-MM:" + F(Close - mm) +
         " L:" + F(Close);
}

void TfraGHLOC::DisegnaGraficoDaStorico() {
  const TCalcClass& e = *Calc;
  if (e.BarCount <= 0) {
    LastRepaint = Now();
    return;
  }
  G->SetAutoRepaint(false);
  Series1->ClearCandleColours();
  Overlays().BarColourRanges.clear();
  ShowBars();
  View().Extremes().Reset();
  PlaceLastPrice(e.LastPrice);
  if (YearToDate) {
    // The whole year in the window.
    if (QSpinBox* edit = ChartWindow ? ChartWindow->VisibleCountControl() : nullptr) {
      const QSignalBlocker quiet(edit);
      edit->setValue(e.BarCount);
    }
    SetVisibleCount(e.BarCount);
  }
  UpdateScrollBar(e.BarCount);
  SetViewWindow(e.BarCount, true);
  const double close = e.BarClose[static_cast<std::size_t>(e.BarCount - 1)];
  ChartTool6->SetValue(close);
  titleDue_ = false;
  G->Title()->setText(QString::fromStdString(TitleText(close)));
  G->Repaint();
  LastRepaint = Now();
}

void TfraGHLOC::PrepareRepaint() {
  if (!titleDue_ || Calc->BarCount <= 0) return;
  titleDue_ = false;
  guarded("TfraGHLOC.RidisegnaGrafico", [&] { G->Title()->setText(QString::fromStdString(TitleText(Calc->LastPrice))); });
}

void TfraGHLOC::RidisegnaGrafico() {
  G->SetAutoRepaint(false);
  try {
    const TCalcClass& e = *Calc;
    if (e.BarCount > 0) {
      ShowBars();
      Overlays().ApplyBarFileColours(e.BarClosed ? e.BarCount - 1 - e.NewBarCount : e.BarCount - 1);
      // Lines anchored on bars follow a bar close.
      if (e.BarClosed) RedrawTrendLines();
      PlaceLastPrice(e.LastPrice);
      ChartTool6->SetValue(e.LastPrice);
      // Shown at the next repaint: written there, once (PrepareRepaint).
      titleDue_ = true;
      UpdateScrollBar(e.BarCount);
    }
  } catch (...) {
    ThrottledRepaint();
    throw;
  }
  ThrottledRepaint();
}

}  // namespace qv
