#pragma once
// Qt event processing for tests that deliver through the GUI thread's queue.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "support/TimeBudget.h"

namespace qvtest {

// The process's QCoreApplication, created on first use by the calling (main) thread.
inline QCoreApplication& CoreApp() {
  if (QCoreApplication* app = QCoreApplication::instance()) return *app;
  static int argc = 1;
  static char name[] = "qvtest";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

// The waits below end early when their condition holds; their time-out only catches a hang,
// so it stretches with the build and a busy machine (TimeBudget.h).

// Processes events until done() holds or the time runs out; returns done().
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  CoreApp();
  const auto until = std::chrono::steady_clock::now() + Budget(timeout);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The same with a time-out in milliseconds.
inline bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  return WaitUntil(done, std::chrono::milliseconds(ms));
}

// Waits until another thread made done() hold, processing no events: what that thread
// posted stays queued. Returns done().
inline bool WaitWithoutEvents(const std::function<bool()>& done, int ms = 10000) {
  const auto until = std::chrono::steady_clock::now() + Budget(std::chrono::milliseconds(ms));
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Processes events for a while (to show that nothing more arrives).
inline void Pump(std::chrono::milliseconds time) {
  CoreApp();
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() <= until) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Runs the thread's event loop as the program does (exec, not processEvents: Qt gives
// timers a different priority there) until done() holds or the time runs out; returns
// done(). For measuring what a user would see, as with LongestPause.
inline bool RunUntil(const std::function<bool()>& done, int ms = 10000) {
  CoreApp();
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(BudgetMs(ms), &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

// The longest time the calling thread's event loop stayed away from its timers while this
// object lived: a 1 ms timer notes the longest gap between two of its ticks. What a user
// sees as a frozen window.
class LongestPause {
 public:
  LongestPause() {
    CoreApp();
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.elapsed();
      if (now - last_ > longest_) longest_ = now - last_;
      last_ = now;
    });
    clock_.start();
    timer_.start(1);
  }
  // Milliseconds, the gap still running included.
  qint64 Ms() const { return std::max(longest_, clock_.elapsed() - last_); }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

}  // namespace qvtest
