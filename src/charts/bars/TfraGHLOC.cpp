// Components of the intraday bar chart: panes, series, tools and controls.

#include "TfraGHLOC.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "PaneStyle.h"
#include "TArrayLine.h"
#include "TBarOverlays.h"
#include "TBarView.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TDragMarksTool.h"
#include "TMarkedSeries.h"
#include "THorizontalLineTool.h"
#include "TNumberTicker.h"
#include "TTrendLineTool.h"
#include "util/DateTimeSerial.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

constexpr TColor clSilverBgr = 0xC0C0C0, clAquaBgr = 0xFFFF00, clYellowBgr = 0x00FFFF, clFuchsiaBgr = 0xFF00FF;
constexpr TColor clRedBgr = 0x0000FF, clLimeBgr = 0x00FF00, clBlueBgr = 0xFF0000, clWhiteBgr = 0xFFFFFF;

const char* const Titles[TfraGHLOC::SeriesCount] = {
    "Prezzo",     "CloseMM",     "BoolUP",         "BoolDOWN",          "PosPrezzo",   "VSI",
    "RealBollingerM", "RealBollingerUP", "RealBollingerDOWN", "RES Lev1", "SUP Lev1", "RES LEV2",
    "SUP LEV2",   "RES LEV3",    "SUP LEV3",       "Volatility",        "AccelerazioneBarre", "LongTrades",
    "ShortTrades", "Eventi",     "Eventi2",        "PointAcc1",         "PointAcc2",   "IstAcc1",
    "IstAcc2",    "",            "IstAcc3",        "SpezzataRossa",     "SpezzataBlu", "SpezzataGialla",
    "HekinHashi", "PointAcc4",   "IstAcc4"};

QPixmap Icon(const QColor& fill, const QString& letter) { return ChartIcon(fill, letter); }

QLabel* ImageLabel(QWidget* parent, const char* name, const QPixmap& pm, bool visible, QPoint at, int tag = 0) {
  return ChartImage(parent, name, pm, visible, at, tag);
}

QCPGraph* PointsGraph(QCPAxis* key, QCPAxis* value, QCPScatterStyle style) {
  auto* g = new QCPGraph(key, value);
  g->setLineStyle(QCPGraph::lsNone);
  g->setScatterStyle(style);
  return g;
}

QCPGraph* LineGraph(QCPAxis* key, QCPAxis* value, TColor c) {
  auto* g = new QCPGraph(key, value);
  g->setPen(QPen(BgrColour(c)));
  return g;
}

}  // namespace

const char* TfraGHLOC::SeriesTitle(int index) {
  return index >= 0 && index < SeriesCount ? Titles[index] : "";
}

TfraGHLOC::TfraGHLOC(QWidget* owner) : TfraGBarTools(owner), view_(std::make_unique<TBarView>(*this)) {
  setObjectName("fraGHLOC");
  VerticalLineEndsRedraw = false;
  CreatePanes();
  CreateSeries();
  // The VSI, acceleration and volatility scales show beside their series only: the
  // switches that show those series come from several places, so each paint decides.
  connect(G, &QCustomPlot::beforeReplot, this, [this] { ShowAxesThatCarrySeries(*G, {AxLeft, Custom[0], Custom[1]}); });
  CreateTools();
  CreateControls();
  CreateToolControls();
  overlays_ = new TBarOverlays(*this);
  CreateRefreshControls(overlays_->RowEnd());
  BindEngine();
  FitPricePane();
  InitSBG();
  InitFrame();
  connect(G, &QCustomPlot::beforeReplot, this, [this] { PrepareRepaint(); });
}

TfraGHLOC::~TfraGHLOC() = default;

// The price pane over the lower pane; the lower pane leaves the layout while none of its
// series is shown.
void TfraGHLOC::CreatePanes() {
  G->Tag = VisibleCount;
  G->setInteractions({});
  PriceRect = G->axisRect();
  G->plotLayout()->take(PriceRect);
  G->plotLayout()->simplify();
  column_ = new QCPLayoutGrid;
  G->plotLayout()->addElement(0, 0, column_);
  LowerRect = new QCPAxisRect(G);
  LowerRect->setBackground(Qt::black);
  column_->addElement(0, 0, PriceRect);
  column_->addElement(1, 0, LowerRect);
  column_->setRowStretchFactors({80, 20});
  column_->setRowSpacing(0);
  auto* aligned = new QCPMarginGroup(G);
  for (QCPAxisRect* r : {PriceRect, LowerRect}) {
    r->setMarginGroup(QCP::msLeft | QCP::msRight, aligned);
    for (QCPAxis* a : r->axes()) WhitePaneAxis(a);
  }

  AxBottom = PriceRect->axis(QCPAxis::atBottom);
  AxTop = PriceRect->axis(QCPAxis::atTop);
  AxLeft = PriceRect->axis(QCPAxis::atLeft);
  AxRight = PriceRect->axis(QCPAxis::atRight);
  AxTop->setVisible(false);
  AxLeft->setVisible(true);
  AxRight->setVisible(true);
  AxRight->setTicks(true);
  AxRight->setTickLabels(true);
  AxRight->setTicker(QSharedPointer<TNumberTicker>::create(4));
  AxLeft->setTicker(QSharedPointer<TNumberTicker>::create(4));
  AxBottom->setRange(0, 1);
  AxRight->setRange(0, 1);
  ticker_ = new TBarTimeTicker(nullptr, [this](double t) { return FormatBarTime(t); });
  AxBottom->setTicker(QSharedPointer<QCPAxisTicker>(ticker_));

  // The lower pane: volatility on the right, acceleration on the left, the overlay bars
  // on a second right axis; its bar axis follows the price pane's.
  Custom[0] = LowerRect->axis(QCPAxis::atRight);
  Custom[1] = LowerRect->axis(QCPAxis::atLeft);
  Custom[3] = LowerRect->addAxis(QCPAxis::atRight);
  WhitePaneAxis(Custom[3]);
  for (int i : {0, 1, 3}) {
    Custom[static_cast<std::size_t>(i)]->setVisible(true);
    Custom[static_cast<std::size_t>(i)]->setTicker(QSharedPointer<TNumberTicker>::create(4));
  }
  Custom[3]->setVisible(false);
  // Event marks: a hidden bar axis of the price pane.
  Custom[2] = PriceRect->addAxis(QCPAxis::atTop);
  Custom[2]->setVisible(false);
  QCPAxis* lowerBottom = LowerRect->axis(QCPAxis::atBottom);
  QCPAxis* lowerTop = LowerRect->axis(QCPAxis::atTop);
  lowerBottom->setVisible(false);
  lowerTop->setVisible(false);
  connect(AxBottom, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), lowerBottom,
          qOverload<const QCPRange&>(&QCPAxis::setRange));
  connect(AxBottom, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), lowerTop,
          qOverload<const QCPRange&>(&QCPAxis::setRange));
}

void TfraGHLOC::CreateSeries() {
  QCPAxis* lowerTop = LowerRect->axis(QCPAxis::atTop);
  auto line = [&](QCPAxis* value, TColor c) {
    auto* s = new TBarLine(AxBottom, value);
    s->SetColour(c);
    return s;
  };
  Series1 = new TArrayCandles(AxBottom, AxRight);
  Series1->SetUpDownColours(BarUpColour, BarDownColour);
  Series1->SetSeriesColour(clLimeBgr);
  Series2 = line(AxRight, clYellowBgr);
  Series3 = line(AxRight, clLimeBgr);
  Series4 = line(AxRight, clRedBgr);
  Series3->SetDotted(true);
  Series4->SetDotted(true);
  Series5 = PointsGraph(AxBottom, AxRight, LeftTriangle(0x000080FF, 7));
  Series6 = line(AxLeft, 0x00FFFF80);
  Series6->SetDotted(true);
  Series7 = line(AxRight, 0x0080FFFF);
  Series8 = line(AxRight, 0x0080FF80);
  Series9 = line(AxRight, clRedBgr);
  std::array<TBarLine**, 6> levels = {&Series10, &Series11, &Series12, &Series13, &Series14, &Series15};
  for (TBarLine** l : levels) {
    *l = line(AxRight, clWhiteBgr);
    (*l)->SetLook(TBarLine::Look::Points, 3);
    (*l)->SetZeroIsNull(true);
  }
  Series14->SetMarks(true);
  Series15->SetMarks(true);
  Series16 = new TBarLine(LowerRect->axis(QCPAxis::atBottom), Custom[0]);
  Series16->SetRiseFallColours(true, VolatilityRising, VolatilityFalling);
  Series17 = new TBarLine(LowerRect->axis(QCPAxis::atBottom), Custom[1]);
  Series17->SetColour(0x00FF80FF);
  LongTrades = PointsGraph(AxTop, AxRight, FilledScatter(QCPScatterStyle::ssDiamond, clAquaBgr, 7));
  ShortTrades = PointsGraph(AxTop, AxRight, FilledScatter(QCPScatterStyle::ssDiamond, clYellowBgr, 7));
  Eventi = PointsGraph(Custom[2], AxRight, FilledScatter(QCPScatterStyle::ssStar, clFuchsiaBgr, 9));
  Eventi2 = PointsGraph(Custom[2], AxRight, FilledScatter(QCPScatterStyle::ssStar, clYellowBgr, 9));
  // The overlays colour each point and bar by its file line.
  PointAcc1 = new TMarkedPoints(AxTop, AxRight);
  PointAcc2 = new TMarkedPoints(AxTop, AxRight);
  IstAcc1 = new TMarkedBars(lowerTop, Custom[3]);
  IstAcc2 = new TMarkedBars(lowerTop, Custom[3]);
  PointAcc3 = new TMarkedPoints(AxTop, AxRight);
  IstAcc3 = new TMarkedBars(lowerTop, Custom[3]);
  SpezzataRossa = LineGraph(AxTop, AxRight, clRedBgr);
  SpezzataBlue = LineGraph(AxTop, AxRight, clBlueBgr);
  SpezzataGialla = LineGraph(AxTop, AxRight, clYellowBgr);
  Series18 = new TArrayCandles(AxBottom, AxRight);
  Series18->SetUpDownColours(BarUpColour, BarDownColour);
  Series18->SetSeriesColour(clLimeBgr);
  PointAcc4 = new TMarkedPoints(AxTop, AxRight);
  IstAcc4 = new TMarkedBars(lowerTop, Custom[3]);
  Series = {Series1,   Series2,     Series3,   Series4,       Series5,       Series6,        Series7,
            Series8,   Series9,     Series10,  Series11,      Series12,      Series13,       Series14,
            Series15,  Series16,    Series17,  LongTrades,    ShortTrades,   Eventi,         Eventi2,
            PointAcc1, PointAcc2,   IstAcc1,   IstAcc2,       PointAcc3,     IstAcc3,        SpezzataRossa,
            SpezzataBlue, SpezzataGialla, Series18, PointAcc4, IstAcc4};
  for (int i = 0; i < SeriesCount; ++i) Series[static_cast<std::size_t>(i)]->setName(Titles[i]);
  // Shown at start: the candles, the marker, the third levels, the overlays' points.
  const bool active[SeriesCount] = {true,  false, false, false, true,  false, false, false, false, false, false,
                                    false, false, true,  true,  false, false, true,  true,  true,  true,  true,
                                    true,  false, false, true,  false, false, false, false, false, true,  false};
  for (int i = 0; i < SeriesCount; ++i) SetSeriesActive(i, active[i]);
}

void TfraGHLOC::CreateTools() {
  ChartTool6 = new THorizontalLineTool(*G, AxRight);
  ChartTool6->SetPen(QPen(BgrColour(0x006F6F6F), 1, Qt::DotLine));
  ChartTool6->Item()->setLayer("background");
  G->AddTool(ChartTool6);
  CreateCursorAndColourTools();
  // The event texts and the overlay bars' labels can be dragged off their marks.
  DragEventi = new TDragMarksTool(*G, &marks_[EventiMarks].Texts);
  DragEventi2 = new TDragMarksTool(*G, &marks_[Eventi2Marks].Texts);
  DragIstAcc1 = new TDragMarksTool(*G, static_cast<TMarkedBars*>(IstAcc1));
  DragIstAcc2 = new TDragMarksTool(*G, static_cast<TMarkedBars*>(IstAcc2));
  DragIstAcc3 = new TDragMarksTool(*G, static_cast<TMarkedBars*>(IstAcc3));
  HeinkiAnnotation = new TAnnotationTool(*G);
  for (TChartTool* t :
       std::initializer_list<TChartTool*>{DragEventi, DragEventi2, DragIstAcc1, DragIstAcc2, DragIstAcc3, HeinkiAnnotation})
    G->AddTool(t);
  HeinkiAnnotation->SetActive(false);
}

void TfraGHLOC::CreateControls() {
  // The shared controls; this chart's visible counts are 250 and 2500, on the second row.
  CreateBarToolControls();
  st250->move(2, 16);
  st2500->setText("2500");
  st2500->setProperty("Tag", 2500);
  st2500->adjustSize();
  st2500->move(26, 16);
  StaticText1->hide();
  StaticText2->hide();

  pnlCandle = new QWidget(G);
  pnlCandle->setObjectName("pnlCandle");
  pnlCandle->setVisible(false);
  auto* candleLayout = new QHBoxLayout(pnlCandle);
  candleLayout->setContentsMargins(0, 0, 0, 0);
  UpDown1 = new QSpinBox(pnlCandle);
  UpDown1->setObjectName("UpDown1");
  UpDown1->setRange(0, 20);
  edtCandleWidth = UpDown1->findChild<QLineEdit*>();
  edtCandleWidth->setObjectName("edtCandleWidth");
  edtCandleWidth->setReadOnly(true);
  candleLayout->addWidget(UpDown1);
  connect(UpDown1, &QSpinBox::valueChanged, this,
          [this] { guarded("TfraGHLOC.edtCandleWidthChange", [&] { View().edtCandleWidthChange(); }); });

  // Mode images along the chart's top.
  int x = 100;
  auto next = [&x] {
    const QPoint at(x, 0);
    x += 17;
    return at;
  };
  ImgOSMini = ImageLabel(G, "ImgOSMini", Icon(QColor(0xFF, 0xFF, 0x80), "OS"), true, next(), 29);
  ImgRSMini = ImageLabel(G, "ImgRSMini", Icon(QColor(0xFF, 0xFF, 0xFF), "RS"), true, next(), 1);
  ImgBBMini = ImageLabel(G, "ImgBBMini", Icon(QColor(0x80, 0xFF, 0xFF), "BB"), true, next(), 3);
  ImgVSIMini = ImageLabel(G, "ImgVSIMini", Icon(QColor(0x80, 0xFF, 0xFF), "V"), true, next(), 1);
  ImgACCMini = ImageLabel(G, "ImgACCMini", Icon(QColor(0xFF, 0x80, 0xFF), "A"), true, next(), 1);
  const QPoint acc = next();
  ImgAccOFF->move(acc);
  ImgAccON->move(acc);
  const QPoint viola = next();
  ImgOrizViolaOff = ImageLabel(G, "ImgOrizViolaOff", Icon(QColor(0x60, 0x60, 0x60), "P"), true, viola, 0);
  ImgOrizViolaAttivo = ImageLabel(G, "ImgOrizViolaAttivo", Icon(QColor(0xFF, 0x80, 0xFF), "P"), false, viola, 1);
  const QPoint point = next();
  ImgPointOFF = ImageLabel(G, "ImgPointOFF", Icon(QColor(0x60, 0x60, 0x60), "."), true, point);
  ImpPointON = ImageLabel(G, "ImpPointON", Icon(QColor(0xFF, 0xFF, 0x80), "."), false, point);
  Candle = ImageLabel(G, "Candle", Icon(QColor(0x80, 0xFF, 0x80), "C"), true, next());
  Image4 = ImageLabel(G, "Image4", Icon(QColor(0x80, 0xFF, 0x80), "I"), true, next());
  Image5 = ImageLabel(G, "Image5", Icon(QColor(0x80, 0xFF, 0x80), "/"), true, next());
  ImgGap = ImageLabel(G, "ImgGap", Icon(QColor(0xFF, 0xC0, 0x80), "G"), true, next());
  Image8 = ImageLabel(G, "Image8", Icon(QColor(0xC0, 0xC0, 0xC0), "?"), true, next(), 8);
  Image3 = ImageLabel(G, "Image3", Icon(QColor(0xC0, 0xC0, 0xC0), "?"), false, next(), 47);
  Image1 = ImageLabel(G, "Image1", Icon(QColor(0xC0, 0xC0, 0xC0), "?"), false, next(), 16);
  Image2 = ImageLabel(G, "Image2", Icon(QColor(0xC0, 0xC0, 0xC0), "?"), false, next(), 17);
  ImgRotateAcc1 = ImageLabel(G, "ImgRotateAcc1", Icon(QColor(0xFF, 0x80, 0x00), "1"), false, next(), -1);
  ImgRotateAcc2 = ImageLabel(G, "ImgRotateAcc2", Icon(QColor(0xFF, 0xFF, 0x00), "2"), false, next(), -1);
  edtDynamicOS = new QLineEdit(G);
  edtDynamicOS->setObjectName("edtDynamicOS");
  edtDynamicOS->setFixedWidth(50);
  edtDynamicOS->move(next());
  pnlTrendLines->setVisible(false);
  pnlRefresh = new QWidget(G);
  pnlRefresh->setObjectName("pnlRefresh");
  pnlRefresh->setVisible(false);

  TmrReloadChart = new QTimer(this);
  TmrReloadChart->setObjectName("TmrReloadChart");
  TmrReloadChart->setInterval(500);
  connect(TmrReloadChart, &QTimer::timeout, this,
          [this] { guarded("Errore Timer: TmrReloadChartTimer", [&] { TmrReloadChartTimer(); }); });
  TmrDownloadHTTP = new QTimer(this);
  TmrDownloadHTTP->setObjectName("TmrDownloadHTTP");
  TmrDownloadHTTP->setInterval(200);

  for (QLabel* l : G->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (l->cursor().shape() == Qt::PointingHandCursor) l->installEventFilter(this);
  connect(UpdTicks, &QSpinBox::textChanged, this,
          [this] { guarded("TfraGHLOC.EdtTicksLinearChange", [&] { EdtTicksLinearChange(); }); });
  connect(btnSend, &QPushButton::clicked, this, [this] { guarded("TfraGHLOC.btnSendClick", [&] { btnSendClick(); }); });
}

// The series read the engine's arrays; a new engine (offline replay) binds them again.
void TfraGHLOC::BindEngine() {
  TCalcClass& e = *Calc;
  Series1->SetArrays(&e.BarOpen, &e.BarHigh, &e.BarLow, &e.BarClose);
  Series18->SetArrays(&e.HAOpen, &e.HAHigh, &e.HALow, &e.HAClose);
  // The average and its bands of bar i - 1 stand at bar i; bar 0 has none.
  for (TBarLine* s : {Series2, Series3, Series4}) {
    s->SetLag(1);
    s->SetFirst(1);
  }
  Series2->SetValues(&e.CloseMM);
  Series3->SetValues(&e.BoolUP);
  Series4->SetValues(&e.BoolDOWN);
  // Bollinger and volatility of bar i - 1 at bar i, null until the period is full.
  for (TBarLine* s : {Series7, Series8, Series9, Series16}) s->SetLag(1);
  Series7->SetValues(&e.RealBollingerM);
  Series8->SetValues(&e.RealBollingerUP);
  Series9->SetValues(&e.RealBollingerDOWN);
  Series16->SetValues(&e.Volatility);
  Series6->SetValues(&e.BarVSI);
  Series10->SetValues(&e.ResLev1);
  Series11->SetValues(&e.SupLev1);
  Series12->SetValues(&e.ResLev2);
  Series13->SetValues(&e.SupLev2);
  Series14->SetValues(&e.ResLev3);
  Series15->SetValues(&e.SupLev3);
  Series17->SetValues(&e.AccelerazioneBarre);
  ticker_->SetTimes(&e.BarTime);
}

bool TfraGHLOC::SeriesActive(int i) const { return SeriesAt(i)->visible(); }

void TfraGHLOC::SetSeriesActive(int i, bool On) { SeriesAt(i)->setVisible(On); }

void TfraGHLOC::SetViewWindow(std::int32_t LastIndex, bool Force) { view_->SetWindow(LastIndex, Force); }

void TfraGHLOC::Rescale() {
  TfraGBase::Rescale();
  if (Calc->BarCount > 0) SetViewWindow(Calc->BarCount, true);
}

void TfraGHLOC::AutoBarWidth() {
  TfraGBase::AutoBarWidth();
  view_->AutoWidth();
}

void TfraGHLOC::EdtTicksLinearChange() {
  const std::int32_t n = static_cast<std::int32_t>(TextToInt(EdtTicksLinear->text().toStdString()).value_or(0));
  if (n < UpdTicks->minimum()) return;
  G->Tag = n;
  SetVisibleCount(n);
  Rescale();
  AutoBarWidth();
}

void TfraGHLOC::GetVisibleRange(TVisibleRange& R) { view_->GetVisibleRange(R); }

void TfraGHLOC::FrameResizeBars() { AutoBarWidth(); }

std::string TfraGHLOC::FormatBarTime(double Time) const { return FormatDateTime(FmtDayTime, Time); }

QLabel* TfraGHLOC::MakeImage(QWidget* Parent, const char* Name, const QColor& Fill, const QString& Letter, bool Visible,
                             QPoint At, int Tag) {
  return ChartImage(Parent, Name, ChartIcon(Fill, Letter), Visible, At, Tag);
}

std::string TfraGHLOC::BarLabel(int i) const { return ticker_->Label(i).toStdString(); }

bool TfraGHLOC::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonRelease) return TfraGBase::eventFilter(watched, event);
  const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
  bool mine = true;
  guarded("TfraGHLOC.ImageClick", [&] {
    if (watched == ImgOSMini)
      ImgOSMiniClick();
    else if (watched == ImgRSMini)
      ImgRSMiniMouseDown(button);
    else if (watched == ImgBBMini)
      ImgBBMiniMouseDown(button);
    else if (watched == ImgVSIMini)
      ImgVSIMiniMouseDown(button);
    else if (watched == ImgACCMini)
      ImgACCMiniMouseDown(button);
    else if (watched == ImgOrizViolaOff || watched == ImgOrizViolaAttivo)
      ImgOrizViolaOffClick(watched);
    else if (watched == ImgPointOFF || watched == ImpPointON)
      ImgPointOFFClick();
    else if (watched == Candle)
      CandleClick();
    else if (watched == Image4)
      Image4Click();
    else if (watched == Image5)
      Image5Click();
    else if (watched == Image8 || watched == Image3 || watched == Image1 || watched == Image2)
      Image8Click(watched);
    else if (watched == ImgGap)
      ImgGapClick();
    else
      mine = false;
  });
  return mine ? true : TfraGBarTools::eventFilter(watched, event);
}

void TfraGHLOC::resizeEvent(QResizeEvent* event) {
  TfraGBarTools::resizeEvent(event);
  guarded("TfraGHLOC.FrameResize", [&] { FrameResizeBars(); });
}

}  // namespace qv
