// The bar chart's mouse: the cursors and read-outs, the two-click tools (regression
// channel, resistance/support strength file, percentages), the click-made level lines
// and the Heikin-Ashi body read-out.

#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <cfloat>
#include <cmath>

#include "EngineFormat.h"
#include "FrameShell.h"
#include "TArrayLine.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TTrendLineTool.h"
#include "TfraGHLOC.h"
#include "app/Globals.h"
#include "engineio/TEngineFileExport.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"
#include "util/SafeNames.h"

namespace qv {

namespace {

std::int32_t Trunc(double x) { return static_cast<std::int32_t>(std::trunc(x)); }

}  // namespace

// ---- arming ----

void TfraGHLOC::ArmTool(const char* Prompt) {
  ShowAnnotation(Prompt);
  ChartTool3->SetActive(false);
  ChartTool4->SetActive(false);
  // The right button picks points while a tool is armed: no context menu until tmrPopUp.
  PopupWanted = G->contextMenuPolicy() == Qt::CustomContextMenu;
  if (PopupWanted) G->setContextMenuPolicy(Qt::PreventContextMenu);
}

void TfraGHLOC::StartRegressionTool() {
  ArmTool("Selezionare i due punti della retta di regressione, cliccando con il tasto DESTRO del mouse.");
  ToolFirstBar = ToolSecondBar = 0;
}

void TfraGHLOC::StartPercentTool() {
  ArmTool("Selezionare i due punti su cui calcolare le percentuali, cliccando con il tasto DESTRO del mouse.");
  PercentFirstPrice = PercentSecondPrice = 0;
}

void TfraGHLOC::StartForzaResSupTool() {
  ArmTool("Selezionare i due punti per il calcolo della Forza RES/SUP");
  ToolFirstBar = ToolSecondBar = 0;
}

// ---- mouse ----

bool TfraGHLOC::MousePlotValues(const QPointF& Pos, QPointF& Values) const {
  if (!G->axisRectAt(Pos)) return false;
  Values = {AxBottom->pixelToCoord(Pos.x()), AxRight->pixelToCoord(Pos.y())};
  return true;
}

void TfraGHLOC::GMouseDown(QMouseEvent* Event) {
  const Qt::MouseButton button = Event->button();
  if (button == Qt::LeftButton) {
    ClickedObject = nullptr;
    return;
  }
  if (button != Qt::RightButton && button != Qt::MiddleButton) return;
  ClickedObject = G;
  const QPointF pos = Event->position();
  QPointF v;
  if (!MousePlotValues(pos, v) || v.x() < 0) return;
  for (TCursorTool* c : {ChartTool1, ChartTool7}) {
    c->SetActive(true);
    c->MoveTo(pos);
  }
  if (HeikinAshiShown()) {
    HeinkiAnnotation->SetActive(true);
    UpdateHeikinAshiAnnotation(Trunc(v.x()));
  }
  ToolClickAt(v.x(), v.y());
  G->RepaintTools();
}

void TfraGHLOC::ToolClickAt(double X, double Y) {
  TCalcClass& c = *Calc;
  const std::int32_t bar = Trunc(X);
  const std::int32_t last = c.BarCount - 1;
  if (c.ToolPercent) {
    if (bar > last) return;  // no bar there to name
    if (PercentFirstPrice == 0) {
      PercentFirstBar = bar;
      PercentFirstPrice = Y;
      return;
    }
    PercentSecondBar = bar;
    PercentSecondPrice = Y;
    c.ToolPercent = false;
    HideAnnotation();
    ShowPercentTool(FormatDateTime(FmtDateTimeStamp, c.BarTime.at(static_cast<std::size_t>(PercentFirstBar))),
                    FormatDateTime(FmtDateTimeStamp, c.BarTime.at(static_cast<std::size_t>(PercentSecondBar))),
                    PercentFirstPrice, PercentSecondPrice, c.BarClose.at(static_cast<std::size_t>(last)));
    tmrPopUp->start();
    return;
  }
  if (!c.ToolRegression && !c.ToolForzaResSup) return;
  if (ToolFirstBar == 0) {
    // Bar 0 stands for "not clicked": a click there waits for the first bar again.
    ToolFirstBar = bar > last ? 0 : bar;
    if (ToolFirstBar == 0) return;
    ChartTool3->SetValue(ToolFirstBar);
    if (RangeMarkersOn) ChartTool3->SetActive(true);
    return;
  }
  if (ToolSecondBar != 0 || bar <= ToolFirstBar || bar > last) return;
  ToolSecondBar = bar;
  ChartTool4->SetValue(ToolSecondBar);
  if (RangeMarkersOn) ChartTool4->SetActive(true);
  if (c.ToolRegression) {
    double slope = 0, intercept = 0, width = 0;
    if (c.CalcRegressionBars(ToolFirstBar, ToolSecondBar, slope, intercept, width))
      DrawRegressionChannel(ToolFirstBar, ToolSecondBar, slope, intercept, width);
    c.ToolRegression = false;
  }
  if (c.ToolForzaResSup) {
    std::vector<std::string> lines;
    c.CalcForzaResSup(ToolFirstBar, ToolSecondBar, lines, PriceFormat);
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

std::string TfraGHLOC::CursorPosText(double X, double Y) const {
  if (CursorOff) return {};
  const std::int32_t bar = Trunc(X);
  const std::string price = calcfmt::FormatFloat(PriceFormat, Y);
  if (bar < 0 || bar > Calc->BarCount - 1) return price;
  return FormatDateTime(FmtDayTime, Calc->BarTime[static_cast<std::size_t>(bar)]) + " - " + price;
}

std::string TfraGHLOC::DataWindowValues(std::int32_t Bar) const {
  const TCalcClass& c = *Calc;
  if (Bar < 0 || Bar > c.BarCount - 1) return {};
  const auto k = static_cast<std::size_t>(Bar);
  auto P = [&](const std::vector<double>& a) { return "\r\n:" + calcfmt::FormatFloat(PriceFormat, a.at(k)); };
  try {
    return ":" + FormatDateTime(FmtDateTimeStamp, c.BarTime.at(k)) + P(c.BarOpen) + P(c.BarHigh) + P(c.BarLow) +
           P(c.BarClose) + P(c.BoolUP) + P(c.CloseMM) + P(c.BoolDOWN) + "\r\n:" + calcfmt::FloatToStr(c.BarVolume.at(k)) +
           "\r\n:" + calcfmt::FormatFloat("###,###,##0", c.BarCumVolume.at(k)) + "\r\n:" +
           calcfmt::FloatToStr(c.BarVSI.at(k));
  } catch (const std::exception&) {
    return "Errore lettura dato";
  }
}

void TfraGHLOC::GMouseMove(QMouseEvent* Event) {
  try {
    const QPointF pos = Event->position();
    QPointF v;
    if (!MousePlotValues(pos, v) || v.x() < 0) return;
    const std::int32_t bar = Trunc(v.x());
    if (CursorPosPanel) CursorPosPanel->setText(QString::fromStdString(CursorPosText(v.x(), v.y())));
    ChartTool1->MoveTo(pos);
    ChartTool7->MoveTo(pos);
    if (ShowInfo) DataWindowAt(bar);
    if (HeikinAshiShown()) UpdateHeikinAshiAnnotation(bar);
    G->RepaintTools();
  } catch (...) {  // a read-out never interrupts the mouse
  }
}

void TfraGHLOC::DataWindowAt(int Bar) {
  if (IFrameShell* shell = InstalledFrameShell()) shell->ShowData(SymbolCode, DataWindowNames, DataWindowValues(Bar));
}

void TfraGHLOC::AddLevelLine(std::int32_t Bar) {
  TTrendLineTool* tool = DrawingTool(TrendToolIndex);
  if (!tool) return;
  const double close = Calc->BarClose.at(static_cast<std::size_t>(Bar));
  QCPItemLine* l = tool->AddLine(AxBottom, AxRight, {static_cast<double>(Bar), close}, {Bar + 600.0, close});
  l->setPen(QPen(BgrColour(TrendLineColour)));
}

void TfraGHLOC::GMouseUp(QMouseEvent* Event) {
  try {
    const QPointF pos = Event->position();
    const std::int32_t last = Calc->BarCount - 1;
    const bool right = Event->button() == Qt::RightButton;
    if (right && BarLineMode) {
      const double x = AxBottom->pixelToCoord(pos.x());
      if (x < 0) return;
      if (Trunc(x) <= last) AddLevelLine(Trunc(x));
    }
    if (right && PeakLinesMode && !PeakLinesAt(pos)) {
      // Each run of bars above the clicked acceleration level gets a line at the close of
      // its highest bar; a run still open at the last bar gets none.
      const double x = Series17->keyAxis()->pixelToCoord(pos.x());
      const double level = Series17->valueAxis()->pixelToCoord(pos.y());
      if (x < 0) return;
      double best = 0;
      std::int32_t peak = 0;
      const std::vector<double>& acc = Calc->AccelerazioneBarre;
      for (std::int32_t i = Trunc(x) + 1; i <= last; ++i) {
        const double a = acc.at(static_cast<std::size_t>(i));
        if (a > level && a > best) {
          best = a;
          peak = i;
        }
        if (a < level) {
          if (best != 0) AddLevelLine(peak);
          best = 0;
        }
      }
    }
    if (CursorOff) {
      ChartTool1->SetActive(false);
      ChartTool7->SetActive(false);
      ClickedObject = nullptr;
    }
    if (HeikinAshiShown()) HeinkiAnnotation->SetActive(false);
    G->RepaintTools();
  } catch (...) {  // a click-made line never interrupts the mouse
  }
}

// ---- percentages over the visible bars ----

std::vector<std::string> TfraGHLOC::AutoPercentLines(std::int32_t From, std::int32_t To) const {
  const TCalcClass& c = *Calc;
  double low = 1.7e308, high = DBL_MIN;
  DateTime lowTime = 0, highTime = 0;
  bool any = false;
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

void TfraGHLOC::AutoPercentTool() {
  const std::vector<std::string> lines =
      AutoPercentLines(Trunc(AxBottom->range().lower), Trunc(AxBottom->range().upper));
  if (lines.empty()) return;  // no bar in view
  if (IFrameShell* shell = InstalledFrameShell()) shell->ShowAdditionalInfo(SymbolCode + " :Tool Percentuale", lines);
}

// ---- Heikin-Ashi ----

bool TfraGHLOC::HeikinAshiShown() const { return SeriesActive(30); }

void TfraGHLOC::HA_OffClick(QObject* Sender) {
  const bool ha = Sender == HA_Off;
  SetSeriesActive(0, !ha);
  SetSeriesActive(30, ha);
  HA_Off->setVisible(!ha);
  HA_On->setVisible(ha);
  G->Repaint();
}

void TfraGHLOC::UpdateHeikinAshiAnnotation(std::int32_t BarIndex) {
  const TCalcClass& c = *Calc;
  if (BarIndex > c.BarCount - 1) return;
  std::string text;
  for (std::int32_t j = BarIndex - 1; j >= BarIndex - 6 && j >= 0; --j) {
    const auto k = static_cast<std::size_t>(j);
    text += calcfmt::FormatFloat(PriceFormatLong, std::fabs(c.HAOpen.at(k) - c.HAClose.at(k))) + " ";
  }
  if (!text.empty()) HeinkiAnnotation->SetText(QString::fromStdString(std::string(8, ' ') + text));
}

}  // namespace qv
