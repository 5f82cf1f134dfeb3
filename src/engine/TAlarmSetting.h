#pragma once
// One alarm as the chart window's settings hold it, before it is bound to an engine.
// The numbers are kept as read, so that a value outside the enumerations is skipped
// instead of being taken for another series or comparison.

#include <cstdint>
#include <string>

namespace qv {

struct TAlarmSetting {
  std::int32_t Serie = 4;      // TSerieAlarm; 4 = TsAltro
  std::int32_t AlarmType = 3;  // TAlarmType; 3 = TaNone
  double Value = 0;            // threshold
  std::string Sound;           // sound file
  std::int32_t ReloadPercent = 10;
  bool Enabled = false;

  bool operator==(const TAlarmSetting&) const = default;
};

}  // namespace qv
