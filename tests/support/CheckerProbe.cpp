// Suites with known outcomes, run through the same per-suite wrapper as every test
// program (never part of the project's own test run): they show that CTest reports a
// failed suite as failed and a skipped one as skipped.

#include <gtest/gtest.h>

#include <cstdlib>

TEST(ProbeFails, Fails) { FAIL() << "this suite fails on purpose"; }

TEST(ProbeSkipsAndFails, Skips) { GTEST_SKIP() << "skipped on purpose"; }
TEST(ProbeSkipsAndFails, Fails) { FAIL() << "this test fails on purpose"; }

TEST(ProbeCrashes, Aborts) { std::abort(); }

TEST(ProbeSkips, Skips) { GTEST_SKIP() << "skipped on purpose"; }
TEST(ProbeSkips, SkipsToo) { GTEST_SKIP() << "skipped on purpose"; }

TEST(ProbePassesAndSkips, Passes) { SUCCEED(); }
TEST(ProbePassesAndSkips, Skips) { GTEST_SKIP() << "skipped on purpose"; }

TEST(ProbeDisabled, DISABLED_WouldFail) { FAIL() << "a disabled test ran"; }
