/*
 * Derives the slim line chart from TfraGLineare and adjusts it once, in the constructor. The
 * constructor switches off series 4–7 and 15 and takes both histogram axis rects out of the first
 * layout cell. It also sets up the dotted level lines and a grey last-price line on the right
 * axis, and ties the peak-monitor splitter to Splitter1CanResize. LayoutPanes places the mouse
 * readout areas as percentages of the chart size, and their layout depends on whether series 14 is
 * active. TitleText builds its text from the newest point held by Calc.
 */
#include "TfraGLineareSlim.h"

#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <utility>

#include "EngineFormat.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "THorizontalBars.h"
#include "THorizontalLineTool.h"
#include "app/Globals.h"
#include "util/SafeNames.h"
#include "util/Trace.h"

namespace qv {

TfraGLineareSlim::TfraGLineareSlim(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGLineare(owner, style, context) {
  setObjectName("fraGLineareSlim");
  resize(853, 484);
  SetLineHistograms(false);
  SetAccPeakLinesInTrendColour(true);
  // The histograms go; the price column takes their width.
  for (int i : {4, 5, 6, 7, 15}) SetSeriesActive(i, false);
  if (auto* panes = qobject_cast<QCPLayoutGrid*>(G->plotLayout()->element(0, 0))) {
    for (QCPAxisRect* r : {Panes().Hist1Rect, Panes().Hist2Rect}) {
      panes->take(r);
      r->setVisible(false);
    }
    // After take() the grid keeps empty cells; simplify drops the empty rows and columns so the
    // price pane fills the space.
    panes->simplify();
  }
  // 'Volumes' is series 20 here, 'ShortTrades' 21.
  SwapVolumesAndShortTrades();
  const TLineTools& tools = Tools();
  tools.ChartTool12->SetPenColor(QColor(0, 0xFF, 0xFF));
  tools.ChartTool14->SetPen(QPen(QColor(0x80, 0xFF, 0xFF), 1, Qt::DotLine));
  tools.ChartTool14->Item()->setLayer("background");
  tools.ChartTool14->SetValue(640);
  tools.ChartTool14->SetActive(true);
  tools.ChartTool15->SetPen(QPen(QColor(0xFF, 0, 0xFF), 1, Qt::DotLine));
  tools.ChartTool15->Item()->setLayer("background");
  tools.ChartTool15->SetValue(818);
  tools.ChartTool15->SetActive(true);
  auto* lastPrice = new THorizontalLineTool(*G, Panes().AxRight);
  lastPrice->SetPen(QPen(Qt::gray, 1, Qt::DotLine));
  lastPrice->Item()->setLayer("background");
  lastPrice->SetValue(3);
  G->AddTool(lastPrice);
  SetSlimLastPriceTool(lastPrice);
  // No debug log.
  RemoveDebugLog();
  SB->setContextMenuPolicy(Qt::DefaultContextMenu);
  QTreeWidget* list = PeakMonitor().List();
  for (int c = 0; c < list->columnCount(); ++c) list->setColumnWidth(c, 80);
  connect(PeakMonitor().Splitter(), &QSplitter::splitterMoved, this, [this] {
    QSplitter* splitter = PeakMonitor().Splitter();
    const int w = PeakMonitor().Panel()->width();
    // A panel narrower than MinPeakPanelWidth is widened back, e.g. w=70 gives accepted=100, so
    // pane 0 loses 30 pixels and pane 1 is set to 100.
    const int accepted = Splitter1CanResize(w);
    if (accepted == w) return;
    QList<int> sizes = splitter->sizes();
    // Only a splitter with exactly two panes is corrected; otherwise the drag stands as made.
    if (sizes.size() == 2) {
      sizes[0] -= accepted - w;
      sizes[1] = accepted;
      splitter->setSizes(sizes);
    }
  });
  using TPaneText = TLineMouseTools::TPaneText;
  MouseTools().SetPaneReadouts({{0, TPaneText::TimePrice}, {3, TPaneText::TimeValue}, {14, TPaneText::TimeValue}});
  LayoutPanes();
}

int TfraGLineareSlim::Splitter1CanResize(int NewSize) { return std::max(NewSize, MinPeakPanelWidth); }

void TfraGLineareSlim::LoadHistory(const TRecSymbol& Symbol) {
  TfraGLineare::LoadHistory(Symbol);
  // The base load runs first; the 30-minute file path is the symbol's CodDB followed by the fixed
  // suffix.
  SetAcc30File(DownloadFilePath(Symbol.CodDB + "acc30minuti_s.txt"));
}

void TfraGLineareSlim::SendDataDone() {
  // A closed frame neither draws nor reports the history as loaded.
  if (Closed()) return;
  // A failure while drawing is traced, and HistoryLoaded still runs afterwards.
  guarded("TfraGLineareSlim.DisegnaGraficoDaStorico", [&] { DisegnaGraficoDaStorico(); });
  HistoryLoaded();
}

void TfraGLineareSlim::SaveSettings() {
  // IstState is saved before the base save and restored after it, so whatever the base writes
  // there is undone.
  const std::int32_t kept = info_.IstState;
  TfraGLineare::SaveSettings();
  info_.IstState = kept;
}

void TfraGLineareSlim::ToggleAcc10() {
  SetSeriesActive(14, !SeriesActive(14));
  // The readout areas are laid out for the new state of series 14 before autoscale and repaint.
  LayoutPanes();
  AutoscaleVisible();
  G->Repaint();
}

void TfraGLineareSlim::LayoutPanes() {
  guarded("TfraGLineareSlim.LayoutPanes", [&] {
    TfraGLineare::LayoutPanes();
    const int W = G->width(), H = G->height();
    const bool acc10 = SeriesActive(14);
    // Percentages use integer division, e.g. W=853 and x0=5 give 4265/100 = 42 pixels.
    auto pane = [&](int x0, int x1, int y0, int y1) {
      return TLineMouseTools::TPaneRect{W * x0 / 100, W * x1 / 100, H * y0 / 100, H * y1 / 100};
    };
    // Without series 14 the price area reaches the bottom and the third area spans 150–200% of the
    // height, below the chart; with it the price area ends at 69% and the third covers 70–100%.
    MouseTools().SetPaneRects(
        {pane(5, 100, 25, acc10 ? 69 : 100), pane(5, 55, 5, 24), pane(5, 55, acc10 ? 70 : 150, acc10 ? 100 : 200)});
  });
}

std::string TfraGLineareSlim::TitleText(const char*) {
  const TCalcClass& c = *Calc;
  // Every field is read at index k, the newest point, so PointCount must be at least 1 here.
  const std::size_t k = static_cast<std::size_t>(c.PointCount - 1);
  auto F = [&](double v) { return calcfmt::FormatFloat(priceFormat_, v); };
  std::string t = "H:" + F(c.LastHigh) + " L:" + F(c.LastLow) + " C:" + F(c.PointPrice[k]) + " L-MM:" +
                  F(c.PointPrice[k] - c.PointMM[k]) + " Acc:" + F(c.PointAccelerazione[k]) + " Osc PB:" +
                  PressBookText(k) + "\r\n";
  t += TitleVolumeText(k);
  t += " Last:" + F(c.PointPrice[k]) + "\r\n";
  t += TitlePeaksText();
  t += " BVP:" + F(c.PointBPV[k]) + " Next Swap : " + std::to_string(c.FreePoints);
  return t;
}

}  // namespace qv
