// The frame's drawing tools, settings, pictures and peak monitor.

#include <QLabel>
#include <QSpinBox>

#include <cmath>
#include <numeric>

#include "ChartAxisOptions.h"
#include "ChartColorScheme.h"
#include "ChartWindow.h"
#include "FrameShell.h"
#include "FrameToolTexts.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TTrendLineTool.h"
#include "TfraGBase.h"

namespace qv {

namespace {

// The styles whose tool bar holds the visible-count editor.
bool HasVisibleCountEditor(GStyle s) {
  switch (s) {
    case LINEARE:
    case CVBARS_A:
    case CVBARS_B:
    case CVBARS_TT:
    case CVBARS_B_FULL:
    case CVBARS_DAILY:
    case LINEARE_SLIM:
    case DAILY_SPREAD:
    case CVBARS_WEEKLY:
    case CVBARS_A_ACCCUM:
      return true;
    default:
      return false;
  }
}

template <class Fn>
void Swallowing(Fn fn) {
  try {
    fn();
  } catch (...) {  // the user-line commands fail silently, as the menu expects
  }
}

}  // namespace

// ---- user lines ----

double TfraGBase::TrendLineShift() const {
  return GraphRec.Style == LINEARE || GraphRec.Style == LINEARE_SLIM ? 100 : 3;
}

void TfraGBase::TrendLineCommand(std::int32_t Tag) {
  TTrendLineTool& t = *ChartTool2;
  const double s = TrendLineShift();
  const int last = t.Count() - 1;
  switch (Tag) {
    case -1:
    case 0:
      t.SetActive(Tag == 0);
      break;
    case 1:
      t.Clear();
      G->Repaint();
      return;
    case 2:
      Swallowing([&] { t.RemoveSelected(); });
      break;
    case 3:
      Swallowing([&] {
        if (t.Selected() >= 0) t.CopyLine(t.Selected(), {-s, 0}, {-s, 0});
      });
      break;
    case 4:
      RedrawTrendLines();
      break;
    case 5:
      Swallowing([&] {
        if (last < 0) return;
        const QPointF a = t.Start(last), b = t.End(last);
        const double lower = a.y() == b.y() ? 1 : 0;  // a horizontal channel opens 1 % below
        QCPItemLine* copy = t.AddLineLike(last, {a.x() - s, a.y() - a.y() * lower / 100},
                                          {b.x() - s, b.y() - b.y() * lower / 100});
        copy->setPen(QPen(Qt::white));
      });
      break;
    case 6:
      Swallowing([&] {
        if (last < 0) return;
        const QPointF a = t.Start(last), b = t.End(last);
        const double r = std::fabs(b.y() - a.y());
        const double sign = a.y() >= b.y() ? 1 : -1;  // a falling line fans upwards
        t.AddLineLike(last, a, {b.x(), b.y() + sign * 66 / 100.0 * r});
        t.AddLineLike(last, a, {b.x(), b.y() + sign * 33 / 100.0 * r});
      });
      break;
    case 7:
      Swallowing([&] {
        if (last < 0) return;
        t.SetEnds(last, t.Start(last), {t.End(last).x(), t.Start(last).y()});
        RedrawTrendLines();
      });
      break;
    default:
      return;
  }
  G->RepaintTools();
}

void TfraGBase::NewTrendLine(QObject*) {
  if (ChannelMode)
    TrendLineCommand(5);
  else if (SpeedLinesMode)
    TrendLineCommand(6);
  else if (HorizontalMode)
    TrendLineCommand(7);
}

void TfraGBase::SelectTrendLine(QObject* Sender) {
  if (!EraserMode) return;
  if (auto* tool = qobject_cast<TTrendLineTool*>(Sender); tool && tool->RemoveSelected()) G->RepaintTools();
}

void TfraGBase::DrawRegressionChannel(std::int32_t X0, std::int32_t X1, double Slope, double Intercept,
                                      double Width) {
  const double x0 = X0, x1 = X1;
  for (double offset : {0.0, -Width, Width})
    ChartTool2->AddLineLike(-1, {x0, Intercept + Slope * x0 + offset}, {x1, Intercept + Slope * x1 + offset});
  G->RepaintTools();
}

// ---- the line-mode switch and the pop-up switch ----

void TfraGBase::CustomImagesClick(QObject* Sender) {
  const bool single = Sender == ImgSingolaOFF;
  SetEraserMode(Sender == ImgGommaOFF);
  SetChannelMode(Sender == ImgCanaleOFF);
  SetHorizontalMode(Sender == ImgTrendOrizOFF);
  const std::pair<QLabel*, QLabel*> images[] = {{ImgSingolaON, ImgSingolaOFF},
                                                {ImgCanaleON, ImgCanaleOFF},
                                                {ImgTrendOrizON, ImgTrendOrizOFF},
                                                {ImgGommaON, ImgGommaOFF}};
  const bool on[] = {single, ChannelMode, HorizontalMode, EraserMode};
  for (std::size_t i = 0; i < std::size(images); ++i) {
    images[i].first->setVisible(on[i]);
    images[i].second->setVisible(!on[i]);
  }
}

bool TfraGBase::HasPopupMenu() const {
  return G->contextMenuPolicy() == Qt::CustomContextMenu || G->contextMenuPolicy() == Qt::PreventContextMenu;
}

void TfraGBase::SetAutoPopup(bool on) {
  if (HasPopupMenu()) G->setContextMenuPolicy(on ? Qt::CustomContextMenu : Qt::PreventContextMenu);
}

void TfraGBase::ImgTrendSIClick(QObject*) {
  ImgTrendNO->setVisible(ImgTrendNO->isHidden());
  ImgTrendSI->setVisible(ImgTrendSI->isHidden());
  if (!HasPopupMenu()) return;
  SetAutoPopup(!ImgTrendSI->isHidden());
  PopupWanted = !ImgTrendSI->isHidden();
}

void TfraGBase::tmrPopUpTimer() {
  tmrPopUp->stop();
  if (PopupWanted) SetAutoPopup(true);
}

// ---- cursor, colours, formats, axes ----

void TfraGBase::SetCursorMode(std::int32_t Mode) {
  CursorOff = Mode == 5;
  ChartTool1->SetVerticalOnly(CursorOff);
  ChartTool1->SetDotted(!CursorOff);
  ChartTool1->SetActive(!CursorOff);
}

void TfraGBase::SetColorScheme(std::uint8_t Scheme) {
  ApplyColorScheme(*G, Scheme);
  if (G->AutoRepaint()) G->replot(QCustomPlot::rpQueuedReplot);
}

void TfraGBase::SetDecimals(std::int32_t N) {
  Decimals = N;
  PriceFormat = N > 0 && N < 10 ? "0." + std::string(static_cast<std::size_t>(N), '#') : "0.####";
  PriceFormatLong = PriceFormat + "#";
}

void TfraGBase::SetAxesAutomatic(bool On) {
  const TAxisAutomatic a{On, On, false};
  SetAxisAutomatic(G->xAxis, a);
  for (QCPAxis* axis : VisibleCustomAxes(*G)) SetAxisAutomatic(axis, a);
}

void TfraGBase::SetTitleColor(QColor Color) {
  if (G->HasTitle()) G->Title()->setTextColor(Color);
  for (QCPAxis* axis : VisibleCustomAxes(*G)) axis->setLabelColor(Color);
  G->xAxis->setLabelColor(Color);
}

void TfraGBase::ApplyViewSettings() {
  SetFastDrawing();
  if (!GraphRec.Info.ToolBarVisible) {
    ImgHideToolB->show();
    ImgShowToolB->hide();
    ImgHideToolBClick(ImgHideToolB);
  }
}

void TfraGBase::SetFastDrawing() { qv::SetFastDrawing(*G); }

void TfraGBase::ImgHideToolBClick(QObject*) {
  const bool show = ImgHideToolB->isHidden();  // the tool bar is hidden now
  ImgHideToolB->setVisible(show);
  ImgShowToolB->setVisible(!show);
  if (ChartWindow) ChartWindow->SetToolBarVisible(show);
  if (!HasVisibleCountEditor(GraphRec.Style)) return;
  pnlRecVisible->setVisible(!show);
  QSpinBox* outer = ChartWindow ? ChartWindow->VisibleCountControl() : nullptr;
  if (!outer) return;
  QSpinBox* from = show ? UpdTicks : outer;
  QSpinBox* to = show ? outer : UpdTicks;
  to->setMinimum(from->minimum());
  to->setSingleStep(from->singleStep());
  to->setValue(from->value());
}

void TfraGBase::imgEditorClick(QObject*) {}  // QCustomPlot has no chart editor

std::int32_t TfraGBase::LastPointIndex() {
  if (G->plottableCount() == 0) return -1;
  QCPPlottableInterface1D* data = G->plottable(0)->interface1D();
  return data ? data->dataCount() - 1 : -1;
}

// ---- annotation and range markers ----

void TfraGBase::ShowAnnotation(const std::string& Text) {
  ChartTool5->SetText(QString::fromStdString(Text));
  ChartTool5->SetActive(true);
}

void TfraGBase::HideAnnotation() {
  ChartTool5->SetText(QString());
  ChartTool5->SetActive(false);
}

void TfraGBase::ShowRangeMarkers(bool On) {
  RangeMarkersOn = On;
  ChartTool4->SetActive(On);
  ChartTool3->SetActive(On);
}

// ---- read-out windows ----

void TfraGBase::ShowPercentTool(const std::string& HighText, const std::string& LowText, double High, double Low,
                                double Last) {
  const auto lines = PercentToolLines(HighText, LowText, High, Low, Last, PriceFormat);
  if (IFrameShell* shell = InstalledFrameShell())
    shell->ShowAdditionalInfo(GraphRec.Symbol.CodDB + " :Tool Percentuale", lines);
}

void TfraGBase::ShowGapList(bool PlainBars) {
  const auto lines = GapListLines(*Calc, PlainBars, PriceFormat);
  if (IFrameShell* shell = InstalledFrameShell()) shell->ShowList(lines, "Lista Gaps", 400);
}

// ---- settings, exports, peak monitor ----

void TfraGBase::SaveAsGif() {}
void TfraGBase::SaveSettings() {}
void TfraGBase::ConfigureAlarms() {}
void TfraGBase::OpenChartWindow(GStyle, bool) {}
void TfraGBase::ImgIstHClick(QObject*) {}
void TfraGBase::AddPeakMonitorEntry(char, Volume, double, DateTime, double, bool) {}
void TfraGBase::ExportPeakMonitor() {}
void TfraGBase::EnablePeakMonitorExport(bool) {}
void TfraGBase::TmrExportPeakMonitorTimer() {}

}  // namespace qv
