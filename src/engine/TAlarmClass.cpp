#include "TAlarmClass.h"

namespace qv {

void TAlarmClass::Clear() {
  Items.clear();
  Count = 0;
}

void TAlarmClass::AddAlarm(const TAlarmsRec& alarm) {
  TAlarmsRec copy = alarm;
  copy.FormulaCount = -1;
  Items.push_back(copy);
  SoundOn = SoundOn || alarm.Enabled;
  Count += 1;
}

void TAlarmClass::ResetFormulaAlarms() {
  for (TAlarmsRec& a : Items)
    if (a.AlarmType == TaFormula && a.Serie == TsOverShooting) a.FormulaCount = -1;
}

}  // namespace qv
