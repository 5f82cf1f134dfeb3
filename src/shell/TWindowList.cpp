#include "TWindowList.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <exception>
#include <vector>

#include "DialogPlacement.h"
#include "Forms.h"
#include "TDAV_BaseForm.h"
#include "util/Reports.h"

namespace qv {

namespace {

constexpr const char* WindowProperty = "qvWindow";
constexpr int CascadeStep = 30;

// The frame that moves and shows a window: its MDI frame inside the main window.
QWidget* FrameOf(QWidget* w) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) return sub;
  return w;
}

// A window the list shows: a chart window that is not closing.
bool Listed(QWidget* w) {
  auto* form = qobject_cast<TDAV_BaseForm*>(w);
  return form && IsChartWindow(form) && form->Tag != TWindowList::ClosingTag;
}

// A chart window's item: its number, then its caption (a "&" shown as written, no hot key).
// Captions repeat; the number tells the windows apart.
QString ItemText(int number, QString caption) { return QString::number(number) + " " + caption.replace('&', "&&"); }

}  // namespace

int TWindowList::ListNumber(const QWidget* window) {
  int number = 0;
  for (QWidget* w : ApplicationForms())
    if (Listed(w)) {
      ++number;
      if (w == window) return number;
    }
  return 0;
}

TWindowList::TWindowList(TDAV_BaseForm& main) : QObject(&main), main_(main) {
  menu_ = main.findChild<QMenu*>("mnuFinestre");
  if (!menu_) return;
  QAction* rearrange = menu_->addAction("SDI - Rearrange");
  rearrange->setObjectName("mnuNew");
  connect(rearrange, &QAction::triggered, this, [this] { mnuNewClick(); });
  // Inside the main area a chart window that opens, comes forward or goes changes the
  // active one: the list follows without the window asking. Queued, so that a closing
  // window has gone first.
  if (QMdiArea* area = main.FormMdiArea())
    connect(area, &QMdiArea::subWindowActivated, this, &TWindowList::UpdateMenuWindows, Qt::QueuedConnection);
}

void TWindowList::UpdateMenuWindows() {
  if (!menu_) return;
  try {
    const QList<QAction*> items = menu_->actions();
    for (qsizetype i = FixedItems; i < items.size(); ++i) {
      menu_->removeAction(items[i]);
      if (items[i]->parent() == menu_) items[i]->deleteLater();
    }
    const std::vector<QWidget*> forms = ApplicationForms();
    int number = 0;  // as ListNumber counts, the number the program's messages name
    for (std::size_t index = 0; index < forms.size(); ++index) {
      if (!Listed(forms[index])) continue;
      QWidget* form = forms[index];
      ++number;
      QAction* item = menu_->addAction(ItemText(number, form->windowTitle()));
      // A frame may name its window once it knows its product ("FDAXZ6 Barre A + Livelli").
      connect(form, &QWidget::windowTitleChanged, item,
              [item, number](const QString& title) { item->setText(ItemText(number, title)); });
      item->setData(static_cast<int>(index));
      item->setProperty(WindowProperty, QVariant::fromValue(QPointer<QWidget>(form)));
      connect(item, &QAction::triggered, this, [this, item] { mnuFinestraClick(item); });
    }
  } catch (const std::exception& e) {
    ShowStatusMessage(0, std::string("UpdateMenuWindows : ") + e.what());
  }
}

void TWindowList::mnuFinestraClick(QAction* item) {
  if (item->data().toInt() < 0) return;
  // The window itself, not its place in the list: windows may have closed since.
  QPointer<QWidget> window = item->property(WindowProperty).value<QPointer<QWidget>>();
  if (!window) return;
  QWidget* frame = FrameOf(window);
  if (frame->isMinimized()) frame->showNormal();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
  frame->raise();
  frame->activateWindow();
  window->setFocus();
  UpdateMenuWindows();
}

void TWindowList::mnuNewClick() {
  const QRect mainFrame = FrameOf(main_);
  int y = mainFrame.top() + mainFrame.height() + CascadeStep;
  int x = 10;
  for (QWidget* form : ApplicationForms()) {
    if (form == &main_ || !form->isWindow()) continue;  // windows inside the main area stay there
    form->move(x, y);
    x += CascadeStep;
    y += CascadeStep;
  }
}

}  // namespace qv
