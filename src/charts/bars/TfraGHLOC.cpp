// The intraday bar chart frame: its panes, series, tools and controls first, then its
// history and live trades, drawing, modes, mouse, trend lines, marks and server bar files.

#include "TfraGHLOC.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>

#include "BarFileReads.h"
#include "BarFiles.h"
#include "ChartNumbers.h"
#include "ChartWindow.h"
#include "EngineFormat.h"
#include "FileReadJobs.h"
#include "FloatCompare.h"
#include "FrameShell.h"
#include "GapList.h"
#include "PaneStyle.h"
#include "ServerLines.h"
#include "TArrayLine.h"
#include "TBarMarks.h"
#include "TBarOverlays.h"
#include "TBarSeries.h"
#include "TBarServerFiles.h"
#include "TBarView.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TDragMarksTool.h"
#include "TFrameStatusBar.h"
#include "THorizontalLineTool.h"
#include "TMarkedSeries.h"
#include "TNumberTicker.h"
#include "TServerDownload.h"
#include "TTrendLineTool.h"
#include "TextCat.h"
#include "app/Globals.h"
#include "app/ServerLists.h"
#include "engineio/TEngineFileExport.h"
#include "util/BadLines.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"
#include "util/Reports.h"
#include "util/SafeNames.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {


// One name per series index, in the order CreateSeries builds series_. Both SeriesTitle and the
// series' own setName read it, so moving a name here renames a different series. Index 25 has an
// empty name. The array is sized by SeriesCount, so an extra name fails to compile, while a
// missing one would be left as a null pointer.
const char* const Titles[TfraGHLOC::SeriesCount] = {
    "Prezzo",     "CloseMM",     "BoolUP",         "BoolDOWN",          "PosPrezzo",   "VSI",
    "RealBollingerM", "RealBollingerUP", "RealBollingerDOWN", "RES Lev1", "SUP Lev1", "RES LEV2",
    "SUP LEV2",   "RES LEV3",    "SUP LEV3",       "Volatility",        "AccelerazioneBarre", "LongTrades",
    "ShortTrades", "Eventi",     "Eventi2",        "PointAcc1",         "PointAcc2",   "IstAcc1",
    "IstAcc2",    "",            "IstAcc3",        "SpezzataRossa",     "SpezzataBlu", "SpezzataGialla",
    "HekinHashi", "PointAcc4",   "IstAcc4"};

// A thin pass-through to ChartIcon. The mode images in CreateControls build their pictures with
// it.
QPixmap Icon(const QColor& fill, const QString& letter) { return ChartIcon(fill, letter); }

// Forwards every argument unchanged to ChartImage. It is used for the images that get a fixed
// place as they are made.
QLabel* ImageLabel(QWidget* parent, const char* name, const QPixmap& pm, bool visible, QPoint at, int tag = 0) {
  return ChartImage(parent, name, pm, visible, at, tag);
}

// Draws only the scatter symbols with no connecting line. The last-price marker, which holds a
// single point, uses it.
QCPGraph* PointsGraph(QCPAxis* key, QCPAxis* value, QCPScatterStyle style) {
  auto* g = new QCPGraph(key, value);
  g->setLineStyle(QCPGraph::lsNone);
  g->setScatterStyle(style);
  return g;
}

// A connected line whose pen colour comes from BgrColour applied to the TColor. The red, blue and
// yellow broken lines on the price pane's top axis use it.
QCPGraph* LineGraph(QCPAxis* key, QCPAxis* value, TColor c) {
  auto* g = new QCPGraph(key, value);
  g->setPen(QPen(BgrColour(c)));
  return g;
}

// Stores the value in the "Tag" dynamic property, which Tag() below reads back. Mode switches
// compare and cycle these values.
void SetTag(QLabel* l, int tag) { l->setProperty("Tag", tag); }

// One lower-pane layout of the VSI button: -1 leaves a switch as it is.
struct TVSILayout {
  // The VSI state this row applies to. SetVSIState applies every row whose State matches its
  // argument.
  std::int32_t State;
  // Each switch is on only when it is 1, and any other value turns it off. VSIDotted alone is
  // tested for a negative value, which keeps the VSI line's current dotting. AxesEnd goes to
  // SetPriceAxesEnd, where anything below 100 puts the lower pane in and 100 takes it out.
  int Price, SmallDots, VSI, VSIDotted, Bollinger, Volatility, Acc, AxesEnd;
};

// Example: state 2 shows the price with small dots and a solid VSI line. It turns Bollinger,
// volatility and acceleration off and takes the lower pane out, since its AxesEnd is 100. No row
// has state 9, so SetVSIState(9) changes no series and only resets the candle width.
constexpr TVSILayout VSILayouts[] = {
    {1, 1, 0, 1, -1, 1, 1, 0, 80},  {2, 1, 1, 1, 0, 0, 0, 0, 100}, {3, 0, 0, 1, 0, 0, 0, 0, 100},
    {4, 1, 1, 0, -1, 1, 1, 0, 80},  {5, 1, 0, 0, -1, 0, 0, 0, 100}, {6, 1, 0, 1, 1, 0, 0, 0, 100},
    {7, 1, 0, 1, -1, 1, 0, 0, 100}, {8, 1, 0, 0, -1, 0, 0, 1, 80},  {10, 1, 0, 1, -1, 1, 0, 1, 80},
};

// Right: a → a + 1 (wrapping), left: the reverse.
int Cycle(int tag, Qt::MouseButton button, int lo, int hi) {
  // Right button: a tag at or past hi, or below lo, restarts at lo; any other tag moves up by one.
  // With lo 1 and hi 3, the tags step 1 → 2 → 3 → 1, and a tag of 0 goes to 1.
  if (button == Qt::RightButton) return tag >= hi || tag < lo ? lo : tag + 1;
  // Left button: a tag at or below lo, or above hi, wraps to hi; any other tag moves down by one.
  // With lo 1 and hi 3, the tags step 3 → 2 → 1 → 3.
  if (button == Qt::LeftButton) return tag <= lo || tag > hi ? hi : tag - 1;
  // Any other button leaves the tag as it is.
  return tag;
}

// Makes the label with no position. The caller moves it, or adds it to a layout, afterwards.
QLabel* ToolImage(QWidget* parent, const char* name, QColor fill, const char* letter, bool visible, int tag = 0) {
  return ChartImage(parent, name, ChartIcon(fill, letter), visible, {}, tag);
}

// Reads the "Tag" property as an int, so a label that never had one reads 0.
int Tag(const QObject* o) { return o->property("Tag").toInt(); }

}  // namespace

// A negative index or one past the table gives an empty text, never a null pointer.
const char* TfraGHLOC::SeriesTitle(int index) {
  return index >= 0 && index < SeriesCount ? Titles[index] : "";
}

// view_ and marks_ are built in the initializer list, before the body runs. The panes, series and
// tools created in the body can therefore already reach them.
TfraGHLOC::TfraGHLOC(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGBarTools(owner, style, context),
      view_(std::make_unique<TBarView>(*this)),
      marks_(std::make_unique<TBarMarks>(*this)) {
  setObjectName("fraGHLOC");
  SetVerticalLineEndsRedraw(false);
  // The order of the steps matters. The panes make the axes the series are put on, and the series
  // must exist before the tools that wrap accBars_. TBarOverlays receives Image6, which only
  // exists after CreateToolControls. serverFiles_ is made in CreateControls and then placed at the
  // overlays' row end.
  CreatePanes();
  CreateSeries();
  // The VSI, acceleration and volatility scales show beside their series only: the
  // switches that show those series come from several places, so each paint decides.
  connect(G, &QCustomPlot::beforeReplot, this,
          [this] { ShowAxesThatCarrySeries(*G, {axLeft_, custom_[0], custom_[1]}); });
  // The tools come after the series, because the drag-marks tools wrap the overlay bar series.
  CreateTools();
  CreateControls();
  CreateToolControls();
  overlays_ = new TBarOverlays(*this, ImgRotateAcc1, ImgRotateAcc2, Image6);
  serverFiles_->CreateRefreshButton(overlays_->RowEnd());
  // The series are bound only once they all exist. FitPricePane reads their visibility, as set in
  // CreateSeries, to decide whether the lower pane takes part.
  BindEngine();
  FitPricePane();
  InitSBG();
  InitFrame();
  // Connected after the axes' handler, so it runs second before each replot. It writes a title
  // that RidisegnaGrafico left pending.
  connect(G, &QCustomPlot::beforeReplot, this, [this] { PrepareRepaint(); });
}

// Defined here, where TBarView and TBarMarks are complete types, because view_ and marks_ are
// unique_ptrs to them.
TfraGHLOC::~TfraGHLOC() = default;

// The price pane over the lower pane; the lower pane leaves the layout while none of its
// series is shown.
void TfraGHLOC::CreatePanes() {
  // The visible-bar count is kept on the chart's Tag as well; EdtTicksLinearChange later writes
  // the new count there.
  G->Tag = visibleCount_;
  // QCustomPlot's own drag and zoom interactions are switched off.
  G->setInteractions({});
  priceRect_ = G->axisRect();
  // The default axis rect is taken out of the top layout, and the emptied cell is removed. The
  // cell at 0,0 is then free for the two-pane column.
  G->plotLayout()->take(priceRect_);
  G->plotLayout()->simplify();
  column_ = new QCPLayoutGrid;
  G->plotLayout()->addElement(0, 0, column_);
  lowerRect_ = new QCPAxisRect(G);
  lowerRect_->setBackground(Qt::black);
  TChart::NamePane(priceRect_, "Prezzo");
  TChart::NamePane(lowerRect_, "Volatilità e accelerazione");
  column_->addElement(0, 0, priceRect_);
  column_->addElement(1, 0, lowerRect_);
  // Gives an 80/20 height split, the same split SetPriceAxesEnd uses when it puts the lower pane
  // back.
  column_->setRowStretchFactors({80, 20});
  column_->setRowSpacing(0);
  // Both panes share one margin group for their left and right margins. A bar's x pixel is
  // therefore the same in the price pane and the lower pane.
  auto* aligned = new QCPMarginGroup(G);
  for (QCPAxisRect* r : {priceRect_, lowerRect_}) {
    r->setMarginGroup(QCP::msLeft | QCP::msRight, aligned);
    for (QCPAxis* a : r->axes()) WhitePaneAxis(a);
  }

  axBottom_ = priceRect_->axis(QCPAxis::atBottom);
  axTop_ = priceRect_->axis(QCPAxis::atTop);
  axLeft_ = priceRect_->axis(QCPAxis::atLeft);
  axRight_ = priceRect_->axis(QCPAxis::atRight);
  axTop_->setVisible(false);
  axLeft_->setVisible(true);
  axRight_->setVisible(true);
  axRight_->setTicks(true);
  axRight_->setTickLabels(true);
  // The price axis on the right carries the candles and most lines; the left axis carries the VSI.
  axRight_->setTicker(QSharedPointer<TNumberTicker>::create(4));
  axLeft_->setTicker(QSharedPointer<TNumberTicker>::create(4));
  // Placeholder ranges, kept until the first data sets the view window.
  axBottom_->setRange(0, 1);
  axRight_->setRange(0, 1);
  // The QSharedPointer owns the ticker, and ticker_ is only a plain pointer to it. BindEngine
  // gives the ticker the engine's bar times, and BarLabel reads labels through it.
  ticker_ = new TBarTimeTicker(nullptr, [this](double t) { return FormatBarTime(t); });
  axBottom_->setTicker(QSharedPointer<QCPAxisTicker>(ticker_));

  // The lower pane: volatility on the right, acceleration on the left, the overlay bars
  // on a second right axis; its bar axis follows the price pane's.
  custom_[0] = lowerRect_->axis(QCPAxis::atRight);
  // custom_[0] and custom_[1] are also handed to ShowAxesThatCarrySeries, which shows them only
  // while a series on them is visible.
  custom_[1] = lowerRect_->axis(QCPAxis::atLeft);
  custom_[3] = lowerRect_->addAxis(QCPAxis::atRight);
  WhitePaneAxis(custom_[3]);
  for (int i : {0, 1, 3}) {
    custom_[static_cast<std::size_t>(i)]->setVisible(true);
    custom_[static_cast<std::size_t>(i)]->setTicker(QSharedPointer<TNumberTicker>::create(4));
  }
  custom_[3]->setVisible(false);
  // Event marks: a hidden bar axis of the price pane.
  custom_[2] = priceRect_->addAxis(QCPAxis::atTop);
  custom_[2]->setVisible(false);
  QCPAxis* lowerBottom = lowerRect_->axis(QCPAxis::atBottom);
  QCPAxis* lowerTop = lowerRect_->axis(QCPAxis::atTop);
  lowerBottom->setVisible(false);
  lowerTop->setVisible(false);
  // The lower pane's bottom and top axes copy every range change of the price pane's bar axis.
  // Volatility, acceleration and the overlay bars thus stay aligned with the candles without
  // setting their own ranges.
  connect(axBottom_, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), lowerBottom,
          qOverload<const QCPRange&>(&QCPAxis::setRange));
  connect(axBottom_, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), lowerTop,
          qOverload<const QCPRange&>(&QCPAxis::setRange));
}

void TfraGHLOC::CreateSeries() {
  QCPAxis* lowerTop = lowerRect_->axis(QCPAxis::atTop);
  // Every line made this way uses the price pane's bar axis and takes the given value axis and
  // colour.
  auto line = [&](QCPAxis* value, TColor c) {
    auto* s = new TBarLine(axBottom_, value);
    s->SetColour(c);
    return s;
  };
  // The candles sit on the right price axis, like the average, the bands, the Bollinger lines and
  // the levels.
  candles_ = new TArrayCandles(axBottom_, axRight_);
  candles_->SetUpDownColours(BarUpColour, BarDownColour);
  candles_->SetSeriesColour(clLime);
  closeMM_ = line(axRight_, clYellow);
  bandUp_ = line(axRight_, clLime);
  bandDown_ = line(axRight_, clRed);
  bandUp_->SetDotted(true);
  bandDown_->SetDotted(true);
  lastPriceMark_ = PointsGraph(axBottom_, axRight_, LeftTriangle(0x000080FF, 7));
  vsi_ = line(axLeft_, 0x00FFFF80);
  vsi_->SetDotted(true);
  bollingerMid_ = line(axRight_, 0x0080FFFF);
  bollingerUp_ = line(axRight_, 0x0080FF80);
  bollingerDown_ = line(axRight_, clRed);
  // The six support and resistance levels are drawn as points. A value of 0 counts as null, so a
  // bar with no level leaves a gap instead of a point at zero.
  for (TBarLine*& l : levels_) {
    l = line(axRight_, clWhite);
    l->SetLook(TBarLine::Look::Points, 3);
    l->SetZeroIsNull(true);
  }
  // Only the third resistance and support levels (indices 13 and 14) start with marks; SetRSMini
  // switches those marks later.
  levels_[4]->SetMarks(true);
  levels_[5]->SetMarks(true);
  // These use the lower pane's bottom axis, which follows axBottom_ through the connections made
  // in CreatePanes.
  volatility_ = new TBarLine(lowerRect_->axis(QCPAxis::atBottom), custom_[0]);
  volatility_->SetRiseFallColours(true, VolatilityRising, VolatilityFalling);
  acceleration_ = new TBarLine(lowerRect_->axis(QCPAxis::atBottom), custom_[1]);
  acceleration_->SetColour(0x00FF80FF);
  // Trades and events go on the price pane's top axis and on the hidden event axis custom_[2],
  // with axRight_ as their value axis.
  marks_->CreateSeries(axTop_, custom_[2], axRight_);
  // The overlays colour each point and bar by its file line.
  accPoints_[0] = new TMarkedPoints(axTop_, axRight_);
  accPoints_[1] = new TMarkedPoints(axTop_, axRight_);
  accBars_[0] = new TMarkedBars(lowerTop, custom_[3]);
  accBars_[1] = new TMarkedBars(lowerTop, custom_[3]);
  accPoints_[2] = new TMarkedPoints(axTop_, axRight_);
  accBars_[2] = new TMarkedBars(lowerTop, custom_[3]);
  redLine_ = LineGraph(axTop_, axRight_, clRed);
  blueLine_ = LineGraph(axTop_, axRight_, clBlue);
  yellowLine_ = LineGraph(axTop_, axRight_, clYellow);
  heikinAshi_ = new TArrayCandles(axBottom_, axRight_);
  heikinAshi_->SetUpDownColours(BarUpColour, BarDownColour);
  heikinAshi_->SetSeriesColour(clLime);
  accPoints_[3] = new TMarkedPoints(axTop_, axRight_);
  accBars_[3] = new TMarkedBars(lowerTop, custom_[3]);
  // The positions in series_ are the series indices used everywhere in the frame, and they must
  // match Titles. For example, 0 is the candles, 5 the VSI, 15 volatility, 16 acceleration, 17 to
  // 20 the trades and events, and 30 Heikin-Ashi.
  series_ = {candles_,      closeMM_,      bandUp_,       bandDown_,     lastPriceMark_,
             vsi_,          bollingerMid_, bollingerUp_,  bollingerDown_, levels_[0],
             levels_[1],    levels_[2],    levels_[3],    levels_[4],     levels_[5],
             volatility_,   acceleration_, marks_->LongTrades(), marks_->ShortTrades(), marks_->Events(1),
             marks_->Events(2), accPoints_[0], accPoints_[1], accBars_[0],  accBars_[1],
             accPoints_[2], accBars_[2],   redLine_,      blueLine_,     yellowLine_,
             heikinAshi_,   accPoints_[3], accBars_[3]};
  for (int i = 0; i < SeriesCount; ++i) series_[static_cast<std::size_t>(i)]->setName(Titles[i]);
  // Shown at start: the candles, the marker, the third levels, the overlays' points.
  const bool active[SeriesCount] = {true,  false, false, false, true,  false, false, false, false, false, false,
                                    false, false, true,  true,  false, false, true,  true,  true,  true,  true,
                                    true,  false, false, true,  false, false, false, false, false, true,  false};
  for (int i = 0; i < SeriesCount; ++i) SetSeriesActive(i, active[i]);
}

void TfraGHLOC::CreateTools() {
  // A dotted horizontal line on the price axis. RidisegnaGrafico and DisegnaGraficoDaStorico move
  // it to the latest close.
  lastCloseLine_ = new THorizontalLineTool(*G, axRight_);
  lastCloseLine_->SetPen(QPen(BgrColour(0x006F6F6F), 1, Qt::DotLine));
  // The line sits on the "background" layer, so it is drawn behind the candles and lines.
  lastCloseLine_->Item()->setLayer("background");
  G->AddTool(lastCloseLine_);
  CreateCursorAndColourTools();
  // The event texts and the overlay bars' labels can be dragged off their marks.
  marks_->CreateTools(*G);
  // Drag tools are made only for the first three overlay bar series; accBars_[3] gets none.
  for (std::size_t i = 0; i < 3; ++i) G->AddTool(new TDragMarksTool(*G, accBars_[i]));
  // The Heikin-Ashi note stays inactive until a mouse press while the Heikin-Ashi candles are
  // shown.
  haNote_ = new TAnnotationTool(*G);
  G->AddTool(haNote_);
  haNote_->SetActive(false);
}

void TfraGHLOC::CreateControls() {
  // The shared controls; this chart's visible counts are 250 and 2500, on the second row.
  CreateBarToolControls();
  // The two remaining visible-count texts sit on the second row. The second text is relabelled and
  // retagged 2500, and the third and fourth are hidden.
  VisibleCountText(0)->move(2, 16);
  QLabel* st2500 = VisibleCountText(1);
  st2500->setText("2500");
  st2500->setProperty("Tag", 2500);
  st2500->adjustSize();
  st2500->move(26, 16);
  VisibleCountText(2)->hide();
  VisibleCountText(3)->hide();

  // The candle-width box is hidden at start. Its value goes to the view's width handler.
  pnlCandle = new QWidget(G);
  pnlCandle->setObjectName("pnlCandle");
  pnlCandle->setVisible(false);
  auto* candleLayout = new QHBoxLayout(pnlCandle);
  candleLayout->setContentsMargins(0, 0, 0, 0);
  UpDown1 = new QSpinBox(pnlCandle);
  UpDown1->setObjectName("UpDown1");
  UpDown1->setRange(0, 20);
  // The spin box's own line edit is made read-only, so the width changes only through the arrows,
  // within 0 to 20.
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
  // Both level-click images take the same slot and overlap there.
  const QPoint acc = next();
  LevelClickImage(false)->move(acc);
  LevelClickImage(true)->move(acc);
  const QPoint viola = next();
  // The off and on images share a slot and start with only the off image shown. Their tags, 0 and
  // 1, tell ImgOrizViolaOffClick which one was clicked.
  ImgOrizViolaOff = ImageLabel(G, "ImgOrizViolaOff", Icon(QColor(0x60, 0x60, 0x60), "P"), true, viola, 0);
  ImgOrizViolaAttivo = ImageLabel(G, "ImgOrizViolaAttivo", Icon(QColor(0xFF, 0x80, 0xFF), "P"), false, viola, 1);
  // The point-lines images work the same way: the off image is shown, and the on image is hidden
  // at the same point.
  const QPoint point = next();
  ImgPointOFF = ImageLabel(G, "ImgPointOFF", Icon(QColor(0x60, 0x60, 0x60), "."), true, point);
  ImpPointON = ImageLabel(G, "ImpPointON", Icon(QColor(0xFF, 0xFF, 0x80), "."), false, point);
  Candle = ImageLabel(G, "Candle", Icon(QColor(0x80, 0xFF, 0x80), "C"), true, next());
  Image4 = ImageLabel(G, "Image4", Icon(QColor(0x80, 0xFF, 0x80), "I"), true, next());
  Image5 = ImageLabel(G, "Image5", Icon(QColor(0x80, 0xFF, 0x80), "/"), true, next());
  ImgGap = ImageLabel(G, "ImgGap", Icon(QColor(0xFF, 0xC0, 0x80), "G"), true, next());
  // These four images all route to Image8Click, and only Image8 starts visible.
  Image8 = ImageLabel(G, "Image8", Icon(QColor(0xC0, 0xC0, 0xC0), "?"), true, next(), 8);
  Image3 = ImageLabel(G, "Image3", Icon(QColor(0xC0, 0xC0, 0xC0), "?"), false, next(), 47);
  Image1 = ImageLabel(G, "Image1", Icon(QColor(0xC0, 0xC0, 0xC0), "?"), false, next(), 16);
  Image2 = ImageLabel(G, "Image2", Icon(QColor(0xC0, 0xC0, 0xC0), "?"), false, next(), 17);
  // Both rotate images start with tag -1. SaveSettings stores these tags as Acc1 and Acc2.
  ImgRotateAcc1 = ImageLabel(G, "ImgRotateAcc1", Icon(QColor(0xFF, 0x80, 0x00), "1"), false, next(), -1);
  ImgRotateAcc2 = ImageLabel(G, "ImgRotateAcc2", Icon(QColor(0xFF, 0xFF, 0x00), "2"), false, next(), -1);
  // The band-width edit takes the slot after the rotate images. Its Enter key reaches
  // edtDynamicOSKeyDown through the hook installed in CreateToolControls.
  edtDynamicOS = new QLineEdit(G);
  edtDynamicOS->setObjectName("edtDynamicOS");
  edtDynamicOS->setFixedWidth(50);
  edtDynamicOS->move(next());
  TrendColourPanel()->setVisible(false);
  // Made here because the constructor then places its refresh button, and SaveSettings reads its
  // product.
  serverFiles_ = new TBarServerFiles(*this);

  // Every run of the 500 ms timer stops it first, so each start gives one reload.
  TmrReloadChart = new QTimer(this);
  TmrReloadChart->setObjectName("TmrReloadChart");
  TmrReloadChart->setInterval(500);
  connect(TmrReloadChart, &QTimer::timeout, this,
          [this] { guarded("Errore Timer: TmrReloadChartTimer", [&] { TmrReloadChartTimer(); }); });

  // Routes to eventFilter only the direct-child labels that exist at this point and show the
  // pointing-hand cursor. The labels made later in CreateToolControls are not found here and use
  // the hook installed there instead.
  for (QLabel* l : G->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (l->cursor().shape() == Qt::PointingHandCursor) l->installEventFilter(this);
  // A change in the tick spin box's text makes EdtTicksLinearChange read the count again.
  connect(UpdTicks, &QSpinBox::textChanged, this,
          [this] { guarded("TfraGHLOC.EdtTicksLinearChange", [&] { EdtTicksLinearChange(); }); });
  // The send button makes a test trade from the price and volume edits.
  connect(btnSend, &QPushButton::clicked, this, [this] { guarded("TfraGHLOC.btnSendClick", [&] { btnSendClick(); }); });
}

// The series read the engine's arrays; a new engine (offline replay) binds them again.
void TfraGHLOC::BindEngine() {
  // The series keep pointers to the engine's vectors rather than copies, so they see new bars
  // without copying. ClearChart and ShowBars both call this again, so a replaced engine is picked
  // up.
  TCalcClass& e = *Calc;
  candles_->SetArrays(&e.BarOpen, &e.BarHigh, &e.BarLow, &e.BarClose);
  heikinAshi_->SetArrays(&e.HAOpen, &e.HAHigh, &e.HALow, &e.HAClose);
  // The average and its bands of bar i - 1 stand at bar i; bar 0 has none.
  for (TBarLine* s : {closeMM_, bandUp_, bandDown_}) {
    // Lag 1 with a first bar of 1 means bar i shows the value of bar i - 1. Bar 5 shows
    // CloseMM[4], and bar 0 shows nothing.
    s->SetLag(1);
    s->SetFirst(1);
  }
  closeMM_->SetValues(&e.CloseMM);
  bandUp_->SetValues(&e.BoolUP);
  bandDown_->SetValues(&e.BoolDOWN);
  // Bollinger and volatility of bar i - 1 at bar i, null until the period is full.
  for (TBarLine* s : {bollingerMid_, bollingerUp_, bollingerDown_, volatility_}) s->SetLag(1);
  bollingerMid_->SetValues(&e.RealBollingerM);
  bollingerUp_->SetValues(&e.RealBollingerUP);
  bollingerDown_->SetValues(&e.RealBollingerDOWN);
  volatility_->SetValues(&e.Volatility);
  vsi_->SetValues(&e.BarVSI);
  levels_[0]->SetValues(&e.ResLev1);
  levels_[1]->SetValues(&e.SupLev1);
  levels_[2]->SetValues(&e.ResLev2);
  levels_[3]->SetValues(&e.SupLev2);
  levels_[4]->SetValues(&e.ResLev3);
  levels_[5]->SetValues(&e.SupLev3);
  acceleration_->SetValues(&e.AccelerazioneBarre);
  ticker_->SetTimes(&e.BarTime);
}

// A series counts as active exactly while it is visible; no separate flag is kept.
bool TfraGHLOC::SeriesActive(int i) const { return SeriesAt(i)->visible(); }

void TfraGHLOC::SetSeriesActive(int i, bool On) { SeriesAt(i)->setVisible(On); }

void TfraGHLOC::SetViewWindow(std::int32_t LastIndex, bool Force) { view_->SetWindow(LastIndex, Force); }

// The base rescale runs first. With no bars there is nothing to place, so the scroll bar and
// window are left alone.
void TfraGHLOC::Rescale() {
  TfraGBase::Rescale();
  if (Calc->BarCount <= 0) return;
  // The newest bars, with the scroll bar's thumb where they are (not where a drag left it).
  ScrollBarAtEnd(Calc->BarCount);
  // Force makes the view move even when the last index is the one it already shows.
  SetViewWindow(Calc->BarCount, true);
  // A new window size or axis choice shows at once, not at the next resize.
  G->Repaint();
}

void TfraGHLOC::AutoBarWidth() {
  view_->AutoWidth();
}

// Text that is not a number reads as 0, and any count below the spin box's minimum is ignored. A
// valid count, such as 300, becomes the chart's Tag and the visible count, and then the chart
// rescales and fits the bar width.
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

// The same as the ImageLabel helper, offered as a member.
QLabel* TfraGHLOC::MakeImage(QWidget* Parent, const char* Name, const QColor& Fill, const QString& Letter, bool Visible,
                             QPoint At, int Tag) {
  return ChartImage(Parent, Name, ChartIcon(Fill, Letter), Visible, At, Tag);
}

// A bar's label comes from the time ticker, which reads the engine's BarTime bound in BindEngine.
std::string TfraGHLOC::BarLabel(int i) const { return ticker_->Label(i).toStdString(); }

bool TfraGHLOC::eventFilter(QObject* watched, QEvent* event) {
  // Events other than a mouse release go straight to TfraGBase::eventFilter.
  if (event->type() != QEvent::MouseButtonRelease) return TfraGBase::eventFilter(watched, event);
  const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
  bool mine = true;
  // A release on one of the mode images is handled here and claimed by returning true. Releases on
  // other objects go to TfraGBarTools::eventFilter.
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
  // The base resize runs first, and the bar widths are then fitted to the new size.
  TfraGBarTools::resizeEvent(event);
  guarded("TfraGHLOC.FrameResize", [&] { FrameResizeBars(); });
}

// ================ history and live trades ================
// The bar chart's history load (stored bars, then today's stored trades), its live and
// replayed trades, the reload and the test trade.

void TfraGHLOC::LoadHistory(const TRecSymbol& Symbol) {
  // Today's ticks belong to this load only when its own window reaches today.
  includeToday_ = false;
  // The base load runs before the gap hours are read and the chart is cleared. BarTimesNow hands
  // gapHours_ to the overlay reads of this load.
  TfraGBase::LoadHistory(Symbol);
  ReadGapHours();
  ClearChart();
  SetSymbolCode(Symbol.CodDB);
  const GStyle style = GraphRec.Style;
  // For the two B styles, the history counts back from the newest stored tick unless year-to-date
  // is on. With year-to-date, the start moves to the first of January of the end date's year
  // instead.
  const bool fromNewestTick = (style == CVBARS_B || style == CVBARS_B_FULL) && !yearToDate_;
  if ((style == CVBARS_B || style == CVBARS_B_FULL) && yearToDate_)
    startDate_ = EncodeDate(DecodeDateTime(endDate_).year, 1, 1);
  // These two styles take their bars from the server file, so no bar reader starts and loadPhase_
  // keeps its earlier value.
  if (style == BARRE_A_PIU_LIVELLI || style == BARRE_B_PIU_LIVELLI) {
    // Their bars come from the analysis server's file.
    serverFiles_->Start(Symbol.CodDB);
    return;
  }
  // In phase 1, SendData adds each row as a whole bar. In phase 2, the today reader's rows are
  // added as ticks.
  loadPhase_ = 1;
  // Bars of one time in the order they were stored.
  HistoryRequest request = BaseHistoryRequest();
  request.order = HistoryOrder::DataId;
  // Counted back from the symbol's newest stored tick, which the reader asks for.
  if (fromNewestTick) request.fromNewest = NewestAnchor{HistoryTable::Realtime, static_cast<double>(historyDays_)};
  StartBarReader(request);
  // New trend lines start white, and the colour panel is shown once the load has begun.
  SetNextTrendColor(0xFFFFFF);
  TrendColourPanel()->show();
}

void TfraGHLOC::SendData(const TBlockRT& Row) {
  guarded("TfraGHLOC.SendData", [&] {
    // The phase chosen in LoadHistory and StartTodayPhase decides whether a row becomes a stored
    // bar or a tick of the forming bar.
    if (loadPhase_ == 1)
      Calc->AddBarRow(Row);
    else
      Calc->AddBarTick(Row);
  });
}

void TfraGHLOC::SendDataBatch(std::span<const TBlockRT> rows) {
  // A batch that arrives after the frame has closed is dropped whole. Otherwise automatic repaint
  // is turned off for the rows, and the end of the load repaints.
  if (Closed()) return;
  G->SetAutoRepaint(false);
  for (const TBlockRT& r : rows) SendData(r);
}

bool TfraGHLOC::StartTodayPhase() {
  // Runs at most once per load: only when today is included and the bar phase is still running.
  // The true result makes SendDataDone wait for the today reader's own end.
  if (!includeToday_ || loadPhase_ != 1) return false;
  loadPhase_ = 2;
  HistoryRequest r;
  r.table = HistoryTable::Realtime;
  r.code = SymbolCode();
  r.from = todayStart_;
  // A replay starts at its own moment: later trades reach the chart through the replay.
  r.to = IsOffline() ? std::min(Now(), GraphRec.OfflineStart) : Now();
  r.filter = HistoryFilter::TradesOnly;
  r.order = HistoryOrder::DataId;
  StartLineReader(r);
  SB->SetText(1, TickLoadingText);
  return true;
}

void TfraGHLOC::SendDataDone() {
  // After the bar phase, this either starts the today phase and returns, or finishes the load. The
  // trend lines are restored after the full draw, because they look up bars by time. The overlays
  // are restored last, after HistoryLoaded.
  if (Closed() || StartTodayPhase()) return;
  SB->SetText(1, "");
  guarded("TfraGHLOC.DisegnaGraficoDaStorico", [&] { DisegnaGraficoDaStorico(); });
  guarded("TfraGHLOC.RestoreTrendLines", [&] { RestoreTrendLines(); });
  HistoryLoaded();
  guarded("TfraGHLOC.RestoreAccOverlays", [&] { Overlays().RestoreAccOverlays(); });
}

void TfraGHLOC::SendDataError(const std::string& Text) { HistoryFailed(Text); }

void TfraGHLOC::DispatchData(TBlockRT& PBlockRT) {
  // Live trades are ignored until the history load has ended, so a trade never lands between
  // stored bars. Each one is added as a tick, sets the overshooting fade and redraws.
  if (Closed() || !LoadEnded()) return;
  guarded("TfraGHLOC.DispatchData(var PBlockRT: TBlockRT)", [&] { Calc->AddBarTick(PBlockRT); });
  StartFading(Calc->InOverShooting);
  guarded("TfraGHLOC.RidisegnaGrafico", [&] { RidisegnaGrafico(); });
}

// Bid and ask blocks do not change this chart.
void TfraGHLOC::DispatchBidAsk(TBlockBA) {}

void TfraGHLOC::DispatchOfflineData(TBlockRT Row) {
  // Replayed blocks are used only when Tipo is 2, and only after the load has ended.
  if (Closed() || !LoadEnded() || Row.Tipo != 2) return;
  guarded("TfraGHLOC.DispatchOfflineData", [&] {
    Calc->AddBarTick(Row);
    RidisegnaGrafico();
  });
}

void TfraGHLOC::btnSendClick() {
  // A price or volume that does not parse throws before any trade is made.
  const auto price = TextToFloat(edtPrice->text().toStdString());
  const auto volume = TextToInt(edtVolume->text().toStdString());
  if (!price || !volume) throw std::invalid_argument("prezzo o volume non validi");
  TBlockRT b;
  b.CodDB = SymbolCode();
  b.Time = Now();
  b.Last = *price;
  b.CumVolume = *volume;
  // The next click makes a trade just below the block-trade size.
  edtVolume->setText(QString::number(b.CumVolume + loadedSymbol_.BlockTrade - 1));
  // Sent through DispatchData, so a test trade is ignored until the load has ended, like a live
  // one.
  DispatchData(b);
}

void TfraGHLOC::TmrReloadChartTimer() {
  // The timer is stopped first, so one start gives exactly one reload.
  TmrReloadChart->stop();
  // Nothing of the running load may reach the emptied engine, nor a live trade before
  // the new load ends.
  CancelReaders();
  UnsubscribeRealtime();
  Calc->ClearBars();
  LoadHistory(loadedSymbol_);
}

void TfraGHLOC::ClearChart() {
  TfraGBase::ClearChart();
  if (!candles_) return;  // the base's first ClearChart runs once the frame exists
  // The engine may have been replaced, so the series are bound again before the marker and the
  // marks are cleared.
  BindEngine();
  // drawn_ counts the bars handed to the series; it returns to 0 until ShowBars runs again.
  drawn_ = 0;
  View().Extremes().Reset();
  lastPriceMark_->data()->clear();
  marks_->Clear();
}

// ================ drawing ================
// The bar chart's two draws: the full draw after a load and the redraw after one trade.
// Both only tell the series how many of the engine's bars they show; the series read the
// values, the colours and the null points from the engine's arrays themselves.

TColor TfraGHLOC::CandleColour(double Open, double, double Close) {
  // Only the open and close decide the colour. An open equal to the close counts as up, so 10 to
  // 10 gets BarUpColour.
  return Open > Close ? BarDownColour : BarUpColour;
}

void TfraGHLOC::ShowBars() {
  // Binding first ensures the counts below apply to the current engine's arrays.
  BindEngine();
  const TCalcClass& e = *Calc;
  // A negative BarCount is clamped to 0, so every series shows nothing.
  const int n = std::max(e.BarCount, 0);
  candles_->SetCount(n);
  // Only the CVBARS_TT style turns colouring by direction off.
  candles_->SetColourByDirection(GraphRec.Style != CVBARS_TT);
  heikinAshi_->SetCount(n);
  for (TBarLine* s : {closeMM_, bandUp_, bandDown_, vsi_}) s->SetCount(n);
  for (TBarLine* s : levels_) s->SetCount(n);
  for (TBarLine* s : {bollingerMid_, bollingerUp_, bollingerDown_, volatility_}) {
    // With a BollingerPeriod of 20, bars 0 to 18 stay null on the Bollinger lines and the
    // volatility.
    s->SetNullBefore(e.BollingerPeriod - 1);
    s->SetCount(n);
  }
  // Acceleration stays null before bar AccLookBack.
  acceleration_->SetNullBefore(e.AccLookBack);
  acceleration_->SetCount(n);
  drawn_ = n;
}

void TfraGHLOC::PlaceLastPrice(double Price) {
  lastPriceMark_->data()->clear();
  // Placed half a bar to the right of the last bar. With 100 bars, the marker stands at x 99.5,
  // beside bar 99.
  lastPriceMark_->addData(Calc->BarCount - 0.5, Price);
}

std::string TfraGHLOC::TitleText(double Close) const {
  const TCalcClass& e = *Calc;
  // With no bars, BarCount - 1 wraps to the largest size_t. at() then finds it past every array
  // and gives 0.0.
  const auto last = static_cast<std::size_t>(e.BarCount - 1);
  auto at = [last](const std::vector<double>& a) { return last < a.size() ? a[last] : 0.0; };
  auto F = [&](double v) { return calcfmt::FormatFloat(priceFormat_, v); };
  const double mm = at(e.CloseMM);
  // B is BarSize less the last bar's BarVolume. L-MM is the close less the average.
  return "MM:" + F(mm) + " Sup:" + F(at(e.BoolUP)) + " Inf:" + F(at(e.BoolDOWN)) +
         " B:" + calcfmt::FloatToStr(static_cast<double>(e.BarSize) - at(e.BarVolume)) + " L-MM:" + F(Close - mm) +
         " L:" + F(Close);
}

void TfraGHLOC::DisegnaGraficoDaStorico() {
  const TCalcClass& e = *Calc;
  // With no bars, only the repaint time is recorded, and the chart keeps its cleared state.
  if (e.BarCount <= 0) {
    LastRepaint = Now();
    return;
  }
  G->SetAutoRepaint(false);
  candles_->ClearCandleColours();
  Overlays().ClearBarColourRanges();
  // The colour overrides are cleared before the series get their counts, so the full draw starts
  // without overlay colours.
  ShowBars();
  View().Extremes().Reset();
  PlaceLastPrice(e.LastPrice);
  // With year-to-date on, every loaded bar fits in the window, and the visible count becomes
  // BarCount.
  if (yearToDate_) {
    // The whole year in the window.
    if (QSpinBox* edit = chartWindow_ ? chartWindow_->VisibleCountControl() : nullptr) {
      // The blocker keeps the spin box's change signal from firing while its value is set from
      // here.
      const QSignalBlocker quiet(edit);
      edit->setValue(e.BarCount);
    }
    SetVisibleCount(e.BarCount);
  }
  UpdateScrollBar(e.BarCount);
  SetViewWindow(e.BarCount, true);
  const double close = e.BarClose[static_cast<std::size_t>(e.BarCount - 1)];
  lastCloseLine_->SetValue(close);
  // Cleared so that PrepareRepaint, which runs before the replot, does not write a second title
  // over this one.
  titleDue_ = false;
  G->Title()->setText(QString::fromStdString(TitleText(close)));
  G->Repaint();
  LastRepaint = Now();
}

void TfraGHLOC::PrepareRepaint() {
  // Writes the title pending from RidisegnaGrafico at most once per due flag. It does nothing
  // while no bars exist.
  if (!titleDue_ || Calc->BarCount <= 0) return;
  titleDue_ = false;
  guarded("TfraGHLOC.RidisegnaGrafico", [&] { G->Title()->setText(QString::fromStdString(TitleText(Calc->LastPrice))); });
}

void TfraGHLOC::RidisegnaGrafico() {
  G->SetAutoRepaint(false);
  // The throttled repaint runs whether or not a step throws, and the exception then goes on to the
  // caller's guard.
  try {
    const TCalcClass& e = *Calc;
    if (e.BarCount > 0) {
      ShowBars();
      // The overlay colours begin at the bar before the new ones when a bar has just closed, and
      // otherwise at the forming bar. With 100 bars and one new bar, that is bar 98 after a close
      // and bar 99 otherwise.
      Overlays().ApplyBarFileColours(e.BarClosed ? e.BarCount - 1 - e.NewBarCount : e.BarCount - 1);
      // Lines anchored on bars follow a bar close, shown by the throttled repaint below.
      if (e.BarClosed) ExtendLinesToNewestBar();
      PlaceLastPrice(e.LastPrice);
      lastCloseLine_->SetValue(e.LastPrice);
      // Shown at the next repaint: written there, once (PrepareRepaint).
      titleDue_ = true;
      if (e.BarClosed) HoldScrollBarRepaint();
      UpdateScrollBar(e.BarCount);
    }
  } catch (...) {
    ThrottledRepaint();
    throw;
  }
  ThrottledRepaint();
}

// ================ panes, modes and settings ================
// The bar chart's set-up steps, mode images, panes, bar style, cursor and settings.

void TfraGHLOC::InitFrame() { TfraGBase::InitFrame(); }

void TfraGHLOC::GDblClick(QObject* Sender) { TfraGBase::GDblClick(Sender); }

void TfraGHLOC::SetLowerPaneEnd(int Percent) {
  // The share is stored even while the lower pane is out of the layout. SetPriceAxesEnd applies it
  // when the pane comes back; for example, 70 gives a 70/30 split.
  lowerPaneEnd_ = Percent;
  if (lowerIn_) column_->setRowStretchFactors({double(Percent), double(100 - Percent)});
}

void TfraGHLOC::HideIntradayPictures() {
  // Hides the band-width edit and these images, including both history reload images and both
  // Heikin-Ashi images.
  for (QWidget* w : std::initializer_list<QWidget*>{ImgOSMini, ImgVSIMini, edtDynamicOS, ImgHist, ImgYtd, HA_On, HA_Off})
    w->hide();
}

void TfraGHLOC::SetPriceAxesEnd(int Percent) {
  // Only the difference between below 100 and exactly 100 counts. The split itself comes from
  // lowerPaneEnd_, so SetPriceAxesEnd(80) with a stored 70 gives 70/30.
  const bool in = Percent < 100;
  // Nothing changes when the pane is already in the state asked for.
  if (in == lowerIn_) return;
  lowerIn_ = in;
  if (in) {
    column_->addElement(1, 0, lowerRect_);
    column_->setRowStretchFactors({double(lowerPaneEnd_), double(100 - lowerPaneEnd_)});
  } else {
    // take followed by simplify removes the emptied row, so the price pane then fills the whole
    // column.
    column_->take(lowerRect_);
    column_->simplify();
  }
  lowerRect_->setVisible(in);
}

void TfraGHLOC::FitPricePane() {
  // The lower pane stays in while any of volatility (15), acceleration (16) or the overlay bars at
  // 23, 24 and 26 is shown.
  const bool lower = SeriesActive(16) || SeriesActive(15) || SeriesActive(23) || SeriesActive(24) || SeriesActive(26);
  SetPriceAxesEnd(lower ? 80 : 100);
}

void TfraGHLOC::SetOSMini(std::int32_t Tag) {
  TfraGBase::SetOSMini(Tag);
  bollState_ = Tag;
  // The tag is always stored, but only tags 28 and 29 switch the average and its bands. Tag 28
  // shows series 1 to 3, and tag 29 hides them.
  if (Tag != 28 && Tag != 29) return;
  for (int i : {1, 2, 3}) SetSeriesActive(i, Tag == 28);
}

void TfraGHLOC::SetBBMini(std::int32_t Mode) {
  // Modes outside 1 to 3 only reset the candle width. Mode 1 also shows volatility and puts the
  // lower pane in. Mode 3 removes the small dots and the Bollinger lines. In mode 2 the pane stays
  // in only while acceleration is shown.
  if (Mode >= 1 && Mode <= 3) {
    SetSeriesActive(0, true);
    candles_->SetSmallDots(Mode != 3);
    for (int i : {6, 7, 8}) SetSeriesActive(i, Mode != 3);
    SetSeriesActive(15, Mode == 1);
    SetPriceAxesEnd(Mode == 1 || SeriesActive(16) ? 80 : 100);
  }
  View().SetCandleWidth(4);
}

void TfraGHLOC::SetVSIMini(std::int32_t Mode) {
  // Mode 1 shows a dotted VSI and mode 2 a solid VSI with small dots. Mode 3 hides the VSI and
  // leaves its dotting as it was.
  if (Mode >= 1 && Mode <= 3) {
    SetSeriesActive(0, true);
    candles_->SetSmallDots(Mode == 2);
    SetSeriesActive(5, Mode != 3);
    if (Mode != 3) vsi_->SetDotted(Mode == 1);
  }
  View().SetCandleWidth(4);
}

void TfraGHLOC::SetACCMini(std::int32_t Mode) {
  // Any mode other than 1 hides acceleration, and the pane split is then worked out again.
  SetSeriesActive(16, Mode == 1);
  FitPricePane();
}

void TfraGHLOC::SetRSMini(std::int32_t Mode) {
  // Any value is stored, but only 0 to 2 change the lines. Each of these hides the first and
  // second levels. For the third levels, 0 hides them, 1 shows them with marks and 2 shows them
  // without.
  resSupState_ = Mode;
  if (Mode < 0 || Mode > 2) return;
  for (int i : {9, 10, 11, 12}) SetSeriesActive(i, false);
  for (TBarLine* s : {levels_[4], levels_[5]}) {
    s->setVisible(Mode != 0);
    s->SetMarks(Mode == 1);
  }
}

void TfraGHLOC::SetVSIState(std::int32_t State) {
  vsiState_ = State;
  // Every row matching the state is applied in table order. A state with no row changes no series.
  for (const TVSILayout& l : VSILayouts) {
    if (l.State != State) continue;
    SetSeriesActive(0, l.Price == 1);
    candles_->SetSmallDots(l.SmallDots == 1);
    SetSeriesActive(5, l.VSI == 1);
    if (l.VSIDotted >= 0) vsi_->SetDotted(l.VSIDotted == 1);
    for (int i : {6, 7, 8}) SetSeriesActive(i, l.Bollinger == 1);
    SetSeriesActive(15, l.Volatility == 1);
    SetSeriesActive(16, l.Acc == 1);
    SetPriceAxesEnd(l.AxesEnd);
  }
  View().SetCandleWidth(4);
}

void TfraGHLOC::ShowVSISeries(bool Visible) {
  SetSeriesActive(5, Visible);
}

void TfraGHLOC::SetBarStyle(std::int32_t Style) {
  // Every style, even an unknown one, ends with the candle width set to 4. The candlestick style
  // also fits the bar width first.
  View().SetCandleWidth(1);
  switch (Style) {
    case 0:
      candles_->SetStyle(TCandleStyle::CandleStick);
      AutoBarWidth();
      break;
    case 1:
      candles_->SetStyle(TCandleStyle::CandleBar);
      break;
    case 2:
      candles_->SetStyle(TCandleStyle::OpenClose);
      break;
    case 3:
      candles_->SetStyle(TCandleStyle::Line);
      break;
    default:
      break;
  }
  View().SetCandleWidth(4);
}

void TfraGHLOC::ApplyViewSettings() {
  TfraGBase::ApplyViewSettings();
  if (GraphRec.Style == CVBARS_TT) {
    candles_->SetOpenCloseTicks(false);
    for (int i : {1, 2, 3}) SetSeriesActive(i, false);
  }
  const TInfoForm& info = GraphRec.Info;
  // Each image's tag is set before its mode is applied, so the next click cycles on from the saved
  // value.
  SetTag(ImgOSMini, info.HLOCOS);
  SetOSMini(info.HLOCOS);
  SetTag(ImgRSMini, info.HLOCRS);
  SetRSMini(info.HLOCRS);
  SetTag(ImgBBMini, info.HLOCBB);
  SetBBMini(info.HLOCBB);
  SetTag(ImgVSIMini, info.HLOCVSI);
  SetVSIMini(info.HLOCVSI);
  SetTag(ImgACCMini, info.HLOCACC);
  SetACCMini(info.HLOCACC);
  ShowInstrumentSettings();
}

void TfraGHLOC::ShowInstrumentSettings() {
  // A tick size of 0 leaves the right axis with the number ticker it had.
  if (GraphRec.Symbol.Tick != 0) axRight_->setTicker(QSharedPointer<TTickSizeTicker>::create(GraphRec.Symbol.Tick));
  edtDynamicOS->setText(QString::fromStdString(calcfmt::FloatToStr(Calc->Overshooting)));
}

void TfraGHLOC::SaveModeImages() {
  info_.BarStyle = static_cast<std::int32_t>(candles_->Style());
  info_.VSIState = vsiState_;
  info_.BollState = bollState_;
  info_.ResSupState = resSupState_;
  // The mode images' tags are narrowed to one byte each when saved.
  info_.HLOCBB = static_cast<std::uint8_t>(Tag(ImgBBMini));
  info_.HLOCVSI = static_cast<std::uint8_t>(Tag(ImgVSIMini));
  info_.HLOCOS = static_cast<std::uint8_t>(Tag(ImgOSMini));
  info_.HLOCRS = static_cast<std::uint8_t>(Tag(ImgRSMini));
  info_.HLOCACC = static_cast<std::uint8_t>(Tag(ImgACCMini));
}

void TfraGHLOC::SaveSettings() {
  SaveModeImages();
  info_.Acc1 = Tag(ImgRotateAcc1);
  info_.Acc2 = Tag(ImgRotateAcc2);
  // A product is saved only while the server files report one, so an earlier saved product is not
  // replaced by an empty one.
  if (serverFiles_ && serverFiles_->Product()) info_.ServerProduct = serverFiles_->Product();
  TfraGBase::SaveSettings();
}

// ---- the mode images ----

void TfraGHLOC::ImgOSMiniClick() {
  // A tag of 28 becomes 29, and every other tag, including the starting 0, becomes 28.
  SetTag(ImgOSMini, Tag(ImgOSMini) == 28 ? 29 : 28);
  SetOSMini(Tag(ImgOSMini));
}

void TfraGHLOC::ImgRSMiniMouseDown(Qt::MouseButton Button) {
  // The tag cycles through 0 to 2, upwards with the right button and downwards with the left.
  SetTag(ImgRSMini, Cycle(Tag(ImgRSMini), Button, 0, 2));
  SetRSMini(Tag(ImgRSMini));
}

void TfraGHLOC::ImgBBMiniMouseDown(Qt::MouseButton Button) {
  // Other buttons leave the tag alone; SetBBMini(0) only resets the candle width.
  if (Button != Qt::LeftButton && Button != Qt::RightButton) {
    SetBBMini(0);
    return;
  }
  SetTag(ImgBBMini, Cycle(Tag(ImgBBMini), Button, 1, 3));
  SetBBMini(Tag(ImgBBMini));
}

void TfraGHLOC::ImgVSIMiniMouseDown(Qt::MouseButton Button) {
  if (Button != Qt::LeftButton && Button != Qt::RightButton) {
    SetVSIMini(0);
    return;
  }
  SetTag(ImgVSIMini, Cycle(Tag(ImgVSIMini), Button, 1, 3));
  SetVSIMini(Tag(ImgVSIMini));
}

void TfraGHLOC::ImgACCMiniMouseDown(Qt::MouseButton) {
  // A tag of 1 becomes 2, and any other tag becomes 1.
  SetTag(ImgACCMini, Tag(ImgACCMini) == 1 ? 2 : 1);
  SetACCMini(Tag(ImgACCMini));
}

void TfraGHLOC::ImgOrizViolaOffClick(QObject* Sender) {
  // A click on the off image, tag 0, turns peak-lines mode on; a click on the active image, tag 1,
  // turns it off. The chart's popup menu is off while the mode is on, and popupWanted_ records the
  // result.
  peakLinesMode_ = Tag(static_cast<QLabel*>(Sender)) == 0;
  ImgOrizViolaAttivo->setVisible(peakLinesMode_);
  ImgOrizViolaOff->setVisible(!peakLinesMode_);
  G->SetAutoPopup(!peakLinesMode_);
  popupWanted_ = G->AutoPopup();
}

void TfraGHLOC::ImgPointOFFClick() {
  // Toggles the point-lines mode, shows the matching image and turns the popup menu off while the
  // mode is on.
  pointLinesMode_ = !pointLinesMode_;
  ImpPointON->setVisible(pointLinesMode_);
  ImgPointOFF->setVisible(!pointLinesMode_);
  G->SetAutoPopup(!pointLinesMode_);
  popupWanted_ = G->AutoPopup();
}

void TfraGHLOC::CandleClick() {
  candles_->SetStyle(TCandleStyle::CandleStick);
  AutoBarWidth();
  // The queued replot draws the new style at the next event-loop pass.
  G->replot(QCustomPlot::rpQueuedReplot);
}

void TfraGHLOC::Image4Click() {
  candles_->SetStyle(TCandleStyle::CandleBar);
  G->replot(QCustomPlot::rpQueuedReplot);
}

void TfraGHLOC::Image5Click() {
  candles_->SetStyle(TCandleStyle::Line);
  G->replot(QCustomPlot::rpQueuedReplot);
}

// The frames reach no help window of their own: the chart window's help serves them.
void TfraGHLOC::Image8Click(QObject*) {}

void TfraGHLOC::ImgGapClick() { ShowGapList(Context().Shell(), *Calc, true, priceFormat_); }

// ================ the overlay files' time gap ================

void TfraGHLOC::ReadGapHours() {
  // Reset first, so every early return leaves a gap of 0.
  gapHours_ = 0;
  const std::string& fuso = *Context().TimeZoneIni;
  // A missing file, like an empty value, gives no gap and no trace.
  if (!std::filesystem::exists(fuso)) return;
  std::string text;
  ReadIniString(fuso, "Fuso_orario", "Gap", "", text);
  text = Trim(text);
  if (text.empty()) return;
  // A value the user mistyped must not keep the chart from loading.
  const std::optional<long long> gap = TextToInt(text);
  // Example: "3" gives 3 hours. "abc", or a value outside the int32 range, is traced and leaves 0.
  if (!gap || *gap < INT32_MIN || *gap > INT32_MAX) {
    WriteTrace("TfraGHLOC.ReadGapHours: Gap non valido in QVFuso.ini: " + text);
    return;
  }
  gapHours_ = static_cast<std::int32_t>(*gap);
}

// ================ tool controls ================
// The bar chart's own tool controls: the overlay colours' and flat-line images beside
// the shared colour images, the trade and event buttons, the reload images and the
// Heikin-Ashi switch.

void TfraGHLOC::CreateToolControls() {
  PlaceLockAfterToolPictures();
  // White is the colour of a new chart; the line tools' own images follow the colours.
  QWidget* colours = TrendColourPanel();
  // The cast relies on the colour panel's layout being a QHBoxLayout.
  auto* row = static_cast<QHBoxLayout*>(colours->layout());
  // The colour images start at index 0.
  ShowTrendColour(0);
  Image6 = ToolImage(colours, "Image6", QColor(0xC0, 0xC0, 0xC0), "-", true);
  ImgCancOrizz = ToolImage(colours, "ImgCancOrizz", QColor(0xC0, 0xC0, 0xC0), "=", true);
  row->addWidget(Image6);
  row->addWidget(ImgCancOrizz);
  colours->adjustSize();
  colours->move(2, 32);

  // Trades, events, reloads and the Heikin-Ashi switch along the chart's second row.
  int x = 60;
  auto place = [&](QLabel* l, bool advance = true) {
    l->move(x, 16);
    if (advance) x += 17;
    return l;
  };
  marks_->CreateControls(G, x, 16);
  ImgHist = place(ToolImage(G, "ImgHist", QColor(0xC0, 0xC0, 0xFF), "H", true));
  ImgYtd = place(ToolImage(G, "ImgYtd", QColor(0xC0, 0xC0, 0xFF), "Y", false, 6));
  // HA_On is placed without advancing x, so HA_Off takes the same spot. It is raised above HA_On,
  // and HA_OffClick later shows only one of the two.
  HA_On = place(ToolImage(G, "HA_On", QColor(0x80, 0xFF, 0x80), "HA", true, 29), false);
  HA_Off = place(ToolImage(G, "HA_Off", QColor(0x60, 0x60, 0x60), "HA", true, 29));
  HA_Off->raise();
  KeepTitleBelowPictures();

  // Only input reaches the frame: the controls' other events also come while it is
  // being destroyed.
  auto* hook = new TEventHook(this, [this](QObject* w, QEvent* e) {
    const QEvent::Type t = e->type();
    return (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::KeyPress) &&
           ToolControlEvent(w, e);
  });
  for (QLabel* l : {Image6, ImgCancOrizz}) l->installEventFilter(hook);
  for (QLabel* l : marks_->Images()) l->installEventFilter(hook);
  for (QLabel* l : {ImgHist, ImgYtd, HA_On, HA_Off}) l->installEventFilter(hook);
  edtDynamicOS->installEventFilter(hook);

}

bool TfraGHLOC::ToolControlEvent(QObject* Watched, QEvent* Event) {
  // The band-width edit gets its key presses handled here. It still receives every event itself,
  // since the result is false.
  if (Watched == edtDynamicOS) {
    if (Event->type() == QEvent::KeyPress)
      guarded("TfraGHLOC.edtDynamicOSKeyDown", [&] { edtDynamicOSKeyDown(static_cast<QKeyEvent*>(Event)->key()); });
    return false;
  }
  const bool press = Event->type() == QEvent::MouseButtonPress;
  if (!press && Event->type() != QEvent::MouseButtonRelease) return false;
  const Qt::MouseButton button = static_cast<QMouseEvent*>(Event)->button();
  guarded("TfraGHLOC.ToolClick", [&] {
    // A press is used only for the right-button trend menu over Image6, but every press on these
    // controls is still claimed.
    if (press) {
      // The trend menu also opens over the overlay colours' image.
      if (Watched == Image6 && button == Qt::RightButton) TrendMenu()->popup(QCursor::pos());
      return;
    }
    // Only the left button acts on release. Any other release is claimed and does nothing.
    if (button != Qt::LeftButton) return;
    if (Watched == ImgCancOrizz)
      ImgCancOrizzClick();
    else if (Watched == ImgHist)
      ImgHistClick();
    else if (Watched == ImgYtd)
      ImgYtdClick();
    else if (Watched == HA_On || Watched == HA_Off)
      HA_OffClick(Watched);
    else
      marks_->Click(Watched);
  });
  return true;
}

// ================ mouse and data window ================
// The bar chart's mouse: its cursor and data-window read-outs, its level-click value,
// the acceleration peak lines and the Heikin-Ashi body read-out.

std::string TfraGHLOC::CursorReadout(double X, double Y) const {
  // With the cursor read-out off, the text is empty. Outside the bars it is the price alone, and
  // over a bar it is the bar's time and the price.
  if (cursorOff_) return {};
  const std::int32_t bar = Trunc(X);
  const std::string price = calcfmt::FormatFloat(priceFormat_, Y);
  if (bar < 0 || bar > Calc->BarCount - 1) return price;
  return FormatDateTime(FmtDayTime, Calc->BarTime[static_cast<std::size_t>(bar)]) + " - " + price;
}

std::string TfraGHLOC::DataWindowValues(std::int32_t Bar) const {
  const TCalcClass& c = *Calc;
  // A bar outside the loaded range gives an empty read-out.
  if (Bar < 0 || Bar > c.BarCount - 1) return {};
  const auto k = static_cast<std::size_t>(Bar);
  auto P = [&](const std::vector<double>& a) { return calcfmt::FormatFloat(priceFormat_, a.at(k)); };
  // at() throws if any array is shorter than BarCount. That is caught below and shown as the error
  // text, not as a partial read-out.
  try {
    std::string out = ":";
    out += FormatDateTime(FmtDateTimeStamp, c.BarTime.at(k));
    // After the time come the open, high, low, close, upper band, average, lower band, volume,
    // cumulative volume and VSI, each on its own line starting with ':'.
    for (const std::string& v : {P(c.BarOpen), P(c.BarHigh), P(c.BarLow), P(c.BarClose), P(c.BoolUP), P(c.CloseMM),
                                 P(c.BoolDOWN), calcfmt::FloatToStr(c.BarVolume.at(k)),
                                 calcfmt::FormatFloat("###,###,##0", c.BarCumVolume.at(k)),
                                 calcfmt::FloatToStr(c.BarVSI.at(k))}) {
      out += "\r\n:";
      out += v;
    }
    return out;
  } catch (const std::exception&) {
    return "Errore lettura dato";
  }
}

void TfraGHLOC::DataWindowAt(std::int32_t Bar) {
  // Nothing is shown while the frame has no shell.
  if (IFrameShell* shell = Context().Shell()) shell->ShowData(SymbolCode(), DataWindowNames, DataWindowValues(Bar));
}

// ---- what the bar chart adds to the shared mouse ----

QCPAbstractPlottable* TfraGHLOC::MouseSeries() const { return candles_; }

// A level click takes the close of the clicked bar, and it fails outside the loaded bars.
bool TfraGHLOC::LevelClickValue(std::int32_t I, double& V) const {
  if (I < 0 || I > Calc->BarCount - 1) return false;
  V = Calc->BarClose.at(static_cast<std::size_t>(I));
  return true;
}

void TfraGHLOC::MousePressedAt(std::int32_t I) {
  // The note becomes active only while the Heikin-Ashi candles are shown. It is filled at once for
  // the pressed bar.
  if (!HeikinAshiShown()) return;
  haNote_->SetActive(true);
  UpdateHeikinAshiAnnotation(I);
}

void TfraGHLOC::MouseMovedAt(std::int32_t I) {
  if (HeikinAshiShown()) UpdateHeikinAshiAnnotation(I);
}

bool TfraGHLOC::MouseReleasedAt(QPointF Pixel) {
  // Returns false when peak mode is off or PeakLinesAt already handled the pixel. A click left of
  // bar 0 is claimed without adding lines.
  if (!peakLinesMode_ || PeakLinesAt(Pixel)) return false;
  // Each run of bars above the clicked acceleration level gets a line at the close of
  // its highest bar; a run still open at the last bar gets none.
  const double x = acceleration_->keyAxis()->pixelToCoord(Pixel.x());
  const double level = acceleration_->valueAxis()->pixelToCoord(Pixel.y());
  if (x < 0) return true;
  const std::int32_t last = Calc->BarCount - 1;
  double best = 0;
  std::int32_t peak = 0;
  const std::vector<double>& acc = Calc->AccelerazioneBarre;
  // The scan starts at the bar after the clicked one. Example with level 5 and values 3, 6, 8, 7,
  // 4: the run 6, 8, 7 peaks at the 8, and its line is added when the 4 ends the run. A value
  // exactly at the level neither starts nor ends a run.
  for (std::int32_t i = Trunc(x) + 1; i <= last; ++i) {
    const double a = acc.at(static_cast<std::size_t>(i));
    if (a > level && a > best) {
      best = a;
      peak = i;
    }
    if (a < level) {
      if (best != 0) AddLevelLine(peak, Calc->BarClose.at(static_cast<std::size_t>(peak)));
      best = 0;
    }
  }
  return false;
}

void TfraGHLOC::MouseReleased() {
  // Only deactivated while Heikin-Ashi is shown, matching MousePressedAt.
  if (HeikinAshiShown()) haNote_->SetActive(false);
}

// ---- Heikin-Ashi ----

bool TfraGHLOC::HeikinAshiShown() const { return SeriesActive(30); }

void TfraGHLOC::HA_OffClick(QObject* Sender) {
  // A click on HA_Off shows the Heikin-Ashi candles in place of the normal candles; a click on
  // HA_On does the reverse.
  const bool ha = Sender == HA_Off;
  SetSeriesActive(0, !ha);
  SetSeriesActive(30, ha);
  HA_Off->setVisible(!ha);
  HA_On->setVisible(ha);
  G->Repaint();
}

void TfraGHLOC::UpdateHeikinAshiAnnotation(std::int32_t BarIndex) {
  const TCalcClass& c = *Calc;
  // A bar past the last does nothing.
  if (BarIndex > c.BarCount - 1) return;
  std::string text;
  // Lists the body sizes, |open - close|, of up to six bars before BarIndex, newest first.
  // BarIndex 3 gives bars 2, 1 and 0. For bar 0 the text stays empty, and the note keeps its old
  // text.
  for (std::int32_t j = BarIndex - 1; j >= BarIndex - 6 && j >= 0; --j) {
    const auto k = static_cast<std::size_t>(j);
    text += calcfmt::FormatFloat(priceFormatLong_, std::fabs(c.HAOpen.at(k) - c.HAClose.at(k))) + " ";
  }
  if (!text.empty()) haNote_->SetText(QString::fromStdString(std::string(8, ' ') + text));
}

// ================ user trend lines ================
// The bar chart's user trend lines: their extension to the newest bar with the overlay
// level lines, the flat lines' eraser, and the white lines saved with the window by bar time.

std::int32_t TfraGHLOC::TrendEndIndex() { return Calc->BarCount - 1; }

void TfraGHLOC::ExtendLinesToNewestBar() {
  // The base lines are extended first, then the overlay level lines.
  TfraGBarTools::ExtendLinesToNewestBar();
  Overlays().ExtendAccLevelLines();
}

void TfraGHLOC::ImgCancOrizzClick() {
  // Walks backwards, so removing a flat line does not shift the lines not yet checked.
  for (int i = ChartTool2->Count() - 1; i >= 0; --i)
    if (ChartTool2->Start(i).y() == ChartTool2->End(i).y()) ChartTool2->RemoveLine(i);
  G->RepaintTools();
}

// ---- saved lines ----

void TfraGHLOC::SaveTrendLines() {
  trendLines_.clear();
  const TCalcClass& c = *Calc;
  for (int i = 0; i < ChartTool2->Count(); ++i) {
    const QPointF a = ChartTool2->Start(i), b = ChartTool2->End(i);
    const std::int32_t bar = Trunc(a.x());
    // Skips vertical lines, whose slope would divide by zero, and lines starting left of bar 0 or
    // past the last bar.
    if (a.x() == b.x() || a.x() < 0 || bar > c.BarCount - 1) continue;
    // Saves the anchor bar's time, the start value and the slope per bar. Example: from (10, 100)
    // to (20, 110) saves bar 10's time, 100 and 1.
    trendLines_.push_back({c.BarTime[static_cast<std::size_t>(bar)], a.y(), (a.y() - b.y()) / (a.x() - b.x())});
  }
}

void TfraGHLOC::RestoreTrendLines() {
  const TCalcClass& c = *Calc;
  const std::int32_t last = c.BarCount - 1;
  // Lines are restored only when the last index is over 100, that is, with at least 102 bars.
  if (trendLines_.empty() || last <= 100) return;
  for (const TTrendLineItem& item : trendLines_)
    // Down to bar 0: a line anchored on the first bar is kept too.
    for (std::int32_t k = last; k >= 0; --k) {
      // The search runs from the newest bar back, and the newest bar with a matching time wins. A
      // saved time with no bar is dropped.
      if (!FloatEQ(c.BarTime[static_cast<std::size_t>(k)], item.date)) continue;
      // The line runs from the anchor bar to the last bar. Example: y0 100, slope 1, anchor 10 and
      // last bar 150 give an end value of 240.
      ChartTool2->AddLine(axBottom_, axRight_, {static_cast<double>(k), item.y0},
                          {static_cast<double>(last), item.y0 + item.incli * (last - k)})
          ->setPen(QPen(ChartTool2->PenColor()));
      break;
    }
  G->RepaintTools();
}

// ================ reloads and band width ================
// The long-history and year-to-date reloads and the band-width box.

// ---- reloads ----

void TfraGHLOC::ImgHistClick() {
  // Realtime stops at once. The 500 ms timer then cancels the running readers and loads again,
  // with full history and without year-to-date.
  UnsubscribeRealtime();
  fullHistory_ = true;
  yearToDate_ = false;
  TmrReloadChart->start();
}

void TfraGHLOC::ImgYtdClick() {
  // The same as the history reload, but with year-to-date on, so LoadHistory moves the start to
  // the first of January.
  UnsubscribeRealtime();
  fullHistory_ = false;
  yearToDate_ = true;
  TmrReloadChart->start();
}

// ---- band width ----

void TfraGHLOC::edtDynamicOSKeyDown(int Key) {
  // Only Enter or Return applies the width.
  if (Key != Qt::Key_Return && Key != Qt::Key_Enter) return;
  const std::string text = Trim(edtDynamicOS->text().toStdString());
  if (text.empty()) return;
  const std::optional<double> x = TextToFloat(text);
  // A width of 0 is also ignored.
  if (!x || *x == 0) return;  // not a number: nothing changes, no message
  Calc->SetBarBandWidth(*x);
  G->Repaint();
  // Focus moves to the chart window's visible-count box after a new width is applied.
  if (QSpinBox* edit = chartWindow_ ? chartWindow_->VisibleCountControl() : nullptr) edit->setFocus();
}

// ================ download steps and file reads ================
// The download steps and file reads of the overlays, the marks and the server bar files.

TServerDownload* TfraGHLOC::ServerStep(int Kind) {
  // at() throws for a slot outside steps_. A step is made on first use and kept afterwards.
  TServerDownload*& step = steps_.at(static_cast<std::size_t>(Kind));
  if (!step) {
    // The broken lines trace under the overlays' name.
    const char* prefix = Kind < BarColoursSlot    ? "TfraGHLOC.DownloadAcFromServer"
                         : Kind == BarColoursSlot ? "TfraGHLOC.DownloadBarColorsFromServer"
                                                  : "TfraGHLOC.DownloadAndReadFromHTTP";
    step = new TServerDownload(this, prefix, Context().DownloadDir);
    // Whichever file a run brings, the notice of the others stays.
    step->ShowStatus = [this](const std::string& t) { ServerNotice().Show(t); };
    // Stale status is not shown from the step itself; the shared notice gathers the files instead.
    step->ShowStaleStatus = false;
    // When any run ends, the shared notice is refreshed, unless the frame has closed.
    connect(step, &TServerDownload::RunFinished, this, [this] {
      if (!Closed()) ServerNotice().Update();
    });
    // A closed window starts no run.
    step->Blocked = [this] { return Closed(); };
    // A run blocked by a closed frame is not retried.
    step->RetryWhenBlocked = false;
    SetupServerStep(*step, Kind);
  }
  return step;
}

void TfraGHLOC::SetupServerStep(TServerDownload& step, int kind) {
  // The bar-file slot is set up by the server files, and every other slot by the overlays.
  if (kind == LiteReadSlot)
    serverFiles_->SetupStep(step);
  else
    Overlays().SetupServerStep(step, kind);
}

void TfraGHLOC::StopServerStep(int Kind) {
  // A step that was never made has nothing to stop.
  if (TServerDownload* step = steps_.at(static_cast<std::size_t>(Kind))) step->Stop();
}

TStaleNotice& TfraGHLOC::ServerNotice() {
  // Made on first use. It lists its files through ServerNoticeFiles and writes its text to status
  // panel 1.
  if (!serverNotice_)
    serverNotice_ = std::make_unique<TStaleNotice>([this] { return ServerNoticeFiles(); },
                                                   [this](const std::string& t) { SB->SetText(1, t); });
  return *serverNotice_;
}

std::vector<TNoticeFile> TfraGHLOC::ServerNoticeFiles() const {
  std::vector<TNoticeFile> files;
  auto add = [&](int kind, std::string name) {
    // Only slots whose step has already been made appear in the notice.
    if (const TServerDownload* step = steps_.at(static_cast<std::size_t>(kind))) files.push_back({std::move(name), step});
  };
  add(LiteReadSlot, "barre");
  // The overlays as their buttons name them, while shown.
  for (int n = 1; n <= 3; ++n)
    if (overlays_->AccState(n) >= 0) add(n - 1, Cat("A", std::to_string(n)));
  const char* const lines[] = {"", "2", "3"};
  const char* const colours[] = {"Spezzata rossa", "Spezzata blu", "Spezzata gialla"};
  for (int k = 0; k < 3; ++k)
    if (!overlays_->BrokenLineImage(lines[k], true)->isHidden()) add(FirstSpezzataSlot + k, colours[k]);
  add(BarColoursSlot, "barre colorate");
  return files;
}

TFileReadJobs* TfraGHLOC::Reads() {
  // Made on first use and owned by the frame as its QObject parent.
  if (!reads_) reads_ = new TFileReadJobs(this);
  return reads_;
}

// False before any read has been started.
bool TfraGHLOC::ReadsBusy() const { return reads_ && reads_->AnyBusy(); }

TBarTimes TfraGHLOC::BarTimesNow() const {
  const TCalcClass& e = *Calc;
  // The count is clamped between 0 and the size of BarTime. A negative count, or one larger than
  // the vector, therefore never reads past its end.
  const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(e.BarCount, 0, std::ssize(e.BarTime)));
  return {std::vector<double>(e.BarTime.begin(), e.BarTime.begin() + static_cast<std::ptrdiff_t>(n)),
          static_cast<double>(gapHours_)};
}

bool TfraGHLOC::SameBars(const TBarTimes& Seen) const {
  const TCalcClass& e = *Calc;
  const std::size_t n = Seen.Times.size();
  // Only the first and last seen times are compared with the engine's. For example, three seen
  // times still match an engine with five bars when bars 0 and 2 agree. An empty list always
  // matches.
  if (static_cast<std::size_t>(std::max(e.BarCount, 0)) < n || e.BarTime.size() < n) return false;
  return n == 0 || (e.BarTime[0] == Seen.Times.front() && e.BarTime[n - 1] == Seen.Times.back());
}

void TfraGHLOC::TraceSummary(int Slot, const std::string& Summary) {
  // A file read again with the same faults is not traced again.
  std::string& last = lastSummary_[Slot];
  // An empty summary is not traced, but it does replace the last one. A later repeat of the
  // earlier summary is therefore traced again.
  if (Summary != last && !Summary.empty()) WriteTrace(Summary);
  last = Summary;
}

double TfraGHLOC::ParseServerFloat(const std::string& Text) {
  // The server writes either separator; the user's locale plays no part.
  const auto v = ServerNumber(Text);
  // Text that does not parse throws, and the exception shows the text as TBadLines::Shown gives
  // it.
  if (!v) throw std::invalid_argument("'" + TBadLines::Shown(Text) + "' non è un valore numerico valido");
  return *v;
}

}  // namespace qv
