#pragma once
// The overshoot distribution's classes: K classes of equal width around 0 over the
// values of the chosen days, the traded volume and the trade count of each class and
// the cumulative shares of each half. Plain data, no widgets.

#include <span>
#include <vector>

#include "TOverShootArray.h"

namespace qv {

struct TArrToGraph {
  std::vector<double> Bounds;  // K + 1 class bounds, Bounds[K / 2] = 0
  std::vector<double> VW;      // class i holds the values in (Bounds[i - 1], Bounds[i]]
  std::vector<double> NVW;
  std::vector<double> VWPercNeg, NVWPercNeg;
  std::vector<double> VWPercPos, NVWPercPos;
};

struct TOvershootClassInput {
  int K = 500;                 // even
  bool Detail = false;         // only the days in DetailFrom..DetailTo
  DateTime DetailFrom = 0, DetailTo = 0;
  int Decimals = 0;            // the detail width is rounded to these decimals
};

struct TOvershootClassResult {
  TArrToGraph Classes;
  double TotVW = 0;
  double TotNVW = 0;
  bool HasBars = false;  // false: no day taken, or a class width of 0
};

// Whether the day is one of those the distribution takes.
bool TakesDay(const TOverShootArray& day, const TOvershootClassInput& in);
// The classes of the values of the days taken.
TOvershootClassResult BuildOvershootClasses(std::span<const TOverShootArray> days, const TOvershootClassInput& in);
// The class of value v, 1 .. K - 1, or 0 when it falls in none (the outer classes are
// never counted). Equal to taking the first s from 1 up with Bounds[s - 1] < v <= Bounds[s].
int ClassOf(const std::vector<double>& bounds, double v);

}  // namespace qv
