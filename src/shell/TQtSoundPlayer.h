#pragma once
// The alarm sounds of the charts, played through Qt Multimedia. The engines call it on
// the GUI thread; play() returns at once and the sound goes on by itself.
//
// A WAV file plays through a sound effect, which starts with the least delay; MIDI, MP3,
// WMA and any other file through a media player, which the system's GStreamer plug-ins
// decode (see scripts/common.sh).

#include <QObject>
#include <QString>
#include <map>
#include <set>
#include <string>

#include "EngineInterfaces.h"

class QMediaPlayer;
class QSoundEffect;

namespace qv {

class TQtSoundPlayer : public QObject, public ISoundPlayer {
 public:
  explicit TQtSoundPlayer(QObject* parent = nullptr);

  // The main window's sound switch (SoundsEnabled).
  bool GlobalSoundOn() const override;
  // A file that does not exist gives the system's beep, as the platform's own call did.
  void PlayAsync(const std::string& soundFile) override;

  // The local file a sound name stands for: "\" is a separator, a relative name lies
  // in the program folder.
  static QString SoundPath(const std::string& soundFile);
  // Whether a file plays as a sound effect (a WAV file) rather than through the media
  // player.
  static bool PlaysAsEffect(const QString& path);

 private:
  void PlayEffect(const QString& path);
  void PlayMedia(const QString& path);

  std::map<QString, QSoundEffect*> effects_;  // one loaded effect per file, owned as children
  std::map<QString, QMediaPlayer*> players_;  // one player per file, owned as children
  std::set<QString> failed_;                  // files whose failure is in the trace already
};

}  // namespace qv
