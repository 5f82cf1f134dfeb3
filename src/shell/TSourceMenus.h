#pragma once
// The live sources' connect and disconnect items of the main menu: their enabled state
// follows the active source, and the IW T3 Open items connect and disconnect that source.

#include <QObject>

class QAction;

namespace qv {

class TCommonDataClass;
class TDAV_BaseForm;

class TSourceMenus : public QObject {
  Q_OBJECT

 public:
  struct Items {
    QAction* mnuConnettiIB = nullptr;
    QAction* mnuDisconnettiIB = nullptr;
    QAction* mnuConnettiVisualTrader = nullptr;
    QAction* mnuDisconnettiVisualTrader = nullptr;
    QAction* mnuConnettiWET3Open = nullptr;
    QAction* mnuDisconnettiWET3Open = nullptr;
  };

  // Takes the items of the form's menu by name; the IW T3 Open menu is added under
  // "mnuRealtime" when the form has none.
  explicit TSourceMenus(TDAV_BaseForm& form);

  const Items& MenuItems() const { return items_; }

  // The form's AfterUpdateMenus, then the items' enabled state from ActiveSource.
  void UpdateConnectionMenus();
  // The IW T3 Open items' handler: Tag 0 connects, any other disconnects.
  void mnuConnettiWET3OpenClick(QAction* sender);
  // Every connection change of the source updates the menus and tells the form.
  void WatchSource(TCommonDataClass* source);

 private:
  void AddT3OpenMenu();

  TDAV_BaseForm& form_;
  Items items_;
};

}  // namespace qv
