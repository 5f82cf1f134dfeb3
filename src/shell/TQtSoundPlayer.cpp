#include "TQtSoundPlayer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

#include "app/Globals.h"

namespace qv {

TQtSoundPlayer::TQtSoundPlayer(QObject* parent) : QObject(parent) {}

bool TQtSoundPlayer::GlobalSoundOn() const { return SoundsEnabled.load(); }

QString TQtSoundPlayer::SoundPath(const std::string& soundFile) {
  QString name = QString::fromStdString(soundFile).trimmed();
  name.replace('\\', '/');
  if (name.isEmpty()) return {};
  if (QDir::isRelativePath(name)) name = QDir(QString::fromStdString(AppPath)).filePath(name);
  return QDir::cleanPath(name);
}

void TQtSoundPlayer::PlayAsync(const std::string& soundFile) {
  const QString path = SoundPath(soundFile);
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    QApplication::beep();
    return;
  }
  QSoundEffect*& effect = effects_[path];
  if (!effect) {
    effect = new QSoundEffect(this);
    effect->setSource(QUrl::fromLocalFile(path));
  }
  // A sound still loading starts as soon as it is ready; one still playing starts over.
  if (effect->isPlaying()) effect->stop();
  effect->play();
}

}  // namespace qv
