// The line chart's mouse tools, read-outs and user lines.

#include "TLineMouseTools.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "ChartNumbers.h"
#include "EngineFormat.h"
#include "LineChartShell.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TFrameStatusBar.h"
#include "TTrendLineTool.h"
#include "TfraGLineare.h"
#include "util/DateTimeSerial.h"

namespace qv {

namespace {

constexpr TColor clThirdBgr = 0xBFBF00;

bool Shown(const QWidget* w) { return !w->isHidden(); }

// One colour icon: its two images, its tag, the colour and the tool it draws on.
struct ColourIcon {
  QLabel* off;
  QLabel* on;
  TColor colour;
  int tool;
};

}  // namespace

TLineMouseTools::TLineMouseTools(TfraGLineare& Frame) : frame_(Frame) {
  paneReadouts_ = {{0, TPaneText::TimePrice},
                   {4, TPaneText::PriceVolume},
                   {5, TPaneText::PriceVolume},
                   {3, TPaneText::TimeValue},
                   {14, TPaneText::TimeValue}};
}

void TLineMouseTools::Clear() {
  const TLineTools& t = frame_.tools_;
  for (TUserLinesTool* u : {t.ChartTool7, t.ChartTool10, t.ChartTool11, t.ChartTool12, t.ChartTool13}) u->Clear();
}

void TLineMouseTools::SuspendPopup() {
  frame_.popupWanted_ = frame_.G->AutoPopup();
  if (frame_.popupWanted_) frame_.G->SetAutoPopup(false);
}

void TLineMouseTools::ArmTool(const char* prompt) {
  frame_.ShowAnnotation(prompt);
  frame_.ChartTool3->SetActive(false);
  frame_.ChartTool4->SetActive(false);
  SuspendPopup();
}

void TLineMouseTools::StartHistRange() {
  ArmTool("Selezionare i due punti del range");
  frame_.Pick().Restart(TPickTool::HistRange);
  frame_.Calc->IstoRange.Clear();
}

void TLineMouseTools::StartHistFromPoint() {
  ArmTool("Selezionare il punto di partenza");
  frame_.Pick().Restart(TPickTool::HistRange);
  frame_.Calc->IstoFromPoint.Clear();
  frame_.Calc->IstoFromPoint.Active = false;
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

void TLineMouseTools::AutoPercentTool() {
  const std::int32_t n = frame_.Calc->PointCount;
  if (n == 0) return;
  const std::int32_t N = frame_.G->Tag;
  const std::int32_t first = N >= n ? 0 : n - N;
  const auto begin = frame_.Calc->PointPrice.begin() + first, end = frame_.Calc->PointPrice.begin() + n;
  autoPercentHigh_ = *std::max_element(begin, end);
  autoPercentLow_ = *std::min_element(begin, end);
  frame_.ShowPercentTool(FormatDateTime(FmtDateTimeStamp, frame_.Calc->PointTime[static_cast<std::size_t>(first)]),
                         FormatDateTime(FmtDateTimeStamp, frame_.Calc->PointTime[static_cast<std::size_t>(n - 1)]),
                         autoPercentHigh_, autoPercentLow_, frame_.Calc->LastPrice);
}

bool TLineMouseTools::InPlotRect(const QPointF& pos) const {
  for (QCPAxisRect* r : {frame_.panes_.AccRect, frame_.panes_.PriceRect, frame_.panes_.VolRect, frame_.panes_.Hist1Rect,
                         frame_.panes_.Hist2Rect})
    if (r->visible() && r->layout() && QRectF(r->rect()).adjusted(0, 0, 1, 1).contains(pos)) return true;
  return false;
}

QPointF TLineMouseTools::CursorValues(QCPAbstractPlottable* s, double X, double Y) const {
  QCPAxis* key = s->keyAxis();
  QCPAxis* value = s->valueAxis();
  if (key->orientation() == Qt::Horizontal) return {key->pixelToCoord(X), value->pixelToCoord(Y)};
  return {value->pixelToCoord(X), key->pixelToCoord(Y)};
}

void TLineMouseTools::MarkerAt(int marker, int r) {
  TColorLineTool* t = marker == 2 ? frame_.ChartTool3 : frame_.ChartTool4;
  t->SetValue(r);
  if (frame_.rangeMarkersOn_) t->SetActive(true);
}

void TLineMouseTools::GMouseDown(QMouseEvent* Event) {
  const QPointF pos = Event->position();
  mouseX_ = static_cast<int>(pos.x());
  mouseY_ = static_cast<int>(pos.y());
  if (Event->button() == Qt::LeftButton) {
    frame_.clickedObject_ = nullptr;
    return;
  }
  frame_.clickedObject_ = frame_.G;
  if (!InPlotRect(pos)) return;
  const QPointF v = CursorValues(frame_.plots_.PriceLine, pos.x(), pos.y());
  if (v.x() < 0) return;
  frame_.ChartTool1->SetActive(true);  // a cursor on demand shows while the button is down
  frame_.ChartTool1->MoveTo(pos);
  PickAt(v.x());
  frame_.G->RepaintTools();
}

// Index 0 is no pick; a second pick must lie right of the first and not past the newest
// point (the percentages take any point held).
void TLineMouseTools::PickAt(double x) {
  TCalcClass& c = *frame_.Calc;
  TChartPick& pick = frame_.Pick();
  using enum TPickTool;
  using TStep = TChartPick::TStep;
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
    const double price = held ? c.PointPrice[static_cast<std::size_t>(r)] : 0;
    if (pick.Take(Percent, r, last, price) == TStep::Second) {
      pick.Cancel(Percent);
      frame_.HideAnnotation();
      auto timeOf = [&](std::int32_t i) {
        return FormatDateTime(FmtDateTimeStamp, c.PointTime[static_cast<std::size_t>(i)]);
      };
      frame_.ShowPercentTool(timeOf(pick.First(Percent)), timeOf(pick.Second(Percent)), pick.FirstValue(Percent),
                             pick.SecondValue(Percent), c.LastPrice);
      frame_.tmrPopUp->start();
    }
  } else if (pick.Armed(Regression) && range(Regression)) {
    const std::int32_t from = pick.First(Regression);
    double slope = 0, intercept = 0, stdDev = 0;
    if (c.CalcRegressionLine(from, r, slope, intercept, stdDev))
      frame_.DrawRegressionChannel(from, r, slope, intercept, stdDev);
    pick.Cancel(Regression);
    frame_.HideAnnotation();
    frame_.tmrPopUp->start();
  }

  if (pick.Armed(AccRange) && range(AccRange)) {
    frame_.ChartTool5->SetActive(false);
    std::string info, bpv;
    c.RangeInfoText(pick.First(AccRange), r, info);
    c.CalcRangeBPV(pick.First(AccRange), r, bpv);
    frame_.ShowAnnotation(info + " BvpOff: " + bpv);
    pick.Cancel(AccRange);
    frame_.tmrPopUp->start();
  }

  if (c.IstoKind != 0 && frame_.LineHistograms()) {
    if ((c.IstoKind == 1 && c.IstoRange.Empty) || pick.Armed(AccRange)) {
      if (range(HistRange)) {
        frame_.ChartTool5->SetActive(false);
        if (c.IstoKind == 1) {
          if (c.CalcIstoRange(pick.First(HistRange), r)) frame_.histograms_->DrawRange();
          frame_.tmrPopUp->start();
        } else {
          std::string info;
          c.RangeInfoText(pick.First(HistRange), r, info);
          frame_.ShowAnnotation(info);
        }
      }
    } else if (c.IstoKind == 2 && c.IstoFromPoint.Empty && pick.First(HistRange) == 0 &&
               pick.Take(HistRange, r, last) == TStep::First) {
      MarkerAt(2, r);
      frame_.ChartTool5->SetActive(false);
      c.CalcIstoFromPoint(r);
      frame_.histograms_->DrawFromPoint();
      c.IstoFromPoint.Active = true;
      frame_.tmrPopUp->start();
    }
  }

  if (frame_.bvp_->AnchorAt(r)) MarkerAt(2, r);
  frame_.peaks_->PickedAt(r);
}

std::string TLineMouseTools::CursorPaneText(int X, int Y) {
  const std::int32_t n = frame_.Calc->PointCount;
  auto F = [&](double v) { return calcfmt::FormatFloat(frame_.priceFormat_, v); };
  for (std::size_t p = 0; p < paneReadouts_.size() && p < paneRects_.size(); ++p) {
    const TPaneRect& b = paneRects_[p];
    if (X < b.XMin || X > b.XMax || Y < b.YMin || Y > b.YMax) continue;
    const TPaneReadout& pane = paneReadouts_[p];
    const QPointF v = CursorValues(frame_.plots_.ByIndex.at(static_cast<std::size_t>(pane.Series)), X, Y);
    const std::int32_t i = Trunc(v.x());
    switch (pane.Text) {
      case TPaneText::TimePrice:
        if (i >= 0 && i <= n - 1)
          return FormatDateTime(FmtTime, frame_.Calc->PointTime[static_cast<std::size_t>(i)]) + " - " + F(v.y());
        break;
      case TPaneText::PriceVolume:
        if (i >= 0) return F(v.y()) + " - " + std::to_string(i);
        break;
      case TPaneText::TimeValue:
        if (i >= 0 && i <= n - 1)
          return FormatDateTime(FmtTime, frame_.Calc->PointTime[static_cast<std::size_t>(i)]) + " - " +
                 std::to_string(Trunc(v.y()));
        break;
    }
  }
  return {};
}

std::string TLineMouseTools::DataWindowValues(int idx) {
  if (idx < 0 || idx > frame_.Calc->PointCount - 1) return {};
  const TCalcClass& c = *frame_.Calc;
  const auto k = static_cast<std::size_t>(idx);
  auto F = [&](double v) { return ":" + calcfmt::FormatFloat(frame_.priceFormat_, v); };
  try {
    return ":" + FormatDateTime(FmtTimeDate, c.PointTime.at(k)) + "\r\n" + F(c.PointPrice.at(k)) + "\r\n" +
           F(c.PointPressBook.at(k)) + "\r\n" + F(c.PointBollUP.at(k)) + "\r\n" + F(c.PointMM.at(k)) + "\r\n" +
           F(c.PointBollDOWN.at(k)) + "\r\n:" + std::to_string(c.ArTotVolume.at(k)) +
           "\r\n:" + std::to_string(c.PointVolume.at(k)) + "\r\n" + F(c.PointAccelerazione.at(k));
  } catch (const std::exception&) {
    return "Errore lettura dato";
  }
}

void TLineMouseTools::GMouseMove(QMouseEvent* Event) {
  const QPointF pos = Event->position();
  std::int32_t idx = -1;
  if (InPlotRect(pos)) {
    const QPointF v = CursorValues(frame_.plots_.PriceLine, pos.x(), pos.y());
    frame_.ChartTool1->MoveTo(pos);
    if (v.x() >= 0) idx = Trunc(v.x());
  }
  if (frame_.cursorPosPanel_)
    frame_.cursorPosPanel_->setText(frame_.cursorOff_ ? QString()
                                                      : QString::fromStdString(CursorPaneText(
                                                            static_cast<int>(pos.x()), static_cast<int>(pos.y()))));
  if (!frame_.showInfo_) return;
  if (ILineChartShell* shell = frame_.Context().LineShell())
    shell->ShowData(frame_.GraphRec.Symbol.CodDB, LineHeader, DataWindowValues(idx));
}

void TLineMouseTools::GMouseUp(QMouseEvent* Event) {
  const QPointF pos = Event->position();
  const std::int32_t n = frame_.Calc->PointCount;
  auto F = [&](double v) { return calcfmt::FormatFloat(frame_.priceFormat_, v); };
  TUserLinesTool* tool = UserLineTool(lineToolIndex_);
  auto levelLine = [&](std::int32_t at, bool trendColour) {
    const double p = frame_.Calc->PointPrice[static_cast<std::size_t>(at)];
    if (!tool) return;
    QCPItemLine* l =
        tool->AddLine(frame_.panes_.AxBottom, frame_.panes_.AxRight, {static_cast<double>(at), p}, {at + 600.0, p});
    if (trendColour) l->setPen(QPen(BgrColour(trendColour_)));
  };
  if (Event->button() == Qt::RightButton && levelLineMode_) {
    const std::int32_t idx = Trunc(CursorValues(frame_.plots_.PriceLine, pos.x(), pos.y()).x());
    if (idx >= 0 && idx <= n - 1) {
      levelLine(idx, true);
      frame_.SB->SetText(1, F(frame_.Calc->PointPrice[static_cast<std::size_t>(idx)]));
    }
  }
  if (Event->button() == Qt::RightButton && accPeakLineMode_) {
    const QPointF v = CursorValues(frame_.plots_.AccLine, pos.x(), pos.y());
    if (v.x() < 0) return;
    const double level = v.y();
    double peak = 0;
    std::int32_t at = 0;
    for (std::int32_t i = Trunc(v.x()) + 1; i <= n - 1; ++i) {
      const double a = frame_.Calc->PointAccelerazione[static_cast<std::size_t>(i)];
      if (a > level) {
        if (a > peak) {
          peak = a;
          at = i;
        }
      } else if (a < level) {
        if (peak != 0) levelLine(at, frame_.AccPeakLinesInTrendColour());
        peak = 0;
      }
    }
  }
  if (frame_.cursorOff_) {
    frame_.ChartTool1->SetActive(false);
    frame_.clickedObject_ = nullptr;
  }
  frame_.G->RepaintTools();
}

void TLineMouseTools::ImgAccOFFClick(QObject* Sender) {
  const bool on = Sender == frame_.icons_->ImgAccOFF;
  levelLineMode_ = on;
  frame_.icons_->ImgAccON->setVisible(on);
  frame_.icons_->ImgAccOFF->setVisible(!on);
  if (on && accPeakLineMode_) {
    accPeakLineMode_ = false;
    frame_.icons_->ImgOrizViolaOff->setVisible(true);
    frame_.icons_->ImgOrizViolaAttivo->setVisible(false);
  }
  frame_.G->SetAutoPopup(Shown(frame_.icons_->ImgAccOFF));
  frame_.popupWanted_ = Shown(frame_.icons_->ImgAccOFF);
}

void TLineMouseTools::ImgOrizViolaOffClick(QObject* Sender) {
  const int tag = Sender->property("Tag").toInt();
  frame_.icons_->ImgOrizViolaOff->setVisible(tag == 1);
  frame_.icons_->ImgOrizViolaAttivo->setVisible(tag == 0);
  accPeakLineMode_ = Shown(frame_.icons_->ImgOrizViolaAttivo);
  if (accPeakLineMode_ && levelLineMode_) {
    levelLineMode_ = false;
    frame_.icons_->ImgAccOFF->setVisible(true);
    frame_.icons_->ImgAccON->setVisible(false);
  }
  frame_.G->SetAutoPopup(Shown(frame_.icons_->ImgOrizViolaOff));
  frame_.popupWanted_ = Shown(frame_.icons_->ImgOrizViolaOff);
}

void TLineMouseTools::ImgCancOrizzClick() {
  for (int i = frame_.ChartTool2->Count() - 1; i >= 0; --i)
    if (frame_.ChartTool2->Start(i).y() == frame_.ChartTool2->End(i).y()) frame_.ChartTool2->RemoveLine(i);
  frame_.G->RepaintTools();
}

TUserLinesTool* TLineMouseTools::UserLineTool(int index) const {
  switch (index) {
    case 1:
      return frame_.ChartTool2;
    case 6:
      return frame_.tools_.ChartTool7;
    case 9:
      return frame_.tools_.ChartTool10;
    case 10:
      return frame_.tools_.ChartTool11;
    case 11:
      return frame_.tools_.ChartTool12;
    case 12:
      return frame_.tools_.ChartTool13;
    default:
      return nullptr;
  }
}

// Only tool 1 draws with the mouse; the colour chosen here sends each new line to its
// colour's tool (NewTrendLine).
void TLineMouseTools::ImgTrendColorsClick(QObject* Sender) {
  const ColourIcon icons[] = {{frame_.icons_->ImgBiancoOFF, frame_.icons_->ImgBiancoON, clWhite, 9},
                              {frame_.icons_->ImgGialloOFF, frame_.icons_->ImgGialloON, clYellow, 10},
                              {frame_.icons_->ImgOrangeOFF, frame_.icons_->ImgOrangeON, clThirdBgr, 11},
                              {frame_.icons_->ImgViolaOFF, frame_.icons_->ImgViolaON, clFuchsia, 12}};
  for (const ColourIcon& i : icons) {
    if (Sender != i.off) continue;
    trendColour_ = i.colour;
    for (const ColourIcon& j : icons) {
      j.on->setVisible(&j == &i);
      j.off->setVisible(&j != &i);
    }
  }
}

void TLineMouseTools::ImgViolaONMouseDown(QObject* Sender) {
  lineToolIndex_ = static_cast<std::uint8_t>(Sender->property("Tag").toInt());
}

void TLineMouseTools::DeleteLast1Click() {
  TUserLinesTool* t = UserLineTool(lineToolIndex_);
  if (t && t->Count() > 0) t->RemoveLine(t->Count() - 1);
  frame_.G->RepaintTools();
}

void TLineMouseTools::DeleteAll1Click() {
  if (TUserLinesTool* t = UserLineTool(lineToolIndex_)) t->Clear();
  frame_.G->RepaintTools();
}

void TLineMouseTools::NewTrendLine(QObject* Sender) {
  if (frame_.channelMode_ || frame_.speedLinesMode_) return;
  const int last = frame_.ChartTool2->Count() - 1;
  if (last < 0) return;
  int target = 1;
  if (frame_.segmentMode_)
    target = 9;
  else if (trendColour_ == clYellow)
    target = 10;
  else if (trendColour_ == clThirdBgr)
    target = 11;
  else if (trendColour_ == clFuchsia)
    target = 12;
  if (target == 1) return;
  QCPItemLine* l = frame_.ChartTool2->Line(last);
  QCPItemLine* copy =
      UserLineTool(target)->AddLine(l->start->keyAxis(), l->start->valueAxis(), l->start->coords(), l->end->coords());
  frame_.ChartTool2->RemoveLine(last);
  copy->setPen(QPen(BgrColour(trendColour_)));
  frame_.G->RepaintTools();
}

void TLineMouseTools::TrendLineCommand(std::int32_t Tag) {
  TUserLinesTool& t = *frame_.tools_.ChartTool7;
  const double s = frame_.TrendLineShift();
  switch (Tag) {
    case 0:
    case -1:
      t.SetActive(Tag == 0);
      break;
    case 1:
      for (TUserLinesTool* u : {frame_.tools_.ChartTool7, frame_.tools_.ChartTool10, frame_.tools_.ChartTool11,
                                frame_.tools_.ChartTool12, frame_.tools_.ChartTool13})
        u->Clear();
      frame_.G->Repaint();
      return;
    case 5: {
      // Tool 6 has no selection: tags 2 and 3 find no line to act on.
      if (t.Count() == 0) return;
      QCPItemLine* l = t.Line(t.Count() - 1);
      const QPointF a = l->start->coords(), b = l->end->coords();
      const double lower = a.y() == b.y() ? a.y() / 100 : 0;
      QCPItemLine* copy =
          t.AddLine(l->start->keyAxis(), l->start->valueAxis(), {a.x() - s, a.y() - lower}, {b.x() - s, b.y() - lower});
      copy->setPen(l->pen());
      break;
    }
    default:
      return;
  }
  frame_.G->RepaintTools();
}

// Lines of tools 1, 6 and 9-12 after the engine dropped its oldest points: moved left
// by the points dropped; a line wholly left of the first point goes.
void TLineMouseTools::MoveUserLines(int dropped) {
  for (TUserLinesTool* t : std::initializer_list<TUserLinesTool*>{
           frame_.ChartTool2, frame_.tools_.ChartTool7, frame_.tools_.ChartTool10, frame_.tools_.ChartTool11,
           frame_.tools_.ChartTool12, frame_.tools_.ChartTool13}) {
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

}  // namespace qv
