#pragma once
// The alarm sounds' own thread: it owns every sound effect and media player, so that
// building a media pipeline (up to seconds on the first play of a file) or a backend
// that stalls on a broken file never holds the GUI thread. The GUI thread only posts
// Play and goes on.
//
// A file is checked before it is played: a missing file gives the system's beep; what is
// no regular file, a file over MaxAlarmFileBytes, a WAV file cut short or malformed, a
// file that failed to decode and a sample that never ends loading are not played, and a
// failed file is not tried again until its size or time changes. Each file and cause is
// traced once. A WAV file reaches Qt as a copy of its format and samples alone, in a
// temporary folder of the worker's, removed once Qt has loaded it (see WavFile.h).
//
// A sound effect is never deleted while the program runs: deleting one makes Qt wait for
// its sample loader thread, which a sample that never ends loading keeps running for good.
// At the end (Close) they go, unless a sample still loads; then they are left to the
// process's end, which does not wait for them. The copies' folder goes at the end too.

#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

class QMediaPlayer;
class QSoundEffect;
class QTemporaryDir;

namespace qv {

// An alarm is a short sound; a file much larger than one is refused (a WAV file is kept
// in memory whole while the program runs).
inline constexpr std::int64_t MaxAlarmFileBytes = 8 << 20;
// A sample still loading this long after it was asked for is traced and left.
inline constexpr int SampleLoadingTraceMs = 10000;
// How long the end waits for samples still loading before it leaves them.
inline constexpr int CloseLoadingWaitMs = 500;

class TSoundWorker : public QObject {
  Q_OBJECT

 public:
  explicit TSoundWorker(QObject* parent = nullptr);
  ~TSoundWorker() override;

  // On the worker's thread.
  void Play(const QString& path);
  // On the worker's thread: what a play of path would find wrong before a backend loads
  // it (the file, its size, a WAV file's chunks and format), or the cause it failed for
  // since it last changed; said by Checked, an empty cause when nothing. Plays nothing.
  void Check(const QString& path);
  // On the worker's thread, once, at the program's end: the players go (the sound effects
  // too, once no sample loads, waiting at most CloseLoadingWaitMs), then the thread ends.
  void Close();
  // Tests, on the worker's thread: path goes to Qt's sample loader as it is, unchecked and
  // uncopied, to reach what the end does with a sample that never ends loading.
  void PassUnchecked(const QString& path);

 signals:
  // For whoever watches the sounds (tests): a sound started or reached its end; a file
  // cannot sound, and why.
  void Started(const QString& path);
  void Ended(const QString& path);
  void Failed(const QString& path, const QString& cause);
  void Checked(const QString& path, const QString& cause);

 private:
  struct TStamp {
    std::int64_t Size = -1;
    std::int64_t MTime = 0;
    bool operator==(const TStamp&) const = default;
  };
  struct TFailure {
    TStamp Stamp;  // the file as it was when it failed
    std::string Cause;
  };
  std::string CheckProblem(const QString& path) const;
  void PlayEffect(const QString& path);
  void PlayMedia(const QString& path);
  // The copy of a WAV file that Qt loads, or empty when the file cannot sound (said).
  QString SampleCopy(const QString& path);
  // Notes that path cannot sound as it is now; traced once per file and cause.
  void Fail(const QString& path, const std::string& cause, bool retryWhenChanged);
  void CheckAudioDevice(const QString& path);
  // The effect of path taken out of use (its file failed); it stays a child until Close.
  void Park(const QString& path, QSoundEffect* effect);
  bool AnySampleLoading() const;
  void Finish();

  std::map<QString, QSoundEffect*> effects_;  // one loaded effect per file, owned as children
  std::map<QString, QMediaPlayer*> players_;  // one player per file, owned as children
  std::map<QString, TFailure> failed_;        // files that failed as they were then
  std::map<QString, TStamp> stamps_;          // each file as it was at its last play
  std::set<std::string> traced_;              // file and cause pairs in the trace already
  std::set<QString> unchecked_;               // PassUnchecked
  std::unique_ptr<QTemporaryDir> copies_;     // made at the first WAV file
  std::uint64_t copiesMade_ = 0;
  static constexpr std::size_t MaxTracedFailures = 10000;
};

}  // namespace qv
