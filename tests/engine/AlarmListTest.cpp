// The alarm list: clearing, adding and the reset of the formula alarms.

#include <gtest/gtest.h>

#include "TCalcClass.h"

namespace qv::test {
namespace {

TAlarmsRec Alarm(TSerieAlarm serie, TAlarmType type, bool enabled) {
  TAlarmsRec a;
  a.Serie = serie;
  a.AlarmType = type;
  a.Enabled = enabled;
  a.Threshold = 100;
  a.ReloadPercent = 10;
  a.FormulaCount = 7;
  return a;
}

// Changing the local record after AddAlarm leaves the stored threshold at 100, so the list keeps
// its own copy. The stored FormulaCount reads -1 although the record carried 7. A disabled alarm
// leaves SoundOn false.
TEST(AlarmListTest, AddAlarmCopiesResetsTheFormulaCountAndCounts) {
  TAlarmClass list;
  TAlarmsRec a = Alarm(TsAccelerazione, TaMaggiorDi, false);
  list.AddAlarm(a);
  a.Threshold = 5;  // the list holds a copy
  EXPECT_EQ(list.Count, 1);
  ASSERT_EQ(list.Items.size(), 1u);
  EXPECT_EQ(list.Items[0].Threshold, 100);
  EXPECT_EQ(list.Items[0].FormulaCount, -1);
  EXPECT_FALSE(list.SoundOn);
}

// Only an enabled alarm switches SoundOn on, and a disabled alarm added after it does not switch
// it back off.
TEST(AlarmListTest, AnEnabledAlarmTurnsTheSoundOn) {
  TAlarmClass list;
  list.SoundOn = false;  // as the chart's sound command may have left it
  list.AddAlarm(Alarm(TsPBA, TaMinoreDi, true));
  EXPECT_TRUE(list.SoundOn);
  list.AddAlarm(Alarm(TsAcc10, TaMaggiorDi, false));
  EXPECT_TRUE(list.SoundOn);
  EXPECT_EQ(list.Count, 2);
}

TEST(AlarmListTest, ClearKeepsTheSoundSwitch) {
  TAlarmClass list;
  list.AddAlarm(Alarm(TsPBA, TaMinoreDi, true));
  list.Clear();
  EXPECT_EQ(list.Count, 0);
  EXPECT_TRUE(list.Items.empty());
  EXPECT_TRUE(list.SoundOn);
}

// Of three records with FormulaCount 3, only the formula alarm on TsOverShooting returns to -1. A
// formula alarm on another series and a threshold alarm on over-shooting keep their count.
TEST(AlarmListTest, ResetFormulaAlarmsTouchesOnlyFormulaAlarmsOnOverShooting) {
  TAlarmClass list;
  list.AddAlarm(Alarm(TsOverShooting, TaFormula, true));
  list.AddAlarm(Alarm(TsAccelerazione, TaFormula, true));
  list.AddAlarm(Alarm(TsOverShooting, TaMaggiorDi, true));
  for (TAlarmsRec& a : list.Items) a.FormulaCount = 3;
  list.ResetFormulaAlarms();
  EXPECT_EQ(list.Items[0].FormulaCount, -1);
  EXPECT_EQ(list.Items[1].FormulaCount, 3);
  EXPECT_EQ(list.Items[2].FormulaCount, 3);
}

TEST(AlarmListTest, TheEngineOwnsAnEmptyList) {
  TCalcClass e(LINEARE);
  EXPECT_EQ(e.Alarms.Count, 0);
  EXPECT_FALSE(e.Alarms.SoundOn);
  EXPECT_EQ(e.Alarms.Player, nullptr);
}

}  // namespace
}  // namespace qv::test
