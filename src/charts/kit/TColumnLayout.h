#pragma once
// Columns side by side in one chart, each an axis rect of its own with a vertical value
// axis on the left and a horizontal axis at the bottom: the profile charts put one period
// in each column, price up, volume to the right. Column 0 is the chart's own axis rect
// (its xAxis and yAxis), so the chart's bottom axis is column 0's horizontal axis.

#include <qcustomplot.h>

#include <vector>

namespace qv {

class TChart;

struct TColumnSpan {
  int FromPercent;  // left edge of the column in percent of the plot width
  int ToPercent;    // right edge
};

struct TColumnAxes {
  QCPAxisRect* Rect = nullptr;
  QCPAxis* Value = nullptr;  // vertical, left
  QCPAxis* Key = nullptr;    // horizontal, bottom
};

class TColumnLayout {
 public:
  // Lays out one column per span, left to right, with the gaps between spans left
  // empty. Spans must be ascending and inside 0..100. Builds once per chart.
  static std::vector<TColumnAxes> Build(TChart& chart, const std::vector<TColumnSpan>& spans);
  // The column whose axis rect holds the widget position, or -1.
  static int ColumnAt(const std::vector<TColumnAxes>& columns, const QPointF& pos);
};

}  // namespace qv
