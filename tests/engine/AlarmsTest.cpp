// Chart alarms: loading the window's rows into the engine, and the checks after each live
// trade with a recording sound player, as a table of watched values and expected sounds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestKit.h"
#include "TickFixture.h"

namespace qv::test {
namespace {

// Reports the global switch from a field and records each file it is asked to play, so a test
// counts sounds by how much Played grows across one check.
class RecordingPlayer : public ISoundPlayer {
 public:
  bool GlobalSoundOn() const override { return Global; }
  void PlayAsync(const std::string& soundFile) override { Played.push_back(soundFile); }
  bool Global = true;
  std::vector<std::string> Played;
};

// The loader's setting, as opposed to the engine's TAlarmsRec; by default it re-arms at 10
// percent, is enabled and names one sound file.
TAlarmSetting Setting(std::int32_t serie, std::int32_t type, double value, std::int32_t reload = 10,
                      bool enabled = true, std::string sound = "allarme.wav") {
  TAlarmSetting s;
  s.Serie = serie;
  s.AlarmType = type;
  s.Value = value;
  s.ReloadPercent = reload;
  s.Enabled = enabled;
  s.Sound = std::move(sound);
  return s;
}

// Sets the engine field the series watches; the price back inside the bands starts a new
// over-shooting episode, as the band check does.
void Feed(TCalcClass& e, std::int32_t serie, double v) {
  // Only the four series listed here move an engine field; any other series changes nothing. Any
  // nonzero value sets the over-shooting flag.
  switch (serie) {
    case TsAccelerazione: e.AlarmAcc = v; break;
    case TsPBA:
      e.AlarmPBA = v;
      e.AlarmPBAKnown = true;
      break;
    case TsAcc10: e.AlarmAcc10 = v; break;
    case TsOverShooting:
      e.InOverShooting = v != 0;
      if (!e.InOverShooting) e.Alarms.ResetFormulaAlarms();
      break;
    default: break;
  }
}

struct AlarmCase {
  const char* Name;
  TAlarmSetting Alarm;
  bool GlobalSound;
  bool ChartSound;
  std::vector<double> Values;
  // Compared character by character with the string the test builds, so it must have exactly as
  // many characters as Values.
  const char* Sounds;  // one character per value: 'X' a sound, '.' silence
};

// Threshold 100 with a 10 percent reload re-arms below 90: after 101 fires, 120, 95 and 90 stay
// silent, 89 re-arms, and 101 fires again. A below-alarm at 0.3 re-arms only strictly above 0.33,
// so 0.33 does nothing and 0.331 does. With 50 percent on a below-alarm at 10, a value of 16
// re-arms without sounding. A formula alarm sounds twice per episode and waits for a zero before
// sounding twice more.
const AlarmCase kCases[] = {
    {"acceleration above 100, re-arm below 90", Setting(TsAccelerazione, TaMaggiorDi, 100), true, true,
     {50, 101, 120, 95, 90, 89, 100, 101}, ".X.....X"},
    {"acceleration: re-armed again only below 90", Setting(TsAccelerazione, TaMaggiorDi, 100), true, true,
     {101, 89.99, 100.5}, "X.X"},
    {"book pressure below 0.3, re-arm above 0.33", Setting(TsPBA, TaMinoreDi, 0.3), true, true,
     {0.5, 0.29, 0.1, 0.33, 0.331, 0.2}, ".X...X"},
    {"10-second volume above 40 without re-arm distance", Setting(TsAcc10, TaMaggiorDi, 40, 0), true, true,
     {41, 40, 39.9, 41}, "X..X"},
    {"re-arm and firing never in one check", Setting(TsAcc10, TaMinoreDi, 10, 50), true, true,
     {5, 16, 4, 4}, "X.X."},
    {"formula alarm: two sounds per over-shooting episode", Setting(TsOverShooting, TaFormula, 0), true, true,
     {0, 1, 1, 1, 1, 1, 0, 1, 1, 1}, ".XX....XX."},
    {"disabled alarm is not checked", Setting(TsAccelerazione, TaMaggiorDi, 100, 10, false), true, true,
     {150, 50, 150}, "..."},
    {"global sound switch off", Setting(TsAccelerazione, TaMaggiorDi, 100), false, true, {150, 50, 150}, "..."},
    {"chart sound switch off", Setting(TsPBA, TaMinoreDi, 0.3), true, false, {0.1, 0.5, 0.1}, "..."},
    {"formula alarm on another series does nothing", Setting(TsAccelerazione, TaFormula, 1), true, true,
     {5, 5}, ".."},
    {"threshold alarm on the over-shooting flag reads it as 1 or 0", Setting(TsOverShooting, TaMaggiorDi, 0.5, 0),
     true, true, {0, 1, 1, 0, 1}, ".X..X"},
};

// Each case gets a fresh engine and player. ChartSound is written after loading because loading an
// enabled alarm switches SoundOn on. Every file played must be the setting's own sound.
TEST(AlarmsTest, ChecksAfterEachTrade) {
  for (const AlarmCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    RecordingPlayer player;
    player.Global = c.GlobalSound;
    TCalcClass e(LINEARE, EngineServices{nullptr, nullptr, &player});
    ApplyChartAlarms(e, {c.Alarm});
    ASSERT_EQ(e.Alarms.Count, 1);
    e.Alarms.SoundOn = c.ChartSound;
    std::string heard;
    for (double v : c.Values) {
      const std::size_t before = player.Played.size();
      Feed(e, c.Alarm.Serie, v);
      e.Alarms.CheckAlarms();
      heard += player.Played.size() > before ? 'X' : '.';
    }
    EXPECT_EQ(heard, c.Sounds);
    for (const std::string& f : player.Played) EXPECT_EQ(f, c.Alarm.Sound);
  }
}

// The expected string fires at the fifth trade and stays silent while the alarm has fired. The
// pause from second 5 to second 30 lets the 10-second volume fall below the re-arm level, and the
// fourth trade after it fires again.
TEST(AlarmsTest, LiveTradesDriveTheWatchedTenSecondVolume) {
  RecordingPlayer player;
  TCalcClass e(LINEARE, EngineServices{nullptr, nullptr, &player});
  e.SetSymbolParameters(TickFixtureSymbol());
  ApplyChartAlarms(e, {Setting(TsAcc10, TaMaggiorDi, 30, 10)});  // re-arm below 27
  const int seconds[] = {0, 1, 2, 3, 4, 5, 30, 31, 32, 33};
  Volume cum = 5000;
  std::string heard;
  for (int s : seconds) {
    const std::size_t before = player.Played.size();
    e.AddLineLiveTick(Trade(At(kFixtureToday, 10, 0, s), 4500, cum += 10));
    e.Alarms.CheckAlarms();
    heard += player.Played.size() > before ? 'X' : '.';
  }
  EXPECT_EQ(heard, "....X....X");
}

// A realtime chart reads the days before today without quotes: a book-pressure alarm
// sleeps while its window reaches those trades (counted as buys they would make it sound
// at the first live trade) and wakes once the window holds live trades only.
TEST(AlarmsTest, ABookPressureAlarmSleepsWhileItsWindowReachesTradesOfUnknownSide) {
  // A BlockTrade of 1000 keeps every trade inside the sums. A PressBook of 30 makes the window
  // three 10-lot trades. By the fourth live trade the window holds only live buys, so the pressure
  // reaches 1 and passes 0.7. The fifth trade stays silent because the alarm has fired.
  RecordingPlayer player;
  TCalcClass e(LINEARE, EngineServices{nullptr, nullptr, &player});
  e.SetSymbolParameters(TickFixtureSymbol());
  e.BlockTrade = 1000;
  e.PressBook = 30;
  ApplyChartAlarms(e, {Setting(TsPBA, TaMaggiorDi, 0.7)});
  Volume cum = 5000;
  for (int s = 0; s < 6; ++s) e.AddLineHistRow(Trade(At(kFixtureToday - 1, 17, 0, s), 4500, cum += 10));
  const struct {
    Volume volume;
    std::uint8_t side;
  } live[] = {{5, 0}, {10, 1}, {10, 1}, {10, 1}, {10, 1}};
  std::string heard;
  int s = 0;
  for (const auto& t : live) {
    const std::size_t before = player.Played.size();
    e.AddLineLiveTick(Trade(At(kFixtureToday, 10, 0, s++), 4500, cum += t.volume, 0, t.side));
    e.Alarms.CheckAlarms();
    heard += player.Played.size() > before ? 'X' : '.';
  }
  EXPECT_EQ(heard, "...X.");
}

// Turning the global switch back on gives two plays from one check: the threshold alarm and the
// formula alarm's first count.
TEST(AlarmsTest, WithTheGlobalSwitchOffNoAlarmChangesItsState) {
  RecordingPlayer player;
  TCalcClass e(LINEARE, EngineServices{nullptr, nullptr, &player});
  ApplyChartAlarms(e, {Setting(TsAccelerazione, TaMaggiorDi, 100), Setting(TsOverShooting, TaFormula, 0)});
  player.Global = false;
  e.AlarmAcc = 500;
  e.InOverShooting = true;
  for (int i = 0; i < 3; ++i) e.Alarms.CheckAlarms();
  EXPECT_FALSE(e.Alarms.Items[0].Fired);
  EXPECT_EQ(e.Alarms.Items[1].FormulaCount, -1);
  EXPECT_TRUE(player.Played.empty());
  player.Global = true;  // switched back on: the alarm sounds at the next check
  e.Alarms.CheckAlarms();
  EXPECT_EQ(player.Played.size(), 2u);
}

// With no player in the services, a value far above the threshold still leaves Fired false.
TEST(AlarmsTest, WithoutAPlayerAlarmsStaySilentAndUnchanged) {
  TCalcClass e(LINEARE);
  ApplyChartAlarms(e, {Setting(TsAccelerazione, TaMaggiorDi, 100)});
  e.AlarmAcc = 500;
  e.Alarms.CheckAlarms();
  EXPECT_FALSE(e.Alarms.Items[0].Fired);
}

// Four of the nine settings survive. Settings with no series, no comparison, or a series or
// comparison code out of range are dropped. The formula alarm watches InOverShooting through Flag
// and has no Value. Each ReArmLevel is derived from the reload: 100 at 10 percent gives 90, 0.3 at
// 10 percent gives 0.33, and 20 at 25 percent gives 25.
TEST(AlarmsTest, LoadingBindsEachSeriesToItsEngineFieldAndSkipsTheRest) {
  TCalcClass e(LINEARE);
  ApplyChartAlarms(e, {
                          Setting(TsAccelerazione, TaMaggiorDi, 100, 10),
                          Setting(TsPBA, TaMinoreDi, 0.3, 10),
                          Setting(TsOverShooting, TaFormula, 0),
                          Setting(TsAcc10, TaMinoreDi, 20, 25),
                          Setting(TsAltro, TaMaggiorDi, 1),       // no series
                          Setting(TsPBA, TaNone, 1),              // no comparison
                          Setting(9, TaMaggiorDi, 1),             // outside the series
                          Setting(TsPBA, 7, 1),                   // outside the comparisons
                          Setting(-1, -1, 1),
                      });
  ASSERT_EQ(e.Alarms.Count, 4);
  const auto& a = e.Alarms.Items;
  EXPECT_EQ(a[0].Value, &e.AlarmAcc);
  EXPECT_DOUBLE_EQ(a[0].ReArmLevel, 90);
  EXPECT_EQ(a[1].Value, &e.AlarmPBA);
  EXPECT_DOUBLE_EQ(a[1].ReArmLevel, 0.33);
  EXPECT_EQ(a[2].Flag, &e.InOverShooting);
  EXPECT_EQ(a[2].Value, nullptr);
  EXPECT_EQ(a[3].Value, &e.AlarmAcc10);
  EXPECT_DOUBLE_EQ(a[3].ReArmLevel, 25);
  for (const TAlarmsRec& r : a) {
    EXPECT_FALSE(r.Fired);
    EXPECT_EQ(r.FormulaCount, -1);
    EXPECT_EQ(r.SoundFile, "allarme.wav");
  }
}

// Reloading the same alarm clears Fired, so the next check sounds again, two plays in all. Loading
// only a disabled alarm leaves SoundOn as the chart left it, and loading an empty list leaves no
// alarms.
TEST(AlarmsTest, LoadingAnEnabledAlarmTurnsTheChartSoundOnAndAReloadStartsAfresh) {
  RecordingPlayer player;
  TCalcClass e(LINEARE, EngineServices{nullptr, nullptr, &player});
  ApplyChartAlarms(e, {Setting(TsAccelerazione, TaMaggiorDi, 100)});
  e.AlarmAcc = 150;
  e.Alarms.CheckAlarms();
  ASSERT_TRUE(e.Alarms.Items[0].Fired);

  e.Alarms.SoundOn = false;  // the chart's sound command
  ApplyChartAlarms(e, {Setting(TsAccelerazione, TaMaggiorDi, 100)});
  EXPECT_TRUE(e.Alarms.SoundOn);
  EXPECT_FALSE(e.Alarms.Items[0].Fired);
  e.Alarms.CheckAlarms();
  EXPECT_EQ(player.Played.size(), 2u);

  e.Alarms.SoundOn = false;
  ApplyChartAlarms(e, {Setting(TsAccelerazione, TaMaggiorDi, 100, 10, false)});
  EXPECT_FALSE(e.Alarms.SoundOn);
  ApplyChartAlarms(e, {});
  EXPECT_EQ(e.Alarms.Count, 0);
}

}  // namespace
}  // namespace qv::test
