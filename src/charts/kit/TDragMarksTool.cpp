/*
 * Lets the user drag mark texts with the left button by filtering the chart's mouse events before
 * the chart handles them. A press on a text records its index and position, each move shifts it by
 * the delta since the last position and queues a replot, and release applies one last move and
 * ends the drag.
 */
#include "TDragMarksTool.h"

#include <QMouseEvent>

#include "TChart.h"

namespace qv {

TDragMarksTool::TDragMarksTool(TChart& chart, TDraggableTexts* texts) : TChartTool(chart), texts_(texts) {
  if (auto* o = dynamic_cast<QObject*>(texts)) {
    guard_ = o;
    guarded_ = true;
  }
  // Ahead of the chart's own mouse handling, so that a press on a text starts no line.
  chart.installEventFilter(this);
}

// guarded_ separates texts that were never a QObject, whose guard_ stays null, from a QObject that
// has since been destroyed.
TDraggableTexts* TDragMarksTool::Texts() const { return guarded_ && !guard_ ? nullptr : texts_; }

bool TDragMarksTool::MousePress(const QPointF& pos) {
  TDraggableTexts* texts = Texts();
  if (!Active() || !texts) return false;
  dragged_ = texts->TextAt(pos);
  last_ = pos;
  return dragged_ >= 0;
}

bool TDragMarksTool::MouseMove(const QPointF& pos) {
  TDraggableTexts* texts = Texts();
  if (dragged_ < 0) return false;
  // The texts vanished mid-drag: the drag ends without moving anything.
  if (!texts) {
    dragged_ = -1;
    return false;
  }
  texts->MoveText(dragged_, pos - last_);
  last_ = pos;
  Chart().replot(QCustomPlot::rpQueuedReplot);
  return true;
}

bool TDragMarksTool::MouseRelease(const QPointF& pos) {
  if (dragged_ < 0) return false;
  // Release still answers true after ending a drag whose texts vanished.
  MouseMove(pos);
  dragged_ = -1;
  return true;
}

bool TDragMarksTool::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &Chart()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      return e->button() == Qt::LeftButton && MousePress(e->position());
    }
    case QEvent::MouseMove:
      return MouseMove(static_cast<QMouseEvent*>(event)->position());
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      return e->button() == Qt::LeftButton && MouseRelease(e->position());
    }
    default:
      return false;
  }
}

}  // namespace qv
