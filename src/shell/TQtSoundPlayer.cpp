#include "TQtSoundPlayer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QSoundEffect>
#include <QElapsedTimer>

#include "TSoundWorker.h"

#include "app/Globals.h"

namespace qv {

TQtSoundPlayer::TQtSoundPlayer(QObject* parent) : QObject(parent), worker_(new TSoundWorker) {
  thread_.setObjectName("QVSounds");
  worker_->moveToThread(&thread_);
  // The players are deleted on the thread that owns them, as it ends.
  connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  thread_.start();
}

TQtSoundPlayer::~TQtSoundPlayer() {
  pending_->Closing = true;
  QPointer<TSoundWorker> worker(worker_);
  // The players and what the media backend deferred go on their own thread while it still
  // runs its events: after it ends nothing would delete them.
  if (thread_.isRunning())
    QMetaObject::invokeMethod(
        worker_,
        [w = worker_] {
          // A sample still loading is finished first: Qt's loader thread ends once it has
          // nothing to load, and what it was to delete for a sample dropped halfway stays.
          QElapsedTimer waited;
          waited.start();
          const auto loading = [w] {
            for (const QSoundEffect* e : w->findChildren<QSoundEffect*>(Qt::FindDirectChildrenOnly))
              if (e->status() == QSoundEffect::Loading) return true;
            return false;
          };
          while (loading() && waited.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
          qDeleteAll(w->findChildren<QObject*>(Qt::FindDirectChildrenOnly));
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        },
        Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
  // Without an application object no deferred delete runs; the thread is over by now.
  delete worker.data();
}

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
  if (path.isEmpty()) {
    QApplication::beep();
    return;
  }
  {
    std::lock_guard hold(pending_->Lock);
    if (pending_->Files.size() >= MaxPendingFiles || !pending_->Files.insert(path).second) return;
  }
  QMetaObject::invokeMethod(
      worker_,
      [w = worker_, pending = pending_, path] {
        {
          std::lock_guard hold(pending->Lock);
          pending->Files.erase(path);
        }
        if (!pending->Closing) w->Play(path);
      },
      Qt::QueuedConnection);
}

}  // namespace qv
