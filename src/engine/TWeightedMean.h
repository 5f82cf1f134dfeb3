#pragma once
// The weighted moving average of the closed bars' closes: the newest close with weight 1,
// the one before with (1 - decay), then (1 - decay)^2 and so on, over the newest `bars`
// closes; a `bars` that is no positive whole number takes every close.
//
// Up to WalkBars closes are summed from the newest back, term by term. A longer average
// comes from running sums kept per close, S(i) = c(i) + keep x S(i - 1) (and the same for
// the weights), so that a new bar costs the same over a day of a million bars as over 20.
// A window's sum is the difference of two running sums that may be a thousand times
// larger than it, so each running sum is kept as a pair of doubles (the rounded sum and
// its rounding error) and the difference is taken with the pairs: the sums, and the
// average, are within 1e-13 relative of the exact ones at any length of series or window.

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

  // A double and its rounding error: Hi + Lo with |Lo| below half a unit of Hi's last place.
  struct TPair {
    double Hi = 0, Lo = 0;
  };
  struct TRunning {
    TPair Sum, Weight;
  };
  // The running sums, one per close folded in (the room keeper of the bar arrays grows it).
  std::vector<TRunning>& Running() { return running_; }

 private:
  void Fold(const std::vector<double>& closes, std::int32_t last, double keep);
  TPair Fade(double keep, double span);

  double keep_ = 0;
  std::vector<TRunning> running_;  // in the order of the closes
  double lastClose_ = 0;           // the newest close folded in
  double fadeKeep_ = -1, fadeSpan_ = -1;
  TPair fade_;  // keep^span for the last window
};

}  // namespace qv
