#pragma once
// Qt event processing for tests that deliver through the GUI thread's queue.

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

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

// Processes events until done() holds or the time runs out; returns done().
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  CoreApp();
  const auto until = std::chrono::steady_clock::now() + timeout;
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

// Processes events for a while (to show that nothing more arrives).
inline void Pump(std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  WaitUntil([&] { return std::chrono::steady_clock::now() > until; }, time + std::chrono::seconds(1));
}

}  // namespace qvtest
