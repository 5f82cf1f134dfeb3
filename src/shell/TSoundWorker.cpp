#include "TSoundWorker.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QDeadlineTimer>
#include <QDir>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

#include "TQtSoundPlayer.h"
#include "WavFile.h"
#include "util/CheckedFile.h"
#include "util/Trace.h"

namespace qv {

TSoundWorker::TSoundWorker(QObject* parent) : QObject(parent) {}

TSoundWorker::~TSoundWorker() = default;

namespace {

std::int64_t ModifiedAt(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::string TooBig(std::int64_t size) {
  return "file di " + std::to_string(size) + " byte, oltre il limite di " + std::to_string(MaxAlarmFileBytes) +
         " per un allarme";
}

}  // namespace

void TSoundWorker::Play(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
    // What the platform's own call did for a file it could not find.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QApplication::beep(); }, Qt::QueuedConnection);
    Fail(path, "file mancante", false);
    return;
  }
  // A FIFO or a device would hold the backend's reader, or never end.
  if (!S_ISREG(st.st_mode)) {
    Fail(path, "non è un file regolare", false);
    return;
  }
  const TStamp now{static_cast<std::int64_t>(st.st_size), ModifiedAt(st)};
  if (const auto f = failed_.find(path); f != failed_.end()) {
    if (f->second.Stamp == now) return;  // failed as it is: not tried again until it changes
    failed_.erase(f);
  }
  stamps_[path] = now;
  if (now.Size > MaxAlarmFileBytes) {
    Fail(path, TooBig(now.Size), true);
    return;
  }
  CheckAudioDevice(path);
  if (TQtSoundPlayer::PlaysAsEffect(path))
    PlayEffect(path);
  else
    PlayMedia(path);
}

void TSoundWorker::Check(const QString& path) { emit Checked(path, QString::fromStdString(CheckProblem(path))); }

std::string TSoundWorker::CheckProblem(const QString& path) const {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return "file mancante";
  if (!S_ISREG(st.st_mode)) return "non è un file regolare";
  const TStamp now{static_cast<std::int64_t>(st.st_size), ModifiedAt(st)};
  if (const auto f = failed_.find(path); f != failed_.end() && f->second.Stamp == now) return f->second.Cause;
  if (now.Size > MaxAlarmFileBytes) return TooBig(now.Size);
  if (!TQtSoundPlayer::PlaysAsEffect(path)) return {};  // what GStreamer makes of it shows at a play
  const TCheckedText file = ReadCheckedFile(path.toStdString(), MaxAlarmFileBytes);
  if (!file) return file.Check == TFileCheck::Missing ? "file mancante" : file.Problem;
  return SplitWav(file.Text).Problem;
}

void TSoundWorker::CheckAudioDevice(const QString& path) {
  // Still played: Qt's silent sink takes it, and a device plugged in later is used.
  if (QMediaDevices::audioOutputs().isEmpty()) Fail(path, "nessun dispositivo audio", false);
}

void TSoundWorker::PlayEffect(const QString& path) {
  const auto known = effects_.find(path);
  QSoundEffect* effect = known == effects_.end() ? nullptr : known->second;
  if (!effect) {
    const QString source = unchecked_.count(path) ? path : SampleCopy(path);
    if (source.isEmpty()) return;
    effect = new QSoundEffect(this);
    effects_[path] = effect;
    // An effect is made for a play: once loaded it sounds (a play asked for while loading
    // counts as playing before it does). Qt keeps the loaded sample: the copy goes.
    auto started = [this, path, effect] {
      if (effect->status() == QSoundEffect::Ready) emit Started(path);
    };
    const auto dropCopy = [source, copy = source != path] {
      if (copy) QFile::remove(source);
    };
    connect(effect, &QSoundEffect::statusChanged, this, [this, path, effect, started, dropCopy] {
      if (effect->status() != QSoundEffect::Loading) dropCopy();
      if (effect->status() != QSoundEffect::Error) return started();
      Park(path, effect);
      Fail(path, "file audio non decodificabile", true);
    });
    connect(effect, &QSoundEffect::playingChanged, this, [effect, started] {
      if (effect->isPlaying()) started();
    });
    QTimer::singleShot(SampleLoadingTraceMs, effect, [this, path, effect] {
      if (effect->status() != QSoundEffect::Loading) return;
      Park(path, effect);
      Fail(path, "caricamento non terminato dopo " + std::to_string(SampleLoadingTraceMs / 1000) + " s", true);
    });
    effect->setSource(QUrl::fromLocalFile(source));
    if (const auto it = effects_.find(path); it == effects_.end() || it->second != effect) return;
  }
  if (effect->status() == QSoundEffect::Error) return;
  // A sound still loading starts as soon as it is ready; one still playing starts over.
  if (effect->isPlaying()) effect->stop();
  effect->play();
}

QString TSoundWorker::SampleCopy(const QString& path) {
  // Read once: what Qt loads is what was checked, whatever happens to the file meanwhile.
  const TCheckedText file = ReadCheckedFile(path.toStdString(), MaxAlarmFileBytes);
  if (!file) {
    Fail(path, file.Check == TFileCheck::Missing ? "file mancante" : file.Problem, file.Check != TFileCheck::Missing);
    return {};
  }
  const TWavParts parts = SplitWav(file.Text);
  if (!parts.Problem.empty()) {
    Fail(path, parts.Problem, true);
    return {};
  }
  if (!copies_ || !copies_->isValid())
    copies_ = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath("qvsounds-XXXXXX"));
  const QString copy = copies_->isValid() ? copies_->filePath(QString::number(++copiesMade_) + ".wav") : QString();
  QFile out(copy);
  const std::string plain = PlainWav(parts);
  if (copy.isEmpty() || !out.open(QIODevice::WriteOnly) ||
      out.write(plain.data(), static_cast<qint64>(plain.size())) != static_cast<qint64>(plain.size()) || !out.flush()) {
    Fail(path, "copia dei campioni non scritta nella cartella temporanea " + QDir::tempPath().toStdString(), false);
    if (!copy.isEmpty()) QFile::remove(copy);
    return {};
  }
  return copy;
}

void TSoundWorker::PassUnchecked(const QString& path) { unchecked_.insert(path); }

void TSoundWorker::Park(const QString& path, QSoundEffect* effect) {
  if (const auto it = effects_.find(path); it != effects_.end() && it->second == effect) effects_.erase(it);
  effect->disconnect(this);  // stays a child, never played again
}

bool TSoundWorker::AnySampleLoading() const {
  for (const QSoundEffect* e : findChildren<QSoundEffect*>(Qt::FindDirectChildrenOnly))
    if (e->status() == QSoundEffect::Loading) return true;
  return false;
}

void TSoundWorker::Close() {
  // What the media backend is still doing with a player ends with it.
  for (auto& [path, player] : players_) delete player;
  players_.clear();
  auto* wait = new QTimer(this);
  wait->setInterval(20);
  connect(wait, &QTimer::timeout, this, [this, wait, deadline = QDeadlineTimer(CloseLoadingWaitMs)] {
    if (AnySampleLoading() && !deadline.hasExpired()) return;
    wait->stop();
    Finish();
  });
  wait->start();
}

void TSoundWorker::Finish() {
  const QList<QSoundEffect*> effects = findChildren<QSoundEffect*>(Qt::FindDirectChildrenOnly);
  effects_.clear();
  if (AnySampleLoading()) {
    // Deleting any effect now would wait for Qt's loader thread for good: they are left to
    // the process's end, out of this object's children.
    WriteTrace("TQtSoundPlayer : un suono ancora in caricamento alla chiusura, lasciato alla fine del programma");
    static auto* left = new std::vector<QSoundEffect*>;
    for (QSoundEffect* e : effects) {
      e->setParent(nullptr);
      left->push_back(e);
    }
  } else {
    qDeleteAll(effects);
  }
  // What the media backend deferred goes while this thread still runs its events.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The copies' folder goes with the thread's end: a player that stopped waiting for the
  // thread never deletes this object, and the folder would stay in the temporary folder.
  copies_.reset();
  QThread::currentThread()->quit();
}

void TSoundWorker::PlayMedia(const QString& path) {
  QMediaPlayer* player = players_[path];
  if (!player) {
    player = new QMediaPlayer(this);
    players_[path] = player;
    player->setAudioOutput(new QAudioOutput(player));
    // A player in its error state is dropped, never stopped or started again: the backend
    // can stall for a second on each such call. A new one is made once the file changed.
    connect(player, &QMediaPlayer::errorOccurred, this, [this, path, player](QMediaPlayer::Error, const QString& text) {
      const auto it = players_.find(path);
      if (it == players_.end() || it->second != player) return;
      players_.erase(it);
      player->deleteLater();
      Fail(path, "file audio non riproducibile (" + text.toStdString() + ")", true);
    });
    connect(player, &QMediaPlayer::playbackStateChanged, this, [this, path](QMediaPlayer::PlaybackState s) {
      if (s == QMediaPlayer::PlayingState) emit Started(path);
    });
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this, path](QMediaPlayer::MediaStatus s) {
      if (s == QMediaPlayer::EndOfMedia) emit Ended(path);
    });
    player->setSource(QUrl::fromLocalFile(path));
    if (players_[path] != player) return;
  }
  // One still under way (or stalled in the backend) is left alone: stopping it can wait
  // on the backend, and the alarm sounds already.
  if (player->error() != QMediaPlayer::NoError || player->playbackState() != QMediaPlayer::StoppedState) return;
  player->play();
}

void TSoundWorker::Fail(const QString& path, const std::string& cause, bool retryWhenChanged) {
  if (retryWhenChanged)
    if (const auto s = stamps_.find(path); s != stamps_.end()) failed_[path] = {s->second, cause};
  if (traced_.size() < MaxTracedFailures && traced_.insert(path.toStdString() + '\n' + cause).second)
    WriteTrace("TQtSoundPlayer.PlayAsync : " + path.toStdString() + " : " + cause);
  emit Failed(path, QString::fromStdString(cause));
}

}  // namespace qv
