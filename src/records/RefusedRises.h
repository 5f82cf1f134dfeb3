#pragma once
// The rises of a source's cumulative volume that an intake refused as beyond one trade of
// the instrument, one rule for every intake that holds them: the engine's windows, the
// daily builders, the rebuild and the recorder's bars.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "MarketLimits.h"

namespace qv {

using Volume = std::int64_t;

// The rises of the source's volume past one trade of the instrument that an intake refused
// while its base (the volume the next trade counts from) took them, newest last. A record
// below the base after them is read the way that asks the smaller change of the true volume:
// a fall that takes back more than half of the newest rise undoes it (the feed corrected the
// bad print it was and came back near the level before it), a smaller one is an ordinary
// fall. The fall gives back the rises it undoes, newest first, each whole and as far as it
// reaches; a refused rise the feed went on from and that no fall undoes stays refused. A
// trade of the instrument that one intake alone leaves out (it would open too many of its
// bars) is no print: it is left out for good, as a block trade is, and no fall gives it back.
struct TRefusedRises {
  // The rises held one by one. A day of any feed holds a handful (a print the feed corrects
  // is given back by the next record); past this many the oldest stays refused for good:
  // no fall gives it back, nor more than any rise it undoes.
  static constexpr std::size_t Depth = 1024;
  Volume Held = 0;  // all the rises held, those left out for good among them, within MaxRunningVolume
  std::vector<Volume> Rises;  // oldest first; no room taken before the first refusal
  // A rise found Depth held and the oldest was left out for good: the holder traces it once
  // (this layer writes nothing).
  bool Full = false;

  // A rise past one trade of the instrument.
  void Refuse(Volume rise) {
    rise = Room(rise);
    if (rise <= 0) return;
    if (Rises.size() >= Depth) {
      Rises.erase(Rises.begin());  // still in Held
      Full = true;
    }
    Rises.push_back(rise);
    Held += rise;
  }

  // A trade of the instrument that this intake alone leaves out, for good.
  void LeaveOut(Volume rise) { Held += std::max<Volume>(Room(rise), 0); }

  // A record at cum after base: the rises the fall from base to cum undoes leave the base.
  // Returns the volume given back (0: nothing held, no fall, or a fall that undoes none).
  // What is left out for good stays refused while the volume holds it; once the volume falls
  // below what is held (it started again below it), it is subtracted no more.
  Volume GiveBack(Volume& base, Volume cum) {
    const Volume from = base;
    Rises.resize(KeptAfterFall(base, cum));
    const Volume back = from - base;
    Held -= back;
    if (cum < Held) Held = std::min(Held, Listed());
    return back;
  }

  // What GiveBack would do, nothing changed: the number of rises a record at cum after base
  // leaves held (the oldest), base lowered by those it undoes.
  std::size_t KeptAfterFall(Volume& base, Volume cum) const {
    std::size_t kept = Rises.size();
    while (kept > 0 && base - cum > Rises[kept - 1] / 2) base -= Rises[--kept];
    return kept;
  }

  // The rises held one by one (Held less what is left out for good); the oldest count of them.
  Volume Listed() const { return Listed(Rises.size()); }
  Volume Listed(std::size_t count) const {
    return std::accumulate(Rises.begin(), Rises.begin() + static_cast<std::ptrdiff_t>(std::min(count, Rises.size())),
                           Volume{0});
  }

 private:
  Volume Room(Volume rise) const { return rise > MaxRunningVolume - Held ? MaxRunningVolume - Held : rise; }
};

}  // namespace qv
