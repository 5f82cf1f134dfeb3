// The bar chart's user trend lines: the colour tools, the commands on them, their
// extension to the newest bar, and the white lines saved with the window by bar time.

#include <QLabel>

#include <cmath>

#include "EngineFormat.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TArrayLine.h"
#include "TFrameStatusBar.h"
#include "TTrendLineTool.h"
#include "TfraGHLOC.h"
#include "FloatCompare.h"

namespace qv {

namespace {

constexpr TColor clWhiteBgr = 0xFFFFFF, clYellowBgr = 0x00FFFF, clThirdBgr = 0xBFBF00, clVioletBgr = 0xFF00FF;

std::int32_t Trunc(double x) { return static_cast<std::int32_t>(std::trunc(x)); }

template <class Fn>
void Quietly(Fn fn) {
  try {
    fn();
  } catch (...) {  // the line commands end quietly, as the menu expects
  }
}

}  // namespace

TTrendLineTool* TfraGHLOC::DrawingTool(int Index) const {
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

void TfraGHLOC::ImgTrendColorsClick(QObject* Sender) {
  struct Colour {
    QLabel* off;
    QLabel* on;
    TColor colour;
    TTrendLineTool* tool;
  };
  const Colour colours[] = {{ImgBiancoOFF, ImgBiancoON, clWhiteBgr, ChartTool8},
                            {ImgGialloOFF, ImgGialloON, clYellowBgr, ChartTool9},
                            {ImgOrangeOFF, ImgOrangeON, clThirdBgr, ChartTool10},
                            {ImgViolaOFF, ImgViolaON, clVioletBgr, ChartTool11}};
  // New lines are drawn on tool 1 and moved to their colour's tool (NewTrendLine): the
  // colour tools only select, so that a line is never drawn twice.
  for (const Colour& c : colours) c.tool->SetMouseSelect(false);
  for (const Colour& c : colours) {
    if (Sender != c.off) continue;
    TrendLineColour = c.colour;
    for (const Colour& other : colours) {
      other.on->setVisible(&other == &c);
      other.off->setVisible(&other != &c);
    }
    c.tool->SetMouseSelect(true);
  }
}

void TfraGHLOC::ImgViolaONMouseDown(QObject* Sender) {
  TrendToolIndex = static_cast<std::uint8_t>(Sender->property("Tag").toInt());
}

// ---- new and selected lines ----

void TfraGHLOC::NewTrendLine(QObject* Sender) {
  TfraGBase::NewTrendLine(Sender);
  if (ChannelMode || SpeedLinesMode) return;
  int target = 1;
  if (SegmentMode)
    target = 7;
  else if (TrendLineColour == clYellowBgr)
    target = 8;
  else if (TrendLineColour == clThirdBgr)
    target = 9;
  else if (TrendLineColour == clVioletBgr)
    target = 10;
  const int last = ChartTool2->Count() - 1;
  if (target == 1 || last < 0) return;
  ChartTool2->MoveLine(last, *DrawingTool(target))->setPen(QPen(BgrColour(TrendLineColour)));
  G->RepaintTools();
}

std::string TfraGHLOC::TrendLineReadout(int Index) const {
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

void TfraGHLOC::SelectTrendLine(QObject* Sender) {
  TfraGBase::SelectTrendLine(Sender);
  if (EraserMode) return;
  const int i = ChartTool2->Selected();
  if (i >= 0) SB->SetText(1, TrendLineReadout(i));
}

void TfraGHLOC::OnLocalSelectTrendLines(QObject* Sender) {
  if (!EraserMode) return;
  if (auto* tool = qobject_cast<TTrendLineTool*>(Sender); tool && tool->RemoveSelected()) G->RepaintTools();
}

// ---- commands ----

void TfraGHLOC::TrendLineCommand(std::int32_t Tag) {
  TfraGBase::TrendLineCommand(Tag);
  Quietly([&] {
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

void TfraGHLOC::RedrawTrendLines() {
  TfraGBase::RedrawTrendLines();
  const double last = Calc->BarCount - 1;
  std::vector<TTrendLineTool*> tools = {ChartTool2, ChartTool9, ChartTool10, ChartTool11};
  for (int i = 15; i < G->ToolCount(); ++i)
    if (auto* t = G->ToolAs<TTrendLineTool>(i)) tools.push_back(t);
  Quietly([&] {
    for (TTrendLineTool* t : tools)
      for (int i = 0; i < t->Count(); ++i) {
        const QPointF a = t->Start(i), b = t->End(i);
        if (a.x() == b.x()) continue;
        const double m = (a.y() - b.y()) / (a.x() - b.x());
        t->SetEnds(i, a, {last, a.y() + m * (last - a.x())});
      }
  });
  ExtendAccLevelLines();
}

void TfraGHLOC::ImgCancOrizzClick() {
  for (int i = ChartTool2->Count() - 1; i >= 0; --i)
    if (ChartTool2->Start(i).y() == ChartTool2->End(i).y()) ChartTool2->RemoveLine(i);
  G->RepaintTools();
}

void TfraGHLOC::DeleteLast1Click() {
  TTrendLineTool* t = DrawingTool(TrendToolIndex);
  if (t && t->Count() > 0) t->RemoveLine(t->Count() - 1);
  G->RepaintTools();
}

void TfraGHLOC::DeleteAll1Click() {
  if (TTrendLineTool* t = DrawingTool(TrendToolIndex)) t->Clear();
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
