// The daily and weekly bar chart frame: its own series beside the bar chart's, its
// images and the trading-hours panel first, then its history and live trades, drawing,
// view window and tools where they differ from the bar chart's.

#include "TfraGHLOCDaily.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <fstream>
#include <sstream>

#include "BarFileReads.h"
#include "DailyBarShell.h"
#include "EngineFormat.h"
#include "GapList.h"
#include "TArrayLine.h"
#include "TBarMarks.h"
#include "TBarSeries.h"
#include "TBarView.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TMarkedSeries.h"
#include "TFrameStatusBar.h"
#include "THorizontalLineTool.h"
#include "TTrendLineTool.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"
#include "util/SafeNames.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {


// Titles by the daily index, in the same order as DailySeries in CreateDailySeries, where each
// series takes its title as its name.
const char* const DailyTitles[TfraGHLOCDaily::DailySeriesCount] = {
    "Prezzo",   "CloseMM",  "BoolUP",   "BoolDOWN",    "PosPrezzo",   "VSI",      "RealBollingerM",
    "RealBollingerUP", "RealBollingerDOWN", "RES Lev1", "SUP Lev1", "RES LEV2", "SUP LEV2", "RES LEV3",
    "SUP LEV3", "Volatility", "AccelerazioneBarre", "Volumes", "CloseSeries", "VWap", "MM1",
    "MM2",      "MM3",      "SpikePoints", "Eventi",   "Eventi2",  "Heikein Ashi"};

// Shown at start: candles, marker, third levels, close and VWAP lines, spike points, events.
constexpr bool ActiveAtStart[TfraGHLOCDaily::DailySeriesCount] = {
    true,  false, false, false, true,  false, false, false, false, false, false, false, false, true,
    true,  false, false, false, true,  true,  false, false, false, true,  true,  true,  false};

// No point of the series is drawn.
constexpr int AllNull = INT_MAX;

// The mean of closes from..to.
double Mean(const std::vector<double>& close, int from, int to) {
  // The mean is over the inclusive span from..to, so from must not exceed to and close must hold
  // at least to+1 values. For example, closes 10, 12, 14 with from 0 and to 2 give 36 / 3 = 12.
  double sum = 0;
  for (int i = from; i <= to; ++i) sum += close[static_cast<std::size_t>(i)];
  return sum / (to - from + 1);
}

// One pane layout of the VSI button.
struct TDailyLayout {
  // State is matched against SetVSIState's argument. There is no row for state 9, so that state
  // only stores the state and resets the candle width.
  std::int32_t State;
  bool Price, SmallDots, Bollinger, Volatility, Volumes;
};

// Rows in state order; SetVSIState applies every row whose State matches.
constexpr TDailyLayout DailyLayouts[] = {
    {1, true, false, true, true, false},    {2, true, true, false, false, false},
    {3, false, false, false, false, false}, {4, true, true, true, true, false},
    {5, true, false, false, false, false},  {6, true, false, false, false, false},
    {7, true, false, true, false, false},   {8, true, false, false, false, true},
    {10, true, false, true, false, true},
};

// Indexed like the four colour images (white, red, azure, violet) that ImgTrendColorsClick matches
// by position.
constexpr TColor ColourOf[4] = {TfraGHLOCDaily::TrendWhite, TfraGHLOCDaily::TrendRed, TfraGHLOCDaily::TrendAzure,
                                TfraGHLOCDaily::TrendViolet};

}  // namespace

// An index outside the table gives an empty text instead of reading past DailyTitles.
const char* TfraGHLOCDaily::DailySeriesTitle(int index) {
  return index >= 0 && index < DailySeriesCount ? DailyTitles[index] : "";
}

// The order matters. The base constructor builds the bar chart's panes, axes and series that
// CreateDailySeries reuses. BindDaily needs the daily series to exist. The lower pane ends at 70 %
// here instead of the bar chart's 80 %.
TfraGHLOCDaily::TfraGHLOCDaily(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGHLOC(owner, style, context) {
  setObjectName("fraGHLOCDaily");
  SetLowerPaneEnd(70);
  VSIAxis()->setVisible(false);  // no VSI on day bars
  CreateDailySeries();
  CreateDailyControls();
  BindDaily();
  // The live price in the title shows at the next repaint: written there, once.
  connect(G, &QCustomPlot::beforeReplot, this, [this] {
    // The title is written only when a live trade set the flag and there are bars; a history draw
    // clears the flag, so its own title is not replaced.
    if (!liveTitleDue_ || Calc->BarCount <= 0) return;
    liveTitleDue_ = false;
    G->Title()->setText(QString::fromStdString(TitleText(Calc->LastPrice, true)));
  });
}

TfraGHLOCDaily::~TfraGHLOCDaily() = default;

QCPAbstractPlottable* TfraGHLOCDaily::SeriesAt(int i) const {
  // During the bar chart's own construction the daily order does not exist yet.
  if (!Volumes) return TfraGHLOC::SeriesAt(i);
  // at() throws for an index past the daily table instead of reading outside it.
  return DailySeries.at(static_cast<std::size_t>(i));
}

// LabelFormat is set by each draw and each view-window change, so labels follow the last of these.
std::string TfraGHLOCDaily::FormatBarTime(double Time) const { return FormatDateTime(LabelFormat, Time); }

void TfraGHLOCDaily::CreateDailySeries() {
  QCPAxis* lowerBottom = LowerPane()->axis(QCPAxis::atBottom);
  // The volume columns sit in the lower pane and share the acceleration value axis, which
  // SetViewWindow scales to the volumes.
  Volumes = new TArrayCandles(lowerBottom, AccelerationAxis());
  Volumes->SetUpDownColours(BarUpColour, BarDownColour);
  // With the open/close style and the arrays bound in BindDaily, each column runs from 0 to the
  // bar's volume, coloured by the bar's direction.
  Volumes->SetStyle(TCandleStyle::OpenClose);
  CloseSeries = new TBarLine(BarAxis(), PriceAxis());
  CloseSeries->SetColour(0x000080FF);
  VWapSeries = new TBarLine(BarAxis(), PriceAxis());
  VWapSeries->SetColour(clFuchsia);
  // A zero VWAP value draws no point instead of a drop to 0.
  VWapSeries->SetZeroIsNull(true);
  for (TBarLine*& m : MM) {
    m = new TBarLine(BarAxis(), PriceAxis());
    // The green colour lasts only until CalcolaMedieMobili applies the colours of the
    // moving-average settings.
    m->SetColour(clGreen);
  }
  // Dots on the volume scale that VolumePeakLines adds, one for each volume peak it marks.
  SpikePoints = new QCPGraph(lowerBottom, AccelerationAxis());
  SpikePoints->setLineStyle(QCPGraph::lsNone);
  SpikePoints->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::white), BgrColour(clYellow), 2));

  // This order is the daily index that SeriesAt and the Idx constants address. It differs from the
  // bar chart's order from 17 on.
  DailySeries = {Candles(),         CloseAverage(),    BandUp(),           BandDown(),         LastPriceMark(),
                 VSILine(),         BollingerMid(),    BollingerUp(),      BollingerDown(),    ResLevel(1),
                 SupLevel(1),       ResLevel(2),       SupLevel(2),        ResLevel(3),        SupLevel(3),
                 VolatilityLine(),  AccelerationLine(), Volumes,           CloseSeries,        VWapSeries,
                 MM[0],             MM[1],             MM[2],              SpikePoints,        Marks().Events(1),
                 Marks().Events(2), HeikinAshiCandles()};
  // Each series gets its title and its start state by the same index.
  for (int i = 0; i < DailySeriesCount; ++i) {
    DailySeries[static_cast<std::size_t>(i)]->setName(DailyTitles[i]);
    SetSeriesActive(i, ActiveAtStart[i]);
  }
  // The intraday chart's trade marks and overlays have no place here.
  for (QCPAbstractPlottable* p : std::initializer_list<QCPAbstractPlottable*>{
           Marks().LongTrades(), Marks().ShortTrades(), AccPoints(1), AccPoints(2), AccPoints(3), AccPoints(4),
           AccBars(1), AccBars(2), AccBars(3), AccBars(4), RedBrokenLine(), BlueBrokenLine(), YellowBrokenLine()})
    p->setVisible(false);
}

void TfraGHLOCDaily::CreateDailyControls() {
  HideIntradayPictures();
  // The intraday chart's second row gives way to this chart's own: only its two rotate
  // pictures stay, placed in this row below.
  using M = TBarMarks::TImage;
  // These bar-chart pictures stay hidden; only the two event rotate pictures are reused in this
  // row.
  for (M i : {M::LoadTrades, M::RotateTrades, M::LoadEvents, M::CancelEvents, M::LoadEvents2, M::CancelEvents2})
    Marks().Image(i)->hide();
  // The images sit in one row at y = 16, 17 pixels apart from x = 60. next() returns the current
  // place and then advances, so T1 is at 60, T2 at 77, Image6 at 94, and so on.
  int x = 60;
  auto next = [&x] {
    const QPoint at(x, 16);
    x += 17;
    return at;
  };
  const QPoint t1 = next(), t2 = next();
  // At start the T1 set is chosen: the yellow T1 and the grey T2 show, and their twins stay hidden
  // at the same places.
  ImgT1 = MakeImage(G, "ImgT1", QColor(0x60, 0x60, 0x60), "T1", false, t1, 1);
  ImgT1Yellow = MakeImage(G, "ImgT1Yellow", QColor(0xFF, 0xFF, 0x00), "T1", true, t1);
  ImgT2 = MakeImage(G, "ImgT2", QColor(0x60, 0x60, 0x60), "T2", true, t2);
  ImgT2Yellow = MakeImage(G, "ImgT2Yellow", QColor(0xFF, 0xFF, 0x00), "T2", false, t2);
  Image6 = MakeImage(G, "Image6", QColor(0xFF, 0xFF, 0x80), "i", true, next());
  const QPoint vwap = next(), close = next();
  VWapShow = MakeImage(G, "VWapShow", QColor(0xFF, 0x00, 0xFF), "W", true, vwap);
  VWapHide = MakeImage(G, "VWapHide", QColor(0x60, 0x60, 0x60), "W", false, vwap);
  CloseShow = MakeImage(G, "CloseShow", QColor(0xFF, 0x80, 0x00), "C", true, close);
  CloseHide = MakeImage(G, "CloseHide", QColor(0x60, 0x60, 0x60), "C", false, close);
  ImgMedie = MakeImage(G, "ImgMedie", QColor(0x00, 0x80, 0x00), "M", true, next());
  ImgTabStats = MakeImage(G, "ImgTabStats", QColor(0xC0, 0xC0, 0xC0), "S", true, next());
  const QPoint ha = next();
  // Both Heikin-Ashi images are made visible at the same place. Raising HA_Off puts the off state
  // on top, and HA_OffClick hides one of them.
  HA_On = MakeImage(G, "HA_On", QColor(0xFF, 0xFF, 0x80), "HA", true, ha, 29);
  HA_Off = MakeImage(G, "HA_Off", QColor(0x60, 0x60, 0x60), "HA", true, ha, 29);
  HA_Off->raise();
  LoadEventi = MakeImage(G, "LoadEventi", QColor(0xFF, 0x00, 0xFF), "E", true, next());
  LoadEventi->setToolTip("Carica il file Eventi.txt");
  LoadEventi2 = MakeImage(G, "LoadEventi2", QColor(0xFF, 0xFF, 0x00), "E", true, next());
  // This first move only advances x past two slots. The loop below gives the two pictures their
  // final place after the cancel images.
  QLabel* const rotates[] = {Marks().Image(M::RotateEvents), Marks().Image(M::RotateEvents2)};
  for (QLabel* rotate : rotates) rotate->move(next());
  ImgCancEventi = MakeImage(G, "ImgCancEventi", QColor(0xFF, 0x00, 0xFF), "x", true, next());
  ImgCancEventi2 = MakeImage(G, "ImgCancEventi2", QColor(0xFF, 0xFF, 0x00), "x", true, next());
  // The bar chart's display pictures of the two event layers come into this row.
  for (QLabel* rotate : rotates) {
    // The second move sets where they stay; raise keeps them above any image created earlier.
    rotate->move(next());
    rotate->raise();
  }

  // The yellow trading-hours panel, filled by ShowTradingHours and shown or hidden by Image6Click.
  pnlInfo = new QWidget(G);
  pnlInfo->setObjectName("pnlInfo");
  pnlInfo->setAutoFillBackground(true);
  pnlInfo->setStyleSheet("QWidget#pnlInfo { background: yellow; } QLabel { color: black; }");
  auto* infoLayout = new QVBoxLayout(pnlInfo);
  infoLayout->setContentsMargins(4, 4, 4, 4);
  lblInfo = new QLabel(pnlInfo);
  lblInfo->setObjectName("lblInfo");
  infoLayout->addWidget(lblInfo);
  pnlInfo->move(60, 34);
  pnlInfo->hide();

  // The trend-line colours, an OFF and an ON image at each place.
  const char* offNames[4] = {"ImgBiancoOFF", "ImgRossoOFF", "ImgAzzOFF", "ImgViolaOFF"};
  const char* onNames[4] = {"ImgBiancoON", "ImgRossoON", "ImgAzzON", "ImgViolaON"};
  const QColor fills[4] = {Qt::white, Qt::red, QColor(0xA6, 0xCA, 0xF0), QColor(0xFF, 0x00, 0xFF)};
  for (std::size_t i = 0; i < 4; ++i) {
    const QPoint at(static_cast<int>(i) * 17, 0);
    ImgColourOFF[i] = MakeImage(TrendColourPanel(), offNames[i], fills[i].darker(250), "", true, at);
    ImgColourON[i] = MakeImage(TrendColourPanel(), onNames[i], fills[i], "", false, at);
  }
  TrendColourPanel()->resize(4 * 17, 15);
  TrendColourPanel()->move(60, 32);
  // Keeps the title below the rows of pictures placed above.
  KeepTitleBelowPictures();

  // Every pointing-hand label under G gets this filter, the bar chart's images included.
  // eventFilter passes the ones it does not know to the bar chart.
  for (QLabel* l : G->findChildren<QLabel*>())
    if (l->cursor().shape() == Qt::PointingHandCursor) l->installEventFilter(this);
}

bool TfraGHLOCDaily::eventFilter(QObject* watched, QEvent* event) {
  // Only a mouse release acts as a click; every other event goes to the bar chart's filter.
  if (event->type() != QEvent::MouseButtonRelease) return TfraGHLOC::eventFilter(watched, event);
  bool mine = true;
  // The click runs inside the guard named here, so the handler that runs is the one for the
  // matched image.
  guarded("TfraGHLOC.ImageClick", [&] {
    if (watched == ImgT1 || watched == ImgT2 || watched == ImgT1Yellow || watched == ImgT2Yellow)
      ImgT1Click(watched);
    else if (watched == VWapShow || watched == VWapHide)
      VWapHideClick();
    else if (watched == CloseShow || watched == CloseHide)
      CloseHideClick();
    else if (watched == ImgMedie)
      ImgMedieClick();
    else if (watched == ImgTabStats)
      ImgTabStatsClick();
    else if (watched == Image6)
      Image6Click();
    else if (watched == HA_On || watched == HA_Off)
      HA_OffClick(watched);
    else if (watched == LoadEventi)
      LoadEventiClick(1);
    else if (watched == LoadEventi2)
      LoadEventiClick(2);
    else if (watched == ImgCancEventi || watched == ImgCancEventi2)
      ImgCancEventiClick(watched);
    else if (watched == PeakLinesImage(false) || watched == PeakLinesImage(true))
      ImgOrizViolaOffClick(watched);
    else if (watched == GapImage())
      ImgGapClick();
    else if (std::find(ImgColourOFF.begin(), ImgColourOFF.end(), watched) != ImgColourOFF.end() ||
             std::find(ImgColourON.begin(), ImgColourON.end(), watched) != ImgColourON.end())
      ImgTrendColorsClick(watched);
    else
      mine = false;
  });
  // An image matched above consumes the release; any other goes on to the bar chart's filter.
  return mine ? true : TfraGHLOC::eventFilter(watched, event);
}

// ================ history and live trades ================
// The daily chart's history load (stored day bars, then today's stored trades) and its
// live and replayed trades.

void TfraGHLOCDaily::LoadHistory(const TRecSymbol& Symbol) {
  // Cleared before the base load runs, so a setting from the previous load does not carry over.
  includeToday_ = false;
  TfraGBase::LoadHistory(Symbol);
  ShowTradingHours(Symbol);
  // Clears the previous symbol's bars, series and frame arrays before the new reader starts
  // filling them.
  ClearChart();
  SetSymbolCode(Symbol.CodDB);
  // The weekly style makes SendData and the live handlers use the weekly aggregation of the
  // engine.
  Weekly = GraphRec.Style == CVBARS_WEEKLY;
  // Moves endDate_ forward by 1 when the symbol's ReqToIB is 0.
  if (Symbol.ReqToIB == 0) endDate_ += 1;
  // Phase 1 makes SendData treat each row as a stored bar until StartTodayPhase moves on.
  SetLoadPhase(1);
  HistoryRequest request = BaseHistoryRequest();
  // The window reaches back from the newest stored day, whatever today is; the reader
  // asks for it.
  request.fromNewest = NewestAnchor{HistoryTable::BarreD, static_cast<double>(historyDays_)};
  StartDailyReader(request);
  // Each load starts with white as the next trend-line colour; the colour panel shows only when
  // the context's Eccomi is set.
  SetNextTrendColor(TrendWhite);
  TrendColourPanel()->setVisible(Context().Eccomi());
}

void TfraGHLOCDaily::SendData(const TBlockRT& Row) {
  // In phase 1 rows are whole stored bars. In the later phase they are trades added to the bars as
  // ticks, weekly or daily as the style chose.
  guarded("TfraGHLOC.SendData", [&] {
    if (LoadPhase() == 1)
      Weekly ? Calc->AddWeeklyBarRow(Row) : Calc->AddDailyBarRow(Row);
    else
      Weekly ? Calc->AddWeeklyLiveTick(Row) : Calc->AddDailyLiveTick(Row);
  });
}

void TfraGHLOCDaily::SendDataDone() {
  // When StartTodayPhase begins another phase, the draw waits for that phase's own end.
  if (Closed() || StartTodayPhase()) return;
  SB->SetText(1, "");
  // Trend lines are restored after the draw because their ends are placed on the drawn bars.
  guarded("TfraGHLOC.DisegnaGraficoDaStorico", [&] { DisegnaGraficoDaStorico(); });
  guarded("TfraGHLOC.RestoreTrendLines", [&] { RestoreTrendLines(); });
  HistoryLoaded();
}

void TfraGHLOCDaily::DispatchData(TBlockRT& PBlockRT) {
  // Live trades are ignored until the history load has ended, so they do not mix with stored rows.
  if (Closed() || !LoadEnded()) return;
  guarded("TfraGHLOC.DispatchData(var PBlockRT: TBlockRT)", [&] {
    Weekly ? Calc->AddWeeklyLiveTick(PBlockRT) : Calc->AddDailyLiveTick(PBlockRT);
  });
  guarded("TfraGHLOC.RidisegnaGrafico", [&] { RidisegnaGrafico(); });
}

void TfraGHLOCDaily::DispatchOfflineData(TBlockRT Row) {
  // Only offline rows with Tipo 2 are added as trades; any other kind is dropped.
  if (Closed() || !LoadEnded() || Row.Tipo != 2) return;
  guarded("TfraGHLOC.DispatchOfflineData", [&] {
    Weekly ? Calc->AddWeeklyLiveTick(Row) : Calc->AddDailyLiveTick(Row);
    RidisegnaGrafico();
  });
}

void TfraGHLOCDaily::ClearChart() {
  // The bar chart clears its own series first. While the base is still constructing, Volumes is
  // null and the daily part is skipped.
  TfraGHLOC::ClearChart();
  if (!Volumes) return;  // the base's first ClearChart runs once the frame exists
  // Rebinds the series to the arrays, then zeroes the counts, so no series reads past the emptied
  // vectors.
  BindDaily();
  ShowDailyBars(0);
  volume_.clear();
  volumeBase_.clear();
  close_.clear();
  vwap_.clear();
  for (auto& v : MMValues) v.clear();
  for (TBarLine* m : MM) m->SetCount(0);
  // The volume peak dots belong to the previous bars and are dropped with them.
  SpikePoints->data()->clear();
}

void TfraGHLOCDaily::ShowTradingHours(const TRecSymbol& Symbol) {
  auto T = [](DateTime t) { return QString::fromStdString(FormatDateTime("hh:nn:ss", t)); };
  // The sessions are read as times of the machine's clock, the one every record is stamped
  // with: no exchange's zone.
  lblInfo->setText("Open1  = " + T(Symbol.OraOpen1) + "\r\nClose1 = " + T(Symbol.OraClose1) + "\r\nOpen2  = " +
                   T(Symbol.OraOpen2) + "\r\nClose2 = " + T(Symbol.OraClose2) + "\r\n" + TradingHoursClockText);
  // Resizes the panel to the new text before Image6Click shows it.
  pnlInfo->adjustSize();
}

// Each click shows a hidden panel and hides a shown one.
void TfraGHLOCDaily::Image6Click() { pnlInfo->setVisible(pnlInfo->isHidden()); }

// ================ drawing ================
// The daily chart's two draws, its moving averages and the choice of the bar set.
// Candles, bands, levels and Heikin-Ashi read the engine's arrays; the volume columns,
// the close line and the VWAP line read arrays of the frame, filled here by the rules of
// each draw.

void TfraGHLOCDaily::BindDaily() {
  // Points the series at the engine's arrays and the frame's vectors. Each history draw and clear
  // calls it again.
  TCalcClass& e = *Calc;
  // The candles' second set (the engine's *2 arrays) is drawn while T2 is chosen.
  Candles()->SetSecondSet(&e.BarOpen2, &e.BarHigh2, &e.BarLow2, &e.BarClose2);
  Candles()->UseSecondSet(!ShowT1);
  // Open and low read the zero base, high and close read the volumes, so each column rises from 0
  // to the volume.
  Volumes->SetArrays(&volumeBase_, &volume_, &volumeBase_, &volume_);
  // The column colour comes from the bar's open and close, not from the volume.
  Volumes->SetDirectionArrays(&e.BarOpen, &e.BarClose);
  CloseSeries->SetValues(&close_);
  VWapSeries->SetValues(&vwap_);
  for (std::size_t k = 0; k < 3; ++k) MM[k]->SetValues(&MMValues[k]);
}

void TfraGHLOCDaily::ShowDailyBars(int n) {
  // The VSI line gets no points on day bars.
  VSILine()->SetCount(0);  // no VSI on day bars
  Volumes->SetCount(n);
  // The columns take the candles' width so they line up under them.
  Volumes->SetWidth(Candles()->Width());
  CloseSeries->SetCount(n);
}

// Volumes are drawn in hundreds. A bar with zero volume takes the previous bar's volume, and the
// first bar takes the largest. For example, volumes 500, 0, 300 draw as 5, 5, 3; a first bar of 0
// with a largest of 800 draws as 8.
double TfraGHLOCDaily::DrawnVolume(int i, double Largest) const {
  const TCalcClass& e = *Calc;
  const double v = e.BarVolume[static_cast<std::size_t>(i)];
  if (v != 0) return v / 100;
  return i == 0 ? Largest / 100 : e.BarVolume[static_cast<std::size_t>(i - 1)] / 100;
}

// The label format depends on the bar count: 252 bars or more give "mm/yy", while 251 bars (250
// after the minus one) still get "dd/mm" or, when weekly, "mm/yyyy".
std::string TfraGHLOCDaily::DrawLabelFormat(int Bars) const {
  if (Bars - 1 > 250) return "mm/yy";
  return Weekly ? "mm/yyyy" : "dd/mm";
}

std::string TfraGHLOCDaily::ViewLabelFormat() const {
  // The same choice as DrawLabelFormat, but by the number of visible bars, so zooming in brings
  // back the day labels.
  if (visibleCount_ > 250) return "mm/yy";
  return Weekly ? "mm/yyyy" : "dd/mm";
}

std::string TfraGHLOCDaily::TitleText(double Price, bool Live) const {
  // The live title differs from the history one only by its leading space.
  return (Live ? " L:" : "L:") + calcfmt::FormatFloat(priceFormat_, Price);
}

void TfraGHLOCDaily::DisegnaGraficoDaStorico() {
  const TCalcClass& e = *Calc;
  const int n = e.BarCount;
  // With no bars nothing is drawn; only the repaint time is stamped.
  if (n <= 0) {
    LastRepaint = Now();
    return;
  }
  // The averages come first: for a series with no points, CalcolaMedieMobili also sets the count.
  CalcolaMedieMobili();
  LabelFormat = DrawLabelFormat(n);
  // Automatic repaints are off while the series change, so the chart is not painted half updated.
  G->SetAutoRepaint(false);
  try {
    ShowBars();
    BindDaily();
    const auto N = static_cast<std::size_t>(n);
    // The largest volume of the drawn bars; DrawnVolume uses it when the first bar has zero
    // volume.
    const double largest = *std::max_element(e.BarVolume.begin(), e.BarVolume.begin() + n);
    volume_.resize(N);
    volumeBase_.assign(N, 0);
    for (int i = 0; i < n; ++i) volume_[static_cast<std::size_t>(i)] = DrawnVolume(i, largest);
    // The close line and the VWAP line get copies of the engine's first n values. The T2 choice
    // replaces the closes only through ImgT1Click.
    close_.assign(e.BarClose.begin(), e.BarClose.begin() + n);
    vwap_.assign(e.BarVWap.begin(), e.BarVWap.begin() + n);
    ShowDailyBars(n);
    VWapSeries->SetCount(n);
    PlaceLastPrice(e.LastPrice);
    UpdateScrollBar(n);
    // Force rescales the price, volatility and volume axes to the new bars even when they would
    // shrink.
    SetViewWindow(n, true);
  } catch (const std::exception& ex) {
    // An error in a step is traced, and the draw still restores repainting, the close line and the
    // title below.
    WriteTrace(std::string("Ridesegna grafico da storico ") + ex.what());
  }
  G->SetAutoRepaint(true);
  // The last bar's close sets the last-close line and the title.
  const double close = e.BarClose[static_cast<std::size_t>(n - 1)];
  LastCloseLine()->SetValue(close);
  // Any pending live title is dropped, so beforeReplot does not replace this one.
  liveTitleDue_ = false;
  G->Title()->setText(QString::fromStdString(TitleText(close, false)));
  G->Repaint();
  LastRepaint = Now();
}

void TfraGHLOCDaily::RidisegnaGrafico() {
  G->SetAutoRepaint(false);
  try {
    const TCalcClass& e = *Calc;
    const int n = e.BarCount;
    if (n > 0) {
      const int last = n - 1;
      // From the bar that was current before the trade (or the last one) on.
      const int from = e.BarClosed ? std::max(last - e.NewBarCount, 0) : last;
      // Averages are updated only from the first new bar, or just the last bar, instead of being
      // recomputed over all bars.
      AggiornaMedieMobili(e.BarClosed);
      const auto N = static_cast<std::size_t>(n);
      volume_.resize(N);
      volumeBase_.resize(N, 0);
      close_.resize(N);
      for (int i = from; i < n; ++i) {
        // Live volumes are written in hundreds without DrawnVolume's fill, so a zero stays zero
        // here.
        volume_[static_cast<std::size_t>(i)] = e.BarVolume[static_cast<std::size_t>(i)] / 100;
        close_[static_cast<std::size_t>(i)] = e.BarClose[static_cast<std::size_t>(i)];
      }
      // Only when a bar closes do the counts grow and the trend lines reach the new last bar.
      if (e.BarClosed) {
        ShowBars();
        ShowDailyBars(n);
        ExtendTrendLines();
      }
      PlaceLastPrice(e.LastPrice);
      LastCloseLine()->SetValue(e.LastPrice);
      // The title waits for the beforeReplot handler, so each trade costs no title write before
      // the repaint.
      liveTitleDue_ = true;
      UpdateScrollBar(n);
    }
  } catch (...) {
    // The repaint runs on both paths; the exception still goes on to the caller's guard.
    ThrottledRepaint();
    throw;
  }
  ThrottledRepaint();
}

// ---- moving averages ----

void TfraGHLOCDaily::CalcolaMedieMobili() {
  const TCalcClass& e = *Calc;
  const int n = std::max(e.BarCount, 0);
  // A hidden average keeps its values, and its series is only set up when it has no points.
  const TMedieMobiliRec& rec = MedieMobili();
  for (std::size_t k = 0; k < 3; ++k) {
    TBarLine& s = *MM[k];
    const int P = rec.Periodi[k];
    const bool empty = s.PointCount() == 0;
    if (rec.Visible[k]) {
      std::vector<double>& v = MMValues[k];
      v.assign(static_cast<std::size_t>(n), 0);
      // A period below 1 leaves all values at 0 and, below, makes every point null.
      if (P < 1) {
        WriteTrace("TfraGHLOC.CalcolaMedieMobili : periodo " + std::to_string(P) + " della media " +
                   std::to_string(k + 1) + " non valido");
      } else {
        // A running sum over the last P closes. For example, with P 3 and closes 1, 2, 3, 4, bar 2
        // gets 6 / 3 = 2 and bar 3 gets (10 - 1) / 3 = 3. Bars before P - 1 stay 0 and are nulled
        // below.
        double sum = 0;
        for (int s2 = 0; s2 < n; ++s2) {
          sum += e.BarClose[static_cast<std::size_t>(s2)];
          if (s2 >= P) sum -= e.BarClose[static_cast<std::size_t>(s2 - P)];
          if (s2 >= P - 1) v[static_cast<std::size_t>(s2)] = sum / P;
        }
      }
      // Only a series with no points gets the full count; a series already shown keeps the count
      // the live updates gave it.
      if (empty) s.SetCount(n);
      // Only the points the series has: a window with fewer bars than the period keeps
      // later bars' points visible.
      s.SetNullBefore(P < 1 ? AllNull : std::min(P - 1, s.PointCount()));
    } else if (empty) {
      s.SetCount(n);
      s.SetNullBefore(AllNull);
    }
    // Visibility and colour are applied from the settings on every call.
    s.setVisible(rec.Visible[k]);
    s.SetColour(rec.Colore[k]);
  }
}

void TfraGHLOCDaily::AggiornaMedieMobili(bool NewBar) {
  const TCalcClass& e = *Calc;
  const int n = e.BarCount, last = n - 1;
  if (n <= 0) return;
  const TMedieMobiliRec& rec = MedieMobili();
  for (std::size_t k = 0; k < 3; ++k) {
    TBarLine& s = *MM[k];
    const int P = rec.Periodi[k];
    if (rec.Visible[k]) {
      std::vector<double>& v = MMValues[k];
      // On a new bar the update starts at the first bar the values do not yet hold. For example,
      // with 10 values and 12 bars it fills bars 10 and 11; without a new bar only the last bar is
      // rewritten.
      const int from = NewBar ? std::min(static_cast<int>(v.size()), last) : last;
      v.resize(static_cast<std::size_t>(n), 0);
      for (int i = std::max(from, 0); i <= last; ++i)
        v[static_cast<std::size_t>(i)] = P < 1 ? 0 : Mean(e.BarClose, std::max(i - P + 1, 0), i);
    }
    // The count grows with the bars even for a hidden average.
    if (NewBar) s.SetCount(n);
  }
}

void TfraGHLOCDaily::ImgMedieClick() {
  // With no daily-bar shell in the context there is no editor and the click does nothing.
  IDailyBarShell* shell = Context().DailyBarShell();
  if (!shell) return;
  // The editor's answer may come after the frame is gone; the QPointer then drops it.
  QPointer<TfraGHLOCDaily> self(this);
  shell->EditMovingAverages(MedieMobili(), [self](const TMedieMobiliRec& Rec) {
    if (self) guarded("TfraGHLOC.ImgMedieClick", [&] { self->MedieMobiliChanged(Rec); });
  });
}

void TfraGHLOCDaily::MedieMobiliChanged(const TMedieMobiliRec& Rec) {
  // The edited record goes into the chart's settings, and the averages are then recomputed over
  // all bars.
  GraphRec.Info.MedieMobili = Rec;
  CalcolaMedieMobili();
  G->Repaint();
}

// ---- the two bar sets and the line switches ----

void TfraGHLOCDaily::ImgT1Click(QObject* Sender) {
  // Only the grey image of the other set switches; a click on the yellow (already chosen) image
  // changes no image.
  if (Sender == ImgT1) {
    ImgT1->hide();
    ImgT1Yellow->show();
    ImgT2->show();
    ImgT2Yellow->hide();
  } else if (Sender == ImgT2) {
    ImgT1->show();
    ImgT1Yellow->hide();
    ImgT2->hide();
    ImgT2Yellow->show();
  }
  // The choice is read back from the yellow T1 image, so a click that switched nothing still sets
  // the candles consistently.
  ShowT1 = !ImgT1Yellow->isHidden();
  Candles()->UseSecondSet(!ShowT1);
  // The close line follows the chosen set, over the bars of the last draw.
  for (int i = 0; i < static_cast<int>(close_.size()); ++i) close_[static_cast<std::size_t>(i)] = Candles()->Close(i);
  G->Repaint();
}

// Exactly one of the two images of a line switch is shown.
void TfraGHLOCDaily::SetLineImages(QLabel* Show, QLabel* Hide, bool On) {
  Show->setVisible(On);
  Hide->setVisible(!On);
}

void TfraGHLOCDaily::VWapHideClick() {
  // The shown image switches each click, and the series follows the image now shown.
  SetLineImages(VWapShow, VWapHide, VWapShow->isHidden());
  SetSeriesActive(IdxVWap, !VWapShow->isHidden());
  G->Repaint();
}

void TfraGHLOCDaily::CloseHideClick() {
  SetLineImages(CloseShow, CloseHide, CloseShow->isHidden());
  SetSeriesActive(IdxCloseSeries, !CloseShow->isHidden());
  G->Repaint();
}

void TfraGHLOCDaily::HA_OffClick(QObject* Sender) {
  // A click on the grey HA_Off turns Heikin-Ashi on and the candles off; a click on HA_On turns it
  // back.
  const bool ha = Sender == HA_Off;
  SetSeriesActive(0, !ha);
  SetSeriesActive(IdxHeikinAshi, ha);
  HA_Off->setVisible(!ha);
  HA_On->setVisible(ha);
  G->Repaint();
}

// ================ view window, panes, modes and settings ================
// The daily chart's view window, panes, mode images and settings where they differ from
// the bar chart's.

void TfraGHLOCDaily::SetViewWindow(std::int32_t LastIndex, bool Force) {
  // First is the bar just before the window. For example, with 100 visible bars and LastIndex 500,
  // First is 399 and bars 400..499 are scaled. When the count reaches LastIndex, First is -1 and
  // the window starts at bar 0.
  const std::int32_t First = visibleCount_ < LastIndex ? LastIndex - visibleCount_ - 1 : -1;
  // While only Heikin-Ashi is shown, its candles set the price range instead of the hidden
  // candles.
  const bool haOnly = !SeriesActive(0) && SeriesActive(IdxHeikinAshi);
  const TArrayCandles& c = haOnly ? *HeikinAshiCandles() : *Candles();
  // When the window's first bar is past the series there is nothing to scale, and the axes stay as
  // they are.
  if (First + 1 >= c.Count()) return;
  const std::int32_t last = std::min(LastIndex - 1, c.Count() - 1);
  // The margin is per mille of each price bound; for example, 20 per mille widens a high of 100 to
  // 102.
  const double margin = AxisMarginPerMille / 1000;

  TBarView::Step([&] {
    // The hidden event axis keeps the same bar range, so the event marks stay over their bars.
    for (QCPAxis* a : {BarAxis(), EventAxis()}) a->setRange(First, LastIndex);
    // Labels by the visible count; the ticker writes them from LabelFormat.
    LabelFormat = ViewLabelFormat();
  });

  TBarView::Step([&] {
    double Hi = c.High(First + 1), Lo = c.Low(First + 1);
    View().WidenToPrices(c, First, last, Hi, Lo);
    const double hi = Hi + std::fabs(Hi) * margin, lo = Lo - std::fabs(Lo) * margin;
    const QCPRange r = PriceAxis()->range();
    // Prices at or below 0 still set the axis.
    if (hi > r.upper || lo < r.lower || Force) PriceAxis()->setRange(lo, hi);
  });

  TBarView::Step([&] {
    double Lo = 0, Hi = 0;
    // With no volatility points the step ends here, and the volume axis is also left unscaled.
    if (!VolatilityLine()->MinMax(First + 1, LastIndex - 1, Lo, Hi)) return;
    const double hi = Hi + std::fabs(Hi) * margin, lo = Lo - std::fabs(Lo) * margin;
    const QCPRange r = VolatilityAxis()->range();
    if (hi > r.upper || lo < r.lower || Force) VolatilityAxis()->setRange(lo, hi);
    // The volume columns keep a quarter of room above the highest one.
    const int to = std::min(LastIndex - 1, Volumes->Count() - 1);
    if (First + 1 > to) return;
    double vHi = Volumes->Close(First + 1), vLo = vHi;
    for (int i = First + 2; i <= to; ++i) {
      vHi = std::max(vHi, Volumes->Close(i));
      vLo = std::min(vLo, Volumes->Close(i));
    }
    // For example, volumes from 20 to 80 set the volume axis to 15..100.
    const double vh = vHi + std::fabs(vHi) * 0.25, vl = vLo - std::fabs(vLo) * 0.25;
    const QCPRange v = AccelerationAxis()->range();
    // Like the price axis, the volume axis only grows unless Force is set.
    if (v.upper < vh || v.lower > vl || Force) AccelerationAxis()->setRange(vl, vh);
  });
}

void TfraGHLOCDaily::GetVisibleRange(TVisibleRange& R) {
  // The daily chart's range starts at the first visible bar's time, not at its whole day.
  SetRangeFromWholeDay(false);
  TfraGHLOC::GetVisibleRange(R);
}

void TfraGHLOCDaily::InitTools() {
  TfraGHLOC::InitTools();
  // Tools 7 and 10 are set to white and violet and made active after the base has set up every
  // tool.
  DrawingTool(7)->SetPenColor(BgrColour(TrendWhite));
  DrawingTool(10)->SetPenColor(BgrColour(TrendViolet));
  DrawingTool(7)->SetActive(true);
  DrawingTool(10)->SetActive(true);
}

// Skips the bar chart's overshooting mode and uses the frame base's directly.
void TfraGHLOCDaily::SetOSMini(std::int32_t Tag) { TfraGBase::SetOSMini(Tag); }

void TfraGHLOCDaily::SetBBMini(std::int32_t Mode) {
  TfraGHLOC::SetBBMini(Mode);
  // Modes 1..3 also fit the panes: mode 1 or shown volumes keep the lower pane, otherwise the
  // price pane takes the full height.
  if (Mode >= 1 && Mode <= 3) SetPriceAxesEnd(Mode == 1 || SeriesActive(IdxVolumes) ? LowerPaneEnd() : 100);
}

void TfraGHLOCDaily::SetVSIMini(std::int32_t Mode) {
  // Modes 1..3 show the candles, as dots in mode 2; every mode resets the candle width to 4.
  if (Mode >= 1 && Mode <= 3) {
    SetSeriesActive(0, true);
    Candles()->SetSmallDots(Mode == 2);
  }
  View().SetCandleWidth(4);
}

void TfraGHLOCDaily::FitDailyPane() {
  // The lower pane stays while volumes, acceleration (16) or volatility (15) is shown.
  const bool lower = SeriesActive(IdxVolumes) || SeriesActive(16) || SeriesActive(15);
  SetPriceAxesEnd(lower ? LowerPaneEnd() : 100);
}

void TfraGHLOCDaily::SetACCMini(std::int32_t Mode) {
  // Only mode 1 shows the volume columns and their axis; any other mode hides both.
  SetSeriesActive(IdxVolumes, Mode == 1);
  AccelerationAxis()->setVisible(Mode == 1);
  FitDailyPane();
}

// Does nothing: the bar chart's series 5 is its VSI line, which the daily chart keeps empty.
void TfraGHLOCDaily::ShowVSISeries(bool) {}  // not the intraday chart's series 5

void TfraGHLOCDaily::SetVSIState(std::int32_t State) {
  // A state with no row in DailyLayouts is stored but changes no series.
  vsiState_ = State;
  for (const TDailyLayout& l : DailyLayouts) {
    if (l.State != State) continue;
    SetSeriesActive(0, l.Price);
    Candles()->SetSmallDots(l.SmallDots);
    for (int i : {6, 7, 8}) SetSeriesActive(i, l.Bollinger);
    SetSeriesActive(15, l.Volatility);
    SetSeriesActive(IdxVolumes, l.Volumes);
    // Acceleration is always turned off in a daily layout.
    SetSeriesActive(16, false);
    SetPriceAxesEnd(l.Volatility || l.Volumes ? LowerPaneEnd() : 100);
  }
  View().SetCandleWidth(4);
}

void TfraGHLOCDaily::ApplyViewSettings() {
  TfraGHLOC::ApplyViewSettings();
  // The daily chart has no band width to edit.
  BandWidthEdit()->hide();
  const TInfoForm& info = GraphRec.Info;
  SetLineImages(VWapShow, VWapHide, info.DailyWap);
  SetSeriesActive(IdxVWap, info.DailyWap);
  SetLineImages(CloseShow, CloseHide, info.DailyClose);
  SetSeriesActive(IdxCloseSeries, info.DailyClose);
  ShowT1 = info.DailyT1;
  // The images start with T1 chosen, so only the T2 choice needs the images switched.
  if (!ShowT1) {
    ImgT1->show();
    ImgT1Yellow->hide();
    ImgT2->hide();
    ImgT2Yellow->show();
  }
  Candles()->UseSecondSet(!ShowT1);
  // The first labels follow the style until the next draw picks them by the bar count.
  LabelFormat = GraphRec.Style == CVBARS_WEEKLY ? "mm/yyyy" : "dd/mm";
}

void TfraGHLOCDaily::SaveSettings() {
  // Skips the bar chart's SaveSettings: the frame base's settings, then the mode images, then the
  // daily line and bar-set switches.
  TfraGBase::SaveSettings();
  SaveModeImages();
  info_.DailyWap = SeriesActive(IdxVWap);
  info_.DailyClose = SeriesActive(IdxCloseSeries);
  info_.DailyT1 = ShowT1;
}

void TfraGHLOCDaily::ImgOrizViolaOffClick(QObject* Sender) {
  TfraGHLOC::ImgOrizViolaOffClick(Sender);
  // Turning the peak-lines mode off drops the volume peak dots, while the peak lines themselves
  // stay.
  if (!PeakLinesMode()) SpikePoints->data()->clear();
}

// The gap list uses the chosen bar set and the price format.
void TfraGHLOCDaily::ImgGapClick() { ShowGapList(Context().Shell(), *Calc, ShowT1, priceFormat_); }

// ================ tools ================
// The daily chart's tools where they differ from the bar chart's: trend-line colours and
// their move to the coloured tools, the bar-close extension of the lines, the selected
// line's read-out, the data window, the volume peak lines, events by day and the
// statistic table.

void TfraGHLOCDaily::ImgTrendColorsClick(QObject* Sender) {
  // Reset first, so a click on any image but an OFF one leaves no colour tool chosen and the ON
  // images unchanged.
  ColourToolDrawing = -1;
  for (std::size_t i = 0; i < 4; ++i) {
    if (Sender != ImgColourOFF[i]) continue;
    SetNextTrendColor(ColourOf[i]);
    for (std::size_t j = 0; j < 4; ++j) ImgColourON[j]->setVisible(j == i);
    ColourToolDrawing = static_cast<int>(i);
  }
}

void TfraGHLOCDaily::NewTrendLine(QObject* Sender) {
  // The base draws the line into ChartTool2; the steps below move the newest one to the tool of
  // its colour.
  TfraGBase::NewTrendLine(Sender);
  TTrendLineTool* target = nullptr;
  // Segment mode goes to tool 7 whatever the colour; white outside segment mode stays in
  // ChartTool2.
  if (segmentMode_)
    target = DrawingTool(7);
  else if (NextTrendColor() == TrendRed)
    target = DrawingTool(8);
  else if (NextTrendColor() == TrendAzure)
    target = DrawingTool(9);
  else if (NextTrendColor() == TrendViolet)
    target = DrawingTool(10);
  if (!target || ChartTool2->Count() == 0) return;
  const int newest = ChartTool2->Count() - 1;
  QCPItemLine* from = ChartTool2->Line(newest);
  // The copy keeps the original's axes and ends before the original is removed.
  QCPItemLine* copy = target->AddLine(from->start->keyAxis(), from->start->valueAxis(), ChartTool2->Start(newest),
                                      ChartTool2->End(newest));
  ChartTool2->RemoveLine(newest);
  QPen pen = copy->pen();
  pen.setColor(BgrColour(NextTrendColor()));
  copy->setPen(pen);
}

void TfraGHLOCDaily::SelectTrendLine(QObject* Sender) {
  TfraGBase::SelectTrendLine(Sender);
  const int sel = ChartTool2->Selected();
  if (eraserMode_ || sel < 0) return;
  const QPointF a = ChartTool2->Start(sel), b = ChartTool2->End(sel);
  const double X0 = a.x(), Y0 = a.y(), X1 = b.x(), Y1 = b.y();
  // A vertical line gets slope 0 instead of a division by zero.
  const double m = X0 == X1 ? 0 : (Y0 - Y1) / (X0 - X1);
  auto F = [&](double v) { return calcfmt::FormatFloat(priceFormat_, v); };
  const std::int64_t size = Calc->BarSize;
  const int lastBar = Calc->BarCount - 1;
  std::string text;
  // Volumes are whole bars spanned times the bar size. For example, X0 10.4, X1 15.8 and a size of
  // 500 give (15 - 10) * 500 = 2500. A line past the last bar reports its price and volume at the
  // last bar instead.
  if (std::trunc(X1) <= lastBar)
    text = " Prezzo iniziale: " + F(Y0) + " Prezzo finale: " + F(Y1) + " Volumi scambiati: " +
           std::to_string(static_cast<std::int64_t>(std::trunc(X1) - std::trunc(X0)) * size) +
           " Inclinazione: " + calcfmt::FormatFloat("0.#######", m);
  else
    text = " Prezzo iniziale: " + F(Y0) + "Prezzo finale: " + F(Y0 + m * (lastBar - X0)) + " Volumi scambiati: " +
           std::to_string(static_cast<std::int64_t>(lastBar - std::trunc(X0)) * size) +
           " Inclinazione: " + calcfmt::FormatFloat("0.#######", m);
  SB->SetText(1, text);
}

void TfraGHLOCDaily::ExtendTrendLines() {
  // Each line keeps its start and slope and gets its end on the last bar, at m * last + (start y -
  // m * start x).
  const double last = Calc->BarCount - 1;
  // Tool 7 is not in this list, so its lines keep their ends.
  for (TTrendLineTool* tool : {ChartTool2, DrawingTool(8), DrawingTool(9), DrawingTool(10)}) {
    for (int i = 0; i < tool->Count(); ++i) {
      const QPointF a = tool->Start(i), b = tool->End(i);
      // A vertical line has no slope to keep: the pass ends there.
      if (a.x() == b.x()) return;
      const double m = (a.y() - b.y()) / (a.x() - b.x());
      tool->SetEnds(i, a, QPointF(last, last * m + (a.y() - m * a.x())));
    }
  }
}

std::string TfraGHLOCDaily::DataWindowText(int Bar) const {
  const TCalcClass& e = *Calc;
  // A bar outside the drawn bars gives an empty text.
  if (Bar < 0 || Bar > e.BarCount - 1) return "";
  const auto b = static_cast<std::size_t>(Bar);
  auto P = [&](double v) { return ":" + calcfmt::FormatFloat(priceFormat_, v) + "\r\n"; };
  // Lines in the order time, the four prices of the chosen set, volume and the three averages,
  // each behind a colon.
  std::string t = ":" + FormatDateTime("dd/mm/yy-hh:nn:ss", e.BarTime[b]) + "\r\n";
  if (ShowT1)
    t += P(e.BarOpen[b]) + P(e.BarHigh[b]) + P(e.BarLow[b]) + P(e.BarClose[b]);
  else
    t += P(e.BarOpen2[b]) + P(e.BarHigh2[b]) + P(e.BarLow2[b]) + P(e.BarClose2[b]);
  t += ":" + calcfmt::FloatToStr(e.BarVolume[b]) + "\r\n";
  const TMedieMobiliRec& rec = GraphRec.Info.MedieMobili;
  for (std::size_t k = 0; k < 3; ++k) {
    // A hidden average, or one whose values do not reach this bar, gives an empty line, so the
    // following lines keep their places.
    if (rec.Visible[k] && b < MMValues[k].size())
      t += P(MMValues[k][b]);
    else
      t += "\r\n";
  }
  return t;
}

void TfraGHLOCDaily::ShowDataWindow(int Bar) {
  IDailyBarShell* shell = Context().DailyBarShell();
  if (!shell) return;
  std::string values;
  try {
    values = DataWindowText(Bar);
  } catch (const std::exception&) {
    values = "Errore lettura dato";
  }
  shell->ShowData(SymbolCode(), DailyDataWindowNames, values);
}

void TfraGHLOCDaily::VolumePeakLines(double X, double Y) {
  // A point left of bar 0 marks nothing.
  if (X < 0) return;
  const TCalcClass& e = *Calc;
  const int bar = static_cast<int>(std::trunc(X));
  double best = 0;
  int peak = 0;
  // Walks the bars right of the clicked one. In each run of volumes above Y, the highest bar is
  // the peak, and the first bar below Y marks it. For example, with Y 5 and volumes 3, 6, 9, 7, 4
  // in hundreds, the bar with 9 is marked when 4 is reached. A run still above Y at the last bar
  // marks nothing.
  for (int i = bar + 1; i < e.BarCount; ++i) {
    const double v = e.BarVolume[static_cast<std::size_t>(i)] / 100;
    if (v > Y && v > best) {
      best = v;
      peak = i;
    }
    if (v < Y && best != 0) {
      const double close = e.BarClose[static_cast<std::size_t>(peak)];
      // A level at the peak's close, reaching 600 bars to the right, plus a dot on the volume
      // scale at the peak.
      ChartTool2->AddLine(BarAxis(), PriceAxis(), QPointF(peak, close), QPointF(peak + 600, close));
      SpikePoints->addData(peak, e.BarVolume[static_cast<std::size_t>(peak)] / 100);
      best = 0;
    }
  }
  G->Repaint();
}

bool TfraGHLOCDaily::PeakLinesAt(QPointF Pixel) {
  // The pixel is read in the volume pane's coordinates: x as a bar, y as a volume in hundreds.
  VolumePeakLines(Volumes->keyAxis()->pixelToCoord(Pixel.x()), AccelerationAxis()->pixelToCoord(Pixel.y()));
  // Returning true tells the mouse handler the click was used.
  return true;
}

void TfraGHLOCDaily::ReadEventiFile(int Layer, int Again, std::function<void()> Then) {
  const std::string name = Layer == 1 ? "EVENTI.txt" : "EVENTI2.txt";
  const auto path = SafePathIn(Context().DownloadDir, name);
  // Layer 1 uses slot EventsReadSlot and layer 2 the next one, so the two layers read at the same
  // time.
  ReadFile(
      EventsReadSlot + (Layer == 1 ? 0 : 1), "TfraGHLOC.ReadEventiFile", name, Again,
      [path](const TBarTimes& days, TBadLines& bad, const std::atomic<bool>& cancelled) {
        // Runs on a worker over the bar times of now; a file outside the download folder gives an
        // empty read.
        return path ? ReadDayEvents(*path, days.Times, bad, cancelled) : TDayEventsRead{};
      },
      [=, this](const TDayEventsRead& read) {
        ShowDayEvents(Layer, name, read);
        // Then runs after the marks are shown, on this thread; a read started again passes it on.
        if (Then) Then();
      },
      [=, this](int again) { ReadEventiFile(Layer, again, Then); });
}

void TfraGHLOCDaily::ShowDayEvents(int Layer, const std::string& Name, const TDayEventsRead& Read) {
  QCPGraph* series = Marks().Events(Layer);
  std::vector<std::string>& texts = EventTexts[Layer == 1 ? 0 : 1];
  // The old marks and texts go first, so a missing or empty file leaves the layer empty.
  Marks().ClearMarks(series);
  texts.clear();
  if (!HasLinesToShow("File : " + Name, Read.Found, Read.Empty)) return;
  const std::vector<double>& high = Calc->BarHigh;
  for (const TDayEvent& e : Read.Events) {
    // An event whose slot is past the bars is skipped; the others are placed at their bar's high.
    if (static_cast<std::size_t>(e.Slot) >= high.size()) continue;
    Marks().AddMark(series, {static_cast<double>(e.Slot), high[static_cast<std::size_t>(e.Slot)], e.Text, {}});
    texts.push_back(e.Text);
  }
  if (!Read.Error.empty()) ShowStatusMessage(0, "Errore lettura file EVENTI.txt:" + Read.Error);
  G->Repaint();
}

void TfraGHLOCDaily::ImgCancEventiClick(QObject* Sender) {
  // Any image but ImgCancEventi clears layer 2.
  const int layer = Sender == ImgCancEventi ? 1 : 2;
  Marks().ClearMarks(Marks().Events(layer));
  EventTexts[static_cast<std::size_t>(layer - 1)].clear();
  G->Repaint();
}

void TfraGHLOCDaily::LoadEventiClick(int Layer) {
  QLabel* load = Layer == 1 ? LoadEventi : LoadEventi2;
  // The load image stays disabled until the read has shown its marks.
  load->setEnabled(false);
  ReadEventiFile(Layer, 0, [this, load, Layer] {
    load->setEnabled(true);
    // The marks show without texts; the layer's display picture brings them.
    QLabel* rotate = Marks().Image(Layer == 1 ? TBarMarks::TImage::RotateEvents : TBarMarks::TImage::RotateEvents2);
    // Tag 0 makes the layer's display picture start from the state the click steps from.
    rotate->setProperty("Tag", 0);
    Marks().ImgRotateEventiClick(rotate);
  });
}

void TfraGHLOCDaily::ImgTabStatsClick() {
  IDailyBarShell* shell = Context().DailyBarShell();
  if (!shell) return;
  const TCalcClass& e = *Calc;
  // Each array is cut to the engine's bar count; a negative count gives empty arrays.
  const auto n = static_cast<std::ptrdiff_t>(std::max(e.BarCount, 0));
  auto head = [n](const std::vector<double>& a) { return std::vector<double>(a.begin(), a.begin() + n); };
  // The second set's open, high and close go with the first set's close.
  shell->ShowDailyVolatility(SymbolCode(), head(e.BarOpen2), head(e.BarHigh2), head(e.BarClose2), head(e.BarClose));
}

}  // namespace qv
