/*
 * Builds the profile caption, "title [name]", and a box title taken from the main window's title
 * with any maximised subwindow's appended caption removed.
 */
#include "ProgramTitle.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "TDAV_BaseForm.h"

namespace qv {

std::string ProfileCaption(const std::string& name) { return std::string(ProgramTitle) + " [" + name + "]"; }

QString ProgramQuestionTitle() {
  const TDAV_BaseForm* main = TDAV_BaseForm::MainForm();
  if (!main || main->windowTitle().isEmpty()) return ProgramTitle;
  QString title = main->windowTitle();
  // A maximised chart's caption, as its frame appends it to the main window's title.
  if (const QMdiArea* area = main->FormMdiArea())
    for (const QMdiSubWindow* sub : area->subWindowList()) {
      if (!sub->isMaximized() || sub->windowTitle().isEmpty()) continue;
      // This is Qt's suffix with an empty %1: a chart titled Chart gives " - [Chart]"
      // untranslated, and it is chopped only when text remains before it.
      const QString added = QCoreApplication::translate("QMdiSubWindow", "%1 - [%2]").arg(QString(), sub->windowTitle());
      if (title.endsWith(added) && title.size() > added.size()) title.chop(added.size());
    }
  return title;
}

}  // namespace qv
