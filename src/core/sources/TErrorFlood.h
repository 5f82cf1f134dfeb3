#pragma once
// Keeps a workstation that floods error messages from flooding the log window: the first
// message of a code is logged, its repeats within the next second are only counted and
// summed up in one line when that second is over. A flood of ever new codes gets at most
// MaxCodesPerSecond lines a second; the rest is counted together. Plain C++, one owner
// thread; the caller passes the time.

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

class TErrorFlood {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds Window{1000};
  static constexpr std::size_t MaxCodesPerSecond = 20;

  // The repeats counted in one ended window of one code, or of the codes beyond the cap.
  struct Summary {
    int Code = 0;
    bool OtherCodes = false;
    std::uint64_t Count = 0;
    std::string LastMessage;
  };

  // The summaries of the windows that ended by now (all of them with flushAll), oldest
  // first; windows without repeats end silently. Call it before Admit.
  std::vector<Summary> TakeEnded(Clock::time_point now, bool flushAll = false);
  // True when the message is to be logged now, false when it was counted.
  bool Admit(int code, const std::string& message, Clock::time_point now);
  // Some window is still open.
  bool Open() const { return !windows_.empty() || others_.Repeats.Count > 0; }

 private:
  struct OpenWindow {
    Clock::time_point Start;
    Summary Repeats;
  };
  static void Count(OpenWindow& w, const std::string& message, Clock::time_point now);

  std::unordered_map<int, OpenWindow> windows_;
  OpenWindow others_{{}, Summary{0, true, 0, {}}};  // open while it counts
  std::deque<Clock::time_point> logged_;  // when the lines of the last second were let through
};

}  // namespace qv
