#pragma once
// Questions about the program's open windows.

#include <QWidget>
#include <string>
#include <vector>

namespace qv {

// True when a window of exactly that class name (without namespace, case-sensitive)
// exists: a top-level window or a window inside an MDI area.
bool IsFormOpen(const std::string& className);
// The program's own windows (classes named "Tfrm..."), top-level or inside an MDI area,
// in the order they were first seen (a stable order for the window list).
std::vector<QWidget*> ApplicationForms();
// Gives a window its place in ApplicationForms() now (at its creation) rather than when
// the list is first asked for.
void NoteFormCreated(QWidget* form);
// A chart window (class TfrmContainer).
bool IsChartWindow(const QWidget* w);

}  // namespace qv
