#include "TWeightedMean.h"

#include <algorithm>
#include <cmath>

namespace qv {

void TWeightedMean::Reset() {
  sum_.clear();
  weight_.clear();
}

// The running sums up to closes[last]. A series that no longer starts with the folded
// closes (emptied and refilled, or another decay) is folded anew.
void TWeightedMean::Fold(const std::vector<double>& closes, std::int32_t last, double keep) {
  const auto count = static_cast<std::size_t>(last) + 1;
  if (!(keep == keep_) || sum_.size() > count || (!sum_.empty() && closes[sum_.size() - 1] != lastClose_)) {
    Reset();
    keep_ = keep;
  }
  double s = sum_.empty() ? 0.0 : sum_.back();
  double w = weight_.empty() ? 0.0 : weight_.back();
  for (std::size_t i = sum_.size(); i < count; ++i) {
    s = closes[i] + keep * s;
    w = 1 + keep * w;
    sum_.push_back(s);
    weight_.push_back(w);
  }
  lastClose_ = closes[count - 1];
}

void TWeightedMean::Sums(const std::vector<double>& closes, std::int32_t last, double decay, double bars,
                         double& sum, double& weights) {
  sum = weights = 0;
  if (last < 0) return;
  const double keep = 1 - decay;
  const double count = static_cast<double>(last) + 1;
  // The count of closes is compared exactly with `bars`.
  const bool window = bars >= 1 && bars == std::floor(bars) && bars < count;
  const double span = window ? bars : count;
  if (span <= WalkBars) {
    double w = 1;
    const auto stop = static_cast<std::int32_t>(last - span);
    for (std::int32_t i = last; i > stop; --i) {
      sum += w * closes[i];
      weights += w;
      w *= keep;
    }
    return;
  }
  Fold(closes, last, keep);
  sum = sum_[last];
  weights = weight_[last];
  if (!window) return;
  // The closes before the window, with the weights they have at its end, taken off.
  const auto before = static_cast<std::int32_t>(last - span);
  const double fade = std::pow(keep, span);
  sum -= fade * sum_[before];
  weights -= fade * weight_[before];
}

}  // namespace qv
