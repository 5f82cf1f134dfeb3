#pragma once
// One trading day of the overshoot distribution: per trade taken its time, volume and
// price minus the moving average.

#include <vector>

#include "MarketRecords.h"

namespace qv {

struct TOverShootArray {
  DateTime Day = 0;
  double MaxValue = 0;  // never below 0
  double MinValue = 0;  // never above 0
  std::vector<double> Times;
  std::vector<double> Volumes;
  std::vector<double> Values;
};

}  // namespace qv
