#include "TWeightedMean.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

using Pair = TWeightedMean::TPair;

// a + b as a pair (Knuth's two-sum: exact whatever the magnitudes).
Pair TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// hi + lo renormalised, |lo| not above half a unit of hi.
Pair Renormalise(double hi, double lo) {
  const double s = hi + lo;
  return {s, lo - (s - hi)};
}

// a x b of two pairs; the products of the small parts are below the pair's precision.
Pair Multiply(Pair a, Pair b) {
  const double p = a.Hi * b.Hi;
  const double e = std::fma(a.Hi, b.Hi, -p) + (a.Hi * b.Lo + a.Lo * b.Hi);
  return Renormalise(p, e);
}

// c + keep x s: one step of a running sum.
Pair Step(double c, double keep, Pair s) {
  const double p = keep * s.Hi;
  const double e = std::fma(keep, s.Hi, -p) + keep * s.Lo;
  const Pair t = TwoSum(c, p);
  return Renormalise(t.Hi, t.Lo + e);
}

// a - f x b, rounded once.
double Difference(Pair a, Pair f, Pair b) {
  const Pair fb = Multiply(f, b);
  const Pair d = TwoSum(a.Hi, -fb.Hi);
  return d.Hi + (d.Lo + (a.Lo - fb.Lo));
}

}  // namespace

void TWeightedMean::Reset() { running_.clear(); }

// The running sums up to closes[last]. A series that no longer starts with the folded
// closes (emptied and refilled, or another decay) is folded anew.
void TWeightedMean::Fold(const std::vector<double>& closes, std::int32_t last, double keep) {
  const auto count = static_cast<std::size_t>(last) + 1;
  if (!(keep == keep_) || running_.size() > count ||
      (!running_.empty() && closes[running_.size() - 1] != lastClose_)) {
    Reset();
    keep_ = keep;
  }
  TRunning r = running_.empty() ? TRunning{} : running_.back();
  for (std::size_t i = running_.size(); i < count; ++i) {
    r.Sum = Step(closes[i], keep, r.Sum);
    r.Weight = Step(1, keep, r.Weight);
    running_.push_back(r);
  }
  lastClose_ = closes[count - 1];
}

// keep^span as a pair, by squaring; kept for the next call with the same window.
TWeightedMean::TPair TWeightedMean::Fade(double keep, double span) {
  if (keep == fadeKeep_ && span == fadeSpan_) return fade_;
  Pair result{1, 0}, power{keep, 0};
  for (auto n = static_cast<std::uint64_t>(span); n != 0; n >>= 1) {
    if (n & 1) result = Multiply(result, power);
    power = Multiply(power, power);
  }
  fadeKeep_ = keep;
  fadeSpan_ = span;
  fade_ = result;
  return result;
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
  const TRunning& now = running_[static_cast<std::size_t>(last)];
  if (!window) {
    sum = now.Sum.Hi;
    weights = now.Weight.Hi;
    return;
  }
  // The closes before the window, with the weights they have at its end, taken off.
  const TRunning& before = running_[static_cast<std::size_t>(last - span)];
  const Pair fade = Fade(keep, span);
  sum = Difference(now.Sum, fade, before.Sum);
  weights = Difference(now.Weight, fade, before.Weight);
}

}  // namespace qv
