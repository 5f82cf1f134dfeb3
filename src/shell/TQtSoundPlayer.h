#pragma once
// The alarm sounds of the charts, played through Qt Multimedia. The engines call it on
// the GUI thread; PlayAsync only hands the file to the sounds' own thread (TSoundWorker)
// and returns, so no media backend ever holds the windows.
//
// A WAV file plays through a sound effect, which starts with the least delay; MIDI, MP3,
// WMA and any other file through a media player, which the system's GStreamer plug-ins
// decode (see scripts/common.sh).
//
// Its end never waits more than ExitWaitMs for the sounds' thread, whatever sounded.

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "EngineInterfaces.h"

namespace qv {

class TSoundWorker;

// The status line's words for an alarm that cannot sound: this, the file's name, " : " and
// the cause.
inline constexpr const char* SoundlessAlarmText = "Allarme senza suono: ";

class TQtSoundPlayer : public QObject, public ISoundPlayer {
 public:
  explicit TQtSoundPlayer(QObject* parent = nullptr);
  ~TQtSoundPlayer() override;

  // The main window's sound switch (SoundsEnabled).
  bool GlobalSoundOn() const override;
  // A file that does not exist gives the system's beep, as the platform's own call did.
  void PlayAsync(const std::string& soundFile) override;

  // Asks the sounds' thread what is wrong with a sound file before it is played; its
  // worker's Checked says it.
  void CheckAsync(const std::string& soundFile);
  // say(path, cause), on the GUI thread, the first time a file fails to sound for a cause
  // (for at most MaxSaidFailures pairs): an alarm that fires again and again says it once.
  void SayFailures(std::function<void(const QString& path, const QString& cause)> say);
  static constexpr std::size_t MaxSaidFailures = 1000;

  // The local file a sound name stands for: "\" is a separator, a relative name lies
  // in the program folder.
  static QString SoundPath(const std::string& soundFile);
  // Whether a file plays as a sound effect (a WAV file) rather than through the media
  // player.
  static bool PlaysAsEffect(const QString& path);

  // The sounds' thread's object, whose signals say what each file did.
  TSoundWorker* Worker() const { return worker_; }

  // How long the end of the player waits for the sounds' thread: a backend that does not
  // return is left behind rather than holding the program's exit.
  static constexpr int ExitWaitMs = 1500;

 private:
  // Files posted to the worker and not yet taken up: a file already waiting is not posted
  // again, so a worker stuck in a backend call gathers no queue.
  struct TPending {
    std::mutex Lock;
    std::set<QString> Files;
    std::atomic<bool> Closing{false};  // the player goes: plays still queued are dropped
  };
  static constexpr std::size_t MaxPendingFiles = 16;

  QThread* thread_;                 // left running (never destroyed) if it does not end in time
  TSoundWorker* worker_ = nullptr;  // lives on thread_, deleted there
  std::shared_ptr<TPending> pending_ = std::make_shared<TPending>();
  std::set<QString> said_;  // file and cause pairs said by SayFailures, GUI thread
};

}  // namespace qv
