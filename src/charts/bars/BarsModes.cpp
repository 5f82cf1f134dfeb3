// The bar chart's set-up steps, mode images, panes, bar style, cursor and settings.

#include <QLabel>
#include <QLineEdit>

#include <cmath>

#include "EngineFormat.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TNumberTicker.h"
#include "TTrendLineTool.h"
#include "TBarView.h"
#include "TfraGHLOC.h"

namespace qv {

namespace {

// The tag is a dynamic property; a label without one reads as 0.
int Tag(const QLabel* l) { return l->property("Tag").toInt(); }
void SetTag(QLabel* l, int tag) { l->setProperty("Tag", tag); }

// One lower-pane layout of the VSI button: -1 leaves a switch as it is.
struct TVSILayout {
  std::int32_t State;
  // 1 turns a series or switch on and 0 turns it off. AxesEnd is the percent passed to
  // SetPriceAxesEnd.
  int Price, SmallDots, VSI, VSIDotted, Bollinger, Volatility, Acc, AxesEnd;
};

// No row has state 9, so SetVSIState(9) changes no series, only the candle width.
constexpr TVSILayout VSILayouts[] = {
    {1, 1, 0, 1, -1, 1, 1, 0, 80},  {2, 1, 1, 1, 0, 0, 0, 0, 100}, {3, 0, 0, 1, 0, 0, 0, 0, 100},
    {4, 1, 1, 0, -1, 1, 1, 0, 80},  {5, 1, 0, 0, -1, 0, 0, 0, 100}, {6, 1, 0, 1, 1, 0, 0, 0, 100},
    {7, 1, 0, 1, -1, 1, 0, 0, 100}, {8, 1, 0, 0, -1, 0, 0, 1, 80},  {10, 1, 0, 1, -1, 1, 0, 1, 80},
};

// Right: a → a + 1 (wrapping), left: the reverse.
int Cycle(int tag, Qt::MouseButton button, int lo, int hi) {
  // Example with lo 1, hi 3: right goes 1→2→3→1, left goes 3→2→1→3. A tag outside the range goes
  // to lo on the right button and to hi on the left.
  if (button == Qt::RightButton) return tag >= hi || tag < lo ? lo : tag + 1;
  if (button == Qt::LeftButton) return tag <= lo || tag > hi ? hi : tag - 1;
  return tag;
}

}  // namespace

void TfraGHLOC::InitFrame() { TfraGBase::InitFrame(); }

void TfraGHLOC::GDblClick(QObject* Sender) { TfraGBase::GDblClick(Sender); }

void TfraGHLOC::SetPriceAxesEnd(int Percent) {
  const bool in = Percent < 100;
  // Only whether Percent is below 100 matters. The row split comes from LowerPaneEnd, so 80 and 90
  // act alike. The lowerIn_ check keeps LowerRect from being added or taken twice.
  if (in == lowerIn_) return;
  lowerIn_ = in;
  if (in) {
    column_->addElement(1, 0, LowerRect);
    column_->setRowStretchFactors({double(LowerPaneEnd), double(100 - LowerPaneEnd)});
  } else {
    column_->take(LowerRect);
    // Once LowerRect is taken out, simplify removes the empty row so the price pane fills the
    // column.
    column_->simplify();
  }
  LowerRect->setVisible(in);
}

void TfraGHLOC::FitPricePane() {
  // The lower pane is shown when any of series 15, 16, 23, 24 or 26 is active.
  const bool lower = SeriesActive(16) || SeriesActive(15) || SeriesActive(23) || SeriesActive(24) || SeriesActive(26);
  SetPriceAxesEnd(lower ? 80 : 100);
}

void TfraGHLOC::SetOSMini(std::int32_t Tag) {
  TfraGBase::SetOSMini(Tag);
  BollState = Tag;
  // Every tag is stored in BollState, but only 28 and 29 switch series 1 to 3: on for 28, off for
  // 29.
  if (Tag != 28 && Tag != 29) return;
  for (int i : {1, 2, 3}) SetSeriesActive(i, Tag == 28);
}

void TfraGHLOC::SetBBMini(std::int32_t Mode) {
  TfraGBase::SetBBMini(Mode);
  // Modes outside 1..3 change no series; only the base call and the candle width apply.
  if (Mode >= 1 && Mode <= 3) {
    SetSeriesActive(0, true);
    Series1->SetSmallDots(Mode != 3);
    for (int i : {6, 7, 8}) SetSeriesActive(i, Mode != 3);
    SetSeriesActive(15, Mode == 1);
    // The lower pane stays when series 16 is active, even in modes 2 and 3.
    SetPriceAxesEnd(Mode == 1 || SeriesActive(16) ? 80 : 100);
  }
  View().SetCandleWidth(4);
}

void TfraGHLOC::SetVSIMini(std::int32_t Mode) {
  TfraGBase::SetVSIMini(Mode);
  if (Mode >= 1 && Mode <= 3) {
    SetSeriesActive(0, true);
    Series1->SetSmallDots(Mode == 2);
    SetSeriesActive(5, Mode != 3);
    // In mode 3 the VSI series is off, and its dotted setting is left as it was.
    if (Mode != 3) Series6->SetDotted(Mode == 1);
  }
  View().SetCandleWidth(4);
}

void TfraGHLOC::SetACCMini(std::int32_t Mode) {
  TfraGBase::SetACCMini(Mode);
  SetSeriesActive(16, Mode == 1);
  FitPricePane();
}

void TfraGHLOC::SetRSMini(std::int32_t Mode) {
  TfraGBase::SetRSMini(Mode);
  ResSupState = Mode;
  // Other modes keep ResSupState but change no series.
  if (Mode < 0 || Mode > 2) return;
  for (int i : {9, 10, 11, 12}) SetSeriesActive(i, false);
  // Series 14 and 15 are shown directly instead of through SetSeriesActive. Mode 1 draws them with
  // marks, mode 2 without, and mode 0 hides them.
  for (TBarLine* s : {Series14, Series15}) {
    s->setVisible(Mode != 0);
    s->SetMarks(Mode == 1);
  }
}

void TfraGHLOC::SetVSIState(std::int32_t State) {
  TfraGBase::SetVSIState(State);
  VSIState = State;
  // States are unique in the table, so at most one row applies; an unknown state applies none.
  for (const TVSILayout& l : VSILayouts) {
    if (l.State != State) continue;
    SetSeriesActive(0, l.Price == 1);
    Series1->SetSmallDots(l.SmallDots == 1);
    SetSeriesActive(5, l.VSI == 1);
    // A VSIDotted of -1 keeps Series6's current dotted setting.
    if (l.VSIDotted >= 0) Series6->SetDotted(l.VSIDotted == 1);
    for (int i : {6, 7, 8}) SetSeriesActive(i, l.Bollinger == 1);
    SetSeriesActive(15, l.Volatility == 1);
    SetSeriesActive(16, l.Acc == 1);
    SetPriceAxesEnd(l.AxesEnd);
  }
  View().SetCandleWidth(4);
}

void TfraGHLOC::ShowVSISeries(bool Visible) {
  TfraGBase::ShowVSISeries(Visible);
  SetSeriesActive(5, Visible);
}

void TfraGHLOC::SetBarStyle(std::int32_t Style) {
  TfraGBase::SetBarStyle(Style);
  // The width is 1 while the style is changed and AutoBarWidth runs, then set to 4. Style values
  // outside 0..3 keep the current style.
  View().SetCandleWidth(1);
  switch (Style) {
    case 0:
      Series1->SetStyle(TCandleStyle::CandleStick);
      AutoBarWidth();
      break;
    case 1:
      Series1->SetStyle(TCandleStyle::CandleBar);
      break;
    case 2:
      Series1->SetStyle(TCandleStyle::OpenClose);
      break;
    case 3:
      Series1->SetStyle(TCandleStyle::Line);
      break;
    default:
      break;
  }
  View().SetCandleWidth(4);
}

void TfraGHLOC::ApplyViewSettings() {
  TfraGBase::ApplyViewSettings();
  // CVBARS_T bars drop the open and close ticks and turn series 1 to 3 off before the saved modes
  // apply.
  if (GraphRec.Style == CVBARS_TT) {
    Series1->SetOpenCloseTicks(false);
    for (int i : {1, 2, 3}) SetSeriesActive(i, false);
  }
  const TInfoForm& info = GraphRec.Info;
  // Each tag is set before its mode is applied, because SaveModeImages reads the modes back from
  // these tags.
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
  // A tick of 0 keeps the axis's current ticker.
  if (GraphRec.Symbol.Tick != 0) AxRight->setTicker(QSharedPointer<TTickSizeTicker>::create(GraphRec.Symbol.Tick));
  edtDynamicOS->setText(QString::fromStdString(calcfmt::FloatToStr(Calc->Overshooting)));
}

void TfraGHLOC::SaveModeImages() {
  Info.BarStyle = static_cast<std::int32_t>(Series1->Style());
  Info.VSIState = VSIState;
  Info.BollState = BollState;
  Info.ResSupState = ResSupState;
  // The uint8_t casts fit the tags these images cycle through, such as 28 and 29 for the OS image.
  Info.HLOCBB = static_cast<std::uint8_t>(Tag(ImgBBMini));
  Info.HLOCVSI = static_cast<std::uint8_t>(Tag(ImgVSIMini));
  Info.HLOCOS = static_cast<std::uint8_t>(Tag(ImgOSMini));
  Info.HLOCRS = static_cast<std::uint8_t>(Tag(ImgRSMini));
  Info.HLOCACC = static_cast<std::uint8_t>(Tag(ImgACCMini));
}

void TfraGHLOC::SaveSettings() {
  SaveModeImages();
  Info.Acc1 = Tag(ImgRotateAcc1);
  Info.Acc2 = Tag(ImgRotateAcc2);
  TfraGBase::SaveSettings();
}

// ---- the mode images ----

void TfraGHLOC::ImgOSMiniClick() {
  // Any tag other than 28 becomes 28, so the image alternates between 28 and 29.
  SetTag(ImgOSMini, Tag(ImgOSMini) == 28 ? 29 : 28);
  SetOSMini(Tag(ImgOSMini));
}

void TfraGHLOC::ImgRSMiniMouseDown(Qt::MouseButton Button) {
  SetTag(ImgRSMini, Cycle(Tag(ImgRSMini), Button, 0, 2));
  SetRSMini(Tag(ImgRSMini));
}

void TfraGHLOC::ImgBBMiniMouseDown(Qt::MouseButton Button) {
  // Other buttons apply mode 0 without changing the tag, so the next left or right click continues
  // from the stored tag.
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
  // Toggles 1 and 2; any other tag becomes 1. Only 1 turns series 16 on.
  SetTag(ImgACCMini, Tag(ImgACCMini) == 1 ? 2 : 1);
  SetACCMini(Tag(ImgACCMini));
}

namespace {

// The chart window's context menu on or off, where the chart has one.
void ContextMenu(TChart& g, bool on) {
  const Qt::ContextMenuPolicy p = g.contextMenuPolicy();
  // The policy is changed only when it is already one of these two, so a chart with any other
  // policy keeps it.
  if (p == Qt::CustomContextMenu || p == Qt::PreventContextMenu)
    g.setContextMenuPolicy(on ? Qt::CustomContextMenu : Qt::PreventContextMenu);
}

bool ContextMenuOn(const TChart& g) { return g.contextMenuPolicy() == Qt::CustomContextMenu; }

}  // namespace

void TfraGHLOC::ImgOrizViolaOffClick(QObject* Sender) {
  // Both images share this handler: a sender tagged 0 turns the peak-line mode on, and any other
  // tag turns it off.
  PeakLinesMode = Tag(static_cast<QLabel*>(Sender)) == 0;
  ImgOrizViolaAttivo->setVisible(PeakLinesMode);
  ImgOrizViolaOff->setVisible(!PeakLinesMode);
  ContextMenu(*G, !PeakLinesMode);
  // PopupWanted follows the policy actually set, which may stay as it was (see ContextMenu).
  PopupWanted = ContextMenuOn(*G);
}

void TfraGHLOC::ImgPointOFFClick() {
  PointLinesMode = !PointLinesMode;
  ImpPointON->setVisible(PointLinesMode);
  ImgPointOFF->setVisible(!PointLinesMode);
  ContextMenu(*G, !PointLinesMode);
  PopupWanted = ContextMenuOn(*G);
}

void TfraGHLOC::CandleClick() {
  Series1->SetStyle(TCandleStyle::CandleStick);
  AutoBarWidth();
  // A queued replot joins several changes into one repaint.
  G->replot(QCustomPlot::rpQueuedReplot);
}

void TfraGHLOC::Image4Click() {
  Series1->SetStyle(TCandleStyle::CandleBar);
  G->replot(QCustomPlot::rpQueuedReplot);
}

void TfraGHLOC::Image5Click() {
  Series1->SetStyle(TCandleStyle::Line);
  G->replot(QCustomPlot::rpQueuedReplot);
}

// The frames reach no help window of their own: the chart window's help serves them.
void TfraGHLOC::Image8Click(QObject*) {}

void TfraGHLOC::ImgGapClick() { ShowGapList(true); }

}  // namespace qv
