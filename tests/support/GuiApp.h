#pragma once
// The QApplication of a test program with windows: created on first use by the main
// thread, on the offscreen platform unless the environment names another. Call it
// before the first widget (and before CoreApp(), which would make a window-less one).

#include <QApplication>

namespace qvtest {

inline QApplication& GuiApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "qvtest";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace qvtest
