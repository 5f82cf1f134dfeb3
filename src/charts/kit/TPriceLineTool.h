#pragma once
// A horizontal line at a price, across the whole chart width whatever column axis the
// price is read on: the range, click, last-price and level lines of the profile charts.

#include <QColor>
#include <QPointer>

#include "TChartTools.h"

class QCPAxis;
class QCPItemLine;

namespace qv {

class TPriceLineTool : public TChartTool {
  Q_OBJECT

 public:
  // priceAxis: the vertical axis the price is on; keyAxis: a horizontal axis of the
  // same axis rect.
  TPriceLineTool(TChart& chart, QCPAxis* priceAxis, QCPAxis* keyAxis);
  ~TPriceLineTool() override;

  double Price() const { return price_; }
  void SetPrice(double price);
  void SetPen(const QPen& pen);
  // A colour scheme recolours only the neutral (white or black) lines; coloured ones keep
  // their meaning.
  void SetPenColor(const QColor& color) override;
  QPen Pen() const;
  // Lines drawn behind the series sit on the chart's main layer, the others on the tools'.
  void SetBehindSeries(bool behind);
  // Stored for the line's owner; the line itself does not take the mouse.
  bool Draggable() const { return draggable_; }
  void SetDraggable(bool on) { draggable_ = on; }
  // The line's pixel row, -1 while hidden.
  int PixelY() const;

 protected:
  void ActiveChanged() override;

 private:
  QPointer<QCPItemLine> line_;  // the chart deletes its items before its tools
  double price_ = 0;
  bool draggable_ = false;
};

}  // namespace qv
