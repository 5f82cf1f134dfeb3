#pragma once
// Where the program's dialogs and tool windows open: centred on the screen or on their
// owner when so described, else where a desktop puts a new dialog of the main window
// (centred over it). Wholly on the screen, frame included; a tool window that leaves the
// charts in use also off the tool bar of the active chart window, the strip a trader
// works with.

#include <QRect>

class QDialog;
class QObject;
class QWidget;

namespace qv {

enum class DialogPlace {
  Desktop,       // centred over the main window, as a desktop places a dialog of it
  ScreenCentre,  // centred on the screen
  OwnerCentre,   // centred on its owner (the main window when it has none)
};

// A top-level window with the frame the desktop put around it. QWidget::frameGeometry keeps
// the frame it measured first, which is none when it asked before the desktop framed the window.
QRect FrameOf(const QWidget& window);

// The main window the placements centre on and whose active chart they keep clear of: the
// main window hands itself over when it is made (nullptr: none; a deleted one is forgotten).
void SetDialogMainWindow(QWidget* main);
QWidget* DialogMainWindow();

// Where a window with its frame of size framed goes: centred on centre, off the tool bar
// bar (just below it, or just above it when it fits only there), then moved into room as
// far as it fits.
QRect DialogFrame(QSize framed, const QRect& room, QPoint centre, const QRect& bar);

// Places a top-level window now (call it before the window is shown); one taller or wider
// than the screen is made smaller as far as its minimum size lets.
void PlaceDialog(QWidget& dialog, DialogPlace place, const QWidget* owner = nullptr);

// The same at the window's first show, when its size and the main window's place are
// known, and again once the desktop has framed it; later shows keep the place the user
// gave it.
void PlaceWhenShown(QWidget& dialog, DialogPlace place, const QWidget* owner = nullptr);

// While owner lives, every modal window of the program opens stacked over every window of
// the program, its stay-on-top ones included (the report windows, the replay control, the
// log), as the questions below do. The main window calls it.
void KeepModalWindowsOnTop(QObject& owner);

// Opens a question or note of the program (modal over its owner, QDialog::open) stacked over
// every window of the program: its stay-on-top windows (the replay control, the log)
// would otherwise hide a question that holds everything else. It opens centred over its
// owner's window.
void OpenOverOwnWindows(QDialog& dialog);

// Shows a note that says what failed (not modal: the program goes on) stacked over every
// window of the program, its stay-on-top ones included, centred over the main window; it
// stays there until the trader closes it, over the windows opened after it too (a modal one
// aside, which holds it). Notes open at once stand beside each other, each read whole: one
// that would cover another opens beside it, one that grows over another moves clear, and a
// newer one stays in front of an older.
void ShowOverOwnWindows(QDialog& note);

}  // namespace qv
