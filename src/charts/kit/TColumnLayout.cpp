#include "TColumnLayout.h"

#include "PaneStyle.h"
#include "TChart.h"

namespace qv {

namespace {

void StyleAxis(QCPAxis* axis) {
  WhiteAxisLines(axis);
  axis->grid()->setVisible(false);
}

}  // namespace

std::vector<TColumnAxes> TColumnLayout::Build(TChart& chart, const std::vector<TColumnSpan>& spans) {
  std::vector<TColumnAxes> columns;
  if (spans.empty()) return columns;
  QCPLayoutGrid* grid = chart.plotLayout();
  QCPAxisRect* first = chart.axisRect();
  int row = 0, col = 0;
  for (int r = 0; r < grid->rowCount(); ++r)
    for (int c = 0; c < grid->columnCount(); ++c)
      if (grid->element(r, c) == first) row = r, col = c;

  // The chart's own frame axes are no part of a column.
  chart.xAxis2->setVisible(false);
  chart.yAxis2->setVisible(false);

  QList<double> stretch;
  int at = 0;  // percent reached so far
  auto gap = [&](int toPercent) {
    if (toPercent <= at) return;
    auto* spacer = new QCPLayoutElement(&chart);
    grid->addElement(row, col + static_cast<int>(stretch.size()), spacer);
    stretch.append(toPercent - at);
    at = toPercent;
  };
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const TColumnSpan& s = spans[i];
    if (i == 0) {
      // Column 0 stays where the chart's axis rect is; a leading gap would need a shift.
      stretch.append(s.ToPercent - 0);
      at = s.ToPercent;
      columns.push_back({first, chart.yAxis, chart.xAxis});
      continue;
    }
    gap(s.FromPercent);
    auto* rect = new QCPAxisRect(&chart, false);
    rect->addAxes(QCPAxis::atLeft | QCPAxis::atBottom);
    rect->setBackground(first->backgroundBrush());
    grid->addElement(row, col + static_cast<int>(stretch.size()), rect);
    stretch.append(s.ToPercent - s.FromPercent);
    at = s.ToPercent;
    columns.push_back({rect, rect->axis(QCPAxis::atLeft), rect->axis(QCPAxis::atBottom)});
  }
  gap(100);
  grid->setColumnStretchFactors(stretch);
  grid->setColumnSpacing(0);
  // The columns line up at top and bottom; from column 1 on the price labels stand in the
  // gap to the left, so that a narrow column keeps its width for the bars.
  auto* rows = new QCPMarginGroup(&chart);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    QCPAxisRect* r = columns[i].Rect;
    r->setMarginGroup(QCP::msTop | QCP::msBottom, rows);
    if (i == 0) continue;
    r->setAutoMargins(QCP::msTop | QCP::msBottom);
    r->setMargins(QMargins(0, 0, 0, 0));
  }
  for (TColumnAxes& c : columns) {
    StyleAxis(c.Value);
    StyleAxis(c.Key);
    c.Rect->setRangeDrag(Qt::Vertical);
    c.Rect->setRangeZoom(Qt::Orientations());
  }
  return columns;
}

int TColumnLayout::ColumnAt(const std::vector<TColumnAxes>& columns, const QPointF& pos) {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].Rect->rect().contains(pos.toPoint())) return static_cast<int>(i);
  return -1;
}

}  // namespace qv
