// The bar chart's user trend lines: their extension to the newest bar with the overlay
// level lines, the flat lines' eraser, and the white lines saved with the window by bar time.

#include <QLabel>

#include <cmath>

#include "ChartNumbers.h"
#include "EngineFormat.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TArrayLine.h"
#include "TFrameStatusBar.h"
#include "TTrendLineTool.h"
#include "TfraGHLOC.h"
#include "FloatCompare.h"

namespace qv {

std::int32_t TfraGHLOC::TrendEndIndex() { return Calc->BarCount - 1; }

void TfraGHLOC::RedrawTrendLines() {
  TfraGBarTools::RedrawTrendLines();
  ExtendAccLevelLines();
}

void TfraGHLOC::ImgCancOrizzClick() {
  for (int i = ChartTool2->Count() - 1; i >= 0; --i)
    if (ChartTool2->Start(i).y() == ChartTool2->End(i).y()) ChartTool2->RemoveLine(i);
  G->RepaintTools();
}

// ---- saved lines ----

void TfraGHLOC::SaveTrendLines() {
  TrendLines.clear();
  const TCalcClass& c = *Calc;
  for (int i = 0; i < ChartTool2->Count(); ++i) {
    const QPointF a = ChartTool2->Start(i), b = ChartTool2->End(i);
    const std::int32_t bar = Trunc(a.x());
    if (a.x() == b.x() || a.x() < 0 || bar > c.BarCount - 1) continue;
    TrendLines.push_back({c.BarTime[static_cast<std::size_t>(bar)], a.y(), (a.y() - b.y()) / (a.x() - b.x())});
  }
}

void TfraGHLOC::RestoreTrendLines() {
  const TCalcClass& c = *Calc;
  const std::int32_t last = c.BarCount - 1;
  if (TrendLines.empty() || last <= 100) return;
  for (const TTrendLineItem& item : TrendLines)
    // Down to bar 0: a line anchored on the first bar is kept too.
    for (std::int32_t k = last; k >= 0; --k) {
      if (!FloatEQ(c.BarTime[static_cast<std::size_t>(k)], item.date)) continue;
      ChartTool2->AddLine(AxBottom, AxRight, {static_cast<double>(k), item.y0},
                          {static_cast<double>(last), item.y0 + item.incli * (last - k)})
          ->setPen(QPen(ChartTool2->PenColor()));
      break;
    }
  G->RepaintTools();
}

}  // namespace qv
