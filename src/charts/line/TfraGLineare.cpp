// The line chart frame: its components and the handlers that switch what it shows, then
// its history and live trades, drawing, the alert and the export files. The histograms,
// mouse tools, icon strip, peak monitor, trades marks and debug log are its parts.

#include "TfraGLineare.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "LineViewExtremes.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TextCat.h"
#include "THorizontalLineTool.h"
#include "ChartWindow.h"
#include "FrameShell.h"
#include "EngineFormat.h"
#include "util/TLatestFileWriter.h"
#include "util/Text.h"
#include "util/Trace.h"
#include "app/Globals.h"
#include "util/DateTimeSerial.h"
#include "util/SafeNames.h"
#include "ChartNumbers.h"
#include "LineChartShell.h"
#include "TFrameStatusBar.h"
#include "FrameServices.h"
#include "HistoryWindow.h"
#include "util/Reports.h"

namespace qv {

namespace {

QPen Pen(TColor c, Qt::PenStyle style = Qt::SolidLine, double width = 1) { return QPen(BgrColour(c), width, style); }

const TSeriesPreset Presets[] = {
    {9, 1, 1, 1, 1}, {10, 1, 0, -1, 1}, {11, 0, 1, -1, 1}, {12, 1, 1, -1, 0}, {27, 1, 0, 0, 0}, {58, 1, 0, 1, 0},
};

}  // namespace

const TSeriesPreset* FindSeriesPreset(std::int32_t code) {
  for (const TSeriesPreset& p : Presets)
    if (p.Code == code) return &p;
  return nullptr;
}

TfraGLineare::TfraGLineare(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGBase(owner, style, context) {
  setObjectName("fraGLineare");
  resize(891, 454);
  G->Tag = VisibleDefault;
  panes_ = MakeLinePanes(*G);
  plots_ = MakeLineSeries(*G, panes_);
  CreateTools();
  icons_ = std::make_unique<TLineIconStrip>(*this, plots_, panes_, [this] { AutoscaleVisible(); });
  peaks_ = std::make_unique<TPeakMonitorPanel>(*this, plots_, panes_, tools_, *icons_);
  bvp_ = std::make_unique<TLineBvpRealtime>(*this, plots_, *icons_);
  mm30_ = std::make_unique<TLineMM30Export>(*this, *icons_);
  debugLog_ = std::make_unique<TLineDebugLog>(*this, *SB, priceFormat_);
  histograms_ = std::make_unique<TLineHistograms>(*this, plots_, panes_);
  mouse_ = std::make_unique<TLineMouseTools>(*this, plots_, panes_, tools_, *histograms_, *bvp_, *peaks_, *icons_);
  trades_ = std::make_unique<TLineTradeMarks>(*this, plots_, panes_, symbolCode_);
  lifeCycle_ = {trades_.get(), peaks_.get(), histograms_.get(), mouse_.get(), bvp_.get()};
  ConnectIcons();
  acc30Lines_ = {"primo record"};
  G->installEventFilter(this);
  connect(G, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) {
    guarded("TfraGLineare.GMouseDown", [&] { mouse_->GMouseDown(e); });
  });
  connect(G, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) {
    guarded("TfraGLineare.GMouseMove", [&] { mouse_->GMouseMove(e); });
  });
  connect(G, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* e) {
    guarded("TfraGLineare.GMouseUp", [&] { mouse_->GMouseUp(e); });
  });
  connect(G, &QCustomPlot::beforeReplot, this, [this] { PrepareRepaint(); });
  // The 30-minute file follows the throttled repaints, the last one included.
  connect(G, &QCustomPlot::afterReplot, this, [this] {
    if (!acc30Pending_ || !acc30Export_) return;
    acc30Pending_ = false;
    guarded("TfraGLineare.RidisegnaGrafico", [&] { WriteAcc30File(); });
  });
  LayoutPanes();
}

TfraGLineare::~TfraGLineare() = default;

// Tools after the base's five, at their indexes.
void TfraGLineare::CreateTools() {
  TLineTools& t = tools_;
  t.ChartTool6 = new THorizontalLineTool(*G, panes_.AxRight);
  t.ChartTool6->SetPen(Pen(7303023, Qt::DotLine));
  t.ChartTool6->Item()->setLayer("background");
  t.ChartTool7 = new TUserLinesTool(*G);
  t.ChartTool8 = new THorizontalLineTool(*G, panes_.Custom[6]);
  t.ChartTool9 = new THorizontalLineTool(*G, panes_.Custom[6]);
  t.ChartTool10 = new TUserLinesTool(*G);
  t.ChartTool11 = new TUserLinesTool(*G);
  t.ChartTool12 = new TUserLinesTool(*G);
  t.ChartTool13 = new TUserLinesTool(*G);
  t.ChartTool14 = new THorizontalLineTool(*G, panes_.Custom[1]);
  t.ChartTool15 = new THorizontalLineTool(*G, panes_.Custom[7]);
  for (TChartTool* c : std::initializer_list<TChartTool*>{t.ChartTool6, t.ChartTool7, t.ChartTool8, t.ChartTool9,
                                                         t.ChartTool10, t.ChartTool11, t.ChartTool12, t.ChartTool13,
                                                         t.ChartTool14, t.ChartTool15})
    G->AddTool(c);
  t.ChartTool6->SetActive(false);
  for (THorizontalLineTool* h : {t.ChartTool8, t.ChartTool9}) h->SetPen(Pen(0xFF0000, Qt::DotLine));
  t.ChartTool8->SetValue(0.3);
  t.ChartTool9->SetValue(0.7);
  t.ChartTool14->SetPen(Pen(clAqua, Qt::DotLine));
  t.ChartTool15->SetPen(Pen(16744703, Qt::DotLine));
  t.ChartTool14->SetActive(false);
  t.ChartTool15->SetActive(false);
  t.ChartTool11->setObjectName("yellow");
}

// Each icon's click goes to the part that owns what it switches.
void TfraGLineare::ConnectIcons() {
  using S = TLineIconStrip::TSwitch;
  using C = TLineIconStrip::TCommand;
  TLineIconStrip& i = *icons_;
  i.OnSwitch(S::BvpRT, [this](bool On) { bvp_->Switch(0, On); });
  i.OnSwitch(S::BvpRT2, [this](bool On) { bvp_->Switch(1, On); });
  i.OnSwitch(S::LevelLines, [this](bool On) { mouse_->ImgAccOFFClick(On); });
  i.OnSwitch(S::AccPeakLines, [this](bool On) { mouse_->ImgOrizViolaOffClick(On); });
  i.OnSwitch(S::PeakMonitor, [this](bool On) { peaks_->ImgPM_OffClick(On); });
  i.OnSwitch(S::MM30Export, [this](bool On) { mm30_->Switch(On); });
  i.OnSwitch(S::Somma30, [this](bool On) { SetSomma30(On); });
  i.OnCommand(C::ToggleBvp, [this] { ToggleBVP(); });
  i.OnCommand(C::ToggleVolumes, [this] { ImgVolumeClick(); });
  i.OnCommand(C::Window3000, [this] { st3000Click(); });
  i.OnCommand(C::BandWidth, [this] { edtDynamicOSKeyDown(13); });
  i.OnCommand(C::ClearLevelLines, [this] { mouse_->ImgCancOrizzClick(); });
  i.OnCommand(C::ClearPeakLines, [this] { peaks_->Image17Click(); });
  i.OnCommand(C::PeakPanel, [this] { peaks_->ImtTrendLinesClick(); });
  i.OnCommand(C::LoadTrades, [this] { trades_->ReadTradesFile(); });
  i.OnCommand(C::RotateTrades, [this] { trades_->ImgRotateBuySellClick(); });
  i.OnCommand(C::DeleteLastLine, [this] { mouse_->DeleteLast1Click(); });
  i.OnCommand(C::DeleteAllLines, [this] { mouse_->DeleteAll1Click(); });
  i.OnTrendColour([this](int Colour) { mouse_->ImgTrendColorsClick(Colour); },
                  [this](int Tag) { mouse_->ImgViolaONMouseDown(Tag); });
}

void TfraGLineare::RemoveDebugLog() { debugLog_.reset(); }

void TfraGLineare::SwapVolumesAndShortTrades() {
  std::swap(plots_.ByIndex[20], plots_.ByIndex[21]);
  volumesIndex_ = 20;
}

bool TfraGLineare::eventFilter(QObject* watched, QEvent* event) {
  // The read-out panes follow the chart's own size: a maximised window resizes the chart
  // after the frame. Before the parts are made there are none to lay out.
  if (watched == G && event->type() == QEvent::Resize && !lifeCycle_.empty()) {
    guarded("TfraGLineare.FrameResize", [&] { LayoutPanes(); });
    return false;
  }
  return TfraGBase::eventFilter(watched, event);
}

// ---- series on and off ----

bool TfraGLineare::SeriesActive(int i) const { return plots_.ByIndex.at(static_cast<std::size_t>(i))->visible(); }

void TfraGLineare::SetSeriesActive(int i, bool on) { plots_.ByIndex.at(static_cast<std::size_t>(i))->setVisible(on); }

void TfraGLineare::InitTools() {
  TfraGBase::InitTools();
  ChartTool1->SetDotted(true);
  cursorOff_ = false;
  for (TUserLinesTool* t : std::initializer_list<TUserLinesTool*>{ChartTool2, tools_.ChartTool7}) t->SetActive(true);
}

void TfraGLineare::SetSeriesPreset(std::int32_t Code) {
  bollState_ = Code;
  if (const TSeriesPreset* p = FindSeriesPreset(Code)) {
    auto apply = [&](int state, std::initializer_list<int> series) {
      if (state < 0) return;
      for (int i : series) SetSeriesActive(i, state != 0);
    };
    apply(p->Price, {0});
    apply(p->Tab, {1});
    apply(p->Mean, {2});
    apply(p->Bands, {10, 11});
  }
  AutoscaleVisible();
  G->Repaint();
}

void TfraGLineare::ToggleBVP() {
  SetSeriesActive(13, !SeriesActive(13));
  G->Repaint();
}

void TfraGLineare::ToggleAcc10() {
  SetSeriesActive(14, !SeriesActive(14));
  peaks_->Acc10Shown(SeriesActive(14));
  LayoutPanes();
  AutoscaleVisible();
  G->Repaint();
}

void TfraGLineare::SetSomma30(bool On) {
  SetSeriesActive(22, On);
  SetSeriesActive(24, On);
  icons_->ShowSomma30(On);
  acc30Export_ = On;
  G->Repaint();
}

void TfraGLineare::ImgVolumeClick() {
  SetSeriesActive(volumesIndex_, !SeriesActive(volumesIndex_));
  UpdateVolumePane();
  AutoscaleVisible();
  G->Repaint();
}

// The stored options set each switch to its stored state on every load, so a second
// load (a replay start) does not switch a series off again.
void TfraGLineare::ApplyStoredOptions() {
  const TInfoForm& info = GraphRec.Info;
  icons_->SetAccStyle(StoredAccStyle(info.Acc120Stile));
  if (SeriesActive(13) != info.BVPVisible) ToggleBVP();
  if (SeriesActive(14) != info.Acc10Visible) ToggleAcc10();
  icons_->SetAcc10Style(StoredAccStyle(info.Acc10Stile));
  peaks_->SetThresholds(info.PeakMonitor);
}

void TfraGLineare::ApplyViewSettings() {
  TfraGBase::ApplyViewSettings();
  icons_->SetBandWidthText(calcfmt::FloatToStr(Calc->Overshooting));
}

void TfraGLineare::SaveSettings() {
  info_.BollState = bollState_;
  info_.IstState = histograms_->Days();
  const TPeakMonitorSettings& peaks = peaks_->Settings();
  info_.PeakMonitor.Acc120 = peaks.Acc120;
  info_.PeakMonitor.Acc10 = peaks.Acc10;
  info_.PeakMonitor.Secondi120 = peaks.Secondi120;
  info_.PeakMonitor.Secondi10 = peaks.Secondi10;
  TfraGBase::SaveSettings();
}

void TfraGLineare::EdtTicksLinearChange() {
  const auto value = TextToInt(EdtTicksLinear->text().toStdString());
  if (!value || *value < UpdTicks->minimum()) return;
  G->Tag = static_cast<int>(*value);
  SetVisibleCount(static_cast<std::int32_t>(*value));
  Rescale();
}

void TfraGLineare::st3000Click() { EdtTicksLinear->setText("3000"); EdtTicksLinearChange(); }

void TfraGLineare::edtDynamicOSKeyDown(int Key) {
  if (Key != 13) return;
  const std::string text = Trim(icons_->BandWidthText());
  if (text.empty()) return;
  const auto x = TextToFloat(text);
  if (!x || *x == 0) return;  // no number: ignored without a message
  Calc->SetLineBandWidth(*x);
  DisegnaGraficoDaStorico();
  EdtTicksLinear->setFocus();
}

// ---- panes ----

void TfraGLineare::UpdateVolumePane() {
  const bool in = SeriesActive(14) || SeriesActive(volumesIndex_);
  if (in == volPaneIn_) return;
  volPaneIn_ = in;
  if (in) {
    panes_.PriceColumn->addElement(1, 0, panes_.VolRect);
    panes_.PriceColumn->setRowStretchFactors({50, 30});
  } else {
    panes_.PriceColumn->take(panes_.VolRect);
    panes_.PriceColumn->simplify();
  }
  panes_.VolRect->setVisible(in);
}

void TfraGLineare::LayoutPanes() {
  UpdateVolumePane();
  const int W = G->width(), H = G->height();
  const bool acc10 = SeriesActive(14);
  auto pane = [&](int x0, int x1, int y0, int y1) {
    return TLineMouseTools::TPaneRect{W * x0 / 100, W * x1 / 100, H * y0 / 100, H * y1 / 100};
  };
  const std::array<TLineMouseTools::TPaneRect, 5> rects = {
      pane(5, 55, 25, acc10 ? 69 : 100), pane(59, 73, 25, 100), pane(77, 100, 25, 100), pane(5, 55, 5, 24),
      pane(5, 55, acc10 ? 70 : 150, acc10 ? 100 : 200)};
  mouse_->SetPaneRects(rects);
  icons_->PlaceHelpButtons(rects[3].YMax, rects[0].XMax, rects[0].YMax, {rects[1].XMin, rects[1].YMin},
                           {rects[2].XMin, rects[2].YMin});
}

}  // namespace qv

// ================ history and live trades ================
// The line chart's history load and live intake.

namespace qv {

// A file of the download folder named after the symbol (a code is outside text).
std::string TfraGLineare::DownloadFilePath(const std::string& name) const {
  const auto path = SafePathIn(Context().DownloadDir, name);
  return path ? path->string() : std::string();
}

void TfraGLineare::LoadHistory(const TRecSymbol& Symbol) {
  TfraGBase::LoadHistory(Symbol);
  // A replay start brings a new engine: the switches the engine reads go on it again; the
  // histograms start from the two days'.
  bvp_->ToEngine();
  mm30_->ToEngine(DownloadFilePath("MM" + Symbol.CodDB + ".txt"));
  histograms_->NewLoad();
  icons_->ResetColours();
  ApplyStoredOptions();
  symbolCode_ = Symbol.CodDB;
  loadStart_ = Now();
  // Rows of one time in the order they were recorded: a quote and the trade it
  // classifies keep their order.
  HistoryRequest request = BaseHistoryRequest(HistoryFilter::TradesBeforeLastDay);
  request.order = HistoryOrder::DataId;
  // The quotes of the last trading day, its evening included.
  request.lastDayFrom = DayStartOf(Symbol, request.to);
  StartLineReader(request);
  LayoutPanes();
  histograms_->SetSameAxis(false);
  mouse_->SetTrendColour(0xFFFFFF);
  icons_->ShowAccPaneSwitch();
  acc30FileName_ = DownloadFilePath(Symbol.CodDB + "acc30minuti.txt");
}

void TfraGLineare::SendData(const TBlockRT& row) {
  guarded("TfraGLineare.SendData", [&] { Calc->AddLineHistRow(row); });
}

void TfraGLineare::SendDataBatch(std::span<const TBlockRT> rows) {
  if (Closed()) return;
  G->SetAutoRepaint(false);  // the series fill without painting; the draw at Done paints
  for (const TBlockRT& r : rows) SendData(r);
}

void TfraGLineare::SendDataDone() {
  if (Closed()) return;
  guarded("TfraGLineare.DisegnaGraficoDaStorico", [&] { DisegnaGraficoDaStorico(); });
  // The stored histogram button: today's or the two days' histograms.
  if (GraphRec.Info.IstState == 1 || GraphRec.Info.IstState == 2) {
    guarded("TfraGLineare.SendDataDone", [&] {
      // The window's button sets the tool state of every line frame and shows itself on.
      if (ChartWindow() && ChartWindow()->PressDayHistogramButton(GraphRec.Info.IstState)) {
        G->Repaint();
        return;
      }
      if (Calc->IstoOggi.Empty) return;  // no point of today yet: nothing to switch
      if (GraphRec.Info.IstState == 1)
        ShowHistToday();
      else
        ShowHistTwoDays();
      G->Repaint();
    });
  }
  HistoryLoaded();
}

void TfraGLineare::SendDataError(const std::string& text) { HistoryFailed(text); }

void TfraGLineare::SubscribeRealtime() { AddSubscription(*this); }

// One trade of the live feed or of a replay: the engine, the alarms and the alert, then
// the newest-point draw or, after the engine dropped its oldest points, the full one.
void TfraGLineare::TakeLive(const TBlockRT& rec, bool offline) {
  guarded(offline ? "TfraGLineare.DispatchOfflineData" : "TfraGLineare.DispatchData(var PBlockRT: TBlockRT)", [&] {
    if (offline)
      Calc->AddLineHistRow(rec);
    else
      Calc->AddLineLiveTick(rec);
    if (!offline) AddDebugLine(rec);
    Calc->Alarms.CheckAlarms();
    BlockTradeAlert();
  });
  if (offline && rec.Tipo != 2) return;
  StartFading(Calc->InOverShooting);
  guarded("TfraGLineare.RidisegnaGrafico", [&] {
    if (Calc->Shifted)
      DisegnaGraficoDaStorico();
    else
      DisegnaGraficoRealtime();
  });
  if (Calc->Shifted) return;  // the full draw painted
  ThrottledRepaint();
}

void TfraGLineare::DispatchData(TBlockRT& rec) {
  if (Closed() || !LoadEnded()) return;
  TakeLive(rec, false);
}

void TfraGLineare::DispatchBidAsk(TBlockBA) {}

void TfraGLineare::DispatchOfflineData(TBlockRT rec) {
  if (Closed() || !LoadEnded()) return;
  TakeLive(rec, true);
}

void TfraGLineare::btnSendClick() {
  TBlockRT b;
  b.Time = EncodeDateTime(2012, 10, 31, 0, 0, 0, 0) + TimeOf(Now());
  const auto price = TextToFloat(edtPrice->text().toStdString());
  const auto volume = TextToInt(edtVolume->text().toStdString());
  if (!price || !volume) throw std::invalid_argument("prezzo o volume non validi");
  b.Last = *price;
  b.CumVolume = *volume;
  edtVolume->setText(QString::number(b.CumVolume + loadedSymbol_.BlockTrade - 1));
  DispatchData(b);
}

}  // namespace qv

// ================ drawing ================
// The line chart's draws: the full draw from the engine's arrays, the newest point, the
// scaling of the visible window, the time labels, the title and the histograms.

namespace qv {

namespace {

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

int TfraGLineare::DrawnCount() const { return plots_.PriceLine->Count(); }

// Every line series reads its engine array; done before each draw, so that a new
// engine is picked up.
void TfraGLineare::BindEngine() {
  TCalcClass& c = *Calc;
  plots_.PriceLine->SetValues(&c.PointPrice);
  plots_.PriceLine->SetColours(&c.PointColour);
  plots_.TabLine->SetValues(&c.PointTAB);
  plots_.MeanLine->SetValues(&c.PointMM);
  plots_.AccLine->SetValues(&c.PointAccelerazione);
  plots_.AccLine->SetColours(&c.PointAccColour);
  plots_.BollUpLine->SetValues(&c.PointBollUP);
  plots_.BollDownLine->SetValues(&c.PointBollDOWN);
  plots_.PressBookLine->SetValues(&c.PointPressBook);
  plots_.BpvLine->SetValues(&c.PointBPV);
  plots_.Vol10Line->SetValues(&c.PointSommaVol10);
  plots_.Vol10Line->SetColours(&c.PointSommaVol10Colour);
  plots_.BvpRTLine->SetValues(&c.PointBVPRT);
  plots_.BvpRT2Line->SetValues(&c.PointBVPRT2);
  plots_.VolumeLine->SetValues(&c.PointVolume);
  plots_.Sum30Line->SetValues(&c.PointSomma30Minuti);
}

// The line series show the engine's first n points.
void TfraGLineare::SetLineCounts(int n) {
  const TLineSeries& s = plots_;
  for (TArrayLine* l : {s.PriceLine, s.TabLine, s.MeanLine, s.AccLine, s.PressBookLine, s.BollUpLine, s.BollDownLine,
                        s.BpvLine, s.Vol10Line, s.VolumeLine, s.Sum30Line})
    l->SetCount(n);
  // Buyers minus sellers and the book pressure only where the sides are known: a stored
  // day read without its quotes tells no trade's side.
  const auto from = [n](std::int32_t known) { return known >= 0 ? std::min(known, n) : n; };
  s.TabLine->SetFirst(from(Calc->SideKnownFrom));
  s.PressBookLine->SetFirst(from(Calc->PressBookKnownFrom));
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
    SetLineCounts(n);
    drawn_ = n;
    if (dropped > 0) mouse_->MoveUserLines(dropped);
    liveTextsDue_ = axesDue_ = false;
    SetTimeLabels();
    PlaceMarkers(first);
    AutoscaleVisible();
    ShowTitle("DisegnaGraficoDaStorico");
    tools_.ChartTool6->SetValue(Calc->LastPrice);
    if (tools_.ChartTool16) tools_.ChartTool16->SetValue(Calc->LastPrice);
    OnePoint(plots_.PriceMark, n, Calc->LastPrice);
    RedrawTrendLines();
    for (ILinePane* p : lifeCycle_) p->FullDraw();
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
  SetLineCounts(n);
  drawn_ = n;
  // Written at the next repaint: a file write per trade would cost more than the draw.
  if (acc30Export_) acc30Pending_ = true;
  PlaceMarkers(FirstVisible(n, G->Tag));
  // The axes, the time labels, the title and the histograms show only at the next
  // repaint: they are built there, once, from the newest point (PrepareRepaint).
  axesDue_ = true;
  liveTextsDue_ = true;
  tools_.ChartTool6->SetValue(Calc->LastPrice);
  if (tools_.ChartTool16) tools_.ChartTool16->SetValue(Calc->LastPrice);
  OnePoint(plots_.PriceMark, x, Calc->LastPrice);
  RedrawTrendLines();
  for (ILinePane* p : lifeCycle_) p->LiveTrade();
}

// The acceleration and 30-minute markers; each placed on its own, a failing one
// reported and the others drawn.
void TfraGLineare::PlaceMarkers(int first) {
  const int n = Calc->PointCount;
  for (QCPGraph* g : {plots_.AccMark, plots_.AccPriceMark, plots_.Sum30PriceMark, plots_.Sum30AccMark})
    g->data()->clear();
  guarded("TfraGLineare.PlaceMarkers", [&] {
    const int m = n - 1 - Calc->AccPointCount;
    if (m >= first && m >= 0 && m < n) {
      OnePoint(plots_.AccMark, m, Calc->PointAccelerazione.at(static_cast<std::size_t>(m)));
      OnePoint(plots_.AccPriceMark, m, Calc->PointPrice.at(static_cast<std::size_t>(m)));
    }
  });
  guarded("TfraGLineare.PlaceMarkers", [&] {
    const int h = Calc->Start30;
    if (h >= first && h < n) {
      OnePoint(plots_.Sum30PriceMark, h, Calc->PointPrice.at(static_cast<std::size_t>(h)));
      OnePoint(plots_.Sum30AccMark, h, Calc->PointSomma30Minuti.at(static_cast<std::size_t>(h)));
    }
  });
}

void TfraGLineare::SetKeyRange(double lower, double upper) { panes_.AxBottom->setRange(lower, upper); }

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
  for (ILinePane* p : lifeCycle_) p->BeforeRepaint();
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
  // A series scales over the points it draws (one that starts later, from its first).
  auto range = [&](const TArrayLine& s, double& l, double& h) {
    const int from = std::max(first, s.First());
    return Kept ? ViewExtremes().Range(s, from, last, settled, l, h) : s.MinMax(from, last, l, h);
  };
  auto scale = [&](std::initializer_list<TArrayLine*> maxOf, std::initializer_list<TArrayLine*> minOf,
                   std::initializer_list<QCPAxis*> axes) {
    if (last < first || last < 0 || last < (*maxOf.begin())->First()) return;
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
    scale({plots_.PriceLine, plots_.BollUpLine}, {plots_.PriceLine, plots_.BollDownLine}, {panes_.AxRight});
  else
    scale({plots_.PriceLine}, {plots_.PriceLine}, {panes_.AxRight});
  scale({plots_.TabLine}, {plots_.TabLine}, {panes_.AxLeft});
  scale({plots_.AccLine}, {plots_.AccLine}, {panes_.Custom[1], panes_.Custom[8]});
  scale({plots_.Vol10Line}, {plots_.Vol10Line}, {panes_.Custom[7]});
  scale({plots_.VolumeLine}, {plots_.VolumeLine}, {panes_.Custom[9]});
  scale({plots_.Sum30Line}, {plots_.Sum30Line}, {panes_.Custom[10]});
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
  auto ticker = panes_.AxBottom->ticker().dynamicCast<QCPAxisTickerText>();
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
                  PressBookText(k) + "\r\n";
  t += TitleVolumeText(k);
  guarded(std::string("TfraGLineare.") + routine + "  Errore Isto", [&] {
    if (!c.IstoIeri.Empty) t += " Poc I " + F(c.IstoIeri.Prezzi.at(static_cast<std::size_t>(c.IstoIeri.POCIndex)));
    if (!c.IstoOggi.Empty) t += " Poc O " + F(c.IstoOggi.Prezzi.at(static_cast<std::size_t>(c.IstoOggi.POCIndex)));
  });
  t += " Last " + F(c.PointPrice[k]) + "\r\n";
  t += TitlePeaksText();
  t += " BVP " + F(c.PointBPV[k]) + " Next Swap : " + std::to_string(c.FreePoints);
  return t;
}

// The book pressure of point k, "n.d." where its window reaches a trade of unknown side.
std::string TfraGLineare::PressBookText(std::size_t k) const {
  const TCalcClass& c = *Calc;
  if (!c.PressBookKnown(static_cast<std::int32_t>(k))) return std::string(calcfmt::SideNotKnownText);
  return calcfmt::FormatFloat(priceFormat_, c.PointPressBook[k]);
}

// The pieces both line charts' titles share, in their words.
std::string TfraGLineare::TitleVolumeText(std::size_t k) const {
  const TCalcClass& c = *Calc;
  auto F = [&](double v) { return calcfmt::FormatFloat(priceFormat_, v); };
  std::string t = Cat("{", F(c.PointSomma30Minuti[k]), "} ");
  if (c.HasDifMM) t += Cat("DifMM ", F(c.DifMMHigh), " ", F(c.DifMMLow));
  return Cat(t, " Vol ", calcfmt::FormatFloat("0.#", static_cast<double>(c.ArTotVolume[k])));
}

std::string TfraGLineare::TitlePeaksText() const {
  if (!peaks_->On()) return {};
  const TPeakMonitorSettings& p = peaks_->Settings();
  return "120S: " + std::to_string(static_cast<long long>(std::trunc(p.Acc120))) +
         " 10S: " + std::to_string(static_cast<long long>(std::trunc(p.Acc10)));
}

void TfraGLineare::ShowTitle(const char* routine) {
  QCPTextElement* title = G->Title();
  QString text = QString::fromStdString(TitleText(routine));
  text.replace("\r\n", "\n");
  title->setText(text);
  // The side of the last trade: green a buy, red a sell, grey where nothing tells it.
  const std::int32_t side = Calc->LastSide;
  title->setTextColor(side == TCalcClass::SideUnknown ? QColor(0xC0, 0xC0, 0xC0)
                      : side != 0                    ? QColor(0, 0xFF, 0)
                                                     : QColor(0xFF, 0, 0));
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

TLineViewExtremes& TfraGLineare::ViewExtremes() {
  if (!viewExtremes_) viewExtremes_ = std::make_unique<TLineViewExtremes>();
  return *viewExtremes_;
}

void TfraGLineare::ClearChart() {
  TfraGBase::ClearChart();
  ViewExtremes().Reset();
  for (ILinePane* p : lifeCycle_) p->Clear();
  drawn_ = 0;
  timeLabels_.clear();
  liveTextsDue_ = axesDue_ = false;
}

// ---- the parts' commands ----

// The window's histogram commands paint at once: a chart that takes no trades has no
// other repaint coming.
void TfraGLineare::ShowHistToday() {
  histograms_->ShowDays(1);
  G->Repaint();
}

void TfraGLineare::ShowHistTwoDays() {
  histograms_->ShowDays(2);
  G->Repaint();
}

void TfraGLineare::DrawTimeHistograms() {
  histograms_->DrawTime();
  G->Repaint();
}

void TfraGLineare::PrepareTimeHistograms() { histograms_->StartTime(); }

void TfraGLineare::SetSameHistAxis(bool Checked) {
  histograms_->SetSameAxis(Checked);
  if (histograms_->Kind() == 3)
    histograms_->DrawTime();
  else if (histograms_->Days() == 2)
    histograms_->ShowTwoDays();
  G->Repaint();
}
void TfraGLineare::StartHistRange() {
  histograms_->StartRange();
  mouse_->StartHistRange();
}

void TfraGLineare::StartHistFromPoint() {
  histograms_->StartFromPoint();
  mouse_->StartHistFromPoint();
}

void TfraGLineare::StartAccRange() {
  mouse_->StartAccRange();
}

void TfraGLineare::StartRegressionTool() { mouse_->StartRegressionTool(); }

void TfraGLineare::StartPercentTool() { mouse_->StartPercentTool(); }

void TfraGLineare::AutoPercentTool() { mouse_->AutoPercentTool(); }

void TfraGLineare::NewTrendLine(QObject* Sender) {
  TfraGBase::NewTrendLine(Sender);
  mouse_->NewTrendLine();
}

void TfraGLineare::TrendLineCommand(std::int32_t Tag) {
  TfraGBase::TrendLineCommand(Tag);
  mouse_->TrendLineCommand(Tag);
}

}  // namespace qv

// ================ alert, debug log, export files ================
// The block-trade alert, the debug log, the 30-minute sum file.

namespace qv {

void TfraGLineare::StopTimers() {
  TfraGBase::StopTimers();
  peaks_->StopTimers();
}

void TfraGLineare::BlockTradeAlert() {
  if (!Profile().GEnableLinearBlockTrade || !Calc->BlockTradeFlag || Calc->PointCount == 0) return;
  const auto k = static_cast<std::size_t>(Calc->PointCount - 1);
  const std::string text = "Titolo: " + symbolCode_ + "\r\n" + "Ora   : " +
                           FormatDateTime("hh:nn:ss", Calc->PointTime[k]) + "\r\n" + "Prezzo : " +
                           calcfmt::FormatFloat(priceFormat_, Calc->PointPrice[k]) + "\r\n" +
                           "Volume: " + std::to_string(Calc->BlockTradeVolume);
  if (ILineChartShell* shell = Context().LineShell()) shell->ShowAlert(text, "Info Block Trade");
}

void TfraGLineare::Debug1Click() {
  if (debugLog_) debugLog_->Toggle();
}

void TfraGLineare::AddDebugLine(const TBlockRT& Block) {
  if (debugLog_) debugLog_->Add(Block);
}

QPlainTextEdit* TfraGLineare::DebugLog() const { return debugLog_ ? debugLog_->Text() : nullptr; }

void TfraGLineare::WriteAcc30File() {
  if (Calc->PointCount == 0 || acc30FileName_.empty()) return;
  const auto k = static_cast<std::size_t>(Calc->PointCount - 1);
  if (acc30Lines_.empty()) acc30Lines_.emplace_back();
  acc30Lines_[0] = calcfmt::DateTimeToStr(Now()) + "|" + calcfmt::FloatToStr(Calc->PointSomma30Minuti[k]) + "|" +
                  calcfmt::FloatToStr(Calc->PointPrice[k]) + "|" + std::to_string(Calc->ArTotVolume[k]);
  std::string text;
  for (const std::string& l : acc30Lines_) text += l + "\r\n";
  // Read by other programs: a whole file or none. Rewritten at every repaint, it needs no
  // sync, and the GUI thread does not wait for the disk.
  if (!acc30Writer_) {
    // A fresh program folder has no download folder yet.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(acc30FileName_).parent_path(), ec);
    acc30Writer_ = std::make_unique<TLatestFileWriter>();
  }
  acc30Writer_->Write(acc30FileName_, std::move(text));
  if (const std::optional<std::string> failed = acc30Writer_->TakeFailure())
    throw std::runtime_error("scrittura di " + *failed + " non riuscita");
}

}  // namespace qv
