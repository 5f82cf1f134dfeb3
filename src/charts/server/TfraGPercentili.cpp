#include "TfraGPercentili.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "EngineFormat.h"
#include "PaneStyle.h"
#include "ServerLines.h"
#include "ServerViewParts.h"
#include "TArrayLine.h"
#include "TBarSeries.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TColouredLine.h"
#include "TFrameStatusBar.h"
#include "THorizontalLineTool.h"
#include "TNumberTicker.h"
#include "TServerDownload.h"
#include "TTrendLineTool.h"
#include "app/Globals.h"
#include "util/DateTimeSerial.h"
#include "util/SafeNames.h"
#include "util/Trace.h"

namespace qv {

namespace {

constexpr const char* PercentiliTrace = "TfraGPercentili.LoadDataFromServer";
constexpr TColor SeriesColours[TfraGPercentili::SeriesCount] = {clLime, clWhite, 0xFFFF80, 0xFF80FF, clYellow, clRed};
constexpr int TrackGraphWidth = 20;

// A point's label: its day and time, nothing for a line that gave no point.
std::string DayTimeLabel(double t) { return std::isnan(t) ? std::string() : FormatDateTime(FmtDayTime, t); }

}  // namespace

TfraGPercentili::TfraGPercentili(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGBarTools(owner, style, context), download_(new TServerDownload(this, PercentiliTrace, Context().DownloadDir)) {
  setObjectName("fraGPercentili");
  const TValueStrip strip = BuildValueStrip(*this, [this] { BitBtn1Click(); });
  pnlAdditionalInformations = strip.pnlAdditionalInformations;
  pnlPercentili = strip.pnlPercentili;
  pnlbtnRefresh = strip.pnlbtnRefresh;
  BitBtn1 = strip.BitBtn1;
  stStale = strip.stStale;
  BuildStudies();
  TmrReloadChart = ConfigureReload(*this, *download_, PeriodMs, ServerLoadingText, strip.stStale);
  // MIN and GAP are read as each run starts; a box that holds no whole number ends the
  // run before anything is fetched, and the next run still comes one period later.
  download_->Files = [this] {
    std::string error;
    if (!ReadStudySettings(error)) {
      SB->SetText(1, std::string(ReadErrorText) + error);
      return std::vector<TServerFile>{};
    }
    return std::vector<TServerFile>{{PercentUrl(), PercentLocalName(), PercentVerdict(ReadingSettings())}};
  };
  // The file is read off the GUI thread with the study settings of the run's start.
  download_->Parser = [this]() -> TServerParse {
    const TPercentSettings settings = ReadingSettings();
    const std::filesystem::path local = DownloadPath(PercentLocalName());
    return [this, settings, local](const std::vector<TServerFileResult>& files, const std::atomic<bool>& cancelled) {
      if (files.empty()) return TServerShow();  // the study boxes ended the run
      std::error_code ec;
      if (!std::filesystem::exists(local, ec)) return TServerShow();  // nothing came, no copy
      auto reading = std::make_shared<TPercentReading>(ReadPercentFile(local, settings, PercentiliTrace, cancelled));
      return TServerShow([this, reading] { ShowReading(*reading); });
    };
  };
  download_->Fallback = [this] {
    if (!download_->LastFetchOk()) {
      WriteTrace("Unable do download " + PercentLocalName() + " from Server.");
      return;
    }
    // A copy with not one line to use: the drawing and the panels stay.
    std::error_code ec;
    std::filesystem::remove(DownloadPath(PercentLocalName()), ec);
    SB->SetText(1, std::string(ReadErrorText) + download_->LastError());
  };
  BuildChart();
  CreateBarToolControls();
  InitSBG();
  // The line-mode images go under the shared tools' row and colour images.
  const int below = TrendColourPanel()->geometry().bottom() + 3;
  for (QLabel* l : {ImgHideToolB, ImgShowToolB}) l->move(2, below);
  Panel14->move(16, below);
  std::string unused;
  ReadStudySettings(unused);
  SB->hide();  // the status texts are kept but not shown
  pnlPercentili->show();
}

TfraGPercentili::~TfraGPercentili() = default;

TPercentSettings TfraGPercentili::ReadingSettings() const {
  TPercentSettings settings;
  settings.StudiesEnabled = StudiesEnabled;
  settings.StudyMin = StudyMin;
  settings.StudyGap = StudyGap;
  settings.MaxLines = MaxLines;
  return settings;
}

void TfraGPercentili::BuildStudies() {
  pnlStudies = new QWidget(pnlAdditionalInformations);
  pnlStudies->setObjectName("pnlStudies");
  pnlStudies->setFixedWidth(245);
  PaintPanel(pnlStudies, Qt::black);
  auto* row = new QHBoxLayout(pnlStudies);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(4);
  auto label = [&](const char* name, const char* text) {
    auto* l = new QLabel(text, pnlStudies);
    l->setObjectName(name);
    PaintPanel(l, Qt::black);
    row->addWidget(l);
    return l;
  };
  auto edit = [&](const char* name) {
    auto* e = new QLineEdit("10", pnlStudies);
    e->setObjectName(name);
    e->setFixedWidth(40);
    e->installEventFilter(this);
    row->addWidget(e);
    return e;
  };
  lblMin = label("lblMin", "MIN:");
  edtMinute = edit("edtMinute");
  Label1 = label("Label1", "GAP:");
  edtValue = edit("edtValue");
  chkEnableStudies = new QCheckBox(pnlStudies);
  chkEnableStudies->setObjectName("chkEnableStudies");
  chkEnableStudies->setChecked(true);
  row->addWidget(chkEnableStudies);
  Label2 = label("Label2", "ENABLE");
  row->addStretch(1);
  auto* strip = static_cast<QBoxLayout*>(pnlAdditionalInformations->layout());
  strip->insertWidget(strip->indexOf(pnlbtnRefresh), pnlStudies);
  // The row under the strip that takes the study boxes in a narrow window.
  studiesRow_ = new QWidget(pnlAdditionalInformations->parentWidget());
  studiesRow_->setObjectName("pnlStudiesRow");
  studiesRow_->setFixedHeight(ValueStripHeight);
  PaintPanel(studiesRow_, Qt::black);
  auto* own = new QHBoxLayout(studiesRow_);
  own->setContentsMargins(0, 0, 0, 0);
  if (auto* area = qobject_cast<QBoxLayout*>(pnlAdditionalInformations->parentWidget()->layout()))
    area->insertWidget(area->indexOf(pnlAdditionalInformations) + 1, studiesRow_);
  studiesRow_->hide();
  pnlAdditionalInformations->installEventFilter(this);
}

void TfraGPercentili::PlaceStudies() {
  // The value panels keep the strip; where the study boxes leave them too little of it,
  // the boxes take a row of their own under it rather than hiding the last values.
  const QWidget* panels = pnlPercentili->findChild<QWidget*>("pnlPercentiliRow");
  const int needed = panels->sizeHint().width() + pnlStudies->width() + pnlbtnRefresh->width();
  const bool below = pnlAdditionalInformations->width() < needed;
  if (below == (pnlStudies->parentWidget() == studiesRow_)) return;
  auto* strip = static_cast<QBoxLayout*>(pnlAdditionalInformations->layout());
  if (below) {
    strip->removeWidget(pnlStudies);
    studiesRow_->layout()->addWidget(pnlStudies);
  } else {
    studiesRow_->layout()->removeWidget(pnlStudies);
    pnlStudies->setParent(pnlAdditionalInformations);
    strip->insertWidget(strip->indexOf(pnlbtnRefresh), pnlStudies);
  }
  pnlStudies->show();
  studiesRow_->setVisible(below);
}

void TfraGPercentili::BuildChart() {
  G->setBackground(Qt::black);
  G->legend->setVisible(false);
  G->setInteractions(QCP::Interactions());
  G->Tag = 10000;
  // Two panes in one column with an empty row between them; TrackGraph moves the split.
  PriceRect = G->axisRect();
  G->plotLayout()->take(PriceRect);
  G->plotLayout()->simplify();
  panes_ = new QCPLayoutGrid;
  G->plotLayout()->addElement(0, 0, panes_);
  G->plotLayout()->setMargins(QMargins(0, 0, TrackGraphWidth, 0));
  LowerRect = new QCPAxisRect(G);
  panes_->addElement(0, 0, PriceRect);
  panes_->addElement(1, 0, new QCPLayoutElement(G));
  panes_->addElement(2, 0, LowerRect);
  panes_->setRowSpacing(0);
  auto* aligned = new QCPMarginGroup(G);
  for (QCPAxisRect* r : {PriceRect, LowerRect}) {
    r->setBackground(Qt::black);
    r->setMarginGroup(QCP::msLeft | QCP::msRight, aligned);
    for (QCPAxis* a : r->axes()) {
      WhiteAxisLines(a);
      a->grid()->setVisible(false);
      a->setVisible(false);
    }
  }
  AxBottom = PriceRect->axis(QCPAxis::atBottom);
  AxTop = PriceRect->axis(QCPAxis::atTop);
  AxRight = PriceRect->axis(QCPAxis::atRight);
  AxLeft = LowerRect->axis(QCPAxis::atLeft);
  PercentileAxis = LowerRect->axis(QCPAxis::atRight);
  QCPAxis* lowerBottom = LowerRect->axis(QCPAxis::atBottom);
  // The point labels show under the lower pane; its axis follows the points' axis.
  ticker_ = new TBarTimeTicker(&labelTimes_, DayTimeLabel);
  const QSharedPointer<QCPAxisTicker> labels(ticker_);
  AxBottom->setTicker(labels);
  lowerBottom->setTicker(labels);
  lowerBottom->setVisible(true);
  connect(AxBottom, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), lowerBottom,
          qOverload<const QCPRange&>(&QCPAxis::setRange));
  for (QCPAxis* a : {AxRight, PercentileAxis}) {
    a->setVisible(true);
    a->setTicks(true);
    a->setTickLabels(true);
  }
  AxRight->setTicker(QSharedPointer<TNumberTicker>::create(4));
  AxLeft->setVisible(true);
  AxLeft->setBasePen(Qt::NoPen);
  AxLeft->setTickLabelColor(Qt::red);
  PercentileAxis->setRange(0, 100);
  AxBottom->setRange(0, 1);
  AxRight->setRange(0, 1);

  const std::array<const char*, SeriesCount> names = {"Series1", "SpezzataRossa", "SpezzataBlue",
                                                      "SpezzataGialla", "Series2", "Series3"};
  for (int i = 0; i < SeriesCount; ++i) {
    QCPAxis* key = i == 0 ? AxBottom : lowerBottom;
    QCPAxis* value = i == 0 ? AxRight : i == 5 ? AxLeft : PercentileAxis;
    auto* s = new TColouredLine(key, value);
    s->setName(SeriesTitles[static_cast<std::size_t>(i)]);
    s->setObjectName(names[static_cast<std::size_t>(i)]);
    s->setPen(QPen(BgrColour(SeriesColours[i]), i == 5 ? 2 : 1));
    s->setAntialiased(false);  // plain lines in the exact series and mark colours
    Series[static_cast<std::size_t>(i)] = s;
  }
  Series1 = Series[0];
  SpezzataRossa = Series[1];
  SpezzataBlue = Series[2];
  SpezzataGialla = Series[3];
  Series2 = Series[4];
  Series3 = Series[5];
  Series2->setVisible(false);

  CreateColourTools();
  // The fixed reference lines follow the layer's tools 5 .. 17.
  auto reference = [this](QCPAxis* axis, double value, TColor colour, Qt::PenStyle style) {
    auto* t = new THorizontalLineTool(*G, axis);
    t->SetValue(value);
    t->SetPen(QPen(BgrColour(colour), 1, style));
    t->SetActive(true);
    G->AddTool(t);
    return t;
  };
  ChartTool18 = reference(AxLeft, 27, 0xAAAAAA, Qt::DotLine);
  ChartTool19 = reference(PercentileAxis, 100, clSilver, Qt::DotLine);
  ChartTool20 = reference(PercentileAxis, 100, 0xAAAAAA, Qt::DotLine);
  ChartTool21 = reference(PercentileAxis, 100, 0xAAAAAA, Qt::DotLine);
  ChartTool22 = reference(PercentileAxis, 100, 0xAAAAAA, Qt::DashDotDotLine);
  ChartTool23 = reference(PercentileAxis, 100, clSilver, Qt::DotLine);

  TrackGraph = new QSlider(Qt::Vertical, G);
  TrackGraph->setObjectName("TrackGraph");
  TrackGraph->setRange(0, 100);
  TrackGraph->setInvertedAppearance(true);  // 0 at the top, as the panes count
  TrackGraph->setValue(50);
  connect(TrackGraph, &QSlider::valueChanged, this,
          [this] { guarded("TfraGPercentili.TrackGraphChange", [&] { TrackGraphChange(); }); });
  G->installEventFilter(this);
  TrackGraphChange();
}

bool TfraGPercentili::eventFilter(QObject* watched, QEvent* event) {
  // The chart and the study boxes are watched for these events only; the base frame's
  // image clicks are not theirs.
  if (watched == G) {
    if (event->type() == QEvent::Resize) PlaceTrackGraph();
    return false;
  }
  if (watched == pnlAdditionalInformations) {
    if (event->type() == QEvent::Resize) guarded("TfraGPercentili.PlaceStudies", [&] { PlaceStudies(); });
    return false;
  }
  if (watched == edtMinute || watched == edtValue) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Only keys that type a character reach the filter, as in a plain edit.
    if (key->text().isEmpty() || key->key() == Qt::Key_Delete) return false;
    char c = key->text().at(0).unicode() < 128 ? static_cast<char>(key->text().at(0).unicode()) : '\x7f';
    edtMinuteKeyPress(watched, c);
    return c == 0;
  }
  return TfraGBarTools::eventFilter(watched, event);
}

void TfraGPercentili::PlaceTrackGraph() {
  TrackGraph->setGeometry(G->width() - TrackGraphWidth, 0, TrackGraphWidth, G->height());
  // About one time label per 160 pixels: "dd/mm hh.nn" labels never run into each other.
  ticker_->setTickCount(std::clamp(G->width() / 160, 1, 8));
}

void TfraGPercentili::TrackGraphChange() {
  priceEnd_ = TrackGraph->value() - 2;
  const double top = std::clamp(PriceEndPercent(), 0, 100);
  const double start = std::clamp(LowerStartPercent(), 0, 100);
  constexpr double Least = 0.001;  // a pane pushed out of view keeps a sliver
  panes_->setRowStretchFactors({std::max(top, Least), std::max(start - top, Least), std::max(100 - start, Least)});
  if (G->AutoRepaint()) G->replot();
}

void TfraGPercentili::edtMinuteKeyPress(QObject*, char& Key) {
  if (Key != '\b' && (Key < '0' || Key > '9')) Key = 0;
}

bool TfraGPercentili::ReadStudySettings(std::string& error) {
  try {
    StudiesEnabled = chkEnableStudies->isChecked();
    StudyMin = WholeNumber(edtMinute->text().toStdString());
    StudyGap = WholeNumber(edtValue->text().toStdString());
    StudyPriceColor = 0x00FFFF;
    StudyPercentileColor = 0xFFFF00;
    StudyAccColor = 0x00FFFF;
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

std::string TfraGPercentili::PercentUrl() const {
  return ServerFileUrl(Profile().BaseUrl + "Analisi1minuto/", SymbolCode() + "_acc30.txt");
}

std::string TfraGPercentili::PercentLocalName() const { return SafeFileName(SymbolCode() + "_acc30.txt"); }

void TfraGPercentili::LoadHistory(const TRecSymbol& Symbol) {
  TfraGBase::LoadHistory(Symbol);
  SetNextTrendColor(TrendWhite);
  SetSymbolCode(Symbol.CodDB);
  BuildValuePanels();
  LoadDataFromServer();  // the step arms the 60 s timer at the end of the run
  AxLeft->setTickLabelColor(Qt::red);
}

void TfraGPercentili::BuildValuePanels() {
  if (ValuePanels[0]) return;  // once per frame; later runs change the captions only
  const std::vector<QLabel*> built = qv::BuildValuePanels(
      pnlPercentili, PanelCount,
      [](int n) { return n >= 5 ? QColor(Qt::white) : BgrColour(SeriesColours[n]); },
      [](int n) { return n >= 5 ? 70 : n == 0 ? 50 : 30; });
  std::copy(built.begin(), built.end(), ValuePanels.begin());
}

void TfraGPercentili::LoadDataFromServer() {
  DropDotsFromCode();
  download_->Refresh();
}

void TfraGPercentili::TmrReloadChartTimer() { LoadDataFromServer(); }

// The server names its files after the code without its dots.
void TfraGPercentili::DropDotsFromCode() {
  std::string code = SymbolCode();
  std::erase(code, '.');
  SetSymbolCode(code);
}

void TfraGPercentili::BitBtn1Click() {
  // Loads now and leaves the reload timer's countdown as it is.
  DropDotsFromCode();
  download_->RunNow();
}

void TfraGPercentili::ShowReading(const TPercentReading& reading) {
  // An empty copy (the step refuses an empty answer, so only one left from before) is no
  // reading: the drawing and the "loading" status stay.
  if (reading.LineCount == 0) return;
  // The copy read stays: the last good one, which a window opened while the server fails
  // shows, and the one the next answer is judged against (a file cut at a line end is the
  // beginning of it).
  ClearChart();
  for (int k = 0; k < SeriesCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    QVector<QCPGraphData> points(static_cast<qsizetype>(reading.Keys[i].size()));
    for (std::size_t p = 0; p < reading.Keys[i].size(); ++p)
      points[static_cast<qsizetype>(p)] = QCPGraphData(reading.Keys[i][p], reading.Values[i][p]);
    Series[i]->data()->set(points, true);
  }
  labelTimes_ = reading.LabelTimes;
  for (int p : reading.Marks) {
    Series1->SetPointColour(p, StudyPriceColor);
    SpezzataGialla->SetPointColour(p, StudyPercentileColor);
    Series3->SetPointColour(p, StudyAccColor);
  }
  if (ValuePanels[0]) {
    for (int j = 0; j < reading.PanelsSet; ++j)
      SetValuePanelText(ValuePanels[static_cast<std::size_t>(j)],
                        QString::fromStdString(reading.Panels[static_cast<std::size_t>(j)]));
    if (reading.PanelsSet == PanelCount) PaintPanel(ValuePanels[5], Qt::black, QColor(255, 0, 0));
    PlaceStudies();  // wider values may need the strip's whole row
  }
  if (!reading.Error.empty()) {
    SB->SetText(1, std::string(ReadErrorText) + reading.Error);
    return;
  }
  if (Locked()) {
    SetViewWindow(ScrollBar()->value(), false);
  } else {
    UpdateScrollBar(reading.LineCount);
    SetViewWindow(reading.LineCount, true);
  }
  SB->SetText(1, DataOkText);
}

// The range a value axis takes for the positions read: the seeds and, for each j of the
// scan range up to the series' end, the value at j - 1. Positions the series does not
// have are not read; nothing read, no range.
static std::optional<QCPRange> FittedRange(const TColouredLine& s, int seedHigh, int seedLow, int from, int to) {
  const int n = s.Count();
  std::optional<QCPRange> r;
  auto take = [&](int p) {
    if (p < 0 || p >= n) return;
    const double v = s.ValueAt(p);
    r = r ? QCPRange(std::min(r->lower, v), std::max(r->upper, v)) : QCPRange(v, v);
  };
  take(seedHigh);
  take(seedLow);
  if (s.visible())
    for (int j = std::max(from, 1); j <= to && j <= n - 1; ++j) take(j - 1);
  if (r) {
    r->upper += std::fabs(r->upper) * AxisMarginPerMille / 1000;
    r->lower -= std::fabs(r->lower) * AxisMarginPerMille / 1000;
  }
  return r;
}

void TfraGPercentili::FitAxis(QCPAxis* axis, const TColouredLine* series, int seedHigh, int seedLow, int from, int to,
                              bool viewWindow, bool force) {
  const std::optional<QCPRange> r = FittedRange(*series, seedHigh, seedLow, from, to);
  if (!r) return;
  const QCPRange now = axis->range();
  bool apply = false;
  if (axis == AxRight)
    apply = viewWindow ? (r->upper > now.upper || r->lower < now.lower || force) && r->lower > 0 && r->upper > 0 : true;
  else
    apply = r->upper != now.upper || r->lower != now.lower || force;
  if (apply) axis->setRange(*r);
}

void TfraGPercentili::SetViewWindow(std::int32_t LastIndex, bool Force) {
  const std::int32_t first = visibleCount_ < LastIndex ? LastIndex - visibleCount_ - 1 : -1;
  AxBottom->setRange(first, LastIndex);
  AxTop->setRange(first, LastIndex);
  FitAxis(AxRight, Series1, first + 1, first + 1, first + 1, LastIndex - 1, true, Force);
  FitAxis(AxLeft, Series3, first + 1, first + 1, first + 1, LastIndex - 1, true, Force);
  if (G->AutoRepaint()) G->replot();
}

void TfraGPercentili::Rescale() {
  TfraGBarTools::Rescale();
  SetVisiblePoints();
}

void TfraGPercentili::SetVisiblePoints() {
  const int n = Series1->Count();
  if (n == 0) return;
  const int first = G->Tag < n - 1 ? (n - 1) - G->Tag : 0;
  const int last = n - 2;
  // With one or two points first and last meet or cross: the axis keeps one unit.
  AxBottom->setRange(std::min(first, last), std::max(last, std::min(first, last) + 1));
  FitAxis(AxRight, Series1, last, first, first, last, false, false);
  FitAxis(AxLeft, Series3, last, first, first, last, false, false);
  if (G->AutoRepaint()) G->replot();
}

std::string TfraGPercentili::PointLabel(std::int32_t I) const {
  if (I < 0 || static_cast<std::size_t>(I) >= labelTimes_.size()) return {};
  return DayTimeLabel(labelTimes_[static_cast<std::size_t>(I)]);
}

QCPAbstractPlottable* TfraGPercentili::MouseSeries() const { return SpezzataGialla; }

const QCPAbstractPlottable* TfraGPercentili::LevelSeries() const { return Series1; }

std::int32_t TfraGPercentili::LastPointIndex() {
  return Series1->Count() > 0 ? static_cast<std::int32_t>(Series1->KeyAt(Series1->Count() - 1)) : -1;
}

std::string TfraGPercentili::CursorReadout(double X, double Y) const {
  if (cursorOff_) return {};
  return PointLabel(static_cast<std::int32_t>(std::trunc(X))) + " - " + calcfmt::FormatFloat(priceFormat_, Y);
}

void TfraGPercentili::SaveTrendLines() {
  // A label carries day, month and time; the year is taken as the current one.
  const int year = DecodeDateTime(Now()).year;
  trendLines_.clear();
  for (int i = 0; i < ChartTool2->Count(); ++i) {
    const QPointF a = ChartTool2->Start(i), b = ChartTool2->End(i);
    if (a.x() == b.x()) continue;  // no slope to keep
    TTrendLineItem item;
    item.y0 = a.y();
    const std::string label = PointLabel(static_cast<std::int32_t>(std::trunc(a.x())));
    const std::size_t blank = label.find(' ');
    const std::optional<DateTime> when =
        blank == std::string::npos
            ? std::nullopt
            : ParseDateTime(label.substr(0, blank) + "/" + std::to_string(year) + label.substr(blank));
    if (when) {
      item.date = *when;
      item.incli = (a.y() - b.y()) / (a.x() - b.x());
    }
    trendLines_.push_back(item);
  }
}

}  // namespace qv
