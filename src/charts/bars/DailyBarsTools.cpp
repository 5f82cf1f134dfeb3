// The daily chart's tools where they differ from the bar chart's: trend-line colours and
// their move to the coloured tools, the bar-close extension of the lines, the selected
// line's read-out, the data window, the volume peak lines, events by day and the
// statistic table.

#include <QLabel>

#include <cmath>
#include <fstream>
#include <sstream>

#include "BarFileReads.h"
#include "DailyBarShell.h"
#include "EngineFormat.h"
#include "TArrayLine.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TFrameStatusBar.h"
#include "TTrendLineTool.h"
#include "TfraGHLOCDaily.h"
#include "app/Globals.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"
#include "util/SafeNames.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Maps the index of a colour picture to its colour: 0 is white, 1 red, 2 azure and 3 violet, in
// the order of ImgColourOFF and ImgColourON.
constexpr TColor ColourOf[4] = {TfraGHLOCDaily::TrendWhite, TfraGHLOCDaily::TrendRed, TfraGHLOCDaily::TrendAzure,
                                TfraGHLOCDaily::TrendViolet};

}  // namespace

// The off picture that matches Sender sets the next trend colour, shows only its own on picture
// and records its index. A sender that matches none leaves the index at -1 and the colour and
// pictures unchanged.
void TfraGHLOCDaily::ImgTrendColorsClick(QObject* Sender) {
  ColourToolDrawing = -1;
  for (std::size_t i = 0; i < 4; ++i) {
    if (Sender != ImgColourOFF[i]) continue;
    NextTrendColor = ColourOf[i];
    for (std::size_t j = 0; j < 4; ++j) ImgColourON[j]->setVisible(j == i);
    ColourToolDrawing = static_cast<int>(i);
  }
}

// The base draws the new line on ChartTool2. Segment mode moves it to ChartTool8, and red, azure
// and violet move it to tools 9, 10 and 11. The copy keeps the original's axes and ends and takes
// the pen colour of NextTrendColor.
void TfraGHLOCDaily::NewTrendLine(QObject* Sender) {
  TfraGBase::NewTrendLine(Sender);
  TTrendLineTool* target = nullptr;
  if (SegmentMode)
    target = ChartTool8;
  else if (NextTrendColor == TrendRed)
    target = ChartTool9;
  else if (NextTrendColor == TrendAzure)
    target = ChartTool10;
  else if (NextTrendColor == TrendViolet)
    target = ChartTool11;
  // White lines outside segment mode stay on ChartTool2.
  if (!target || ChartTool2->Count() == 0) return;
  const int newest = ChartTool2->Count() - 1;
  QCPItemLine* from = ChartTool2->Line(newest);
  QCPItemLine* copy = target->AddLine(from->start->keyAxis(), from->start->valueAxis(), ChartTool2->Start(newest),
                                      ChartTool2->End(newest));
  ChartTool2->RemoveLine(newest);
  QPen pen = copy->pen();
  pen.setColor(BgrColour(NextTrendColor));
  copy->setPen(pen);
}

// Shows a read-out only for the line selected on ChartTool2 and not in eraser mode. The slope is
// dy/dx, and 0 for a vertical line. The volume is the whole-bar distance times BarSize: X0 = 2.4,
// X1 = 7.9 and BarSize 100 give (7 - 2) * 100 = 500. An end past the last bar is projected back to
// it as Y0 + m * (lastBar - X0).
void TfraGHLOCDaily::SelectTrendLine(QObject* Sender) {
  TfraGBase::SelectTrendLine(Sender);
  const int sel = ChartTool2->Selected();
  if (EraserMode || sel < 0) return;
  const QPointF a = ChartTool2->Start(sel), b = ChartTool2->End(sel);
  const double X0 = a.x(), Y0 = a.y(), X1 = b.x(), Y1 = b.y();
  const double m = X0 == X1 ? 0 : (Y0 - Y1) / (X0 - X1);
  auto F = [&](double v) { return calcfmt::FormatFloat(PriceFormat, v); };
  const std::int64_t size = Calc->BarSize;
  const int lastBar = Calc->BarCount - 1;
  std::string text;
  if (std::trunc(X1) <= lastBar)
    text = " Prezzo iniziale: " + F(Y0) + " Prezzo finale: " + F(Y1) + " Volumi scambiati: " +
           std::to_string(static_cast<std::int64_t>(std::trunc(X1) - std::trunc(X0)) * size) +
           " Inclinazione: " + calcfmt::FormatFloat("0.#######", m);
  else
    text = " Prezzo iniziale: " + F(Y0) + "Prezzo finale: " + F(Y0 + m * (lastBar - X0)) + " Volumi scambiati: " +
           std::to_string(static_cast<std::int64_t>(lastBar - std::trunc(X0)) * size) +
           " Inclinazione: " + calcfmt::FormatFloat("0.#######", m);
  SB->SetText(1, text);
}

// Moves the end of each line on tools 2, 9, 10 and 11 to x = last bar, on the same straight line.
// Start (0,10), end (5,20) and last bar 9 give m = 2 and a new end of (9, 28). Segments on
// ChartTool8 are not extended.
void TfraGHLOCDaily::ExtendTrendLines() {
  const double last = Calc->BarCount - 1;
  for (TTrendLineTool* tool : {ChartTool2, ChartTool9, ChartTool10, ChartTool11}) {
    for (int i = 0; i < tool->Count(); ++i) {
      const QPointF a = tool->Start(i), b = tool->End(i);
      // A vertical line has no slope to keep: the pass ends there.
      if (a.x() == b.x()) return;
      const double m = (a.y() - b.y()) / (a.x() - b.x());
      tool->SetEnds(i, a, QPointF(last, last * m + (a.y() - m * a.x())));
    }
  }
}

// Returns an empty string for a bar outside 0..BarCount-1. Every value is written as ":" plus the
// value and "\r\n". The bar time comes first, then the four prices of the shown set, then the
// volume. Each hidden or not yet computed average gives a bare line break, so the lines stay
// aligned with the names.
std::string TfraGHLOCDaily::DataWindowText(int Bar) const {
  const TCalcClass& e = *Calc;
  if (Bar < 0 || Bar > e.BarCount - 1) return "";
  const auto b = static_cast<std::size_t>(Bar);
  auto P = [&](double v) { return ":" + calcfmt::FormatFloat(PriceFormat, v) + "\r\n"; };
  std::string t = ":" + FormatDateTime("dd/mm/yy-hh:nn:ss", e.BarTime[b]) + "\r\n";
  if (ShowT1)
    t += P(e.BarOpen[b]) + P(e.BarHigh[b]) + P(e.BarLow[b]) + P(e.BarClose[b]);
  else
    t += P(e.BarOpen2[b]) + P(e.BarHigh2[b]) + P(e.BarLow2[b]) + P(e.BarClose2[b]);
  t += ":" + calcfmt::FloatToStr(e.BarVolume[b]) + "\r\n";
  const TMedieMobiliRec& rec = GraphRec.Info.MedieMobili;
  for (std::size_t k = 0; k < 3; ++k) {
    if (rec.Visible[k] && b < MMValues[k].size())
      t += P(MMValues[k][b]);
    else
      t += "\r\n";
  }
  return t;
}

// Does nothing without a shell. A std::exception while building the text puts an error text in the
// window instead.
void TfraGHLOCDaily::ShowDataWindow(int Bar) {
  IDailyBarShell* shell = InstalledDailyBarShell();
  if (!shell) return;
  std::string values;
  try {
    values = DataWindowText(Bar);
  } catch (const std::exception&) {
    values = "Errore lettura dato";
  }
  shell->ShowData(SymbolCode, DailyDataWindowNames, values);
}

// Scans the bars after X, with volumes in hundreds, against the level Y and keeps the highest bar
// above Y. When a volume drops below Y after such a peak, a line at the peak's close is drawn 600
// bars to the right, a spike point marks the column, and the search restarts. With Y = 5 and
// volumes 3, 8, 6, 4, the 8 bar is marked when the 4 is read. A run still above Y at the end draws
// nothing, and a volume equal to Y neither starts nor ends a run.
void TfraGHLOCDaily::VolumePeakLines(double X, double Y) {
  if (X < 0) return;
  const TCalcClass& e = *Calc;
  const int bar = static_cast<int>(std::trunc(X));
  double best = 0;
  int peak = 0;
  for (int i = bar + 1; i < e.BarCount; ++i) {
    const double v = e.BarVolume[static_cast<std::size_t>(i)] / 100;
    if (v > Y && v > best) {
      best = v;
      peak = i;
    }
    if (v < Y && best != 0) {
      const double close = e.BarClose[static_cast<std::size_t>(peak)];
      ChartTool2->AddLine(AxBottom, AxRight, QPointF(peak, close), QPointF(peak + 600, close));
      SpikePoints->addData(peak, e.BarVolume[static_cast<std::size_t>(peak)] / 100);
      best = 0;
    }
  }
  G->Repaint();
}

bool TfraGHLOCDaily::PeakLinesAt(QPointF Pixel) {
  // Reads x on the volumes' key axis and y on Custom[1]; the answer is true on every call.
  VolumePeakLines(Volumes->keyAxis()->pixelToCoord(Pixel.x()), Custom[1]->pixelToCoord(Pixel.y()));
  return true;
}

// Layer 1 reads EVENTI.txt and any other layer EVENTI2.txt from DownloadDir, each in its own read
// slot. The reader captures the path by value and returns an empty read when SafePathIn gives
// none. On completion the events are shown and Then runs. The retry callback calls this method
// again with the new count and the same Then.
void TfraGHLOCDaily::ReadEventiFile(int Layer, int Again, std::function<void()> Then) {
  const std::string name = Layer == 1 ? "EVENTI.txt" : "EVENTI2.txt";
  const auto path = SafePathIn(DownloadDir, name);
  ReadFile(
      EventsReadSlot + (Layer == 1 ? 0 : 1), "TfraGHLOC.ReadEventiFile", name, Again,
      [path](const TBarTimes& days, TBadLines& bad, const std::atomic<bool>& cancelled) {
        return path ? ReadDayEvents(*path, days.Times, bad, cancelled) : TDayEventsRead{};
      },
      [=, this](const TDayEventsRead& read) {
        ShowDayEvents(Layer, name, read);
        if (Then) Then();
      },
      [=, this](int again) { ReadEventiFile(Layer, again, Then); });
}

// Empties the layer's marks and texts first, so a file with nothing to show leaves the layer
// blank. Each event sits on its bar at that bar's high. A slot beyond BarHigh is skipped; a
// negative slot turns into a huge unsigned value and is skipped too.
void TfraGHLOCDaily::ShowDayEvents(int Layer, const std::string& Name, const TDayEventsRead& Read) {
  QCPGraph* series = Layer == 1 ? Eventi : Eventi2;
  std::vector<std::string>& texts = EventTexts[Layer == 1 ? 0 : 1];
  ClearMarks(series);
  texts.clear();
  if (!HasLinesToShow("File : " + Name, Read.Found, Read.Empty)) return;
  const std::vector<double>& high = Calc->BarHigh;
  for (const TDayEvent& e : Read.Events) {
    if (static_cast<std::size_t>(e.Slot) >= high.size()) continue;
    AddMark(series, {static_cast<double>(e.Slot), high[static_cast<std::size_t>(e.Slot)], e.Text, {}});
    texts.push_back(e.Text);
  }
  if (!Read.Error.empty()) ShowStatusMessage(0, "Errore lettura file EVENTI.txt:" + Read.Error);
  G->Repaint();
}

void TfraGHLOCDaily::ImgCancEventiClick(QObject* Sender) {
  // ImgCancEventi clears layer 1, and any other sender clears layer 2.
  const int layer = Sender == ImgCancEventi ? 1 : 2;
  ClearMarks(layer == 1 ? Eventi : Eventi2);
  EventTexts[static_cast<std::size_t>(layer - 1)].clear();
  G->Repaint();
}

// The load picture stays disabled until the read's completion runs Then. Then resets the layer's
// rotate picture Tag to 0 and clicks it.
void TfraGHLOCDaily::LoadEventiClick(int Layer) {
  QLabel* load = Layer == 1 ? LoadEventi : LoadEventi2;
  load->setEnabled(false);
  ReadEventiFile(Layer, 0, [this, load, Layer] {
    load->setEnabled(true);
    // The marks show without texts; the layer's display picture brings them.
    QLabel* rotate = Layer == 1 ? ImgRotateEventi : ImgRotateEventi2;
    rotate->setProperty("Tag", 0);
    ImgRotateEventiClick(rotate);
  });
}

// Does nothing without a shell. Passes the first BarCount entries of each array (none when the
// count is negative); every array must hold at least that many.
void TfraGHLOCDaily::ImgTabStatsClick() {
  IDailyBarShell* shell = InstalledDailyBarShell();
  if (!shell) return;
  const TCalcClass& e = *Calc;
  const auto n = static_cast<std::ptrdiff_t>(std::max(e.BarCount, 0));
  auto head = [n](const std::vector<double>& a) { return std::vector<double>(a.begin(), a.begin() + n); };
  shell->ShowDailyVolatility(SymbolCode, head(e.BarOpen2), head(e.BarHigh2), head(e.BarClose2), head(e.BarClose));
}

}  // namespace qv
