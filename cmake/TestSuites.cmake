# One CTest test per GoogleTest suite, not per test: under the sanitizers a test program
# costs about half a second to start (loading and relocating the sanitized libraries, the
# leak check at exit), which per test was half of the whole test run. A suite runs in one
# process with --gtest_filter=<suite>.*; its output names each failed test.
#
# A suite's result is its program's exit code (tests/support/TestMain.cpp): 0 passed,
# QV_TEST_SKIPPED_EXIT_CODE skipped (nothing failed, nothing passed), anything else failed.
#
# qv_test_suites(<target> LABEL <label> [RUN_SERIAL] [APART] [X_DISPLAY])
# The suites are listed when ctest starts (the program may need the test environment to
# run at all), again only after the program was built again. The include file that adds
# them is kept in the global property QV_SUITES_INCLUDE_<target>. APART: the suites are not
# tests of this build's own ctest run (they serve a ctest directory of their own).
# X_DISPLAY: the suites drive windows, focus and keys on the one shared test display, so no two
# of them run at once (one activating a window would take the keys another types).
set(QV_TEST_SUITES_LIST "${CMAKE_CURRENT_LIST_DIR}/TestSuitesList.cmake")
set(QV_TEST_SKIPPED_EXIT_CODE 77)
# The one time-out of every test: the slowest suite takes about 3 minutes under the
# sanitizers on two busy cores.
set(QV_TEST_TIMEOUT 900)

function(qv_test_suites target)
  cmake_parse_arguments(S "RUN_SERIAL;APART;X_DISPLAY" "LABEL" "" ${ARGN})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"set(QV_SUITES_EXE [==[$<TARGET_FILE:${target}>]==])
set(QV_SUITES_TARGET [==[${target}]==])
set(QV_SUITES_FILE [==[${base}.cmake]==])
set(QV_SUITES_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(QV_SUITES_LABEL [==[${S_LABEL}]==])
set(QV_SUITES_TIMEOUT [==[${QV_TEST_TIMEOUT}]==])
set(QV_SUITES_SKIPPED [==[${QV_TEST_SKIPPED_EXIT_CODE}]==])
set(QV_SUITES_SERIAL [==[${S_RUN_SERIAL}]==])
set(QV_SUITES_X_DISPLAY [==[${S_X_DISPLAY}]==])
include([==[${QV_TEST_SUITES_LIST}]==])
")
  set_property(GLOBAL PROPERTY QV_SUITES_INCLUDE_${target} "${base}_include.cmake")
  if(NOT S_APART)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
  endif()
endfunction()
