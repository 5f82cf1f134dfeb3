#pragma once
// The engine's own arithmetic at the bounds; the bounds of its intake are those every
// intake shares (IntakeBounds.h).

#include <limits>

#include "IntakeBounds.h"
#include "MarketRecords.h"

namespace qv {

// total += v, held at the largest volume: the totals of falls and skipped jumps grow for
// the life of the engine.
inline void AddToVolumeTotal(Volume& total, Volume v) {
  if (__builtin_add_overflow(total, v, &total))
    total = v < 0 ? std::numeric_limits<Volume>::min() : std::numeric_limits<Volume>::max();
}

}  // namespace qv
