// The shared user lines: the colour tools and their images, the commands on them, their
// extension to the newest point, and the click-made level lines.

#include <QLabel>

#include <cmath>
#include <stdexcept>

#include "ChartNumbers.h"
#include "EngineFormat.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TTrendLineTool.h"
#include "TfraGBarTools.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Where the chart's pop-up menu is the chart window's, switch it on or off.
void ContextMenu(TChart& g, bool on) {
  const Qt::ContextMenuPolicy p = g.contextMenuPolicy();
  if (p == Qt::CustomContextMenu || p == Qt::PreventContextMenu)
    g.setContextMenuPolicy(on ? Qt::CustomContextMenu : Qt::PreventContextMenu);
}

}  // namespace

TTrendLineTool* TfraGBarTools::DrawingTool(int Index) const {
  switch (Index) {
    case 1: return ChartTool2;
    case 7: return ChartTool8;
    case 8: return ChartTool9;
    case 9: return ChartTool10;
    case 10: return ChartTool11;
    default: return Index >= 15 && Index < G->ToolCount() ? G->ToolAs<TTrendLineTool>(Index) : nullptr;
  }
}

// ---- colours ----

void TfraGBarTools::ImgTrendColorsClick(QObject* Sender) {
  struct Colour {
    QLabel* off;
    QLabel* on;
    TColor colour;
    TTrendLineTool* tool;
  };
  const Colour colours[] = {{ImgBiancoOFF, ImgBiancoON, TrendWhite, ChartTool8},
                            {ImgGialloOFF, ImgGialloON, TrendYellow, ChartTool9},
                            {ImgOrangeOFF, ImgOrangeON, TrendThird, ChartTool10},
                            {ImgViolaOFF, ImgViolaON, TrendViolet, ChartTool11}};
  // Drawing stays on tool 1 (NewTrendLine moves the line): the chosen tool only selects,
  // so that a line is never drawn twice.
  for (const Colour& c : colours) c.tool->SetMouseSelect(false);
  for (const Colour& c : colours) {
    if (Sender != c.off) continue;
    NextTrendColor = c.colour;
    for (const Colour& other : colours) {
      other.on->setVisible(&other == &c);
      other.off->setVisible(&other != &c);
    }
    c.tool->SetMouseSelect(true);
  }
}

void TfraGBarTools::ImgViolaONMouseDown(QObject* Sender) {
  LevelToolIndex = static_cast<std::uint8_t>(Sender->property("Tag").toInt());
}

void TfraGBarTools::DeleteLast1Click() {
  TTrendLineTool* t = DrawingTool(LevelToolIndex);
  if (t && t->Count() > 0) t->RemoveLine(t->Count() - 1);
  G->RepaintTools();
}

void TfraGBarTools::DeleteAll1Click() {
  if (TTrendLineTool* t = DrawingTool(LevelToolIndex)) t->Clear();
  G->RepaintTools();
}

void TfraGBarTools::ImgAccOFFClick(QObject* Sender) {
  LevelClickMode = Sender == ImgAccOFF;
  ImgAccON->setVisible(LevelClickMode);
  ImgAccOFF->setVisible(!LevelClickMode);
  // A right button that draws a level line opens no menu.
  ContextMenu(*G, !LevelClickMode);
  PopupWanted = G->contextMenuPolicy() == Qt::CustomContextMenu;
}

// ---- new and selected lines ----

void TfraGBarTools::NewTrendLine(QObject* Sender) {
  TfraGBase::NewTrendLine(Sender);
  if (ChannelMode || SpeedLinesMode) return;
  int target = 1;
  if (SegmentMode)
    target = 7;
  else if (NextTrendColor == TrendYellow)
    target = 8;
  else if (NextTrendColor == TrendThird)
    target = 9;
  else if (NextTrendColor == TrendViolet)
    target = 10;
  const int last = ChartTool2->Count() - 1;
  if (target == 1 || last < 0) return;
  ChartTool2->MoveLine(last, *DrawingTool(target))->setPen(QPen(BgrColour(NextTrendColor)));
  G->RepaintTools();
}

std::string TfraGBarTools::TrendLineReadout(int Index) const {
  const QPointF a = ChartTool2->Start(Index), b = ChartTool2->End(Index);
  const std::int32_t last = Calc->BarCount - 1;
  const Volume barSize = Calc->BarSize;
  auto F = [&](double v) { return calcfmt::FormatFloat(PriceFormat, v); };
  const std::string diff = " Differenza Y Trend: " + calcfmt::FormatFloat("0.#######", b.y() - a.y());
  // A vertical line has no value at the last bar: it reads as one that ends on a bar.
  if (Trunc(b.x()) <= last || a.x() == b.x())
    return " Prezzo finale: " + F(b.y()) + " Volumi scambiati: " +
           std::to_string(static_cast<Volume>(Trunc(b.x()) - Trunc(a.x())) * barSize) + diff;
  const double m = (a.y() - b.y()) / (a.x() - b.x());
  return "Prezzo finale: " + F(a.y() + m * (last - a.x())) + " Prezzo iniziale: " + F(a.y()) +
         " Volumi scambiati: " + std::to_string(static_cast<Volume>(last - Trunc(a.x())) * barSize) + diff;
}

void TfraGBarTools::SelectTrendLine(QObject* Sender) {
  TfraGBase::SelectTrendLine(Sender);
  if (EraserMode) return;
  const int i = ChartTool2->Selected();
  if (i >= 0) SB->SetText(1, TrendLineReadout(i));
}

void TfraGBarTools::OnLocalSelectTrendLines(QObject* Sender) {
  if (!EraserMode) return;
  if (auto* tool = qobject_cast<TTrendLineTool*>(Sender); tool && tool->RemoveSelected()) G->RepaintTools();
}

// ---- commands ----

void TfraGBarTools::TrendLineCommand(std::int32_t Tag) {
  TfraGBase::TrendLineCommand(Tag);
  // The line commands end quietly, as the menu expects.
  quietly([&] {
    for (TTrendLineTool* t : {ChartTool8, ChartTool9, ChartTool10, ChartTool11}) {
      switch (Tag) {
        case 0:
        case -1:
          t->SetActive(Tag == 0);
          break;
        case 1:
          t->Clear();
          break;
        case 2:
          t->RemoveSelected();
          break;
        case 3:
          if (t->Selected() >= 0) {
            const QPen pen = t->Line(t->Selected())->pen();
            t->CopyLine(t->Selected(), {-3, 0}, {-3, 0})->setPen(pen);
          }
          break;
        case 4:
          return;  // the base ran RedrawTrendLines; a second run leaves the lines as they are
        default:
          return;
      }
    }
  });
  if (Tag == 1)
    G->Repaint();
  else
    G->RepaintTools();
}

std::int32_t TfraGBarTools::TrendEndIndex() { return LastPointIndex(); }

void TfraGBarTools::RedrawTrendLines() {
  TfraGBase::RedrawTrendLines();
  const double last = TrendEndIndex();
  std::vector<TTrendLineTool*> tools = {ChartTool2, ChartTool9, ChartTool10, ChartTool11};
  for (int i = 15; i < G->ToolCount(); ++i)
    if (auto* t = G->ToolAs<TTrendLineTool>(i)) tools.push_back(t);
  // A vertical line has no slope to keep: it ends the pass, or is passed over.
  quietly([&] {
    for (TTrendLineTool* t : tools)
      for (int i = 0; i < t->Count(); ++i) {
        const QPointF a = t->Start(i), b = t->End(i);
        if (a.x() == b.x()) {
          if (VerticalLineEndsRedraw) return;
          continue;
        }
        const double m = (a.y() - b.y()) / (a.x() - b.x());
        t->SetEnds(i, a, {last, a.y() + m * (last - a.x())});
      }
  });
  G->RepaintTools();
}

void TfraGBarTools::SaveTrendLines() {
  TrendLines.clear();
  const TCalcClass& c = *Calc;
  for (int i = 0; i < ChartTool2->Count(); ++i) {
    const QPointF a = ChartTool2->Start(i), b = ChartTool2->End(i);
    if (a.x() == b.x()) continue;
    // A line that starts where the engine has no bar keeps date 0: nothing to date it by.
    const std::int32_t bar = Trunc(a.x());
    const DateTime date = bar >= 0 && bar < c.BarCount ? c.BarTime[static_cast<std::size_t>(bar)] : 0;
    TrendLines.push_back({date, a.y(), (a.y() - b.y()) / (a.x() - b.x())});
  }
}

// ---- level lines ----

void TfraGBarTools::AddLevelLine(std::int32_t I, double V) {
  TTrendLineTool* tool = DrawingTool(LevelToolIndex);
  const QCPAbstractPlottable* s = LevelSeries();
  if (!tool || !s) return;
  QCPItemLine* l = tool->AddLine(s->keyAxis(), s->valueAxis(), {static_cast<double>(I), V}, {I + 600.0, V});
  l->setPen(QPen(BgrColour(NextTrendColor)));
}

}  // namespace qv
