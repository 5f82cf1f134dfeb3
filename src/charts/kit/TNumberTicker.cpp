/*
 * Formats numbers with thousands commas and at most a set count of decimals, trailing zeros
 * dropped, and supplies tickers whose steps grow until their labels fit along the axis.
 * TNumberTicker rounds the default step to its decimals, and Apart doubles it until each label has
 * its pixel room. TTickSizeTicker rounds to a fixed tick size instead. TApartTextTicker drops any
 * text tick that would overlap the last one kept. Metrics caches the font metrics per font.
 */
#include "TNumberTicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qv {

QString TNumberTicker::Format(double value, int maxDecimals) {
  // NaN and infinities give an empty label.
  if (!std::isfinite(value)) return {};
  char buf[64];
  // Formatted from the absolute value so grouping sees only digits; the sign goes back at the end.
  // For example, -1234.500 with 3 decimals splits into 1234 and 5, then becomes -1,234.5.
  std::snprintf(buf, sizeof buf, "%.*f", maxDecimals, std::fabs(value));
  std::string text(buf);
  std::string decimals;
  if (const auto dot = text.find('.'); dot != std::string::npos) {
    decimals = text.substr(dot + 1);
    text.resize(dot);
    while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
  }
  std::string grouped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A comma goes before each digit that leaves a multiple of three digits to its right, so
    // 1234567 gives 1,234,567.
    if (i > 0 && (text.size() - i) % 3 == 0) grouped += ',';
    grouped += text[i];
  }
  // A negative that rounds to zero, such as -0.00001 at 4 decimals, prints 0 without a sign.
  const bool zero = grouped == "0" && decimals.empty();
  std::string out = (value < 0 && !zero ? "-" : "") + grouped;
  if (!decimals.empty()) out += "." + decimals;
  return QString::fromStdString(out);
}

QString TNumberTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
  // Ticks computed as sums carry tiny errors (0.30000000000000004): not shown.
  return Format(std::fabs(tick) < 1e-12 ? 0 : tick, maxDecimals_);
}

double TNumberTicker::getTickStep(const QCPRange& range) {
  const double unit = std::pow(10.0, -maxDecimals_);
  const double s = QCPAxisTicker::getTickStep(range);
  // Rounded to a multiple of the smallest shown decimal and never below it, so no tick needs more
  // decimals than are shown. With 2 decimals, 0.0037 becomes 0.01.
  return Apart(range, std::max(unit, std::round(s / unit) * unit));
}

double TNumberTicker::Apart(const QCPRange& range, double step) const {
  // The step is kept as it is when there is no axis rect or when the range or the step is not
  // positive.
  if (!axis_ || !axis_->axisRect() || step <= 0 || !(range.size() > 0)) return step;
  const bool across = axis_->orientation() == Qt::Horizontal;
  const double pixels = across ? axis_->axisRect()->width() : axis_->axisRect()->height();
  if (pixels <= 0) return step;
  const QFontMetrics& m = Metrics(axis_->tickLabelFont());
  // Side by side labels want their width and a gap; stacked ones only their line height,
  // so a short pane keeps more than one label (and no label is measured).
  double room = lineHeight_;
  if (across)
    room = std::max(m.horizontalAdvance(Format(range.lower, maxDecimals_)),
                    m.horizontalAdvance(Format(range.upper, maxDecimals_))) + 6;
  // This is the least step whose pixel spacing holds one label. A range of 100 over 500 pixels
  // with 50-pixel labels needs 10, so a step of 2 doubles to 16.
  const double least = range.size() * room / pixels;
  for (int i = 0; step < least && i < 64; ++i) step *= 2;
  return step;
}

const QFontMetrics& TNumberTicker::Metrics(const QFont& font) const {
  // Rebuilt only for a new font. Apart reads lineHeight_ after this call, so the value is current.
  if (!metrics_ || font != metricsFont_) {
    metricsFont_ = font;
    metrics_.emplace(font);
    lineHeight_ = metrics_->height();
  }
  return *metrics_;
}

double TTickSizeTicker::getTickStep(const QCPRange& range) {
  const double s = QCPAxisTicker::getTickStep(range);
  // The same rounding as TNumberTicker, but to multiples of tick_, and never less than one tick.
  return Apart(range, std::max(tick_, std::round(s / tick_) * tick_));
}

QVector<double> TApartTextTicker::createTickVector(double tickStep, const QCPRange& range) {
  QVector<double> ticks = QCPAxisTickerText::createTickVector(tickStep, range);
  if (!axis_ || !axis_->axisRect() || ticks.size() < 2) return ticks;
  const bool across = axis_->orientation() == Qt::Horizontal;
  const QFontMetrics m(axis_->tickLabelFont());
  QVector<double> kept;
  double lastPixel = 0, lastHalf = 0;
  for (const double t : ticks) {
    const double pixel = axis_->coordToPixel(t);
    const double half = across ? m.horizontalAdvance(mTicks.value(t)) / 2.0 : m.height() / 2.0;
    // Compared against the last kept tick, not the last tick, so a dropped tick does not push the
    // next one away. Horizontal labels need half of each width plus 6 pixels; vertical ones need
    // half a line height each.
    if (!kept.isEmpty() && std::abs(pixel - lastPixel) < lastHalf + half + (across ? 6 : 0)) continue;
    kept.push_back(t);
    lastPixel = pixel;
    lastHalf = half;
  }
  return kept;
}

}  // namespace qv
