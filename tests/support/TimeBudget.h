#pragma once
// Wall-clock bounds of the tests. A bound catches a hang, a freeze or a quadratic path; it
// never measures speed (speed goals live in scripts/bench). A sanitizer build runs the same
// code several times slower, and the tests share the machine with other work (a build,
// another test program): a bound of d becomes d times the sanitizer factor times a room for
// a busy machine, so that it keeps meaning "did not hang" everywhere.

#include <algorithm>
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

// A bound of d in this build that stays below the fault it is to tell apart: the time-out
// the code would run into without what the test checks. Stretched by the factor, d may
// pass it; the bound then keeps a quarter of the fault's time as margin.
template <class Rep, class Period, class FaultRep, class FaultPeriod>
constexpr auto BudgetBelow(std::chrono::duration<Rep, Period> d, std::chrono::duration<FaultRep, FaultPeriod> fault) {
  using Common = std::common_type_t<decltype(Budget(d)), decltype(fault)>;
  const Common f = fault;
  return std::min<Common>(Budget(d), f - f / 4);
}

}  // namespace qvtest
