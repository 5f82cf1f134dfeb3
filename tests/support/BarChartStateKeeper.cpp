// The shells the daily bar and comparison charts call, which a test may install and must
// not leave behind. Compiled into every test program that links the bar charts.

#include "DailyBarShell.h"
#include "DailyComparisonShell.h"
#include "support/TestState.h"

namespace {

const bool keptBarShells = [] {
  qvtest::KeepInstalledPointer("InstallDailyBarShell", qv::InstalledDailyBarShell, qv::InstallDailyBarShell);
  qvtest::KeepInstalledPointer("InstallDailyComparisonShell", qv::InstalledDailyComparisonShell,
                               qv::InstallDailyComparisonShell);
  return true;
}();

}  // namespace
