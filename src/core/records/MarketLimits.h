#pragma once
// Bounds no market reaches. Sources refuse a line or tick beyond them where it is parsed,
// and the engine refuses a record beyond them, so one hostile number can neither
// overflow a running volume sum nor turn every later average into infinity.

#include <cmath>
#include <cstdint>

namespace qv {

// The largest cumulative day volume taken, in contracts: far above any market's day and
// far below where the running sums of volumes (int64) could overflow.
inline constexpr std::int64_t MaxMarketVolume = 1'000'000'000'000'000;  // 10^15

// The largest price magnitude taken: no instrument is quoted near it, and sums of
// millions of such prices stay finite.
inline constexpr double MaxMarketPrice = 1e9;

// A price a market can quote: finite, not subnormal, |p| <= MaxMarketPrice. 0 passes
// (the sources give it the meaning "no price"); a negative price passes too, as spreads
// and some futures trade below zero. Sources that never quote below zero refuse it
// themselves.
inline bool IsMarketPrice(double p) {
  if (!std::isfinite(p) || std::fpclassify(p) == FP_SUBNORMAL) return false;
  return std::fabs(p) <= MaxMarketPrice;
}

}  // namespace qv
