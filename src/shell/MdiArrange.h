#pragma once
// The window commands of the "Finestre" menu on the main window's MDI area.

class QMdiArea;

namespace qv {

// Child windows stacked with a title bar's offset each, each large enough to work in (at
// least two thirds of the area), the offsets starting again at the corner when they
// would push a window out of the area.
void Cascade(QMdiArea* area);
// Child windows one above the other, each as wide as the area.
void TileHorizontally(QMdiArea* area);
// Child windows side by side, each as high as the area.
void TileVertically(QMdiArea* area);
// Minimised child windows in a row along the bottom edge.
void ArrangeIcons(QMdiArea* area);
void MinimizeAll(QMdiArea* area);

}  // namespace qv
