/*
 * Draws an overshooting distribution in two bar columns side by side, volume weighted and not
 * volume weighted, with the classes on the vertical axis. LoadHistory starts a trades-only reader,
 * and each row is added to Calc's per-day arrays. At the end, UpdateOvershootDays takes the span
 * of loaded days and DrawOvershootDistribution builds the classes and fills the bars. A settings
 * panel chooses the number of classes and a sub-range of the loaded days (detail mode), and shows
 * the figures of the class under the cursor. Export and Extra Log write text files from Calc's
 * data into the download directory.
 */
#include "TfraGIstOverShooting.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

#include "EngineFormat.h"
#include "FrameHelpers.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TFrameStatusBar.h"
#include "TextCat.h"
#include "app/Globals.h"
#include "util/DateTimeSerial.h"
#include "util/SafeNames.h"
#include "util/Trace.h"
#include "TypedDatePicker.h"

namespace qv {

namespace {

// Title and column-label colour, set on each view-settings pass.
const QColor Azure(0, 128, 255);

// Both series get the same grey pen and brush. The name is only a legend entry, and the legend is
// hidden.
QCPBars* HorizontalBars(const TColumnAxes& a, const QString& name) {
  // Keyed on the vertical axis: the classes go up, their amounts to the right.
  auto* b = new QCPBars(a.Value, a.Key);
  b->setName(name);
  b->setPen(QPen(Qt::lightGray));
  b->setBrush(Qt::lightGray);
  return b;
}

// The outputs of the extra-info box; the text defaults to empty.
QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name, const char* text = "") {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  return e;
}

// Rounds to the given decimals: Rounded(0.12345, 3) gives 123.45, which rounds to 123, so 0.123.
double Rounded(double v, int decimals) {
  const double f = std::pow(10.0, decimals);
  return std::round(v * f) / f;
}

// Rounds to the nearest whole number with halves away from zero: 2.5 gives "3" and -2.5 gives
// "-3".
std::string WholeText(double v) { return std::to_string(static_cast<long long>(std::llround(v))); }

// "." decimals whatever the locale: the files are read by other programs.
std::string Number(double v) { return calcfmt::FloatToStr(v); }

}  // namespace

// The series and the panel are built before the filter is installed, because the filter moves
// cmdExtraLog and watches ImgShowPanel.
TfraGIstOverShooting::TfraGIstOverShooting(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGBase(owner, style, context) {
  CreateSeries();
  CreateSettingsPanel();
  G->installEventFilter(this);
  ConnectChartMouse(this);
}

void TfraGIstOverShooting::CreateSeries() {
  // Panning and zooming are off; the mouse handlers below are the only interaction.
  G->setInteractions(QCP::Interactions());
  // Axes[0] is the volume-weighted column over 0–45% of the width, and Axes[1] the other column
  // over 50–100%.
  Axes = TColumnLayout::Build(*G, {{0, 45}, {50, 100}});
  SerieVW = HorizontalBars(Axes[0], "VW");
  SerieNVW = HorizontalBars(Axes[1], "Not VW");
  QFont titleFont = G->xAxis->labelFont();
  titleFont.setBold(true);
  titleFont.setUnderline(true);
  Axes[0].Key->setLabel("Volume weighted ");
  Axes[1].Key->setLabel(" Not Volume weighted ");
  for (const TColumnAxes& a : Axes) {
    a.Key->setLabelFont(titleFont);
    a.Key->setLabelColor(Qt::blue);
  }
  G->legend->setVisible(false);
  G->Title()->setText(" ");

  // There are two vertical cursors: ChartTool1 in the first column and ChartTool6 mirrored at the
  // same volume in the second. Both start hidden.
  ChartTool1->SetVerticalOnly(true);
  ChartTool1->SetDotted(false);
  ChartTool1->SetPenColor(Qt::white);
  ChartTool1->SetActive(false);
  ChartTool6 = new TCursorTool(*G);
  ChartTool6->SetVerticalOnly(true);
  ChartTool6->SetDotted(false);
  ChartTool6->SetPenColor(Qt::white);
  G->AddTool(ChartTool6);
  ChartTool6->SetActive(false);

  // The pop-up switch, off: the right button reads the classes; one click brings the
  // window's menu back.
  ImgTrendSI->hide();
  ImgTrendNO->show();
  // The panel's picture and its help follow the row of tool pictures at the top left.
  const int row = ImgTrendNO->geometry().right() + 3;
  ImgShowPanel = new QLabel(">", G);
  ImgShowPanel->setObjectName("ImgShowPanel");
  ImgShowPanel->setCursor(Qt::PointingHandCursor);
  ImgShowPanel->setStyleSheet("QLabel { color: white; background: #404040; font: bold 11px; padding: 1px 4px; }");
  ImgShowPanel->move(row, 0);
  ImgShowPanel->adjustSize();
  ImgShowPanel->installEventFilter(this);

  cmdExtraLog = new QPushButton("Extra Log", G);
  cmdExtraLog->setObjectName("cmdExtraLog");
  cmdExtraLog->adjustSize();
  EditorPictureAfter = cmdExtraLog;
  // The button sits in the bottom-left corner; resizeEvent and eventFilter keep it there.
  connect(cmdExtraLog, &QPushButton::clicked, this, [this] { guarded(ClassName() + ".cmdExtraLogClick", [&] { cmdExtraLogClick(); }); });

  Panel2 = new QWidget(G);
  Panel2->setObjectName("Panel2");
  Image8 = new QLabel("?", Panel2);
  Image8->setObjectName("Image8");
  Image8->setProperty("Tag", 22);
  Image8->adjustSize();
  // Panel2 fits the "?" label and sits 3 pixels right of ImgShowPanel.
  Panel2->resize(Image8->size());
  Panel2->move(ImgShowPanel->geometry().right() + 3, 0);
}

void TfraGIstOverShooting::CreateSettingsPanel() {
  pnlSettings = new QWidget(G);
  pnlSettings->setObjectName("pnlSettings");
  auto* l = new QGridLayout(pnlSettings);
  UpDown1 = new QSpinBox(pnlSettings);
  UpDown1->setObjectName("UpDown1");
  // The class count runs from 50 to 1000 in steps of 50. The spin box's edit is made read-only, so
  // only the arrows change it.
  UpDown1->setRange(50, 1000);
  UpDown1->setSingleStep(50);
  UpDown1->setValue(DefaultCompression);
  edtCompressione = UpDown1->findChild<QLineEdit*>();
  edtCompressione->setObjectName("edtCompressione");
  edtCompressione->setReadOnly(true);
  DtFrom = new QDateEdit(pnlSettings);
  DtFrom->setObjectName("DtFrom");
  DTTo = new QDateEdit(pnlSettings);
  DTTo->setObjectName("DTTo");
  for (QDateEdit* e : {DtFrom, DTTo}) {
    e->setDisplayFormat("dd/MM/yyyy");
    e->setCalendarPopup(true);
    SetUpPicker(e);
    e->setMinimumDate(QDate(1899, 12, 30));
  }
  cmdApplica = new QPushButton("OK", pnlSettings);
  cmdApplica->setObjectName("cmdApplica");
  cmdCancel = new QPushButton("Cancel", pnlSettings);
  cmdCancel->setObjectName("cmdCancel");
  cmdExport = new QPushButton("Export", pnlSettings);
  cmdExport->setObjectName("cmdExport");
  l->addWidget(new QLabel("Classi", pnlSettings), 0, 0);
  l->addWidget(UpDown1, 0, 1);
  l->addWidget(new QLabel("Dal", pnlSettings), 1, 0);
  l->addWidget(DtFrom, 1, 1);
  l->addWidget(new QLabel("Al", pnlSettings), 2, 0);
  l->addWidget(DTTo, 2, 1);
  l->addWidget(cmdApplica, 3, 0);
  l->addWidget(cmdCancel, 3, 1);
  l->addWidget(cmdExport, 4, 0, 1, 2);

  // The box is a grid of three rows, POS, NEG and TOT, under the columns VW, NVW and VW - Ticks,
  // plus the cursor value below. The group is disabled, so its fields only display.
  GExtraInfo = new QGroupBox("Informazioni aggiuntive", pnlSettings);
  GExtraInfo->setObjectName("GExtraInfo");
  auto* g = new QGridLayout(GExtraInfo);
  int col = 1;
  for (const char* head : {"VW", "NVW", "VW - Ticks"}) g->addWidget(new QLabel(head, GExtraInfo), 0, col++);
  g->addWidget(new QLabel("POS:", GExtraInfo), 1, 0);
  g->addWidget(edTPPerc = ReadOnlyEdit(GExtraInfo, "edTPPerc"), 1, 1);
  g->addWidget(edPosPerc = ReadOnlyEdit(GExtraInfo, "edPosPerc"), 1, 2);
  g->addWidget(EdPTicks = ReadOnlyEdit(GExtraInfo, "EdPTicks"), 1, 3);
  g->addWidget(new QLabel("NEG:", GExtraInfo), 2, 0);
  g->addWidget(edTNPerc = ReadOnlyEdit(GExtraInfo, "edTNPerc"), 2, 1);
  g->addWidget(edNegPerc = ReadOnlyEdit(GExtraInfo, "edNegPerc"), 2, 2);
  g->addWidget(EdNTicks = ReadOnlyEdit(GExtraInfo, "EdNTicks"), 2, 3);
  g->addWidget(new QLabel("TOT:", GExtraInfo), 3, 0);
  g->addWidget(EdTVW = ReadOnlyEdit(GExtraInfo, "EdTVW"), 3, 1);
  g->addWidget(EdTNVW = ReadOnlyEdit(GExtraInfo, "EdTNVW"), 3, 2);
  g->addWidget(edtValue = ReadOnlyEdit(GExtraInfo, "edtValue", "0"), 4, 1);
  GExtraInfo->setEnabled(false);
  l->addWidget(GExtraInfo, 5, 0, 1, 2);
  pnlSettings->adjustSize();
  pnlSettings->move(2, 22);
  pnlSettings->hide();

  // OK and Cancel share one handler, which tells them apart by the sender.
  connect(cmdApplica, &QPushButton::clicked, this,
          [this] { guarded(ClassName() + ".cmdApplicaClick", [&] { cmdApplicaClick(cmdApplica); }); });
  connect(cmdCancel, &QPushButton::clicked, this,
          [this] { guarded(ClassName() + ".cmdApplicaClick", [&] { cmdApplicaClick(cmdCancel); }); });
  connect(cmdExport, &QPushButton::clicked, this, [this] { guarded(ClassName() + ".cmdExportClick", [&] { cmdExportClick(); }); });
}

// The button stays 2 pixels from the left and bottom edges. Its y is clamped to 0 when the chart
// is shorter than the button. The same move runs on the chart's own resize in eventFilter.
void TfraGIstOverShooting::resizeEvent(QResizeEvent* event) {
  TfraGBase::resizeEvent(event);
  cmdExtraLog->move(2, std::max(0, G->height() - cmdExtraLog->height() - 2));
}

bool TfraGIstOverShooting::eventFilter(QObject* watched, QEvent* event) {
  if (watched == G && event->type() == QEvent::Resize)
    cmdExtraLog->move(2, std::max(0, G->height() - cmdExtraLog->height() - 2));
  // A click on ">" toggles the panel. Returning true keeps the release from going further.
  if (watched == ImgShowPanel && event->type() == QEvent::MouseButtonRelease) {
    guarded(ClassName() + ".ImgShowPanelClick", [&] { ToggleSettingsPanel(); });
    return true;
  }
  return TfraGBase::eventFilter(watched, event);
}

// ---- view settings ----

void TfraGIstOverShooting::ApplyViewSettings() {
  // Each pass clears the chart and resets Compression to the default, while UpDown1 keeps its
  // value until the next OK.
  TfraGBase::ApplyViewSettings();
  SetTitleColor(Azure);
  for (const TColumnAxes& a : Axes) a.Key->setLabelColor(Azure);
  ClearChart();
  Compression = DefaultCompression;
  // The right button reads the classes; the window's menu opens by itself only while
  // the pop-up switch is on.
  G->SetAutoPopup(!ImgTrendSI->isHidden());
  ImgShowPanel->show();
}

// The palette is set on every toggle. Visibility flips, and a shown panel is raised above the
// chart's other children.
void TfraGIstOverShooting::ToggleSettingsPanel() {
  pnlSettings->setAutoFillBackground(true);
  QPalette p = pnlSettings->palette();
  p.setColor(QPalette::Window, Qt::white);
  p.setColor(QPalette::WindowText, Qt::black);
  pnlSettings->setPalette(p);
  pnlSettings->setVisible(pnlSettings->isHidden());
  if (pnlSettings->isVisible()) pnlSettings->raise();
}

void TfraGIstOverShooting::Rescale() {
  // Redrawing sets the axis ranges again from the class bounds and maxima.
  SetAxesAutomatic(false);
  volumeAxesAutomatic_ = false;
  DrawOvershootDistribution();
}

// ---- load ----

void TfraGIstOverShooting::LoadHistory(const TRecSymbol& Symbol) {
  TfraGBase::LoadHistory(Symbol);
  if (!GraphRec.Info.PeakMonitor.Confirmed) SetColorScheme(1);
  // The reader takes trades only, in data order. DetailMode is reset so that a new load shows all
  // its days. If the reader fails to start, HistoryFailed reports it and the loading text is not
  // shown.
  HistoryRequest r = BaseHistoryRequest(HistoryFilter::TradesOnly);
  r.order = HistoryOrder::Data;
  DetailMode = false;
  try {
    StartLineReader(r);
  } catch (const std::exception& e) {
    HistoryFailed(e.what());
    return;
  }
  SB->SetText(1, LoadingText);
}

// Each row only accumulates in Calc; nothing is drawn until SendDataDone.
void TfraGIstOverShooting::SendData(const TBlockRT& row) {
  guarded("TfraGIstOverShooting.SendData", [&] { Calc->AddOverShootTick(row); });
}

void TfraGIstOverShooting::SendDataDone() {
  guarded("TfraGIstOverShooting.SendDataDone", [&] {
    UpdateOvershootDays();
    // A DaysHigh of -1 means no day was loaded: the status shows the no-trades text and the chart
    // is not redrawn.
    SB->SetText(1, DaysHigh >= 0 ? "" : NoTradesText(startDate_, endDate_));
    if (DaysHigh >= 0) DrawOvershootDistribution();
    EnableOfflinePanel(false);
  });
}

void TfraGIstOverShooting::SendDataError(const std::string& text) { HistoryFailed(text); }

std::string TfraGIstOverShooting::NoTradesText(DateTime From, DateTime To) {
  return "Nessun trade dal " + FormatDateTime("dd/mm/yyyy", From) + " al " + FormatDateTime("dd/mm/yyyy", To) +
         ": scegliere altre date con \"Nuovo Grafico\"";
}

void TfraGIstOverShooting::UpdateOvershootDays() {
  // DaysHigh is the last day's index: three days give 2, and none gives -1, which also hides the
  // panel's picture. FirstDay and LastDay come from the front and back of the days, and the
  // pickers are set to them.
  DaysHigh = static_cast<int>(Calc->OverShootDays.size()) - 1;
  ImgShowPanel->setVisible(DaysHigh >= 0);
  if (DaysHigh < 0) return;
  FirstDay = Calc->OverShootDays.front().Day;
  LastDay = Calc->OverShootDays[static_cast<std::size_t>(DaysHigh)].Day;
  DtFrom->setDate(PickerDate(FirstDay));
  DTTo->setDate(PickerDate(LastDay));
}

// ---- the distribution ----

void TfraGIstOverShooting::DrawOvershootDistribution() {
  // The title always shows the whole loaded span; detail mode appends its own span.
  std::string title = "Istogramma Overshooting dal " + FormatDateTime(FmtDate, FirstDay) + " al " +
                      FormatDateTime(FmtDate, LastDay);
  if (DetailMode)
    title += " - Dettaglio  dal " + FormatDateTime(FmtDate, DetailFrom) + " al " + FormatDateTime(FmtDate, DetailTo);
  G->Title()->setText(QString::fromStdString(title));

  TOvershootClassInput in;
  in.K = Compression;
  in.Detail = DetailMode;
  in.DetailFrom = DetailFrom;
  in.DetailTo = DetailTo;
  in.Decimals = decimals_;
  TOvershootClassResult r = BuildOvershootClasses(Calc->OverShootDays, in);
  ClassArrays = std::move(r.Classes);
  TotVW = r.TotVW;
  TotNVW = r.TotNVW;

  // Auto repaint is off while the series are refilled, then a single Repaint follows.
  G->SetAutoRepaint(false);
  SerieVW->data()->clear();
  SerieNVW->data()->clear();
  ClassLabels.clear();
  // Without bars the series stay empty and the axis ranges keep their previous values.
  if (r.HasBars) {
    const auto n = ClassArrays.Bounds.size();
    QVector<double> keys(static_cast<qsizetype>(n)), vw(static_cast<qsizetype>(n)), nvw(static_cast<qsizetype>(n));
    ClassLabels.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      keys[static_cast<qsizetype>(i)] = ClassArrays.Bounds[i];
      vw[static_cast<qsizetype>(i)] = ClassArrays.VW[i];
      nvw[static_cast<qsizetype>(i)] = ClassArrays.NVW[i];
      ClassLabels.push_back(calcfmt::FormatFloat("0.##", ClassArrays.Bounds[i]));
    }
    // Each class at the height of its upper bound, a quarter of the class width thick.
    const double width = (ClassArrays.Bounds[n / 2 + 1] - ClassArrays.Bounds[n / 2]) * 0.25;
    for (QCPBars* b : {SerieVW, SerieNVW}) b->setWidth(width);
    // Bounds 0 and 1 may be out of order (0.99 times the first): the data are sorted.
    SerieVW->setData(keys, vw, false);
    SerieNVW->setData(keys, nvw, false);
    // Both price axes span the first to the last bound, so the rows line up. Each volume axis ends
    // 5% above its column's maximum: 200 gives 210, and an all-zero column gets 0..1.
    for (const TColumnAxes& a : Axes) a.Value->setRange(ClassArrays.Bounds.front(), ClassArrays.Bounds.back());
    const double maxVW = *std::max_element(ClassArrays.VW.begin(), ClassArrays.VW.end());
    const double maxNVW = *std::max_element(ClassArrays.NVW.begin(), ClassArrays.NVW.end());
    Axes[0].Key->setRange(0, maxVW > 0 ? maxVW * 1.05 : 1);
    Axes[1].Key->setRange(0, maxNVW > 0 ? maxNVW * 1.05 : 1);
  }
  G->Repaint();
}

// Returns the box only while it is shown.
QMessageBox* TfraGIstOverShooting::OpenMessage() const { return message_ && message_->isVisible() ? message_.data() : nullptr; }

void TfraGIstOverShooting::cmdApplicaClick(QObject* Sender) {
  // Cancel only hides the panel; the chart and its settings stay as they are.
  if (Sender == cmdCancel) {
    pnlSettings->hide();
    return;
  }
  Compression = UpDown1->value();
  const DateTime from = FromPickerDate(DtFrom->date());
  const DateTime to = FromPickerDate(DTTo->date());
  bool holdsDay = false;
  // holdsDay becomes true as soon as any loaded day falls within from..to.
  for (const TOverShootArray& d : Calc->OverShootDays) holdsDay = holdsDay || (d.Day >= from && d.Day <= to);
  // A range holding no loaded day has nothing to draw.
  if (DaysHigh < 0 || to > LastDay || from > to || from < FirstDay || !holdsDay) {
    OpenMessageBox(this, message_, QMessageBox::Warning, RangeRefused, QMessageBox::Ok);
    return;
  }
  // Choosing exactly the loaded span clears detail mode. With days loaded from the 1st to the
  // 20th, 1st–20th shows everything and 5th–20th is a detail.
  DetailMode = !(from == FirstDay && to == LastDay);
  if (DetailMode) {
    DetailFrom = from;
    DetailTo = to;
  }
  ClearChart();
  DrawOvershootDistribution();
}

void TfraGIstOverShooting::ShowExtraInfo(double v) {
  const TArrToGraph& a = ClassArrays;
  const int K = static_cast<int>(a.Bounds.size()) - 1;
  const int h = K / 2;
  auto at = [](const std::vector<double>& x, int i) { return x[static_cast<std::size_t>(i)]; };
  auto set = [](QLineEdit* e, const std::string& t) { e->setText(QString::fromStdString(t)); };
  if (K >= 2 && v < 0) {
    for (int p = 1; p <= h; ++p) {
      if (!(at(a.Bounds, p - 1) <= v && v < at(a.Bounds, p))) continue;
      set(edTNPerc, calcfmt::FormatFloat("0.00", at(a.VWPercNeg, p - 1)));
      set(edNegPerc, calcfmt::FormatFloat("0.00", at(a.NVWPercNeg, p - 1)));
      set(EdNTicks, WholeText(at(a.VW, p - 1)));
      for (QLineEdit* e : {edTPPerc, edPosPerc, EdPTicks}) set(e, "0");
      break;
    }
  } else if (K >= 2 && v > 0) {
    for (int p = h + 1; p <= K - 1; ++p) {
      if (!(at(a.Bounds, p - 1) < v && v <= at(a.Bounds, p))) continue;
      for (QLineEdit* e : {edTNPerc, edNegPerc, EdNTicks}) set(e, "0");
      set(edTPPerc, calcfmt::FormatFloat("0.00", at(a.VWPercPos, p - 1)));
      set(edPosPerc, calcfmt::FormatFloat("0.00", at(a.NVWPercPos, p - 1)));
      set(EdPTicks, WholeText(at(a.VW, p - 1)));
      break;
    }
  }
  set(EdTVW, WholeText(TotVW));
  set(EdTNVW, WholeText(TotNVW));
}

// ---- mouse ----

void TfraGIstOverShooting::PlaceCursors(const QPointF& pos, bool activate) {
  // Only points inside the first column's rect count, and a negative volume is ignored. ChartTool6
  // is placed at the same volume in the second column's pixels, at the same height.
  const TColumnAxes& a = Axes[0];
  if (!a.Rect->rect().contains(pos.toPoint())) return;
  const double x = a.Key->pixelToCoord(pos.x());
  const double y = a.Value->pixelToCoord(pos.y());
  if (x < 0) return;
  if (activate) {
    ChartTool1->SetActive(true);
    ChartTool6->SetActive(true);
  }
  ChartTool1->MoveTo(pos);
  ChartTool6->MoveTo(QPointF(Axes[1].Key->coordToPixel(x), pos.y()));
  // With the panel open, the value under the cursor is shown and, rounded to decimals_, picks the
  // class for the extra figures.
  if (pnlSettings->isVisible()) {
    edtValue->setText(QString::fromStdString(calcfmt::FormatFloat(priceFormat_, y)));
    ShowExtraInfo(Rounded(y, decimals_));
  }
}

void TfraGIstOverShooting::GMouseDown(QMouseEvent* e) {
  // The left button is ignored; any other button shows the cursors.
  if (e->button() == Qt::LeftButton) return;
  clickedObject_ = G;
  PlaceCursors(e->position(), true);
}

void TfraGIstOverShooting::GMouseMove(QMouseEvent* e) { PlaceCursors(e->position(), false); }

void TfraGIstOverShooting::GMouseUp(QMouseEvent*) {
  ChartTool1->SetActive(false);
  ChartTool6->SetActive(false);
  clickedObject_ = nullptr;
}

// ---- files ----

std::optional<std::filesystem::path> TfraGIstOverShooting::ExportFile() const {
  // No loaded day means no file. The name joins CodDB, the first day, "_A_" and the last day,
  // inside the download directory.
  if (Calc->OverShootDays.empty()) return std::nullopt;
  return SafePathIn(Context().DownloadDir,
                    loadedSymbol_.CodDB + FormatDateTime("yyyymmdd", Calc->OverShootDays.front().Day) + "_A_" +
                        FormatDateTime("yyyymmdd", Calc->OverShootDays.back().Day) + ".txt");
}

std::string TfraGIstOverShooting::ExportText() const {
  std::string text;
  for (const TOverShootArray& d : Calc->OverShootDays) {
    // One line per point, day|time|volume|value, ending in CR LF. Each day stops at the shortest
    // of its three arrays.
    const std::string day = Number(d.Day) + "|";
    const std::size_t n = std::min({d.Times.size(), d.Volumes.size(), d.Values.size()});
    for (std::size_t j = 0; j < n; ++j)
      text += day + Number(d.Times[j]) + "|" + Number(d.Volumes[j]) + "|" + Number(d.Values[j]) + "\r\n";
  }
  return text;
}

// A timestamp down to milliseconds keeps successive logs apart.
std::filesystem::path TfraGIstOverShooting::ExtraLogFile() const {
  // The code made safe; the fixed part keeps its blank.
  return std::filesystem::path(Context().DownloadDir) /
         (SafeFileName(loadedSymbol_.CodDB) + FormatDateTime("yyyymmdd_hhnnsszzz", Now()) + " IstOverShootingExtraInfo.txt");
}

// Only the last loaded day is written, and points whose time of day falls outside the session are
// skipped. The value comes from that day's Values while the index is within it, else price minus
// PointMM. A negative PointCount writes nothing.
std::string TfraGIstOverShooting::ExtraLogText() const {
  const TCalcClass& e = *Calc;
  if (e.OverShootDays.empty()) return {};
  const TOverShootArray& day = e.OverShootDays.back();
  const DateTime start = TimeOf(e.SessionStart), end = TimeOf(e.SessionEnd);
  std::string text;
  const auto n = static_cast<std::size_t>(std::max(0, e.PointCount));
  for (std::size_t p = 0; p < n && p < e.PointTime.size(); ++p) {
    const DateTime tod = TimeOf(e.PointTime[p]);
    if (tod < start || tod > end) continue;
    const double value = p < day.Values.size() ? day.Values[p] : e.PointPrice[p] - e.PointMM[p];
    text += Cat(" ", FormatDateTime("hh:nn:ss", e.PointTime[p]), "   ", Number(e.PointPrice[p]), "   ",
                std::to_string(e.ArTotVolume[p]), "   ", Number(value), "   ", Number(e.PointMM[p]), "\r\n");
  }
  return text;
}

// The button is disabled only during the write. A failure is thrown after it is enabled again.
void TfraGIstOverShooting::cmdExportClick() {
  const std::optional<std::filesystem::path> path = ExportFile();
  if (!path) return;  // no loaded day
  cmdExport->setEnabled(false);
  const bool ok = WriteFileAtomic(*path, ExportText());
  cmdExport->setEnabled(true);
  if (!ok) throw std::runtime_error("scrittura fallita: " + path->string());
}

void TfraGIstOverShooting::cmdExtraLogClick() {
  const std::filesystem::path path = ExtraLogFile();
  // The path must lie under the download directory, otherwise nothing is written.
  if (!IsStrictlyBelow(path, Context().DownloadDir)) throw std::runtime_error("percorso non valido: " + path.string());
  cmdExtraLog->setEnabled(false);
  const bool ok = WriteFileAtomic(path, ExtraLogText());
  cmdExtraLog->setEnabled(true);
  if (!ok) throw std::runtime_error("scrittura fallita: " + path.string());
}

}  // namespace qv
