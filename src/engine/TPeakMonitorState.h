#pragma once
// Where the line chart's peak monitor stands, kept with the engine so that its indexes
// follow the points; its switch and thresholds are the monitor panel's.

#include <cstdint>
#include <string>

#include "MarketRecords.h"

namespace qv {

struct TPeakMonitorState {
  bool PMScanned = false;
  std::int32_t PMScanStart = 0;
  std::int32_t Peak120Index = 0;
  double Peak120Value = 0;
  DateTime Peak120Time = 0;
  std::int32_t Peak10Index = 0;
  double Peak10Value = 0;
  DateTime Peak10Time = 0;
  std::string PMText120, PMText10;
  bool Peak120Pending = false, Peak10Pending = false;
  DateTime Last120Time = 0, Last10Time = 0;
  double Last120Value = 0, Last10Value = 0;
};

}  // namespace qv
