#pragma once
// Small numeric helpers of the engine: colours, tolerant comparisons, the same-level test
// of the volume-at-price records.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Colors.h"
#include "FloatCompare.h"

namespace qv {

// Two prices are one level of a volume-at-price record when they differ by at most
// max(min(|a|, |b|) * 1e-12, 1e-12).
inline bool SamePrice(double a, double b) {
  const double tol = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
  return std::fabs(a - b) <= tol;
}

}  // namespace qv
