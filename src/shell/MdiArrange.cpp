/*
 * Lays out the subwindows of an MDI area inside its viewport. Cascade and tiling use the visible,
 * non-minimised windows in creation order; ArrangeIcons lines up the minimised ones. Each layout
 * calls showNormal first, so a maximised window takes the geometry it is given.
 */
#include "MdiArrange.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>

namespace qv {

namespace {

QList<QMdiSubWindow*> Normal(QMdiArea* area) {
  QList<QMdiSubWindow*> out;
  for (QMdiSubWindow* w : area->subWindowList(QMdiArea::CreationOrder))
    if (w->isVisible() && !w->isMinimized()) out.append(w);
  return out;
}

void Tile(QMdiArea* area, bool stacked) {
  if (!area) return;
  const QList<QMdiSubWindow*> windows = Normal(area);
  if (windows.isEmpty()) return;
  const QRect r = area->viewport()->rect();
  const int n = static_cast<int>(windows.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* w = windows[i];
    w->showNormal();
    if (stacked) {
      const int h = r.height() / n;
      // The last window takes the remainder: a height of 100 over 3 windows gives 33, 33 and 34.
      w->setGeometry(0, i * h, r.width(), i == n - 1 ? r.height() - i * h : h);
    } else {
      const int wd = r.width() / n;
      w->setGeometry(i * wd, 0, i == n - 1 ? r.width() - i * wd : wd, r.height());
    }
  }
}

}  // namespace

void Cascade(QMdiArea* area) {
  if (!area) return;
  const QList<QMdiSubWindow*> windows = Normal(area);
  if (windows.isEmpty()) return;
  const QRect r = area->viewport()->rect();
  const int n = static_cast<int>(windows.size());
  QMdiSubWindow* first = windows.front();
  // The offset per window is the style's title bar height, at least 16 pixels.
  const int step = std::max(first->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, first), 16);
  // Each extra window takes a step off the size, but never below two thirds: a width of 900 with 4
  // windows and a step of 20 gives max(600, 840) = 840.
  const QSize size(std::max(r.width() * 2 / 3, r.width() - (n - 1) * step),
                   std::max(r.height() * 2 / 3, r.height() - (n - 1) * step));
  // How many steps fit before a window would leave the area.
  const int places = std::max(1, std::min((r.width() - size.width()) / step, (r.height() - size.height()) / step) + 1);
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* w = windows[i];
    w->showNormal();
    const int k = i % places;
    w->setGeometry(k * step, k * step, size.width(), size.height());
    // Raised in order, so the last window ends on top and is then made active.
    w->raise();
  }
  area->setActiveSubWindow(windows.back());
}

void TileHorizontally(QMdiArea* area) { Tile(area, true); }

void TileVertically(QMdiArea* area) { Tile(area, false); }

void ArrangeIcons(QMdiArea* area) {
  if (!area) return;
  const QRect r = area->viewport()->rect();
  int x = 0;
  // Icons fill rows from the bottom left; a row that would overflow starts again at x 0, one icon
  // height higher, but the first icon of a row is always placed there.
  int y = r.height();
  for (QMdiSubWindow* w : area->subWindowList(QMdiArea::CreationOrder)) {
    if (!w->isMinimized()) continue;
    const QSize s = w->size();
    if (x > 0 && x + s.width() > r.width()) {
      x = 0;
      y -= s.height();
    }
    w->move(x, y - s.height());
    x += s.width();
  }
}

void MinimizeAll(QMdiArea* area) {
  if (!area) return;
  // Every subwindow in the list is minimised, whatever its state.
  for (QMdiSubWindow* w : area->subWindowList()) w->showMinimized();
}

}  // namespace qv
