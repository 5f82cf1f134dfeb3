// The line chart's mouse tools, read-outs and user lines.

#include "TLineMouseTools.h"

#include <QLabel>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "ChartNumbers.h"
#include "EngineFormat.h"
#include "LineChartShell.h"
#include "LinePlots.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TFrameStatusBar.h"
#include "TLineBvpRealtime.h"
#include "TLineHistograms.h"
#include "TLineIconStrip.h"
#include "TPeakMonitorPanel.h"
#include "TTrendLineTool.h"
#include "TfraGBase.h"
#include "util/DateTimeSerial.h"

namespace qv {

// Only references are kept, so every part passed in must outlive these tools.
TLineMouseTools::TLineMouseTools(TfraGBase& Frame, const TLineSeries& Plots, const TLinePanes& Panes,
                                 const TLineTools& Tools, TLineHistograms& Histograms, TLineBvpRealtime& Bvp,
                                 TPeakMonitorPanel& Peaks, TLineIconStrip& Icons)
    : frame_(Frame),
      plots_(Plots),
      panes_(Panes),
      tools_(Tools),
      histograms_(Histograms),
      bvp_(Bvp),
      peaks_(Peaks),
      icons_(Icons) {
  // Each entry pairs a series index in plots_.ByIndex with its read-out format, matched by
  // position to paneRects_: series 0 reads time and price, 4 and 5 price and a whole number, 3 and
  // 14 time and a whole value.
  paneReadouts_ = {{0, TPaneText::TimePrice},
                   {4, TPaneText::PriceVolume},
                   {5, TPaneText::PriceVolume},
                   {3, TPaneText::TimeValue},
                   {14, TPaneText::TimeValue}};
}

// The engine is fetched from the frame on each call, so the tools follow whichever engine the
// frame holds at that moment.
TCalcClass& TLineMouseTools::Engine() const { return *frame_.Engine(); }

// Empties tools 6 and 9 to 12; the mouse-drawn trend lines of tool 1 stay.
void TLineMouseTools::Clear() {
  const TLineTools& t = tools_;
  for (TUserLinesTool* u : {t.ChartTool7, t.ChartTool10, t.ChartTool11, t.ChartTool12, t.ChartTool13}) u->Clear();
}

void TLineMouseTools::ArmTool(const char* prompt) { frame_.ArmPick(prompt); }

void TLineMouseTools::StartHistRange() {
  ArmTool("Selezionare i due punti del range");
  frame_.Pick().Restart(TPickTool::HistRange);
}

// The same histogram pick as a range; whether one point or two are taken is decided in PickAt by
// the histogram kind.
void TLineMouseTools::StartHistFromPoint() {
  ArmTool("Selezionare il punto di partenza");
  frame_.Pick().Restart(TPickTool::HistRange);
}

void TLineMouseTools::StartAccRange() {
  ArmTool("Selezionare i due punti del range");
  frame_.Pick().Restart(TPickTool::AccRange);
}

void TLineMouseTools::StartRegressionTool() {
  ArmTool("Selezionare i due punti della retta di regressione, cliccando con il tasto DESTRO del mouse.");
  frame_.Pick().Restart(TPickTool::Regression);
}

void TLineMouseTools::StartPercentTool() {
  ArmTool("Selezionare i due punti su cui calcolare le percentuali, cliccando con il tasto DESTRO del mouse.");
  frame_.Pick().Restart(TPickTool::Percent);
}

// The chart's Tag sets how many newest points are searched: with 500 points and Tag 100, first is
// 400 and high and low come from points 400 to 499. A Tag of 500 or more takes them all. The early
// return keeps max_element off an empty span.
void TLineMouseTools::AutoPercentTool() {
  const std::int32_t n = Engine().PointCount;
  if (n == 0) return;
  const std::int32_t N = frame_.Chart()->Tag;
  const std::int32_t first = N >= n ? 0 : n - N;
  const auto begin = Engine().PointPrice.begin() + first, end = Engine().PointPrice.begin() + n;
  autoPercentHigh_ = *std::max_element(begin, end);
  autoPercentLow_ = *std::min_element(begin, end);
  frame_.ShowPercentTool(FormatDateTime(FmtDateTimeStamp, Engine().PointTime[static_cast<std::size_t>(first)]),
                         FormatDateTime(FmtDateTimeStamp, Engine().PointTime[static_cast<std::size_t>(n - 1)]),
                         autoPercentHigh_, autoPercentLow_, Engine().LastPrice);
}

bool TLineMouseTools::InPlotRect(const QPointF& pos) const {
  // Panes that are hidden or out of the layout are skipped; the one-pixel widening counts the
  // right and bottom edges as inside.
  for (QCPAxisRect* r : {panes_.AccRect, panes_.PriceRect, panes_.VolRect, panes_.Hist1Rect, panes_.Hist2Rect})
    if (r->visible() && r->layout() && QRectF(r->rect()).adjusted(0, 0, 1, 1).contains(pos)) return true;
  return false;
}

// The result is always the horizontal axis's coordinate then the vertical one's, whichever axis is
// the key.
QPointF TLineMouseTools::CursorValues(QCPAbstractPlottable* s, double X, double Y) const {
  QCPAxis* key = s->keyAxis();
  QCPAxis* value = s->valueAxis();
  if (key->orientation() == Qt::Horizontal) return {key->pixelToCoord(X), value->pixelToCoord(Y)};
  return {value->pixelToCoord(X), key->pixelToCoord(Y)};
}

void TLineMouseTools::MarkerAt(int marker, int r) {
  // Marker 2 moves range marker 0 and any other number moves marker 1. The value is set even while
  // markers are off, so it shows where it was left once they are switched on.
  TColorLineTool* t = frame_.RangeMarker(marker == 2 ? 0 : 1);
  t->SetValue(r);
  if (frame_.RangeMarkersOn()) t->SetActive(true);
}

// A left press only clears the clicked object. Any other press picks, but only inside a pane and
// not left of the first point.
void TLineMouseTools::GMouseDown(QMouseEvent* Event) {
  const QPointF pos = Event->position();
  mouseX_ = static_cast<int>(pos.x());
  mouseY_ = static_cast<int>(pos.y());
  if (Event->button() == Qt::LeftButton) {
    frame_.SetClickedObject(nullptr);
    return;
  }
  frame_.SetClickedObject(frame_.Chart());
  if (!InPlotRect(pos)) return;
  const QPointF v = CursorValues(plots_.PriceLine, pos.x(), pos.y());
  if (v.x() < 0) return;
  frame_.CursorTool()->SetActive(true);  // a cursor on demand shows while the button is down
  frame_.CursorTool()->MoveTo(pos);
  PickAt(v.x());
  // A pick may have drawn a histogram or a BVP line, not only marks on the tools' layer.
  frame_.Chart()->Repaint();
}

// Index 0 is no pick; a second pick must lie right of the first and not past the newest
// point (the percentages take any point held).
void TLineMouseTools::PickAt(double x) {
  // One press can feed several armed tools in turn: percent or regression, then the acceleration
  // range, the histograms, the BVP anchor and the peak panel.
  TCalcClass& c = Engine();
  TChartPick& pick = frame_.Pick();
  using enum TPickTool;
  using TStep = TChartPick::TStep;
  // Trunc drops the fraction, so 12.7 picks point 12.
  const std::int32_t r = Trunc(x);
  const std::int32_t last = c.PointCount - 1;
  const bool held = r >= 0 && r <= last;
  // A range pick marks its two points; true at the second.
  auto range = [&](TPickTool tool) {
    const TStep step = pick.Take(tool, r, last);
    if (step != TStep::Refused) MarkerAt(step == TStep::First ? 2 : 3, r);
    return step == TStep::Second;
  };

  if (pick.Armed(Percent)) {
    // A point the engine does not hold takes a price of 0; Take decides whether it counts.
    const double price = held ? c.PointPrice[static_cast<std::size_t>(r)] : 0;
    if (pick.Take(Percent, r, last, price) == TStep::Second) {
      // Cancelling before the result is shown makes the next press start a new pick.
      pick.Cancel(Percent);
      frame_.HideAnnotation();
      auto timeOf = [&](std::int32_t i) {
        return FormatDateTime(FmtDateTimeStamp, c.PointTime[static_cast<std::size_t>(i)]);
      };
      frame_.ShowPercentTool(timeOf(pick.First(Percent)), timeOf(pick.Second(Percent)), pick.FirstValue(Percent),
                             pick.SecondValue(Percent), c.LastPrice);
      frame_.RestorePopupSoon();
    }
  } else if (pick.Armed(Regression) && range(Regression)) {
    const std::int32_t from = pick.First(Regression);
    double slope = 0, intercept = 0, stdDev = 0;
    // The channel is drawn only when the engine can compute it; the pick ends either way.
    if (c.CalcRegressionLine(from, r, slope, intercept, stdDev))
      frame_.DrawRegressionChannel(from, r, slope, intercept, stdDev);
    pick.Cancel(Regression);
    frame_.HideAnnotation();
    frame_.RestorePopupSoon();
  }

  if (pick.Armed(AccRange) && range(AccRange)) {
    frame_.AnnotationTool()->SetActive(false);
    std::string info, bpv;
    c.RangeInfoText(pick.First(AccRange), r, info);
    // A price, with the instrument's decimals as every price of the chart.
    if (c.CalcRangeBPV(pick.First(AccRange), r, bpv)) bpv = calcfmt::FormatFloat(frame_.PriceFormat(), c.RangeBPV);
    frame_.ShowAnnotation(info + " BvpOff: " + bpv);
    pick.Cancel(AccRange);
    frame_.RestorePopupSoon();
  }

  // Kind 0 means no histogram. Kind 1 takes a two-point range while the engine's range histogram
  // is empty, and kind 2 takes one starting point.
  const std::uint8_t kind = histograms_.Kind();
  if (kind != 0 && histograms_.Enabled()) {
    // The AccRange test sees the state after the block above: on AccRange's first point it is
    // still armed, so the same press also starts a histogram range. At its second point it has
    // already been cancelled.
    if ((kind == 1 && c.IstoRange().Empty) || pick.Armed(AccRange)) {
      if (range(HistRange)) {
        frame_.AnnotationTool()->SetActive(false);
        // Only kind 1 builds a histogram from the range; other kinds get the range's text instead.
        if (kind == 1) {
          histograms_.PickRange(pick.First(HistRange), r);
          frame_.RestorePopupSoon();
        } else {
          std::string info;
          c.RangeInfoText(pick.First(HistRange), r, info);
          frame_.ShowAnnotation(info);
        }
      }
    } else if (kind == 2 && c.IstoFromPoint().Empty && pick.First(HistRange) == 0 &&
               pick.Take(HistRange, r, last) == TStep::First) {
      MarkerAt(2, r);
      frame_.AnnotationTool()->SetActive(false);
      histograms_.PickFromPoint(r);
      frame_.RestorePopupSoon();
    }
  }

  // An accepted BVP anchor gets marker 2; the peak panel is told of every pick.
  if (bvp_.AnchorAt(r)) MarkerAt(2, r);
  peaks_.PickedAt(r);
}

std::string TLineMouseTools::CursorPaneText(int X, int Y) {
  const std::int32_t n = Engine().PointCount;
  auto F = [&](double v) { return calcfmt::FormatFloat(frame_.PriceFormat(), v); };
  // The first pane holding the cursor gives the text. When the lists differ in length, only the
  // shorter one's count is checked.
  for (std::size_t p = 0; p < paneReadouts_.size() && p < paneRects_.size(); ++p) {
    const TPaneRect& b = paneRects_[p];
    if (X < b.XMin || X > b.XMax || Y < b.YMin || Y > b.YMax) continue;
    const TPaneReadout& pane = paneReadouts_[p];
    const QPointF v = CursorValues(plots_.ByIndex.at(static_cast<std::size_t>(pane.Series)), X, Y);
    const std::int32_t i = Trunc(v.x());
    switch (pane.Text) {
      case TPaneText::TimePrice:
        if (i >= 0 && i <= n - 1)
          return FormatDateTime(FmtTime, Engine().PointTime[static_cast<std::size_t>(i)]) + " - " + F(v.y());
        break;
      case TPaneText::PriceVolume:
        // This index is not a point index, so only its sign is checked; the vertical value is
        // printed as a price.
        if (i >= 0) return F(v.y()) + " - " + std::to_string(i);
        break;
      case TPaneText::TimeValue:
        if (i >= 0 && i <= n - 1)
          return FormatDateTime(FmtTime, Engine().PointTime[static_cast<std::size_t>(i)]) + " - " +
                 std::to_string(Trunc(v.y()));
        break;
    }
  }
  // An empty text means the cursor lies over no pane or past the points.
  return {};
}

std::string TLineMouseTools::DataWindowValues(int idx) {
  // An index of -1, passed when the cursor is outside every pane, gives an empty text.
  if (idx < 0 || idx > Engine().PointCount - 1) return {};
  const TCalcClass& c = Engine();
  const auto k = static_cast<std::size_t>(idx);
  auto F = [&](double v) { return calcfmt::FormatFloat(frame_.PriceFormat(), v); };
  // The at() calls throw when any array is shorter than PointCount; the error text is then shown
  // instead of a partial list.
  try {
    std::string out = ":";
    out += FormatDateTime(FmtTimeDate, c.PointTime.at(k));
    // Nine values in all, each on its own line after a colon: time, price, book pressure, upper
    // band, average, lower band, total volume, volume and acceleration.
    for (const std::string& v :
         {F(c.PointPrice.at(k)),
          c.PressBookKnown(idx) ? F(c.PointPressBook.at(k)) : std::string(calcfmt::SideNotKnownText),
          F(c.PointBollUP.at(k)), F(c.PointMM.at(k)), F(c.PointBollDOWN.at(k)), std::to_string(c.ArTotVolume.at(k)),
          std::to_string(c.PointVolume.at(k)), F(c.PointAccelerazione.at(k))}) {
      out += "\r\n:";
      out += v;
    }
    return out;
  } catch (const std::exception&) {
    return "Errore lettura dato";
  }
}

void TLineMouseTools::GMouseMove(QMouseEvent* Event) {
  const QPointF pos = Event->position();
  // Stays -1 outside the panes and left of the first point.
  std::int32_t idx = -1;
  if (InPlotRect(pos)) {
    const QPointF v = CursorValues(plots_.PriceLine, pos.x(), pos.y());
    frame_.CursorTool()->MoveTo(pos);
    if (v.x() >= 0) idx = Trunc(v.x());
  }
  // With the cursor off, the read-out is cleared rather than left stale.
  if (frame_.CursorPosPanel())
    frame_.CursorPosPanel()->setText(
        frame_.CursorOff()
            ? QString()
            : QString::fromStdString(CursorPaneText(static_cast<int>(pos.x()), static_cast<int>(pos.y()))));
  if (!frame_.ShowInfo()) return;
  if (ILineChartShell* shell = frame_.Context().LineShell())
    shell->ShowData(frame_.SelectedGraph().Symbol.CodDB, LineHeader, DataWindowValues(idx));
}

void TLineMouseTools::GMouseUp(QMouseEvent* Event) {
  const QPointF pos = Event->position();
  const std::int32_t n = Engine().PointCount;
  auto F = [&](double v) { return calcfmt::FormatFloat(frame_.PriceFormat(), v); };
  TUserLinesTool* tool = UserLineTool(lineToolIndex_);
  // The price is read before the tool is checked. The line runs flat at that price from the point
  // to 600 points right of it, on the bottom and right axes.
  auto levelLine = [&](std::int32_t at, bool trendColour) {
    const double p = Engine().PointPrice[static_cast<std::size_t>(at)];
    if (!tool) return;
    QCPItemLine* l = tool->AddLine(panes_.AxBottom, panes_.AxRight, {static_cast<double>(at), p}, {at + 600.0, p});
    if (trendColour) l->setPen(QPen(BgrColour(trendColour_)));
  };
  // A right release at a held point draws a level line in the trend colour and puts its price in
  // status field 1.
  if (Event->button() == Qt::RightButton && levelLineMode_) {
    const std::int32_t idx = Trunc(CursorValues(plots_.PriceLine, pos.x(), pos.y()).x());
    if (idx >= 0 && idx <= n - 1) {
      levelLine(idx, true);
      frame_.StatusBar()->SetText(1, F(Engine().PointPrice[static_cast<std::size_t>(idx)]));
    }
  }
  // Scans from the point after the click up to the newest. Each run above the clicked level yields
  // its highest point, and that run's line is drawn when a value falls below the level. For
  // example, with level 5 and values 3, 7, 9, 6, 4, the line is drawn at the point of 9 when 4
  // arrives. Values equal to the level neither end nor extend a run. A run still open at the
  // newest point draws nothing. Since the peak starts at 0, only positive values become peaks.
  if (Event->button() == Qt::RightButton && accPeakLineMode_) {
    const QPointF v = CursorValues(plots_.AccLine, pos.x(), pos.y());
    // This return also skips hiding the cursor and the repaint below.
    if (v.x() < 0) return;
    const double level = v.y();
    double peak = 0;
    std::int32_t at = 0;
    for (std::int32_t i = Trunc(v.x()) + 1; i <= n - 1; ++i) {
      const double a = Engine().PointAccelerazione[static_cast<std::size_t>(i)];
      if (a > level) {
        if (a > peak) {
          peak = a;
          at = i;
        }
      } else if (a < level) {
        if (peak != 0) levelLine(at, accPeakLinesInTrendColour_);
        peak = 0;
      }
    }
  }
  // The on-demand cursor shown at the press goes away on release.
  if (frame_.CursorOff()) {
    frame_.CursorTool()->SetActive(false);
    frame_.SetClickedObject(nullptr);
  }
  frame_.Chart()->RepaintTools();
}

void TLineMouseTools::ImgAccOFFClick(bool On) {
  // The two line modes exclude each other; switching one off leaves the other as it was.
  levelLineMode_ = On;
  if (On) accPeakLineMode_ = false;
  ShowLevelModes();
  // Right presses open no menu while the mode is on.
  frame_.SetPopupWanted(!levelLineMode_);
}

void TLineMouseTools::ImgOrizViolaOffClick(bool On) {
  accPeakLineMode_ = On;
  if (On) levelLineMode_ = false;
  ShowLevelModes();
  frame_.SetPopupWanted(!accPeakLineMode_);
}

void TLineMouseTools::ShowLevelModes() {
  icons_.ShowLevelLines(levelLineMode_);
  icons_.ShowAccPeakLines(accPeakLineMode_);
}

// Removes only tool 1's flat lines, walking backwards so that removals do not shift the indices
// still to be visited.
void TLineMouseTools::ImgCancOrizzClick() {
  TTrendLineTool& t = *frame_.TrendLineTool();
  for (int i = t.Count() - 1; i >= 0; --i)
    if (t.Start(i).y() == t.End(i).y()) t.RemoveLine(i);
  frame_.Chart()->RepaintTools();
}

// Tag 1 is the mouse tool and tags 6 and 9 to 12 are ChartTool7 and ChartTool10 to 13. Any other
// tag, 0 included, gives nullptr, which the callers check.
TUserLinesTool* TLineMouseTools::UserLineTool(int index) const {
  switch (index) {
    case 1:
      return frame_.TrendLineTool();
    case 6:
      return tools_.ChartTool7;
    case 9:
      return tools_.ChartTool10;
    case 10:
      return tools_.ChartTool11;
    case 11:
      return tools_.ChartTool12;
    case 12:
      return tools_.ChartTool13;
    default:
      return nullptr;
  }
}

// Only tool 1 draws with the mouse; the colour chosen here sends each new line to its
// colour's tool (NewTrendLine).
void TLineMouseTools::ImgTrendColorsClick(int Colour) {
  // An index outside the colour table is ignored.
  if (Colour < 0 || Colour >= static_cast<int>(TrendColours.size())) return;
  trendColour_ = TrendColours[static_cast<std::size_t>(Colour)];
  icons_.ShowTrendColour(Colour);
}

void TLineMouseTools::SetTrendColour(TColor Colour) {
  // A colour missing from the table is still used for new lines, but the icons keep their last
  // choice.
  trendColour_ = Colour;
  const auto* chosen = std::find(TrendColours.begin(), TrendColours.end(), Colour);
  if (chosen != TrendColours.end()) icons_.ShowTrendColour(static_cast<int>(chosen - TrendColours.begin()));
}

// The tag picks the tool that the deletes and the level lines act on; it is narrowed to one byte.
void TLineMouseTools::ImgViolaONMouseDown(int Tag) { lineToolIndex_ = static_cast<std::uint8_t>(Tag); }

void TLineMouseTools::DeleteLast1Click() {
  TUserLinesTool* t = UserLineTool(lineToolIndex_);
  if (t && t->Count() > 0) t->RemoveLine(t->Count() - 1);
  frame_.Chart()->RepaintTools();
}

void TLineMouseTools::DeleteAll1Click() {
  if (TUserLinesTool* t = UserLineTool(lineToolIndex_)) t->Clear();
  frame_.Chart()->RepaintTools();
}

// Moves tool 1's newest line into the tool of the current colour. Segment mode sends it to tool 9
// whatever the colour, and the first colour keeps it in tool 1. Channel and speed-line modes leave
// it untouched.
void TLineMouseTools::NewTrendLine() {
  if (frame_.ChannelMode() || frame_.SpeedLinesMode()) return;
  const int last = frame_.TrendLineTool()->Count() - 1;
  if (last < 0) return;
  int target = 1;
  if (frame_.SegmentMode())
    target = 9;
  else if (trendColour_ == TrendColours[1])
    target = 10;
  else if (trendColour_ == TrendColours[2])
    target = 11;
  else if (trendColour_ == TrendColours[3])
    target = 12;
  if (target == 1) return;
  QCPItemLine* l = frame_.TrendLineTool()->Line(last);
  QCPItemLine* copy =
      UserLineTool(target)->AddLine(l->start->keyAxis(), l->start->valueAxis(), l->start->coords(), l->end->coords());
  // The copy is made before removal, because the original's axes and coordinates are read from it.
  frame_.TrendLineTool()->RemoveLine(last);
  copy->setPen(QPen(BgrColour(trendColour_)));
  frame_.Chart()->RepaintTools();
}

void TLineMouseTools::TrendLineCommand(std::int32_t Tag) {
  TUserLinesTool& t = *tools_.ChartTool7;
  const double s = frame_.TrendLineShift();
  switch (Tag) {
    // Tag 0 shows tool 6 and tag -1 hides it.
    case 0:
    case -1:
      t.SetActive(Tag == 0);
      break;
    case 1:
      for (TUserLinesTool* u :
           {tools_.ChartTool7, tools_.ChartTool10, tools_.ChartTool11, tools_.ChartTool12, tools_.ChartTool13})
        u->Clear();
      // A full repaint, unlike the tools-only repaint used for the other tags.
      frame_.Chart()->Repaint();
      return;
    case 5: {
      // Tool 6 has no selection: tags 2 and 3 find no line to act on.
      if (t.Count() == 0) return;
      QCPItemLine* l = t.Line(t.Count() - 1);
      const QPointF a = l->start->coords(), b = l->end->coords();
      // A flat line's copy is also lowered by 1% of its price: at 200 it lands at 198. A sloped
      // copy is only shifted left by the frame's trend-line shift.
      const double lower = a.y() == b.y() ? a.y() / 100 : 0;
      QCPItemLine* copy =
          t.AddLine(l->start->keyAxis(), l->start->valueAxis(), {a.x() - s, a.y() - lower}, {b.x() - s, b.y() - lower});
      copy->setPen(l->pen());
      break;
    }
    default:
      return;
  }
  frame_.Chart()->RepaintTools();
}

// Lines of tools 1, 6 and 9-12 after the engine dropped its oldest points: moved left
// by the points dropped; a line wholly left of the first point goes.
void TLineMouseTools::MoveUserLines(int dropped) {
  for (TUserLinesTool* t : std::initializer_list<TUserLinesTool*>{frame_.TrendLineTool(), tools_.ChartTool7,
                                                                  tools_.ChartTool10, tools_.ChartTool11,
                                                                  tools_.ChartTool12, tools_.ChartTool13}) {
    for (int i = t->Count() - 1; i >= 0; --i) {
      QCPItemLine* l = t->Line(i);
      // With 50 points dropped, a line from 30 to 80 moves to -20 to 30 and stays, while one from
      // 10 to 40 goes. Walking backwards keeps the indices valid after removals.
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

}  // namespace qv
