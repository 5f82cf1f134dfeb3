/*
 * Binds the main form's connect and disconnect menu actions by object name, sets which are enabled
 * from the global ActiveSource, and wires the IW T3 Open actions to ConnectT3Open. The constructor
 * adds the T3 Open submenu when it is missing, so the lookups that follow find its actions.
 * WatchSource reruns UpdateConnectionMenus on each state change of a source, then tells the form.
 * Each handler runs inside guarded under a name.
 */
#include "TSourceMenus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "TDAV_BaseForm.h"
#include "app/Globals.h"
#include "sources/TCommonDataClass.h"
#include "sources/TIWClass.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Actions the form lacks stay null and are skipped.
void Enable(QAction* a, bool on) {
  if (a) a->setEnabled(on);
}

}  // namespace

TSourceMenus::TSourceMenus(TDAV_BaseForm& form) : QObject(&form), form_(form) {
  auto find = [&](const char* name) { return form_.findChild<QAction*>(name); };
  // Must precede the lookups below, which would otherwise find no T3 Open actions.
  if (!find("mnuConnettiWET3Open")) AddT3OpenMenu();
  items_.mnuConnettiIB = find("mnuConnettiIB");
  items_.mnuDisconnettiIB = find("mnuDisconnettiIB");
  items_.mnuConnettiVisualTrader = find("mnuConnettiVisualTrader");
  items_.mnuDisconnettiVisualTrader = find("mnuDisconnettiVisualTrader");
  items_.mnuConnettiWET3Open = find("mnuConnettiWET3Open");
  items_.mnuDisconnettiWET3Open = find("mnuDisconnettiWET3Open");
  // Both actions share one handler that receives the action itself, and its data tells connect
  // from disconnect.
  for (QAction* a : {items_.mnuConnettiWET3Open, items_.mnuDisconnettiWET3Open})
    if (a) connect(a, &QAction::triggered, this, [this, a] { mnuConnettiWET3OpenClick(a); });
}

void TSourceMenus::AddT3OpenMenu() {
  QMenu* realtime = form_.findChild<QMenu*>("mnuRealtime");
  if (!realtime) return;
  auto* menu = new QMenu("IW T3 OPEN", realtime);
  menu->setObjectName("mnuWET3Open");
  QAction* on = menu->addAction("Connetti");
  on->setObjectName("mnuConnettiWET3Open");
  // Data 0 means connect and 1 means disconnect, as read by mnuConnettiWET3OpenClick.
  on->setData(0);
  QAction* off = menu->addAction("Disconnetti");
  off->setObjectName("mnuDisconnettiWET3Open");
  off->setData(1);
  // Stays disabled until UpdateConnectionMenus sees the T3 Open source active.
  off->setEnabled(false);
  realtime->addMenu(menu);
}

void TSourceMenus::UpdateConnectionMenus() {
  guarded("TfrmMain.UpdateConnectionMenus", [&] {
    form_.AfterUpdateMenus();
    const Items& m = items_;
    switch (ActiveSource) {
      case TActiveSource::None:
        Enable(m.mnuConnettiIB, true);
        Enable(m.mnuConnettiWET3Open, true);
        // When Visual Trader is unavailable, its connect item keeps whatever state it had.
        if (VisualTraderAvailable) Enable(m.mnuConnettiVisualTrader, true);
        Enable(m.mnuDisconnettiIB, false);
        Enable(m.mnuDisconnettiVisualTrader, false);
        Enable(m.mnuDisconnettiWET3Open, false);
        break;
      // The T3 Open items keep their state while IB is active.
      case TActiveSource::IB:
        Enable(m.mnuConnettiIB, false);
        Enable(m.mnuDisconnettiIB, true);
        Enable(m.mnuConnettiVisualTrader, false);
        Enable(m.mnuDisconnettiVisualTrader, false);
        break;
      case TActiveSource::VisualTrader:
        Enable(m.mnuConnettiIB, false);
        Enable(m.mnuDisconnettiIB, false);
        Enable(m.mnuConnettiVisualTrader, false);
        Enable(m.mnuDisconnettiVisualTrader, true);
        break;
      // The IB and Visual Trader items keep their state here.
      case TActiveSource::IWT3Open:
        Enable(m.mnuConnettiWET3Open, false);
        Enable(m.mnuDisconnettiWET3Open, true);
        break;
    }
  });
}

void TSourceMenus::mnuConnettiWET3OpenClick(QAction* sender) {
  // A null sender or any data other than 0 disconnects.
  guarded("TfrmMain.mnuConnettiWET3OpenClick", [&] { ConnectT3Open(sender && sender->data().toInt() == 0); });
}

void TSourceMenus::WatchSource(TCommonDataClass* source) {
  if (!source) return;
  connect(source, &TCommonDataClass::SourceStateChanged, this, [this](bool connected) {
    // The menus are updated before the form hears of the change.
    UpdateConnectionMenus();
    guarded("TDAV_BaseForm.SourceStateChanged", [&] { form_.SourceStateChanged(connected); });
  });
}

}  // namespace qv
