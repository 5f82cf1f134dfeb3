#pragma once
// The extremes the line chart scales its panes to, kept as the window slides one point
// per trade instead of rescanned: the engine only appends points, so the points behind
// the newest one keep their values until a full draw (TWindowExtremes per series).

#include <cstdint>

#include "TWindowExtremes.h"

namespace qv {

class TArrayLine;

class TLineViewExtremes {
 public:
  // Everything is read again at the next query (a full draw, a shift, a new engine).
  void Reset();
  // Lowest and highest value of the series' points From .. To, where the points below
  // Settled keep their values; false when there is none.
  bool Range(const TArrayLine& S, int From, int To, int Settled, double& Lo, double& Hi);
  // Point values read by the queries so far.
  std::int64_t PointsRead() const { return windows_.PointsRead(); }

 private:
  TWindowExtremesSet windows_;
};

}  // namespace qv
