// The frame's drawing tools, settings and pictures.

#include <QLabel>
#include <QPointer>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "ChartAxisOptions.h"
#include "ChartColorScheme.h"
#include "ChartStyleTable.h"
#include "ChartWindow.h"
#include "EngineFormat.h"
#include "FrameServices.h"
#include "FrameShell.h"
#include "GifPicture.h"
#include "FrameToolTexts.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartEditor.h"
#include "TChartTools.h"
#include "TTrendLineTool.h"
#include "TfraGBase.h"
#include "engineio/ChartAlarmsFile.h"
#include "util/DateTimeSerial.h"
#include "util/SafeNames.h"
#include "util/Trace.h"

namespace qv {

namespace {

// The frame's own visible-count editor, shown while the window's tool bar is hidden.
bool HasVisibleCountEditor(GStyle s) {
  // A style with no row has no frame editor.
  const TStyleRow* row = FindStyleRow(s);
  return row && row->VisibleCount.FrameEditor;
}

}  // namespace

// ---- user lines ----

double TfraGBase::TrendLineShift() const {
  // Key-axis distance by which copied and channel lines are moved left.
  return IsLineStyle(GraphRec.Style) ? 100 : 3;
}

void TfraGBase::TrendLineCommand(std::int32_t Tag) {
  TTrendLineTool& t = *ChartTool2;
  const double s = TrendLineShift();
  // -1 when there are no lines; cases 5 to 7 then return at once.
  const int last = t.Count() - 1;
  // The user-line commands fail silently, as the menu expects.
  switch (Tag) {
    // -1 turns the tool off and 0 turns it on. Case 1 clears every line and repaints the whole
    // chart; unknown tags return without a repaint.
    case -1:
    case 0:
      t.SetActive(Tag == 0);
      break;
    case 1:
      t.Clear();
      G->Repaint();
      return;
    case 2:
      quietly([&] { t.RemoveSelected(); });
      break;
    case 3:
      quietly([&] {
        if (t.Selected() >= 0) t.CopyLine(t.Selected(), {-s, 0}, {-s, 0});
      });
      break;
    case 4:
      RedrawTrendLines();
      break;
    case 5:
      quietly([&] {
        if (last < 0) return;
        const QPointF a = t.Start(last), b = t.End(last);
        // Example: a line flat at 100 gets a copy at 99, s to the left. A sloped line gets a
        // parallel copy at the same heights, s to the left.
        const double lower = a.y() == b.y() ? 1 : 0;  // a horizontal channel opens 1 % below
        QCPItemLine* copy = t.AddLineLike(last, {a.x() - s, a.y() - a.y() * lower / 100},
                                          {b.x() - s, b.y() - b.y() * lower / 100});
        copy->setPen(QPen(Qt::white));
      });
      break;
    case 6:
      quietly([&] {
        if (last < 0) return;
        const QPointF a = t.Start(last), b = t.End(last);
        // Example: start 100 and end 80 give r 20 and sign +1, so two lines from the same start
        // end at 93.2 and 86.6.
        const double r = std::fabs(b.y() - a.y());
        const double sign = a.y() >= b.y() ? 1 : -1;  // a falling line fans upwards
        t.AddLineLike(last, a, {b.x(), b.y() + sign * 66 / 100.0 * r});
        t.AddLineLike(last, a, {b.x(), b.y() + sign * 33 / 100.0 * r});
      });
      break;
    case 7:
      quietly([&] {
        if (last < 0) return;
        // Keeps the end's x and gives it the start's y.
        t.SetEnds(last, t.Start(last), {t.End(last).x(), t.Start(last).y()});
        RedrawTrendLines();
      });
      break;
    default:
      return;
  }
  // One repaint of the tools' layer serves every case that breaks.
  G->RepaintTools();
}

void TfraGBase::NewTrendLine(QObject*) {
  // Channel mode wins over speed lines, and speed lines over horizontal. With none set, nothing
  // happens.
  if (channelMode_)
    TrendLineCommand(5);
  else if (speedLinesMode_)
    TrendLineCommand(6);
  else if (horizontalMode_)
    TrendLineCommand(7);
}

void TfraGBase::SelectTrendLine(QObject* Sender) {
  // Outside eraser mode a click only selects. The repaint happens only when a line was removed.
  if (!eraserMode_) return;
  if (auto* tool = qobject_cast<TTrendLineTool*>(Sender); tool && tool->RemoveSelected()) G->RepaintTools();
}

void TfraGBase::DrawRegressionChannel(std::int32_t X0, std::int32_t X1, double Slope, double Intercept,
                                      double Width) {
  // Three lines with y = Intercept + Slope·x: the centre and two parallels at ±Width. Example:
  // Slope 0.5, Intercept 10, Width 2 and X from 0 to 4 give 10→12, 8→10 and 12→14.
  const double x0 = X0, x1 = X1;
  // On the axes of the price series: the chart's default value axis may be another one.
  QCPAbstractPlottable* price = G->plottableCount() > 0 ? G->plottable(0) : nullptr;
  for (double offset : {0.0, -Width, Width}) {
    const QPointF a(x0, Intercept + Slope * x0 + offset), b(x1, Intercept + Slope * x1 + offset);
    if (price)
      ChartTool2->AddLine(price->keyAxis(), price->valueAxis(), a, b)->setPen(QPen(ChartTool2->PenColor()));
    else
      ChartTool2->AddLineLike(-1, a, b);
  }
  G->RepaintTools();
}

// ---- the line-mode switch and the pop-up switch ----

void TfraGBase::CustomImagesClick(QObject* Sender) {
  // Each setter gets whether the sender is its OFF image, so clicking one mode turns the others
  // off. Any other sender turns every mode off, and each pair then shows its OFF image.
  const bool single = Sender == ImgSingolaOFF;
  SetEraserMode(Sender == ImgGommaOFF);
  SetChannelMode(Sender == ImgCanaleOFF);
  SetHorizontalMode(Sender == ImgTrendOrizOFF);
  const std::pair<QLabel*, QLabel*> images[] = {{ImgSingolaON, ImgSingolaOFF},
                                                {ImgCanaleON, ImgCanaleOFF},
                                                {ImgTrendOrizON, ImgTrendOrizOFF},
                                                {ImgGommaON, ImgGommaOFF}};
  // Read after the setters, so the images follow the fields as they were left.
  const bool on[] = {single, channelMode_, horizontalMode_, eraserMode_};
  for (std::size_t i = 0; i < std::size(images); ++i) {
    images[i].first->setVisible(on[i]);
    images[i].second->setVisible(!on[i]);
  }
}

bool TfraGBase::HasPopupMenu() const { return G->HasPopupMenu(); }

void TfraGBase::SetAutoPopup(bool on) { G->SetAutoPopup(on); }

void TfraGBase::ImgTrendSIClick(QObject*) {
  // Swaps which image of the pair is visible. Without a popup menu, only the images change.
  ImgTrendNO->setVisible(ImgTrendNO->isHidden());
  ImgTrendSI->setVisible(ImgTrendSI->isHidden());
  if (!HasPopupMenu()) return;
  SetAutoPopup(!ImgTrendSI->isHidden());
  popupWanted_ = !ImgTrendSI->isHidden();
}

void TfraGBase::tmrPopUpTimer() {
  tmrPopUp->stop();
  // Restores the pop-up only when it was wanted before the suspension.
  if (popupWanted_) SetAutoPopup(true);
}

void TfraGBase::SuspendPopup() {
  // Remembers the current state, so the restore brings back only what was on.
  popupWanted_ = G->AutoPopup();
  if (popupWanted_) SetAutoPopup(false);
}

void TfraGBase::ArmPick(const std::string& Prompt, bool Suspend) {
  // Both range markers are turned off before the prompt is shown, so the pick starts with neither
  // active.
  RangeMarker(0)->SetActive(false);
  RangeMarker(1)->SetActive(false);
  ShowAnnotation(Prompt);
  if (Suspend) SuspendPopup();
}

void TfraGBase::RestorePopupSoon() { tmrPopUp->start(); }

void TfraGBase::SetPopupWanted(bool On) {
  SetAutoPopup(On);
  popupWanted_ = On;
}

// ---- cursor, colours, formats, axes ----

void TfraGBase::SetCursorMode(std::int32_t Mode) {
  // Mode 5 leaves a vertical-only, solid, inactive cursor. Any other mode gives an active dotted
  // cursor.
  cursorOff_ = Mode == 5;
  ChartTool1->SetVerticalOnly(cursorOff_);
  ChartTool1->SetDotted(!cursorOff_);
  ChartTool1->SetActive(!cursorOff_);
  G->RepaintTools();
}

void TfraGBase::SetColorScheme(std::uint8_t Scheme) {
  ApplyColorScheme(*G, Scheme);
  // A chart without automatic repaint picks up the colours at its next repaint.
  if (G->AutoRepaint()) G->replot(QCustomPlot::rpQueuedReplot);
}

void TfraGBase::SetDecimals(std::int32_t N) {
  decimals_ = N;
  // Example: 3 gives "0.###", with a long format of "0.####". 0 or 10 and more give "0.####", with
  // a long format of "0.#####".
  priceFormat_ = N > 0 && N < 10 ? "0." + std::string(static_cast<std::size_t>(N), '#') : "0.####";
  priceFormatLong_ = priceFormat_ + "#";
}

void TfraGBase::SetAxesAutomatic(bool On) {
  // Applied to the x axis and every visible custom axis alike.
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
  // The images are set as if the bar were shown, and the click then hides it through the usual
  // path.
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
  if (chartWindow_) chartWindow_->SetToolBarVisible(show);
  if (!HasVisibleCountEditor(GraphRec.Style)) return;
  // The frame's own count editor is visible only while the window's tool bar is hidden.
  pnlRecVisible->setVisible(!show);
  QSpinBox* outer = chartWindow_ ? chartWindow_->VisibleCountControl() : nullptr;
  if (!outer) return;
  // The value moves from the editor going away to the one taking over. The minimum is set before
  // the value, so the value is not clamped by the old minimum.
  QSpinBox* from = show ? UpdTicks : outer;
  QSpinBox* to = show ? outer : UpdTicks;
  to->setMinimum(from->minimum());
  to->setSingleStep(from->singleStep());
  to->setValue(from->value());
}

void TfraGBase::imgEditorClick(QObject*) { OpenChartEditor(); }

TChartEditor* TfraGBase::OpenChartEditor() {
  // Parented to the frame, so Qt deletes it with the frame. show() does not block.
  auto* editor = new TChartEditor(*G, this);
  editor->setWindowModality(Qt::ApplicationModal);
  editor->show();
  return editor;
}

std::int32_t TfraGBase::LastPointIndex() {
  // -1 also when the first plottable has no 1D data interface, or no points.
  if (G->plottableCount() == 0) return -1;
  QCPPlottableInterface1D* data = G->plottable(0)->interface1D();
  return data ? data->dataCount() - 1 : -1;
}

// ---- annotation and range markers ----

// The tools' layer is painted again at once: a chart that takes no trades has no other
// repaint coming.
void TfraGBase::ShowAnnotation(const std::string& Text) {
  ChartTool5->SetText(QString::fromStdString(Text));
  ChartTool5->SetActive(true);
  G->RepaintTools();
}

void TfraGBase::HideAnnotation() {
  ChartTool5->SetText(QString());
  ChartTool5->SetActive(false);
  G->RepaintTools();
}

void TfraGBase::ShowRangeMarkers(bool On) {
  rangeMarkersOn_ = On;
  // Both marker tools switch together.
  ChartTool4->SetActive(On);
  ChartTool3->SetActive(On);
  G->RepaintTools();
}

// ---- read-out windows ----

void TfraGBase::ShowPercentTool(const std::string& HighText, const std::string& LowText, double High, double Low,
                                double Last) {
  const auto lines = PercentToolLines(HighText, LowText, High, Low, Last, priceFormat_);
  // Without a shell, nothing is shown.
  if (IFrameShell* shell = Context().Shell())
    shell->ShowAdditionalInfo(GraphRec.Symbol.CodDB + " :Tool Percentuale", lines);
}

// ---- settings and exports ----

void TfraGBase::SaveSettings() {
  info_.Type = GraphRec.Style;
  // Overshooting windows save only their type, moving averages and tool-bar state.
  if (GraphRec.Style != IST_OVERSHOOTING) {
    info_.DBCode = GraphRec.Symbol.CodDB;
    if (chartWindow_) {
      // The outer widget is used, so the geometry is the MDI frame's inside the main window.
      const QWidget* w = OuterWindow(*chartWindow_);
      info_.Left = w->x();
      info_.Top = w->y();
      info_.Width = w->width();
      info_.Height = w->height();
      windowKey_ = chartWindow_->ChartWindowKey();
    }
    // A key is made only once, when neither the window nor the frame has one. It is written back
    // so the window and the frame share it.
    if (windowKey_.empty()) {
      if (IFrameShell* shell = Context().Shell()) windowKey_ = shell->MakeWindowKey(info_.Type);
      if (chartWindow_) chartWindow_->SetChartWindowKey(windowKey_);
    }
    info_.WindowKey = windowKey_;
    const QColor back = G->axisRect()->backgroundBrush().color();
    // Packed as red in the low byte, green, then blue.
    info_.ColoreSfondo = static_cast<TColor>(back.red()) | static_cast<TColor>(back.green()) << 8 |
                        static_cast<TColor>(back.blue()) << 16;
    info_.UsaCursore = !ChartTool1->VerticalOnly();
    info_.NBTicks = visibleCount_;
  }
  info_.MedieMobili = {};
  // Styles that do not keep moving averages save an empty set.
  if (const TStyleRow* row = FindStyleRow(GraphRec.Style); row && row->KeepsMovingAverages)
    info_.MedieMobili = GraphRec.Info.MedieMobili;
  info_.ToolBarVisible = !ImgHideToolB->isHidden();
}

void TfraGBase::ConfigureAlarms() {
  IFrameShell* shell = Context().Shell();
  if (!shell) return;
  // A frame outside a chart window falls back to its own key.
  std::string key = chartWindow_ ? chartWindow_->ChartWindowKey() : windowKey_;
  if (key.empty()) {
    key = shell->MakeWindowKey(GraphRec.Style);
    if (chartWindow_) chartWindow_->SetChartWindowKey(key);  // the profile save uses the same section
  }
  windowKey_ = key;
  // The editor may close after the frame is closed or deleted. The QPointer and the Closed test
  // then make the callback do nothing, and the key is captured by value.
  QPointer<TfraGBase> self(this);
  shell->EditChartAlarms(key, [self, key] {
    if (!self || self->Closed()) return;
    // No alarm is checked while the list is refilled.
    self->Calc->Alarms.SoundOn = false;
    LoadChartAlarms(*self->Calc, key);
    self->Calc->Alarms.SoundOn = true;
  });
}

void TfraGBase::OpenChartWindow(GStyle Code, bool Beside) {
  IFrameShell* shell = Context().Shell();
  if (!shell) return;
  TSelectedGraph copy = GraphRec;
  copy.Style = Code;
  if (const TStyleRow* row = FindStyleRow(Code); row && row->FridayWhenOpenedByAChart) {
    // ISO weekdays 6 and 7 are Saturday and Sunday, which move back by 1 and 2 days.
    const int weekday = IsoWeekday(SerialDay(copy.DateTo));
    if (weekday >= 6) copy.DateTo -= weekday - 5;  // the Friday before, same time of day
  }
  // Without Beside, or when this frame has no window, the new window keeps the shell's placement.
  // Otherwise it gets the same size, 5 px to the right, and its first frame copies this frame's
  // visible range.
  shell->OpenChartWindow(copy, [this, Beside](IChartWindow& window, TfraGBase* first) {
    if (!Beside || !chartWindow_) return;
    const QWidget* mine = OuterWindow(*chartWindow_);
    QWidget* other = OuterWindow(window);
    other->setGeometry(mine->x() + mine->width() + 5, mine->y(), mine->width(), mine->height());
    if (!first) return;
    TVisibleRange range;
    GetVisibleRange(range);
    first->SetVisibleRange(range);
  });
}

std::filesystem::path TfraGBase::PictureFile() const {
  // The profile's image folder wins, with the context's default folder as fallback.
  const std::string folder = !Profile().PathImg.empty() ? Profile().PathImg : *Context().DefaultImageDir;
  const DateTimeParts t = DecodeDateTime(Now());
  std::string name = SafeFileName(GraphRec.Symbol.CodDB);
  // The parts are appended without padding or separators.
  for (int part : {t.year, t.month, t.day, t.hour, t.minute, t.second}) name += std::to_string(part);
  name += ".gif";
  // Only the name: on Linux a folder's letter case matters.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string dir = folder;
  // Backslashes become slashes, so a Windows-style folder also splits into directories on other
  // systems.
  for (char& c : dir)
    if (c == '\\') c = '/';
  return std::filesystem::path(dir) / name;
}

void TfraGBase::SaveAsGif() {
  const std::filesystem::path file = PictureFile();
  // The folders are created first. Without an error_code argument, create_directories throws on
  // failure, and no picture is written then.
  std::filesystem::create_directories(file.parent_path());
  SaveGif(G->toPixmap().toImage(), file);
}

}  // namespace qv
