/*
 * Plays alarm sounds off the GUI thread by posting each request as a queued lambda to a
 * TSoundWorker that lives on its own QThread. A shared TPending is captured by copy in every
 * posted lambda. It holds the paths still waiting to be taken up, so a path already queued is not
 * posted twice. Its Closing flag makes lambdas still queued at destruction play nothing. The
 * destructor posts Close, waits at most ExitWaitMs, and deletes the worker and the thread only
 * when the thread has ended.
 */
#include "TQtSoundPlayer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QDeadlineTimer>

#include "TSoundWorker.h"

#include "app/Globals.h"
#include "util/Trace.h"

namespace qv {

TQtSoundPlayer::TQtSoundPlayer(QObject* parent) : QObject(parent), thread_(new QThread), worker_(new TSoundWorker) {
  thread_->setObjectName("QVSounds");
  worker_->moveToThread(thread_);
  thread_->start();
}

TQtSoundPlayer::~TQtSoundPlayer() {
  // Set before Close is posted, so plays queued ahead of Close still run but skip Play.
  pending_->Closing = true;
  QPointer<TSoundWorker> worker(worker_);
  if (thread_->isRunning()) {
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->Close(); }, Qt::QueuedConnection);
    if (!thread_->wait(QDeadlineTimer(ExitWaitMs))) {
      // Destroying a running thread would abort the program: it is left to the process's end.
      WriteTrace("TQtSoundPlayer : il thread dei suoni non è terminato in " + std::to_string(ExitWaitMs) +
                 " ms, lasciato alla fine del programma");
      return;
    }
  }
  delete worker.data();  // its thread is over: deleted here
  delete thread_;
}

bool TQtSoundPlayer::GlobalSoundOn() const { return SoundsEnabled.load(); }

QString TQtSoundPlayer::SoundPath(const std::string& soundFile) {
  QString name = QString::fromStdString(soundFile).trimmed();
  name.replace('\\', '/');
  // A blank name gives an empty path, which PlayAsync answers with the system beep.
  if (name.isEmpty()) return {};
  // For example "sounds\alarm.wav" becomes "sounds/alarm.wav" and then that name under AppPath.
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
    // Drops the play when MaxPendingFiles (16) paths already wait or this path already waits; the
    // insert both tests and records it.
    if (pending_->Files.size() >= MaxPendingFiles || !pending_->Files.insert(path).second) return;
  }
  QMetaObject::invokeMethod(
      worker_,
      [w = worker_, pending = pending_, path] {
        {
          std::lock_guard hold(pending->Lock);
          // Erased before Play runs, so a new request for the same file can be posted while this
          // one plays or stalls.
          pending->Files.erase(path);
        }
        if (!pending->Closing) w->Play(path);
      },
      Qt::QueuedConnection);
}

}  // namespace qv

namespace qv {

void TQtSoundPlayer::CheckAsync(const std::string& soundFile) {
  const QString path = SoundPath(soundFile);
  QMetaObject::invokeMethod(
      worker_,
      [w = worker_, pending = pending_, path] {
        // Unlike PlayAsync, every check is posted, with no dedup, even for an empty path.
        if (!pending->Closing) w->Check(path);
      },
      Qt::QueuedConnection);
}

void TQtSoundPlayer::SayFailures(std::function<void(const QString& path, const QString& cause)> say) {
  connect(worker_, &TSoundWorker::Failed, this, [this, say = std::move(say)](const QString& path, const QString& cause) {
    // The lambda runs on the GUI thread, the only place said_ is touched; the key joins path and
    // cause with a newline.
    if (said_.size() >= MaxSaidFailures || !said_.insert(path + '\n' + cause).second) return;
    say(path, cause);
  });
}

}  // namespace qv
