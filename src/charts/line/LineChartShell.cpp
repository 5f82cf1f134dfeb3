#include "LineChartShell.h"

namespace qv {

namespace {
ILineChartShell*& Installed() {
  static ILineChartShell* shell = nullptr;
  return shell;
}
}  // namespace

void InstallLineChartShell(ILineChartShell* shell) { Installed() = shell; }
ILineChartShell* InstalledLineChartShell() { return Installed(); }

}  // namespace qv
