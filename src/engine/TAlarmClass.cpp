/*
 * Keeps a chart's alarms and sounds them. ApplyChartAlarms turns the window's settings into
 * records bound by pointer to engine fields. CheckAlarms runs only while the player's global
 * switch and the chart's SoundOn are both on; it compares each enabled alarm's watched value with
 * its threshold and plays the sound through the player. A threshold alarm fires on crossing and
 * re-arms only once the value has come back past its re-arm level. The formula alarm plays only on
 * the first checks of an over-shooting episode, until ResetFormulaAlarms starts a new one.
 */
#include "TAlarmClass.h"

#include <cmath>

#include "EngineInterfaces.h"
#include "TCalcClass.h"

namespace qv {

void TAlarmClass::Clear() {
  Items.clear();
  Count = 0;
}

void TAlarmClass::AddAlarm(const TAlarmsRec& alarm) {
  TAlarmsRec copy = alarm;
  copy.FormulaCount = -1;
  Items.push_back(copy);
  // SoundOn is only ever turned on here; Clear keeps it.
  SoundOn = SoundOn || alarm.Enabled;
  Count += 1;
}

void TAlarmClass::ResetFormulaAlarms() {
  for (TAlarmsRec& a : Items)
    if (a.AlarmType == TaFormula && a.Serie == TsOverShooting) a.FormulaCount = -1;
}

void TAlarmClass::CheckAlarms() {
  // A null Player leaves every alarm silent, which is why Play needs no check of its own.
  if (!Player || !Player->GlobalSoundOn() || !SoundOn) return;
  for (TAlarmsRec& a : Items)
    if (a.Enabled) CheckAlarm(a);
}

namespace {

// The watched value; the over-shooting flag reads as 1 or 0. False when nothing is bound or
// the value says nothing now.
bool WatchedValue(const TAlarmsRec& a, double& v) {
  // A PBA alarm is not watched while AlarmPBAKnown is false.
  if (a.Known && !*a.Known) return false;
  if (a.Value) {
    v = *a.Value;
  } else if (a.Flag) {
    v = *a.Flag ? 1.0 : 0.0;
  } else {
    return false;
  }
  // NaN and infinite values never fire or re-arm an alarm.
  return std::isfinite(v);
}

}  // namespace

void TAlarmClass::CheckAlarm(TAlarmsRec& a) {
  if (a.AlarmType == TaFormula) {
    if (a.Serie != TsOverShooting || !a.Flag || !*a.Flag) return;
    a.FormulaCount += 1;
    // From the reset value -1 the count reaches 0 and then 1, so the sound plays on the first two
    // checks of an episode and not after them.
    if (a.FormulaCount <= 1) Play(a);
    return;
  }
  double v = 0;
  if (!WatchedValue(a, v)) return;
  // A re-arm and a new firing never happen in the same check.
  if (a.AlarmType == TaMaggiorDi) {
    if (a.Fired) {
      // With threshold 100 and reload 10, the alarm fires above 100 and re-arms only below 90.
      if (v < a.ReArmLevel) a.Fired = false;
    } else if (v > a.Threshold) {
      Play(a);
      a.Fired = true;
    }
  } else if (a.AlarmType == TaMinoreDi) {
    if (a.Fired) {
      if (v > a.ReArmLevel) a.Fired = false;
    } else if (v < a.Threshold) {
      Play(a);
      a.Fired = true;
    }
  }
}

void TAlarmClass::Play(const TAlarmsRec& a) { Player->PlayAsync(a.SoundFile); }

double ReArmLevelOf(TAlarmType type, double threshold, std::int32_t reloadPercent) {
  const double pct = static_cast<double>(reloadPercent);
  // For TaMinoreDi the level lies above the threshold instead: 100 with 10 % gives 110.
  return type == TaMaggiorDi ? threshold * (100 - pct) / 100 : threshold * (100 + pct) / 100;
}

void ApplyChartAlarms(TCalcClass& engine, const std::vector<TAlarmSetting>& settings) {
  TAlarmClass& list = engine.Alarms;
  list.Clear();
  for (const TAlarmSetting& s : settings) {
    // The raw numbers are range-checked before the casts, so a value outside the enumerations is
    // never taken for another series or comparison.
    if (s.Serie < TsAccelerazione || s.Serie >= TsAltro) continue;
    if (s.AlarmType < TaMinoreDi || s.AlarmType >= TaNone) continue;
    if (!std::isfinite(s.Value)) continue;
    TAlarmsRec a;
    a.Serie = static_cast<TSerieAlarm>(s.Serie);
    a.AlarmType = static_cast<TAlarmType>(s.AlarmType);
    a.Threshold = s.Value;
    a.SoundFile = s.Sound;
    a.ReloadPercent = s.ReloadPercent;
    a.Enabled = s.Enabled;
    a.Fired = false;
    a.ReArmLevel = ReArmLevelOf(a.AlarmType, a.Threshold, a.ReloadPercent);
    a.FormulaCount = -1;
    switch (a.Serie) {
      case TsAccelerazione: a.Value = &engine.AlarmAcc; break;
      case TsPBA:
        a.Value = &engine.AlarmPBA;
        a.Known = &engine.AlarmPBAKnown;
        break;
      case TsAcc10: a.Value = &engine.AlarmAcc10; break;
      case TsOverShooting: a.Flag = &engine.InOverShooting; break;
      default: break;
    }
    list.AddAlarm(a);
  }
}

}  // namespace qv
