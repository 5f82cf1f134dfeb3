#include "TQtSoundPlayer.h"

#include <QApplication>
#include <QAudioOutput>
#include <QDir>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>

#include "app/Globals.h"
#include "util/Trace.h"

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

bool TQtSoundPlayer::PlaysAsEffect(const QString& path) {
  return QFileInfo(path).suffix().compare("wav", Qt::CaseInsensitive) == 0;
}

void TQtSoundPlayer::PlayAsync(const std::string& soundFile) {
  const QString path = SoundPath(soundFile);
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    QApplication::beep();
    return;
  }
  if (PlaysAsEffect(path))
    PlayEffect(path);
  else
    PlayMedia(path);
}

void TQtSoundPlayer::PlayEffect(const QString& path) {
  QSoundEffect*& effect = effects_[path];
  if (!effect) {
    effect = new QSoundEffect(this);
    effect->setSource(QUrl::fromLocalFile(path));
  }
  // A sound still loading starts as soon as it is ready; one still playing starts over.
  if (effect->isPlaying()) effect->stop();
  effect->play();
}

void TQtSoundPlayer::PlayMedia(const QString& path) {
  QMediaPlayer*& player = players_[path];
  if (!player) {
    player = new QMediaPlayer(this);
    player->setAudioOutput(new QAudioOutput(player));
    // A file that cannot be decoded stays silent; the trace says why, once per file.
    connect(player, &QMediaPlayer::errorOccurred, this, [this, path](QMediaPlayer::Error, const QString& text) {
      if (failed_.insert(path).second)
        WriteTrace("TQtSoundPlayer.PlayAsync : " + path.toStdString() + " : " + text.toStdString());
    });
    player->setSource(QUrl::fromLocalFile(path));
  }
  if (player->playbackState() != QMediaPlayer::StoppedState) player->stop();
  player->play();
}

}  // namespace qv
