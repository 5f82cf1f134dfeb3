#pragma once
// The tools every chart carries at fixed indexes: a cursor that follows the mouse, the
// user's lines, two vertical marker lines and an annotation box. They draw on the
// chart's tool layer. A tool that is not active draws nothing and ignores the mouse.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QRect>
#include <QString>
#include <vector>

class QCPAbstractItem;
class QCPAxis;
class QCPItemLine;
class QCPItemStraightLine;
class QCPItemText;
class QMouseEvent;

namespace qv {

class TChart;

class TChartTool : public QObject {
  Q_OBJECT

 public:
  // The chart takes the tool into its list (see TChart::AddTool).
  explicit TChartTool(TChart& chart);

  bool Active() const { return active_; }
  void SetActive(bool on);
  // The colour scheme's pen colour of the tool's lines.
  virtual void SetPenColor(const QColor&) {}

 protected:
  TChart& Chart() const { return chart_; }
  // Shows or hides the tool's items for the new state.
  virtual void ActiveChanged() {}

 private:
  TChart& chart_;
  bool active_ = true;
};

// Two lines through the mouse position (or the vertical one only), inside the axis rect
// under the mouse.
class TCursorTool : public TChartTool {
  Q_OBJECT

 public:
  explicit TCursorTool(TChart& chart);

  bool VerticalOnly() const { return verticalOnly_; }
  void SetVerticalOnly(bool on);
  // Dotted or solid pen.
  void SetDotted(bool on);
  // Moves the lines to a widget position; hides them outside every axis rect.
  void MoveTo(const QPointF& pos);
  void SetPenColor(const QColor& color) override;

 protected:
  void ActiveChanged() override;

 private:
  void Place();
  QColor color_ = Qt::white;
  bool dotted_ = true;
  QCPItemStraightLine* vertical_;
  QCPItemStraightLine* horizontal_;
  QPointF pos_;
  bool inside_ = false;
  bool verticalOnly_ = false;
};

// The lines the user draws, in plot coordinates of the axes they were drawn on.
class TUserLinesTool : public TChartTool {
  Q_OBJECT

 public:
  explicit TUserLinesTool(TChart& chart);

  QCPItemLine* AddLine(QCPAxis* keyAxis, QCPAxis* valueAxis, QPointF from, QPointF to);
  int Count() const { return static_cast<int>(lines_.size()); }
  QCPItemLine* Line(int i) const { return lines_.at(static_cast<std::size_t>(i)); }
  void RemoveLine(int i);
  // Line i leaves this tool for another one (same axes and ends); returns it there.
  QCPItemLine* MoveLine(int i, TUserLinesTool& to);
  void Clear();
  void SetPenColor(const QColor& color) override;

 protected:
  void ActiveChanged() override;

 private:
  std::vector<QCPItemLine*> lines_;
};

// A vertical line at a key of the bottom axis (a point or bar index): the range markers.
class TColorLineTool : public TChartTool {
  Q_OBJECT

 public:
  explicit TColorLineTool(TChart& chart);

  double Value() const { return value_; }
  void SetValue(double key);
  void SetPenColor(const QColor& color) override;

 protected:
  void ActiveChanged() override;

 private:
  QCPItemStraightLine* line_;
  double value_ = 0;
};

// A text box in the chart's top left corner, moved down below the widgets laid over the
// chart (rows of pictures, panels) and the title's text it would lie under: a prompt shows
// from its first letter. Its lines break between words to end within the plot of the panes
// under its left edge, so that it never lies over their right scale's labels.
class TAnnotationTool : public TChartTool {
  Q_OBJECT

 public:
  static constexpr int Left = 30;
  static constexpr int Top = 8;
  // Pixels the box keeps free above it from what it stands below.
  static constexpr int Gap = 3;
  // The narrowest box the lines are broken for: a narrower pane's scale is passed.
  static constexpr int MinWidth = 160;

  explicit TAnnotationTool(TChart& chart);

  // The text as set, without the line breaks the box adds.
  QString Text() const;
  void SetText(const QString& text);
  // Where the box is painted, in the chart's pixels; empty while it is hidden.
  QRect BoxRect() const;

 protected:
  void ActiveChanged() override;

 private:
  void Place();
  // The box's widest width: to the right edge of the plots under its left edge.
  int WidestBox() const;
  // A frame that removes the chart's texts may take this one with them.
  QPointer<QCPItemText> text_;
  QString full_;
};

}  // namespace qv
