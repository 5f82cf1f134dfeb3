// The line chart's peak-monitor panel, its lines and its export file.

#include "TPeakMonitorPanel.h"

#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "EngineFormat.h"
#include "FrameServices.h"
#include "LineChartShell.h"
#include "LinePlots.h"
#include "PeakMonitor.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TFrameStatusBar.h"
#include "THorizontalLineTool.h"
#include "TLineIconStrip.h"
#include "TfraGBase.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace qv {

namespace {

// These are the colours of the 120-second and 10-second peak lines, given in the BGR order that
// BgrColour converts.
constexpr TColor cl120Bgr = 0xFF00FF, cl10Bgr = 8257535;

}  // namespace

// The chart beside the peak-monitor panel, a splitter between them; the panel shows
// on the trend-lines icon.
TPeakMonitorPanel::TPeakMonitorPanel(TfraGBase& Frame, const TLineSeries& Plots, const TLinePanes& Panes,
                                     const TLineTools& Tools, TLineIconStrip& Icons)
    : frame_(Frame), plots_(Plots), panes_(Panes), tools_(Tools), icons_(Icons) {
  TfraGBase* f = &frame_;
  QWidget* chartArea = frame_.Chart()->parentWidget();
  splitter_ = new QSplitter(Qt::Horizontal, f);
  splitter_->setObjectName("splitterPeakMonitor");
  splitter_->setHandleWidth(8);
  splitter_->setStyleSheet("QSplitter::handle { background: maroon; }");
  // replaceWidget hands back the layout item that held the chart, and only that item is deleted.
  // The chart widget itself moves into the splitter below.
  delete f->layout()->replaceWidget(chartArea, splitter_);
  panel_ = new QWidget(splitter_);
  panel_->setObjectName("pnlAdditonalInfo");
  panel_->setVisible(false);
  panel_->setFixedWidth(229);
  list_ = new QTreeWidget(panel_);
  list_->setObjectName("listPeakMonitor");
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({"Pr.120", "Pr10", "VolAcc", "Time", "Vol Tot."});
  list_->setStyleSheet("QTreeView::item { border: 1px solid #d0d0d0; }");
  (new QVBoxLayout(panel_))->addWidget(list_);
  splitter_->addWidget(chartArea);
  splitter_->addWidget(panel_);
  // Only the chart stretches, so a resize goes to the chart while the panel keeps its fixed width
  // of 229.
  splitter_->setStretchFactor(0, 1);
  exportTimer_ = new QTimer(f);
  exportTimer_->setObjectName("TmrExportPeakMonitor");
  exportTimer_->setInterval(ExportIntervalMs);
  // This timer repeats every ExportIntervalMs once EnableExport starts it. Any error in Export is
  // reported through guarded rather than escaping the timer.
  QObject::connect(exportTimer_, &QTimer::timeout, f,
                   [this] { guarded("Errore Timer: TmrExportPeakMonitorTimer", [&] { Export(); }); });
  scanTimer_ = new QTimer(f);
  scanTimer_->setObjectName("TmrPeakMonitor");
  scanTimer_->setInterval(200);
  // A single-shot 200 ms delay lets the press that picked the point return before the scan runs.
  // StartScan restarts the delay on each call.
  scanTimer_->setSingleShot(true);
  QObject::connect(scanTimer_, &QTimer::timeout, f,
                   [this] { guarded("TfraGLineare.TmrPeakMonitorTimer", [&] { ScanTimer(); }); });
}

TCalcClass& TPeakMonitorPanel::Engine() const { return *frame_.Engine(); }

void TPeakMonitorPanel::LiveTrade() {
  // While the monitor is off, neither the live step nor the extension of the peak lines runs.
  if (!on_) return;
  LiveStep();
  ExtendLines();
}

void TPeakMonitorPanel::SetOn(bool On) {
  on_ = On;
  // Every change of the switch passes through here, which keeps the icon strip in step with on_.
  icons_.ShowPeakMonitor(On);
}

// Only the four thresholds are copied. Confirmed, AfterClose and EsportaPeakMonitor keep the
// values from the dialog's last answer.
void TPeakMonitorPanel::SetThresholds(const TPeakMonitorSettings& Stored) {
  settings_.Acc120 = Stored.Acc120;
  settings_.Acc10 = Stored.Acc10;
  settings_.Secondi120 = Stored.Secondi120;
  settings_.Secondi10 = Stored.Secondi10;
}

void TPeakMonitorPanel::PickedAt(std::int32_t r) {
  TPeakMonitorState& pm = Engine().PeakMonitorState;
  // The scan runs once per switch-on: ScanTimer sets PMScanned, and only switching the monitor off
  // clears it. A pick made while the monitor is off, or after the scan, is ignored.
  if (!on_ || pm.PMScanned) return;
  pm.PMScanStart = r;
  StartScan();
}

void TPeakMonitorPanel::Acc10Shown(bool Shown) {
  // While the monitor is off, the level stays as it is; TurnOn later sets it from whether
  // 'SommaVol_10' is visible.
  if (on_) tools_.ChartTool15->SetActive(Shown);
}

void TPeakMonitorPanel::StopTimers() { exportTimer_->stop(); }

void TPeakMonitorPanel::StartScan() { scanTimer_->start(); }

void TPeakMonitorPanel::AddEntry(char Kind, Volume TotVolume, double Price, DateTime Time, double Acc, bool Update) {
  // index starts at history_.size(), which means append. With Update, the search runs from the
  // newest entry backwards. Example: with kinds x, '\n', x, an update of kind '\n' overwrites
  // entry 1, and an update with no entry of that kind appends.
  std::size_t index = history_.size();
  if (Update)
    for (std::size_t i = history_.size(); i-- > 0;)
      if (history_[i].Kind == Kind) {
        index = i;
        break;
      }
  if (index == history_.size()) history_.emplace_back();
  TPeakMonitorHistory& e = history_[index];
  e.Kind = Kind;
  e.TimeText = FormatDateTime(FmtTime, Time);
  e.Time = Time;
  e.PriceText = calcfmt::FormatFloat(frame_.PriceFormat(), Price);
  e.Price = Price;
  // A value no integer holds counts as 0 rather than as garbage.
  e.AccVolume = std::isfinite(Acc) && std::fabs(Acc) < 9e18 ? static_cast<Volume>(std::trunc(Acc)) : 0;
  e.TotVolume = TotVolume;
  FillList();
}

void TPeakMonitorPanel::FillList() {
  QTreeWidget* list = list_;
  // The list is rebuilt in full on every entry. The columns first shrink to 10 so that the widths
  // set below follow the new contents.
  list->clear();
  list->setUpdatesEnabled(false);
  const int columns = list->columnCount();
  for (int c = 0; c < columns; ++c) list->setColumnWidth(c, 10);
  // The newest entry is listed first, while Text writes the oldest first.
  for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
    // An 'x' entry puts its price under Pr.120 and "---" under Pr10; any other kind does the
    // opposite.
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
    // The padding is 10 px for the first column and 15 px for the others. Example: if the widest
    // text in column 2 is 40 px, the column becomes 55 px.
    list->setColumnWidth(c, std::max(list->columnWidth(c), widest + (c == 0 ? 10 : 15)));
  }
}

std::string TPeakMonitorPanel::Text() const {
  std::string text;
  const std::string& code = frame_.SelectedGraph().Symbol.CodDB;
  for (const TPeakMonitorHistory& e : history_) {
    const std::string acc = std::to_string(e.AccVolume);
    // The line's fields are code|time|price|acc120|acc10|total volume. An 'x' entry with an
    // acceleration of 500 gives "…|500||…", and a '\n' entry puts 500 in the fifth field instead.
    text += code + "|" + calcfmt::FloatToStr(e.Time) + "|" + calcfmt::FloatToStr(e.Price) + "|" +
            (e.Kind == 'x' ? acc : "") + "|" + (e.Kind == '\n' ? acc : "") + "|" + std::to_string(e.TotVolume) + "\r\n";
  }
  return text;
}

void TPeakMonitorPanel::Export() {
  IFileExport* out = frame_.Context().Services().Export;
  if (!out) return;  // a frame on its own exports nothing
  // The whole file, named after the symbol code, is rewritten with the full history on each call.
  out->RewriteFile(frame_.SelectedGraph().Symbol.CodDB + "_peakmonitor.txt", Text());
}

void TPeakMonitorPanel::EnableExport(bool On) {
  if (On)
    exportTimer_->start();
  else
    exportTimer_->stop();
}

void TPeakMonitorPanel::ImgPM_OffClick(bool On) {
  if (On) {
    // Confirmed is reset so that only an answer returning 1 turns the monitor on. The answer may
    // come later, so alive_ and frame_.Closed() guard against a panel or frame that is gone by
    // then.
    settings_.Confirmed = 0;
    if (ILineChartShell* shell = frame_.Context().LineShell()) {
      shell->EditPeakSettings(settings_, [this, alive = std::weak_ptr<bool>(alive_)](const TPeakMonitorSettings& s) {
        if (alive.expired() || frame_.Closed() || s.Confirmed != 1) return;
        guarded("TfraGLineare.ImgPM_OffClick", [&] { TurnOn(s); });
      });
    }
  } else {
    // Switching off stops the export, hides both levels, clears the scan flag, the status text,
    // the history and the list. The peak lines of tools 11 and 13 stay until Image17Click.
    EnableExport(false);
    tools_.ChartTool14->SetActive(false);
    tools_.ChartTool15->SetActive(false);
    SetOn(false);
    Engine().PeakMonitorState.PMScanned = false;
    frame_.StatusBar()->SetText(1, "");
    history_.clear();
    list_->clear();
    frame_.Chart()->RepaintTools();
  }
  // The popup is suspended in both branches, after the dialog request or after the switch-off.
  frame_.SuspendPopup();
}

void TPeakMonitorPanel::DrawReport(const TPeakReport& r) {
  if (!r.Draw) return;
  // Reports of kind 120 draw on tool 13 and all others on tool 11.
  TUserLinesTool* tool = r.Kind == 120 ? tools_.ChartTool13 : tools_.ChartTool11;
  // With Replace, the tool's last line gives way to the new one, and AddEntry updates the last
  // entry of that kind instead of adding one.
  if (r.Replace && tool->Count() > 0) tool->RemoveLine(tool->Count() - 1);
  QCPItemLine* l =
      tool->AddLine(panes_.AxBottom, panes_.AxRight, {static_cast<double>(r.Index), r.Price}, {r.LineEnd, r.Price});
  l->setPen(QPen(BgrColour(r.Kind == 120 ? cl120Bgr : cl10Bgr)));
  // The list entry takes EntryPrice and EntryTime, which are separate from the price of the line.
  AddEntry(r.Kind == 120 ? 'x' : '\n', r.TotVolume, r.EntryPrice, r.EntryTime, r.Acc, r.Replace);
}

void TPeakMonitorPanel::ShowStatus() { frame_.StatusBar()->SetText(1, PeakMonitorStatus(Engine())); }

void TPeakMonitorPanel::ScanTimer() {
  scanTimer_->stop();
  // The reports are drawn in scan order. The popup then comes back on, and PMScanned makes any
  // later pick a no-op.
  for (const TPeakReport& r : PeakMonitorScan(Engine(), settings_, frame_.PriceFormat())) DrawReport(r);
  ShowStatus();
  frame_.Chart()->SetAutoPopup(true);
  Engine().PeakMonitorState.PMScanned = true;
  frame_.Chart()->RepaintTools();
}

void TPeakMonitorPanel::LiveStep() {
  for (const TPeakReport& r : PeakMonitorLive(Engine(), settings_, frame_.PriceFormat())) DrawReport(r);
  ShowStatus();
}

// The peak lines reach the newest point. A vertical line ends the pass: its slope has no
// value.
void TPeakMonitorPanel::ExtendLines() {
  // PointCount lies one past the newest index, so each line ends at x = n.
  const double n = Engine().PointCount;
  for (TUserLinesTool* t : {tools_.ChartTool11, tools_.ChartTool13})
    for (int i = 0; i < t->Count(); ++i) {
      QCPItemLine* l = t->Line(i);
      const QPointF a = l->start->coords(), b = l->end->coords();
      // The return leaves both loops, so a vertical line in tool 11 also leaves every line of tool
      // 13 unextended.
      if (a.x() == b.x()) return;
      // Example: from a=(10,100) and b=(20,110) with n=50, the slope is 1, so y = 100 + 1·40 =
      // 140.
      const double y = a.y() + (a.y() - b.y()) / (a.x() - b.x()) * (n - a.x());
      if (!std::isfinite(y)) return;
      l->end->setCoords(n, y);
    }
}

void TPeakMonitorPanel::Image17Click() {
  // Tool 12 is cleared too, although DrawReport only adds lines to tools 11 and 13.
  for (TUserLinesTool* t : {tools_.ChartTool11, tools_.ChartTool12, tools_.ChartTool13}) t->Clear();
  frame_.Chart()->RepaintTools();
}

void TPeakMonitorPanel::ImtTrendLinesClick() {
  // Each click flips the panel between shown and hidden.
  panel_->setVisible(panel_->isHidden());
  frame_.Chart()->Repaint();
}

void TPeakMonitorPanel::TurnOn(const TPeakMonitorSettings& s) {
  settings_ = s;
  // The settings are stored first, so the scans read the new thresholds. AfterClose clears the old
  // peak lines before the levels are set.
  if (s.AfterClose) Image17Click();
  tools_.ChartTool14->SetValue(s.Acc120);
  tools_.ChartTool14->SetActive(true);
  tools_.ChartTool15->SetValue(s.Acc10);
  // The 10-second level shows only while 'SommaVol_10' is visible; Acc10Shown keeps it in step
  // after this.
  tools_.ChartTool15->SetActive(plots_.Vol10Line->visible());
  SetOn(true);
  EnableExport(s.EsportaPeakMonitor);
  frame_.Chart()->Repaint();
}

}  // namespace qv
