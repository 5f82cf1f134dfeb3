# Run by ctest (see TestSuites.cmake): lists the suites of one test program into
# QV_SUITES_FILE when the program (or this script) is newer than the list, then adds its tests.
if(NOT EXISTS "${QV_SUITES_EXE}")
  add_test("${QV_SUITES_TARGET}_NOT_BUILT" "${QV_SUITES_TARGET}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${QV_SUITES_FILE}" OR "${QV_SUITES_EXE}" IS_NEWER_THAN "${QV_SUITES_FILE}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${QV_SUITES_FILE}")
  execute_process(COMMAND "${QV_SUITES_EXE}" --gtest_list_tests
    WORKING_DIRECTORY "${QV_SUITES_DIR}"
    TIMEOUT 120
    OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${QV_SUITES_TARGET}: listing its tests failed (${rc}):\n${listed}\n${errors}")
  endif()
  # A suite line stands at the start ("Suite." or "Prefix/Suite.  # TypeParam = ..."),
  # its tests are indented below it.
  string(REPLACE ";" "," listed "${listed}")
  string(REPLACE "\n" ";" lines "${listed}")
  set(script "")
  set(count 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      set(name "${QV_SUITES_TARGET}.${suite}")
      string(APPEND script
        "add_test([==[${name}]==] [==[${QV_SUITES_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${QV_SUITES_DIR}]==]"
        " LABELS [==[${QV_SUITES_LABEL}]==] TIMEOUT ${QV_SUITES_TIMEOUT}"
        " SKIP_RETURN_CODE ${QV_SUITES_SKIPPED}")
      if(QV_SUITES_SERIAL)
        string(APPEND script " RUN_SERIAL TRUE")
      endif()
      if(QV_SUITES_X_DISPLAY)
        string(APPEND script " RESOURCE_LOCK qv_x_display")
      endif()
      string(APPEND script ")\n")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  if(count EQUAL 0)
    message(FATAL_ERROR "${QV_SUITES_TARGET}: no test suite listed:\n${listed}")
  endif()
  # Several ctest runs may list at once (the checker's own directory): each writes its
  # own file and renames it into place, so no run reads a half-written list.
  string(RANDOM LENGTH 16 tag)
  file(WRITE "${QV_SUITES_FILE}.${tag}" "${script}")
  file(RENAME "${QV_SUITES_FILE}.${tag}" "${QV_SUITES_FILE}")
endif()
include("${QV_SUITES_FILE}")
