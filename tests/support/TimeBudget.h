#pragma once
// Wall-clock bounds of the tests. A bound catches a hang, a freeze or a quadratic path; it
// never measures speed (speed goals live in scripts/bench). A sanitizer build runs the same
// code several times slower, and the tests share the machine with other work (a build,
// another test program): a bound of d becomes d times the sanitizer factor times a room for
// a busy machine, so that it keeps meaning "did not hang" everywhere.

#include <chrono>

#ifndef QV_TEST_TIME_FACTOR
#define QV_TEST_TIME_FACTOR 1
#endif

namespace qvtest {

inline constexpr int kSanitizerFactor = QV_TEST_TIME_FACTOR;
inline constexpr int kBusyMachineRoom = 3;
inline constexpr int kTimeFactor = kSanitizerFactor * kBusyMachineRoom;

// A bound of d in this build.
template <class Rep, class Period>
constexpr std::chrono::duration<Rep, Period> Budget(std::chrono::duration<Rep, Period> d) {
  return d * kTimeFactor;
}

// A bound of ms milliseconds in this build.
constexpr long long BudgetMs(long long ms) { return ms * kTimeFactor; }

// A bound of s seconds in this build.
constexpr double BudgetSeconds(double s) { return s * kTimeFactor; }

}  // namespace qvtest
