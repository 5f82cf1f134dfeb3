// The line chart's two-click tools, the cursor read-outs, the level lines and the
// coloured user lines.

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "ChartNumbers.h"
#include "EngineFormat.h"
#include "LineChartShell.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "THorizontalBars.h"
#include "TTrendLineTool.h"
#include "TFrameStatusBar.h"
#include "TfraGLineare.h"
#include "util/DateTimeSerial.h"

namespace qv {

namespace {

// The colour the third colour icon sets; NewTrendLine compares TrendColour with this same constant
// to send lines to tool 11, so both places must keep using it.
constexpr TColor clThirdBgr = 0xBFBF00;

// The paired on/off icons hold the tool states, so visibility is read back as the current setting.
bool Shown(const QWidget* w) { return !w->isHidden(); }


// One colour icon: its two images, its tag, the colour and the tool it draws on.
struct ColourIcon {
  // Image shown while this colour is not selected.
  QLabel* off;
  // Image shown while this colour is selected.
  QLabel* on;
  TColor colour;
  int tool;
};

}  // namespace

// ---- arming ----

void TfraGLineare::SuspendPopup() {
  // Remembers the chart's auto-popup setting in popupWanted_ and turns the popup off while a tool
  // waits for its clicks.
  popupWanted_ = G->AutoPopup();
  if (popupWanted_) G->SetAutoPopup(false);
}

// Shared by the Start* methods before they restart their pick: it hides both range markers
// (ChartTool3 and ChartTool4, which MarkerAt sets) so no marker from an earlier pick stays on
// screen.
void TfraGLineare::ArmTool(const char* prompt) {
  ShowAnnotation(prompt);
  ChartTool3->SetActive(false);
  ChartTool4->SetActive(false);
  SuspendPopup();
}

// IstoRange is cleared because PickAt takes kind-1 histogram range picks only while that range is
// empty.
void TfraGLineare::StartHistRange() {
  TfraGBase::StartHistRange();
  ArmTool("Selezionare i due punti del range");
  Pick().Restart(TPickTool::HistRange);
  Calc->IstoRange.Clear();
}

// PickAt's kind-2 branch needs IstoFromPoint empty, so clearing it lets the next click build a new
// from-point histogram.
void TfraGLineare::StartHistFromPoint() {
  TfraGBase::StartHistFromPoint();
  ArmTool("Selezionare il punto di partenza");
  Pick().Restart(TPickTool::HistRange);
  Calc->IstoFromPoint.Clear();
  Calc->IstoFromPoint.Active = false;
}

void TfraGLineare::StartAccRange() {
  TfraGBase::StartAccRange();
  ArmTool("Selezionare i due punti del range");
  Pick().Restart(TPickTool::AccRange);
}

void TfraGLineare::StartRegressionTool() {
  ArmTool("Selezionare i due punti della retta di regressione, cliccando con il tasto DESTRO del mouse.");
  Pick().Restart(TPickTool::Regression);
}

void TfraGLineare::StartPercentTool() {
  ArmTool("Selezionare i due punti su cui calcolare le percentuali, cliccando con il tasto DESTRO del mouse.");
  Pick().Restart(TPickTool::Percent);
}

// The anchor goes back to 0, the value PickAt reads as no anchor yet, so the next right click
// becomes the new start; series 16 is shown by PickAt after anchoring and hidden here when the
// mode ends.
void TfraGLineare::SetBVPRealtimeMode(bool On) {
  TfraGBase::SetBVPRealtimeMode(On);
  ShowAnnotation("Selezionare il punto di partenza per il calcolo del BVP Realtime, cliccando con il tasto DESTRO "
                 "del mouse.");
  ChartTool5->SetActive(On);
  ChartTool3->SetActive(false);
  ChartTool4->SetActive(false);
  BVPRTAnchor = 0;
  if (!On) SetSeriesActive(16, false);
  if (On) SuspendPopup();
}

// Same as the first BVP mode, with its own anchor and series 18.
void TfraGLineare::SetBVP2RealtimeMode(bool On) {
  TfraGBase::SetBVP2RealtimeMode(On);
  ShowAnnotation("Selezionare il punto di partenza per il calcolo del BVP2 Realtime, cliccando con il tasto DESTRO "
                 "del mouse.");
  ChartTool5->SetActive(On);
  ChartTool3->SetActive(false);
  ChartTool4->SetActive(false);
  BVPRT2Anchor = 0;
  if (!On) SetSeriesActive(18, false);
  if (On) SuspendPopup();
}

// A click on the Off icon shows On; a click on any other sender shows Off, and the engine flag and
// mode then follow the On icon's visibility.
void TfraGLineare::BvpRTOnClick(QObject* Sender) {
  BvpRTOn->setVisible(Sender == BvpRTOff);
  BvpRTOff->setVisible(Sender != BvpRTOff);
  HideAnnotation();
  Calc->BVPRTOn = Shown(BvpRTOn);
  Calc->BVPRTDone = false;
  SetBVPRealtimeMode(Shown(BvpRTOn));
}

// Mirrors BvpRTOnClick for the second BVP, resetting its done flag so the engine computes again.
void TfraGLineare::BvpRt2OffClick(QObject* Sender) {
  BvpRT2On->setVisible(Sender == BvpRt2Off);
  BvpRt2Off->setVisible(Sender != BvpRt2Off);
  HideAnnotation();
  Calc->BVPRT2On = Shown(BvpRT2On);
  Calc->BVPRT2Done = false;
  SetBVP2RealtimeMode(Shown(BvpRT2On));
}

// The window is the newest G->Tag points: with 500 points and Tag 100, first is 400 and the high
// and low come from points 400 to 499; a Tag of 500 or more takes every point.
void TfraGLineare::AutoPercentTool() {
  const std::int32_t n = Calc->PointCount;
  // No points means an empty range, which max_element could not dereference.
  if (n == 0) return;
  const std::int32_t N = G->Tag;
  const std::int32_t first = N >= n ? 0 : n - N;
  const auto begin = Calc->PointPrice.begin() + first, end = Calc->PointPrice.begin() + n;
  AutoPercentHigh = *std::max_element(begin, end);
  AutoPercentLow = *std::min_element(begin, end);
  ShowPercentTool(FormatDateTime(FmtDateTimeStamp, Calc->PointTime[static_cast<std::size_t>(first)]),
                  FormatDateTime(FmtDateTimeStamp, Calc->PointTime[static_cast<std::size_t>(n - 1)]), AutoPercentHigh,
                  AutoPercentLow, Calc->LastPrice);
}

// ---- picks ----

bool TfraGLineare::InPlotRect(const QPointF& pos) const {
  // Only visible rects placed in the layout count; the one-pixel widening lets the right and
  // bottom edge pixels count as inside.
  for (QCPAxisRect* r : {AccRect, PriceRect, VolRect, Hist1Rect, Hist2Rect})
    if (r->visible() && r->layout() && QRectF(r->rect()).adjusted(0, 0, 1, 1).contains(pos)) return true;
  return false;
}

// Returns the point as (key, value) whichever axis is horizontal, so x is always the point index
// for the price series.
QPointF TfraGLineare::CursorValues(QCPAbstractPlottable* s, double X, double Y) const {
  QCPAxis* key = s->keyAxis();
  QCPAxis* value = s->valueAxis();
  if (key->orientation() == Qt::Horizontal) return {key->pixelToCoord(X), value->pixelToCoord(Y)};
  return {value->pixelToCoord(X), key->pixelToCoord(Y)};
}

// Marker 2 is the first range point (ChartTool3), any other the second (ChartTool4); the value is
// stored always but shown only while range markers are on.
void TfraGLineare::MarkerAt(int marker, int r) {
  TColorLineTool* t = marker == 2 ? ChartTool3 : ChartTool4;
  t->SetValue(r);
  if (rangeMarkersOn_) t->SetActive(true);
}

// The left button only clears the clicked object; picks come from any other button, which the
// prompts ask for as the right one.
void TfraGLineare::GMouseDown(QMouseEvent* Event) {
  const QPointF pos = Event->position();
  MouseX = static_cast<int>(pos.x());
  MouseY = static_cast<int>(pos.y());
  if (Event->button() == Qt::LeftButton) {
    clickedObject_ = nullptr;
    return;
  }
  clickedObject_ = G;
  if (!InPlotRect(pos)) return;
  const QPointF v = CursorValues(Series1, pos.x(), pos.y());
  // A negative key lies left of the first point and picks nothing.
  if (v.x() < 0) return;
  ChartTool1->SetActive(true);  // a cursor on demand shows while the button is down
  ChartTool1->MoveTo(pos);
  PickAt(v.x());
  G->RepaintTools();
}

// Index 0 is no pick; a second pick must lie right of the first and not past the newest
// point (the percentages take any point held).
void TfraGLineare::PickAt(double x) {
  TCalcClass& c = *Calc;
  TChartPick& pick = Pick();
  using enum TPickTool;
  using TStep = TChartPick::TStep;
  // Keys are truncated to a point index: a click at key 12.7 picks point 12.
  const std::int32_t r = Trunc(x);
  const std::int32_t last = c.PointCount - 1;
  // True only for an index inside the stored points.
  const bool held = r >= 0 && r <= last;
  // A range pick marks its two points; true at the second.
  auto range = [&](TPickTool tool) {
    // Take answers First, Second or Refused; each accepted step moves its marker to the clicked
    // point.
    const TStep step = pick.Take(tool, r, last);
    if (step != TStep::Refused) MarkerAt(step == TStep::First ? 2 : 3, r);
    return step == TStep::Second;
  };

  // Percent and regression picks are exclusive (else-if); the later tools below run on the same
  // click independently.
  if (pick.Armed(Percent)) {
    const double price = held ? c.PointPrice[static_cast<std::size_t>(r)] : 0;
    // A point beyond the stored ones gives price 0 here.
    if (pick.Take(Percent, r, last, price) == TStep::Second) {
      // Cancelling disarms the tool, so a further click starts no new percentage pair.
      pick.Cancel(Percent);
      HideAnnotation();
      auto timeOf = [&](std::int32_t i) { return FormatDateTime(FmtDateTimeStamp, c.PointTime[static_cast<std::size_t>(i)]); };
      ShowPercentTool(timeOf(pick.First(Percent)), timeOf(pick.Second(Percent)), pick.FirstValue(Percent),
                      pick.SecondValue(Percent), c.LastPrice);
      tmrPopUp->start();
    }
  } else if (pick.Armed(Regression) && range(Regression)) {
    const std::int32_t from = pick.First(Regression);
    double slope = 0, intercept = 0, stdDev = 0;
    // The channel is drawn only when the engine reports a fitted line for points from to r.
    if (c.CalcRegressionLine(from, r, slope, intercept, stdDev)) DrawRegressionChannel(from, r, slope, intercept, stdDev);
    pick.Cancel(Regression);
    HideAnnotation();
    tmrPopUp->start();
  }

  // The acceleration range reports its text and BPV together after the second point, then disarms.
  if (pick.Armed(AccRange) && range(AccRange)) {
    ChartTool5->SetActive(false);
    std::string info, bpv;
    c.RangeInfoText(pick.First(AccRange), r, info);
    c.CalcRangeBPV(pick.First(AccRange), r, bpv);
    ShowAnnotation(info + " BvpOff: " + bpv);
    pick.Cancel(AccRange);
    tmrPopUp->start();
  }

  // Kind 1 draws a histogram over a picked range, kind 2 from one picked point onward, as the Calc
  // calls below show.
  if (c.IstoKind != 0 && LineHistograms) {
    if ((c.IstoKind == 1 && c.IstoRange.Empty) || pick.Armed(AccRange)) {
      if (range(HistRange)) {
        ChartTool5->SetActive(false);
        // With kind 2 this branch is reached only through an armed AccRange, and it shows the
        // range text without a histogram.
        if (c.IstoKind == 1) {
          if (c.CalcIstoRange(pick.First(HistRange), r)) DrawRangeHistogram();
          tmrPopUp->start();
        } else {
          std::string info;
          c.RangeInfoText(pick.First(HistRange), r, info);
          ShowAnnotation(info);
        }
      }
    } else if (c.IstoKind == 2 && c.IstoFromPoint.Empty && pick.First(HistRange) == 0 &&
               pick.Take(HistRange, r, last) == TStep::First) {
      MarkerAt(2, r);
      ChartTool5->SetActive(false);
      c.CalcIstoFromPoint(r);
      DrawFromPointHistogram();
      c.IstoFromPoint.Active = true;
      tmrPopUp->start();
    }
  }

  // The anchor is taken once per arming; r > 0 is required because 0 is the no-anchor value, so
  // point 0 cannot start a BVP.
  if (c.BVPRTOn && BVPRTAnchor == 0 && r > 0 && held) {
    BVPRTAnchor = r;
    MarkerAt(2, r);
    c.BVPRTStart = r;
    // The recompute flag makes CalcBVPRT start again from the new start point.
    c.BVPRTRecompute = true;
    c.CalcBVPRT();
    DrawBVPRT();
    tmrPopUp->start();
    SetSeriesActive(16, true);
    ChartTool5->SetActive(false);
  }
  if (c.BVPRT2On && BVPRT2Anchor == 0 && r > 0 && held) {
    BVPRT2Anchor = r;
    MarkerAt(2, r);
    c.BVPRT2Start = r;
    c.BVPRT2Recompute = true;
    c.CalcBVPRT2();
    DrawBVPRT2();
    tmrPopUp->start();
    SetSeriesActive(18, true);
    ChartTool5->SetActive(false);
  }
  // Until the peak monitor has scanned, each pick moves its scan start to the clicked index and
  // starts the monitor timer.
  if (c.PeakMonitorState.PMOn && !c.PeakMonitorState.PMScanned) {
    c.PeakMonitorState.PMScanStart = r;
    TmrPeakMonitor->start();
  }
}

// ---- read-outs ----

std::string TfraGLineare::CursorPaneText(int X, int Y) {
  // PaneReadouts and PaneRects are read as parallel lists; the first pane whose box holds the
  // cursor decides the text, and an empty string means no pane or an index outside the points.
  const std::int32_t n = Calc->PointCount;
  auto F = [&](double v) { return calcfmt::FormatFloat(priceFormat_, v); };
  for (std::size_t p = 0; p < PaneReadouts.size() && p < PaneRects.size(); ++p) {
    const TPaneRect& b = PaneRects[p];
    if (X < b.XMin || X > b.XMax || Y < b.YMin || Y > b.YMax) continue;
    const TPaneReadout& pane = PaneReadouts[p];
    const QPointF v = CursorValues(Series.at(static_cast<std::size_t>(pane.Series)), X, Y);
    const std::int32_t i = Trunc(v.x());
    switch (pane.Text) {
      case TPaneText::TimePrice:
        if (i >= 0 && i <= n - 1)
          return FormatDateTime(FmtTime, Calc->PointTime[static_cast<std::size_t>(i)]) + " - " + F(v.y());
        break;
      case TPaneText::PriceVolume:
        // This pane prints the truncated key as a whole number after the value.
        if (i >= 0) return F(v.y()) + " - " + std::to_string(i);
        break;
      case TPaneText::TimeValue:
        if (i >= 0 && i <= n - 1)
          return FormatDateTime(FmtTime, Calc->PointTime[static_cast<std::size_t>(i)]) + " - " +
                 std::to_string(Trunc(v.y()));
        break;
    }
  }
  return {};
}

// Nine lines joined by CRLF, each after a colon: time, price, press book, upper band, MM, lower
// band, total volume, volume, acceleration; idx -1 gives an empty string.
std::string TfraGLineare::DataWindowValues(int idx) {
  if (idx < 0 || idx > Calc->PointCount - 1) return {};
  const TCalcClass& c = *Calc;
  const auto k = static_cast<std::size_t>(idx);
  auto F = [&](double v) { return ":" + calcfmt::FormatFloat(priceFormat_, v); };
  // at() throws when any array is shorter than PointCount; the catch turns that into an error text
  // instead of ending the move handler.
  try {
    return ":" + FormatDateTime(FmtTimeDate, c.PointTime.at(k)) + "\r\n" + F(c.PointPrice.at(k)) + "\r\n" +
           F(c.PointPressBook.at(k)) + "\r\n" + F(c.PointBollUP.at(k)) + "\r\n" + F(c.PointMM.at(k)) + "\r\n" +
           F(c.PointBollDOWN.at(k)) + "\r\n:" + std::to_string(c.ArTotVolume.at(k)) + "\r\n:" +
           std::to_string(c.PointVolume.at(k)) + "\r\n" + F(c.PointAccelerazione.at(k));
  } catch (const std::exception&) {
    return "Errore lettura dato";
  }
}

void TfraGLineare::GMouseMove(QMouseEvent* Event) {
  const QPointF pos = Event->position();
  // Stays -1 outside the plot or left of the first point, so the data window gets no values.
  std::int32_t idx = -1;
  if (InPlotRect(pos)) {
    const QPointF v = CursorValues(Series1, pos.x(), pos.y());
    ChartTool1->MoveTo(pos);
    if (v.x() >= 0) idx = Trunc(v.x());
  }
  if (cursorPosPanel_)
    cursorPosPanel_->setText(
        cursorOff_ ? QString() : QString::fromStdString(CursorPaneText(static_cast<int>(pos.x()), static_cast<int>(pos.y()))));
  if (!showInfo_) return;
  if (ILineChartShell* shell = InstalledLineChartShell())
    shell->ShowData(GraphRec.Symbol.CodDB, LineHeader, DataWindowValues(idx));
}

void TfraGLineare::GMouseUp(QMouseEvent* Event) {
  const QPointF pos = Event->position();
  const std::int32_t n = Calc->PointCount;
  auto F = [&](double v) { return calcfmt::FormatFloat(priceFormat_, v); };
  TUserLinesTool* tool = UserLineTool(LineToolIndex);
  // Draws a horizontal line at the price of point at, running 600 keys to the right, on the tool
  // LineToolIndex picks; nothing is drawn when that index maps to no tool.
  auto levelLine = [&](std::int32_t at, bool trendColour) {
    const double p = Calc->PointPrice[static_cast<std::size_t>(at)];
    if (!tool) return;
    QCPItemLine* l = tool->AddLine(AxBottom, AxRight, {static_cast<double>(at), p}, {at + 600.0, p});
    if (trendColour) l->setPen(QPen(BgrColour(TrendColour)));
  };
  // A right click in level-line mode draws a line at the clicked point's price and shows that
  // price in status field 1.
  if (Event->button() == Qt::RightButton && LevelLineMode) {
    const std::int32_t idx = Trunc(CursorValues(Series1, pos.x(), pos.y()).x());
    if (idx >= 0 && idx <= n - 1) {
      levelLine(idx, true);
      SB->SetText(1, F(Calc->PointPrice[static_cast<std::size_t>(idx)]));
    }
  }
  // Scans the acceleration after the clicked point: each run above the clicked level gets one line
  // at its highest point when the run falls below. With level 5 and values 6, 9, 7, 4, the line
  // goes at the 9; a run still above at the end gets none.
  if (Event->button() == Qt::RightButton && AccPeakLineMode) {
    const QPointF v = CursorValues(Series12, pos.x(), pos.y());
    if (v.x() < 0) return;
    const double level = v.y();
    double peak = 0;
    std::int32_t at = 0;
    for (std::int32_t i = Trunc(v.x()) + 1; i <= n - 1; ++i) {
      const double a = Calc->PointAccelerazione[static_cast<std::size_t>(i)];
      if (a > level) {
        // Peak starts at 0, so only positive accelerations can become a run's peak.
        if (a > peak) {
          peak = a;
          at = i;
        }
      } else if (a < level) {
        if (peak != 0) levelLine(at, AccPeakLinesInTrendColour);
        peak = 0;
      }
    }
  }
  // With the cursor off, the cursor shown on mouse down is hidden again on release.
  if (cursorOff_) {
    ChartTool1->SetActive(false);
    clickedObject_ = nullptr;
  }
  G->RepaintTools();
}

// ---- level-line icons ----

void TfraGLineare::ImgAccOFFClick(QObject* Sender) {
  // A click on the Off icon turns level lines on, any other sender turns them off; the two line
  // modes are exclusive, and the popup is allowed only while the mode is off so right clicks draw
  // instead.
  const bool on = Sender == ImgAccOFF;
  LevelLineMode = on;
  ImgAccON->setVisible(on);
  ImgAccOFF->setVisible(!on);
  if (on && AccPeakLineMode) {
    AccPeakLineMode = false;
    ImgOrizViolaOff->setVisible(true);
    ImgOrizViolaAttivo->setVisible(false);
  }
  G->SetAutoPopup(Shown(ImgAccOFF));
  popupWanted_ = Shown(ImgAccOFF);
}

// The icon's Tag decides: 0 turns peak lines on, 1 turns them off; turning them on ends level-line
// mode.
void TfraGLineare::ImgOrizViolaOffClick(QObject* Sender) {
  const int tag = Sender->property("Tag").toInt();
  ImgOrizViolaOff->setVisible(tag == 1);
  ImgOrizViolaAttivo->setVisible(tag == 0);
  AccPeakLineMode = Shown(ImgOrizViolaAttivo);
  if (AccPeakLineMode && LevelLineMode) {
    LevelLineMode = false;
    ImgAccOFF->setVisible(true);
    ImgAccON->setVisible(false);
  }
  G->SetAutoPopup(Shown(ImgOrizViolaOff));
  popupWanted_ = Shown(ImgOrizViolaOff);
}

void TfraGLineare::ImgCancOrizzClick() {
  // Removes every horizontal line of tool 1, walking backwards so a removal does not shift the
  // lines still to visit.
  for (int i = ChartTool2->Count() - 1; i >= 0; --i)
    if (ChartTool2->Start(i).y() == ChartTool2->End(i).y()) ChartTool2->RemoveLine(i);
  G->RepaintTools();
}

// ---- colour icons and line tools ----

TUserLinesTool* TfraGLineare::UserLineTool(int index) const {
  // Maps a tag to its coloured line tool; any other tag gives nullptr, which DeleteLast1Click,
  // DeleteAll1Click and the level lines check.
  switch (index) {
    case 1: return ChartTool2;
    case 6: return ChartTool7;
    case 9: return ChartTool10;
    case 10: return ChartTool11;
    case 11: return ChartTool12;
    case 12: return ChartTool13;
    default: return nullptr;
  }
}

// Only tool 1 draws with the mouse; the colour chosen here sends each new line to its
// colour's tool (NewTrendLine).
void TfraGLineare::ImgTrendColorsClick(QObject* Sender) {
  const ColourIcon icons[] = {{ImgBiancoOFF, ImgBiancoON, clWhite, 9},
                              {ImgGialloOFF, ImgGialloON, clYellow, 10},
                              {ImgOrangeOFF, ImgOrangeON, clThirdBgr, 11},
                              {ImgViolaOFF, ImgViolaON, clFuchsia, 12}};
  // Only a click on an unselected icon changes the colour; the chosen icon shows its lit image and
  // every other icon its off image.
  for (const ColourIcon& i : icons) {
    if (Sender != i.off) continue;
    TrendColour = i.colour;
    for (const ColourIcon& j : icons) {
      j.on->setVisible(&j == &i);
      j.off->setVisible(&j != &i);
    }
  }
}

void TfraGLineare::ImgViolaONMouseDown(QObject* Sender) {
  // The icon's Tag chooses the tool that deletes and level lines act on.
  LineToolIndex = static_cast<std::uint8_t>(Sender->property("Tag").toInt());
}

void TfraGLineare::DeleteLast1Click() {
  TUserLinesTool* t = UserLineTool(LineToolIndex);
  if (t && t->Count() > 0) t->RemoveLine(t->Count() - 1);
  G->RepaintTools();
}

void TfraGLineare::DeleteAll1Click() {
  if (TUserLinesTool* t = UserLineTool(LineToolIndex)) t->Clear();
  G->RepaintTools();
}

// The base adds the new line to tool 1; here it is moved to the tool of its colour and repainted
// in that colour. Segment mode sends it to tool 9, yellow to 10, the third colour to 11, fuchsia
// to 12; white or channel and speed-line modes leave it on tool 1.
void TfraGLineare::NewTrendLine(QObject* Sender) {
  TfraGBase::NewTrendLine(Sender);
  if (channelMode_ || speedLinesMode_) return;
  const int last = ChartTool2->Count() - 1;
  if (last < 0) return;
  int target = 1;
  if (segmentMode_)
    target = 9;
  else if (TrendColour == clYellow)
    target = 10;
  else if (TrendColour == clThirdBgr)
    target = 11;
  else if (TrendColour == clFuchsia)
    target = 12;
  if (target == 1) return;
  QCPItemLine* l = ChartTool2->Line(last);
  QCPItemLine* copy = UserLineTool(target)->AddLine(l->start->keyAxis(), l->start->valueAxis(), l->start->coords(),
                                                    l->end->coords());
  ChartTool2->RemoveLine(last);
  copy->setPen(QPen(BgrColour(TrendColour)));
  G->RepaintTools();
}

// Tag 0 activates tool 6, -1 deactivates it, 1 clears all five coloured tools with a full repaint,
// 5 copies the newest line of tool 6; other tags change nothing here.
void TfraGLineare::TrendLineCommand(std::int32_t Tag) {
  TfraGBase::TrendLineCommand(Tag);
  TUserLinesTool& t = *ChartTool7;
  const double s = TrendLineShift();
  switch (Tag) {
    case 0:
    case -1:
      t.SetActive(Tag == 0);
      break;
    case 1:
      for (TUserLinesTool* u : {ChartTool7, ChartTool10, ChartTool11, ChartTool12, ChartTool13}) u->Clear();
      G->Repaint();
      return;
    case 5: {
      // Tool 6 has no selection: tags 2 and 3 find no line to act on.
      if (t.Count() == 0) return;
      QCPItemLine* l = t.Line(t.Count() - 1);
      const QPointF a = l->start->coords(), b = l->end->coords();
      // The copy moves left by the shift; a horizontal line also moves down by one hundredth of
      // its price, so a line at 200 is copied at 198.
      const double lower = a.y() == b.y() ? a.y() / 100 : 0;
      QCPItemLine* copy = t.AddLine(l->start->keyAxis(), l->start->valueAxis(), {a.x() - s, a.y() - lower},
                                    {b.x() - s, b.y() - lower});
      copy->setPen(l->pen());
      break;
    }
    default:
      return;
  }
  G->RepaintTools();
}

}  // namespace qv
