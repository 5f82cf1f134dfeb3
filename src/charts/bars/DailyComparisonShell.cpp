#include "DailyComparisonShell.h"

namespace qv {

namespace {
IDailyComparisonShell*& Installed() {
  static IDailyComparisonShell* shell = nullptr;
  return shell;
}
}  // namespace

void InstallDailyComparisonShell(IDailyComparisonShell* shell) { Installed() = shell; }
IDailyComparisonShell* InstalledDailyComparisonShell() { return Installed(); }

}  // namespace qv
