#pragma once
// A replay timer of our own: time moves only when the test says so.

#include <functional>
#include <utility>

#include "store/ReplayTimer.h"

namespace qvtest {

class FakeReplayTimer : public qv::IReplayTimer {
 public:
  long now = 0;
  long due = -1;
  std::function<void()> fire;
  void Start(int ms, std::function<void()> f) override {
    due = now + ms;
    fire = std::move(f);
  }
  void Cancel() override {
    due = -1;
    fire = nullptr;
  }
  // Moves the clock forward, firing whatever falls due on the way.
  void Advance(long ms) {
    const long end = now + ms;
    while (due >= 0 && due <= end) {
      now = due;
      due = -1;
      auto f = std::move(fire);
      fire = nullptr;
      f();
    }
    now = end;
  }
};

}  // namespace qvtest
