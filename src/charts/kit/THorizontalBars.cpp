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

}  // namespace qv
