// The shared chart mouse: cursors and read-outs, the data window, the two-click study
// tools (regression channel, resistance/support strength file, percentages), the
// click-made level lines, the automatic percentages and the Market Navigator report.

#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ChartNumbers.h"
#include "ChartWindow.h"
#include "EngineFormat.h"
#include "FrameShell.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TTrendLineTool.h"
#include "TfraGBarTools.h"
#include "app/Globals.h"
#include "engineio/TEngineFileExport.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"
#include "util/SafeNames.h"
#include "util/Trace.h"

namespace qv {

// ---- arming ----

void TfraGBarTools::ArmTool(const char* Prompt) {
  // Both range markers (ChartTool3, ChartTool4) are switched off first, so a new pick never shows
  // the previous tool's bars.
  ShowAnnotation(Prompt);
  ChartTool3->SetActive(false);
  ChartTool4->SetActive(false);
  // The right button picks points while a tool is armed: no context menu until tmrPopUp.
  PopupWanted = G->contextMenuPolicy() == Qt::CustomContextMenu;
  if (PopupWanted) G->setContextMenuPolicy(Qt::PreventContextMenu);
}

void TfraGBarTools::StartRegressionTool() {
  ArmTool(RegressionPrompt);
  // Zero means "no pick yet": ToolClickAt tests FirstPick and SecondPick against 0.
  FirstPick = SecondPick = 0;
}

void TfraGBarTools::StartPercentTool() {
  ArmTool(PercentPrompt);
  // A zero first value means the first pick is still missing, so a first click at a price of
  // exactly 0 leaves the tool waiting for it again.
  PercentFirstValue = PercentSecondValue = 0;
}

void TfraGBarTools::StartForzaResSupTool() {
  ArmTool(ForzaResSupPrompt);
  FirstPick = SecondPick = 0;
}

// ---- points ----

QCPAbstractPlottable* TfraGBarTools::MouseSeries() const {
  // Every pixel-to-value conversion uses the first plottable's axes; on a chart with no plottables
  // this is null and the mouse handlers that use it do nothing.
  return G->plottableCount() > 0 ? G->plottable(0) : nullptr;
}

// An empty label leaves the data window's first line as a bare ":".
std::string TfraGBarTools::PointLabel(std::int32_t) const { return {}; }

// Only graphs are read, and only at an exact key: findBegin gives the first point at or after I,
// so with keys 0, 1, 3 a request for 2 finds 3 and returns false.
bool TfraGBarTools::PointValue(int S, std::int32_t I, double& V) const {
  if (S < 0 || S >= G->plottableCount()) return false;
  const auto* g = qobject_cast<const QCPGraph*>(G->plottable(S));
  if (!g) return false;
  const auto it = g->data()->findBegin(I, false);
  if (it == g->data()->constEnd() || it->key != I) return false;
  V = it->value;
  return true;
}

// False when Pos is over no axis rect; otherwise Pos is converted with the first series' axes,
// even when the pointer is in another pane.
bool TfraGBarTools::MouseValues(const QPointF& Pos, QPointF& Values) const {
  const QCPAbstractPlottable* s = MouseSeries();
  if (!s || !G->axisRectAt(Pos)) return false;
  Values = {s->keyAxis()->pixelToCoord(Pos.x()), s->valueAxis()->pixelToCoord(Pos.y())};
  return true;
}

// ---- mouse ----

void TfraGBarTools::GMouseDown(QMouseEvent* Event) {
  // A left press only clears ClickedObject; right and middle presses move both cursors, report the
  // bar and feed the armed tool's picks. Positions left of bar 0 are ignored, so every bar index
  // passed on is at least 0.
  const Qt::MouseButton button = Event->button();
  if (button == Qt::LeftButton) {
    ClickedObject = nullptr;
    return;
  }
  if (button != Qt::RightButton && button != Qt::MiddleButton) return;
  ClickedObject = G;
  const QPointF pos = Event->position();
  QPointF v;
  if (!MouseValues(pos, v) || v.x() < 0) return;
  for (TCursorTool* c : {ChartTool1, ChartTool7}) {
    c->SetActive(true);
    c->MoveTo(pos);
  }
  MousePressedAt(Trunc(v.x()));
  ToolClickAt(v.x(), v.y());
  G->RepaintTools();
}

// The percent tool takes precedence: while it is armed, a click never reaches the regression or
// strength tools.
void TfraGBarTools::ToolClickAt(double X, double Y) {
  TCalcClass& c = *Calc;
  const std::int32_t bar = Trunc(X);
  const std::int32_t last = c.BarCount - 1;
  if (c.ToolPercent) {
    // The window names both picks by their bars' times: on a chart with bars a pick past
    // the last one is ignored; a chart without bars takes both picks and ends the tool
    // without a window.
    const bool bars = c.BarCount > 0;
    if (bars && bar > last) return;
    // Example: a click at bar 5, price 10.2 is stored here; a later click at bar 9, price 11 shows
    // the window for the times of bars 5 and 9 with both prices and the last close.
    if (PercentFirstValue == 0) {
      PercentFirstIndex = bar;
      PercentFirstValue = Y;
      return;
    }
    PercentSecondIndex = bar;
    PercentSecondValue = Y;
    c.ToolPercent = false;
    HideAnnotation();
    // Without bars no window is shown, but the tool still ends and tmrPopUp still starts.
    if (bars)
      ShowPercentTool(FormatDateTime(FmtDateTimeStamp, c.BarTime.at(static_cast<std::size_t>(PercentFirstIndex))),
                      FormatDateTime(FmtDateTimeStamp, c.BarTime.at(static_cast<std::size_t>(PercentSecondIndex))),
                      PercentFirstValue, PercentSecondValue, c.BarClose.at(static_cast<std::size_t>(last)));
    tmrPopUp->start();
    return;
  }
  if (!c.ToolRegression && !c.ToolForzaResSup) return;
  if (FirstPick == 0) {
    // Bar 0 stands for "not clicked": a click there or past the last bar waits again.
    FirstPick = bar > last ? 0 : bar;
    if (FirstPick == 0) return;
    ChartTool3->SetValue(FirstPick);
    if (RangeMarkersOn) ChartTool3->SetActive(true);
    return;
  }
  // The second pick must come strictly after the first and within the bars, and only once: with
  // FirstPick 12, a click at 8 or 12 is ignored and the tool stays armed, while a click at 20 sets
  // SecondPick to 20.
  if (SecondPick != 0 || bar <= FirstPick || bar > last) return;
  SecondPick = bar;
  ChartTool4->SetValue(SecondPick);
  if (RangeMarkersOn) ChartTool4->SetActive(true);
  // Both flags may be set; each then uses the same two picks. The regression flag is cleared even
  // when the engine computes no channel.
  if (c.ToolRegression) {
    double slope = 0, intercept = 0, width = 0;
    if (c.CalcRegressionBars(FirstPick, SecondPick, slope, intercept, width))
      DrawRegressionChannel(FirstPick, SecondPick, slope, intercept, width);
    c.ToolRegression = false;
  }
  if (c.ToolForzaResSup) {
    // Each result line ends with CRLF; the file name joins the cleaned symbol code with a
    // millisecond timestamp. The flag is cleared even when no lines come back.
    std::vector<std::string> lines;
    c.CalcForzaResSup(FirstPick, SecondPick, lines, PriceFormat);
    if (!lines.empty()) {
      std::string text;
      for (const std::string& l : lines) text += l + "\r\n";
      // Safe name, temporary name and rename: another program reads the folder.
      TEngineFileExport(DownloadDir)
          .RewriteFile("ForzaResSup_" + SafeFileName(SymbolCode) + FormatDateTime("yyyymmdd_hhnnsszzz", Now()) + ".txt",
                       text);
      ShowStatusMessage(2, "Salvate informazioni forza Resistenze Supporti");
    }
    c.ToolForzaResSup = false;
  }
  HideAnnotation();
  tmrPopUp->start();
}

std::string TfraGBarTools::CursorReadout(double, double Y) const {
  // Only the price under the pointer is shown; X is ignored.
  if (CursorOff) return {};
  return calcfmt::FormatFloat(PriceFormat, Y);
}

std::string TfraGBarTools::DataWindowText(std::int32_t I) const {
  double v = 0;
  // Nothing is shown where series 0 has no point at I.
  if (!PointValue(0, I, v)) return {};
  try {
    std::string text = ":" + PointLabel(I) + "\r\n";
    for (int s = 0; s < std::min(6, G->plottableCount()); ++s)
      if (PointValue(s, I, v)) text += ":" + calcfmt::FormatFloat(PriceFormat, v) + "\r\n";
    return text;
  } catch (const std::exception&) {
    return "Errore lettura dato";
  }
}

void TfraGBarTools::DataWindowAt(std::int32_t I) {
  // The text goes to the shell only when one is installed; otherwise the move has no visible
  // effect.
  if (IFrameShell* shell = InstalledFrameShell()) shell->ShowData(SymbolCode, PercHeader, DataWindowText(I));
}

void TfraGBarTools::GMouseMove(QMouseEvent* Event) {
  try {
    const QPointF pos = Event->position();
    QPointF v;
    if (!MouseValues(pos, v) || v.x() < 0) return;
    const std::int32_t i = Trunc(v.x());
    // The order is price read-out, both cursors, data window (only with ShowInfo), the
    // MouseMovedAt hook, then a single repaint.
    if (CursorPosPanel) CursorPosPanel->setText(QString::fromStdString(CursorReadout(v.x(), v.y())));
    ChartTool1->MoveTo(pos);
    ChartTool7->MoveTo(pos);
    if (ShowInfo) DataWindowAt(i);
    MouseMovedAt(i);
    G->RepaintTools();
  } catch (...) {  // a read-out never interrupts the mouse
  }
}

bool TfraGBarTools::LevelClickValue(std::int32_t I, double& V) const { return PointValue(0, I, V); }

// A right release in level mode first adds a level line at series 0's value for that bar, then
// still goes through the release handling below.
void TfraGBarTools::GMouseUp(QMouseEvent* Event) {
  try {
    const QPointF pos = Event->position();
    const bool right = Event->button() == Qt::RightButton;
    if (right && LevelClickMode) {
      const QCPAbstractPlottable* s = MouseSeries();
      const double x = s ? s->keyAxis()->pixelToCoord(pos.x()) : -1;
      // A release left of bar 0 (or with no series) returns here, before MouseReleased and the
      // repaint.
      if (x < 0) return;
      double v = 0;
      if (LevelClickValue(Trunc(x), v)) AddLevelLine(Trunc(x), v);
    }
    if (right && MouseReleasedAt(pos)) return;
    // With CursorOff the cursors show only while a button is held.
    if (CursorOff) {
      ChartTool1->SetActive(false);
      ChartTool7->SetActive(false);
      ClickedObject = nullptr;
    }
    MouseReleased();
    G->RepaintTools();
  } catch (...) {  // a click-made line never interrupts the mouse
  }
}

// ---- percentages over the visible bars ----

std::vector<std::string> TfraGBarTools::AutoPercentLines(std::int32_t From, std::int32_t To) const {
  const TCalcClass& c = *Calc;
  // DBL_MIN is the smallest positive double, so the first bar with positive prices replaces both
  // starting values.
  double low = 1.7e308, high = DBL_MIN;
  DateTime lowTime = 0, highTime = 0;
  bool any = false;
  // The range is clamped to 0..BarCount-1; an empty overlap returns no lines.
  for (std::int32_t i = std::max(From, 0); i <= std::min(To, c.BarCount - 1); ++i) {
    const auto k = static_cast<std::size_t>(i);
    any = true;
    // Ties: the later bar wins.
    if (c.BarLow[k] <= low) {
      low = c.BarLow[k];
      lowTime = c.BarTime[k];
    }
    if (c.BarHigh[k] >= high) {
      high = c.BarHigh[k];
      highTime = c.BarTime[k];
    }
  }
  if (!any) return {};
  auto F = [&](double v) { return calcfmt::FormatFloat(PriceFormat, v); };
  // Example: high 110, low 100, d = 10: 9.09% of the high, 10% of the low; 120 (2) and 116.18
  // (1.618) above the low; 106.18, 105 and 103.82 between; 93.82 and 90 below the high.
  const double d = high - low, ad = std::fabs(d);
  return {FormatDateTime(FmtDateTimeStamp, highTime) + " : " + F(high),
          FormatDateTime(FmtDateTimeStamp, lowTime) + " : " + F(low),
          "Diff : " + F(d),
          F(ad) + " / " + F(high) + " = " + calcfmt::FormatFloat("0.##", ad / high * 100) + "%",
          F(ad) + " / " + F(low) + " = " + calcfmt::FormatFloat("0.##", ad / low * 100) + "%",
          F(low + 2 * d) + "(2) - " + F(low + 1.618 * d) + "(1.618)",
          F(low + 0.618 * d) + "(.618) - " + F(low + d / 2) + "(.5) - " + F(low + 0.382 * d) + "(.382)",
          F(high - 1.618 * d) + "(1.618) - " + F(high - 2 * d) + "(-2)"};
}

void TfraGBarTools::AutoPercentTool() {
  const QCPAbstractPlottable* s = MouseSeries();
  if (!s) return;
  // The visible key range is cut to whole bars: 10.7..50.3 reads bars 10 to 50.
  const QCPRange r = s->keyAxis()->range();
  const std::vector<std::string> lines = AutoPercentLines(Trunc(r.lower), Trunc(r.upper));
  if (lines.empty()) return;  // no bar in view
  if (IFrameShell* shell = InstalledFrameShell()) shell->ShowAdditionalInfo(SymbolCode + " :Tool Percentuale", lines);
}

// ---- Market Navigator: from the last price back over the bars, every third-level
// resistance above all listed before it and every support below them ----

bool TfraGBarTools::MarketNavigatorReport(TMarketNavigatorReport& Report) const {
  const TCalcClass& c = *Calc;
  WriteTrace("MarketNavigator: Start CalcMarketNavigator");
  // The reference price is LastPrice, or the last bar's close when LastPrice is 0; with no bars,
  // or both prices 0, no report is made.
  if (c.BarCount <= 0) return false;
  const auto last = static_cast<std::size_t>(c.BarCount - 1);
  double ref = c.LastPrice;
  DateTime refTime = c.LastTime;
  if (ref == 0) {
    ref = c.BarClose.at(last);
    refTime = c.BarTime.at(last);
  }
  if (ref == 0) return false;
  auto F = [&](double v) { return calcfmt::FormatFloat(PriceFormat, v); };
  const std::string timeText = FormatDateTime(FmtDayTime, refTime);
  const std::string caption = ChartWindow ? ChartWindow->Window()->windowTitle().toStdString() : std::string();
  Report = {};
  Report.Header = "MN: " + caption + ":" + timeText;
  Report.Lines = {"Title: " + SymbolCode, "Time: " + timeText, "Last: " + F(ref)};
  RecValues& rows = Report.Values;
  auto addRow = [&](double v, std::int32_t kind, DateTime t) {
    rows.Values.push_back(v);
    rows.Kinds.push_back(kind);
    rows.Times.push_back(t);
    rows.Count = static_cast<std::int32_t>(rows.Values.size());
  };
  // The reference row has kind 2; level rows use 0 for a resistance and 1 for a support.
  addRow(ref, 2, refTime);
  WriteTrace("MarketNavigator: Lette prime info per labels");

  double maxRes = ref, minSup = ref, previous = 0;
  Report.Lines.insert(Report.Lines.end(), {"", ""});
  WriteTrace("MarketNavigator: Inizio Loop Calcoli");
  // p runs from the last bar down to 0; decrementing in the loop test keeps the unsigned index
  // from wrapping below 0.
  for (std::size_t p = last + 1; p-- > 0;) {
    const double res = c.ResLev3.at(p), sup = c.SupLev3.at(p);
    double level = 0;
    std::int32_t kind = 0;
    // A bar with both levels is looked at for its resistance only.
    if (res != 0) {
      // Example with reference 100, going back: resistance 105 is listed; 103 is skipped because
      // it is not above 105; 108 is listed with " >> -3"; a later support of 95 is listed with "
      // >> 13".
      if (res > maxRes) level = maxRes = res;
    } else if (sup != 0 && sup < minSup) {
      level = minSup = sup;
      kind = 1;
    }
    if (level == 0) continue;
    const DateTime t = c.BarTime.at(p);
    std::string line = FormatDateTime(FmtDayTime, t) + " " + F(level);
    // The difference is taken from the previously listed level, whether that was a resistance or a
    // support.
    if (previous != 0) line += " >> " + F(previous - level);
    previous = level;
    addRow(level, kind, t);
    Report.Lines.push_back(line);
  }
  WriteTrace("MarketNavigator: Finito Loop calcoli");
  return true;
}

void TfraGBarTools::MarketNavigator() {
  // The base class runs first. A failed calculation is reported on the status bar and in the
  // trace, and nothing is sent to the shell.
  TfraGBase::MarketNavigator();
  TMarketNavigatorReport report;
  try {
    if (!MarketNavigatorReport(report)) return;
  } catch (const std::exception& e) {
    ShowStatusMessage(0, std::string("Errore calcolo Market Navigator:") + e.what());
    WriteTrace(std::string("MarketNavigator: Errore Calcolo Market Navigator") + e.what());
    return;
  }
  if (IFrameShell* shell = InstalledFrameShell())
    shell->ShowMarketNavigatorRows(report.Header, report.Lines, PriceFormat, report.Values);
}

}  // namespace qv
