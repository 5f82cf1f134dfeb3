/*
 * Draws a QCustomPlot plottable straight from an outside double or int64 vector held in a variant,
 * with point i at key i. draw cuts the key window to the indexes in view plus one on each side and
 * hands the typed vector to DrawArray. DrawArray either draws one impulse stroke per pixel column,
 * or reduces each pixel column to its first, lowest, highest and last point and joins consecutive
 * same-colour points into polylines. getKeyRange and getValueRange answer QCustomPlot's rescaling
 * from the same [first_, Count()) window through MinMax. Colours come from ColourAt, which falls
 * back to the pen's colour.
 */
#include "TArrayLine.h"

#include <algorithm>
#include <cmath>

namespace qv {

TArrayLine::TArrayLine(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPAbstractPlottable(keyAxis, valueAxis) {
  setBrush(Qt::NoBrush);
}

int TArrayLine::Size() const {
  // An empty variant and a null pointer both count as an empty array.
  return std::visit(
      [](auto v) -> int {
        if constexpr (std::is_same_v<decltype(v), std::monostate>)
          return 0;
        else
          return v ? static_cast<int>(v->size()) : 0;
      },
      values_);
}

// count_ is kept as set, and each read clamps it to 0..Size(), so a count larger than the array
// shows only what the array holds.
int TArrayLine::Count() const { return std::clamp(count_, 0, Size()); }

double TArrayLine::Value(int i) const {
  if (i < 0 || i >= Size()) return 0;
  return std::visit(
      [i](auto v) -> double {
        if constexpr (std::is_same_v<decltype(v), std::monostate>)
          return 0;
        else
          return static_cast<double>((*v)[static_cast<std::size_t>(i)]);
      },
      values_);
}

bool TArrayLine::MinMax(int from, int to, double& lo, double& hi) const {
  from = std::max(from, 0);
  // Bounds are clamped to the array, so a request for -5..1000 on 10 values scans 0..9.
  to = std::min(to, Size() - 1);
  if (from > to) return false;
  std::visit(
      [&](auto v) {
        if constexpr (!std::is_same_v<decltype(v), std::monostate>) {
          double l = static_cast<double>((*v)[static_cast<std::size_t>(from)]), h = l;
          for (int i = from + 1; i <= to; ++i) {
            const double x = static_cast<double>((*v)[static_cast<std::size_t>(i)]);
            l = std::min(l, x);
            h = std::max(h, x);
          }
          lo = l;
          hi = h;
        }
      },
      values_);
  return true;
}

std::uint32_t TArrayLine::ColourAt(int i) const {
  // The pen's colour is used when single colour is on, when no colours are set, or when the colour
  // array is shorter than point i.
  if (singleColour_ || !colours_ || i < 0 || i >= static_cast<int>(colours_->size())) {
    return BgrValue(mPen.color());
  }
  return (*colours_)[static_cast<std::size_t>(i)];
}

// Returning -1 makes a click never hit the line, so it cannot be selected.
double TArrayLine::selectTest(const QPointF&, bool, QVariant*) const { return -1; }

QCPRange TArrayLine::getKeyRange(bool& foundRange, QCP::SignDomain) const {
  // The key range is the index span first_..Count()-1; with first_ 0 and Count() 100 it is 0..99.
  foundRange = Count() > first_;
  return foundRange ? QCPRange(first_, Count() - 1) : QCPRange();
}

QCPRange TArrayLine::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange& inKeyRange) const {
  int from = first_, to = Count() - 1;
  // A default QCPRange means no key restriction; otherwise the bounds round inward to whole
  // indexes, so 2.4..7.6 scans points 3..7.
  if (inKeyRange != QCPRange()) {
    from = std::max(from, static_cast<int>(std::ceil(inKeyRange.lower)));
    to = std::min(to, static_cast<int>(std::floor(inKeyRange.upper)));
  }
  foundRange = from <= to;
  if (!foundRange) return {};
  double lo = 0, hi = 0;
  MinMax(from, to, lo, hi);
  return QCPRange(lo, hi);
}

void TArrayLine::draw(QCPPainter* painter) {
  QCPAxis* key = mKeyAxis.data();
  if (!key || !mValueAxis) return;
  const int n = Count();
  if (n <= first_) return;
  // One point beyond each edge, so that the lines reach the border.
  const int from = std::max(first_, static_cast<int>(std::floor(key->range().lower)) - 1);
  // A window of 10.3..20.7 gives from 9 and to 22, each clamped to the shown points.
  const int to = std::min(n - 1, static_cast<int>(std::ceil(key->range().upper)) + 1);
  if (from > to) return;
  std::visit(
      [&](auto v) {
        if constexpr (!std::is_same_v<decltype(v), std::monostate>)
          if (v) DrawArray(painter, *v, from, to);
      },
      values_);
}

// Points that fall in one pixel column become one vertical stroke (first, lowest,
// highest, last value); runs of one colour become one polyline.
template <class T>
void TArrayLine::DrawArray(QCPPainter* painter, const std::vector<T>& v, int from, int to) {
  QCPAxis* key = mKeyAxis.data();
  QCPAxis* value = mValueAxis.data();
  const bool vertical = key->orientation() == Qt::Vertical;
  // Linear axes map by one multiply-add; a logarithmic one asks the axis.
  const bool linear = key->scaleType() == QCPAxis::stLinear && value->scaleType() == QCPAxis::stLinear;
  // These are the pixel of index 0 and the pixel step per index: with coordToPixel(0) 50 and
  // coordToPixel(1) 52, point 10 lands at 70.
  const double k0 = key->coordToPixel(0), kStep = key->coordToPixel(1) - k0;
  const double v0 = value->coordToPixel(0), vStep = value->coordToPixel(1) - v0;
  auto pixel = [&](int i) {
    const double x = static_cast<double>(v[static_cast<std::size_t>(i)]);
    const double k = linear ? k0 + kStep * i : key->coordToPixel(i);
    const double y = linear ? v0 + vStep * x : value->coordToPixel(x);
    return vertical ? QPointF(y, k) : QPointF(k, y);
  };
  QPen pen = mPen;
  painter->setBrush(Qt::NoBrush);
  if (impulses_) {
    // One stroke per pixel column, as high as the column's largest value.
    painter->setPen(pen);
    // Strokes start at the pixel of value 0, so negative values grow the other way.
    const double base = value->coordToPixel(0);
    QVector<QLineF> strokes;
    double column = NAN, top = 0;
    for (int i = from; i <= to; ++i) {
      const QPointF p = pixel(i);
      const double c = std::floor(vertical ? p.y() : p.x());
      const double y = vertical ? p.x() : p.y();
      // A new pixel column starts a stroke; within a column the stroke's end moves only when a
      // later value lies farther from the base, so each column shows its largest magnitude.
      if (c != column) {
        column = c;
        top = y;
        strokes.append(vertical ? QLineF(base, p.y(), y, p.y()) : QLineF(p.x(), base, p.x(), y));
      } else if (std::fabs(y - base) > std::fabs(top - base)) {
        top = y;
        if (vertical)
          strokes.back().setP2(QPointF(y, strokes.back().y2()));
        else
          strokes.back().setP2(QPointF(strokes.back().x2(), y));
      }
    }
    painter->drawLines(strokes);
    return;
  }
  QVector<QPointF> run;
  std::uint32_t runColour = ColourAt(from);
  auto flush = [&] {
    // Apart from polylines, only a window of one index is drawn, as a dot.
    if (run.size() >= 2) {
      pen.setColor(BgrColour(runColour));
      painter->setPen(pen);
      painter->drawPolyline(run.constData(), static_cast<int>(run.size()));
    } else if (run.size() == 1 && to == from) {
      pen.setColor(BgrColour(runColour));
      painter->setPen(pen);
      painter->drawPoint(run.front());
    }
  };
  auto add = [&](QPointF p, std::uint32_t colour) {
    // On a colour change the old run is drawn and the new one restarts at its final point, so the
    // line stays joined and the segment into the new point takes the new colour.
    if (colour != runColour && !run.isEmpty()) {
      const QPointF last = run.back();
      flush();
      run.clear();
      run.push_back(last);  // the new colour starts where the old one ended
    }
    runColour = colour;
    run.push_back(p);
  };
  QPointF first = pixel(from);
  double column = std::floor(vertical ? first.y() : first.x());
  double lo = vertical ? first.x() : first.y(), hi = lo;
  QPointF last = first;
  int lastIndex = from;  // the column's colour is its last point's, looked up once
  add(first, ColourAt(from));
  auto closeColumn = [&] {
    // Inside a column: the extremes, then where the column ends.
    const std::uint32_t colour = ColourAt(lastIndex);
    // Equal extremes mean the column's points share one pixel row, so only the column's end is
    // added.
    if (lo != hi) {
      auto at = [&](double y) { return vertical ? QPointF(y, last.y()) : QPointF(last.x(), y); };
      add(at(lo), colour);
      add(at(hi), colour);
    }
    add(last, colour);
  };
  // This path runs only for a linear, horizontal key axis whose pixels grow with the index; every
  // other case takes the general loop below.
  if (linear && !vertical && kStep > 0) {
    // The usual case: many points per pixel column. Each column's index range comes
    // from the key mapping, its extremes from one pass over the values; the points
    // added are those of the general loop below.
    auto column = [&](int i) { return std::floor(k0 + kStep * i); };
    auto y = [&](double x) { return v0 + vStep * x; };
    int i = from;
    while (i <= to) {
      const double c = column(i);
      // j first estimates the column's last index: with k0 0, kStep 0.25 and c 0, ceil(4) - 1
      // gives 3, so points 0..3 share column 0. The two loops below correct the estimate for
      // rounding.
      int j = static_cast<int>(std::clamp(std::ceil((c + 1 - k0) / kStep) - 1, double(i), double(to)));
      while (j < to && column(j + 1) == c) ++j;
      while (j > i && column(j) != c) --j;
      // The column's first point opens it; for i == from it was already added before the loop.
      if (i > from) add(QPointF(k0 + kStep * i, y(static_cast<double>(v[static_cast<std::size_t>(i)]))), ColourAt(i));
      // A column of one point adds nothing more; with several, the extremes come from a scan that
      // includes the first point, and closeColumn adds them and the last point.
      if (j > i) {
        double mn = static_cast<double>(v[static_cast<std::size_t>(i)]), mx = mn;
        for (int k = i + 1; k <= j; ++k) {
          const double x = static_cast<double>(v[static_cast<std::size_t>(k)]);
          mn = x < mn ? x : mn;
          mx = x > mx ? x : mx;
        }
        const double ya = y(mn), yb = y(mx);
        lo = std::min(ya, yb);
        hi = std::max(ya, yb);
        last = QPointF(k0 + kStep * j, y(static_cast<double>(v[static_cast<std::size_t>(j)])));
        lastIndex = j;
        closeColumn();
      }
      i = j + 1;
    }
    flush();
    return;
  }
  // open is true once the current column holds a second point, the only case that needs
  // closeColumn.
  bool open = false;
  for (int i = from + 1; i <= to; ++i) {
    const QPointF p = pixel(i);
    const double c = std::floor(vertical ? p.y() : p.x());
    const double y = vertical ? p.x() : p.y();
    if (c == column) {
      lo = std::min(lo, y);
      hi = std::max(hi, y);
      last = p;
      lastIndex = i;
      open = true;
      continue;
    }
    // The previous column is finished before the new one's first point is added, so points reach
    // the runs in drawing order.
    if (open) closeColumn();
    column = c;
    lo = hi = y;
    last = p;
    lastIndex = i;
    add(p, ColourAt(i));
    open = false;
  }
  if (open) closeColumn();
  flush();
}

void TArrayLine::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
  // The icon is a horizontal stroke across the middle in the pen, whatever the per-point colours.
  painter->setPen(mPen);
  painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}

}  // namespace qv
