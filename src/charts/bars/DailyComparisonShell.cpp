/*
 * Keeps the one installed comparison shell in a function-local static pointer, which starts null;
 * installing replaces it and installing nullptr removes it.
 */
#include "DailyComparisonShell.h"

namespace qv {

namespace {
IDailyComparisonShell*& DailyComparisonSlot() {
  static IDailyComparisonShell* shell = nullptr;
  return shell;
}
}  // namespace

void InstallDailyComparisonShell(IDailyComparisonShell* shell) { DailyComparisonSlot() = shell; }
IDailyComparisonShell* InstalledDailyComparisonShell() { return DailyComparisonSlot(); }

}  // namespace qv
