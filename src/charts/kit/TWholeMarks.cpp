#include "TWholeMarks.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// How far a mark of the style reaches from its point: before and after it along the
// horizontal (across) or vertical direction of the screen.
std::pair<double, double> Extent(const QCPScatterStyle& style, bool across) {
  const double pen = style.pen().widthF() / 2 + 0.5;
  if (style.shape() != QCPScatterStyle::ssCustom) return {style.size() / 2 + pen, style.size() / 2 + pen};
  // QCPScatterStyle draws a custom path scaled by a sixth of the style's size.
  const double scale = style.size() / 6.0;
  const QRectF box = style.customPath().boundingRect();
  return across ? std::pair{-box.left() * scale + pen, box.right() * scale + pen}
                : std::pair{-box.top() * scale + pen, box.bottom() * scale + pen};
}

}  // namespace

TWholeMarks::TWholeMarks(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {
  setLineStyle(QCPGraph::lsNone);
}

int TWholeMarks::Reach() const {
  const auto [left, right] = Extent(scatterStyle(), true);
  const auto [up, down] = Extent(scatterStyle(), false);
  // One more for the antialiased edge.
  return static_cast<int>(std::ceil(std::max({left, right, up, down}))) + 1;
}

QRect TWholeMarks::clipRect() const {
  const int reach = Reach();
  return QCPGraph::clipRect().adjusted(-reach, -reach, reach, reach);
}

void TWholeMarks::drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                                  const QCPScatterStyle& style) const {
  QCPAxis* key = keyAxis();
  if (!key) return;
  const bool horizontal = key->orientation() == Qt::Horizontal;
  const auto [before, after] = Extent(style, horizontal);
  const QRect rect = key->axisRect()->rect();
  const double low = (horizontal ? rect.left() : rect.top()) + before;
  const double high = (horizontal ? rect.right() : rect.bottom()) - after;
  const auto along = [horizontal](const QPointF& p) { return horizontal ? p.x() : p.y(); };
  if (low > high ||
      std::all_of(scatters.begin(), scatters.end(), [&](const QPointF& p) { return along(p) >= low && along(p) <= high; })) {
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
