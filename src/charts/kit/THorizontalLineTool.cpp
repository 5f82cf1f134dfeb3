/*
 * Keeps one dotted straight-line item on the chart's tool layer, both its points on one value of a
 * vertical axis, and shows it only while the tool is active; SetAxis rebinds both points to that
 * axis and its rect's bottom axis, then reapplies the stored value.
 */
#include "THorizontalLineTool.h"

#include <qcustomplot.h>

#include "TChart.h"

namespace qv {

THorizontalLineTool::THorizontalLineTool(TChart& chart, QCPAxis* valueAxis)
    : TChartTool(chart), line_(new QCPItemStraightLine(&chart)) {
  line_->setLayer(TChart::ToolLayer);
  line_->setSelectable(false);
  line_->setPen(QPen(Qt::white, 1, Qt::DotLine));
  SetAxis(valueAxis);
}

void THorizontalLineTool::SetAxis(QCPAxis* valueAxis) {
  QCPAxisRect* rect = valueAxis->axisRect();
  QCPAxis* key = rect->axis(QCPAxis::atBottom);
  for (QCPItemPosition* p : {line_->point1, line_->point2}) p->setAxes(key, valueAxis);
  line_->setClipAxisRect(rect);
  // Reapplied because the points' coordinates are read in the new axes' units.
  SetValue(value_);
}

void THorizontalLineTool::SetValue(double value) {
  value_ = value;
  // Two points of one value on the key axis' 0 and 1: the infinite line is horizontal.
  line_->point1->setCoords(0, value);
  line_->point2->setCoords(1, value);
}

void THorizontalLineTool::SetPen(const QPen& pen) { line_->setPen(pen); }

void THorizontalLineTool::ActiveChanged() { line_->setVisible(Active()); }

}  // namespace qv
