// The daily spread chart: series, drawing from the aligned days, view window and
// today's live candle.

#include "TfraGDailySpread.h"

#include <QEvent>
#include <QLabel>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "BarFiles.h"
#include "EngineFormat.h"
#include "FileReadJobs.h"
#include "TArrayLine.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TDragMarksTool.h"
#include "TFrameStatusBar.h"
#include "PaneStyle.h"
#include "TNumberTicker.h"
#include "TTrendLineTool.h"
#include "app/Globals.h"
#include "util/BadLines.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"
#include "util/SafeNames.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Colours of the pair candles and their marker points, by pair index.
constexpr TColor PairColours[10] = {0x0000FF, 0x00FFFF, 0x00FF80, 0xFF8000, 0xFF80FF,
                                    0x800080, 0x808040, 0xFFFF80, 0xFF00FF, 0x008080};
constexpr TColor White = 0xFFFFFF;

// A points-only graph of 3-pixel filled circles, used for the last-day markers.
QCPGraph* MarkerGraph(QCPAxis* key, QCPAxis* value, TColor c) {
  auto* g = new QCPGraph(key, value);
  g->setPen(QPen(BgrColour(c)));
  g->setLineStyle(QCPGraph::lsNone);
  g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, BgrColour(c), BgrColour(c), 3));
  return g;
}



}  // namespace

void TfraGDailySpread::TSpreadCandles::Clear() {
  for (auto* v : {&Open, &High, &Low, &Close}) v->clear();
}

// High and low are taken from open and close alone, so each candle spans only its body.
void TfraGDailySpread::TSpreadCandles::Add(double open, double close) {
  Open.push_back(open);
  High.push_back(std::max(open, close));
  Low.push_back(std::min(open, close));
  Close.push_back(close);
}

// at() throws for a slot that was never added; UpdateTodayCandle catches this and reports it.
void TfraGDailySpread::TSpreadCandles::Set(std::size_t i, double open, double close) {
  Open.at(i) = open;
  High.at(i) = std::max(open, close);
  Low.at(i) = std::min(open, close);
  Close.at(i) = close;
}

TfraGDailySpread::TfraGDailySpread(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGDailyComparison(owner, style, context) {
  setObjectName("fraGDailySpread");
  // "NoData" is the code UpdateTodayCandle uses to mean that no live benchmark record is held.
  LiveBenchmark.CodDB = "NoData";
  CreateSeries();
  Image13 = HeaderImage("Image13", "ST", QColor(0x80, 0xFF, 0xFF), true);
  ImgShowHideClose = HeaderImage("ImgShowHideClose", "C", QColor(0xFF, 0x80, 0x80), true);
  LoadEventi = HeaderImage("LoadEventi", "E1", QColor(0xFF, 0x00, 0xFF), true);
  LoadEventi->setToolTip("Carica il file Eventi.txt");
  LoadEventi2 = HeaderImage("LoadEventi2", "E2", QColor(0xFF, 0xFF, 0x00), true);
  ImgRotateEventi = HeaderImage("ImgRotateEventi", "R1", QColor(0xFF, 0x00, 0xFF), true);
  ImgRotateEventi->setToolTip("Mostra a rotazione la leggenda degli eventi");
  ImgRotateEventi2 = HeaderImage("ImgRotateEventi2", "R2", QColor(0xFF, 0xFF, 0x00), true);
  // The event texts can be dragged off their marks.
  ChartTool13 = new TDragMarksTool(*G, &SeriesMarks[EventiIndex].Texts());
  ChartTool14 = new TDragMarksTool(*G, &SeriesMarks[Eventi2Index].Texts());
  G->AddTool(ChartTool13);
  G->AddTool(ChartTool14);
}

TfraGDailySpread::~TfraGDailySpread() = default;

void TfraGDailySpread::CreateSeries() {
  G->setAutoAddPlottableToLegend(false);
  QCPAxisRect* r = G->axisRect();
  QCPAxis* bottom = G->xAxis;
  QCPAxis* right = G->yAxis2;
  QCPAxis* left = G->yAxis;
  right->setVisible(true);
  // A second right scale for the second pair. The hidden, unlabelled bottom axis carries the
  // marker points and gets the day axis' range through SetDayAxis' Twin.
  CustomAxis2 = r->addAxis(QCPAxis::atRight);
  CustomAxis2->setOffset(6);
  CustomAxis3 = r->addAxis(QCPAxis::atBottom);
  CustomAxis3->setTickLabels(false);
  CustomAxis3->setVisible(false);
  for (QCPAxis* a : {bottom, right, left, CustomAxis2}) {
    a->setBasePen(QPen(Qt::white));
    a->setTickPen(QPen(Qt::white));
    a->setSubTickPen(QPen(Qt::white));
    a->setTickLabelColor(Qt::white);
    a->grid()->setVisible(false);
  }
  bottom->setTickLabelFont(QFont("Tahoma", 7));
  left->setBasePen(Qt::NoPen);
  QFont bold = left->tickLabelFont();
  bold.setBold(true);
  left->setTickLabelFont(bold);
  CustomAxis2->setBasePen(QPen(BgrColour(0x00FFFF)));
  CustomAxis2->setTickLabelColor(BgrColour(0x00FFFF));
  // A spread has as many decimals as its operator gives: up to ten on its two scales.
  for (QCPAxis* a : {bottom, right, left, CustomAxis2}) ShowScale(a);
  for (QCPAxis* a : {right, CustomAxis2}) a->setTicker(QSharedPointer<TNumberTicker>::create(10));
  left->setTicker(QSharedPointer<TNumberTicker>::create());
  // The benchmark's and the second pair's scales show only while their series are drawn.
  left->setVisible(false);
  CustomAxis2->setVisible(false);

  // Creation order sets each plottable's index, so Series(i) and the index constants depend on
  // this order staying the same.
  for (std::size_t i = 0; i < Candles.size(); ++i) {
    // Pair 2's candles use the second right scale; all other candles use the main right scale.
    auto* c = new TArrayCandles(bottom, i == 1 ? CustomAxis2 : right);
    c->SetStyle(TCandleStyle::OpenClose);
    c->SetWidth(3);
    c->SetColourByDirection(false);
    c->SetSeriesColour(PairColours[i]);
    c->setName(QString("Title%1").arg(i + 1, 2, 10, QChar('0')));
    Candles[i] = c;
  }
  Candles[0]->SetArrays(&Pair1.Open, &Pair1.High, &Pair1.Low, &Pair1.Close);
  Candles[1]->SetArrays(&Pair2.Open, &Pair2.High, &Pair2.Low, &Pair2.Close);
  BenchMark = new QCPGraph(bottom, left);
  BenchMark->setName("BenchMark");
  BenchMark->setPen(QPen(Qt::white));
  for (std::size_t i = 0; i < Marks.size(); ++i) {
    Marks[i] = MarkerGraph(CustomAxis3, i == 1 ? CustomAxis2 : right, PairColours[i]);
    Marks[i]->setName(QString("Mark%1").arg(i + 1, 2, 10, QChar('0')));
  }
  MarkBench = MarkerGraph(CustomAxis3, left, White);
  MarkBench->setName("MarkBench");
  MarkBench->setLineStyle(QCPGraph::lsLine);
  MarkBench->setPen(QPen(Qt::white, 2, Qt::DotLine));
  Eventi = new QCPGraph(bottom, right);
  Eventi->setName("Eventi");
  Eventi->setLineStyle(QCPGraph::lsNone);
  Eventi->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssStar, BgrColour(0xFF00FF), 7));
  Eventi->setPen(QPen(BgrColour(0xFF00FF)));
  Eventi2 = new QCPGraph(bottom, right);
  Eventi2->setName("Eventi2");
  Eventi2->setLineStyle(QCPGraph::lsNone);
  Eventi2->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssStar, BgrColour(0x00FFFF), 7));
  Eventi2->setPen(QPen(BgrColour(0x00FFFF)));
  Series23 = new TArrayCandles(bottom, right);
  Series24 = new TArrayCandles(bottom, right);
  for (TArrayCandles* c : {Series23, Series24}) c->SetSeriesColour(0x00FF00);
  SpreadClose1 = new QCPGraph(bottom, right);
  SpreadClose1->setName("SpreadClose1");
  SpreadClose1->setPen(QPen(BgrColour(0xFF8080)));
  SpreadClose2 = new QCPGraph(bottom, CustomAxis2);
  SpreadClose2->setName("SpreadClose2");
  SpreadClose2->setPen(QPen(BgrColour(0xFF80FF)));
  // Everything but the marker points is listed in the legend.
  G->legend->setVisible(true);
  G->legend->setBrush(Qt::NoBrush);
  G->legend->setBorderPen(Qt::NoPen);
  G->legend->setTextColor(Qt::white);
  // The legend skips the marker range from Mark01Index to MarkBenchIndex, and indexes 24 and 25.
  for (int i = 0; i < SeriesCount; ++i)
    if ((i < Mark01Index || i > MarkBenchIndex) && i != 24 && i != 25) Series(i)->addToLegend();
  // Only plottables from index 24 on start visible; every other one stays hidden until a drawing
  // turns it on.
  for (int i = 0; i < SeriesCount; ++i) SetSeriesActive(i, i >= 24);
}

QCPAbstractPlottable* TfraGDailySpread::Series(int i) const { return G->plottable(i); }

bool TfraGDailySpread::SeriesActive(int i) const { return Series(i)->visible(); }

// The legend entry is hidden together with its series, so inactive series never appear in the
// legend.
void TfraGDailySpread::SetSeriesActive(int i, bool On) {
  Series(i)->setVisible(On);
  if (QCPPlottableLegendItem* item = G->legend->itemWithPlottable(Series(i))) item->setVisible(On);
}

std::string TfraGDailySpread::SeriesTitle(int i) const { return Series(i)->name().toStdString(); }

QCPAxis* TfraGDailySpread::ValueAxis() const { return G->yAxis2; }

void TfraGDailySpread::ApplyViewSettings() {
  TfraGBase::ApplyViewSettings();
  for (std::size_t i = 0; i < Candles.size(); ++i) {
    Candles[i]->SetSeriesColour(PairColours[i]);
    Marks[i]->setPen(QPen(BgrColour(PairColours[i])));
  }
  DateFormat = "dd/mm";
  CustomAxis2->setBasePen(QPen(BgrColour(0x00FFFF)));
}

void TfraGDailySpread::InitTools() {
  TfraGBase::InitTools();
  ChartTool1->SetDotted(true);
  ChartTool1->SetPenColor(Qt::white);
  CursorOnDemand = false;
  ChartTool2->SetPenColor(Qt::white);
  ChartTool2->SetActive(true);
}

void TfraGDailySpread::SetLegendMarks(bool On) {
  for (int i = Mark01Index; i < SeriesCount; ++i) SeriesMarks[static_cast<std::size_t>(i)].SetVisible(On);
}

// ---- load ----

void TfraGDailySpread::ClearSeriesForLoad() {
  // Empties the candle arrays before setting the counts to zero, so no candle points at stale
  // values.
  Pair1.Clear();
  Pair2.Clear();
  Labels.clear();
  Ticker->SetLabels({});
  for (TArrayCandles* c : Candles) c->SetCount(0);
  for (int i = 0; i < SeriesCount; ++i) {
    if (auto* g = qobject_cast<QCPGraph*>(Series(i))) g->data()->clear();
    SeriesMarks[static_cast<std::size_t>(i)].Clear();
    SetSeriesActive(i, false);
  }
  // The legend button decides whether the marker points show their texts.
  for (int i = Mark01Index; i <= MarkBenchIndex; ++i)
    SeriesMarks[static_cast<std::size_t>(i)].SetVisible(!ImgLegOn->isHidden());
  secondPair_ = false;
  roles_ = {};
  // With every series now inactive, this hides the left scale and the second right scale.
  ShowScales();
}

void TfraGDailySpread::ShowScales() {
  // Each extra scale shows only while something drawn on it is active: the benchmark for the left
  // scale, pair 2 or its close line for the second right scale.
  G->yAxis->setVisible(SeriesActive(BenchMarkIndex));
  CustomAxis2->setVisible(SeriesActive(1) || SeriesActive(SpreadClose2Index));
}

void TfraGDailySpread::CompleteLoad() {
  if (Calc->AlignPercDaily()) {
    guarded("TfraGDailySpread.DisegnaGraficoDaStorico", [&] { DisegnaGraficoDaStorico(); });
    guarded("TfraGDailySpread.RestoreTrendLines", [&] {
      // After a period change, the lines saved for the period are put back; otherwise the saved
      // lines are restored.
      if (PeriodChanged)
        PlacePeriodTrendLines();
      else
        RestoreTrendLines();
    });
  }
  // The next live record then appends a new slot after the last aligned day instead of overwriting
  // one.
  TodayCandleShown = false;
  ProgBar->hide();
  HistoryLoaded();  // status emptied, subscription or the wait for a source, end of load
}

// ---- drawing ----

TfraGDailySpread::TRoles TfraGDailySpread::FindRoles() const {
  TRoles r;
  const auto& e = Entries();
  const auto& titles = DailyInfo.Titles;
  // Returns the index of the non-benchmark entry whose code matches the listed title, or -1 when
  // the title or entry is missing.
  auto find = [&](std::size_t title) {
    if (!titles || title >= titles->size()) return -1;
    for (std::size_t k = 0; k < e.size(); ++k)
      if (!e[k].IsBenchmark && e[k].Code == (*titles)[title]) return static_cast<int>(k);
    return -1;
  };
  r.A = find(0);
  r.B = find(1);
  r.C = find(2);
  r.D = find(3);
  // A second pair needs both its instruments; if one is missing, C and D are both dropped.
  if (r.C < 0 || r.D < 0) r.C = r.D = -1;
  const bool pairListed = titles && titles->size() > 2;
  // The benchmark is used only with a found second pair or with at most two titles. Titles {X, Y,
  // Z} give pairListed with no fourth, so C = D = -1 and no benchmark.
  if (!DailyInfo.DP_Ben.empty() && (r.C >= 0 || !pairListed)) {
    const std::string code = DailyInfo.DP_Ben + BenchmarkSuffix;
    for (std::size_t k = 0; k < e.size(); ++k)
      if (e[k].IsBenchmark && e[k].Code == code) r.Bench = static_cast<int>(k);
  }
  return r;
}

double TfraGDailySpread::ApplyOperator(double X, double Y, bool Drawing) const {
  switch (DailyInfo.DP_Operator) {
    case 0:
      // When Drawing is set, a zero divisor gives 0 instead of a non-finite quotient. Live calls
      // pass false and reject the non-finite result instead.
      if (Drawing && Y == 0) return 0;
      return X / Y;
    case 1:
      return X * Y;
    case 2:
      return X + Y;
    default:
      return X - Y;
  }
}

std::string TfraGDailySpread::OperatorText() const {
  static constexpr const char* texts[] = {" / ", " * ", " + ", " - "};
  // Operator values of 4 or more show " - ", matching ApplyOperator's default case of subtraction.
  return texts[DailyInfo.DP_Operator < 4 ? DailyInfo.DP_Operator : 3];
}

void TfraGDailySpread::DisegnaGraficoDaStorico() {
  G->setVisible(false);
  struct Show {
    TfraGDailySpread* f;
    ~Show() {
      f->Chart()->setVisible(true);
      f->Busy = false;
    }
  } show{this};
  DataWindowNames = "Data\r\n";
  const int n = LastAligned();
  DateFormat = DayLabelFormat(n);
  roles_ = FindRoles();
  // Without both instruments of pair 1, nothing is drawn; the Show guard still makes the chart
  // visible again.
  if (roles_.A < 0 || roles_.B < 0) {
    ShowStatusMessage(0, NoPairText);
    return;
  }
  const auto& e = Entries();
  const TPercDailySin& a = e[static_cast<std::size_t>(roles_.A)];
  const TPercDailySin& b = e[static_cast<std::size_t>(roles_.B)];
  Candles[0]->setName(QString::fromStdString(a.Code + OperatorText() + b.Code));
  SetSeriesActive(0, true);
  secondPair_ = roles_.C >= 0;
  const TPercDailySin* c = secondPair_ ? &e[static_cast<std::size_t>(roles_.C)] : nullptr;
  const TPercDailySin* d = secondPair_ ? &e[static_cast<std::size_t>(roles_.D)] : nullptr;
  if (secondPair_) {
    Candles[1]->setName(QString::fromStdString(c->Code + OperatorText() + d->Code));
    SetSeriesActive(1, true);
  }
  const TPercDailySin* bench = roles_.Bench >= 0 ? &e[static_cast<std::size_t>(roles_.Bench)] : nullptr;
  // Any non-finite result is drawn as 0 so that one bad day does not break the axis range.
  auto spread = [&](double x, double y) {
    const double v = ApplyOperator(x, y);
    return std::isfinite(v) ? v : 0.0;
  };
  const auto fmt = DateFormat;
  // Assumes every aligned array has at least n + 1 entries; all slots use the same index k.
  for (int i = 0; i <= n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double close = spread(a.AlignedCloses[k], b.AlignedCloses[k]);
    const double open = spread(a.AlignedOpens[k], b.AlignedOpens[k]);
    Pair1.Add(open, close);
    Labels.push_back(QString::fromStdString(FormatDateTime(fmt, a.AlignedDates[k])));
    SpreadClose1->addData(i, close);
    if (secondPair_) {
      const double close2 = spread(c->AlignedCloses[k], d->AlignedCloses[k]);
      Pair2.Add(spread(c->AlignedOpens[k], d->AlignedOpens[k]), close2);
      SpreadClose2->addData(i, close2);
    }
    if (bench) BenchMark->addData(i, bench->AlignedCloses[k]);
  }
  // Pair 2's count is 0 when there is no second pair, so its candles draw nothing.
  Candles[0]->SetCount(static_cast<int>(Pair1.Close.size()));
  Candles[1]->SetCount(static_cast<int>(Pair2.Close.size()));
  Ticker->SetLabels(Labels);
  // n is -1 when there are no aligned days; then no markers, benchmark or title are set.
  if (n >= 0) {
    const auto last = static_cast<std::size_t>(n);
    SetSeriesActive(Mark01Index, true);
    // The markers sit on the hidden bottom axis at the last slot, at the last spread value.
    Marks[0]->addData(n, Pair1.Close[last]);
    SeriesMarks[Mark01Index].Add(Marks[0], CustomAxis3, G->yAxis2, n, Pair1.Close[last],
                                 Candles[0]->name().toStdString());
    if (secondPair_) {
      SetSeriesActive(Mark02Index, true);
      Marks[1]->addData(n, Pair2.Close[last]);
      SeriesMarks[Mark02Index].Add(Marks[1], CustomAxis3, CustomAxis2, n, Pair2.Close[last],
                                   Candles[1]->name().toStdString());
    }
    if (bench) {
      BenchMark->setName(QString::fromStdString(bench->Code));
      SetSeriesActive(BenchMarkIndex, true);
      SetSeriesActive(MarkBenchIndex, true);
      MarkBench->addData(n, bench->AlignedCloses[last]);
      SeriesMarks[MarkBenchIndex].Add(MarkBench, CustomAxis3, G->yAxis, n, bench->AlignedCloses[last], bench->Code);
    }
    // The title shows the last closes of A and B and the last pair-1 spread, with up to six
    // decimals.
    G->Title()->setText(QString::fromStdString(
        a.Code + " " + calcfmt::FormatFloat(priceFormat_, a.AlignedCloses[last]) + " / " + b.Code + " " +
        calcfmt::FormatFloat(priceFormat_, b.AlignedCloses[last]) + " = " +
        calcfmt::FormatFloat("0.######", Pair1.Close[last])));
  }
  ShowScales();
  // With a single day (n = 0) the view window is left as set.
  if (n > 0) SetViewWindow(n, true);
  G->Repaint();
}

// ---- view window ----

void TfraGDailySpread::FitAxis(QCPAxis* Axis, double Lo, double Hi, bool Force) {
  // Widens each bound by AxisMarginPerMille per mille of its own magnitude. With a margin of 10,
  // Hi 2.0 would become 2.02 and Lo -1.0 would become -1.01.
  Hi += std::fabs(Hi) * AxisMarginPerMille / 1000;
  Lo -= std::fabs(Lo) * AxisMarginPerMille / 1000;
  // Without Force the axis only grows: a range inside the current one changes nothing.
  if (!(Hi > Axis->range().upper || Lo < Axis->range().lower || Force)) return;
  if (!guarded("TfraGDailySpread.SetViewWindow", [&] {
        // Written as !(Lo <= Hi) so that NaN bounds are rejected too; the failure ends in a status
        // message instead of a bad range.
        if (!(Lo <= Hi)) throw std::range_error("intervallo asse non valido");
        Axis->setRange(Lo, Hi);
      }))
    ShowStatusMessage(0, "intervallo asse non valido");
}

void TfraGDailySpread::RelabelDays() {
  const int n = LastAligned();
  if (n < 0 || roles_.A < 0) return;
  const auto& dates = Entries()[static_cast<std::size_t>(roles_.A)].AlignedDates;
  // Only aligned slots are relabelled; a live today label past n is left as it is.
  for (int i = 0; i <= n && i < static_cast<int>(Labels.size()); ++i)
    Labels[static_cast<std::size_t>(i)] =
        QString::fromStdString(FormatDateTime(DateFormat, dates[static_cast<std::size_t>(i)]));
  Ticker->SetLabels(Labels);
}

void TfraGDailySpread::SetViewWindow(std::int32_t L, bool Force) {
  // first is the slot just before the window. With visibleCount_ 100 and L 300, first is 199 and
  // the scan covers slots 200..299; a shorter history gives -1 and starts at slot 0.
  const int first = visibleCount_ < L ? L - visibleCount_ - 1 : -1;
  if (L < G->xAxis->range().lower) G->xAxis->setRangeLower(L - 1);
  SetDayAxis(first, L, CustomAxis3);
  // A window over 250 days switches to month/year labels; labels are rewritten only when the
  // format changes.
  const std::string want = visibleCount_ > 250 ? "mm/yy" : "dd/mm";
  if (DateFormat != want) {
    DateFormat = want;
    RelabelDays();
  }
  auto scan = [&](const std::vector<double>& lo, const std::vector<double>& hi, double& outLo, double& outHi) {
    const int from = first + 1;
    const int to = std::min(L - 1, static_cast<int>(lo.size()) - 1);
    // Returns false, and leaves the bounds unchanged, when the window holds no scanned slots.
    if (from < 0 || from > to) return false;
    outLo = lo[static_cast<std::size_t>(from)];
    outHi = hi[static_cast<std::size_t>(from)];
    for (int i = from; i <= to; ++i) {
      outLo = std::min(outLo, lo[static_cast<std::size_t>(i)]);
      outHi = std::max(outHi, hi[static_cast<std::size_t>(i)]);
    }
    return true;
  };
  double lo = 0, hi = 0;
  if (scan(Pair1.Low, Pair1.High, lo, hi)) FitAxis(G->yAxis2, lo, hi, Force);
  if (!BenchMark->data()->isEmpty()) {
    std::vector<double> values;
    // Benchmark values are capped at pair 1's slot count before the scan.
    const int count = std::min(BenchMark->dataCount(), static_cast<int>(Pair1.Close.size()));
    for (int i = 0; i < count; ++i) values.push_back(BenchMark->data()->at(i)->value);
    if (scan(values, values, lo, hi)) FitAxis(G->yAxis, lo, hi, Force);
  }
  // The second right scale is fitted only while pair 2 is shown.
  if (SeriesActive(1) && scan(Pair2.Low, Pair2.High, lo, hi)) FitAxis(CustomAxis2, lo, hi, Force);
}

void TfraGDailySpread::Rescale() {
  TfraGBase::Rescale();
  const int n = LastAligned();
  // Refits only when there are at least two aligned days.
  if (n <= 0) return;
  SetViewWindow(n, true);
  G->Repaint();
}

// ---- today's candle ----

void TfraGDailySpread::DispatchData(TBlockRT& Record) {
  // Records are ignored once the frame is closed.
  if (Closed()) return;
  UpdateTodayCandle(Record);
}

void TfraGDailySpread::UpdateTodayCandle(const TBlockRT& Record) {
  try {
    const auto& titles = DailyInfo.Titles;
    // A record updates LiveA if its code is the first title, or LiveB if it is the second.
    if (titles && !titles->empty() && Record.CodDB == (*titles)[0])
      LiveA = Record;
    else if (titles && titles->size() > 1 && Record.CodDB == (*titles)[1])
      LiveB = Record;
    // A record of any other code sets the benchmark back to "NoData", so the benchmark point moves
    // only on the benchmark's own records.
    if (!DailyInfo.DP_Ben.empty() && DailyInfo.DP_Ben == Record.CodDB)
      LiveBenchmark = Record;
    else
      LiveBenchmark.CodDB = "NoData";
    // Nothing drawn yet: there is no slot for today.
    if (Pair1.Close.empty() || LastAligned() < 0) return;
    // Both instruments need a nonzero last price before today's candle is drawn.
    if (LiveA.Last == 0 || LiveB.Last == 0) return;
    const double close = ApplyOperator(LiveA.Last, LiveB.Last, false);
    const double open = ApplyOperator(LiveA.Open, LiveB.Open, false);
    // The throw is caught below and shown in the status bar with the time of failure.
    if (!std::isfinite(close) || !std::isfinite(open)) throw std::domain_error("spread non valido");
    const std::string fmt = LastAligned() < 250 ? "dd/mm" : "mm/yy";
    const QString label = QString::fromStdString(FormatDateTime(fmt, LiveA.Time));
    // Today's slot is the one after the last aligned day.
    const int t = LastAligned() + 1;
    const bool bench = LiveBenchmark.CodDB != "NoData" && LiveBenchmark.Last != 0 && roles_.Bench >= 0;
    // The first valid record appends today's slot; later records overwrite that same slot.
    if (!TodayCandleShown) {
      Pair1.Add(open, close);
      Labels.push_back(label);
      SpreadClose1->addData(t, close);
      if (bench) BenchMark->addData(t, LiveBenchmark.Last);
      Marks[0]->addData(t, close);
      SeriesMarks[Mark01Index].Add(Marks[0], CustomAxis3, G->yAxis2, t, close, Candles[0]->name().toStdString());
      TodayCandleShown = true;
    } else {
      Pair1.Set(static_cast<std::size_t>(t), open, close);
      Labels[static_cast<std::size_t>(t)] = label;
      SpreadClose1->addData(t, close);
      // Only a point that exists at today's slot follows the benchmark.
      if (bench && BenchMark->dataCount() > 0 && BenchMark->data()->at(BenchMark->dataCount() - 1)->key == t)
        (BenchMark->data()->end() - 1)->value = LiveBenchmark.Last;
      if (Marks[0]->dataCount() > 0) (Marks[0]->data()->end() - 1)->value = close;
      SeriesMarks[Mark01Index].MoveLast(close);
    }
    Candles[0]->SetCount(static_cast<int>(Pair1.Close.size()));
    Ticker->SetLabels(Labels);
    G->Title()->setText(QString::fromStdString(LiveA.CodDB + " " + calcfmt::FormatFloat(priceFormat_, LiveA.Last) +
                                               " / " + LiveB.CodDB + " " +
                                               calcfmt::FormatFloat(priceFormat_, LiveB.Last) + " = " +
                                               calcfmt::FormatFloat("0.######", close)));
    ThrottledRepaint();
  } catch (const std::exception& ex) {
    SB->SetText(1, LiveFailedText + QTime::currentTime().toString("hh.mm.ss.zzz").toStdString() + " FALLITO : " +
                       ex.what());
  }
}

// ================ marks, lines, ranking and statistic windows ================
// The daily spread chart's event marks, close lines, ranking and statistic windows,
// header clicks and its new user lines.

bool TfraGDailySpread::eventFilter(QObject* watched, QEvent* event) {
  // Only mouse releases are handled here; any release not on one of this chart's pictures still
  // goes to the shared filter.
  if (event->type() != QEvent::MouseButtonRelease) return TfraGDailyComparison::eventFilter(watched, event);
  bool mine = true;
  guarded("TfraGDailySpread.ImageClick", [&] {
    if (watched == Image12)
      Image12Click();
    else if (watched == Image13)
      Image13Click();
    else if (watched == ImgShowHideClose)
      ImgShowHideCloseClick();
    else if (watched == LoadEventi || watched == LoadEventi2)
      LoadEventiClick(watched);
    else if (watched == ImgRotateEventi || watched == ImgRotateEventi2)
      ImgRotateEventiClick(watched);
    else
      mine = false;
  });
  return mine ? true : TfraGDailyComparison::eventFilter(watched, event);
}

// ---- event marks ----

void TfraGDailySpread::LoadEventiClick(QObject* Sender) {
  auto* picture = qobject_cast<QLabel*>(Sender);
  // The first event picture reads layer 1; the other reads layer 2.
  const int layer = Sender == LoadEventi ? 1 : 2;
  // The picture stays disabled until the read's result has been shown.
  picture->setEnabled(false);
  ReadEventiFile(layer, [this, picture, layer] {
    picture->setEnabled(true);
    QLabel* rotate = layer == 1 ? ImgRotateEventi : ImgRotateEventi2;
    // Setting Tag 0 before the rotate click makes it step to 1, so the new events show as points
    // without texts.
    rotate->setProperty("Tag", 0);
    ImgRotateEventiClick(rotate);
  });
}

void TfraGDailySpread::ReadEventiFile(int Layer, std::function<void()> Then) {
  // Layer 1 reads EVENTI.txt and layer 2 reads EVENTI2.txt from the download folder; with no path
  // given, the read is empty.
  const std::string name = Layer == 1 ? "EVENTI.txt" : "EVENTI2.txt";
  const auto path = SafePathIn(Context().DownloadDir, name);
  // The days of the first instrument, as drawn; none before a drawing.
  std::vector<double> days;
  // The days are copied into the job, so it reads against the days as they were drawn when it
  // started.
  if (roles_.A >= 0) days = Entries()[static_cast<std::size_t>(roles_.A)].AlignedDates;
  if (!reads_) reads_ = new TFileReadJobs(this);
  reads_->Start(Layer, "TfraGDailySpread.ReadEventiFile", [=, this](const std::atomic<bool>& cancelled) {
    TBadLines bad("TfraGDailySpread.ReadEventiFile", name);
    auto read = std::make_shared<TDayEventsRead>(path ? ReadDayEvents(*path, days, bad, cancelled) : TDayEventsRead{});
    bad.Trace();
    // The returned function shows the events and then runs Then.
    return [=, this] {
      ShowDayEvents(Layer, name, *read);
      if (Then) Then();
    };
  });
}

bool TfraGDailySpread::ReadsBusy() const { return reads_ && reads_->AnyBusy(); }

void TfraGDailySpread::ShowDayEvents(int Layer, const std::string& Name, const TDayEventsRead& Read) {
  QCPGraph* target = Layer == 1 ? Eventi : Eventi2;
  TPointMarks& marks = SeriesMarks[static_cast<std::size_t>(Layer == 1 ? EventiIndex : Eventi2Index)];
  target->data()->clear();
  marks.Clear();
  // The layer is emptied first, so a missing or empty file leaves no old events behind.
  if (!HasLinesToShow("File : " + Name, Read.Found, Read.Empty)) return;
  for (const TDayEvent& e : Read.Events) {
    const auto slot = static_cast<std::size_t>(e.Slot);
    // Events past the drawn slots are skipped. A negative slot becomes huge after the cast and is
    // skipped too.
    if (slot >= Pair1.Close.size()) continue;
    // Each event point sits at pair 1's spread close on its slot.
    target->addData(e.Slot, Pair1.Close[slot]);
    marks.Add(target, G->xAxis, G->yAxis2, e.Slot, Pair1.Close[slot], e.Text);
  }
  if (!Read.Error.empty()) ShowStatusMessage(0, "Errore lettura file EVENTI.txt:" + Read.Error);
  G->Repaint();
}

void TfraGDailySpread::ImgRotateEventiClick(QObject* Sender) {
  const bool first = Sender == ImgRotateEventi;
  const int index = first ? EventiIndex : Eventi2Index;
  TPointMarks& marks = SeriesMarks[static_cast<std::size_t>(index)];
  // Each click steps through three states: 0 to 1 shows points without texts, 1 to 2 adds the
  // texts, and any other Tag hides both and returns to 0.
  switch (Sender->property("Tag").toInt()) {
    case 0:
      Sender->setProperty("Tag", 1);
      marks.SetVisible(false);
      SetSeriesActive(index, true);
      break;
    case 1:
      Sender->setProperty("Tag", 2);
      marks.SetVisible(true);
      SetSeriesActive(index, true);
      break;
    default:
      Sender->setProperty("Tag", 0);
      marks.SetVisible(false);
      SetSeriesActive(index, false);
      break;
  }
  G->Repaint();
}

// ---- windows and close lines ----

void TfraGDailySpread::Image12Click() { ShowRanking(true, 1); }

// The ranking opens from Image12 with highest first and 1 extra line; Image13 opens the statistic
// table.
void TfraGDailySpread::Image13Click() { ShowStatisticTable(); }

void TfraGDailySpread::ImgShowHideCloseClick() {
  // Pair 1 and pair 2 candles and their close lines each toggle on their own; a series without
  // points stays hidden.
  for (int i : {0, 1, SpreadClose1Index, SpreadClose2Index}) {
    QCPAbstractPlottable* s = Series(i);
    const bool hasPoints = i < 2 ? Candles[static_cast<std::size_t>(i)]->Count() > 0
                                 : !static_cast<QCPGraph*>(s)->data()->isEmpty();
    if (hasPoints) SetSeriesActive(i, !SeriesActive(i));
  }
  G->Repaint();
}

void TfraGDailySpread::ApplyShowLineSetting() {
  // When the setting is on, one toggle swaps the starting state of candles shown and close lines
  // hidden.
  if (GraphRec.Info.DailySpreadShowLine) ImgShowHideCloseClick();
}

// ---- user lines ----

void TfraGDailySpread::NewTrendLine(QObject* Sender) {
  // After the base step, the newest line of ChartTool2 is moved to the tool of its colour.
  TfraGBase::NewTrendLine(Sender);
  TTrendLineTool& from = *ChartTool2;
  const int last = from.Count() - 1;
  if (last < 0) return;
  TTrendLineTool* to = nullptr;
  // Segment mode always uses the first colour tool. Without it, white lines stay where the base
  // step put them.
  if (segmentMode_)
    to = ColourTools[0];
  else if (TrendLineColour == TrendRed)
    to = ColourTools[1];
  else if (TrendLineColour == TrendBlue)
    to = ColourTools[2];
  else if (TrendLineColour == TrendViolet)
    to = ColourTools[3];
  if (!to) return;
  QCPItemLine* line = from.MoveLine(last, *to);
  line->setPen(QPen(BgrColour(TrendLineColour)));
  G->RepaintTools();
}

}  // namespace qv
