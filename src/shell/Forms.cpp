/*
 * Finds the program's windows among Qt's top-level widgets and the subwindows of any MDI area
 * inside them, matching the meta-object class name with its namespace cut off. SeenOrder gives
 * each form a dynamic property the first time it meets it, from one counter shared by
 * NoteFormCreated and ApplicationForms. So the list is sorted by when each form was first noticed,
 * not by Qt's own order.
 */
#include "Forms.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <string_view>

namespace qv {

namespace {

std::string_view ClassName(const QWidget* w) {
  // "a::b::TfrmX" gives "TfrmX", and a name without "::" is returned whole; the view points into
  // the class's static meta-object name, so it stays valid after the call.
  std::string_view full = w->metaObject()->className();
  const size_t colons = full.rfind("::");
  if (colons != std::string_view::npos) full.remove_prefix(colons + 2);
  return full;
}

bool IsOfClass(const QWidget* w, std::string_view name) { return w && ClassName(w) == name; }

// A case-sensitive prefix test: on a name shorter than four characters, substr yields the shorter
// text, which cannot equal "Tfrm".
bool IsProgramForm(const QWidget* w) { return w && ClassName(w).substr(0, 4) == "Tfrm"; }

// Qt keeps no order of its top-level windows: each form gets a number when first seen.
long long SeenOrder(QWidget* w) {
  // Shared by every form; the first form numbered gets 1, and a number once set is never changed.
  static long long next = 0;
  const QVariant seen = w->property("qvFormOrder");
  if (seen.isValid()) return seen.toLongLong();
  w->setProperty("qvFormOrder", ++next);
  return next;
}

}  // namespace

bool IsFormOpen(const std::string& className) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (IsOfClass(top, className)) return true;
    for (QMdiArea* area : top->findChildren<QMdiArea*>()) {
      for (QMdiSubWindow* sub : area->subWindowList()) {
        // A subwindow counts both by its own class and by the class of the widget it wraps.
        if (IsOfClass(sub, className) || IsOfClass(sub->widget(), className)) return true;
      }
    }
  }
  return false;
}

std::vector<QWidget*> ApplicationForms() {
  std::vector<QWidget*> forms;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (IsProgramForm(top)) forms.push_back(top);
    for (QMdiArea* area : top->findChildren<QMdiArea*>())
      for (QMdiSubWindow* sub : area->subWindowList())
        if (IsProgramForm(sub->widget())) forms.push_back(sub->widget());
  }
  std::vector<std::pair<long long, QWidget*>> ordered;
  for (QWidget* w : forms) ordered.emplace_back(SeenOrder(w), w);
  // Each widget carries one number, so pairs tie only for the same widget and the pointer never
  // decides between two forms.
  std::sort(ordered.begin(), ordered.end());
  forms.clear();
  for (const auto& [order, w] : ordered) forms.push_back(w);
  return forms;
}

void NoteFormCreated(QWidget* form) { SeenOrder(form); }

bool IsChartWindow(const QWidget* w) { return IsOfClass(w, "TfrmContainer"); }

}  // namespace qv
