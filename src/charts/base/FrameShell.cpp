/*
 * Holds the installed shell as one raw, unowned pointer in a function-local static. OuterWindow
 * returns a chart window's MDI sub-window parent when it has one, else the window itself.
 */
#include "FrameShell.h"

#include <QMdiSubWindow>

#include "ChartWindow.h"

namespace qv {

namespace {

IFrameShell*& FrameShellSlot() {
  static IFrameShell* shell = nullptr;
  return shell;
}

}  // namespace

void InstallFrameShell(IFrameShell* shell) { FrameShellSlot() = shell; }

IFrameShell* InstalledFrameShell() { return FrameShellSlot(); }

QWidget* OuterWindow(IChartWindow& window) {
  QWidget* w = window.Window();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) return sub;
  return w;
}

}  // namespace qv
