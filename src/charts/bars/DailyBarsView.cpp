// The daily chart's view window, panes, mode images and settings where they differ from
// the bar chart's.

#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <exception>

#include "TArrayLine.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TTrendLineTool.h"
#include "TBarView.h"
#include "TfraGHLOCDaily.h"
#include "util/Reports.h"

namespace qv {

namespace {

// One step of the rescale; a failure shows in the status line and the others still run.
template <class F>
void Step(F&& f) {
  // Only std::exception is caught; any other exception leaves the rescale.
  try {
    f();
  } catch (const std::exception& e) {
    ShowStatusMessage(0, e.what());
  }
}

// One pane layout of the VSI button.
struct TDailyLayout {
  // A VSI state and the series it turns on: the candles, small dots, the three Bollinger series,
  // volatility and volumes.
  std::int32_t State;
  bool Price, SmallDots, Bollinger, Volatility, Volumes;
};

// States 5 and 6 share one layout. A state missing from the table, such as 9, changes no series in
// SetVSIState.
constexpr TDailyLayout DailyLayouts[] = {
    {1, true, false, true, true, false},    {2, true, true, false, false, false},
    {3, false, false, false, false, false}, {4, true, true, true, true, false},
    {5, true, false, false, false, false},  {6, true, false, false, false, false},
    {7, true, false, true, false, false},   {8, true, false, false, false, true},
    {10, true, false, true, false, true},
};

}  // namespace

void TfraGHLOCDaily::SetViewWindow(std::int32_t LastIndex, bool Force) {
  // First is the bar just before the view: VisibleCount 100 and LastIndex 300 give 199 and an axis
  // range of 199..300. With fewer bars than VisibleCount it is -1, so the view starts at bar 0.
  const std::int32_t First = VisibleCount < LastIndex ? LastIndex - VisibleCount - 1 : -1;
  const bool haOnly = !SeriesActive(0) && SeriesActive(IdxHeikinAshi);
  // When only Heikin-Ashi is shown, its candles set the price range.
  const TArrayCandles& c = haOnly ? *Series18 : *Series1;
  // Nothing is rescaled when the first visible bar lies beyond the candles.
  if (First + 1 >= c.Count()) return;
  const std::int32_t last = std::min(LastIndex - 1, c.Count() - 1);
  // A per-mille margin: 20 gives 0.02, so a high of 100 puts the top at 102.
  const double margin = AxisMarginPerMille / 1000;

  Step([&] {
    for (QCPAxis* a : {AxBottom, Custom[2]}) a->setRange(First, LastIndex);
    // Labels by the visible count; the ticker writes them from LabelFormat.
    LabelFormat = ViewLabelFormat();
  });

  Step([&] {
    double Hi = c.High(First + 1), Lo = c.Low(First + 1);
    View().WidenToPrices(c, First, last, Hi, Lo);
    const double hi = Hi + std::fabs(Hi) * margin, lo = Lo - std::fabs(Lo) * margin;
    const QCPRange r = AxRight->range();
    // Prices at or below 0 still set the axis.
    if (hi > r.upper || lo < r.lower || Force) AxRight->setRange(lo, hi);
  });

  Step([&] {
    double Lo = 0, Hi = 0;
    // Without a range for Series16, the volume axis below is skipped too.
    if (!Series16->MinMax(First + 1, LastIndex - 1, Lo, Hi)) return;
    const double hi = Hi + std::fabs(Hi) * margin, lo = Lo - std::fabs(Lo) * margin;
    const QCPRange r = Custom[0]->range();
    if (hi > r.upper || lo < r.lower || Force) Custom[0]->setRange(lo, hi);
    // The volume columns keep a quarter of room above the highest one.
    const int to = std::min(LastIndex - 1, Volumes->Count() - 1);
    if (First + 1 > to) return;
    double vHi = Volumes->Close(First + 1), vLo = vHi;
    for (int i = First + 2; i <= to; ++i) {
      vHi = std::max(vHi, Volumes->Close(i));
      vLo = std::min(vLo, Volumes->Close(i));
    }
    // A highest column of 80 puts the top at 100.
    const double vh = vHi + std::fabs(vHi) * 0.25, vl = vLo - std::fabs(vLo) * 0.25;
    const QCPRange v = Custom[1]->range();
    if (v.upper < vh || v.lower > vl || Force) Custom[1]->setRange(vl, vh);
  });
}

void TfraGHLOCDaily::GetVisibleRange(TVisibleRange& R) {
  // Cleared before the base computes the range.
  RangeFromWholeDay = false;
  TfraGHLOC::GetVisibleRange(R);
}

void TfraGHLOCDaily::InitTools() {
  TfraGHLOC::InitTools();
  // Segments draw white and the violet tool draws violet; both tools stay active.
  ChartTool8->SetPenColor(BgrColour(TrendWhite));
  ChartTool11->SetPenColor(BgrColour(TrendViolet));
  ChartTool8->SetActive(true);
  ChartTool11->SetActive(true);
}

void TfraGHLOCDaily::SetOSMini(std::int32_t Tag) { TfraGBase::SetOSMini(Tag); }

void TfraGHLOCDaily::SetBBMini(std::int32_t Mode) {
  TfraGHLOC::SetBBMini(Mode);
  // Modes 1 to 3 set the price pane's end. Mode 1 or active volumes keep room for the lower pane;
  // otherwise the price pane uses all of it (100).
  if (Mode >= 1 && Mode <= 3) SetPriceAxesEnd(Mode == 1 || SeriesActive(IdxVolumes) ? LowerPaneEnd : 100);
}

void TfraGHLOCDaily::SetVSIMini(std::int32_t Mode) {
  TfraGBase::SetVSIMini(Mode);
  // Modes 1 to 3 turn the price candles on, with small dots only in mode 2. Every mode resets the
  // candle width to 4.
  if (Mode >= 1 && Mode <= 3) {
    SetSeriesActive(0, true);
    Series1->SetSmallDots(Mode == 2);
  }
  View().SetCandleWidth(4);
}

void TfraGHLOCDaily::FitDailyPane() {
  // The lower pane is kept while volumes, series 16 or series 15 are active.
  const bool lower = SeriesActive(IdxVolumes) || SeriesActive(16) || SeriesActive(15);
  SetPriceAxesEnd(lower ? LowerPaneEnd : 100);
}

void TfraGHLOCDaily::SetACCMini(std::int32_t Mode) {
  TfraGBase::SetACCMini(Mode);
  // Only mode 1 shows the volume columns and their axis.
  SetSeriesActive(IdxVolumes, Mode == 1);
  Custom[1]->setVisible(Mode == 1);
  FitDailyPane();
}

void TfraGHLOCDaily::ShowVSISeries(bool Visible) { TfraGBase::ShowVSISeries(Visible); }

void TfraGHLOCDaily::SetVSIState(std::int32_t State) {
  // Applies the matching row of the layout table, turns series 16 off and splits the panes when
  // volatility or volumes show.
  TfraGBase::SetVSIState(State);
  VSIState = State;
  for (const TDailyLayout& l : DailyLayouts) {
    if (l.State != State) continue;
    SetSeriesActive(0, l.Price);
    Series1->SetSmallDots(l.SmallDots);
    for (int i : {6, 7, 8}) SetSeriesActive(i, l.Bollinger);
    SetSeriesActive(15, l.Volatility);
    SetSeriesActive(IdxVolumes, l.Volumes);
    SetSeriesActive(16, false);
    SetPriceAxesEnd(l.Volatility || l.Volumes ? LowerPaneEnd : 100);
  }
  View().SetCandleWidth(4);
}

void TfraGHLOCDaily::ApplyViewSettings() {
  TfraGHLOC::ApplyViewSettings();
  // Restores the line pictures, the series and the bar set from the saved info. The T1 and T2
  // pictures are changed only when T2 was saved. The label format follows the style here;
  // SetViewWindow may later change it by the visible count.
  edtDynamicOS->hide();
  const TInfoForm& info = GraphRec.Info;
  SetLineImages(VWapShow, VWapHide, info.DailyWap);
  SetSeriesActive(IdxVWap, info.DailyWap);
  SetLineImages(CloseShow, CloseHide, info.DailyClose);
  SetSeriesActive(IdxCloseSeries, info.DailyClose);
  ShowT1 = info.DailyT1;
  if (!ShowT1) {
    ImgT1->show();
    ImgT1Yellow->hide();
    ImgT2->hide();
    ImgT2Yellow->show();
  }
  Series1->UseSecondSet(!ShowT1);
  LabelFormat = GraphRec.Style == CVBARS_WEEKLY ? "mm/yyyy" : "dd/mm";
}

void TfraGHLOCDaily::SaveSettings() {
  // Writes the daily flags into Info after the base settings and the mode images are saved.
  TfraGBase::SaveSettings();
  SaveModeImages();
  Info.DailyWap = SeriesActive(IdxVWap);
  Info.DailyClose = SeriesActive(IdxCloseSeries);
  Info.DailyT1 = ShowT1;
}

void TfraGHLOCDaily::ImgOrizViolaOffClick(QObject* Sender) {
  TfraGHLOC::ImgOrizViolaOffClick(Sender);
  // The spike points are dropped when peak-lines mode is off.
  if (!PeakLinesMode) SpikePoints->data()->clear();
}

// The gap list follows the bar set on show.
void TfraGHLOCDaily::ImgGapClick() { ShowGapList(ShowT1); }

}  // namespace qv
