#include "THorizontalBars.h"

#include <algorithm>
#include <cmath>

namespace qv {

THorizontalBars::THorizontalBars(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPBars(keyAxis, valueAxis) {
  setWidthType(QCPBars::wtPlotCoords);
}

void THorizontalBars::SetLevels(const std::vector<double>& prices, const std::vector<double>& volumes) {
  const std::size_t n = std::min(prices.size(), volumes.size());
  QVector<QCPBarsData> bars;
  bars.reserve(static_cast<int>(n));
  for (std::size_t i = 0; i < n; ++i) bars.append(QCPBarsData(prices[i], volumes[i]));
  std::vector<double> sorted(prices.begin(), prices.begin() + static_cast<std::ptrdiff_t>(n));
  std::sort(sorted.begin(), sorted.end());
  double gap = 0;
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const double d = sorted[i] - sorted[i - 1];
    if (d > 0 && (gap == 0 || d < gap)) gap = d;
  }
  setWidth((gap > 0 ? gap : 1.0) * 0.8);
  data()->set(bars, false);
}

void THorizontalBars::draw(QCPPainter* painter) {
  if (!mKeyAxis || !mValueAxis || mKeyAxis->range().size() <= 0 || mDataContainer->isEmpty()) return;
  QCPBarsDataContainer::const_iterator begin, end;
  getVisibleDataBounds(begin, end);
  if (begin == end) return;
  // A bar thinner than a pixel is all outline: its two long edges. Edges that share a
  // pixel row all start at the base, so one line from the lowest to the highest end
  // covers them: a profile has more levels than its pane has rows.
  const bool keyVertical = mKeyAxis->orientation() == Qt::Vertical;
  QVector<QRectF> rects;
  QVector<QLineF> edges;
  double row = NAN;
  auto edge = [&](double across, double a, double b) {
    const double r = std::floor(across);
    if (r == row && !edges.isEmpty()) {
      QLineF& l = edges.back();
      if (keyVertical) {
        l.setP1(QPointF(std::min({l.x1(), a, b}), l.y1()));
        l.setP2(QPointF(std::max({l.x2(), a, b}), l.y2()));
      } else {
        l.setP1(QPointF(l.x1(), std::min({l.y1(), a, b})));
        l.setP2(QPointF(l.x2(), std::max({l.y2(), a, b})));
      }
      return;
    }
    row = r;
    edges.append(keyVertical ? QLineF(std::min(a, b), across, std::max(a, b), across)
                             : QLineF(across, std::min(a, b), across, std::max(a, b)));
  };
  for (auto it = begin; it != end; ++it) {
    const QRectF r = getBarRect(it->key, it->value).normalized();
    if ((keyVertical ? r.height() : r.width()) >= 1) {
      rects.append(r);
      row = NAN;
    } else if (keyVertical) {
      // Levels ascend up the pane: the bottom edge first, so that the next level's
      // bottom edge meets this one's top edge.
      edge(r.bottom(), r.left(), r.right());
      edge(r.top(), r.left(), r.right());
    } else {
      edge(r.left(), r.top(), r.bottom());
      edge(r.right(), r.top(), r.bottom());
    }
  }
  applyDefaultAntialiasingHint(painter);
  painter->setPen(mPen);
  painter->setBrush(mBrush);
  if (!rects.isEmpty()) painter->drawRects(rects);
  if (!edges.isEmpty()) painter->drawLines(edges);
}

}  // namespace qv
