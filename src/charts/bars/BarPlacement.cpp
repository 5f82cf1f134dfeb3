/*
 * Turns a time into a bar index by searching the bar times onward from a caller-held index, which
 * each hit moves to the bar found. PlaceOnBar scans bar by bar. TBarPlacer uses a binary search
 * when the bar times are sorted and falls back to PlaceOnBar otherwise. PlaceOnDay compares
 * calendar dates. Since the search only goes forward (at most one bar back), times must arrive in
 * ascending order, or earlier ones go unplaced.
 */
#include "BarPlacement.h"

#include <algorithm>

namespace qv {

int PlaceOnBar(std::span<const double> barTime, double t, int& resume, bool stepBack) {
  const int count = static_cast<int>(barTime.size());
  int r = resume < 0 ? 0 : resume;
  if (r >= count) return -1;
  // Going back one bar when the resume bar is already later than t lets a second time in the
  // interval just used land on that same bar again.
  if (stepBack && r > 0 && barTime[r] > t) --r;
  for (int i = r; i + 1 < count; ++i) {
    if (barTime[i] <= t && t < barTime[i + 1]) {
      resume = i + 1;
      return i + 1;
    }
  }
  return -1;
}

TBarPlacer::TBarPlacer(std::span<const double> barTime, bool stepBack)
    : barTime_(barTime), stepBack_(stepBack), ordered_(std::is_sorted(barTime.begin(), barTime.end())) {}

int TBarPlacer::Place(double t) {
  if (!ordered_) return PlaceOnBar(barTime_, t, resume_, stepBack_);
  const int count = static_cast<int>(barTime_.size());
  int r = resume_ < 0 ? 0 : resume_;
  if (r >= count) return -1;
  if (stepBack_ && r > 0 && barTime_[static_cast<std::size_t>(r)] > t) --r;
  // The first bar later than t: t lies in the interval that ends there.
  const auto later = std::upper_bound(barTime_.begin() + r, barTime_.end(), t);
  // A result at r means t is before barTime[r]; at the end means t is at or past the last bar
  // time. Example: times {1,2,3}, r 0, t 2.5: upper_bound stops at index 2, which is returned, the
  // same bar the linear scan finds.
  if (later == barTime_.begin() + r || later == barTime_.end()) return -1;
  resume_ = static_cast<int>(later - barTime_.begin());
  return resume_;
}

int PlaceOnDay(std::span<const double> barDate, double t, int& cursor) {
  const int count = static_cast<int>(barDate.size());
  int c = cursor < 0 ? 0 : cursor;
  if (c >= count) return -1;
  if (c > 0 && barDate[c] > t) --c;
  const double day = DateOf(t);
  for (int s = c; s + 1 < count; ++s) {
    const double barDay = DateOf(barDate[s]);
    int slot = -1;
    if (day == barDay) slot = s;
    else if (day < barDay) slot = s > 0 ? s - 1 : 0;
    if (slot >= 0) {
      cursor = s + 1;
      return slot;
    }
  }
  return -1;
}

}  // namespace qv
