#pragma once
// The alarm list of one chart, owned by its engine.

#include <cstdint>
#include <vector>

#include "TAlarmSetting.h"
#include "TAlarmsRec.h"

namespace qv {

class ISoundPlayer;
class TCalcClass;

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
  // Examines every enabled alarm against its watched value; sounds through Player. Does
  // nothing unless the player's global switch and SoundOn are both on.
  void CheckAlarms();

 private:
  void CheckAlarm(TAlarmsRec& a);
  void Play(const TAlarmsRec& a);
};

// The re-arm level of a threshold alarm.
double ReArmLevelOf(TAlarmType type, double threshold, std::int32_t reloadPercent);

// Refills the engine's alarm list from the window's settings: rows on TsAltro, with
// TaNone or with numbers outside the enumerations are skipped; each alarm watches the
// engine field of its series.
void ApplyChartAlarms(TCalcClass& engine, const std::vector<TAlarmSetting>& settings);

}  // namespace qv
