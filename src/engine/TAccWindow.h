#pragma once
// Running sums of the acceleration and 10-second windows of the line points, so that a
// stored point costs the points entering and leaving the windows instead of a walk over
// the whole window. Whole-millisecond times and whole-contract volumes keep the sums
// exact integers.

#include <array>
#include <cstdint>

#include "MarketRecords.h"

namespace qv {

// The window sums: seconds times volumes of a window of any length, and block jumps of up
// to the largest day volume that count, stay far inside 128 bits.
__extension__ typedef __int128 WideVolume;

struct TAccWindow {
  bool Valid = false;
  std::int32_t Newest = -1;  // the point the sums describe
  DateTime NewestTime = 0;
  std::int64_t NewestMs = 0;
  std::int64_t BaseMs = 0;  // a midnight at or before every time of the window
  Volume NewestV = 0;            // the newest point's volume as it was added
  bool NewestCounted = false;    // ... and whether it counted then
  std::int32_t Start = 1;        // first point of the acceleration window
  std::int32_t Start10 = 1;      // first point of the 10-second window
  std::int64_t StartMs = 0, Start10Ms = 0;  // their times
  std::int64_t StopMs = -1, Stop10Ms = -1;  // times of the points before them, -1 none
  // The walk weighs a point by its time of day: across a gap of whole days (a weekend) the
  // window's points before GapAt (the first point after the gap; -1 none) stand those
  // days later, where the walk measures them, and their times are kept so.
  std::int32_t GapAt = -1;
  std::int32_t SecIndVolumi = 0;  // window lengths and limit the sums were built with
  Volume BlockTrade = 0;
  WideVolume V = 0;    // counted volume of the acceleration window
  WideVolume A = 0;    // sum of whole seconds (time / 1000) x volume over it
  WideVolume V10 = 0;  // counted volume of the 10-second window
  // Counted volume of the acceleration window by millisecond within the second, and the
  // same by block of 32 milliseconds: an update touches two cells, a query adds at most
  // 31 blocks and 32 cells that lie together.
  static constexpr std::int32_t BlockBits = 5;
  std::array<WideVolume, 1024> ByMs{};
  std::array<WideVolume, 32> ByBlock{};

  void Clear() { *this = TAccWindow{}; }
  void AddByMs(std::int32_t ms, Volume v) {
    ByMs[static_cast<std::size_t>(ms)] += v;
    ByBlock[static_cast<std::size_t>(ms >> BlockBits)] += v;
  }
  // Counted volume of the window points whose millisecond within the second is <= ms.
  WideVolume UpToMs(std::int32_t ms) const {
    const std::int32_t block = ms >> BlockBits;
    WideVolume s = 0;
    for (std::int32_t b = 0; b < block; ++b) s += ByBlock[static_cast<std::size_t>(b)];
    for (std::int32_t i = block << BlockBits; i <= ms; ++i) s += ByMs[static_cast<std::size_t>(i)];
    return s;
  }
};

}  // namespace qv
