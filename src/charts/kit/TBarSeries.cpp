/*
 * Draws bar-indexed series for QCustomPlot straight from arrays owned elsewhere: candles from
 * open, high, low and close vectors, and a line or point set from one value vector with a lag and
 * null points. It also labels the bar axis from bar times. Each draw finds the visible bars plus
 * one on each side and the linear pixel mapping through VisibleBarPixels. It then takes a per-bar
 * path or, when bars are narrower than a pixel, a per-pixel-column path. Candles are batched per
 * colour pass, rising before falling, while lines go through TColourRuns, and both series answer
 * range queries through BarValueRange over their MinMax.
 */
#include "TBarSeries.h"

#include <QFontMetricsF>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "TArrayLine.h"
#include "TNumberTicker.h"

namespace qv {

namespace {

// The bar indexes of the key axis' window, one beyond each edge.
bool VisibleBars(const QCPAxis* key, int first, int count, int& from, int& to) {
  // With first 0, count 50 and a window of 10.3..20.7 this gives bars 9..22; a window wholly past
  // the data leaves from above to, and nothing is drawn.
  from = std::max(first, static_cast<int>(std::floor(key->range().lower)) - 1);
  to = std::min(count - 1, static_cast<int>(std::ceil(key->range().upper)) + 1);
  return from <= to;
}

// The lowest and highest value of the bars from first on inside a key range (all of them
// for an empty range).
template <class Series>
QCPRange BarValueRange(const Series& s, int first, int count, const QCPRange& inKeyRange, bool& foundRange) {
  int from = first, to = count - 1;
  if (inKeyRange != QCPRange()) {
    // Bounds round inward to whole bars, so 2.4..7.6 covers bars 3..7.
    from = std::max(from, static_cast<int>(std::ceil(inKeyRange.lower)));
    to = std::min(to, static_cast<int>(std::floor(inKeyRange.upper)));
  }
  double lo = 0, hi = 0;
  // The series' MinMax does its own clamping and null handling, and its result decides foundRange.
  foundRange = s.MinMax(from, to, lo, hi);
  return foundRange ? QCPRange(lo, hi) : QCPRange();
}

// Pixels of bar index and value, linear on both axes, and the bars worth drawing.
struct TBarPixels {
  int From = 0, To = 0;
  double K0 = 0, KStep = 0, V0 = 0, VStep = 0;
};

// More bars than pixel columns: the bars are drawn per pixel column.
constexpr double DenseStep = 1.0;

// The pixel rows a column's bars cover.
struct TPixelExtent {
  // Starting with Lo above Hi marks the extent empty until the first Add, which Any() reports.
  double Lo = 1e300, Hi = -1e300;
  void Add(double a, double b) {
    Lo = std::min({Lo, a, b});
    Hi = std::max({Hi, a, b});
  }
  bool Any() const { return Lo <= Hi; }
};

// Points of one colour in a row become one polyline; the segment into a point takes the
// point's colour.
class TColourRuns {
 public:
  TColourRuns(QCPPainter* painter, QPen pen) : painter_(painter), pen_(std::move(pen)) {}
  void Add(QPointF p, std::uint32_t colour) {
    // On a colour change the run so far is drawn and the new one restarts at its last point, so
    // the line stays joined while the segment into the new point takes the new colour.
    if (!run_.isEmpty() && colour != colour_) {
      const QPointF last = run_.back();
      Flush();
      run_.append(last);
    }
    colour_ = colour;
    run_.append(p);
  }
  void Flush() {
    // Fewer than two points draw nothing, so a lone point between nulls leaves no line; the run is
    // emptied either way.
    if (run_.size() >= 2) {
      pen_.setColor(BgrColour(colour_));
      painter_->setPen(pen_);
      painter_->drawPolyline(run_.constData(), static_cast<int>(run_.size()));
    }
    run_.clear();
  }

 private:
  QCPPainter* painter_;
  QPen pen_;
  QVector<QPointF> run_;
  std::uint32_t colour_ = 0;
};

bool VisibleBarPixels(const QCPAxis* key, const QCPAxis* value, int first, int count, TBarPixels& px) {
  if (!key || !value) return false;
  if (!VisibleBars(key, first, count, px.From, px.To)) return false;
  // The mapping treats both axes as linear: a bar's pixel is K0 + KStep * index and a value's is
  // V0 + VStep * value.
  px.K0 = key->coordToPixel(0);
  px.KStep = key->coordToPixel(1) - px.K0;
  px.V0 = value->coordToPixel(0);
  px.VStep = value->coordToPixel(1) - px.V0;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- candles

TArrayCandles::TArrayCandles(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPAbstractPlottable(keyAxis, valueAxis) {
  setBrush(Qt::NoBrush);
}

void TArrayCandles::SetArrays(const std::vector<double>* open, const std::vector<double>* high,
                              const std::vector<double>* low, const std::vector<double>* close) {
  open_ = open;
  high_ = high;
  low_ = low;
  close_ = close;
}

void TArrayCandles::SetSecondSet(const std::vector<double>* open, const std::vector<double>* high,
                                 const std::vector<double>* low, const std::vector<double>* close) {
  open2_ = open;
  high2_ = high;
  low2_ = low;
  close2_ = close;
}

int TArrayCandles::Count() const {
  if (!open_ || !high_ || !low_ || !close_) return 0;
  // The count is bounded by the shortest of the four arrays, so arrays of 100, 100, 99 and 100
  // show at most 99 candles.
  const std::size_t n = std::min({open_->size(), high_->size(), low_->size(), close_->size()});
  return std::clamp(count_, 0, static_cast<int>(n));
}

bool TArrayCandles::MinMax(int from, int to, double& lo, double& hi) const {
  from = std::max(from, 0);
  // Low and High read the second set where it applies, so the range follows the prices that are
  // drawn.
  to = std::min(to, Count() - 1);
  if (from > to) return false;
  lo = Low(from);
  hi = High(from);
  for (int i = from + 1; i <= to; ++i) {
    lo = std::min(lo, Low(i));
    hi = std::max(hi, High(i));
  }
  return true;
}

std::uint32_t TArrayCandles::ColourAt(int i) const {
  // An override comes first, then the single series colour, then the candle's direction.
  if (HasCandleColour(i)) return static_cast<std::uint32_t>(overrides_[static_cast<std::size_t>(i)]);
  if (!byDirection_) return seriesColour_;
  return Down(i) ? down_ : up_;
}

void TArrayCandles::SetCandleColour(int i, std::uint32_t c) {
  if (i < 0) return;
  // Growing fills the gap with -1, meaning no override; a 32-bit colour stays non-negative in an
  // int64 slot, so HasCandleColour can tell the two apart.
  if (static_cast<std::size_t>(i) >= overrides_.size()) overrides_.resize(static_cast<std::size_t>(i) + 1, -1);
  overrides_[static_cast<std::size_t>(i)] = c;
}

bool TArrayCandles::HasCandleColour(int i) const {
  return i >= 0 && static_cast<std::size_t>(i) < overrides_.size() && overrides_[static_cast<std::size_t>(i)] >= 0;
}

double TArrayCandles::selectTest(const QPointF&, bool, QVariant*) const { return -1; }

QCPRange TArrayCandles::getKeyRange(bool& foundRange, QCP::SignDomain) const {
  foundRange = Count() > 0;
  // Candles always start at bar 0, unlike TBarLine, which starts at its first point.
  return foundRange ? QCPRange(0, Count() - 1) : QCPRange();
}

QCPRange TArrayCandles::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange& inKeyRange) const {
  return BarValueRange(*this, 0, Count(), inKeyRange, foundRange);
}

std::optional<QColor> TArrayCandles::OwnColour() const { return BgrColour(byDirection_ ? up_ : seriesColour_); }

// The editor writes the same colour OwnColour reads: the rising colour while candles are coloured
// by direction.
void TArrayCandles::SetOwnColour(const QColor& c) { (byDirection_ ? up_ : seriesColour_) = BgrValue(c); }

void TArrayCandles::draw(QCPPainter* painter) {
  TBarPixels px;
  if (!VisibleBarPixels(mKeyAxis.data(), mValueAxis.data(), 0, Count(), px)) return;
  const int from = px.From, to = px.To;
  const double k0 = px.K0, kStep = px.KStep, v0 = px.V0, vStep = px.VStep;
  auto y = [&](double v) { return v0 + vStep * v; };
  const double half = width_ / 2.0;
  QPen pen;
  pen.setCosmetic(true);
  if (smallDots_) pen.setStyle(Qt::DotLine);
  // Antialiasing is off for the whole draw, so lines and rectangles are drawn without blending.
  painter->setAntialiasing(false);
  // Line style ignores direction and overrides: one polyline of the closes in the series colour.
  if (style_ == TCandleStyle::Line) {
    QVector<QPointF> line;
    line.reserve(to - from + 1);
    for (int i = from; i <= to; ++i) line.append(QPointF(k0 + kStep * i, y(Close(i))));
    pen.setColor(BgrColour(seriesColour_));
    painter->setPen(pen);
    painter->drawPolyline(line.constData(), static_cast<int>(line.size()));
    return;
  }
  // Bars narrower than a pixel go to DrawColumns; a reversed key axis, with negative kStep, takes
  // the per-candle path.
  if (kStep > 0 && kStep < DenseStep) {
    DrawColumns(painter, from, to, k0, kStep, v0, vStep);
    return;
  }
  // Candles of one colour go in one batch of lines and one of rectangles.
  for (const bool down : {false, true}) {
    // Without direction colouring a single pass in the series colour draws every candle.
    if (!byDirection_ && down) break;
    const std::uint32_t colour = byDirection_ ? (down ? down_ : up_) : seriesColour_;
    QVector<QLineF> lines;
    QVector<QRectF> bodies;
    for (int i = from; i <= to; ++i) {
      const double o = Open(i), c = Close(i);
      if (byDirection_ && Down(i) != down) continue;
      const double x = k0 + kStep * i;
      const double yo = y(o), yc = y(c);
      switch (style_) {
        case TCandleStyle::CandleStick:
          lines.append(QLineF(x, y(High(i)), x, y(Low(i))));
          // Bodies are at least one pixel tall, so a candle whose open equals its close still
          // shows.
          bodies.append(QRectF(x - half, std::min(yo, yc), width_, std::max(std::fabs(yc - yo), 1.0)));
          break;
        case TCandleStyle::CandleBar:
          lines.append(QLineF(x, y(High(i)), x, y(Low(i))));
          if (ticks_) {
            // The open tick points left of the wick, and the close tick points right.
            lines.append(QLineF(x - half, yo, x, yo));
            lines.append(QLineF(x, yc, x + half, yc));
          }
          break;
        case TCandleStyle::OpenClose:
          bodies.append(QRectF(x - half, std::min(yo, yc), width_, std::max(std::fabs(yc - yo), 1.0)));
          break;
        case TCandleStyle::Line:
          break;
      }
    }
    pen.setColor(BgrColour(colour));
    painter->setPen(pen);
    // The brush fills bodies in the same colour as their outline.
    painter->setBrush(BgrColour(colour));
    if (!lines.isEmpty()) painter->drawLines(lines);
    if (!bodies.isEmpty()) painter->drawRects(bodies);
  }
  painter->setBrush(Qt::NoBrush);
}

void TArrayCandles::DrawColumns(QCPPainter* painter, int from, int to, double k0, double kStep, double v0,
                                double vStep) {
  auto y = [&](double v) { return v0 + vStep * v; };
  const double half = width_ / 2.0;
  // Wicks are left out for OpenClose and bodies for CandleBar, and CandleBar's open and close
  // ticks do not appear at this density.
  const bool wicks = style_ != TCandleStyle::OpenClose, bodies = style_ != TCandleStyle::CandleBar;
  QPen pen;
  pen.setCosmetic(true);
  if (smallDots_) pen.setStyle(Qt::DotLine);
  for (const bool down : {false, true}) {
    if (!byDirection_ && down) break;
    const std::uint32_t colour = byDirection_ ? (down ? down_ : up_) : seriesColour_;
    QVector<QLineF> lines;
    QVector<QRectF> rects;
    TPixelExtent wick, body;
    // A column's x is the pixel of its first bar, and its wick and body are drawn there.
    double column = std::floor(k0 + kStep * from), x = k0 + kStep * from;
    auto close = [&] {
      if (wick.Any()) lines.append(QLineF(x, wick.Lo, x, wick.Hi));
      if (body.Any()) rects.append(QRectF(x - half, body.Lo, width_, std::max(body.Hi - body.Lo, 1.0)));
      // Reset extents are empty, so a column with no candle of this pass adds nothing.
      wick = body = {};
    };
    for (int i = from; i <= to; ++i) {
      const double k = k0 + kStep * i;
      // The column check runs before the direction filter, so columns end at the same bars in both
      // passes even when one holds no candle of this direction.
      if (std::floor(k) != column) {
        close();
        column = std::floor(k);
        x = k;
      }
      if (byDirection_ && Down(i) != down) continue;
      if (wicks) wick.Add(y(High(i)), y(Low(i)));
      if (bodies) body.Add(y(Open(i)), y(Close(i)));
    }
    close();
    pen.setColor(BgrColour(colour));
    painter->setPen(pen);
    painter->setBrush(BgrColour(colour));
    if (!lines.isEmpty()) painter->drawLines(lines);
    if (!rects.isEmpty()) painter->drawRects(rects);
  }
  painter->setBrush(Qt::NoBrush);
}

void TArrayCandles::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
  // The icon is a body in the rising colour, a third of the rect wide and inset 2 pixels at top
  // and bottom.
  painter->setPen(BgrColour(up_));
  painter->setBrush(BgrColour(up_));
  painter->drawRect(rect.adjusted(rect.width() / 3, 2, -rect.width() / 3, -2));
}

// ---------------------------------------------------------------- lines and points

TBarLine::TBarLine(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPAbstractPlottable(keyAxis, valueAxis) {
  setBrush(Qt::NoBrush);
}

bool TBarLine::IsNull(int i) const {
  // With lag 2, point 1 reads index -1 and is null, while point 5 reads values[3].
  if (!HasPoint(i) || i < nullBefore_) return true;
  const int s = Source(i);
  if (s < 0 || s >= Size()) return true;
  // A stored 0 counts as missing only with ZeroIsNull.
  return zeroIsNull_ && (*values_)[static_cast<std::size_t>(s)] == 0;
}

double TBarLine::Y(int i) const {
  const int s = Source(i);
  // Y ignores NullBefore and ZeroIsNull; the drawing code checks IsNull before it reads a point.
  if (!HasPoint(i) || s < 0 || s >= Size()) return 0;
  return (*values_)[static_cast<std::size_t>(s)];
}

bool TBarLine::MinMax(int from, int to, double& lo, double& hi) const {
  from = std::max(from, first_);
  // The span is cut to the points the series holds and nulls are skipped, so lo and hi start at
  // the first non-null point.
  to = std::min(to, count_ - 1);
  bool found = false;
  for (int i = from; i <= to; ++i) {
    if (IsNull(i)) continue;
    const double v = (*values_)[static_cast<std::size_t>(Source(i))];
    if (!found) {
      lo = hi = v;
      found = true;
    } else {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  return found;
}

std::uint32_t TBarLine::ColourAt(int i) const {
  if (!riseFall_) return colour_;
  const int s = Source(i);
  // The first value has nothing before it: never a read before the array.
  if (s < 1 || s >= Size()) return fall_;
  // Only a strict rise counts: values 5 then 5 give fall.
  return (*values_)[static_cast<std::size_t>(s)] > (*values_)[static_cast<std::size_t>(s - 1)] ? rise_ : fall_;
}

std::optional<QColor> TBarLine::OwnColour() const { return BgrColour(colour_); }

void TBarLine::SetOwnColour(const QColor& c) { colour_ = BgrValue(c); }

double TBarLine::selectTest(const QPointF&, bool, QVariant*) const { return -1; }

QCPRange TBarLine::getKeyRange(bool& foundRange, QCP::SignDomain) const {
  // First 20 and count 100 give a key range of 20..99.
  foundRange = count_ > first_;
  return foundRange ? QCPRange(first_, count_ - 1) : QCPRange();
}

QCPRange TBarLine::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange& inKeyRange) const {
  return BarValueRange(*this, first_, count_, inKeyRange, foundRange);
}

void TBarLine::draw(QCPPainter* painter) {
  TBarPixels px;
  if (!VisibleBarPixels(mKeyAxis.data(), mValueAxis.data(), first_, count_, px)) return;
  const int from = px.From, to = px.To;
  const double k0 = px.K0, kStep = px.KStep, v0 = px.V0, vStep = px.VStep;
  auto at = [&](int i) { return QPointF(k0 + kStep * i, v0 + vStep * Y(i)); };
  QPen pen = mPen;
  pen.setCosmetic(true);
  if (dotted_) pen.setStyle(Qt::DotLine);
  painter->setBrush(Qt::NoBrush);
  // Bars are dense when they lie less than a pixel apart; 2000 bars over 500 pixels give kStep
  // 0.25.
  const bool dense = kStep > 0 && kStep < DenseStep;
  if (look_ == Look::Points) {
    const double r = pointSize_ / 2.0;
    // Points are always outlined solid, so the dotted setting affects only lines.
    pen.setStyle(Qt::SolidLine);
    // INT_MIN places lastPixel off any real pixel, so the first point is never skipped.
    QPoint lastPixel(INT_MIN, INT_MIN);
    std::uint32_t lastColour = 0;
    QRectF lastMark;
    const QFontMetricsF metrics(painter->font());
    for (int i = from; i <= to; ++i) {
      if (IsNull(i)) continue;
      const std::uint32_t colour = ColourAt(i);
      const QPointF p = at(i);
      // Many bars to a pixel: a point on the pixel of the one before, in its colour,
      // adds nothing.
      if (dense && p.toPoint() == lastPixel && colour == lastColour) continue;
      lastPixel = p.toPoint();
      lastColour = colour;
      pen.setColor(BgrColour(colour));
      painter->setPen(pen);
      painter->drawEllipse(p, r, r);
      if (!marks_) continue;
      const QString text = TNumberTicker::Format(Y(i), 4);
      // Marks sit up and to the right of the point, 2 pixels clear of its radius.
      const QPointF textAt = p + QPointF(r + 2, -r - 2);
      // The box spans the text from its ascent above the baseline, where drawText puts it.
      const QRectF box(textAt.x(), textAt.y() - metrics.ascent(), metrics.horizontalAdvance(text), metrics.height());
      if (dense && box.intersects(lastMark)) continue;  // it would cover the mark before
      lastMark = box;
      painter->drawText(textAt, text);
    }
    return;
  }
  if (dense) {
    DrawLineColumns(painter, pen, from, to, k0, kStep, v0, vStep);
    return;
  }
  // Runs of one colour without nulls become one polyline.
  TColourRuns runs(painter, pen);
  for (int i = from; i <= to; ++i) {
    // A null draws the run so far and starts a new one, leaving a gap in the line.
    if (IsNull(i))
      runs.Flush();
    else
      runs.Add(at(i), ColourAt(i));
  }
  runs.Flush();
}

void TBarLine::DrawLineColumns(QCPPainter* painter, QPen pen, int from, int to, double k0, double kStep, double v0,
                               double vStep) {
  TColourRuns runs(painter, std::move(pen));
  auto add = [&](QPointF p, std::uint32_t colour) { runs.Add(p, colour); };
  // The column open now: its extremes and its last point.
  bool open = false, many = false;
  double column = 0, lo = 0, hi = 0;
  QPointF last;
  int lastIndex = from;
  auto closeColumn = [&] {
    // A column with one point was already added when it opened; only a column with several adds
    // its lowest, highest and last point, all at the last point's x.
    if (open && many) {
      const std::uint32_t colour = ColourAt(lastIndex);
      add(QPointF(last.x(), lo), colour);
      add(QPointF(last.x(), hi), colour);
      add(last, colour);
    }
    open = many = false;
  };
  for (int i = from; i <= to; ++i) {
    // A null ends both the column and the run, so no segment crosses the gap.
    if (IsNull(i)) {
      closeColumn();
      runs.Flush();
      continue;
    }
    const QPointF p(k0 + kStep * i, v0 + vStep * Y(i));
    // Columns are whole key pixels, so points at x 10.2 and 10.9 share column 10.
    const double c = std::floor(p.x());
    if (open && c == column) {
      lo = std::min(lo, p.y());
      hi = std::max(hi, p.y());
      last = p;
      lastIndex = i;
      many = true;
      continue;
    }
    closeColumn();
    open = true;
    column = c;
    lo = hi = p.y();
    last = p;
    lastIndex = i;
    add(p, ColourAt(i));
  }
  closeColumn();
  runs.Flush();
}

void TBarLine::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
  // The icon uses the line's own colour, not the rise and fall colours.
  painter->setPen(BgrColour(colour_));
  painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}

// ---------------------------------------------------------------- bar-time labels

QString TBarTimeTicker::Label(double tick) const {
  if (!times_ || !format_) return {};
  const double r = std::round(tick);
  // Only ticks within 1e-9 of a whole bar inside the times array get a label, so ticks at 3.5 or
  // -1 stay blank.
  if (std::fabs(tick - r) > 1e-9 || r < 0 || r >= static_cast<double>(times_->size())) return {};
  return QString::fromStdString(format_((*times_)[static_cast<std::size_t>(r)]));
}

double TBarTimeTicker::getTickStep(const QCPRange& range) {
  // QCustomPlot's step is rounded and held at 1 or more, so 0.4 becomes 1 and 2.6 becomes 3, which
  // keeps every tick on a whole bar.
  return std::max(1.0, std::round(QCPAxisTicker::getTickStep(range)));
}

QString TBarTimeTicker::getTickLabel(double tick, const QLocale&, QChar, int) { return Label(tick); }

}  // namespace qv
