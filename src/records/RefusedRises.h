#pragma once
// The rises of a source's cumulative volume that an intake refused as beyond one trade of
// the instrument, one rule for every intake that holds them: the engine's windows, the
// daily builders, the rebuild and the recorder's bars.

#include <algorithm>
#include <array>
#include <cstdint>

#include "MarketLimits.h"

namespace qv {

using Volume = std::int64_t;

// The rises of the source's volume past one trade of the instrument that an intake refused
// while its base (the volume the next trade counts from) took them, newest last. A record
// below the base after them is read the way that asks the smaller change of the true volume:
// a fall that takes back more than half of the newest rise undoes it (the feed corrected the
// bad print it was and came back near the level before it), a smaller one is an ordinary
// fall. The fall gives back the rises it undoes, newest first, as far as it reaches; a
// refused rise the feed went on from and that no fall undoes stays refused. A trade of the
// instrument that one intake alone leaves out (it would open too many of its bars) is no
// print: it is left out for good, as a block trade is, and no fall gives it back.
struct TRefusedRises {
  // The newest rises a fall may still give back one by one; older ones go into the oldest.
  static constexpr std::int32_t Depth = 4;
  Volume Held = 0;  // all the rises held, those left out for good among them, within MaxRunningVolume
  std::array<Volume, Depth> Rises{};  // oldest first
  std::int32_t Count = 0;

  // A rise past one trade of the instrument.
  void Refuse(Volume rise) {
    rise = Room(rise);
    if (rise <= 0) return;
    if (Count == Depth) {
      Rises[1] += Rises[0];
      for (std::int32_t i = 1; i < Depth; ++i) Rises[i - 1] = Rises[i];
      Count -= 1;
    }
    Rises[Count++] = rise;
    Held += rise;
  }

  // A trade of the instrument that this intake alone leaves out, for good.
  void LeaveOut(Volume rise) { Held += std::max<Volume>(Room(rise), 0); }

  // A record at cum after base: the rises the fall from base to cum undoes leave the base.
  // Returns the volume given back (0: nothing held, no fall, or a fall that undoes none).
  Volume GiveBack(Volume& base, Volume cum) {
    Volume back = 0;
    while (Count > 0 && base - cum > Rises[Count - 1] / 2) {
      const Volume rise = Rises[--Count];
      base -= rise;
      Held -= rise;
      back += rise;
    }
    return back;
  }

 private:
  Volume Room(Volume rise) const { return rise > MaxRunningVolume - Held ? MaxRunningVolume - Held : rise; }
};

}  // namespace qv
