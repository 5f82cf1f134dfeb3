#pragma once
// The one reading of the trades the store holds, for every reader of them: the charts'
// history, the replay, the day rebuild and the exports. A row the source step judged
// carries its verdict (the day's volume its rise starts from, a first trade taken whole)
// and is taken as it stands. A row written before the source step judged what it stored
// carries the source's volume alone, prints included: it is judged here, once, by the rule
// it was written under (RefusedRises.h), and leaves as the day's volume without the rises
// refused, to be read against the reader's own level.

#include <cstdint>

#include "IntakeBounds.h"
#include "MarketRecords.h"
#include "RefusedRises.h"

namespace qv {

class TStoredTicks {
 public:
  // tradeBound: the instrument's OneTradeBound.
  explicit TStoredTicks(Volume tradeBound) : bound_(tradeBound) {}

  // One trade row, oldest first (the last trade before a range first, where the reader
  // knows it). A row with a verdict (RiseFrom >= 0) is left as it is; a row without one
  // gets CumVolume without the rises refused. False: a rise past one trade of the
  // instrument, or a row that would leave the day's volume below 0 under them: no record
  // of the market, the caller drops it. A volume no market reaches passes untouched (every
  // intake refuses it) and changes nothing.
  bool Take(TBlockRT& row) {
    const Volume c = row.CumVolume;
    if (!IsMarketVolume(c)) return true;
    if (row.RiseFrom >= 0) {
      // Judged where it was written: what comes after it is judged from it.
      raw_ = c;
      held_ = {};
      hasLevel_ = true;
      return true;
    }
    if (!hasLevel_) {
      raw_ = c;
      hasLevel_ = true;
      return true;
    }
    Volume level = raw_;
    held_.GiveBack(level, c);
    raw_ = c;
    if (c - level > bound_) {
      held_.Refuse(c - level);
      ++refused_;
      return false;
    }
    if (c < held_.Held) {
      ++refused_;
      return false;
    }
    row.CumVolume = c - held_.Held;
    return true;
  }

  // More rises were refused than the holder keeps one by one (the caller traces it once).
  bool HeldFull() const { return held_.Full; }
  // The rows refused so far (the caller traces them once).
  std::uint64_t Refused() const { return refused_; }

 private:
  Volume bound_;
  bool hasLevel_ = false;
  Volume raw_ = 0;  // the source's volume at the last row of an earlier version
  TRefusedRises held_;
  std::uint64_t refused_ = 0;
};

}  // namespace qv
