#include "DialogPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace qv {

namespace {

constexpr const char* OverLaterWindowsName = "OverLaterWindows";

// A note that says what failed (ShowOverOwnWindows): its watcher is its child.
bool IsNote(const QWidget& w) { return w.findChild<QObject*>(OverLaterWindowsName, Qt::FindDirectChildrenOnly); }

QPointer<QWidget>& MainWindowSlot() {
  static QPointer<QWidget> main;
  return main;
}

// The tool bar strip of the active chart window, on the screen; empty when none shows.
QRect ActiveToolBar() {
  const auto* main = qobject_cast<const QMainWindow*>(DialogMainWindow());
  QMdiArea* area = main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr;
  QMdiSubWindow* sub = area ? area->activeSubWindow() : nullptr;
  QWidget* strip = sub && sub->widget() ? sub->widget()->findChild<QWidget*>("PageScroller1") : nullptr;
  if (!strip || !strip->isVisible()) return {};
  return QRect(strip->mapToGlobal(QPoint(0, 0)), strip->size());
}

// The window with the frame the desktop will put around it. Before the first show it has
// none yet: the frame of another window of the program, as this desktop drew it, stands
// in for it (a maximised one has lost its borders), else a title bar.
QSize FramedSize(const QWidget& dialog) {
  const QSize frame = FrameOf(dialog).size() - dialog.geometry().size();
  if (!frame.isEmpty()) return dialog.size() + frame;
  for (const QWidget* w : QApplication::topLevelWidgets()) {
    const QWindow* handle = w->windowHandle();
    if (w == &dialog || !handle || !w->isVisible() || (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
      continue;
    const QMargins m = handle->frameMargins();
    if (m.top() > 0) return dialog.size() + QSize(m.left() + m.right(), m.top() + m.bottom());
  }
  const int title = dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dialog);
  return dialog.size() + QSize(0, std::max(title, 20));
}

// A window taller or wider than the screen's room, frame included, is made to fit as far
// as its minimum size lets.
void FitInto(QWidget& dialog, const QRect& room) {
  const QSize frame = FramedSize(dialog) - dialog.size();
  const QSize most = (room.size() - frame).expandedTo(dialog.minimumSize());
  if (dialog.width() > most.width() || dialog.height() > most.height()) dialog.resize(dialog.size().boundedTo(most));
}

// Puts the frame of a native window that is about to show at a place: the widget's own show
// takes the place it was moved to for that of its inside, and the desktop would put the
// title bar above it (over the tool bar the window was to keep clear of).
class TFrameAtShow : public QObject {
 public:
  TFrameAtShow(QWindow& window, QPoint place) : QObject(&window), place_(place) { window.installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Before the window is mapped: the desktop frames it there.
    if (event->type() == QEvent::Show && watched == parent()) {
      watched->removeEventFilter(this);
      static_cast<QWindow*>(watched)->setFramePosition(place_);
      deleteLater();
    }
    return false;
  }

 private:
  QPoint place_;
};

// Puts the window's frame at place.
void MoveFrame(QWidget& window, QPoint place) {
  QWindow* handle = window.windowHandle();
  if (!handle)
    window.move(place);  // before its native window is made Qt takes it as the frame's place
  else if (handle->isVisible())
    handle->setFramePosition(place);
  else
    new TFrameAtShow(*handle, place);
}

// Places the window again once the desktop has framed it: before, its frame was only
// estimated, and a frame taller than the estimate put the lower edge past the screen.
class TPlaceWhenFramed : public QObject {
 public:
  TPlaceWhenFramed(QWidget& dialog, QWindow& window, DialogPlace place, const QWidget* owner)
      : QObject(&window), dialog_(&dialog), place_(place), owner_(owner) {
    window.installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && watched == parent() && static_cast<QWindow*>(watched)->isExposed()) {
      watched->removeEventFilter(this);
      if (dialog_ && dialog_->isVisible()) PlaceDialog(*dialog_, place_, owner_);
      deleteLater();
    }
    return false;
  }

 private:
  QPointer<QWidget> dialog_;
  DialogPlace place_;
  QPointer<const QWidget> owner_;
};

class TPlaceAtFirstShow : public QObject {
 public:
  TPlaceAtFirstShow(QWidget& dialog, DialogPlace place, const QWidget* owner)
      : QObject(&dialog), place_(place), owner_(owner) {
    dialog.installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The show event comes before the window is mapped: the desktop sees it at its place.
    if (event->type() == QEvent::Show && watched == parent()) {
      watched->removeEventFilter(this);
      auto& dialog = *static_cast<QWidget*>(watched);
      PlaceDialog(dialog, place_, owner_);
      if (QWindow* window = dialog.windowHandle()) new TPlaceWhenFramed(dialog, *window, place_, owner_);
      deleteLater();
    }
    return false;
  }

 private:
  DialogPlace place_;
  QPointer<const QWidget> owner_;
};

// The rectangle moved into room as far as it fits.
QRect InRoom(QRect r, const QRect& room) {
  r.moveLeft(std::clamp(r.left(), room.left(), std::max(room.left(), room.right() + 1 - r.width())));
  r.moveTop(std::clamp(r.top(), room.top(), std::max(room.top(), room.bottom() + 1 - r.height())));
  return r;
}

// The frames of the notes open besides this one.
std::vector<QRect> OtherNotes(const QWidget& note) {
  std::vector<QRect> frames;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != &note && w->isVisible() && IsNote(*w)) frames.push_back(FrameOf(*w));
  return frames;
}

// Where a note stands clear of the other notes, so that each reads whole: where it would
// stand alone when that is free, else beside one of them (below, above, right, left) as
// near to that place as the room lets; where no place is free, where it covers least.
QRect ClearOfNotes(const QRect& alone, const QRect& room, const std::vector<QRect>& notes) {
  const auto covered = [&](const QRect& r) {
    qint64 area = 0;
    for (const QRect& n : notes) {
      const QRect both = r.intersected(n);
      area += static_cast<qint64>(both.width()) * both.height();
    }
    return area;
  };
  QRect best = alone;
  qint64 bestCovered = covered(alone);
  if (bestCovered == 0) return alone;
  qint64 bestDistance = 0;
  constexpr int Gap = 8;
  for (const QRect& n : notes) {
    QRect tries[4] = {alone, alone, alone, alone};
    tries[0].moveTop(n.bottom() + 1 + Gap);
    tries[1].moveBottom(n.top() - 1 - Gap);
    tries[2].moveLeft(n.right() + 1 + Gap);
    tries[3].moveRight(n.left() - 1 - Gap);
    for (const QRect& t : tries) {
      const QRect r = InRoom(t, room);
      const qint64 c = covered(r);
      const QPoint d = r.center() - alone.center();
      const qint64 distance = static_cast<qint64>(d.x()) * d.x() + static_cast<qint64>(d.y()) * d.y();
      if (c < bestCovered || (c == bestCovered && distance < bestDistance)) {
        best = r;
        bestCovered = c;
        bestDistance = distance;
      }
    }
  }
  return best;
}

// A note that grew (a line told while it is open) and now covers another or leaves the
// screen moves clear, else it stays where it is.
void KeepNoteClear(QWidget& note) {
  const QScreen* screen = note.screen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const QRect now = FrameOf(note);
  const QRect r = ClearOfNotes(InRoom(QRect(now.topLeft(), FramedSize(note)), room), room, OtherNotes(note));
  if (r.topLeft() != now.topLeft()) MoveFrame(note, r.topLeft());
}

}  // namespace

QRect DialogFrame(QSize framed, const QRect& room, QPoint centre, const QRect& bar) {
  QRect r(QPoint(0, 0), framed);
  r.moveCenter(centre);
  // Off the tool bar: just below it, or above it when there is no room below.
  if (!bar.isEmpty() && r.intersects(bar)) {
    if (bar.bottom() + 1 + r.height() <= room.bottom() + 1 || bar.top() - r.height() < room.top())
      r.moveTop(bar.bottom() + 1);
    else
      r.moveBottom(bar.top() - 1);
  }
  return InRoom(r, room);
}

void SetDialogMainWindow(QWidget* main) { MainWindowSlot() = main; }

QWidget* DialogMainWindow() { return MainWindowSlot().data(); }

QRect FrameOf(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle && window.isVisible() ? handle->frameGeometry() : window.frameGeometry();
}

void PlaceDialog(QWidget& dialog, DialogPlace place, const QWidget* owner) {
  if (!dialog.isWindow()) return;  // inside the main window's area: the area places it
  const QWidget* main = DialogMainWindow();
  if (place == DialogPlace::Desktop || (place == DialogPlace::OwnerCentre && !owner)) owner = main;
  if (owner) owner = owner->window();
  const QScreen* screen = owner && owner->isVisible() ? owner->screen() : dialog.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  FitInto(dialog, room);
  const bool onScreen = place == DialogPlace::ScreenCentre || !owner || !owner->isVisible();
  const QPoint centre = onScreen ? room.center() : FrameOf(*owner).center();
  // A modal window holds the chart under it too: nothing there is in use while it is open,
  // and it opens centred. A tool window stays beside the strip the trader goes on using.
  const QRect bar = dialog.isModal() ? QRect() : ActiveToolBar();
  QRect r = DialogFrame(FramedSize(dialog), room, centre, bar);
  // Notes said at once would open one over the other.
  if (IsNote(dialog)) r = ClearOfNotes(r, room, OtherNotes(dialog));
  MoveFrame(dialog, r.topLeft());
}

void PlaceWhenShown(QWidget& dialog, DialogPlace place, const QWidget* owner) {
  new TPlaceAtFirstShow(dialog, place, owner);
}

namespace {

constexpr const char* TopWhenActiveName = "TopWhenActive";

// Some desktops put a new stay-on-top window under the focused one of that kind, and raise a
// modal window by raising its owner: a question that came up while the replay control had
// the focus stayed under it, also once clicked. Set again while the question has the focus,
// its stay-on-top state puts it over them all. A click on the owner the question holds
// hands the focus to the question, so a question a window was dragged over comes back.
class TTopWhenActive : public QObject {
 public:
  explicit TTopWhenActive(QWidget& dialog) : QObject(&dialog) {
    setObjectName(TopWhenActiveName);
    dialog.installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [d = &dialog](QWindow* focused) {
      const QWidget* owner = d->parentWidget() ? d->parentWidget()->window() : nullptr;
      if (focused && owner && owner->windowHandle() == focused && d->isVisible() && d->isModal()) d->activateWindow();
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate)
      if (QWindow* w = static_cast<QWidget*>(watched)->windowHandle()) {
        const Qt::WindowFlags flags = w->flags();
        w->setFlags(flags & ~Qt::WindowStaysOnTopHint);
        w->setFlags(flags);
      }
    return false;
  }
};

// Puts a window that was made without the stay-on-top state into it once the desktop has
// mapped it: the desktop takes the change at once. Before, the change would make the native
// window again as it maps, under another id than its widget knows.
class TTopWhenMapped : public QObject {
 public:
  TTopWhenMapped(QWidget& widget, QWindow& window) : QObject(&window), widget_(&widget) {
    window.installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && watched == parent() && static_cast<QWindow*>(watched)->isExposed()) {
      watched->removeEventFilter(this);
      auto* window = static_cast<QWindow*>(watched);
      window->setFlags(window->flags() | Qt::WindowStaysOnTopHint);
      if (widget_) widget_->overrideWindowFlags(widget_->windowFlags() | Qt::WindowStaysOnTopHint);
      deleteLater();
    }
    return false;
  }

 private:
  QPointer<QWidget> widget_;
};

// Stacks a window that is being shown over the program's stay-on-top windows.
void KeepOnTop(QWidget& window) {
  if (window.findChild<QObject*>(TopWhenActiveName, Qt::FindDirectChildrenOnly)) return;
  new TTopWhenActive(window);
  if (window.windowFlags() & Qt::WindowStaysOnTopHint) return;
  if (QWindow* handle = window.windowHandle()) new TTopWhenMapped(window, *handle);
}

// A modal window of the program holds every other one: shown under a stay-on-top window
// (a report window, the replay control) it could be neither seen nor reached, and the
// program seemed frozen.
class TModalOnTop : public QObject {
 public:
  explicit TModalOnTop(QObject& owner) : QObject(&owner) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->isWindow() && w->isModal()) KeepOnTop(*w);
    }
    return false;
  }
};

// Keeps a note that says what failed over the windows the program opens after it: the
// desktop puts a window it maps over the others of its layer, the note's stay-on-top one
// included, and the replay control opened while the note was unread hid its OK button. Once
// the desktop has mapped such a window (and again when it first hands it the focus, which
// raises it), the note is raised over it. A modal window stays over the note: it holds the
// note too, and a note over it would hide what the trader must answer first.
class TOverLaterWindows : public QObject {
 public:
  explicit TOverLaterWindows(QWidget& note) : QObject(&note), note_(&note) {
    setObjectName(OverLaterWindowsName);
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
        if (watched->isWidgetType() && Later(*static_cast<QWidget*>(watched)))
          later_.push_back(static_cast<QWidget*>(watched));
        else if (watched->isWidgetType() && Newer(*static_cast<QWidget*>(watched)))
          newer_.push_back(static_cast<QWidget*>(watched));
        break;
      case QEvent::Resize:
        if (watched == note_ && note_->isVisible() && note_->windowHandle() && note_->windowHandle()->isExposed())
          KeepNoteClear(*note_);
        break;
      case QEvent::Expose:
        if (watched->isWindowType() && static_cast<QWindow*>(watched)->isExposed())
          for (const QPointer<QWidget>& w : later_)
            if (w && w->windowHandle() == watched) RaiseNote();
        break;
      case QEvent::WindowActivate:
      case QEvent::Hide:
        if (watched->isWidgetType() && std::find(later_.begin(), later_.end(), watched) != later_.end()) {
          if (event->type() == QEvent::WindowActivate) RaiseNote();
          later_.erase(std::remove(later_.begin(), later_.end(), watched), later_.end());
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // A window of the program shown while the note is, that the desktop stacks as it maps it.
  bool Later(const QWidget& w) const {
    if (&w == note_ || !w.isWindow() || w.isModal() || !note_ || !note_->isVisible()) return false;
    const Qt::WindowType type = w.windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop) return false;
    if (w.testAttribute(Qt::WA_X11NetWmWindowTypeDropDownMenu) || w.testAttribute(Qt::WA_X11NetWmWindowTypePopupMenu))
      return false;
    if (IsNote(w)) return false;
    return std::find(later_.begin(), later_.end(), &w) == later_.end();
  }
  // Another note shown while this one is: it stays in front of this one, as the trader
  // reads them (the watchers raise their notes in the reverse order they were made).
  bool Newer(const QWidget& w) const {
    return &w != note_ && note_ && note_->isVisible() && IsNote(w) &&
           std::find(newer_.begin(), newer_.end(), &w) == newer_.end();
  }
  void RaiseNote() {
    later_.erase(std::remove(later_.begin(), later_.end(), nullptr), later_.end());
    newer_.erase(std::remove(newer_.begin(), newer_.end(), nullptr), newer_.end());
    if (!note_ || !note_->isVisible()) return;
    note_->raise();
    const std::vector<QPointer<QWidget>> newer = newer_;  // a raise sends events
    for (const QPointer<QWidget>& w : newer)
      if (w && w->isVisible()) w->raise();
  }

  QPointer<QWidget> note_;
  std::vector<QPointer<QWidget>> later_;  // shown after the note, not yet active
  std::vector<QPointer<QWidget>> newer_;  // notes shown after it, in that order
};

}  // namespace

void KeepModalWindowsOnTop(QObject& owner) { new TModalOnTop(owner); }

void OpenOverOwnWindows(QDialog& dialog) {
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
  KeepOnTop(dialog);
  // Centred over its owner's window as the desktop frames both, wholly on the screen.
  PlaceWhenShown(dialog, DialogPlace::OwnerCentre, dialog.parentWidget());
  dialog.open();
}

void ShowOverOwnWindows(QDialog& note) {
  note.setModal(false);
  note.setWindowFlag(Qt::WindowStaysOnTopHint);
  KeepOnTop(note);
  if (!IsNote(note)) new TOverLaterWindows(note);
  PlaceWhenShown(note, DialogPlace::Desktop);
  note.show();
}

}  // namespace qv
