#pragma once
// The tool that lets the user drag the texts of a series' marks with the left mouse
// button: the text follows the mouse, the mark's point stays where it is. A press on a
// text belongs to this tool alone (no line is drawn, no cursor moves); any other press
// goes on to the chart as before.

#include <QPointF>
#include <QPointer>

#include "TChartTools.h"

class QEvent;

namespace qv {

// What holds mark texts that can be dragged.
class TDraggableTexts {
 public:
  virtual ~TDraggableTexts() = default;
  // The mark whose shown text covers the widget position; -1 when none.
  virtual int TextAt(const QPointF& pos) const = 0;
  // Mark i's text moves by delta pixels; its point stays.
  virtual void MoveText(int i, const QPointF& delta) = 0;
};

class TDragMarksTool : public TChartTool {
  Q_OBJECT

 public:
  // texts: held, not owned; when it is also a QObject, its end is noticed.
  TDragMarksTool(TChart& chart, TDraggableTexts* texts);

  // The mouse steps, public so that frames and tests drive them with widget positions;
  // each answers whether it took the event.
  bool MousePress(const QPointF& pos);
  bool MouseMove(const QPointF& pos);
  bool MouseRelease(const QPointF& pos);
  bool Dragging() const { return dragged_ >= 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TDraggableTexts* Texts() const;

  TDraggableTexts* texts_;
  QPointer<QObject> guard_;  // set when the texts are a QObject
  bool guarded_ = false;
  int dragged_ = -1;
  QPointF last_;
};

}  // namespace qv
