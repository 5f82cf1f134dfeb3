#pragma once
// Tests that need a test server, an X display or the server control skip without one;
// scripts/test sets QV_REQUIRE_TEST_SERVERS=1, under which they fail instead, so a run
// that lost its servers cannot pass by skipping.

#include <cstdlib>
#include <string_view>

namespace qvtest {

inline bool TestServersRequired() {
  const char* v = std::getenv("QV_REQUIRE_TEST_SERVERS");
  return v && std::string_view(v) == "1";
}

}  // namespace qvtest

// In a GoogleTest test or SetUp: returns from it, skipped or failed. One expression (as
// GTEST_SKIP and GTEST_FAIL are), so that it can follow an if without braces.
#define QV_SKIP_OR_FAIL(why)                                                                   \
  return ::testing::internal::AssertHelper(::qvtest::TestServersRequired()                     \
                                               ? ::testing::TestPartResult::kFatalFailure      \
                                               : ::testing::TestPartResult::kSkip,             \
                                           __FILE__, __LINE__, "") =                           \
             ::testing::Message()                                                              \
             << why << (::qvtest::TestServersRequired() ? " (required: QV_REQUIRE_TEST_SERVERS=1)" : "")
