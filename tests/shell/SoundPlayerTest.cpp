// The Qt sound player of the alarms: the global switch, the sound file names and plays
// that return at once, on the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QAudioFormat>
#include <QBuffer>
#include <QElapsedTimer>
#include <QWaveDecoder>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

#include "ShellTestKit.h"
#include "TQtSoundPlayer.h"
#include "TSoundWorker.h"
#include "WavFile.h"
#include "WavFixtures.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "support/EventLoop.h"
#include "support/TimeBudget.h"
#include "util/Trace.h"

// The media player starts GStreamer, whose plug-ins keep what they allocate at start for
// the life of the process: the pulse device provider's context when no sound server
// answers, glib's quark table, an error text of the vulkan provider, libsrt's statics.
// Only this program names them; the other tests keep the strict list.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:pa_xmalloc\nleak:g_malloc\nleak:__vasprintf_internal\nleak:libsrt-gnutls\n";
}

namespace {

// The one application of the program, whichever test makes it first.
QApplication& App() { return qvtest::OffscreenApp(); }

// A PCM WAV file (16-bit mono at rate) of the given samples, its chunks as a writer
// lays them out; dataSize: what the header says of the data (default: what follows).
std::string WavText(std::uint32_t samples, std::uint32_t rate = 8000, std::string before = {},
                    std::optional<std::uint32_t> dataSize = std::nullopt, std::string fmt = {}) {
  std::string out;
  auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
  const std::uint32_t data = samples * 2;
  out += "RIFF";
  u32(0);  // set below
  out += "WAVE";
  if (fmt.empty()) {
    out += "fmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
  } else {
    out += fmt;
  }
  out += before;
  out += "data";
  u32(dataSize.value_or(data));
  for (std::uint32_t i = 0; i < samples; ++i) u16(static_cast<std::uint16_t>((i * 37) % 2000));
  const auto riff = static_cast<std::uint32_t>(out.size() - 8);
  std::memcpy(out.data() + 4, &riff, 4);
  return out;
}

void WriteWav(const std::filesystem::path& p) { qvtest::TempAppPath::WriteFile(p.string(), WavText(800)); }

// Chunks as writers lay them out around the format and the samples (the odd ones with
// their pad byte).
const std::string OddList = std::string("LIST\x03\0\0\0abc\0", 12);
const std::string EvenJunk = std::string("junk\x04\0\0\0wxyz", 12);
const std::string OddFact = std::string("fact\x05\0\0\0\1\2\3\4\5\0", 14);

// A WAV file with chunks before the format, before the data and after it.
std::string AroundWav(const std::string& beforeFormat, std::uint32_t samples, const std::string& beforeData = {},
                      const std::string& afterData = {}) {
  std::string w = WavText(samples, 8000, beforeData);
  w.insert(12, beforeFormat);
  w += afterData;
  const auto riff = static_cast<std::uint32_t>(w.size() - 8);
  std::memcpy(w.data() + 4, &riff, 4);
  return w;
}

// The odd chunk written without its pad byte, as a broken writer leaves it.
std::string Unpadded(std::string chunk) {
  chunk.pop_back();
  return chunk;
}

// What an exit of the program may take besides the end of its sounds, before the build's
// and the machine's factors (a sanitized build on an idle machine takes 0.1-0.8 s, most
// of it the leak check). With the factors it stays below the 10 s after which a sound still
// loading is traced, the fault this bound guards.
constexpr long long ExitWorkMs = 1000;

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
  bool settled = false;
  QObject::connect(player.Worker(), &qv::TSoundWorker::Started, [&](const QString&) { settled = true; });
  QObject::connect(player.Worker(), &qv::TSoundWorker::Failed, [&](const QString& p, const QString&) {
    settled = settled || p.endsWith("allarme.wav");
  });
  qvtest::WaitFor([&] { return settled; }, 5000);
  std::filesystem::remove_all(dir);
}

// What the sounds' thread said of each file, gathered on the GUI thread.
struct TSeen {
  explicit TSeen(const qv::TQtSoundPlayer& player) {
    QObject::connect(player.Worker(), &qv::TSoundWorker::Started, &context,
                     [this](const QString& p) { ++started[p.toStdString()]; });
    QObject::connect(player.Worker(), &qv::TSoundWorker::Ended, &context,
                     [this](const QString& p) { ++ended[p.toStdString()]; });
    QObject::connect(player.Worker(), &qv::TSoundWorker::Failed, &context, [this](const QString& p, const QString& c) {
      failed[p.toStdString()].push_back(c.toStdString());
    });
  }
  // Failures other than the missing audio device, which only says so and plays on.
  std::vector<std::string> Failures(const std::string& path) const {
    std::vector<std::string> out;
    if (const auto it = failed.find(path); it != failed.end())
      for (const std::string& c : it->second)
        if (c != "nessun dispositivo audio") out.push_back(c);
    return out;
  }
  QObject context;
  std::map<std::string, int> started, ended;
  std::map<std::string, std::vector<std::string>> failed;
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
      TSeen seen(player);
      player.PlayAsync(path);
      EXPECT_TRUE(qvtest::WaitFor([&] { return seen.ended[path] > 0 || !seen.Failures(path).empty(); }, 20000));
      EXPECT_GT(seen.started[path], 0);
      EXPECT_TRUE(seen.Failures(path).empty()) << seen.Failures(path).front();
      EXPECT_EQ(seen.ended[path], 1);
    }
  }
  std::filesystem::remove_all(dir);
}


// Plays each file now and then while the GUI loop turns, as alarms firing on live trades
// do; the longest the loop stood still, in ms.
qint64 PauseWhilePlaying(qv::TQtSoundPlayer& player, const std::vector<std::string>& files, int rounds) {
  qvtest::LongestPause pause;
  for (int i = 0; i < rounds; ++i) {
    for (const std::string& f : files) player.PlayAsync(f);
    qvtest::Pump(std::chrono::milliseconds(100));
  }
  return pause.Ms();
}

class SoundFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    qv::TraceDir = dir_.Path() + "QVTrace";
    qv::ProgramMode = qv::TProgramMode::Client;
    qv::OpenTrace();
  }
  // The trace lines of the sound player about one file.
  std::vector<std::string> TraceOf(const std::string& file) const {
    std::vector<std::string> out;
    std::istringstream in(qvtest::TempAppPath::ReadFile(qv::TraceFilePath()));
    for (std::string l; std::getline(in, l);)
      if (l.find("TQtSoundPlayer.PlayAsync : " + file + " : ") != std::string::npos) out.push_back(l);
    return out;
  }
  std::string File(const char* name) const { return dir_.Path() + name; }
  qvtest::TempAppPath dir_;
};

// Files that cannot sound: the windows never wait on them (measured by a timer on the GUI
// thread), each is traced once for its cause however often its alarm fires, and a failed
// file is not tried again until it changes.
TEST_F(SoundFailures, FilesThatCannotSoundNeverHoldTheWindowsAndAreTracedOnce) {
  // Garbage MIDI and MP3 files leave GStreamer's player in an error state or stalled,
  // where each stop and play waits on the backend; a garbage WAV file fails in Qt's own
  // decoder, which says so for sure.
  const std::string garbage = File("rotto.mid"), badMp3 = File("rotto.mp3"), badWav = File("rotto.wav"),
                    huge = File("enorme.wav"), fifo = File("fifo.wav"), missing = File("manca.mid");
  std::string noise(4096, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919 + 13) % 251);
  qvtest::TempAppPath::WriteFile(garbage, "MThd" + noise);
  qvtest::TempAppPath::WriteFile(badMp3, noise);
  // Whole as a RIFF file, but in a sample format no decoder knows: said before Qt sees it.
  std::string unknownFormat = "fmt " + std::string("\x10\0\0\0\x77\x77\0\0", 8) + std::string(12, '\x01');
  qvtest::TempAppPath::WriteFile(badWav, WavText(800, 8000, {}, std::nullopt, unknownFormat));
  // The first 100,000 bytes of a 3 s file, as an interrupted copy leaves it.
  const std::string cutWav = File("tronco.wav"), notWav = File("nonwav.wav");
  qvtest::TempAppPath::WriteFile(cutWav, WavText(3 * 44100, 44100).substr(0, 100000));
  qvtest::TempAppPath::WriteFile(notWav, "RIFF" + noise);
  {
    std::ofstream(huge, std::ios::binary).put('R');
    std::filesystem::resize_file(huge, static_cast<std::uintmax_t>(qv::MaxAlarmFileBytes) + 1);
  }
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::string> files = {garbage, badMp3, badWav, cutWav, notWav, huge, fifo, missing};
  const struct {
    std::string file;
    const char* cause;
  } expected[] = {{badWav, "file WAV compresso (formato 30583)"},
                  {cutWav, "file WAV tronco: dati di 264600 byte secondo l'intestazione, presenti 99956 byte"},
                  {notWav, "non è un file WAV"},
                  {huge, "oltre il limite"},
                  {fifo, "non è un file regolare"},
                  {missing, "file mancante"}};

  qv::TQtSoundPlayer player;
  TSeen seen(player);
  // The first plays, while the media backend builds its pipelines.
  const qint64 first = PauseWhilePlaying(player, files, 3);
  ASSERT_TRUE(qvtest::WaitFor([&] {
    for (const auto& e : expected)
      if (seen.Failures(e.file).empty()) return false;
    return true;
  }, 20000));
  // Alarms that go on firing on files known to fail.
  const qint64 later = PauseWhilePlaying(player, files, 10);
  std::printf("[ pauses ] GUI thread, first plays %lld ms, later plays %lld ms\n", static_cast<long long>(first),
              static_cast<long long>(later));
  EXPECT_LT(first, qvtest::BudgetMs(50));
  EXPECT_LT(later, qvtest::BudgetMs(50));

  for (const auto& e : expected) {
    SCOPED_TRACE(e.file);
    const std::vector<std::string> failures = seen.Failures(e.file);
    ASSERT_FALSE(failures.empty());
    EXPECT_NE(failures.front().find(e.cause), std::string::npos) << failures.front();
    EXPECT_EQ(seen.started[e.file], 0);
    std::size_t causeLines = 0;
    for (const std::string& l : TraceOf(e.file)) causeLines += l.find(e.cause) != std::string::npos ? 1 : 0;
    EXPECT_EQ(causeLines, 1u) << "once per file and cause";
    if (QMediaDevices::audioOutputs().isEmpty()) {
      std::size_t device = 0;
      for (const std::string& l : TraceOf(e.file)) device += l.find("nessun dispositivo audio") != std::string::npos;
      EXPECT_LE(device, 1u);
    }
  }
  // A media file the backend rejects is traced once, as it is rejected once.
  for (const std::string& f : {garbage, badMp3}) {
    EXPECT_LE(seen.Failures(f).size(), 1u) << f;
    EXPECT_LE(TraceOf(f).size(), 2u) << f;
  }
  // Not tried again while unchanged: one failure however often it fired.
  EXPECT_EQ(seen.Failures(badWav).size(), 1u);
  EXPECT_EQ(seen.Failures(cutWav).size(), 1u);

  std::filesystem::remove(fifo);
}

// A file that failed is not tried again until it changes; then it is, and a good one plays:
// a copy cut short, then the copy completed.
TEST_F(SoundFailures, AFailedFileIsTriedAgainOnlyOnceItChanged) {
  const std::string wav = File("allarme.wav");
  qvtest::TempAppPath::WriteFile(wav, WavText(8000).substr(0, 3000));
  qv::TQtSoundPlayer player;
  TSeen seen(player);
  player.PlayAsync(wav);
  ASSERT_TRUE(qvtest::WaitFor([&] { return !seen.Failures(wav).empty(); }, 20000));
  for (int i = 0; i < 5; ++i) {
    player.PlayAsync(wav);
    qvtest::Pump(std::chrono::milliseconds(20));
  }
  qvtest::Pump(std::chrono::milliseconds(200));
  EXPECT_EQ(seen.Failures(wav).size(), 1u);
  EXPECT_EQ(seen.started[wav], 0);
  WriteWav(wav);
  player.PlayAsync(wav);
  EXPECT_TRUE(qvtest::WaitFor([&] { return seen.started[wav] > 0 || seen.Failures(wav).size() > 1; }, 20000));
  EXPECT_GT(seen.started[wav], 0);
  EXPECT_EQ(seen.Failures(wav).size(), 1u);
}

// What the audio system's client puts in the temporary folder: PulseAudio makes its runtime
// folder ("pulse-" and a machine's name) there, lasting, whenever its link to one is
// missing or names a folder gone, as a run of the tests in parallel leaves it.
bool OfTheAudioSystem(const std::filesystem::path& tmp, const std::filesystem::path& entry) {
  const std::filesystem::path top = *entry.lexically_relative(tmp).begin();
  return top.string().rfind("pulse-", 0) == 0;
}

// The program's temporary folder (TMPDIR) in a folder of the test's while it lives.
class TTempFolderHere {
 public:
  explicit TTempFolderHere(const std::string& folder) {
    std::filesystem::create_directories(folder);
    qputenv("TMPDIR", QByteArray::fromStdString(folder));
  }
  ~TTempFolderHere() {
    if (before_.isNull())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", before_);
  }
  TTempFolderHere(const TTempFolderHere&) = delete;
  TTempFolderHere& operator=(const TTempFolderHere&) = delete;

 private:
  QByteArray before_ = qgetenv("TMPDIR");
};

// WAV files legal by the format sound at once whatever chunks a writer put around their
// samples and whatever integer PCM they hold (24-bit ones in the extensible header, as
// writers make them, too); one whose odd chunk lacks its pad byte, or whose samples no
// plain PCM header carries, is refused at once, with its cause. Each is long enough that
// Qt, handed the file as it is, loses its place at an odd chunk and stays loading. The
// copies Qt loads go once loaded, their folder with the sounds' thread at the player's end;
// only the audio system's own folder may stay in the temporary folder.
TEST_F(SoundFailures, WavFilesSoundWhateverTheirChunksOrSayAtOnceWhyNot) {
  constexpr std::uint32_t Samples = 100000;
  const struct {
    const char* name;
    std::string text;
    const char* cause;  // null: it sounds
  } cases[] = {
      {"piano.wav", WavText(Samples), nullptr},
      {"list.wav", WavText(Samples, 8000, OddList), nullptr},
      {"listprima.wav", AroundWav(OddList, Samples), nullptr},
      {"tanti.wav", AroundWav(OddFact + EvenJunk, Samples, OddList + EvenJunk, OddList), nullptr},
      {"senzapad.wav", WavText(Samples, 8000, Unpadded(OddList)),
       "file WAV malformato: il blocco \"LIST\" di 3 byte non ha il byte di riempimento"},
      // Sample formats: what Qt refuses or misreads reaches it as plain PCM; what no plain
      // PCM header carries is refused before it.
      {"24bit-esteso.wav", qvtest::MakeWav({.tag = qvtest::WavExtensible, .bits = 24, .channels = 2, .rate = 44100,
                                            .fmtBytes = 40}, 20000), nullptr},
      {"24bit.wav", qvtest::MakeWav({.bits = 24, .rate = 44100}, 40000), nullptr},
      {"16bit-esteso.wav", qvtest::MakeWav({.tag = qvtest::WavExtensible, .fmtBytes = 40}, Samples), nullptr},
      {"8bit.wav", qvtest::MakeWav({.bits = 8}, Samples), nullptr},
      {"fmtdispari.wav", qvtest::MakeWav({.fmtBytes = 19}, Samples), nullptr},
      {"virgola.wav", qvtest::MakeWav({.tag = qvtest::WavFloat, .bits = 32, .fmtBytes = 18}, Samples),
       "file WAV in virgola mobile (32 bit): si riproducono solo campioni PCM interi"},
      {"virgola-estesa.wav", qvtest::MakeWav({.tag = qvtest::WavExtensible, .bits = 32, .channels = 2, .fmtBytes = 40,
                                              .subTag = qvtest::WavFloat}, Samples),
       "file WAV in virgola mobile (32 bit): si riproducono solo campioni PCM interi"},
      {"alaw.wav", qvtest::MakeWav({.tag = qvtest::WavALaw, .bits = 8, .fmtBytes = 18}, Samples),
       "file WAV compresso (formato 6): si riproducono solo campioni PCM interi"},
  };
  const std::string tmp = File("tmp");
  const TTempFolderHere copiesHere(tmp);
  {
    qv::TQtSoundPlayer player;
    TSeen seen(player);
    for (const auto& c : cases) qvtest::TempAppPath::WriteFile(File(c.name), c.text);
    QElapsedTimer since;
    since.start();
    for (const auto& c : cases) player.PlayAsync(File(c.name));
    const auto settled = [&] {
      for (const auto& c : cases)
        if (seen.started[File(c.name)] == 0 && seen.Failures(File(c.name)).empty()) return false;
      return true;
    };
    qvtest::WaitFor(settled, 20000);
    const qint64 ms = since.elapsed();
    std::printf("[ sounds ] every file sounded or said why not %lld ms after its play\n", static_cast<long long>(ms));
    EXPECT_TRUE(settled());
    // Well before a sample still loading would be traced.
    EXPECT_LT(ms, qvtest::BudgetBelow(std::chrono::milliseconds(2000), std::chrono::milliseconds(qv::SampleLoadingTraceMs))
                      .count());
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string path = File(c.name);
      if (c.cause) {
        EXPECT_EQ(seen.started[path], 0);
        ASSERT_EQ(seen.Failures(path).size(), 1u);
        EXPECT_EQ(seen.Failures(path).front(), c.cause);
        std::size_t causeLines = 0;
        for (const std::string& l : TraceOf(path)) causeLines += l.find(c.cause) != std::string::npos ? 1 : 0;
        EXPECT_EQ(causeLines, 1u);
      } else {
        EXPECT_GT(seen.started[path], 0);
        EXPECT_TRUE(seen.Failures(path).empty()) << seen.Failures(path).front();
      }
    }
    std::size_t copiesLeft = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(tmp))
      copiesLeft += e.is_regular_file() && !OfTheAudioSystem(tmp, e.path());
    EXPECT_EQ(copiesLeft, 0u);
  }
  // The folder goes with the sounds' thread: at once, or a moment after the player's end when
  // a busy machine kept the thread past the end's wait.
  const auto playersLeft = [&] {
    std::string left;
    for (const auto& e : std::filesystem::directory_iterator(tmp))
      if (!OfTheAudioSystem(tmp, e.path())) left += " " + e.path().filename().string();
    return left;
  };
  EXPECT_TRUE(qvtest::WaitFor([&] { return playersLeft().empty(); }, qvtest::BudgetMs(5000))) << playersLeft();
}

// What a WAV file must hold before Qt's loader gets it: each case a file as a writer, a cut
// copy or a damaged disk leaves it.
TEST(WavFileCheck, RefusesWhatWouldNeverEndLoading) {
  const std::string whole = WavText(1000);
  std::string rifx = whole;  // the same, big-endian: the sizes, the format's fields and the samples turned round
  std::memcpy(rifx.data(), "RIFX", 4);
  auto turn = [&](std::size_t at, std::size_t n) {
    std::reverse(rifx.begin() + static_cast<std::ptrdiff_t>(at), rifx.begin() + static_cast<std::ptrdiff_t>(at + n));
  };
  for (std::size_t at : {std::size_t{4}, std::size_t{16}, std::size_t{24}, std::size_t{28}, std::size_t{40}}) turn(at, 4);
  for (std::size_t at : {std::size_t{20}, std::size_t{22}, std::size_t{32}, std::size_t{34}}) turn(at, 2);
  for (std::size_t at = 44; at + 2 <= rifx.size(); at += 2) turn(at, 2);
  const struct {
    const char* name;
    std::string text;
    const char* problem;  // "" for a whole file
  } cases[] = {
      {"whole", whole, ""},
      {"an odd chunk before the data, padded", WavText(1000, 8000, OddList), ""},
      {"an odd chunk before the format, padded", AroundWav(OddList, 1000), ""},
      {"several chunks before and after the format", WavText(1000, 8000, OddFact + EvenJunk + OddList), ""},
      {"chunks after the data", AroundWav(EvenJunk, 1000, {}, OddList + EvenJunk), ""},
      {"big-endian", rifx, ""},
      {"an odd chunk before the data without its pad byte", WavText(1000, 8000, Unpadded(OddList)),
       "file WAV malformato: il blocco \"LIST\" di 3 byte non ha il byte di riempimento"},
      {"an odd chunk before the format without its pad byte", AroundWav(Unpadded(OddFact), 1000),
       "file WAV malformato: il blocco \"fact\" di 5 byte non ha il byte di riempimento"},
      {"data cut short", whole.substr(0, whole.size() - 1), "file WAV tronco: dati di 2000 byte secondo l'intestazione, presenti 1999 byte"},
      {"data size of a stream never finished", WavText(1000, 8000, {}, 0xFFFFFFFFu), "file WAV tronco: dati di 4294967295 byte"},
      {"cut inside the format", whole.substr(0, 30), "file WAV tronco: blocco di 16 byte incompleto"},
      {"cut before the data chunk", whole.substr(0, 36), "file WAV tronco: manca il blocco dei dati"},
      {"cut in the RIFF header", whole.substr(0, 8), "file WAV tronco: intestazione incompleta"},
      {"an odd chunk cut", WavText(1000, 8000, std::string("LIST\xFF\0\0\0abc", 11)).substr(0, 47), "file WAV tronco: blocco di 255 byte incompleto"},
      {"data before the format", std::string("RIFF\0\0\0\0WAVEdata\0\0\0\0", 20), "file WAV senza formato prima dei dati"},
      {"a format too short", WavText(10, 8000, {}, std::nullopt, std::string("fmt \x04\0\0\0\1\0\1\0", 12)), "file WAV con formato incompleto"},
      {"no RIFF", "ID3" + whole, "non è un file WAV (RIFF WAVE)"},
      {"empty", "", "file WAV tronco: intestazione incompleta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qv::TWavParts parts = qv::SplitWav(c.text);
    if (*c.problem == '\0') {
      EXPECT_EQ(parts.Problem, "");
      // Qt is handed the same format and samples without the other chunks.
      EXPECT_EQ(qv::PlainWav(parts), c.text.rfind("RIFX", 0) == 0 ? rifx : whole);
    } else {
      EXPECT_EQ(parts.Problem.rfind(c.problem, 0), 0u) << parts.Problem;
    }
  }
  // A thousand chunks before the data are looked at, not more.
  std::string many;
  for (int i = 0; i < qv::MaxWavChunks; ++i) many += std::string("junk\0\0\0\0", 8);
  EXPECT_EQ(qv::SplitWav(WavText(10, 8000, many)).Problem.rfind("file WAV con più di", 0), 0u);
}

// Why a WAV file Qt gets is not well formed: its RIFF size, then each chunk's length
// against what follows (an odd chunk's pad byte not counted in its length); empty when
// it is. fmtLength: the length its "fmt " chunk has.
std::string ChunkFault(const std::string& w, std::uint32_t& fmtLength) {
  auto number = [&](std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, w.data() + at, 4);
    return v;
  };
  if (w.size() < 12 || w.compare(0, 4, "RIFF") != 0 || w.compare(8, 4, "WAVE") != 0) return "no RIFF WAVE";
  if (number(4) != w.size() - 8) return "RIFF size " + std::to_string(number(4)) + " of " + std::to_string(w.size() - 8);
  std::size_t at = 12;
  while (at < w.size()) {
    if (w.size() - at < 8) return "a chunk header cut at " + std::to_string(at);
    const std::string id = w.substr(at, 4);
    const std::uint32_t length = number(at + 4);
    at += 8;
    if (length > w.size() - at) return id + " longer than the file";
    if (id == "fmt ") {
      fmtLength = length;
      // The format's fields say how long it is: 16 bytes, or 18 and the extension's size.
      const std::uint32_t said = length < 18 ? 16 : 18 + static_cast<unsigned char>(w[at + 16]) +
                                                       256u * static_cast<unsigned char>(w[at + 17]);
      if (said != length) return "fmt of " + std::to_string(length) + " bytes whose fields take " + std::to_string(said);
    }
    at += length;
    if (length & 1) {
      if (at >= w.size() || w[at] != '\0') return id + " without its pad byte";
      ++at;
    }
  }
  return {};
}

// What Qt's own WAV decoder makes of a file: its sample format (-1 when it refuses the
// file) and the samples it reads.
std::pair<int, std::string> QtDecoded(const std::string& wav, int& channels, int& rate) {
  QByteArray bytes = QByteArray::fromStdString(wav);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QWaveDecoder decoder(&buffer);
  bool known = false, refused = false;
  QObject::connect(&decoder, &QWaveDecoder::formatKnown, [&] { known = true; });
  QObject::connect(&decoder, &QWaveDecoder::parsingError, [&] { refused = true; });
  decoder.open(QIODevice::ReadOnly);
  qvtest::WaitFor([&] { return known || refused; }, 2000);
  if (!known) return {-1, {}};
  channels = decoder.audioFormat().channelCount();
  rate = decoder.audioFormat().sampleRate();
  std::string samples;
  // No more than the file holds: a decoder lost in a malformed file may read on for ever.
  for (QByteArray part; samples.size() <= wav.size() && !(part = decoder.read(1 << 16)).isEmpty();)
    samples += part.toStdString();
  return {static_cast<int>(decoder.audioFormat().sampleFormat()), samples};
}

// Sample formats of WAV files as writers make them: Qt's own decoder refuses the
// extensible header and floating point, and reads 24-bit samples as 16-bit ones. What it
// is handed is a well-formed plain PCM file (no pad byte counted in a chunk's length) that
// it decodes to the file's samples, 24-bit ones widened to 32 bits; the rest is refused
// with its cause.
TEST(WavFileCheck, SampleFormatsReachQtAsPlainPcmOrAreRefused) {
  App();
  using qvtest::TWavFormat;
  constexpr std::uint32_t Frames = 301;  // odd: 8-bit mono data needs its pad byte
  const char* const floating = "file WAV in virgola mobile (32 bit): si riproducono solo campioni PCM interi";
  const struct {
    const char* name;
    TWavFormat format;
    QAudioFormat::SampleFormat plays;  // Unknown: refused
    const char* problem;
  } cases[] = {
      {"8-bit mono", {.bits = 8}, QAudioFormat::UInt8, ""},
      {"16-bit stereo", {.channels = 2, .rate = 44100}, QAudioFormat::Int16, ""},
      {"16-bit with an empty extension", {.fmtBytes = 18}, QAudioFormat::Int16, ""},
      {"16-bit with an odd format chunk", {.fmtBytes = 19}, QAudioFormat::Int16, ""},
      {"8-bit with an odd format chunk", {.bits = 8, .fmtBytes = 21}, QAudioFormat::UInt8, ""},
      {"24-bit plain", {.bits = 24, .rate = 48000}, QAudioFormat::Int32, ""},
      {"32-bit plain", {.bits = 32}, QAudioFormat::Int32, ""},
      {"16-bit extensible", {.tag = qvtest::WavExtensible, .fmtBytes = 40}, QAudioFormat::Int16, ""},
      {"24-bit extensible stereo", {.tag = qvtest::WavExtensible, .bits = 24, .channels = 2, .rate = 44100, .fmtBytes = 40},
       QAudioFormat::Int32, ""},
      {"24-bit extensible six channels", {.tag = qvtest::WavExtensible, .bits = 24, .channels = 6, .rate = 48000, .fmtBytes = 40},
       QAudioFormat::Int32, ""},
      {"32-bit extensible", {.tag = qvtest::WavExtensible, .bits = 32, .fmtBytes = 40}, QAudioFormat::Int32, ""},
      {"32-bit float", {.tag = qvtest::WavFloat, .bits = 32, .fmtBytes = 18}, QAudioFormat::Unknown, floating},
      {"32-bit float, plain header", {.tag = qvtest::WavFloat, .bits = 32}, QAudioFormat::Unknown, floating},
      {"32-bit float extensible", {.tag = qvtest::WavExtensible, .bits = 32, .channels = 2, .fmtBytes = 40, .subTag = qvtest::WavFloat},
       QAudioFormat::Unknown, floating},
      {"64-bit float", {.tag = qvtest::WavFloat, .bits = 64, .fmtBytes = 18}, QAudioFormat::Unknown,
       "file WAV in virgola mobile (64 bit): si riproducono solo campioni PCM interi"},
      {"A-law", {.tag = qvtest::WavALaw, .bits = 8, .fmtBytes = 18}, QAudioFormat::Unknown,
       "file WAV compresso (formato 6): si riproducono solo campioni PCM interi"},
      {"extensible A-law", {.tag = qvtest::WavExtensible, .bits = 8, .fmtBytes = 40, .subTag = qvtest::WavALaw},
       QAudioFormat::Unknown, "file WAV compresso (formato 6): si riproducono solo campioni PCM interi"},
      {"extensible of a subformat of another family", {.tag = qvtest::WavExtensible, .fmtBytes = 40, .guidTail = "\x80\x00\x00\xAA\x00\x38\x9B\x72"},
       QAudioFormat::Unknown, "file WAV in formato esteso di tipo sconosciuto"},
      {"extensible without its extension", {.tag = qvtest::WavExtensible, .fmtBytes = 18}, QAudioFormat::Unknown,
       "file WAV in formato esteso incompleto (blocco \"fmt \" di 18 byte)"},
      {"12-bit samples in a byte", {.bits = 12}, QAudioFormat::Unknown,
       "file WAV PCM a 12 bit su 8: si riproducono campioni di 8, 16, 24 o 32 bit"},
      {"no channel", {.channels = 0}, QAudioFormat::Unknown, "file WAV con formato non valido (0 canali, 8000 Hz, 0 byte per blocco)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string samples = qvtest::WavSamples(c.format.bits, c.format.channels, Frames);
    const std::string file = qvtest::MakeWav(c.format, samples);
    const qv::TWavParts parts = qv::SplitWav(file);
    EXPECT_EQ(parts.Problem, c.problem);
    const std::string plain = qv::PlainWav(parts);
    if (*c.problem != '\0') {
      EXPECT_EQ(plain, "");
      continue;
    }
    std::uint32_t fmtLength = 0;
    EXPECT_EQ(ChunkFault(plain, fmtLength), "");
    EXPECT_EQ(fmtLength, 16u);
    int channels = 0, rate = 0;
    const auto [format, decoded] = QtDecoded(plain, channels, rate);
    EXPECT_EQ(format, static_cast<int>(c.plays));
    EXPECT_EQ(channels, c.format.channels);
    EXPECT_EQ(rate, static_cast<int>(c.format.rate));
    // Qt reads on to the file's end: the pad byte of odd data is one sample more for it.
    const std::string expected = c.format.bits == 24 ? qvtest::Widened24(samples) : samples;
    EXPECT_TRUE(decoded == expected + std::string(expected.size() & 1, '\0')) << decoded.size() << " bytes";
  }
}

// Random layouts of chunks around the format and the samples: whatever the chunks, their
// lengths and places, the file Qt gets is the plain file of the same samples; the same
// file with the pad byte of one odd chunk before the data left out is refused as malformed.
TEST(WavFileCheck, RandomLayoutsReachQtAsThePlainFile) {
  // QV_TEST_SEED replays another set of layouts.
  const char* given = std::getenv("QV_TEST_SEED");
  const auto seed = static_cast<unsigned>(given ? std::strtoul(given, nullptr, 10) : 20250607u);
  std::printf("[ seed ] %u\n", seed);
  std::mt19937 random(seed);
  const char* const ids[] = {"LIST", "junk", "fact", "bext", "cue ", "id3 ", "PAD ", "smpl"};
  auto number = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE(round);
    // Chunks before the format, between the format and the data, after the data; the
    // places of the odd ones before the data.
    std::string parts[3];
    std::vector<std::pair<int, std::size_t>> odd;  // part, offset of the pad byte
    for (std::string& part : parts) {
      for (int n = number(0, 3); n > 0; --n) {
        const auto length = static_cast<std::uint32_t>(number(0, 41));
        part += ids[number(0, 7)];
        part.append(reinterpret_cast<const char*>(&length), 4);
        for (std::uint32_t k = 0; k < length; ++k) part += static_cast<char>(number(0, 255));
        if (length & 1) {
          if (&part != &parts[2]) odd.emplace_back(static_cast<int>(&part - parts), part.size());
          part += '\0';
        }
      }
    }
    const auto samples = static_cast<std::uint32_t>(number(0, 3000));
    const auto rate = static_cast<std::uint32_t>(number(1, 48000));
    std::string file = WavText(samples, rate, parts[1]);
    file.insert(12, parts[0]);
    file += parts[2];
    const qv::TWavParts split = qv::SplitWav(file);
    ASSERT_EQ(split.Problem, "");
    EXPECT_EQ(qv::PlainWav(split), WavText(samples, rate));
    if (odd.empty()) continue;
    const auto [part, pad] = odd[static_cast<std::size_t>(number(0, static_cast<int>(odd.size()) - 1))];
    const std::size_t at = 12 + (part == 1 ? parts[0].size() + 24 : 0) + pad;
    ASSERT_EQ(file[at], '\0');
    file.erase(at, 1);
    EXPECT_EQ(qv::SplitWav(file).Problem.rfind("file WAV malformato: il blocco", 0), 0u) << qv::SplitWav(file).Problem;
  }
}

// The program started for real sounds its WAV alarms: one cut short (refused), a whole
// one, one with an odd chunk before its data, and a cut one handed to Qt as it is, which
// never ends loading; then it is closed. It leaves the loading sound behind after the short
// wait of the sounds' end, ends within what the end allows its sounds plus an exit's own
// work, and leaves no process of its own behind.
TEST(SoundPlayerExit, TheProgramEndsInTimeWhateverItsAlarmsDid) {
  qvtest::TempAppPath dir;
  const std::string cut = dir.Path() + "tronco.wav", whole = dir.Path() + "intero.wav", odd = dir.Path() + "list.wav",
                    loading = dir.Path() + "incaricamento.wav";
  qvtest::TempAppPath::WriteFile(cut, WavText(3 * 44100, 44100).substr(0, 100000));
  qvtest::TempAppPath::WriteFile(whole, WavText(4000));
  qvtest::TempAppPath::WriteFile(odd, WavText(100000, 8000, OddList));
  qvtest::TempAppPath::WriteFile(loading, WavText(3 * 44100, 44100).substr(0, 100000));
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(env);
  // A process group of its own: whatever it starts is found by the group afterwards.
  program.setChildProcessModifier([] { ::setpgid(0, 0); });
  program.start(QV_SOUND_EXIT_PROGRAM, {QString::fromStdString(dir.Path()), QString::fromStdString(cut),
                                        QString::fromStdString(whole), QString::fromStdString(odd),
                                        QString::fromStdString("unchecked:" + loading)});
  ASSERT_TRUE(program.waitForStarted(qvtest::BudgetMs(10000)));
  const qint64 group = program.processId();
  std::string out;
  QElapsedTimer started;
  started.start();
  while (out.find("closing\n") == std::string::npos && program.state() == QProcess::Running &&
         started.elapsed() < qvtest::BudgetMs(60000)) {
    program.waitForReadyRead(100);
    out += program.readAllStandardOutput().toStdString();
  }
  ASSERT_NE(out.find("closing\n"), std::string::npos) << out << program.readAllStandardError().toStdString();
  QElapsedTimer closing;
  closing.start();
  // The sounds' end waits on wall-clock deadlines, which no build stretches; only the rest
  // of the exit is work that a sanitizer build and a busy machine slow down.
  const qint64 boundMs = qv::TQtSoundPlayer::ExitWaitMs + qvtest::BudgetMs(ExitWorkMs);
  // Waited for longer than the bound, so that a slow end is measured against it.
  const bool ended = program.waitForFinished(static_cast<int>(4 * boundMs));
  const qint64 exitMs = closing.elapsed();
  if (!ended) {
    ::kill(-static_cast<pid_t>(group), SIGKILL);
    program.waitForFinished(5000);
  }
  out += program.readAllStandardOutput().toStdString();
  std::printf("[ exit ] the program ended %lld ms after its close (bound %lld ms)\n", static_cast<long long>(exitMs),
              static_cast<long long>(boundMs));
  ASSERT_TRUE(ended) << out;
  EXPECT_LT(exitMs, boundMs);
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  EXPECT_NE(out.find(cut + " : file WAV tronco"), std::string::npos) << out;
  EXPECT_NE(out.find(whole + " : suona"), std::string::npos) << out;
  EXPECT_NE(out.find(odd + " : suona"), std::string::npos) << out;
  EXPECT_NE(out.find(loading + " : in caricamento"), std::string::npos) << out;
  EXPECT_NE(out.find("returned 0"), std::string::npos) << out;
  // The loading sound was left by the sounds' own end, not by the player giving up on its
  // thread.
  std::string trace;
  for (const auto& f : std::filesystem::recursive_directory_iterator(dir.Root() / "QVTrace"))
    if (f.is_regular_file()) trace += qvtest::TempAppPath::ReadFile(f.path());
  EXPECT_NE(trace.find("un suono ancora in caricamento alla chiusura"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("il thread dei suoni non è terminato"), std::string::npos) << trace;
  // Nothing of it runs on.
  EXPECT_TRUE(qvtest::WaitFor([&] { return ::kill(-static_cast<pid_t>(group), 0) != 0 && errno == ESRCH; }, 2000));
}

}  // namespace
