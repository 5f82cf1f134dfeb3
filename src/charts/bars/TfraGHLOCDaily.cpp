// Components of the daily and weekly bar chart: its own series beside the bar chart's,
// its images and the trading-hours panel.

#include "TfraGHLOCDaily.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "TArrayLine.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace qv {

namespace {


const char* const DailyTitles[TfraGHLOCDaily::DailySeriesCount] = {
    "Prezzo",   "CloseMM",  "BoolUP",   "BoolDOWN",    "PosPrezzo",   "VSI",      "RealBollingerM",
    "RealBollingerUP", "RealBollingerDOWN", "RES Lev1", "SUP Lev1", "RES LEV2", "SUP LEV2", "RES LEV3",
    "SUP LEV3", "Volatility", "AccelerazioneBarre", "Volumes", "CloseSeries", "VWap", "MM1",
    "MM2",      "MM3",      "SpikePoints", "Eventi",   "Eventi2",  "Heikein Ashi"};

// Shown at start: candles, marker, third levels, close and VWAP lines, spike points, events.
constexpr bool ActiveAtStart[TfraGHLOCDaily::DailySeriesCount] = {
    true,  false, false, false, true,  false, false, false, false, false, false, false, false, true,
    true,  false, false, false, true,  true,  false, false, false, true,  true,  true,  false};

}  // namespace

const char* TfraGHLOCDaily::DailySeriesTitle(int index) {
  return index >= 0 && index < DailySeriesCount ? DailyTitles[index] : "";
}

TfraGHLOCDaily::TfraGHLOCDaily(QWidget* owner) : TfraGHLOC(owner) {
  setObjectName("fraGHLOCDaily");
  LowerPaneEnd = 70;
  if (lowerIn_) column_->setRowStretchFactors({70, 30});
  AxLeft->setVisible(false);  // no VSI on day bars
  CreateDailySeries();
  CreateDailyControls();
  BindDaily();
}

TfraGHLOCDaily::~TfraGHLOCDaily() = default;

QCPAbstractPlottable* TfraGHLOCDaily::SeriesAt(int i) const {
  // During the bar chart's own construction the daily order does not exist yet.
  if (!Volumes) return TfraGHLOC::SeriesAt(i);
  return DailySeries.at(static_cast<std::size_t>(i));
}

std::string TfraGHLOCDaily::FormatBarTime(double Time) const { return FormatDateTime(LabelFormat, Time); }

void TfraGHLOCDaily::CreateDailySeries() {
  QCPAxis* lowerBottom = LowerRect->axis(QCPAxis::atBottom);
  Volumes = new TArrayCandles(lowerBottom, Custom[1]);
  Volumes->SetUpDownColours(BarUpColour, BarDownColour);
  Volumes->SetStyle(TCandleStyle::OpenClose);
  CloseSeries = new TBarLine(AxBottom, AxRight);
  CloseSeries->SetColour(0x000080FF);
  VWapSeries = new TBarLine(AxBottom, AxRight);
  VWapSeries->SetColour(clFuchsia);
  VWapSeries->SetZeroIsNull(true);
  for (TBarLine*& m : MM) {
    m = new TBarLine(AxBottom, AxRight);
    m->SetColour(clGreen);
  }
  SpikePoints = new QCPGraph(lowerBottom, Custom[1]);
  SpikePoints->setLineStyle(QCPGraph::lsNone);
  SpikePoints->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::white), BgrColour(clYellow), 2));

  DailySeries = {Series1,  Series2,  Series3,  Series4,  Series5,     Series6,     Series7,     Series8, Series9,
                 Series10, Series11, Series12, Series13, Series14,    Series15,    Series16,    Series17, Volumes,
                 CloseSeries, VWapSeries, MM[0], MM[1], MM[2], SpikePoints, Eventi, Eventi2, Series18};
  for (int i = 0; i < DailySeriesCount; ++i) {
    DailySeries[static_cast<std::size_t>(i)]->setName(DailyTitles[i]);
    SetSeriesActive(i, ActiveAtStart[i]);
  }
  // The intraday chart's trade marks and overlays have no place here.
  for (QCPAbstractPlottable* p : std::initializer_list<QCPAbstractPlottable*>{
           LongTrades, ShortTrades, PointAcc1, PointAcc2, PointAcc3, PointAcc4, IstAcc1, IstAcc2, IstAcc3, IstAcc4,
           SpezzataRossa, SpezzataBlue, SpezzataGialla})
    p->setVisible(false);
}

void TfraGHLOCDaily::CreateDailyControls() {
  ImgOSMini->hide();
  ImgVSIMini->hide();
  edtDynamicOS->hide();
  // The intraday chart's second row gives way to this chart's own: only its two rotate
  // pictures stay, placed in this row below.
  using B = TfraGHLOC;
  for (QLabel* l : {B::LoadTrades, B::ImgRotateBuySell, B::LoadEventi, B::ImgCancEventi, B::LoadEventi2,
                    B::ImgCancEventi2, B::ImgHist, B::ImgYtd, B::HA_On, B::HA_Off})
    l->hide();
  int x = 60;
  auto next = [&x] {
    const QPoint at(x, 16);
    x += 17;
    return at;
  };
  const QPoint t1 = next(), t2 = next();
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
  HA_On = MakeImage(G, "HA_On", QColor(0xFF, 0xFF, 0x80), "HA", true, ha, 29);
  HA_Off = MakeImage(G, "HA_Off", QColor(0x60, 0x60, 0x60), "HA", true, ha, 29);
  HA_Off->raise();
  LoadEventi = MakeImage(G, "LoadEventi", QColor(0xFF, 0x00, 0xFF), "E", true, next());
  LoadEventi->setToolTip("Carica il file Eventi.txt");
  LoadEventi2 = MakeImage(G, "LoadEventi2", QColor(0xFF, 0xFF, 0x00), "E", true, next());
  ImgRotateEventi->move(next());
  ImgRotateEventi2->move(next());
  ImgCancEventi = MakeImage(G, "ImgCancEventi", QColor(0xFF, 0x00, 0xFF), "x", true, next());
  ImgCancEventi2 = MakeImage(G, "ImgCancEventi2", QColor(0xFF, 0xFF, 0x00), "x", true, next());
  // The bar chart's display pictures of the two event layers come into this row.
  for (QLabel* rotate : {ImgRotateEventi, ImgRotateEventi2}) {
    rotate->move(next());
    rotate->raise();
  }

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
    ImgColourOFF[i] = MakeImage(pnlTrendLines, offNames[i], fills[i].darker(250), "", true, at);
    ImgColourON[i] = MakeImage(pnlTrendLines, onNames[i], fills[i], "", false, at);
  }
  pnlTrendLines->resize(4 * 17, 15);
  pnlTrendLines->move(60, 32);
  KeepTitleBelowPictures();

  for (QLabel* l : G->findChildren<QLabel*>())
    if (l->cursor().shape() == Qt::PointingHandCursor) l->installEventFilter(this);
}

bool TfraGHLOCDaily::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonRelease) return TfraGHLOC::eventFilter(watched, event);
  bool mine = true;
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
    else if (watched == ImgOrizViolaOff || watched == ImgOrizViolaAttivo)
      ImgOrizViolaOffClick(watched);
    else if (watched == ImgGap)
      ImgGapClick();
    else if (std::find(ImgColourOFF.begin(), ImgColourOFF.end(), watched) != ImgColourOFF.end() ||
             std::find(ImgColourON.begin(), ImgColourON.end(), watched) != ImgColourON.end())
      ImgTrendColorsClick(watched);
    else
      mine = false;
  });
  return mine ? true : TfraGHLOC::eventFilter(watched, event);
}

}  // namespace qv
