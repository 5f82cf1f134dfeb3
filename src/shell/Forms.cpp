#include "Forms.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>
#include <string_view>

namespace qv {

namespace {

bool IsOfClass(const QWidget* w, std::string_view name) {
  if (!w) return false;
  std::string_view full = w->metaObject()->className();
  const size_t colons = full.rfind("::");
  if (colons != std::string_view::npos) full.remove_prefix(colons + 2);
  return full == name;
}

}  // namespace

bool IsFormOpen(const std::string& className) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (IsOfClass(top, className)) return true;
    for (QMdiArea* area : top->findChildren<QMdiArea*>()) {
      for (QMdiSubWindow* sub : area->subWindowList()) {
        if (IsOfClass(sub, className) || IsOfClass(sub->widget(), className)) return true;
      }
    }
  }
  return false;
}

}  // namespace qv
