// The daily spread chart's event marks, close lines, ranking and statistic windows,
// header clicks and its new user lines.

#include <QEvent>
#include <QLabel>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "BarFiles.h"
#include "FileReadJobs.h"
#include "TArrayLine.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TTrendLineTool.h"
#include "TfraGDailySpread.h"
#include "app/Globals.h"
#include "util/BadLines.h"
#include "util/Reports.h"
#include "util/SafeNames.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

// Only a mouse button release is looked at; other event types go straight to the daily comparison
// filter. A release on a known image runs its handler inside guarded under the trace name
// "TfraGDailySpread.ImageClick".
bool TfraGDailySpread::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonRelease) return TfraGDailyComparison::eventFilter(watched, event);
  bool mine = true;
  guarded("TfraGDailySpread.ImageClick", [&] {
    if (watched == Image12)
      Image12Click();
    else if (watched == Image13)
      Image13Click();
    else if (watched == ImgShowHideClose)
      ImgShowHideCloseClick();
    else if (watched == LoadEventi || watched == LoadEventi2)
      LoadEventiClick(watched);
    else if (watched == ImgRotateEventi || watched == ImgRotateEventi2)
      ImgRotateEventiClick(watched);
    else
      mine = false;
  });
  // A release on one of these images is consumed; any other object's release still reaches the
  // base filter.
  return mine ? true : TfraGDailyComparison::eventFilter(watched, event);
}

// ---- event marks ----

void TfraGDailySpread::LoadEventiClick(QObject* Sender) {
  auto* picture = qobject_cast<QLabel*>(Sender);
  const int layer = Sender == LoadEventi ? 1 : 2;
  picture->setEnabled(false);
  ReadEventiFile(layer, [this, picture, layer] {
    picture->setEnabled(true);
    QLabel* rotate = layer == 1 ? ImgRotateEventi : ImgRotateEventi2;
    // Tag 0 makes the rotate step below land on state 1: the layer's points shown on an active
    // series, with their texts hidden.
    rotate->setProperty("Tag", 0);
    ImgRotateEventiClick(rotate);
  });
}

void TfraGDailySpread::ReadEventiFile(int Layer, std::function<void()> Then) {
  const std::string name = Layer == 1 ? "EVENTI.txt" : "EVENTI2.txt";
  const auto path = SafePathIn(DownloadDir, name);
  // The days of the first instrument, as drawn; none before a drawing.
  std::vector<double> days;
  if (roles_.A >= 0) days = Entries()[static_cast<std::size_t>(roles_.A)].AlignedDates;
  // The job list is made on first use as this frame's Qt child. The layer is the slot, so a new
  // read of a layer replaces that layer's running read, while the two layers read side by side.
  if (!reads_) reads_ = new TFileReadJobs(this);
  reads_->Start(Layer, "TfraGDailySpread.ReadEventiFile", [=, this](const std::atomic<bool>& cancelled) {
    TBadLines bad("TfraGDailySpread.ReadEventiFile", name);
    // The shared_ptr keeps the returned closure copyable and carries the read to the GUI thread
    // without copying its events; the captured days are a copy. No path gives an empty read.
    auto read = std::make_shared<TDayEventsRead>(path ? ReadDayEvents(*path, days, bad, cancelled) : TDayEventsRead{});
    bad.Trace();
    return [=, this] {
      ShowDayEvents(Layer, name, *read);
      if (Then) Then();
    };
  });
}

bool TfraGDailySpread::ReadsBusy() const { return reads_ && reads_->AnyBusy(); }

void TfraGDailySpread::ShowDayEvents(int Layer, const std::string& Name, const TDayEventsRead& Read) {
  QCPGraph* target = Layer == 1 ? Eventi : Eventi2;
  TPointMarks& marks = SeriesMarks[static_cast<std::size_t>(Layer == 1 ? EventiIndex : Eventi2Index)];
  // Points and texts are emptied first, so a missing or empty file leaves the layer blank.
  target->data()->clear();
  marks.Clear();
  if (!HasLinesToShow("File : " + Name, Read.Found, Read.Empty)) return;
  for (const TDayEvent& e : Read.Events) {
    const auto slot = static_cast<std::size_t>(e.Slot);
    // An event past the first pair's close values is skipped; each kept event sits on its slot's
    // close.
    if (slot >= Pair1.Close.size()) continue;
    target->addData(e.Slot, Pair1.Close[slot]);
    marks.Add(target, G->xAxis, G->yAxis2, e.Slot, Pair1.Close[slot], e.Text);
  }
  if (!Read.Error.empty()) ShowStatusMessage(0, "Errore lettura file EVENTI.txt:" + Read.Error);
  G->Repaint();
}

void TfraGDailySpread::ImgRotateEventiClick(QObject* Sender) {
  const bool first = Sender == ImgRotateEventi;
  const int index = first ? EventiIndex : Eventi2Index;
  TPointMarks& marks = SeriesMarks[static_cast<std::size_t>(index)];
  // The Tag steps 0 → 1 → 2 → 0: points without texts, points with texts, then the series
  // inactive. Any other value acts as 2, and no Tag reads as 0.
  switch (Sender->property("Tag").toInt()) {
    case 0:
      Sender->setProperty("Tag", 1);
      marks.SetVisible(false);
      SetSeriesActive(index, true);
      break;
    case 1:
      Sender->setProperty("Tag", 2);
      marks.SetVisible(true);
      SetSeriesActive(index, true);
      break;
    default:
      Sender->setProperty("Tag", 0);
      marks.SetVisible(false);
      SetSeriesActive(index, false);
      break;
  }
  G->Repaint();
}

// ---- windows and close lines ----

void TfraGDailySpread::Image12Click() { ShowRanking(true, 1); }

void TfraGDailySpread::Image13Click() { ShowStatisticTable(); }

void TfraGDailySpread::ImgShowHideCloseClick() {
  for (int i : {0, 1, SpreadClose1Index, SpreadClose2Index}) {
    QCPAbstractPlottable* s = Series(i);
    const bool hasPoints = i < 2 ? Candles[static_cast<std::size_t>(i)]->Count() > 0
                                 : !static_cast<QCPGraph*>(s)->data()->isEmpty();
    // Candle series 0 and 1 and the two close graphs each flip on their own, and only when they
    // have points; an empty one is never switched.
    if (hasPoints) SetSeriesActive(i, !SeriesActive(i));
  }
  G->Repaint();
}

void TfraGDailySpread::ApplyShowLineSetting() {
  // This is one toggle, so the outcome depends on the series' present activity; a second call
  // undoes it.
  if (GraphRec.Info.DailySpreadShowLine) ImgShowHideCloseClick();
}

// ---- user lines ----

void TfraGDailySpread::NewTrendLine(QObject* Sender) {
  // The base places the line in ChartTool2, and its last line then moves to a colour tool: segment
  // mode to ColourTools[0], red, blue and violet to 1, 2 and 3, and any other colour stays. Moved
  // lines are not saved by CollectTrendLines, which reads ChartTool2 only, and RedrawTrendLines
  // does not stretch ColourTools[0].
  TfraGBase::NewTrendLine(Sender);
  TTrendLineTool& from = *ChartTool2;
  const int last = from.Count() - 1;
  if (last < 0) return;
  TTrendLineTool* to = nullptr;
  if (SegmentMode)
    to = ColourTools[0];
  else if (TrendLineColour == TrendRed)
    to = ColourTools[1];
  else if (TrendLineColour == TrendBlue)
    to = ColourTools[2];
  else if (TrendLineColour == TrendViolet)
    to = ColourTools[3];
  if (!to) return;
  QCPItemLine* line = from.MoveLine(last, *to);
  line->setPen(QPen(BgrColour(TrendLineColour)));
  G->RepaintTools();
}

}  // namespace qv
