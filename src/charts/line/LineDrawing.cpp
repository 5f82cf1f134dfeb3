// The line chart's draws: the full draw from the engine's arrays, the newest point, the
// scaling of the visible window, the time labels, the title and the histograms.

#include <QLabel>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "EngineFormat.h"
#include "LineViewExtremes.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "THorizontalBars.h"
#include "THorizontalLineTool.h"
#include "TfraGLineare.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace qv {

namespace {

// The first point of the visible window of N points out of n.
int FirstVisible(int n, int N) { return N < n ? n - N : 0; }

void OnePoint(QCPGraph* g, double key, double value) {
  g->data()->clear();
  g->addData(key, value);
}

// Restores the chart's automatic repaint when a step of a draw throws.
struct RepaintOff {
  explicit RepaintOff(TChart* c) : chart(c) { chart->SetAutoRepaint(false); }
  ~RepaintOff() {
    if (!chart->AutoRepaint()) chart->SetAutoRepaint(true);
  }
  TChart* chart;
};

// A full draw paints once when it ends, also when a step threw: what was drawn shows.
struct PaintWhenDone {
  explicit PaintWhenDone(TChart* c) : chart(c) { chart->SetAutoRepaint(false); }
  // A destructor never throws; the step's own error is already on its way.
  ~PaintWhenDone() { quietly([this] { chart->Repaint(); }); }
  TChart* chart;
};

}  // namespace

int TfraGLineare::DrawnCount() const { return Series1->Count(); }

// Every line series reads its engine array; done before each draw, so that a new
// engine is picked up.
void TfraGLineare::BindEngine() {
  TCalcClass& c = *Calc;
  Series1->SetValues(&c.PointPrice);
  Series1->SetColours(&c.PointColour);
  Series10->SetValues(&c.PointTAB);
  Series11->SetValues(&c.PointMM);
  Series12->SetValues(&c.PointAccelerazione);
  Series12->SetColours(&c.PointAccColour);
  Series8->SetValues(&c.PointBollUP);
  Series9->SetValues(&c.PointBollDOWN);
  Series13->SetValues(&c.PointPressBook);
  Series14->SetValues(&c.PointBPV);
  Series15->SetValues(&c.PointSommaVol10);
  Series15->SetColours(&c.PointSommaVol10Colour);
  Series17->SetValues(&c.PointBVPRT);
  Series19->SetValues(&c.PointBVPRT2);
  Series20->SetValues(&c.PointVolume);
  Series21->SetValues(&c.PointSomma30Minuti);
}

void TfraGLineare::DisegnaGraficoDaStorico() {
  const int n = Calc->PointCount;
  if (n == 0) return;
  // The user's lines stay; after a shift they move left by the points dropped.
  // A shift leaves fewer points than the chart showed; a redraw in step (band change,
  // preset) moves nothing even while the engine's Shifted is still set.
  const int dropped = Calc->Shifted && drawn_ > n ? drawn_ + 1 - n : 0;
  const int first = FirstVisible(n, G->Tag);
  {
    PaintWhenDone paint(G);
    BindEngine();
    ViewExtremes().Reset();
    for (TArrayLine* s : {Series1, Series10, Series11, Series12, Series13, Series8, Series9, Series14, Series15,
                          Series20, Series21})
      s->SetCount(n);
    drawn_ = n;
    if (dropped > 0) MoveUserLines(dropped);
    liveTextsDue_ = histogramsDue_ = axesDue_ = false;
    SetTimeLabels();
    PlaceMarkers(first);
    AutoscaleVisible();
    ShowTitle("DisegnaGraficoDaStorico");
    ChartTool6->SetValue(Calc->LastPrice);
    if (ChartTool16) ChartTool16->SetValue(Calc->LastPrice);
    PlaceTradeMarks();
    OnePoint(Series6, n, Calc->LastPrice);
    RedrawTrendLines();
    DrawHistograms();
    if (Calc->BVPRTOn) DrawBVPRT();
  }  // painted here, after the header, the last-price line and the histograms
  LastRepaint = Now();
}

void TfraGLineare::DisegnaGraficoRealtime() {
  const int n = Calc->PointCount;
  if (n == 0) return;
  struct Throttle {
    TfraGLineare* f;
    ~Throttle() { f->ThrottledRepaint(); }
  } throttle{this};
  RepaintOff off(G);
  const int x = drawn_;  // n - 1 while the chart is in step with the engine
  BindEngine();
  for (TArrayLine* s : {Series1, Series10, Series11, Series12, Series13, Series8, Series9, Series14, Series15,
                        Series20, Series21})
    s->SetCount(n);
  drawn_ = n;
  // Written at the next repaint: a file write per trade would cost more than the draw.
  if (Acc30Export) acc30Pending_ = true;
  PlaceMarkers(FirstVisible(n, G->Tag));
  // The axes, the time labels, the title and the histograms show only at the next
  // repaint: they are built there, once, from the newest point (PrepareRepaint).
  axesDue_ = true;
  liveTextsDue_ = true;
  ChartTool6->SetValue(Calc->LastPrice);
  if (ChartTool16) ChartTool16->SetValue(Calc->LastPrice);
  OnePoint(Series6, x, Calc->LastPrice);
  RedrawTrendLines();
  if (Calc->PeakMonitorState.PMOn) {
    PeakMonitorLiveStep();
    ExtendPeakLines();
  }
  histogramsDue_ = true;
  if (Calc->BVPRTOn) DrawBVPRT();
  if (Calc->BVPRT2On) DrawBVPRT2();
}

// The acceleration and 30-minute markers; each placed on its own, a failing one
// reported and the others drawn.
void TfraGLineare::PlaceMarkers(int first) {
  const int n = Calc->PointCount;
  for (QCPGraph* g : {Series7, Series18, Series22, Series23}) g->data()->clear();
  guarded("TfraGLineare.PlaceMarkers", [&] {
    const int m = n - 1 - Calc->AccPointCount;
    if (m >= first && m >= 0 && m < n) {
      OnePoint(Series7, m, Calc->PointAccelerazione.at(static_cast<std::size_t>(m)));
      OnePoint(Series18, m, Calc->PointPrice.at(static_cast<std::size_t>(m)));
    }
  });
  guarded("TfraGLineare.PlaceMarkers", [&] {
    const int h = Calc->Start30;
    if (h >= first && h < n) {
      OnePoint(Series22, h, Calc->PointPrice.at(static_cast<std::size_t>(h)));
      OnePoint(Series23, h, Calc->PointSomma30Minuti.at(static_cast<std::size_t>(h)));
    }
  });
}

void TfraGLineare::SetKeyRange(double lower, double upper) { AxBottom->setRange(lower, upper); }

void TfraGLineare::AutoscaleVisible() {
  ScaleVisibleAxes(false);
  SetTimeLabels();
}

void TfraGLineare::PrepareRepaint() {
  if (axesDue_) {
    axesDue_ = false;
    ScaleVisibleAxes(true);
  }
  if (liveTextsDue_) {
    liveTextsDue_ = false;
    guarded("TfraGLineare.DisegnaGraficoRealtime", [&] {
      SetTimeLabels();
      ShowTitle("DisegnaGraficoRealtime");
    });
  }
  if (histogramsDue_) {
    histogramsDue_ = false;
    guarded("TfraGLineare.DisegnaGraficoRealtime", [&] { DrawHistograms(); });
  }
}

void TfraGLineare::ScaleVisibleAxes(bool Kept) {
  const int n = Calc->PointCount;
  if (n == 0 || DrawnCount() == 0) return;
  const int L = DrawnCount() - 1;
  const int N = G->Tag;
  const int first = N < L ? L - N : 0;
  const int last = L - 1;  // the newest point lies right of the axis end
  SetKeyRange(first, std::max(last, first));
  // Every point but the newest keeps its value until the next full draw. A live trade
  // reads the kept extremes; a full draw or a rescale scans its window once.
  const int settled = n - 1;
  auto range = [&](const TArrayLine& s, double& l, double& h) {
    return Kept ? ViewExtremes().Range(s, first, last, settled, l, h) : s.MinMax(first, last, l, h);
  };
  auto scale = [&](std::initializer_list<TArrayLine*> maxOf, std::initializer_list<TArrayLine*> minOf,
                   std::initializer_list<QCPAxis*> axes) {
    if (last < first || last < 0) return;
    double hi = (*maxOf.begin())->Value(last), lo = (*minOf.begin())->Value(last);
    for (TArrayLine* s : maxOf) {
      double l = 0, h = 0;
      if (range(*s, l, h)) hi = std::max(hi, h);
    }
    for (TArrayLine* s : minOf) {
      double l = 0, h = 0;
      if (range(*s, l, h)) lo = std::min(lo, l);
    }
    double upper = hi + std::fabs(hi) * AxisMarginPerMille / 1000;
    double lower = lo - AxisMarginPerMille * std::fabs(lo) / 1000;
    if (upper <= lower) {  // a flat series: an axis of no height shows nothing
      upper += 0.5;
      lower -= 0.5;
    }
    for (QCPAxis* a : axes) a->setRange(lower, upper);
  };
  if (SeriesActive(10))
    scale({Series1, Series8}, {Series1, Series9}, {AxRight});
  else
    scale({Series1}, {Series1}, {AxRight});
  scale({Series10}, {Series10}, {AxLeft});
  scale({Series12}, {Series12}, {Custom[1], Custom[8]});
  scale({Series15}, {Series15}, {Custom[7]});
  scale({Series20}, {Series20}, {Custom[9]});
  scale({Series21}, {Series21}, {Custom[10]});
}

std::vector<std::pair<int, std::string>> TfraGLineare::NewestTimeLabels() const {
  std::vector<std::pair<int, std::string>> labels;
  const int n = Calc->PointCount;
  if (n <= 10) return labels;
  const int first = FirstVisible(n, G->Tag);
  const int step = (n - first) / 7;
  auto label = [&](int k) {
    labels.emplace_back(k, FormatDateTime("hh:nn", Calc->PointTime.at(static_cast<std::size_t>(k))));
  };
  for (int j = 0; j <= 5; ++j) label(first + j * step);
  label(n - 5);
  return labels;
}

std::vector<std::pair<int, std::string>> TfraGLineare::TimeLabels() const {
  return liveTextsDue_ ? NewestTimeLabels() : timeLabels_;
}

void TfraGLineare::SetTimeLabels() {
  if (Calc->PointCount <= 10) return;
  timeLabels_ = NewestTimeLabels();
  auto ticker = AxBottom->ticker().dynamicCast<QCPAxisTickerText>();
  if (!ticker) return;
  ticker->clear();
  for (const auto& [k, text] : timeLabels_) ticker->addTick(k, QString::fromStdString(text));
}

std::string TfraGLineare::TitleText(const char* routine) {
  const TCalcClass& c = *Calc;
  const std::size_t k = static_cast<std::size_t>(c.PointCount - 1);
  auto F = [&](double v) { return calcfmt::FormatFloat(priceFormat_, v); };
  std::string t = "MM " + F(c.PointMM[k]) + " H " + F(c.LastHigh) + " L " + F(c.LastLow) + " C " + F(c.PointPrice[k]) +
                  " L-MM " + F(c.PointPrice[k] - c.PointMM[k]) + " Acc " + F(c.PointAccelerazione[k]) + " Osc PB " +
                  F(c.PointPressBook[k]) + "\r\n";
  t += "{" + F(c.PointSomma30Minuti[k]) + "} ";
  if (c.HasDifMM) t += "DifMM " + F(c.DifMMHigh) + " " + F(c.DifMMLow);
  t += " Vol " + calcfmt::FormatFloat("0.#", static_cast<double>(c.ArTotVolume[k]));
  guarded(std::string("TfraGLineare.") + routine + "  Errore Isto", [&] {
    if (!c.IstoIeri.Empty) t += " Poc I " + F(c.IstoIeri.Prezzi.at(static_cast<std::size_t>(c.IstoIeri.POCIndex)));
    if (!c.IstoOggi.Empty) t += " Poc O " + F(c.IstoOggi.Prezzi.at(static_cast<std::size_t>(c.IstoOggi.POCIndex)));
  });
  t += " Last " + F(c.PointPrice[k]) + "\r\n";
  if (c.PeakMonitorState.PMOn)
    t += "120S: " + std::to_string(static_cast<long long>(std::trunc(c.PeakMonitorState.Acc120))) +
         " 10S: " + std::to_string(static_cast<long long>(std::trunc(c.PeakMonitorState.Acc10)));
  t += " BVP " + F(c.PointBPV[k]) + " Next Swap : " + std::to_string(c.FreePoints);
  return t;
}

void TfraGLineare::ShowTitle(const char* routine) {
  QCPTextElement* title = G->Title();
  QString text = QString::fromStdString(TitleText(routine));
  text.replace("\r\n", "\n");
  title->setText(text);
  title->setTextColor(Calc->LastSide != 0 ? QColor(0, 0xFF, 0) : QColor(0xFF, 0, 0));
}

void TfraGLineare::Rescale() {
  TfraGBase::Rescale();
  AutoscaleVisible();
  G->Repaint();
}

// Every line of tool 1 reaches the newest point. A vertical line ends the pass: its
// slope has no value, and the lines after it keep their ends.
void TfraGLineare::RedrawTrendLines() {
  TfraGBase::RedrawTrendLines();
  const double n = Calc->PointCount;
  for (int i = 0; i < ChartTool2->Count(); ++i) {
    QCPItemLine* l = ChartTool2->Line(i);
    const QPointF a = l->start->coords(), b = l->end->coords();
    if (a.x() == b.x()) return;
    const double slope = (a.y() - b.y()) / (a.x() - b.x());
    const double y = a.y() + slope * (n - a.x());
    if (!std::isfinite(y)) return;
    l->end->setCoords(n, y);
  }
}

// Lines of tools 1, 6 and 9-12 after the engine dropped its oldest points: moved left
// by the points dropped; a line wholly left of the first point goes.
void TfraGLineare::MoveUserLines(int dropped) {
  for (TUserLinesTool* t : std::initializer_list<TUserLinesTool*>{ChartTool2, ChartTool7, ChartTool10, ChartTool11, ChartTool12, ChartTool13}) {
    for (int i = t->Count() - 1; i >= 0; --i) {
      QCPItemLine* l = t->Line(i);
      const QPointF a = l->start->coords() - QPointF(dropped, 0), b = l->end->coords() - QPointF(dropped, 0);
      if (a.x() < 0 && b.x() < 0) {
        t->RemoveLine(i);
        continue;
      }
      l->start->setCoords(a);
      l->end->setCoords(b);
    }
  }
}

TLineViewExtremes& TfraGLineare::ViewExtremes() {
  if (!viewExtremes_) viewExtremes_ = std::make_unique<TLineViewExtremes>();
  return *viewExtremes_;
}

void TfraGLineare::ClearChart() {
  TfraGBase::ClearChart();
  ViewExtremes().Reset();
  for (TUserLinesTool* t : {ChartTool7, ChartTool10, ChartTool11, ChartTool12, ChartTool13}) t->Clear();
  drawn_ = 0;
  timeLabels_.clear();
  liveTextsDue_ = histogramsDue_ = axesDue_ = false;
}

// The real-time BVP lines over the visible window: the series is pointed at its window
// of the engine's array, nothing is copied.
void TfraGLineare::DrawBVPRT() {
  if (!Calc->BVPRTDone) return;
  const int n = Calc->PointCount;
  Series17->SetValues(&Calc->PointBVPRT);
  Series17->SetFirst(FirstVisible(n, G->Tag));
  Series17->SetCount(n);
}

void TfraGLineare::DrawBVPRT2() {
  if (!Calc->BVPRT2Done) return;
  const int n = Calc->PointCount;
  Series19->SetValues(&Calc->PointBVPRT2);
  Series19->SetFirst(FirstVisible(n, G->Tag));
  Series19->SetCount(n);
}

// ---- histograms ----

void TfraGLineare::DrawHistograms() {
  if (!LineHistograms) return;
  if (Calc->IstoDays == 1)
    ShowHistToday();
  else if (Calc->IstoDays == 2)
    ShowHistTwoDays();
  if (Calc->IstoKind == 2 && Calc->IstoFromPoint.Active)
    DrawFromPointHistogram();
  else if (Calc->IstoKind == 3)
    DrawTimeHistograms();
}

void TfraGLineare::FillHistogram(THorizontalBars* s, const TArrIstOggiIeri& h) {
  s->setVisible(false);
  s->SetLevels(h.Prezzi, h.Volumi);
  s->setVisible(true);
}

void TfraGLineare::HistogramMarker(QCPGraph* m, const TArrIstOggiIeri& h) { OnePoint(m, h.LastVolume, h.LastPrice); }

void TfraGLineare::SameAxisStep() {
  if (SameHistAxis) {
    const double top = std::max(Custom[2]->range().upper, Custom[4]->range().upper);
    Custom[2]->setRange(0, top);
    Custom[4]->setRange(0, top);
  } else {
    Series2->rescaleValueAxis(false, false);
    Series3->rescaleValueAxis(false, false);
    for (QCPAxis* a : {Custom[2], Custom[4]}) a->setRangeLower(0);
  }
}

namespace {
QCPRange PriceRange(double low, double high) {
  if (high <= low) return QCPRange(low - 0.5, high + 0.5);
  return QCPRange(low, high);
}
}  // namespace

void TfraGLineare::ShowHistToday() {
  const TCalcClass& c = *Calc;
  if (!c.IstoOggi.Empty) {
    FillHistogram(Series2, c.IstoOggi);
    Custom[3]->setRange(PriceRange(c.IstoOggi.Low, c.IstoOggi.High));
    HistogramMarker(Series4, c.IstoOggi);
    OnePoint(Series16, c.IstoOggi.LastVolume, c.PointCount > 0 ? c.PointBPV[static_cast<std::size_t>(c.PointCount - 1)] : 0);
  }
  if (c.IstoKind == 0 && !c.IstoIeri.Empty) {
    FillHistogram(Series3, c.IstoIeri);
    double low = c.IstoIeri.Low;
    if (low > c.IstoIeri.High) low = c.IstoIeri.High - 100;
    Custom[5]->setRange(PriceRange(low, c.IstoIeri.High));
    HistogramMarker(Series5, c.IstoIeri);
  }
  SameAxisStep();
}

// Yesterday left, today right, on one price range.
void TfraGLineare::ShowHistTwoDays() {
  const TCalcClass& c = *Calc;
  const double bpv = c.PointCount > 0 ? c.PointBPV[static_cast<std::size_t>(c.PointCount - 1)] : 0;
  if (c.IstoKind != 0) {
    if (!c.IstoOggi.Empty) {
      FillHistogram(Series2, c.IstoOggi);
      Custom[3]->setRange(PriceRange(c.IstoOggi.Low, c.IstoOggi.High));
      HistogramMarker(Series4, c.IstoOggi);
      OnePoint(Series16, c.IstoOggi.LastVolume, bpv);
    }
    SameAxisStep();
    return;
  }
  double low = c.IstoOggi.Empty ? c.IstoIeri.Low : c.IstoOggi.Low;
  double high = c.IstoOggi.Empty ? c.IstoIeri.High : c.IstoOggi.High;
  if (!c.IstoIeri.Empty) {
    low = std::min(low, c.IstoIeri.Low);
    high = std::max(high, c.IstoIeri.High);
    FillHistogram(Series2, c.IstoIeri);
    Custom[3]->setRange(PriceRange(low, high));
    HistogramMarker(Series4, c.IstoIeri);
  }
  if (!c.IstoOggi.Empty) {
    FillHistogram(Series3, c.IstoOggi);
    Custom[5]->setRange(PriceRange(low, high));
    HistogramMarker(Series5, c.IstoOggi);
    OnePoint(Series16, c.IstoOggi.LastVolume, bpv);
  }
  SameAxisStep();
}

void TfraGLineare::DrawTimeHistograms() {
  const TCalcClass& c = *Calc;
  const TArrIstOggiIeri& a = c.IstoSessione;
  const TArrIstOggiIeri& b = c.IstoDopoChiusura;
  double low = a.Empty ? b.Low : a.Low, high = a.Empty ? b.High : a.High;
  if (!b.Empty) {
    low = std::min(low, b.Low);
    high = std::max(high, b.High);
  }
  if (!a.Empty) {
    FillHistogram(Series2, a);
    Custom[3]->setRange(b.Empty ? PriceRange(a.Low, a.High) : PriceRange(low, high));
    HistogramMarker(Series4, a);
  }
  if (!b.Empty) {
    FillHistogram(Series3, b);
    HistogramMarker(Series5, b);
  }
  Custom[5]->setRange(PriceRange(low, high));
  SameAxisStep();
}

void TfraGLineare::PrepareTimeHistograms() {
  TfraGBase::PrepareTimeHistograms();
  for (TArrIstOggiIeri* h : {&Calc->IstoRange, &Calc->IstoFromPoint}) {
    h->Empty = true;
    h->Active = true;
  }
}

void TfraGLineare::SetSameHistAxis(bool Checked) {
  TfraGBase::SetSameHistAxis(Checked);
  SameHistAxis = Checked;
  if (Calc->IstoKind == 3)
    DrawTimeHistograms();
  else if (Calc->IstoDays == 2)
    ShowHistTwoDays();
  G->Repaint();
}

void TfraGLineare::DrawRangeHistogram() {
  Series3->data()->clear();
  const TArrIstOggiIeri& h = Calc->IstoRange;
  if (h.Empty) return;
  FillHistogram(Series3, h);
  Custom[5]->setRange(PriceRange(h.Low, h.High));
  HistogramMarker(Series5, h);
}

void TfraGLineare::DrawFromPointHistogram() {
  Series3->data()->clear();
  const TArrIstOggiIeri& h = Calc->IstoFromPoint;
  if (h.Empty) return;
  FillHistogram(Series3, h);
  Custom[5]->setRange(PriceRange(h.Low, h.High));
  HistogramMarker(Series5, h);
}

}  // namespace qv
