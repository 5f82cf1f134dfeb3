#pragma once
// The alarm list of one chart, owned by its engine.

#include <cstdint>
#include <vector>

#include "TAlarmsRec.h"

namespace qv {

class ISoundPlayer;

class TAlarmClass {
 public:
  bool SoundOn = false;  // the chart's own sound switch
  std::int32_t Count = 0;
  std::vector<TAlarmsRec> Items;
  ISoundPlayer* Player = nullptr;  // set by the owning engine; null = silent

  // Removes every alarm; SoundOn is kept.
  void Clear();
  // Appends a copy, reset for the formula rule; an enabled alarm turns SoundOn on.
  void AddAlarm(const TAlarmsRec& alarm);
  // Starts a new over-shooting episode for the formula alarms.
  void ResetFormulaAlarms();
  // Examines every enabled alarm against its watched value; sounds through Player.
  void CheckAlarms();
};

}  // namespace qv
