/*
 * Keeps the one installed shell in a function-local static pointer, which starts null; installing
 * replaces it and installing nullptr removes it.
 */
#include "DailyBarShell.h"

namespace qv {

namespace {
IDailyBarShell*& DailyBarSlot() {
  static IDailyBarShell* shell = nullptr;
  return shell;
}
}  // namespace

void InstallDailyBarShell(IDailyBarShell* shell) { DailyBarSlot() = shell; }
IDailyBarShell* InstalledDailyBarShell() { return DailyBarSlot(); }

}  // namespace qv
