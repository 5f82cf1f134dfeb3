#pragma once
// Bounds no market reaches. Sources refuse a line or tick beyond them where it is parsed,
// and the engine refuses a record beyond them, so one hostile number can neither
// overflow a running volume sum nor turn every later average into infinity. Intakes
// include IntakeBounds.h, which adds the bounds of one trade, running sums, times and
// master values to these.

#include <cmath>
#include <cstdint>

namespace qv {

// The largest cumulative day volume taken, in contracts: far above any market's day and
// far below where the running sums of volumes (int64) could overflow.
inline constexpr std::int64_t MaxMarketVolume = 1'000'000'000'000'000;  // 10^15

// The largest price magnitude taken: no instrument is quoted near it, and sums of
// millions of such prices stay finite.
inline constexpr double MaxMarketPrice = 1e9;
// The smallest price magnitude above zero taken. Its inverse is MaxMarketPrice, so a
// price quoted inverted (the yen) stays a market price, and no ratio of two market prices
// overflows.
inline constexpr double MinMarketPrice = 1.0 / MaxMarketPrice;

// A price a market can quote: finite, not subnormal, 0 or MinMarketPrice <= |p| <=
// MaxMarketPrice. 0 passes (the sources give it the meaning "no price"); a negative price
// passes too, as spreads and some futures trade below zero. Sources that never quote
// below zero refuse it themselves.
inline bool IsMarketPrice(double p) {
  if (p == 0) return true;
  if (!std::isfinite(p) || std::fpclassify(p) == FP_SUBNORMAL) return false;
  const double m = std::fabs(p);
  return m >= MinMarketPrice && m <= MaxMarketPrice;
}

// The dates a market record can carry: 1900-01-01 up to the end of 2199, as date-time
// serials. A time outside (a file's "1e308", "0", "-5") is no trade's, no bar's.
inline constexpr double FirstMarketTime = 2;        // 1900-01-01
inline constexpr double EndMarketTime = 109575;    // 2200-01-01
inline bool IsMarketDate(double t) { return t >= FirstMarketTime && t < EndMarketTime; }

// Running sums of volumes (falls, block jumps, refused trades, VSI) stay within a
// thousand days of the largest day volume, far below the int64 limit that the bar
// boundaries (sums of these) must not pass either.
inline constexpr std::int64_t MaxRunningVolume = 1000 * MaxMarketVolume;

// A cumulative day volume a market can reach: 0 <= v <= MaxMarketVolume.
inline bool IsMarketVolume(std::int64_t v) { return v >= 0 && v <= MaxMarketVolume; }

}  // namespace qv
