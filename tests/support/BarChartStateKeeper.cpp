// The shells the daily bar and comparison charts call, which a test may install and must
// not leave behind. Compiled into every test program that links the bar charts.

#include "DailyBarShell.h"
#include "DailyComparisonShell.h"
#include "support/TestState.h"

namespace {

const bool keptBarShells = [] {
  qvtest::KeepState([]() -> qvtest::TRestore {
    return [saved = qv::InstalledDailyBarShell()] { qv::InstallDailyBarShell(saved); };
  });
  qvtest::KeepState([]() -> qvtest::TRestore {
    return [saved = qv::InstalledDailyComparisonShell()] { qv::InstallDailyComparisonShell(saved); };
  });
  return true;
}();

}  // namespace
