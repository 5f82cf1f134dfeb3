/*
 * Wraps a single-shot precise QTimer that holds at most one pending callback.
 */
#include "store/ReplayTimer.h"

namespace qv {

TQtReplayTimer::TQtReplayTimer() {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    // The callback is moved out before it runs, so a Start called from inside fire sets the next
    // callback and nothing clears it afterwards.
    auto fire = std::move(fire_);
    fire_ = nullptr;
    if (fire) fire();
  });
}

void TQtReplayTimer::Start(int ms, std::function<void()> fire) {
  fire_ = std::move(fire);
  timer_.start(ms < 0 ? 0 : ms);
}

void TQtReplayTimer::Cancel() {
  timer_.stop();
  fire_ = nullptr;
}

}  // namespace qv
