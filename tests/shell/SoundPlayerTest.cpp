// The Qt sound player of the alarms: the global switch, the sound file names and plays
// that return at once, on the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QUrl>
#include <QSoundEffect>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "TQtSoundPlayer.h"
#include "app/Globals.h"
#include "support/TimeBudget.h"

// The media player starts GStreamer, whose plug-ins keep what they allocate at start for
// the life of the process: the pulse device provider's context when no sound server
// answers, glib's quark table, an error text of the vulkan provider, libsrt's statics.
// Only this program names them; the other tests keep the strict list.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:pa_xmalloc\nleak:g_malloc\nleak:__vasprintf_internal\nleak:libsrt-gnutls\n";
}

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

// Silent MPEG-1 layer III frames (128 kbit/s, 44.1 kHz, mono): a header and zeroed side
// information and data decode to silence; 40 frames are about a second.
void WriteMp3(const std::filesystem::path& p, int frames = 40) {
  const unsigned char header[4] = {0xFF, 0xFB, 0x90, 0xC4};
  constexpr std::size_t FrameBytes = 144 * 128000 / 44100;
  std::ofstream f(p, std::ios::binary);
  for (int i = 0; i < frames; ++i) {
    f.write(reinterpret_cast<const char*>(header), 4);
    for (std::size_t k = 4; k < FrameBytes; ++k) f.put('\0');
  }
}

// A standard MIDI file of one track: middle C for a quarter note, then the track's end.
void WriteMidi(const std::filesystem::path& p) {
  const unsigned char file[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,  // format 0, 96 ticks a quarter
                                'M', 'T', 'r', 'k', 0, 0, 0, 12,                   // 12 bytes of events
                                0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(file), sizeof file);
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

// What a media player of the sound player went through.
struct TPlayback {
  bool playing = false;
  bool ended = false;
  QMediaPlayer::Error error = QMediaPlayer::NoError;
};

TEST(SoundPlayerTest, OnlyWavFilesPlayAsSoundEffects) {
  const std::pair<const char*, bool> cases[] = {{"/s/a.wav", true},  {"/s/a.WAV", true},  {"/s/a.mp3", false},
                                                {"/s/a.mid", false}, {"/s/a.midi", false}, {"/s/a.wma", false},
                                                {"/s/wav", false}};
  for (const auto& [path, effect] : cases) EXPECT_EQ(qv::TQtSoundPlayer::PlaysAsEffect(path), effect) << path;
}

// MP3 and MIDI go through the media player, which GStreamer decodes: each reaches the
// playing state and plays to its end without an error (a machine without a sound card
// plays into Qt's silent sink).
TEST(SoundPlayerTest, Mp3AndMidiAlarmsPlayThroughTheMediaPlayer) {
  App();
  const auto dir = std::filesystem::temp_directory_path() / ("qvmedia." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  WriteMp3(dir / "allarme.mp3");
  WriteMidi(dir / "allarme.mid");
  {
    qv::TQtSoundPlayer player;
    for (const char* name : {"allarme.mp3", "allarme.mid"}) {
      SCOPED_TRACE(name);
      const std::string path = (dir / name).string();
      player.PlayAsync(path);
      QMediaPlayer* media = nullptr;
      for (QMediaPlayer* m : player.findChildren<QMediaPlayer*>())
        if (m->source() == QUrl::fromLocalFile(QString::fromStdString(path))) media = m;
      ASSERT_NE(media, nullptr);
      EXPECT_TRUE(player.findChildren<QSoundEffect*>().empty());
      TPlayback seen;
      seen.playing = media->playbackState() == QMediaPlayer::PlayingState;
      QObject::connect(media, &QMediaPlayer::playbackStateChanged, media, [&](QMediaPlayer::PlaybackState s) {
        seen.playing = seen.playing || s == QMediaPlayer::PlayingState;
      });
      QObject::connect(media, &QMediaPlayer::mediaStatusChanged, media, [&](QMediaPlayer::MediaStatus s) {
        seen.ended = seen.ended || s == QMediaPlayer::EndOfMedia;
      });
      QObject::connect(media, &QMediaPlayer::errorOccurred, media,
                       [&](QMediaPlayer::Error e, const QString&) { seen.error = e; });
      QElapsedTimer wait;
      wait.start();
      while (!seen.ended && seen.error == QMediaPlayer::NoError && wait.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      EXPECT_TRUE(seen.playing);
      EXPECT_EQ(seen.error, QMediaPlayer::NoError) << media->errorString().toStdString();
      EXPECT_TRUE(seen.ended);
      QObject::disconnect(media, nullptr, media, nullptr);
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
