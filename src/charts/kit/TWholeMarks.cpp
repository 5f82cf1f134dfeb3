#include "TWholeMarks.h"

#include <algorithm>
#include <cmath>

namespace qv {

TWholeMarks::TWholeMarks(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {
  setLineStyle(QCPGraph::lsNone);
}

QRect TWholeMarks::clipRect() const {
  const int half = static_cast<int>(std::ceil(scatterStyle().size() / 2 + pen().widthF())) + 1;
  return QCPGraph::clipRect().adjusted(-half, -half, half, half);
}

void TWholeMarks::drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                                  const QCPScatterStyle& style) const {
  QCPAxis* key = keyAxis();
  if (!key) return;
  // How far the mark reaches each way from its point along the key axis.
  const double pen = style.pen().widthF() / 2 + 0.5;
  double before = style.size() / 2 + pen, after = before;
  if (style.shape() == QCPScatterStyle::ssCustom) {
    // QCPScatterStyle draws a custom path scaled by a sixth of the style's size.
    const double scale = style.size() / 6.0;
    const QRectF box(style.customPath().boundingRect().topLeft() * scale,
                     style.customPath().boundingRect().bottomRight() * scale);
    const bool across = key->orientation() == Qt::Horizontal;
    before = -(across ? box.left() : box.top()) + pen;
    after = (across ? box.right() : box.bottom()) + pen;
  }
  const QRect rect = key->axisRect()->rect();
  const bool horizontal = key->orientation() == Qt::Horizontal;
  const double low = (horizontal ? rect.left() : rect.top()) + before;
  const double high = (horizontal ? rect.right() : rect.bottom()) - after;
  if (low > high) {
    QCPGraph::drawScatterPlot(painter, scatters, style);
    return;
  }
  QVector<QPointF> inside = scatters;
  for (QPointF& p : inside) {
    if (horizontal)
      p.setX(std::clamp(p.x(), low, high));
    else
      p.setY(std::clamp(p.y(), low, high));
  }
  QCPGraph::drawScatterPlot(painter, inside, style);
}

}  // namespace qv
