// The line chart's side functions: the peak monitor, the trades marks, the block-trade
// alert, the debug log, the 30-minute sum file and the moving-average file; and the
// strip of tool icons that switch them and the mouse tools.

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <fstream>
#include <sstream>

#include "EngineFormat.h"
#include "FrameServices.h"
#include "LineChartShell.h"
#include "LineIcons.h"
#include "PeakMonitor.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TFrameStatusBar.h"
#include "THorizontalLineTool.h"
#include "TTrendLineTool.h"
#include "TfraGLineare.h"
#include "app/Globals.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"
#include "util/SafeNames.h"
#include "util/TLatestFileWriter.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Pen colours, in the BGR-coded TColor form that BgrColour converts, of the peak lines
// DrawPeakReport draws: cl120Bgr for kind-120 reports and cl10Bgr for every other kind.
constexpr TColor cl120Bgr = 0xFF00FF, cl10Bgr = 8257535;
// AddDebugLine works against this size: when the log already holds more text blocks than this, the
// log is emptied and the incoming line is dropped, so the log stays bounded for as long as it is
// shown.
constexpr int DebugMaxLines = 10000;

}  // namespace

// ---- the icon strip ----

void TfraGLineare::CreateToolIcons() {
  // One label to build. field is a reference to the frame's member pointer, so the loop below
  // stores each new label straight into its field. tag goes into the label's "Tag" property.
  struct IconDef {
    QLabel*& field;
    const char* name;
    QColor colour;
    const char* letter;
    bool visible;
    QPoint at;
    int tag;
  };
  const QColor red(0xFF, 0, 0), lime(0, 0xFF, 0), white(Qt::white), violet(0xFF, 0, 0xFF);
  const QColor yellow(0xFF, 0xFF, 0), third(0, 0xBF, 0xBF), aqua(0, 0xFF, 0xFF);
  // The off and on labels of one toggle share a position, with only one of them shown. The click
  // handlers swap their visibility. LineIcon's third argument is set for every label that starts
  // hidden.
  const IconDef icons[] = {
      {BvpRTOff, "BvpRTOff", red, "R1", true, {20, 20}, 0},
      {BvpRTOn, "BvpRTOn", red, "R1", false, {20, 20}, 0},
      {BvpRt2Off, "BvpRt2Off", lime, "R2", true, {38, 20}, 0},
      {BvpRT2On, "BvpRT2On", lime, "R2", false, {38, 20}, 0},
      {ImgAccOFF, "ImgAccOFF", white, "-", true, {56, 20}, 0},
      {ImgAccON, "ImgAccON", white, "-", false, {56, 20}, 0},
      {ImgOrizViolaOff, "ImgOrizViolaOff", violet, "=", true, {74, 20}, 0},
      {ImgOrizViolaAttivo, "ImgOrizViolaAttivo", violet, "=", false, {74, 20}, 1},
      {ImgCancOrizz, "ImgCancOrizz", white, "x", true, {92, 20}, 0},
      {ImgPM_Off, "ImgPM_Off", aqua, "PM", true, {110, 20}, 0},
      {ImgPM_On, "ImgPM_On", aqua, "PM", false, {110, 20}, 0},
      {Image17, "Image17", aqua, "xP", true, {128, 20}, 0},
      {ImtTrendLines, "ImtTrendLines", aqua, "L", true, {146, 20}, 0},
      {LoadTrades, "LoadTrades", yellow, "T", true, {164, 20}, 0},
      {ImgRotateBuySell, "ImgRotateBuySell", yellow, "BS", true, {182, 20}, 0},
      {M30Off, "M30Off", yellow, "M", true, {200, 20}, 0},
      {M30On, "M30On", yellow, "M", false, {200, 20}, 0},
  };
  // installEventFilter(this) sends each label's mouse events to the frame's event filter. There,
  // ToolIconEvent matches the label pointer against these same fields.
  for (const IconDef& d : icons) {
    d.field = LineImageLabel(G, d.name, LineIcon(d.colour, d.letter, !d.visible || d.tag == 1), d.visible, d.at);
    d.field->setProperty("Tag", d.tag);
    d.field->installEventFilter(this);
  }
  // The trend-line colour swatches sit in their own small panel right of the strip. ToolIconEvent
  // tells them apart from the strip icons by this parent.
  pnlTrendLines = new QWidget(G);
  pnlTrendLines->setObjectName("pnlTrendLines");
  pnlTrendLines->setGeometry(218, 20, 72, 15);
  // A right-click on any swatch pops this menu up. It deletes the last trend line or all of them,
  // each through the guard.
  PopTrends = new QMenu(this);
  PopTrends->setObjectName("PopTrends");
  connect(PopTrends->addAction("Delete Last"), &QAction::triggered, this,
          [this] { guarded("TfraGLineare.DeleteLast1Click", [&] { DeleteLast1Click(); }); });
  connect(PopTrends->addAction("Delete All"), &QAction::triggered, this,
          [this] { guarded("TfraGLineare.DeleteAll1Click", [&] { DeleteAll1Click(); }); });
  // Each colour has an ON/OFF pair at the same spot, and both labels of a pair share one tag (1,
  // 10, 11, 12). Only white starts with its ON label shown.
  const IconDef colours[] = {
      {ImgBiancoOFF, "ImgBiancoOFF", white, "", false, {0, 0}, 1},
      {ImgBiancoON, "ImgBiancoON", white, "", true, {0, 0}, 1},
      {ImgGialloOFF, "ImgGialloOFF", yellow, "", true, {18, 0}, 10},
      {ImgGialloON, "ImgGialloON", yellow, "", false, {18, 0}, 10},
      {ImgOrangeOFF, "ImgOrangeOFF", third, "", true, {36, 0}, 11},
      {ImgOrangeON, "ImgOrangeON", third, "", false, {36, 0}, 11},
      {ImgViolaOFF, "ImgViolaOFF", violet, "", true, {54, 0}, 12},
      {ImgViolaON, "ImgViolaON", violet, "", false, {54, 0}, 12},
  };
  for (const IconDef& d : colours) {
    // The ON state is read from the name suffix. For example, "ImgGialloON" gets the "o" mark and
    // the third LineIcon argument, while "ImgGialloOFF" ends in "FF" and gets neither.
    const bool isOn = QByteArray(d.name).endsWith("ON");
    d.field = LineImageLabel(pnlTrendLines, d.name, LineIcon(d.colour, isOn ? "o" : "", isOn), d.visible, d.at);
    d.field->setProperty("Tag", d.tag);
    d.field->setContextMenuPolicy(Qt::CustomContextMenu);
    // The captured label l maps the click point to global coordinates, so the menu opens where
    // that swatch was clicked.
    connect(d.field, &QWidget::customContextMenuRequested, this,
            [this, l = d.field](const QPoint& p) { PopTrends->popup(l->mapToGlobal(p)); });
    d.field->installEventFilter(this);
  }
  // The peak-monitor timer is single-shot. Each start gives one scan 200 ms later, and starting it
  // again before it fires pushes that scan back.
  TmrPeakMonitor = new QTimer(this);
  TmrPeakMonitor->setObjectName("TmrPeakMonitor");
  TmrPeakMonitor->setInterval(200);
  TmrPeakMonitor->setSingleShot(true);
  connect(TmrPeakMonitor, &QTimer::timeout, this,
          [this] { guarded("TfraGLineare.TmrPeakMonitorTimer", [&] { TmrPeakMonitorTimer(); }); });
  // The debug log of live trades, switched from the status bar's menu.
  pnlDebug = new QWidget(this);
  pnlDebug->setObjectName("pnlDebug");
  pnlDebug->setGeometry(0, 0, 200, 300);
  memDebug = new QPlainTextEdit(pnlDebug);
  memDebug->setObjectName("memDebug");
  // Read-only stops only user editing. AddDebugLine still inserts text through a QTextCursor.
  memDebug->setReadOnly(true);
  (new QVBoxLayout(pnlDebug))->addWidget(memDebug);
  // The panel starts hidden. AddDebugLine writes nothing while it is hidden, so the log only
  // collects lines while shown.
  pnlDebug->hide();
  // A right-click on the status bar shows a one-entry menu whose "Debug" item toggles the log
  // panel.
  SB->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* popupDebug = new QMenu(this);
  popupDebug->setObjectName("PopupDebug");
  connect(popupDebug->addAction("Debug"), &QAction::triggered, this,
          [this] { guarded("TfraGLineare.Debug1Click", [&] { Debug1Click(); }); });
  connect(SB, &QWidget::customContextMenuRequested, this,
          [this, popupDebug](const QPoint& p) { popupDebug->popup(SB->mapToGlobal(p)); });
}

// The return value tells the caller whether the event was consumed, and only mouse presses and
// releases on labels are considered. Swatches act on a press (ImgViolaONMouseDown) and on a
// left-button release (ImgTrendColorsClick), and all their presses and releases are consumed.
// Strip icons act on the release of any button.
bool TfraGLineare::ToolIconEvent(QObject* watched, QEvent* event) {
  const bool press = event->type() == QEvent::MouseButtonPress;
  if (!press && event->type() != QEvent::MouseButtonRelease) return false;
  auto* label = qobject_cast<QLabel*>(watched);
  if (!label) return false;
  if (label->parentWidget() == pnlTrendLines) {
    if (press)
      guarded("TfraGLineare.ImgViolaONMouseDown", [&] { ImgViolaONMouseDown(label); });
    else if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
      guarded("TfraGLineare.ImgTrendColorsClick", [&] { ImgTrendColorsClick(label); });
    return true;
  }
  // Presses on strip icons are left to normal processing, so only the release acts as the click.
  if (press) return false;
  struct Handler {
    std::vector<QLabel*> labels;
    std::function<void()> run;
  };
  // Both labels of a toggle map to one handler. The handler receives the clicked label and decides
  // from it which state was hit.
  const Handler handlers[] = {
      {{BvpRTOff, BvpRTOn}, [&] { BvpRTOnClick(label); }},
      {{BvpRt2Off, BvpRT2On}, [&] { BvpRt2OffClick(label); }},
      {{ImgAccOFF, ImgAccON}, [&] { ImgAccOFFClick(label); }},
      {{ImgOrizViolaOff, ImgOrizViolaAttivo}, [&] { ImgOrizViolaOffClick(label); }},
      {{ImgCancOrizz}, [&] { ImgCancOrizzClick(); }},
      {{ImgPM_Off, ImgPM_On}, [&] { ImgPM_OffClick(label); }},
      {{Image17}, [&] { Image17Click(); }},
      {{ImtTrendLines}, [&] { ImtTrendLinesClick(); }},
      {{LoadTrades}, [&] { LoadTradesClick(); }},
      {{ImgRotateBuySell}, [&] { ImgRotateBuySellClick(); }},
      {{M30Off, M30On}, [&] { M30OffClick(label); }},
  };
  for (const Handler& h : handlers)
    for (QLabel* l : h.labels)
      if (l == label) {
        // The guard name follows the clicked label. For example, a release on BvpRTOn runs
        // BvpRTOnClick under "TfraGLineare.BvpRTOnClick", and a release on BvpRTOff runs the same
        // handler under "TfraGLineare.BvpRTOffClick".
        guarded("TfraGLineare." + label->objectName().toStdString() + "Click", h.run);
        return true;
      }
  // Labels in no table, for example ones created elsewhere, fall through unhandled.
  return false;
}

// ---- peak monitor ----

// The chart beside the peak-monitor panel, a splitter between them; the panel shows
// on the trend-lines icon.
void TfraGLineare::CreatePeakMonitorPanel() {
  // The widget holding the chart is swapped out of the frame layout for the splitter and then
  // added back as the splitter's first child.
  QWidget* chartArea = G->parentWidget();
  splitterPeakMonitor = new QSplitter(Qt::Horizontal, this);
  splitterPeakMonitor->setObjectName("splitterPeakMonitor");
  splitterPeakMonitor->setHandleWidth(8);
  splitterPeakMonitor->setStyleSheet("QSplitter::handle { background: maroon; }");
  // replaceWidget returns the layout item that held the chart area, and the caller owns it.
  // Deleting it frees only the item; the widget survives and moves into the splitter.
  delete layout()->replaceWidget(chartArea, splitterPeakMonitor);
  // The panel starts hidden at a fixed width of 229, and ImtTrendLinesClick toggles it.
  pnlAdditonalInfo = new QWidget(splitterPeakMonitor);
  pnlAdditonalInfo->setObjectName("pnlAdditonalInfo");
  pnlAdditonalInfo->setVisible(false);
  pnlAdditonalInfo->setFixedWidth(229);
  listPeakMonitor = new QTreeWidget(pnlAdditonalInfo);
  listPeakMonitor->setObjectName("listPeakMonitor");
  listPeakMonitor->setRootIsDecorated(false);
  // FillPeakMonitorList writes a price into either the first or the second column, depending on
  // the entry's kind, and "---" into the other.
  listPeakMonitor->setHeaderLabels({"Pr.120", "Pr10", "VolAcc", "Time", "Vol Tot."});
  listPeakMonitor->setStyleSheet("QTreeView::item { border: 1px solid #d0d0d0; }");
  (new QVBoxLayout(pnlAdditonalInfo))->addWidget(listPeakMonitor);
  splitterPeakMonitor->addWidget(chartArea);
  splitterPeakMonitor->addWidget(pnlAdditonalInfo);
  // The chart gets all the extra space when the frame resizes, while the panel keeps its fixed
  // width.
  splitterPeakMonitor->setStretchFactor(0, 1);
  // Unlike TmrPeakMonitor, this timer repeats. EnablePeakMonitorExport starts and stops it, and
  // each tick rewrites the whole export file.
  TmrExportPeakMonitor = new QTimer(this);
  TmrExportPeakMonitor->setObjectName("TmrExportPeakMonitor");
  TmrExportPeakMonitor->setInterval(ExportPeakMonitorIntervalMs);
  connect(TmrExportPeakMonitor, &QTimer::timeout, this, [this] {
    guarded("Errore Timer: TmrExportPeakMonitorTimer", [&] { TmrExportPeakMonitorTimer(); });
  });
}

void TfraGLineare::StopTimers() {
  // The frame's own export timer is stopped after the base class stops its timers.
  TfraGBase::StopTimers();
  TmrExportPeakMonitor->stop();
}

// With Update set, the newest entry of the same Kind is overwritten in place. Otherwise, or when
// no entry of that kind exists, a new one is appended, and the list is then rebuilt. For example,
// with history ['x', '\n'], an Update of kind 'x' rewrites index 0, while kind '\n' without Update
// adds a third entry.
void TfraGLineare::AddPeakMonitorEntry(char Kind, Volume TotVolume, double Price, DateTime Time, double Acc,
                                    bool Update) {
  std::size_t index = PeakHistory.size();
  if (Update)
    for (std::size_t i = PeakHistory.size(); i-- > 0;)
      if (PeakHistory[i].Kind == Kind) {
        index = i;
        break;
      }
  if (index == PeakHistory.size()) PeakHistory.emplace_back();
  TPeakMonitorHistory& e = PeakHistory[index];
  e.Kind = Kind;
  // Each entry keeps both the formatted text, shown in the list, and the raw values that
  // PeakMonitorText exports.
  e.TimeText = FormatDateTime(FmtTime, Time);
  e.Time = Time;
  e.PriceText = calcfmt::FormatFloat(priceFormat_, Price);
  e.Price = Price;
  // A value no integer holds counts as 0 rather than as garbage.
  e.AccVolume = std::isfinite(Acc) && std::fabs(Acc) < 9e18 ? static_cast<Volume>(std::trunc(Acc)) : 0;
  e.TotVolume = TotVolume;
  FillPeakMonitorList();
}

// Rebuilds every row from PeakHistory, newest first. Column widths are then fitted to the widest
// header or cell text, plus 10 px for the first column and 15 px for the others. For example, a
// widest text of 30 px gives 45 px in column 2.
void TfraGLineare::FillPeakMonitorList() {
  QTreeWidget* list = listPeakMonitor;
  list->clear();
  // Updates are off while the rows are inserted, so the list repaints once instead of once per
  // row.
  list->setUpdatesEnabled(false);
  const int columns = list->columnCount();
  // Resetting every column to 10 px first lets columns shrink when wide rows are gone. Otherwise
  // the max below would keep the old width.
  for (int c = 0; c < columns; ++c) list->setColumnWidth(c, 10);
  for (auto it = PeakHistory.rbegin(); it != PeakHistory.rend(); ++it) {
    const bool long120 = it->Kind == 'x';
    const QString price = QString::fromStdString(it->PriceText);
    new QTreeWidgetItem(list, {long120 ? price : "---", long120 ? "---" : price, QString::number(it->AccVolume),
                               QString::fromStdString(it->TimeText), QString::number(it->TotVolume)});
  }
  list->setUpdatesEnabled(true);
  const QFontMetrics fm(list->font());
  for (int c = 0; c < columns; ++c) {
    int widest = fm.horizontalAdvance(list->headerItem()->text(c));
    for (int r = 0; r < list->topLevelItemCount(); ++r)
      widest = std::max(widest, fm.horizontalAdvance(list->topLevelItem(r)->text(c)));
    list->setColumnWidth(c, std::max(list->columnWidth(c), widest + (c == 0 ? 10 : 15)));
  }
}

// Builds one line per entry, oldest first, with fields separated by "|" and lines ended by CR LF.
// The fields are the symbol code, the raw time and price as FloatToStr prints them, and the
// accumulated volume, in the fourth field for kind 'x' and the fifth for kind '\n', with the other
// left empty. The total volume comes last. For example, kind 'x' with acc 500 and total 9000 ends
// in "|500||9000".
std::string TfraGLineare::PeakMonitorText() const {
  std::string text;
  const std::string& code = GraphRec.Symbol.CodDB;
  for (const TPeakMonitorHistory& e : PeakHistory) {
    const std::string acc = std::to_string(e.AccVolume);
    text += code + "|" + calcfmt::FloatToStr(e.Time) + "|" + calcfmt::FloatToStr(e.Price) + "|" +
            (e.Kind == 'x' ? acc : "") + "|" + (e.Kind == '\n' ? acc : "") + "|" + std::to_string(e.TotVolume) + "\r\n";
  }
  return text;
}

void TfraGLineare::ExportPeakMonitor() {
  IFileExport* out = InstalledEngineServices().Export;
  if (!out) return;  // a frame on its own exports nothing
  // The file name comes from the symbol's database code, and the full history text is passed on
  // every call.
  out->RewriteFile(GraphRec.Symbol.CodDB + "_peakmonitor.txt", PeakMonitorText());
}

void TfraGLineare::EnablePeakMonitorExport(bool On) {
  if (On)
    TmrExportPeakMonitor->start();
  else
    TmrExportPeakMonitor->stop();
}

void TfraGLineare::TmrExportPeakMonitorTimer() { ExportPeakMonitor(); }

// The off icon opens the shell's settings editor, prefilled from the calc's thresholds. The result
// arrives in a callback, which acts only if the frame still exists, is not closed and the editor
// set Confirmed to 1. The on icon switches the monitor off: it stops exporting, empties the
// history and the list, and deactivates the threshold lines, but leaves the drawn peak lines.
void TfraGLineare::ImgPM_OffClick(QObject* Sender) {
  TPeakMonitorState& pm = Calc->PeakMonitorState;
  if (Sender == ImgPM_Off) {
    PeakSettings.Acc120 = pm.Acc120;
    PeakSettings.Acc10 = pm.Acc10;
    PeakSettings.Secondi120 = pm.Secondi120;
    PeakSettings.Secondi10 = pm.Secondi10;
    // Confirmed is cleared before editing, so a 1 left from an earlier edit cannot count as a
    // fresh confirmation.
    PeakSettings.Confirmed = 0;
    // With no shell installed, nothing opens and the icon stays off, though SuspendPopup below
    // still runs.
    if (ILineChartShell* shell = InstalledLineChartShell()) {
      // The QPointer turns null if the frame is deleted before the editor answers, and the
      // callback checks it before touching any member.
      QPointer<TfraGLineare> self(this);
      shell->EditPeakSettings(PeakSettings, [self](const TPeakMonitorSettings& s) {
        if (!self || self->Closed() || s.Confirmed != 1) return;
        guarded("TfraGLineare.ImgPM_OffClick", [&] {
          TfraGLineare& f = *self;
          f.PeakSettings = s;
          // With AfterClose, Image17Click clears the three user-line sets before the new settings
          // take effect.
          if (s.AfterClose) f.Image17Click();
          f.ImgPM_Off->hide();
          f.ImgPM_On->show();
          // The Acc120 threshold line is always shown. The Acc10 line is active only when
          // SeriesActive(14) holds.
          f.ChartTool14->SetValue(s.Acc120);
          f.ChartTool14->SetActive(true);
          f.ChartTool15->SetValue(s.Acc10);
          f.ChartTool15->SetActive(f.SeriesActive(14));
          // The calc's state receives the same thresholds, plus PMOn, so the frame and the calc
          // agree.
          TPeakMonitorState& state = f.Calc->PeakMonitorState;
          state.PMOn = true;
          state.Acc120 = s.Acc120;
          state.Acc10 = s.Acc10;
          state.Secondi120 = s.Secondi120;
          state.Secondi10 = s.Secondi10;
          f.EnablePeakMonitorExport(s.EsportaPeakMonitor);
          f.G->Repaint();
        });
      });
    }
  } else {
    EnablePeakMonitorExport(false);
    ImgPM_Off->show();
    ImgPM_On->hide();
    ChartTool14->SetActive(false);
    ChartTool15->SetActive(false);
    pm.PMOn = false;
    // Cleared so the next switch-on counts as not yet scanned. TmrPeakMonitorTimer sets it back
    // after a full scan.
    pm.PMScanned = false;
    SB->SetText(1, "");
    PeakHistory.clear();
    listPeakMonitor->clear();
    G->RepaintTools();
  }
  // Runs in both branches, including when no editor opened.
  SuspendPopup();
}

// A report with Draw false adds neither a line nor a list entry. Kind 120 draws on ChartTool13 and
// is listed as 'x'; any other kind draws on ChartTool11 and is listed as '\n'. With Replace, the
// tool's newest line is removed and the newest entry of that kind is overwritten, so a moving peak
// updates in place.
void TfraGLineare::DrawPeakReport(const TPeakReport& r) {
  if (!r.Draw) return;
  TUserLinesTool* tool = r.Kind == 120 ? ChartTool13 : ChartTool11;
  if (r.Replace && tool->Count() > 0) tool->RemoveLine(tool->Count() - 1);
  // The line is flat at the report's price, running from point Index to LineEnd on the price
  // pane's axes.
  QCPItemLine* l = tool->AddLine(AxBottom, AxRight, {static_cast<double>(r.Index), r.Price}, {r.LineEnd, r.Price});
  l->setPen(QPen(BgrColour(r.Kind == 120 ? cl120Bgr : cl10Bgr)));
  AddPeakMonitorEntry(r.Kind == 120 ? 'x' : '\n', r.TotVolume, r.EntryPrice, r.EntryTime, r.Acc, r.Replace);
}

void TfraGLineare::ShowPeakStatus() { SB->SetText(1, PeakMonitorStatus(*Calc)); }

// A full scan: every report is drawn, the status text is updated and the auto popup is turned back
// on. PMScanned then records that the scan has happened.
void TfraGLineare::TmrPeakMonitorTimer() {
  TmrPeakMonitor->stop();
  for (const TPeakReport& r : PeakMonitorScan(*Calc, priceFormat_)) DrawPeakReport(r);
  ShowPeakStatus();
  G->SetAutoPopup(true);
  Calc->PeakMonitorState.PMScanned = true;
  G->RepaintTools();
}

void TfraGLineare::PeakMonitorLiveStep() {
  // The live step draws whatever reports PeakMonitorLive returns, without the popup and PMScanned
  // handling of the full scan.
  for (const TPeakReport& r : PeakMonitorLive(*Calc, priceFormat_)) DrawPeakReport(r);
  ShowPeakStatus();
}

// The peak lines reach the newest point. A vertical line ends the pass: its slope has no
// value.
void TfraGLineare::ExtendPeakLines() {
  // Each line's end moves to x = PointCount along the line through its two points. For example,
  // start (10, 5.0), end (20, 5.2) and n = 30 give slope 0.02 and y = 5.0 + 0.02 × 20 = 5.4. For
  // the flat peak lines, y stays at the price.
  const double n = Calc->PointCount;
  for (TUserLinesTool* t : {ChartTool11, ChartTool13})
    for (int i = 0; i < t->Count(); ++i) {
      QCPItemLine* l = t->Line(i);
      const QPointF a = l->start->coords(), b = l->end->coords();
      if (a.x() == b.x()) return;
      const double y = a.y() + (a.y() - b.y()) / (a.x() - b.x()) * (n - a.x());
      // A non-finite y also stops the whole pass, so later lines keep their old ends.
      if (!std::isfinite(y)) return;
      l->end->setCoords(n, y);
    }
}

void TfraGLineare::Image17Click() {
  // Clears ChartTool12 as well, although peak reports draw only on ChartTool11 and ChartTool13.
  for (TUserLinesTool* t : {ChartTool11, ChartTool12, ChartTool13}) t->Clear();
  G->RepaintTools();
}

void TfraGLineare::ImtTrendLinesClick() {
  // isHidden gives the opposite of the current state, so each click flips the panel.
  pnlAdditonalInfo->setVisible(pnlAdditonalInfo->isHidden());
  G->Repaint();
}

// ---- trades file ----

void TfraGLineare::LoadTradesClick() {
  // The icon is re-enabled even after a failed read, because ReadTradesFile catches std::exception
  // itself.
  LoadTrades->setEnabled(false);
  ReadTradesFile();
  LoadTrades->setEnabled(true);
}

void TfraGLineare::ReadTradesFile() {
  // The marks are cleared first, so a missing or failing file leaves the chart with no trade
  // marks.
  LongTrades->data()->clear();
  ShortTrades->data()->clear();
  TradeMarks.clear();
  try {
    const std::optional<std::string> text = ReadDownloadText(Context().DownloadDir, "TRADES.txt");
    if (!text) {
      ShowStatusMessage(0, "File TRADES.txt non trovato!");
      return;
    }
    // An empty file still goes through parsing and placement after its message.
    if (!HasLines(*text)) ShowStatusMessage(0, "File TRADES.txt vuoto!");
    // The parsed lines are kept in TradeLines, so PlaceTradeMarks can place them again on the
    // current points without rereading the file.
    TradeLines = ParseTradesText(*text, SymbolCode);
    PlaceTradeMarks();
    G->Repaint();
  } catch (const std::exception& e) {
    ShowStatusMessage(0, std::string("Errore lettura file TRADES.txt:") + e.what());
  }
}

void TfraGLineare::PlaceTradeMarks() {
  LongTrades->data()->clear();
  ShortTrades->data()->clear();
  // PlaceTrades maps the kept trade lines onto point x positions using the calc's point times.
  // Long marks go to LongTrades and the rest to ShortTrades.
  TradeMarks = PlaceTrades(TradeLines, Calc->PointTime, Calc->PointCount);
  for (const TTradeMark& m : TradeMarks) (m.Long ? LongTrades : ShortTrades)->addData(m.X, m.Price);
  ShowTradeTexts();
}

void TfraGLineare::ShowTradeTexts() {
  // The previous texts are removed first, so repeated calls never pile them up.
  for (QCPItemText* t : TradeTexts) G->removeItem(t);
  TradeTexts.clear();
  const int tag = ImgRotateBuySell->property("Tag").toInt();
  // Texts exist only for tags 2 to 4. Tags 0 and 1 leave the markers bare.
  if (tag < 2 || tag > 4) return;
  for (const TTradeMark& m : TradeMarks) {
    const std::string value = calcfmt::FormatFloat(priceFormat_, m.Price);
    const std::string text = tag == 2 ? value : tag == 3 ? m.Label + " " + value : m.Label;
    auto* t = new QCPItemText(G);
    t->position->setAxes(AxBottom, AxRight);
    t->position->setCoords(m.X, m.Price);
    t->setClipAxisRect(PriceRect);
    // Long texts hang below their point, with their top edge at the point, and short texts sit
    // above it. Clipping to the price pane hides texts outside it.
    t->setPositionAlignment(Qt::AlignHCenter | (m.Long ? Qt::AlignTop : Qt::AlignBottom));
    t->setColor(m.Long ? QColor(0, 0xFF, 0xFF) : QColor(0xFF, 0xFF, 0));
    t->setFont(QFont("Tahoma", 7));
    t->setText(QString::fromStdString(text));
    TradeTexts.push_back(t);
  }
}

// Tag 0 both hidden, 1 both shown, 2 with the value, 3 label and value, 4 label only.
void TfraGLineare::ImgRotateBuySellClick() {
  const int tag = ImgRotateBuySell->property("Tag").toInt();
  // Cycles 0 → 1 → 2 → 3 → 4 → 0. Any value outside 0 to 3, including 4 or a stray value, goes
  // back to 0.
  const int next = tag >= 0 && tag <= 3 ? tag + 1 : 0;
  ImgRotateBuySell->setProperty("Tag", next);
  LongTrades->setVisible(next != 0);
  ShortTrades->setVisible(next != 0);
  ShowTradeTexts();
  G->Repaint();
}

// ---- alert, debug log, export files ----

void TfraGLineare::BlockTradeAlert() {
  // Needs the profile switch, the calc's flag and at least one point. With PointCount 0, k would
  // wrap around as a size_t.
  if (!Profile().GEnableLinearBlockTrade || !Calc->BlockTradeFlag || Calc->PointCount == 0) return;
  const auto k = static_cast<std::size_t>(Calc->PointCount - 1);
  // Four CR LF-separated lines: symbol, the time and price of the newest point, and the calc's
  // block-trade volume.
  const std::string text = "Titolo: " + SymbolCode + "\r\n" + "Ora   : " +
                           FormatDateTime("hh:nn:ss", Calc->PointTime[k]) + "\r\n" + "Prezzo : " +
                           calcfmt::FormatFloat(priceFormat_, Calc->PointPrice[k]) + "\r\n" +
                           "Volume: " + std::to_string(Calc->BlockTradeVolume);
  if (ILineChartShell* shell = InstalledLineChartShell()) shell->ShowAlert(text, "Info Block Trade");
}

void TfraGLineare::Debug1Click() {
  if (pnlDebug) pnlDebug->setVisible(pnlDebug->isHidden());
}

void TfraGLineare::AddDebugLine(const TBlockRT& Block) {
  if (!pnlDebug || pnlDebug->isHidden()) return;
  // The line that finds the log over its limit is dropped with the old contents, and the next call
  // starts the fresh log.
  if (memDebug->document()->blockCount() > DebugMaxLines) {
    memDebug->clear();
    return;
  }
  const QString line = QString::fromStdString(FormatDateTime("hh:nn.ss.zzz", Block.Time) + "  " +
                                              calcfmt::FormatFloat(priceFormat_, Block.Last));
  QTextCursor c(memDebug->document());
  // The newest line goes on top. A newline follows it unless the log is empty, so the log never
  // ends in an empty line. For example, an empty log gets "t1  p1", and the next call inserts "t2
  // p2\n" before it.
  c.movePosition(QTextCursor::Start);
  c.insertText(memDebug->document()->isEmpty() ? line : line + "\n");
}

void TfraGLineare::WriteAcc30File() {
  // Nothing is written without points or without a file name.
  if (Calc->PointCount == 0 || Acc30FileName.empty()) return;
  const auto k = static_cast<std::size_t>(Calc->PointCount - 1);
  if (Acc30Lines.empty()) Acc30Lines.emplace_back();
  Acc30Lines[0] = calcfmt::DateTimeToStr(Now()) + "|" + calcfmt::FloatToStr(Calc->PointSomma30Minuti[k]) + "|" +
                  calcfmt::FloatToStr(Calc->PointPrice[k]) + "|" + std::to_string(Calc->ArTotVolume[k]);
  std::string text;
  for (const std::string& l : Acc30Lines) text += l + "\r\n";
  // Read by other programs: a whole file or none. Rewritten at every repaint, it needs no
  // sync, and the GUI thread does not wait for the disk.
  if (!acc30Writer_) acc30Writer_ = std::make_unique<TLatestFileWriter>();
  acc30Writer_->Write(Acc30FileName, std::move(text));
  // TakeFailure hands over the name of a file whose write the writer recorded as failed. It is
  // rethrown here for the caller.
  if (const std::optional<std::string> failed = acc30Writer_->TakeFailure())
    throw std::runtime_error("scrittura di " + *failed + " non riuscita");
}

void TfraGLineare::M30OffClick(QObject* Sender) {
  // Clicking the off icon turns the export on: the on icon shows, the frame and calc flags are
  // set, and EsportaMM30 runs once at once. Clicking the on icon turns it off without writing
  // anything.
  const bool on = Sender == M30Off;
  M30On->setVisible(on);
  M30Off->setVisible(!on);
  MM30Export = on;
  Calc->ExportMM30 = on;
  if (on) Calc->EsportaMM30();
}

}  // namespace qv
