// The tests' main. CTest decides a suite's result from the exit code alone: 0 passed,
// kSkippedExitCode skipped (nothing failed, nothing passed, something skipped or was
// disabled), anything else failed. No printed line decides a result.

#include <gtest/gtest.h>

#include <cstdio>

#include "support/TestState.h"

namespace {

constexpr int kSkippedExitCode = QV_TEST_SKIPPED_EXIT_CODE;

int ExitCode(int runResult) {
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  if (runResult != 0) return runResult;
  if (GTEST_FLAG_GET(list_tests)) return 0;
  if (unit.failed_test_count() > 0 || unit.ad_hoc_test_result().Failed()) return 1;
  if (unit.successful_test_count() > 0) return 0;
  if (unit.skipped_test_count() > 0 || unit.reportable_disabled_test_count() > 0) return kSkippedExitCode;
  // A filter that matched nothing: the caller's list of tests is wrong.
  std::fprintf(stderr, "No test matched the filter \"%s\".\n", GTEST_FLAG_GET(filter).c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qvtest::InstallStateKeeper();
  return ExitCode(RUN_ALL_TESTS());
}
