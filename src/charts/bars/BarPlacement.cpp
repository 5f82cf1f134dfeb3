#include "BarPlacement.h"

namespace qv {

int PlaceOnBar(std::span<const double> barTime, double t, int& resume, bool stepBack) {
  const int count = static_cast<int>(barTime.size());
  int r = resume < 0 ? 0 : resume;
  if (r >= count) return -1;
  if (stepBack && r > 0 && barTime[r] > t) --r;
  for (int i = r; i + 1 < count; ++i) {
    if (barTime[i] <= t && t < barTime[i + 1]) {
      resume = i + 1;
      return i + 1;
    }
  }
  return -1;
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
