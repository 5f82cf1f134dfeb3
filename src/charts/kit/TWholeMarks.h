#pragma once
// A graph of point marks (no line) whose marks show whole: a mark on its axis rect's edge
// along the key axis (a profile's longest level, its open near no volume) is drawn just
// inside the edge, not half over the neighbouring scale; one on the edge along the value
// axis (a price at the range's end) keeps its value and is clipped to the rect widened by
// the mark's reach, so the layout keeps that much room free beyond the plot's ends.

#include <qcustomplot.h>

namespace qv {

class TWholeMarks : public QCPGraph {
  Q_OBJECT

 public:
  TWholeMarks(QCPAxis* keyAxis, QCPAxis* valueAxis);

  // Whole pixels a mark reaches past its point, the farthest way it reaches.
  int Reach() const;

 protected:
  QRect clipRect() const override;
  void drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                       const QCPScatterStyle& style) const override;
};

}  // namespace qv
