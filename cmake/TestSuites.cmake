# One CTest test per GoogleTest suite, not per test: under the sanitizers a test program
# costs about half a second to start (loading and relocating the sanitized libraries, the
# leak check at exit), which per test was half of the whole test run. A suite runs in one
# process with --gtest_filter=<suite>.*; its output names each failed test.
#
# qv_test_suites(<target> LABEL <label> [TIMEOUT <s>] [RUN_SERIAL])
# The suites are listed when ctest starts (the program may need the test environment to
# run at all), again only after the program was built again.
set(QV_TEST_SUITES_LIST "${CMAKE_CURRENT_LIST_DIR}/TestSuitesList.cmake")

function(qv_test_suites target)
  cmake_parse_arguments(S "RUN_SERIAL" "LABEL;TIMEOUT" "" ${ARGN})
  if(NOT S_TIMEOUT)
    set(S_TIMEOUT 900)
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"set(QV_SUITES_EXE [==[$<TARGET_FILE:${target}>]==])
set(QV_SUITES_TARGET [==[${target}]==])
set(QV_SUITES_FILE [==[${base}.cmake]==])
set(QV_SUITES_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(QV_SUITES_LABEL [==[${S_LABEL}]==])
set(QV_SUITES_TIMEOUT [==[${S_TIMEOUT}]==])
set(QV_SUITES_SERIAL [==[${S_RUN_SERIAL}]==])
include([==[${QV_TEST_SUITES_LIST}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
