/*
 * Styles QCustomPlot axes and point markers. It sets white axis lines and labels, switches a
 * scale's ticks and labels together, and builds left-pointing and filled markers from 0x00BBGGRR
 * colours. It also shows or hides axes by the plottables drawn on them. No state is kept, and each
 * call changes only the axis or plot it is given.
 */
#include "PaneStyle.h"

#include "TArrayLine.h"

namespace qv {

void WhiteAxisLines(QCPAxis* axis) {
  const QPen white(Qt::white);
  axis->setBasePen(white);
  axis->setTickPen(white);
  axis->setSubTickPen(white);
  axis->setTickLabelColor(Qt::white);
  axis->setLabelColor(Qt::white);
}

void WhitePaneAxis(QCPAxis* axis) {
  WhiteAxisLines(axis);
  axis->grid()->setVisible(false);
  axis->grid()->setSubGridVisible(false);
  axis->setTickLabelFont(QFont("Tahoma", 7));
}

void ShowScale(QCPAxis* axis, bool on) {
  // Switching on forces the axis visible, while switching off keeps its current visibility, so the
  // axis line can stay.
  axis->setVisible(on || axis->visible());
  axis->setTicks(on);
  axis->setTickLabels(on);
  if (on) {
    axis->setTickLength(5, 0);
    axis->setSubTickLength(2, 0);
  }
}

QCPScatterStyle LeftTriangle(std::uint32_t colour, double size) {
  QPainterPath path;
  path.moveTo(-size / 2, 0);
  path.lineTo(size / 2, -size / 2);
  path.lineTo(size / 2, size / 2);
  path.closeSubpath();
  return QCPScatterStyle(path, QPen(BgrColour(colour)), QBrush(BgrColour(colour)));
}

QCPScatterStyle FilledScatter(QCPScatterStyle::ScatterShape shape, std::uint32_t colour, double size) {
  return QCPScatterStyle(shape, BgrColour(colour), BgrColour(colour), size);
}

void ShowAxesThatCarrySeries(QCustomPlot& plot, std::initializer_list<QCPAxis*> axes) {
  for (QCPAxis* axis : axes) {
    bool carries = false;
    // The scan stops at the first visible plottable on this axis; hidden plottables do not count,
    // so an axis whose series are all hidden is hidden.
    for (int i = 0; i < plot.plottableCount() && !carries; ++i) {
      const QCPAbstractPlottable* p = plot.plottable(i);
      carries = p->visible() && p->valueAxis() == axis;
    }
    axis->setVisible(carries);
  }
}

}  // namespace qv
