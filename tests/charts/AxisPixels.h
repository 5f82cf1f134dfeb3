#pragma once
// What a trader sees of a chart's scales in the painted picture: for each series shown
// with data, the tick labels of the axis that carries its values, in the label colour,
// beside that axis and inside the widget.

#include <qcustomplot.h>

#include <QWidget>

#include <string>
#include <vector>

#include "support/PaintedPixels.h"

namespace qvtest {

// The band beside an axis where its tick labels stand, in the plot's coordinates: from
// past its tick marks outward to the next axis on that side (or the rect's outer edge).
inline QRect AxisLabelBand(QCPAxis* axis) {
  QCPAxisRect* r = axis->axisRect();
  const QRect in = r->rect();
  const QRect out = r->outerRect();
  const QCPAxis::AxisType side = axis->axisType();
  // The next visible axis outward on the same side starts where this one's labels end.
  int end = -1;
  const QList<QCPAxis*> same = r->axes(side);
  for (qsizetype i = same.indexOf(axis) + 1; i < same.size(); ++i)
    if (same[i]->visible()) {
      end = same[i]->offset();
      break;
    }
  const int start = axis->offset() + axis->tickLengthOut() + 2;
  switch (side) {
    case QCPAxis::atRight:
      return QRect(QPoint(in.right() + start, in.top() - 2),
                   QPoint(end < 0 ? out.right() : in.right() + end - 1, in.bottom() + 2));
    case QCPAxis::atLeft:
      return QRect(QPoint(end < 0 ? out.left() : in.left() - end + 1, in.top() - 2),
                   QPoint(in.left() - start, in.bottom() + 2));
    case QCPAxis::atBottom:
      return QRect(QPoint(in.left() - 2, in.bottom() + start),
                   QPoint(in.right() + 2, end < 0 ? out.bottom() : in.bottom() + end - 1));
    case QCPAxis::atTop:
      return QRect(QPoint(in.left() - 2, end < 0 ? out.top() : in.top() - end + 1),
                   QPoint(in.right() + 2, in.top() - start));
  }
  return {};
}

// The value axes of the plot's shown series that hold data (their names, for messages).
inline std::vector<std::pair<QCPAxis*, std::string>> ValueAxesOfShownSeries(QCustomPlot& plot) {
  std::vector<std::pair<QCPAxis*, std::string>> out;
  for (int i = 0; i < plot.plottableCount(); ++i) {
    QCPAbstractPlottable* p = plot.plottable(i);
    if (!p->visible() || !p->realVisibility() || !p->valueAxis()) continue;
    QCPAxisRect* r = p->valueAxis()->axisRect();
    if (!r->visible() || !r->layout() || r->rect().isEmpty()) continue;
    if (const QCPPlottableInterface1D* d = p->interface1D(); d && d->dataCount() == 0) continue;
    bool known = false;
    for (auto& [axis, names] : out)
      if (axis == p->valueAxis()) {
        names += " " + p->name().toStdString();
        known = true;
      }
    if (!known) out.emplace_back(p->valueAxis(), p->name().toStdString());
  }
  return out;
}

// Label-coloured pixels beside the axis in `picture`, a grab of `into` (the plot or a
// widget holding it); none when the label colour is the band's own background.
inline int AxisLabelPixels(const QImage& picture, QWidget& into, QCustomPlot& plot, QCPAxis* axis) {
  const QRect band = AxisLabelBand(axis).translated(plot.mapTo(&into, QPoint(0, 0)));
  const QColor background = DominantColour(picture, band);
  const QColor label = axis->tickLabelColor();
  if (ColourDistance(label, background) < kReadableDistance) return 0;
  return PixelsNear(picture, band, label, 120);
}

}  // namespace qvtest
