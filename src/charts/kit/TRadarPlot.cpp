/*
 * Lays a radar series out in the pixels of its axis rect. Centre and Radius come from the rect,
 * Angle spreads the dimensions evenly clockwise from the top, and PixelOf places a value along its
 * spoke using the value axis' range. Radius shrinks so each dimension label stays inside the rect,
 * down to a floor. draw first asks DrawsGrid whether this series is the one that paints its rect's
 * rings, spokes and labels, then paints its outline polygon and any point squares.
 */
#include "TRadarPlot.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

namespace {

// Room left around the circle for the dimension labels, as a share of the smaller side.
constexpr double LabelMargin = 0.14;
// The smallest circle, as a share of the smaller side.
constexpr double MinRadiusShare = 0.15;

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
  // Extra dimension names give spokes that have no point.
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
  // Example: a 400x300 rect gives side 300 and a starting radius of 150 - 42 = 108.
  double radius = side / 2 - side * LabelMargin;
  // A narrow rectangle takes a smaller circle: every dimension label stays whole inside.
  // A label's edges move with the radius in a straight line; each edge bounds it.
  const QRectF room(r->rect());
  const QFontMetricsF fm(LabelFont());
  for (int i = 0; i < DimensionCount(); ++i) {
    const QString text = DimensionLabel(i);
    if (text.isEmpty()) continue;
    const QRectF at0 = LabelBox(i, text, fm, 0), at1 = LabelBox(i, text, fm, 1);
    // A label edge at radius r lies at from + slope * r, found from the boxes at radius 0 and 1.
    // An edge moving toward its room edge caps r where it would reach it. Example: left edges 190
    // and 188 give slope -2, so with room.left 0 the cap is (0 - 190) / -2 = 95.
    auto bound = [&](double from, double to, double edge, bool above) {
      const double slope = to - from;
      if (above ? slope < 0 : slope > 0) radius = std::min(radius, (edge - from) / slope);
    };
    bound(at0.left(), at1.left(), room.left(), true);
    bound(at0.right(), at1.right(), room.right(), false);
    bound(at0.top(), at1.top(), room.top(), true);
    bound(at0.bottom(), at1.bottom(), room.bottom(), false);
  }
  // Smaller than this the circle would not read; its labels are then kept inside.
  return std::max(radius, side * MinRadiusShare);
}

double TRadarPlot::Angle(int dimension) const {
  const int n = std::max(1, DimensionCount());
  // The first dimension points up, the others follow clockwise.
  return std::numbers::pi / 2 - 2 * std::numbers::pi * dimension / n;
}

QPointF TRadarPlot::PixelOf(int dimension, double value) const {
  const double angle = Angle(dimension);
  const QCPRange range = valueAxis() ? valueAxis()->range() : QCPRange(0, 1);
  // share is 0 at the lower bound and 1 at the upper one. With an empty range, every point sits at
  // the centre.
  const double share = range.size() > 0 ? (value - range.lower) / range.size() : 0;
  const double d = share * Radius();
  const QPointF c = Centre();
  // y is subtracted because pixel rows grow downward.
  return {c.x() + d * std::cos(angle), c.y() - d * std::sin(angle)};
}

QFont TRadarPlot::LabelFont() const { return mParentPlot ? mParentPlot->font() : QFont(); }

QRectF TRadarPlot::LabelBox(int dimension, const QString& text, const QFontMetricsF& fm, double radius) const {
  const double angle = Angle(dimension);
  const double across = std::cos(angle), up = std::sin(angle);
  const QPointF c = Centre();
  const QPointF end(c.x() + radius * across, c.y() - radius * up);
  const double w = fm.horizontalAdvance(text);
  // Left of the centre the text ends at the spoke, right of it starts there; over an upper
  // end, under a lower one.
  constexpr double Straight = 1e-6;
  double x = end.x() - w / 2;
  // Leaves a 4 pixel gap between the spoke's end and the text.
  if (across > Straight) x = end.x() + 4;
  if (across < -Straight) x = end.x() - w - 4;
  // Over an upper end the baseline sits 4 pixels above it. Under a lower or horizontal spoke the
  // box starts 2 pixels below it.
  const double top = up > Straight ? end.y() - 4 - fm.ascent() : end.y() + 2;
  return {x, top, w, fm.height()};
}

QRectF TRadarPlot::LabelBox(int dimension) const {
  const QString text = DimensionLabel(dimension);
  if (text.isEmpty() || !valueAxis()) return {};
  const QFontMetricsF fm(LabelFont());
  QRectF box = LabelBox(dimension, text, fm, Radius());
  // Only a circle at its smallest leaves a label past the rectangle's edge: pushed inside.
  const QRectF room(keyAxis()->axisRect()->rect());
  // The max keeps the upper bound at or above the lower one, as std::clamp needs, when the box is
  // wider or taller than the rect. The box then starts at the rect's left or top edge.
  box.moveLeft(std::clamp(box.left(), room.left(), std::max(room.left(), room.right() - box.width())));
  box.moveTop(std::clamp(box.top(), room.top(), std::max(room.top(), room.bottom() - box.height())));
  return box;
}

std::vector<TRadarPlot::TRingLabel> TRadarPlot::RingLabels() const {
  std::vector<TRingLabel> labels;
  const QCPRange range = valueAxis() ? valueAxis()->range() : QCPRange();
  // No ring values are produced for a non-positive step, an empty range or no dimensions.
  if (ringStep_ <= 0 || range.size() <= 0 || DimensionCount() == 0) return labels;
  const QFontMetricsF fm(LabelFont());
  std::vector<QRectF> taken;
  // The dimension labels are reserved first, so ring values give way to them.
  for (int i = 0; i < DimensionCount(); ++i)
    if (const QRectF box = LabelBox(i); !box.isEmpty()) taken.push_back(box);
  // From the outer ring in: a small circle has rings closer than a text's height, and a
  // value that would cover another text is left to the rings labelled around it.
  const int rings = static_cast<int>(std::floor(range.size() / ringStep_ + 1e-9));
  for (int k = rings; k >= 1; --k) {
    const double v = range.lower + k * ringStep_;
    const QString text = QString::number(v);
    // Each value goes on spoke 0 (upward), 2 pixels to its right, vertically centred on the ring.
    const QPointF at = PixelOf(0, v);
    const QRectF box(at.x() + 2, at.y() - fm.ascent() / 2, fm.horizontalAdvance(text), fm.height());
    if (std::any_of(taken.begin(), taken.end(), [&](const QRectF& t) { return t.intersects(box); })) continue;
    taken.push_back(box);
    labels.push_back({text, box});
  }
  return labels;
}

QString TRadarPlot::DimensionLabel(int dimension) const {
  // Names in dimensions_ take precedence index by index; later dimensions fall back to the point
  // labels.
  if (dimension < dimensions_.size()) return dimensions_[dimension];
  if (dimension < static_cast<int>(points_.size())) return points_[static_cast<std::size_t>(dimension)].Label;
  return {};
}

bool TRadarPlot::DrawsGrid() const {
  // Only the first circled radar plottable on this axis rect, in the chart's plottable order,
  // returns true.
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
  // Spokes run out to the outer ring.
  for (int i = 0; i < n; ++i) painter->drawLine(c, PixelOf(i, range.upper));

  // Any circled series of the rect may ask for the ring values.
  bool ringLabels = false;
  for (int i = 0; i < mParentPlot->plottableCount(); ++i) {
    auto* other = qobject_cast<TRadarPlot*>(mParentPlot->plottable(i));
    if (other && other->keyAxis() && other->keyAxis()->axisRect() == keyAxis()->axisRect())
      ringLabels = ringLabels || (other->circled_ && other->circleLabels_);
  }
  painter->setPen(labelColor_);
  painter->setFont(LabelFont());
  const QFontMetricsF fm(painter->font());
  if (ringLabels)
    for (const TRingLabel& r : RingLabels()) painter->drawText(QPointF(r.Box.left(), r.Box.top() + fm.ascent()), r.Text);
  for (int i = 0; i < n; ++i) {
    const QRectF box = LabelBox(i);
    if (!box.isEmpty()) painter->drawText(QPointF(box.left(), box.top() + fm.ascent()), DimensionLabel(i));
  }
}

void TRadarPlot::draw(QCPPainter* painter) {
  if (!keyAxis() || !valueAxis()) return;
  if (DrawsGrid()) DrawGrid(painter);
  if (points_.empty()) return;
  QPolygonF polygon;
  // Points map to dimensions 0, 1, ... in insertion order.
  for (std::size_t i = 0; i < points_.size(); ++i) polygon << PixelOf(static_cast<int>(i), points_[i].Value);
  applyDefaultAntialiasingHint(painter);
  painter->setPen(pen());
  painter->setBrush(Qt::NoBrush);
  // A single point draws no polygon, only its square if one is set. drawPolygon closes the
  // outline.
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
  // The key axis is not used for drawing; the range only has to be non-empty, so it has a floor of
  // 1.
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
  // The circle's scale comes from the value axis' range, not from this range.
  return QCPRange(lo, hi);
}

}  // namespace qv
