// The shell the line charts call, which a test may install and must not leave behind.
// Compiled into every test program that links the line charts.

#include "LineChartShell.h"
#include "support/TestState.h"

namespace {

const bool keptLineShell = [] {
  qvtest::KeepInstalledPointer("InstallLineChartShell", qv::InstalledLineChartShell, qv::InstallLineChartShell);
  return true;
}();

}  // namespace
