#pragma once
// The alarm sounds of the charts, played through Qt Multimedia. The engines call it on
// the GUI thread; play() returns at once and the sound goes on by itself.

#include <QObject>
#include <QString>
#include <map>
#include <string>

#include "EngineInterfaces.h"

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

 private:
  std::map<QString, QSoundEffect*> effects_;  // one loaded effect per file, owned as children
};

}  // namespace qv
