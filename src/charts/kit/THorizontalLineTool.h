#pragma once
// A horizontal line at a value of one vertical axis, across that axis' rect: a price
// level, a fixed study level, a threshold.

#include <QPen>

#include "TChartTools.h"

class QCPAxis;
class QCPItemStraightLine;

namespace qv {

class THorizontalLineTool : public TChartTool {
  Q_OBJECT

 public:
  THorizontalLineTool(TChart& chart, QCPAxis* valueAxis);

  double Value() const { return value_; }
  void SetValue(double value);
  void SetPen(const QPen& pen);
  // The line on another vertical axis (of the same or another rect).
  void SetAxis(QCPAxis* valueAxis);
  QCPItemStraightLine* Item() const { return line_; }

 protected:
  void ActiveChanged() override;

 private:
  QCPItemStraightLine* line_;
  double value_ = 0;
};

}  // namespace qv
