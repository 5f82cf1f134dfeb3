#include "MdiArrange.h"

#include <QMdiArea>
#include <QMdiSubWindow>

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
      w->setGeometry(0, i * h, r.width(), i == n - 1 ? r.height() - i * h : h);
    } else {
      const int wd = r.width() / n;
      w->setGeometry(i * wd, 0, i == n - 1 ? r.width() - i * wd : wd, r.height());
    }
  }
}

}  // namespace

void TileHorizontally(QMdiArea* area) { Tile(area, true); }

void TileVertically(QMdiArea* area) { Tile(area, false); }

void ArrangeIcons(QMdiArea* area) {
  if (!area) return;
  const QRect r = area->viewport()->rect();
  int x = 0;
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
  for (QMdiSubWindow* w : area->subWindowList()) w->showMinimized();
}

}  // namespace qv
