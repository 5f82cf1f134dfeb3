#pragma once
// The line chart's peak monitor, kept with the engine so that it follows the points.

#include <cstdint>
#include <string>

#include "MarketRecords.h"

namespace qv {

struct TPeakMonitorState {
  bool PMOn = false;
  double Acc120 = 0, Acc10 = 0;
  std::int32_t Secondi120 = 0, Secondi10 = 0;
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
