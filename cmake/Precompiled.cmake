# Precompiled headers: the standard library, Qt, QCustomPlot and GoogleTest are parsed once
# per group of targets that compile with the same flags, not once per source file. A group
# is owned by one target; the others reuse its header (REUSE_FROM), so their definitions,
# position-independence and sanitizer flags must be those of the owner (GCC's -Winvalid-pch
# says so when they are not, and the source then builds without the header).
option(QV_PCH "Precompile the heavy library headers" ON)

set(QV_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <filesystem> <functional>
  <map> <memory> <mutex> <optional> <set> <stdexcept> <string> <string_view> <unordered_map>
  <utility> <vector>)
set(QV_PCH_WIDGETS <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets> <qcustomplot.h>)
set(QV_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)

# Test programs of the widget group: the owner is an object library that compiles one empty
# source with the flags of those tests.
if(QV_PCH AND QV_BUILD_TESTS AND BUILD_TESTING)
  set(_qv_pch_src ${CMAKE_BINARY_DIR}/qv_pch_empty.cpp)
  file(CONFIGURE OUTPUT ${_qv_pch_src} CONTENT "// Owner of a shared precompiled header.\n")
  find_package(GTest REQUIRED)

  if(NOT QV_TSAN)
    add_library(qvpch_test_widgets OBJECT ${_qv_pch_src})
    target_link_libraries(qvpch_test_widgets PRIVATE
      Qt6::Widgets Qt6::PrintSupport Qt6::Network QCustomPlotQt6::QCustomPlotQt6 GTest::gtest GTest::gmock)
    target_precompile_headers(qvpch_test_widgets PRIVATE ${QV_PCH_STD} ${QV_PCH_WIDGETS} ${QV_PCH_GTEST})
  endif()
  foreach(owner qvpch_test_widgets)
    if(TARGET ${owner})
      set_target_properties(${owner} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
endif()

# qv_precompile(<target> OWN <plain|widgets> | REUSE <owner>)
function(qv_precompile target)
  if(NOT QV_PCH)
    return()
  endif()
  cmake_parse_arguments(P "" "OWN;REUSE" "" ${ARGN})
  if(P_REUSE)
    target_precompile_headers(${target} REUSE_FROM ${P_REUSE})
  elseif(P_OWN STREQUAL "plain")
    target_precompile_headers(${target} PRIVATE ${QV_PCH_STD})
  elseif(P_OWN STREQUAL "widgets")
    target_precompile_headers(${target} PRIVATE ${QV_PCH_STD} ${QV_PCH_WIDGETS})
  endif()
endfunction()

# Shared libraries compile with -D<target>_EXPORTS, which would make every library its own
# flag group; the project's libraries mark no exports.
function(qv_no_export_symbol)
  foreach(lib ${ARGN})
    if(TARGET ${lib})
      set_target_properties(${lib} PROPERTIES DEFINE_SYMBOL "")
    endif()
  endforeach()
endfunction()

# A test program takes the group of the widest library it names. Measured under ASan with
# debug information, only the widget group pays: a GoogleTest source of the core group took
# 34 s of CPU with its precompiled header and 26 s without, a chart source 21 s against 28 s.
function(qv_precompile_test target)
  if(NOT QV_PCH)
    return()
  endif()
  set(group plain)
  foreach(lib ${ARGN})
    if(lib MATCHES "^(qvshell|qvcharts|qvchart.*|qvserverframes|qvtest_chartframe|Qt6::Widgets)$")
      set(group widgets)
    elseif(group STREQUAL "plain" AND lib MATCHES "^(qvcore|qvenginehost|qvserverfiles|qvpeer_http|qvpeer_tws)$")
      set(group core)
    elseif(group STREQUAL "plain" AND lib MATCHES "^Qt6::")
      set(group none)  # Qt without the project's libraries: flags of no group
    endif()
  endforeach()
  if(group STREQUAL "widgets" AND TARGET qvpch_test_${group})
    target_precompile_headers(${target} REUSE_FROM qvpch_test_${group})
  endif()
endfunction()
