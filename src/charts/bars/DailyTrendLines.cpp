// The daily comparison charts' user trend lines: saved by the day under their start, so
// that a line comes back wherever that day stands after a new load or period.

#include <QPen>

#include <cmath>

#include "DailyComparison.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TTrendLineTool.h"
#include "util/Trace.h"

namespace qv {

// Walks back from the last aligned slot over the first entry's aligned dates, so a date found
// twice gives the later slot. It returns -1 before any drawing or when no slot holds exactly that
// date.
int TfraGDailyComparison::FindDaySlot(DateTime date) const {
  const int n = LastAligned();
  if (n < 0) return -1;
  const auto& dates = Entries().front().AlignedDates;
  for (int s = n; s >= 0; --s)
    if (dates[static_cast<std::size_t>(s)] == date) return s;
  return -1;
}

std::vector<TTrendLineInfo> TfraGDailyComparison::CollectTrendLines() const {
  std::vector<TTrendLineInfo> out;
  const int n = LastAligned();
  const TTrendLineTool& t = *ChartTool2;
  for (int i = 0; i < t.Count(); ++i) {
    const QPointF a = t.Start(i), b = t.End(i);
    // A vertical line has no slope to keep and is skipped, as is one starting before slot 0 or
    // past the last aligned slot.
    if (a.x() == b.x()) continue;
    const double slot = std::trunc(a.x());
    if (slot < 0 || slot > n) continue;
    // The day is that of the start's truncated slot. The slope is rise over run, so (2, 10) to (6,
    // 18) gives 2.
    out.push_back({Entries().front().AlignedDates[static_cast<std::size_t>(slot)], a.y(),
                   (a.y() - b.y()) / (a.x() - b.x()), false});
  }
  return out;
}

void TfraGDailyComparison::SaveTrendLines() {
  TrendLines.clear();
  for (const TTrendLineInfo& l : CollectTrendLines()) TrendLines.push_back({l.date, l.y0, l.incli});
}

void TfraGDailyComparison::SavePeriodTrendLines() { SavedTrendLines = CollectTrendLines(); }

void TfraGDailyComparison::AddTrendLine(TTrendLineTool& Tool, int Slot, double Y0, double Incli) {
  const int n = LastAligned();
  // Each line runs from its slot to the last aligned slot: slot 2, value 10, slope 2 and last slot
  // 10 end at (10, 26).
  QCPItemLine* line = Tool.AddLine(G->xAxis, ValueAxis(), QPointF(Slot, Y0), QPointF(n, Y0 + Incli * (n - Slot)));
  line->setPen(QPen(Tool.PenColor()));
}

void TfraGDailyComparison::RestoreTrendLines() {
  // Lines are added next to those already in ChartTool2; a line whose day is not drawn now is
  // dropped.
  for (const TTrendLineItem& item : TrendLines) {
    const int s = FindDaySlot(item.date);
    if (s >= 0) AddTrendLine(*ChartTool2, s, item.y0, item.incli);
  }
  G->RepaintTools();
}

void TfraGDailyComparison::PlacePeriodTrendLines() {
  // All tools are emptied first. Pending lines placed before are flagged and skipped, and a saved
  // line whose day is missing joins the pending list for a later period.
  ChartTool2->Clear();
  for (TTrendLineTool* t : ColourTools) t->Clear();
  for (TTrendLineInfo& p : PendingTrendLines) {
    if (p.Placed) continue;
    const int s = FindDaySlot(p.date);
    if (s < 0) continue;
    AddTrendLine(*ChartTool2, s, p.y0, p.incli);
    p.Placed = true;
  }
  for (const TTrendLineInfo& l : SavedTrendLines) {
    const int s = FindDaySlot(l.date);
    if (s >= 0)
      AddTrendLine(*ChartTool2, s, l.y0, l.incli);
    else
      PendingTrendLines.push_back({l.date, l.y0, l.incli, false});
  }
  G->Repaint();
}

void TfraGDailyComparison::RedrawTrendLines() {
  const int n = LastAligned();
  if (n < 0) return;
  for (TTrendLineTool* t : {ChartTool2, ColourTools[1], ColourTools[2], ColourTools[3]}) {
    for (int i = 0; i < t->Count(); ++i) {
      const QPointF a = t->Start(i), b = t->End(i);
      // A line without width has no slope: the pass ends there.
      if (a.x() == b.x()) return;
      const double m = (a.y() - b.y()) / (a.x() - b.x());
      // The start stays; the end moves to the last slot along the same slope.
      t->SetEnds(i, a, QPointF(n, a.y() + m * (n - a.x())));
    }
  }
  G->RepaintTools();
}

void TfraGDailyComparison::TrendLineCommand(std::int32_t Tag) {
  // The base command always runs first. Tag 0 activates the colour tools and -1 deactivates them;
  // 1 clears them and both saved lists and repaints fully; 2 removes and 3 copies each tool's
  // selected line; any other tag stops after the base.
  TfraGBase::TrendLineCommand(Tag);
  // The line commands fail silently, as the menus expect.
  switch (Tag) {
    case -1:
    case 0:
      for (TTrendLineTool* t : ColourTools) t->SetActive(Tag == 0);
      break;
    case 1:
      for (TTrendLineTool* t : ColourTools) t->Clear();
      G->Repaint();
      SavedTrendLines.clear();
      PendingTrendLines.clear();
      return;
    case 2:
      for (TTrendLineTool* t : ColourTools) quietly([&] { t->RemoveSelected(); });
      break;
    case 3:
      for (TTrendLineTool* t : ColourTools)
        quietly([&] {
          if (t->Selected() >= 0) t->CopyLine(t->Selected(), {-3, 0}, {-3, 0});
        });
      break;
    default:
      return;
  }
  G->RepaintTools();
}

}  // namespace qv
