#pragma once
// A bounded slice of the GUI thread's time for work that arrives in bursts (lines of a
// feed, frames of the workstation): the handler does what fits in the slice and posts
// the rest, so timers, paints and the other feeds' events run in between.

#include <chrono>
#include <cstddef>

namespace qv {

// Long enough for hundreds of trades to slow subscribers, short enough that a window
// with several busy feeds still repaints many times a second.
inline constexpr std::chrono::microseconds GuiSlice{4000};

class TTimeSlice {
 public:
  explicit TTimeSlice(std::chrono::microseconds length = GuiSlice)
      : end_(std::chrono::steady_clock::now() + length) {}
  bool Over() const { return std::chrono::steady_clock::now() >= end_; }
  // Over() read only after every 8th step: a cheap step costs less than the clock.
  bool OverAfter(std::size_t steps) const { return (steps & 7) == 0 && Over(); }

 private:
  std::chrono::steady_clock::time_point end_;
};

}  // namespace qv
