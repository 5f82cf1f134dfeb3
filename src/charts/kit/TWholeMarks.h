#pragma once
// A graph of point marks (no line) whose marks show whole inside their axis rect: a mark
// on the rect's edge along the key axis (a profile's longest level, its open near no
// volume) is drawn just inside the edge, not half over the neighbouring scale; one on the
// edge along the value axis (a price at the range's end) keeps its value and is clipped to
// the rect widened by half the mark.

#include <qcustomplot.h>

namespace qv {

class TWholeMarks : public QCPGraph {
  Q_OBJECT

 public:
  TWholeMarks(QCPAxis* keyAxis, QCPAxis* valueAxis);

 protected:
  QRect clipRect() const override;
  void drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                       const QCPScatterStyle& style) const override;
};

}  // namespace qv
