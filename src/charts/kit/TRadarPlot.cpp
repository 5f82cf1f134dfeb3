#include "TRadarPlot.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

namespace {

// Room left around the circle for the dimension labels, as a share of the smaller side.
constexpr double LabelMargin = 0.14;

}  // namespace

TRadarPlot::TRadarPlot(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPAbstractPlottable(keyAxis, valueAxis) {
  setBrush(Qt::NoBrush);
}

void TRadarPlot::AddPoint(double value, const QString& label) { points_.push_back({value, label}); }

void TRadarPlot::MapColors(const std::function<QColor(const QColor&)>& map) {
  QPen p = pen();
  p.setColor(map(p.color()));
  setPen(p);
  circlePen_.setColor(map(circlePen_.color()));
  labelColor_ = map(labelColor_);
}

int TRadarPlot::DimensionCount() const {
  return std::max(static_cast<int>(dimensions_.size()), static_cast<int>(points_.size()));
}

QPointF TRadarPlot::Centre() const {
  const QCPAxisRect* r = keyAxis() ? keyAxis()->axisRect() : nullptr;
  return r ? QPointF(r->center()) : QPointF();
}

double TRadarPlot::Radius() const {
  const QCPAxisRect* r = keyAxis() ? keyAxis()->axisRect() : nullptr;
  if (!r) return 0;
  const double side = std::min(r->width(), r->height());
  return std::max(0.0, side / 2 - side * LabelMargin);
}

QPointF TRadarPlot::PixelOf(int dimension, double value) const {
  const int n = std::max(1, DimensionCount());
  // The first dimension points up, the others follow clockwise.
  const double angle = std::numbers::pi / 2 - 2 * std::numbers::pi * dimension / n;
  const QCPRange range = valueAxis() ? valueAxis()->range() : QCPRange(0, 1);
  const double share = range.size() > 0 ? (value - range.lower) / range.size() : 0;
  const double d = share * Radius();
  const QPointF c = Centre();
  return {c.x() + d * std::cos(angle), c.y() - d * std::sin(angle)};
}

QString TRadarPlot::DimensionLabel(int dimension) const {
  if (dimension < dimensions_.size()) return dimensions_[dimension];
  if (dimension < static_cast<int>(points_.size())) return points_[static_cast<std::size_t>(dimension)].Label;
  return {};
}

bool TRadarPlot::DrawsGrid() const {
  if (!circled_ || !mParentPlot) return false;
  for (int i = 0; i < mParentPlot->plottableCount(); ++i) {
    auto* other = qobject_cast<TRadarPlot*>(mParentPlot->plottable(i));
    if (other && other->circled_ && other->keyAxis() && keyAxis() &&
        other->keyAxis()->axisRect() == keyAxis()->axisRect())
      return other == this;
  }
  return false;
}

void TRadarPlot::DrawGrid(QCPPainter* painter) const {
  const int n = DimensionCount();
  const QCPRange range = valueAxis()->range();
  painter->setBrush(Qt::NoBrush);
  painter->setPen(circlePen_);
  const QPointF c = Centre();
  const double radius = Radius();
  if (ringStep_ > 0 && range.size() > 0)
    for (double v = range.lower + ringStep_; v <= range.upper + 1e-9; v += ringStep_) {
      const double d = (v - range.lower) / range.size() * radius;
      painter->drawEllipse(c, d, d);
    }
  for (int i = 0; i < n; ++i) painter->drawLine(c, PixelOf(i, range.upper));

  // Any circled series of the rect may ask for the ring values.
  bool ringLabels = false;
  for (int i = 0; i < mParentPlot->plottableCount(); ++i) {
    auto* other = qobject_cast<TRadarPlot*>(mParentPlot->plottable(i));
    if (other && other->keyAxis() && other->keyAxis()->axisRect() == keyAxis()->axisRect())
      ringLabels = ringLabels || (other->circled_ && other->circleLabels_);
  }
  painter->setPen(labelColor_);
  const QFontMetricsF fm(painter->font());
  if (ringLabels && ringStep_ > 0 && n > 0)
    for (double v = range.lower + ringStep_; v <= range.upper + 1e-9; v += ringStep_) {
      const QPointF at = PixelOf(0, v);
      painter->drawText(QPointF(at.x() + 2, at.y() + fm.ascent() / 2), QString::number(v));
    }
  for (int i = 0; i < n; ++i) {
    const QString text = DimensionLabel(i);
    if (text.isEmpty()) continue;
    const QPointF end = PixelOf(i, range.upper);
    const double w = fm.horizontalAdvance(text);
    // Left of the centre the text ends at the spoke, right of it starts there.
    double x = end.x() - w / 2;
    if (end.x() > c.x() + 1) x = end.x() + 4;
    if (end.x() < c.x() - 1) x = end.x() - w - 4;
    const double y = end.y() < c.y() - 1 ? end.y() - 4 : end.y() + fm.ascent() + 2;
    painter->drawText(QPointF(x, y), text);
  }
}

void TRadarPlot::draw(QCPPainter* painter) {
  if (!keyAxis() || !valueAxis()) return;
  if (DrawsGrid()) DrawGrid(painter);
  if (points_.empty()) return;
  QPolygonF polygon;
  for (std::size_t i = 0; i < points_.size(); ++i) polygon << PixelOf(static_cast<int>(i), points_[i].Value);
  applyDefaultAntialiasingHint(painter);
  painter->setPen(pen());
  painter->setBrush(Qt::NoBrush);
  if (polygon.size() > 1) painter->drawPolygon(polygon);
  if (pointSize_ > 0) {
    painter->setBrush(pen().color());
    painter->setPen(Qt::NoPen);
    for (const QPointF& p : polygon)
      painter->drawRect(QRectF(p.x() - pointSize_ / 2.0, p.y() - pointSize_ / 2.0, pointSize_, pointSize_));
  }
}

void TRadarPlot::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
  painter->setPen(pen());
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(rect.adjusted(2, 2, -2, -2));
}

double TRadarPlot::selectTest(const QPointF&, bool, QVariant*) const { return -1; }

QCPRange TRadarPlot::getKeyRange(bool& foundRange, QCP::SignDomain) const {
  foundRange = DimensionCount() > 0;
  return QCPRange(0, std::max(1, DimensionCount()));
}

QCPRange TRadarPlot::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
  foundRange = !points_.empty();
  if (points_.empty()) return {};
  double lo = points_.front().Value, hi = lo;
  for (const TPoint& p : points_) {
    lo = std::min(lo, p.Value);
    hi = std::max(hi, p.Value);
  }
  return QCPRange(lo, hi);
}

}  // namespace qv
