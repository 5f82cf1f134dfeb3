#pragma once
// The user's trend lines with the mouse: a press on empty plot space starts a line that
// follows the mouse until release; a press on a line selects it and drags it whole, a
// press on one of its ends drags that end. QCustomPlot has no such tool, so the lines
// are plain items in the plot coordinates of the axes they were drawn on.

#include <QColor>

#include "TChartTools.h"

class QCPAxis;
class QCPAxisRect;
class QCPItemLine;
class QMouseEvent;

namespace qv {

class TTrendLineTool : public TUserLinesTool {
  Q_OBJECT

 public:
  // Pixels around a line or an end that still pick it.
  static constexpr double PickDistance = 5;
  // A press and release closer than this draws no line.
  static constexpr double MinLength = 3;

  explicit TTrendLineTool(TChart& chart);

  // The selected line, -1 when none; cleared when that line goes.
  int Selected() const { return IndexOf(selected_); }
  void Select(int index);
  // Removes the selected line; false when none is selected.
  bool RemoveSelected();
  // The line's end points in its own axes' coordinates.
  QPointF Start(int index) const;
  QPointF End(int index) const;
  void SetEnds(int index, QPointF start, QPointF end);
  // A copy of a line with both ends moved; the copy is the new last line.
  QCPItemLine* CopyLine(int index, QPointF startShift, QPointF endShift);
  // A line from the given ends on the axes of an existing line (or the chart's main axes).
  QCPItemLine* AddLineLike(int like, QPointF start, QPointF end);

  // The pen of new lines and of every line now.
  QColor PenColor() const { return penColor_; }
  void SetPenColor(const QColor& color) override;

  // The mouse steps, public so that frames and tests drive them with widget positions.
  void MousePress(QPointF pos);
  void MouseMove(QPointF pos);
  void MouseRelease(QPointF pos);
  bool Dragging() const { return drag_ != Drag::None; }
  // What the mouse may do with the tool while it is active (both on at creation): draw
  // new lines, select and drag its lines.
  void SetMouseDraw(bool on) { mouseDraw_ = on; }
  void SetMouseSelect(bool on) { mouseSelect_ = on; }
  bool MouseDraw() const { return mouseDraw_; }
  bool MouseSelect() const { return mouseSelect_; }

 signals:
  // A line was drawn with the mouse (the last line).
  void NewLine(int index);
  // A line was picked with the mouse.
  void LineSelected(int index);

 private:
  enum class Drag { None, Drawing, Whole, StartEnd, EndEnd };
  // The line and what of it lies under pos, or -1.
  int Pick(QPointF pos, Drag& part) const;
  // The value axis a new line in this rect is drawn on: the one of its first series.
  QCPAxis* ValueAxisIn(QCPAxisRect* rect) const;
  void ShowSelection();

  int IndexOf(const QCPItemLine* line) const;

  QColor penColor_ = Qt::yellow;
  // Held by item, so that a removal by index elsewhere cannot shift them to another line.
  QCPItemLine* selected_ = nullptr;
  Drag drag_ = Drag::None;
  QCPItemLine* dragLine_ = nullptr;
  QPointF pressPos_;
  QPointF pressStart_, pressEnd_;  // the dragged line's ends at the press, in pixels
  bool mouseDraw_ = true;
  bool mouseSelect_ = true;
};

}  // namespace qv
