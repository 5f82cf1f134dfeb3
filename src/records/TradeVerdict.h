#pragma once
// How every intake after the step that judged a record reads it (TBlockRT::RiseFrom,
// Start): the move from the level the intake stands at to where the record's own rise
// starts is no trade (down: a fall the step did not dispatch; up: volume taken whole), and
// the rise from there is the record's own. A record no step judged rises from the intake's
// own level.

#include <algorithm>

#include "MarketRecords.h"

namespace qv {

struct TRecordRise {
  Volume Moved = 0;  // to where the rise starts: below 0 a fall, above 0 volume taken whole
  Volume Rise = 0;   // the record's own rise; below 0 a fall alone, no trade
};

// The record against an intake that stands at `level` (the day's volume of its last record).
inline TRecordRise RiseOf(const TBlockRT& r, Volume level) {
  const Volume from = r.RiseFrom >= 0 ? r.RiseFrom : level;
  return {from - level, r.CumVolume - from};
}

// The volume of a trade that opens a period, a session or a profile level on its own: its
// own rise once judged, else one contract (a stored row of an earlier version tells no
// size).
inline Volume OpeningVolume(const TBlockRT& r) {
  return r.RiseFrom >= 0 ? std::max<Volume>(r.CumVolume - r.RiseFrom, 0) : 1;
}

}  // namespace qv
