/*
 * Draws a volume profile as filled rectangles read straight from two borrowed vectors, using only
 * as many levels as the shorter vector holds. The axis ranges come from those same levels: prices
 * from min to max on the key axis, and 0 to the largest volume on the value axis. Each bar's
 * colour depends on the band indexes set by SetBands. Hit tests always miss.
 */
#include "TProfileBars.h"

#include <algorithm>
#include <cmath>

namespace qv {

TProfileBars::TProfileBars(QCPAxis* priceAxis, QCPAxis* volumeAxis) : QCPAbstractPlottable(priceAxis, volumeAxis) {
  // Bars are filled with fillRect, so there is no outline and no antialiasing.
  setAntialiased(false);
  setPen(Qt::NoPen);
}

void TProfileBars::SetLevels(const std::vector<double>* prices, const std::vector<double>* volumes) {
  prices_ = prices;
  volumes_ = volumes;
}

void TProfileBars::SetBands(int poc, int valueAreaLow, int valueAreaHigh) {
  poc_ = poc;
  vaLow_ = valueAreaLow;
  vaHigh_ = valueAreaHigh;
}

void TProfileBars::SetColors(QColor poc, QColor valueArea, QColor outside) {
  pocColor_ = poc;
  vaColor_ = valueArea;
  outsideColor_ = outside;
}

int TProfileBars::LevelCount() const {
  if (!prices_ || !volumes_) return 0;
  return static_cast<int>(std::min(prices_->size(), volumes_->size()));
}

QColor TProfileBars::LevelColor(int level) const {
  // With the defaults vaLow_ 0 and vaHigh_ -1, every level counts as outside until SetBands is
  // called. A point of control outside the value area takes the outside colour.
  if (level < vaLow_ || level > vaHigh_) return outsideColor_;
  return level == poc_ ? pocColor_ : vaColor_;
}

void TProfileBars::ClearData() { SetLevels(nullptr, nullptr); }

// -1 means a click never selects this plottable.
double TProfileBars::selectTest(const QPointF&, bool, QVariant*) const { return -1; }

QCPRange TProfileBars::getKeyRange(bool& foundRange, QCP::SignDomain) const {
  const int n = LevelCount();
  foundRange = n > 0;
  if (!foundRange) return {};
  const auto [lo, hi] = std::minmax_element(prices_->begin(), prices_->begin() + n);
  return {*lo, *hi};
}

QCPRange TProfileBars::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
  const int n = LevelCount();
  foundRange = n > 0;
  if (!foundRange) return {};
  // The range starts at 0 so every bar grows from zero, even when all volumes are large.
  return {0, *std::max_element(volumes_->begin(), volumes_->begin() + n)};
}

void TProfileBars::draw(QCPPainter* painter) {
  QCPAxis* priceAxis = mKeyAxis.data();
  QCPAxis* volumeAxis = mValueAxis.data();
  const int n = LevelCount();
  if (!priceAxis || !volumeAxis || n == 0) return;
  const double* p = prices_->data();
  const double* v = volumes_->data();
  // A level's share of the axis, as if the levels filled it evenly.
  const QCPRange r = priceAxis->range();
  const double span = std::abs(priceAxis->coordToPixel(r.upper) - priceAxis->coordToPixel(r.lower));
  // Example: a 300 pixel span with 100 levels at 25% gives 0.75, which is raised to the 1 pixel
  // minimum.
  const double thickness = std::max(1.0, span / n * widthPercent_ / 100.0);
  const double x0 = volumeAxis->coordToPixel(0);
  const QRect clip = clipRect();
  for (int j = 0; j < n; ++j) {
    const double y = priceAxis->coordToPixel(p[j]);
    // Skips bars whose band lies wholly outside the clip, allowing one thickness of margin.
    if (y < clip.top() - thickness || y > clip.bottom() + thickness) continue;
    const double x1 = volumeAxis->coordToPixel(v[j]);
    // min and abs keep the rectangle valid when x1 falls left of x0, for example on a reversed
    // volume axis.
    painter->fillRect(QRectF(QPointF(std::min(x0, x1), y - thickness / 2), QSizeF(std::abs(x1 - x0), thickness)),
                      LevelColor(j));
  }
}

void TProfileBars::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
  painter->fillRect(rect, vaColor_);
}

}  // namespace qv
