# Runs one fixture script and compares what it writes with the committed data file, so
# that an edited fixture or script cannot drift apart silently.
# cmake -DPYTHON=... -DSCRIPT=... -DDATA=... -DOUT=... -P FixtureRegenerates.cmake
execute_process(COMMAND ${PYTHON} ${SCRIPT} OUTPUT_VARIABLE generated ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} failed (${rc}):\n${errors}")
endif()
file(READ ${DATA} committed)
if(NOT generated STREQUAL committed)
  file(WRITE ${OUT} "${generated}")
  message(FATAL_ERROR "${DATA} differs from what ${SCRIPT} writes now (written to ${OUT}); "
                      "regenerate it or mend the script")
endif()
