// The weighted moving average over a long series: the running sums against the average
// summed in long double, term by term, over a million closes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "TWeightedMean.h"

namespace qv::test {
namespace {

// The average of closes[0 .. last] as the rule states it, in long double with compensated
// sums: weight 1 for the newest close, keep^k for the k-th before it, over `bars` closes
// (all of them when bars is 0).
long double ExactMean(const std::vector<double>& closes, std::int32_t last, double decay, std::int32_t bars) {
  const long double k = static_cast<long double>(1 - decay);  // the engine's keep, a double
  const std::int32_t stop = bars > 0 && bars < last + 1 ? last - bars : -1;
  long double w = 1, sum = 0, sumC = 0, weights = 0, weightsC = 0;
  auto add = [](long double& s, long double& c, long double x) {  // Neumaier
    const long double t = s + x;
    c += std::fabs(s) >= std::fabs(x) ? (s - t) + x : (x - t) + s;
    s = t;
  };
  for (std::int32_t i = last; i > stop; --i) {
    add(sum, sumC, w * closes[static_cast<std::size_t>(i)]);
    add(weights, weightsC, w);
    w *= k;
  }
  return (sum + sumC) / (weights + weightsC);
}

struct LongCase {
  double Decay;
  std::int32_t Bars;  // 0: every close
};

// A million closes, the average checked along the series and at the end: within 1e-13 of
// the exact one whatever the length, the decay and the window (a window's sum is the
// difference of two running sums far larger than it). An average over every close is
// checked at fewer points: its exact sum walks the whole series.
TEST(WeightedMeanTest, MillionClosesMatchTheExactAverage) {
  constexpr std::int32_t kCloses = 1000000;
  std::vector<double> closes(kCloses);
  for (std::int64_t i = 0; i < kCloses; ++i)
    closes[static_cast<std::size_t>(i)] =
        4000 + static_cast<double>(i * 7919 % 1013) * 0.25 + static_cast<double>(i / 1000) * 0.5;
  const LongCase cases[] = {{0, 1025}, {0, 1500}, {1e-6, 2000}, {1e-4, 1500}, {1e-3, 4096},
                            {0.01, 3000}, {0, 0}, {1e-4, 0}, {0.1, 0}};
  TWeightedMean mean;  // another decay folds the series anew
  for (const LongCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "decay " << c.Decay << ", bars " << c.Bars);
    const std::int32_t points = c.Bars > 0 ? 21 : 3;
    for (std::int32_t point = 1; point <= points; ++point) {
      const std::int32_t last = point == points ? kCloses - 1 : point * (kCloses / points);
      double sum = 0, weights = 0;
      mean.Sums(closes, last, c.Decay, c.Bars, sum, weights);
      const long double exact = ExactMean(closes, last, c.Decay, c.Bars);
      const double error = static_cast<double>(std::fabs((sum / weights - exact) / exact));
      EXPECT_LT(error, 1e-13) << "at close " << last;
    }
  }
}

}  // namespace
}  // namespace qv::test
