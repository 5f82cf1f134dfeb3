#pragma once
// Runs a function on the thread of a QObject, queued, from any thread.
//
// Qt's event queue hands the call over under its own lock, which ThreadSanitizer cannot
// see when Qt itself is not instrumented; the function's captures would then look like a
// race between the posting and the receiving thread. One mutex of ours, taken while the
// call is posted and again before it runs, makes that hand-over visible.

#include <QMetaObject>
#include <QObject>
#include <mutex>
#include <utility>

namespace qv {

inline std::mutex& QueuedCallMutex() {
  static std::mutex m;
  return m;
}

template <class F>
void PostQueued(QObject* target, F&& f) {
  std::lock_guard post(QueuedCallMutex());
  QMetaObject::invokeMethod(
      target,
      [fn = std::forward<F>(f)]() mutable {
        { std::lock_guard received(QueuedCallMutex()); }
        fn();
      },
      Qt::QueuedConnection);
}

}  // namespace qv
