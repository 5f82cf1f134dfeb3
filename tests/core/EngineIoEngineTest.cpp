// The engine with what core gives it: the alarms of the current profile's WindowsInfo.txt
// and the moving-average export written to the download folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TCalcClass.h"
#include "TempAppPath.h"
#include "engineio/ChartAlarmsFile.h"
#include "engineio/TEngineFileExport.h"

using qvtest::TempAppPath;
namespace fs = std::filesystem;

namespace {

// Stands in for the sound output: it reports the global sound switch as on and records each file
// PlayAsync is given, in call order, so the test can compare what the alarms played.
class RecordingPlayer : public qv::ISoundPlayer {
 public:
  bool GlobalSoundOn() const override { return true; }
  void PlayAsync(const std::string& soundFile) override { Played.push_back(soundFile); }
  std::vector<std::string> Played;
};

TEST(EngineIoEngineTest, LoadsTheWindowsAlarmsOfTheCurrentProfile) {
  TempAppPath dir;
  qv::CurProfile.ProfileDir = (dir.Root() / "QVProfiles" / "Mattina").string() + "/";
  TempAppPath::WriteFile(fs::path(qv::CurProfile.ProfileDir) / "WindowsInfo.txt",
                         "[Win1]\r\nAlarmsCount=3\r\n"
                         "AlarmSerie0=0\r\nAlarmType0=1\r\nAlarmValue0=100\r\nAlarmSound0=acc.wav\r\n"
                         "AlarmReloadSound0=10\r\nAlarmEnable0=1\r\n"
                         "AlarmSerie1=4\r\nAlarmType1=1\r\nAlarmValue1=5\r\nAlarmEnable1=1\r\n"
                         "AlarmSerie2=2\r\nAlarmType2=2\r\nAlarmSound2=os.wav\r\nAlarmEnable2=1\r\n");
  RecordingPlayer player;
  qv::TCalcClass e(qv::LINEARE, qv::EngineServices{nullptr, nullptr, &player});
  qv::LoadChartAlarms(e, "Win1");
  ASSERT_EQ(e.Alarms.Count, 2);  // the TsAltro row is skipped
  EXPECT_TRUE(e.Alarms.SoundOn);
  EXPECT_EQ(e.Alarms.Items[0].Value, &e.AlarmAcc);
  // AlarmValue0=100 with AlarmReloadSound0=10 gives a re-arm level ten percent below the alarm
  // value: 100 - 10 = 90.
  EXPECT_DOUBLE_EQ(e.Alarms.Items[0].ReArmLevel, 90);
  EXPECT_EQ(e.Alarms.Items[1].Flag, &e.InOverShooting);

  // 120 is above the value 100 of the first alarm, and the type-2 row follows the overshooting
  // flag, so both sounds play in row order.
  e.AlarmAcc = 120;
  e.InOverShooting = true;
  e.Alarms.CheckAlarms();
  EXPECT_EQ(player.Played, (std::vector<std::string>{"acc.wav", "os.wav"}));

  qv::LoadChartAlarms(e, "");
  EXPECT_EQ(e.Alarms.Count, 0);
  qv::LoadChartAlarms(e, "Win1");
  // A window without a section leaves no alarms, not those of the window loaded just before.
  qv::LoadChartAlarms(e, "NoSuchWindow");
  EXPECT_EQ(e.Alarms.Count, 0);
  // The profile folder is global; clearing it keeps later tests from reading this temporary
  // folder.
  qv::CurProfile.ProfileDir.clear();
}

TEST(EngineIoEngineTest, TheExportLineReachesTheDownloadFolder) {
  TempAppPath dir;
  const fs::path folder = dir.Root() / "QVDownload";
  fs::create_directories(folder);
  qv::TEngineFileExport files(folder);
  qv::TCalcClass e(qv::LINEARE, qv::EngineServices{nullptr, nullptr, nullptr, &files});
  qv::TRecSymbol s;
  s.BlockTrade = 50;
  s.BarreA = 100;
  e.SetSymbolParameters(s);
  e.SetMM30Export(false, (folder / "MMFIB.txt").string());
  qv::TBlockRT t;
  // The fraction adds 09:05:07 to the whole day count, (9*3600 + 5*60 + 7) / 86400 of a day; only
  // the time shows in the checked prefix.
  t.Time = 46367.0 + (9 * 3600 + 5 * 60 + 7) / 86400.0;
  t.Last = 4500.25;
  t.CumVolume = 1234;
  e.AddLineLiveTick(t);
  e.EsportaMM30();
  const std::string text = TempAppPath::ReadFile(folder / "MMFIB.txt");
  EXPECT_EQ(text.rfind("09.05.07|", 0), 0u) << text;
  EXPECT_NE(text.find("|4500.25|"), std::string::npos) << text;
}

}  // namespace
