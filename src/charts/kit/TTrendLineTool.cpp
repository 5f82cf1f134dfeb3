/*
 * Lets the user draw, select, drag and delete straight trend lines held by TUserLinesTool. A left
 * press within PickDistance of a line selects it and drags one end or the whole line. A press
 * elsewhere in an axis rect starts a new zero-length line whose end then follows the mouse. Drags
 * set pixel positions from those saved at the press. On release, a drawing shorter than MinLength
 * is removed; any other new drawing emits NewLine. The selected line is shown with pen width 2.
 */
#include "TTrendLineTool.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "TChart.h"

namespace qv {

namespace {

double DistanceToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF ab = b - a;
  const double len2 = QPointF::dotProduct(ab, ab);
  // t is the projection onto the segment, clamped to its ends. A zero-length segment measures the
  // distance to a.
  const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0) : 0.0;
  const QPointF d = p - (a + t * ab);
  return std::hypot(d.x(), d.y());
}

double Distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

TTrendLineTool::TTrendLineTool(TChart& chart) : TUserLinesTool(chart) {
  connect(&chart, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) {
    // Only left-button presses and releases count; moves are passed on for any button, and
    // MouseMove ignores them when no drag is under way.
    if (e->button() == Qt::LeftButton) MousePress(e->position());
  });
  connect(&chart, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) { MouseMove(e->position()); });
  connect(&chart, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) MouseRelease(e->position());
  });
}

int TTrendLineTool::IndexOf(const QCPItemLine* line) const {
  if (!line) return -1;
  for (int i = 0; i < Count(); ++i)
    if (Line(i) == line) return i;
  return -1;
}

void TTrendLineTool::Select(int index) {
  // An index out of range clears the selection.
  selected_ = index >= 0 && index < Count() ? Line(index) : nullptr;
  ShowSelection();
}

bool TTrendLineTool::RemoveSelected() {
  const int i = Selected();
  if (i < 0) return false;
  RemoveLine(i);
  selected_ = nullptr;
  return true;
}

QPointF TTrendLineTool::Start(int index) const { return Line(index)->start->coords(); }
QPointF TTrendLineTool::End(int index) const { return Line(index)->end->coords(); }

void TTrendLineTool::SetEnds(int index, QPointF start, QPointF end) {
  Line(index)->start->setCoords(start);
  Line(index)->end->setCoords(end);
}

QCPItemLine* TTrendLineTool::AddLineLike(int like, QPointF start, QPointF end) {
  QCPAxis* key = Chart().xAxis;
  QCPAxis* value = Chart().yAxis;
  // When like is out of range, the chart's main axes are used.
  if (like >= 0 && like < Count()) {
    key = Line(like)->start->keyAxis();
    value = Line(like)->start->valueAxis();
  }
  QCPItemLine* line = AddLine(key, value, start, end);
  line->setPen(QPen(penColor_));
  return line;
}

QCPItemLine* TTrendLineTool::CopyLine(int index, QPointF startShift, QPointF endShift) {
  return AddLineLike(index, Start(index) + startShift, End(index) + endShift);
}

void TTrendLineTool::SetPenColor(const QColor& color) {
  penColor_ = color;
  // Every pen is reset to width 1, then ShowSelection widens the selected line again.
  for (int i = 0; i < Count(); ++i) Line(i)->setPen(QPen(color));
  ShowSelection();
}

void TTrendLineTool::ShowSelection() {
  for (int i = 0; i < Count(); ++i) {
    QPen pen = Line(i)->pen();
    pen.setWidth(Line(i) == selected_ ? 2 : 1);
    Line(i)->setPen(pen);
  }
}

int TTrendLineTool::Pick(QPointF pos, Drag& part) const {
  int best = -1;
  double bestDistance = PickDistance;
  for (int i = Count() - 1; i >= 0; --i) {  // the newest line on top
    const QPointF a = Line(i)->start->pixelPosition();
    const QPointF b = Line(i)->end->pixelPosition();
    const double d = DistanceToSegment(pos, a, b);
    if (d > bestDistance) continue;
    bestDistance = d;
    best = i;
    // A press within PickDistance of the start drags the start and one near the end drags the end;
    // elsewhere it drags the whole line. On a very short line the start takes precedence.
    part = Distance(pos, a) <= PickDistance ? Drag::StartEnd
           : Distance(pos, b) <= PickDistance ? Drag::EndEnd
                                              : Drag::Whole;
  }
  return best;
}

QCPAxis* TTrendLineTool::ValueAxisIn(QCPAxisRect* rect) const {
  // New lines use the scale of the first visible series in the rect, falling back to the left
  // axis.
  for (QCPAbstractPlottable* p : rect->plottables())
    if (p->visible() && p->valueAxis()) return p->valueAxis();
  return rect->axis(QCPAxis::atLeft);
}

void TTrendLineTool::MousePress(QPointF pos) {
  if (!Active()) return;
  pressPos_ = pos;
  Drag part = Drag::None;
  // Hitting existing lines needs mouseSelect_; drawing a new one needs mouseDraw_.
  const int hit = mouseSelect_ ? Pick(pos, part) : -1;
  if (hit >= 0) {
    Select(hit);
    drag_ = part;
    dragLine_ = Line(hit);
    // Pixel positions at the press, which the drag offsets by the mouse's shift.
    pressStart_ = dragLine_->start->pixelPosition();
    pressEnd_ = dragLine_->end->pixelPosition();
    Chart().RepaintTools();
    emit LineSelected(hit);
    return;
  }
  if (!mouseDraw_) return;
  QCPAxisRect* rect = Chart().axisRectAt(pos);
  if (!rect) return;
  QCPAxis* key = rect->axis(QCPAxis::atBottom);
  QCPAxis* value = ValueAxisIn(rect);
  if (!key || !value) return;
  const QPointF at(key->pixelToCoord(pos.x()), value->pixelToCoord(pos.y()));
  // Both ends start at the press point, so the line has zero length until the mouse moves.
  dragLine_ = AddLine(key, value, at, at);
  dragLine_->setPen(QPen(penColor_));
  drag_ = Drag::Drawing;
}

void TTrendLineTool::MouseMove(QPointF pos) {
  if (drag_ == Drag::None) return;
  // The line may have been removed during the drag, for example by RemoveSelected.
  if (IndexOf(dragLine_) < 0) {  // removed while dragged
    drag_ = Drag::None;
    return;
  }
  const QPointF shift = pos - pressPos_;
  switch (drag_) {
    case Drag::Drawing:
    case Drag::EndEnd:
      // While drawing, the end follows the cursor itself. When an end is dragged, the offset
      // between the cursor and the end at the press is kept.
      dragLine_->end->setPixelPosition(drag_ == Drag::Drawing ? pos : pressEnd_ + shift);
      break;
    case Drag::StartEnd:
      dragLine_->start->setPixelPosition(pressStart_ + shift);
      break;
    case Drag::Whole:
      dragLine_->start->setPixelPosition(pressStart_ + shift);
      dragLine_->end->setPixelPosition(pressEnd_ + shift);
      break;
    case Drag::None:
      break;
  }
  Chart().RepaintTools();
}

void TTrendLineTool::MouseRelease(QPointF pos) {
  if (drag_ == Drag::None) return;
  // Applies the release position before the drag ends.
  MouseMove(pos);
  const Drag was = drag_;
  drag_ = Drag::None;
  const int index = IndexOf(dragLine_);
  dragLine_ = nullptr;
  // Only a finished drawing can be removed or announced; drags of existing lines end here.
  if (was != Drag::Drawing || index < 0) return;
  // The distance is measured in pixels between the press and the release.
  if (Distance(pos, pressPos_) < MinLength) {  // a click, not a line
    RemoveLine(index);
    Chart().RepaintTools();
    return;
  }
  emit NewLine(index);
  Chart().RepaintTools();
}

}  // namespace qv
