#pragma once
// Numbers read off a chart's axes.

#include <cmath>
#include <cstdint>
#include <limits>

namespace qv {

// An axis value cut to its whole part (towards zero), as a point index. A far zoom can put
// the mouse past the int32 range: the value stops at its ends, and no number gives 0.
inline std::int32_t Trunc(double x) {
  constexpr double lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  if (!(x >= lo)) return std::isnan(x) ? 0 : std::numeric_limits<std::int32_t>::min();
  if (x > hi) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::trunc(x));
}

}  // namespace qv
