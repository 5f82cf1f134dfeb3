/*
 * Draws the daily percentage synoptic from the engine's aligned store. BuildSeries lays out one
 * graph per listed title on the right axis, one benchmark graph on the left axis, and then one
 * marker graph for each of these. CompleteLoad draws them once AlignPercDaily succeeds. Line(i),
 * BenchmarkSeries and every marker index rest on that layout, so BuildSeries must run before a
 * drawing. Two header pictures open the ranking and the statistic table through eventFilter.
 */
#include "TfraGDailyPercSinottico.h"

#include <QEvent>
#include <QLabel>

#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TFrameStatusBar.h"
#include "TNumberTicker.h"
#include "PaneStyle.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Maps the profile colour 0xFF000011 to Qt's grey; every other value goes through BgrColour.
QColor LineQColor(TColor c) { return c == 0xFF000011 ? QColor(Qt::gray) : BgrColour(c); }

}  // namespace

TfraGDailyPercSinottico::TfraGDailyPercSinottico(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGDailyComparison(owner, style, context) {
  setObjectName("fraGDailyPercSinottico");
  // Tag 7 and the push into PeriodImages let the shared period handler treat this picture as the
  // eighth period button.
  Image13 = HeaderImage("Image13", "AP", QColor(0x80, 0xFF, 0x80), true, 7);
  PeriodImages.push_back(Image13);
  Image14 = HeaderImage("Image14", "ST", QColor(0x80, 0xFF, 0xFF), true);
  // Graphs join the legend only through addToLegend in the drawing, so lines left empty stay out
  // of it.
  G->setAutoAddPlottableToLegend(false);
  G->legend->setVisible(true);
  G->legend->setBrush(Qt::NoBrush);
  G->legend->setBorderPen(Qt::NoPen);
  G->legend->setTextColor(Qt::white);
  // The lines' percentages on the right; the left axis carries the benchmark's closes
  // and shows only while a benchmark is drawn.
  ShowScale(G->yAxis2);
  G->yAxis2->setTicker(QSharedPointer<TNumberTicker>::create(2));
  G->yAxis->setTicker(QSharedPointer<TNumberTicker>::create());
  ShowScale(G->xAxis);
  ShowScale(G->yAxis);
  G->yAxis->setVisible(false);
  for (QCPAxis* a : {G->xAxis, G->yAxis, G->yAxis2}) {
    a->setBasePen(QPen(Qt::white));
    a->setTickPen(QPen(Qt::white));
    a->setSubTickPen(QPen(Qt::white));
    a->setTickLabelColor(Qt::white);
    a->grid()->setVisible(false);
  }
  G->yAxis->setBasePen(Qt::NoPen);
  QFont bold = G->yAxis->tickLabelFont();
  bold.setBold(true);
  G->yAxis->setTickLabelFont(bold);
}

TfraGDailyPercSinottico::~TfraGDailyPercSinottico() = default;

QCPAxis* TfraGDailyPercSinottico::ValueAxis() const { return G->yAxis2; }

QCPGraph* TfraGDailyPercSinottico::Line(int i) const { return qobject_cast<QCPGraph*>(G->plottable(i)); }

// Runs the shared double-click step first, then opens the chart editor.
void TfraGDailyPercSinottico::GDblClick(QObject* Sender) {
  TfraGDailyComparison::GDblClick(Sender);
  OpenChartEditor();
}

void TfraGDailyPercSinottico::ApplyViewSettings() {
  TfraGBase::ApplyViewSettings();
  // Puts back the default twenty colours and the short day format after the base applies its
  // settings.
  SeriesColours = DefaultColours;
  DateFormat = "dd/mm";
}

bool TfraGDailyPercSinottico::eventFilter(QObject* watched, QEvent* event) {
  // Only a release on the ranking or statistic picture is handled here, and it is consumed; every
  // other event goes to the shared filter.
  if (event->type() == QEvent::MouseButtonRelease && (watched == Image12 || watched == Image14)) {
    guarded("TfraGDailyPercSinottico.ImageClick", [&] {
      if (watched == Image12)
        Image12Click();
      else
        Image14Click();
    });
    return true;
  }
  return TfraGDailyComparison::eventFilter(watched, event);
}

void TfraGDailyPercSinottico::BuildSeries() {
  G->clearPlottables();
  for (TPointMarks& m : SeriesMarks) m.Clear();
  // Without a titles list no lines are made, but the benchmark graph and its marker are still
  // created.
  TitleCount = DailyInfo.Titles ? static_cast<int>(DailyInfo.Titles->size()) : 0;
  for (int i = 0; i < TitleCount; ++i) {
    auto* g = new QCPGraph(G->xAxis, G->yAxis2);
    g->setPen(QPen(LineQColor(LineColour(i))));
    g->setVisible(false);
  }
  auto* bench = new QCPGraph(G->xAxis, G->yAxis);
  bench->setPen(QPen(Qt::white, 1, Qt::DotLine));
  bench->setVisible(false);
  BenchmarkSeries = TitleCount;
  for (int i = 0; i <= TitleCount; ++i) {
    auto* g = new QCPGraph(G->xAxis, i < TitleCount ? G->yAxis2 : G->yAxis);
    const QColor c = i < TitleCount ? LineQColor(LineColour(i)) : QColor(Qt::white);
    g->setPen(QPen(c));
    g->setLineStyle(QCPGraph::lsNone);
    g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, c, c, 3));
    g->setVisible(false);
  }
  // One marks holder per plottable, so SeriesMarks can be indexed by plottable index.
  SeriesMarks.assign(static_cast<std::size_t>(G->plottableCount()), TPointMarks());
  // The legend lists the lines and the benchmark, in their colours, once they are titled.
  G->legend->clearItems();
}

void TfraGDailyPercSinottico::SetLegendMarks(bool On) {
  // Starts past the benchmark, so only the marker series' texts follow the legend button.
  for (std::size_t i = static_cast<std::size_t>(TitleCount) + 1; i < SeriesMarks.size(); ++i)
    SeriesMarks[i].SetVisible(On);
}

void TfraGDailyPercSinottico::ClearSeriesForLoad() {
  for (int i = 0; i < G->plottableCount(); ++i) {
    if (QCPGraph* g = Line(i)) g->data()->clear();
    G->plottable(i)->setVisible(false);
  }
  for (TPointMarks& m : SeriesMarks) m.Clear();
  Labels.clear();
  Ticker->SetLabels({});
  G->legend->clearItems();
  G->yAxis->setVisible(false);
}

void TfraGDailyPercSinottico::CompleteLoad() {
  // AlignPercDaily must succeed before anything is drawn; HistoryLoaded still runs when alignment
  // fails.
  if (Calc->AlignPercDaily()) guarded("TfraGDailyPercSinottico.DisegnaGraficoDaStorico", [&] { DisegnaGraficoDaStorico(); });
  HistoryLoaded();
  TmrReqToIB->stop();  // nothing live to wait for
  ProgBar->hide();
}

void TfraGDailyPercSinottico::DisegnaGraficoDaStorico() {
  G->setVisible(false);
  struct Show {
    TfraGDailyPercSinottico* f;
    // Runs on every exit from the drawing, including an exception, so the chart reappears and Busy
    // is cleared.
    ~Show() {
      f->Chart()->setVisible(true);
      f->Busy = false;
    }
  } show{this};
  const auto& entries = Entries();
  DataWindowNames = "Data\r\n";
  const int n = LastAligned();
  // Past 251 aligned days the labels switch to month/year: n = 251 means 252 days, which gives
  // "mm/yy".
  DateFormat = n + 1 > 251 ? "mm/yy" : "dd/mm";
  G->legend->clearItems();
  int line = 0;
  Labels.clear();
  for (const TPercDailySin& e : entries) {
    int target;
    if (e.IsBenchmark) {
      target = BenchmarkSeries;
    } else {
      // Entries with no line left are skipped, but the benchmark is still drawn because it has its
      // own graph.
      if (line >= TitleCount) continue;  // more entries than lines: an edited profile
      target = line++;
    }
    QCPGraph* g = Line(target);
    g->setName(QString::fromStdString(e.Code));
    DataWindowNames += e.Code + "\r\n";
    const std::vector<double>& values = e.IsBenchmark ? e.AlignedCloses : e.PercChange;
    for (std::size_t k = 0; k < values.size(); ++k) {
      g->addData(static_cast<double>(k), values[k]);
      if (target == 0) Labels.push_back(QString::fromStdString(FormatDateTime(DateFormat, e.AlignedDates[k])));
    }
    // An entry with no values keeps its name but stays hidden and out of the legend.
    if (values.empty()) continue;
    g->setVisible(true);
    g->addToLegend();
    const int markerIndex = BenchmarkSeries + target + 1;
    QCPGraph* marker = Line(markerIndex);
    const double last = values.back();
    marker->addData(static_cast<double>(values.size() - 1), last);
    marker->setVisible(true);
    SeriesMarks[static_cast<std::size_t>(markerIndex)].Add(marker, G->xAxis, marker->valueAxis(),
                                                          static_cast<double>(values.size() - 1), last, e.Code);
    // The new texts follow the legend button's current state.
    SeriesMarks[static_cast<std::size_t>(markerIndex)].SetVisible(!ImgLegOn->isHidden());
  }
  Ticker->SetLabels(Labels);
  // One empty slot on each side keeps the first and last points off the axis edges.
  G->xAxis->setRange(-1, n + 1);
  G->yAxis2->rescale();
  // The left axis shows only when the benchmark line was drawn.
  G->yAxis->setVisible(Line(BenchmarkSeries)->visible());
  G->yAxis->rescale();
  G->Repaint();
}

// The ranking with lowest first and 2 extra lines.
void TfraGDailyPercSinottico::Image12Click() { ShowRanking(false, 2); }

void TfraGDailyPercSinottico::Image14Click() { ShowStatisticTable(); }

}  // namespace qv
