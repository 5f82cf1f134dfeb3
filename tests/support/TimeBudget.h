#pragma once
// Wall-clock bounds of the tests. A sanitizer build runs the same code several times
// slower; its build sets QV_TEST_TIME_FACTOR so that a bound keeps meaning "did not hang
// or freeze" there, not "ran as fast as a release build".

#include <chrono>

#ifndef QV_TEST_TIME_FACTOR
#define QV_TEST_TIME_FACTOR 1
#endif

namespace qvtest {

inline constexpr int kTimeFactor = QV_TEST_TIME_FACTOR;

// A bound of d in this build.
template <class Rep, class Period>
constexpr std::chrono::duration<Rep, Period> Budget(std::chrono::duration<Rep, Period> d) {
  return d * kTimeFactor;
}

// A bound of ms milliseconds in this build.
constexpr long long BudgetMs(long long ms) { return ms * kTimeFactor; }

}  // namespace qvtest
