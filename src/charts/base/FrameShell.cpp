#include "FrameShell.h"

#include <QMdiSubWindow>

#include "ChartWindow.h"

namespace qv {

namespace {

IFrameShell*& Installed() {
  static IFrameShell* shell = nullptr;
  return shell;
}

}  // namespace

void InstallFrameShell(IFrameShell* shell) { Installed() = shell; }

IFrameShell* InstalledFrameShell() { return Installed(); }

QWidget* OuterWindow(IChartWindow& window) {
  QWidget* w = window.Window();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) return sub;
  return w;
}

}  // namespace qv
