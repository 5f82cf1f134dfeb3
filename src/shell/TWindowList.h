#pragma once
// The "Finestre" menu of the main window: its window commands, "SDI - Rearrange" and one
// item per open chart window, its number and its caption ("2 FDAX Lin"), that brings that
// window to the front.

#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace qv {

class TDAV_BaseForm;

class TWindowList : public QObject {
  Q_OBJECT
 public:
  // A chart window that is closing carries this Tag and leaves the list.
  static constexpr int ClosingTag = -999;
  // The window commands and "SDI - Rearrange" stay; the chart windows follow them.
  static constexpr int FixedItems = 7;

  // Adds "SDI - Rearrange" to the main window's "Finestre" menu; follows the windows of
  // its MDI area.
  explicit TWindowList(TDAV_BaseForm& main);

  // The number of a window among the chart windows the list shows, in its order (1 for the
  // first); 0 when it does not show it. Messages name a window by it, as captions repeat.
  static int ListNumber(const QWidget* window);

  QMenu* Menu() const { return menu_; }
  void UpdateMenuWindows();
  void mnuFinestraClick(QAction* item);
  // Cascades every other window of the program below the main window.
  void mnuNewClick();

 private:
  TDAV_BaseForm& main_;
  QMenu* menu_ = nullptr;
};

}  // namespace qv
