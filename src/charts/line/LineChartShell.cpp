/*
 * Holds one shell pointer in a function-local static; a later install replaces it without deleting
 * the earlier one.
 */
#include "LineChartShell.h"

namespace qv {

namespace {
ILineChartShell*& LineChartSlot() {
  static ILineChartShell* shell = nullptr;
  return shell;
}
}  // namespace

void InstallLineChartShell(ILineChartShell* shell) { LineChartSlot() = shell; }
ILineChartShell* InstalledLineChartShell() { return LineChartSlot(); }

}  // namespace qv
