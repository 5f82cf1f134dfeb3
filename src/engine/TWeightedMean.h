#pragma once
// The weighted moving average of the closed bars' closes: the newest close with weight 1,
// the one before with (1 - decay), then (1 - decay)^2 and so on, over the newest `bars`
// closes; a `bars` that is no positive whole number takes every close.
//
// Up to WalkBars closes are summed from the newest back, term by term. A longer average
// comes from running sums kept per close, S(i) = c(i) + keep x S(i - 1) (and the same for
// the weights), so that a new bar costs the same over a day of 200,000 bars as over 20;
// its value is that of the term-by-term sum within rounding.

#include <cstdint>
#include <vector>

namespace qv {

class TWeightedMean {
 public:
  // Up to this many closes an average is summed term by term.
  static constexpr std::int32_t WalkBars = 1024;

  // The weighted sum and the sum of the weights over closes[0 .. last]; both 0 when last
  // is below 0. The closes up to the one before `last` must be those of the previous call
  // (a series that only grows at its end); another series is summed anew.
  void Sums(const std::vector<double>& closes, std::int32_t last, double decay, double bars, double& sum,
            double& weights);
  // Forgets the series (the bars were emptied).
  void Reset();

 private:
  void Fold(const std::vector<double>& closes, std::int32_t last, double keep);

  double keep_ = 0;
  std::vector<double> sum_, weight_;  // running sums per close, in the order of the closes
  double lastClose_ = 0;              // the newest close folded in
};

}  // namespace qv
