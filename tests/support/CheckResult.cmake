# Runs one CTest test of another ctest directory, or one command, and fails unless it
# ends as expected. A check of the tests' own checker.
#   cmake -DCTEST=<ctest> -DDIR=<dir> -DTEST=<name> -DEXPECT=passed|failed|skipped
#         [-DUNSET=<var;...>] [-DSET=<var=value;...>] -P CheckResult.cmake
#   cmake -DEXPECT_EXIT=<code> [-DUNSET=...] [-DSET=...] -P CheckResult.cmake -- <command...>
set(env_args "")
foreach(v IN LISTS UNSET)
  list(APPEND env_args "--unset=${v}")
endforeach()
foreach(v IN LISTS SET)
  list(APPEND env_args "${v}")
endforeach()

if(DEFINED EXPECT_EXIT)
  set(command "")
  set(seen_dashes FALSE)
  math(EXPR last "${CMAKE_ARGC} - 1")
  foreach(i RANGE ${last})
    if(seen_dashes)
      list(APPEND command "${CMAKE_ARGV${i}}")
    elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
      set(seen_dashes TRUE)
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env_args} ${command}
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc STREQUAL EXPECT_EXIT)
    message(FATAL_ERROR "${command} exited with ${rc}, expected ${EXPECT_EXIT}:\n${out}")
  endif()
  message(STATUS "exit code ${rc}, as expected")
  return()
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env_args}
    ${CTEST} --test-dir ${DIR} -R "^${TEST}$" --no-tests=error --output-on-failure
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(REGEX MATCH "[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+" summary "${out}")
if(NOT summary)
  message(FATAL_ERROR "ctest ran no test named ${TEST} in ${DIR} (exit ${rc}):\n${out}\n${err}")
endif()
if(NOT rc EQUAL 0)
  set(result failed)
elseif(out MATCHES "\\*\\*\\*Skipped")
  set(result skipped)
else()
  set(result passed)
endif()
if(NOT result STREQUAL EXPECT)
  message(FATAL_ERROR "${TEST} ended ${result}, expected ${EXPECT}:\n${out}\n${err}")
endif()
message(STATUS "${TEST}: ${result}, as expected")
