// The Qt sound player of the alarms: the global switch, the sound file names and plays
// that return at once, on the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSoundEffect>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "TQtSoundPlayer.h"
#include "app/Globals.h"
#include "support/TimeBudget.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "sound_player_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A short silent PCM WAV file.
void WriteWav(const std::filesystem::path& p) {
  const std::uint32_t rate = 8000, samples = 800;
  const std::uint32_t data = samples * 2;
  std::ofstream f(p, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + data);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(data);
  for (std::uint32_t i = 0; i < samples; ++i) u16(0);
}

TEST(SoundPlayerTest, FollowsTheGlobalSoundSwitch) {
  qv::TQtSoundPlayer player;
  qv::SoundsEnabled = false;
  EXPECT_FALSE(player.GlobalSoundOn());
  qv::SoundsEnabled = true;
  EXPECT_TRUE(player.GlobalSoundOn());
}

TEST(SoundPlayerTest, SoundNamesBecomeLocalPaths) {
  qv::AppPath = "/opt/qv/";
  EXPECT_EQ(qv::TQtSoundPlayer::SoundPath("QVSounds\\OverShooting.wav"), "/opt/qv/QVSounds/OverShooting.wav");
  EXPECT_EQ(qv::TQtSoundPlayer::SoundPath("/tmp/a.wav"), "/tmp/a.wav");
  EXPECT_EQ(qv::TQtSoundPlayer::SoundPath("  "), "");
  qv::AppPath.clear();
}

TEST(SoundPlayerTest, PlaysReturnAtOnceForPresentAndMissingFiles) {
  App();
  const auto dir = std::filesystem::temp_directory_path() / ("qvsound." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  WriteWav(dir / "allarme.wav");
  qv::TQtSoundPlayer player;
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < 3; ++i) player.PlayAsync((dir / "allarme.wav").string());
  player.PlayAsync((dir / "manca.wav").string());
  player.PlayAsync("");
  EXPECT_LT(t.elapsed(), qvtest::BudgetMs(2000));
  // Qt loads samples on a thread of its own: let it finish before the application goes,
  // or its loader reads data the application's teardown frees.
  QElapsedTimer wait;
  wait.start();
  auto loading = [&] {
    for (QSoundEffect* e : player.findChildren<QSoundEffect*>())
      if (e->status() == QSoundEffect::Loading || e->status() == QSoundEffect::Null) return true;
    return false;
  };
  while (loading() && wait.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  std::filesystem::remove_all(dir);
}

}  // namespace
