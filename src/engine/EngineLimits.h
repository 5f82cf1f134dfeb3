#pragma once
// The engine's check of a record before it reaches any array, and the volume totals that
// stay in range whatever the records say.

#include <cmath>
#include <cstdint>
#include <limits>

#include "MarketLimits.h"
#include "MarketRecords.h"

namespace qv {

// A trade or quote the engine takes: a finite time and a price some market uses.
inline bool IsUsableRecord(const TBlockRT& r) { return std::isfinite(r.Time) && IsMarketPrice(r.Last); }

// A trade that carries the source's cumulative day volume; the difference of two such
// volumes never overflows.
inline bool IsUsableTrade(const TBlockRT& r) { return IsUsableRecord(r) && IsMarketVolume(r.CumVolume); }

// A stored constant-volume bar: its time, its four prices and a finite VSI.
inline bool IsUsableBar(const TBlockRT& r) {
  return std::isfinite(r.Time) && IsMarketPrice(r.Open) && IsMarketPrice(r.High) && IsMarketPrice(r.Low) &&
         IsMarketPrice(r.Last) && std::isfinite(r.VSI);
}

// total += v, held at the largest volume: the totals of falls and skipped jumps grow for
// the life of the engine.
inline void AddToVolumeTotal(Volume& total, Volume v) {
  if (__builtin_add_overflow(total, v, &total))
    total = v < 0 ? std::numeric_limits<Volume>::min() : std::numeric_limits<Volume>::max();
}

}  // namespace qv
