#include "DailyBarShell.h"

namespace qv {

namespace {
IDailyBarShell*& Installed() {
  static IDailyBarShell* shell = nullptr;
  return shell;
}
}  // namespace

void InstallDailyBarShell(IDailyBarShell* shell) { Installed() = shell; }
IDailyBarShell* InstalledDailyBarShell() { return Installed(); }

}  // namespace qv
