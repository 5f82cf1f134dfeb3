#pragma once
// Turning points of the polyline of one volume-at-price record, ordered by falling
// importance after a run of the peaks/valleys test.

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct TFlessoPoints {
  std::vector<double> Values;
  std::vector<std::int32_t> Indexes;
  std::vector<double> Importance;
  std::vector<bool> IsPeak;
  std::vector<double> ValleyValues;
  std::vector<std::int32_t> ValleyIndexes;
  std::vector<std::string> ValleyTexts;
  std::vector<double> PeakValues;
  std::vector<std::int32_t> PeakIndexes;
  std::vector<std::string> PeakTexts;
  std::vector<std::string> Lines;

  void Clear() { *this = TFlessoPoints{}; }
};

}  // namespace qv
