// Where a time read from a file (trades, events, server overlays) lands on a chart's bars.
#pragma once

#include <span>

#include "util/DateTimeSerial.h"

namespace qv {

// Intraday bars: t goes on bar i + 1 when barTime[i] <= t < barTime[i + 1], searching
// onward from `resume`. With `stepBack` the search may start one bar earlier, so two
// events in one bar interval are both placed; without it only the first one is.
// Returns the bar, or -1 when t falls on no bar (bar 0 is never a target); `resume`
// moves to the bar found.
int PlaceOnBar(std::span<const double> barTime, double t, int& resume, bool stepBack);

// PlaceOnBar over one read of a file, keeping the resume index. When the bar times never
// go back (checked once) each time is found by binary search, so a file of many lines
// costs lines x log(bars), not lines x bars.
class TBarPlacer {
 public:
  TBarPlacer(std::span<const double> barTime, bool stepBack);
  int Place(double t);

 private:
  std::span<const double> barTime_;
  bool stepBack_;
  bool ordered_;
  int resume_ = 0;
};

// Day bars: t goes on the bar of its own day, or on the bar before the first later
// day (bar 0 when that is the first). The last bar is never a target. `cursor` carries
// the search from one line of a file to the next.
int PlaceOnDay(std::span<const double> barDate, double t, int& cursor);

}  // namespace qv
