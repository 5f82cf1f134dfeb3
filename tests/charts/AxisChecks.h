#pragma once
// What a trader reads off a chart's scales: the tick labels an axis shows after a replot.

#include <qcustomplot.h>

#include <QRect>
#include <QStringList>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

// The non-empty tick labels of an axis as drawn now; none when the axis or its labels are
// hidden.
inline QStringList ShownTickLabels(QCustomPlot& plot, QCPAxis* axis) {
  plot.replot();
  QStringList out;
  if (!axis->visible() || !axis->tickLabels()) return out;
  for (const QString& label : axis->tickVectorLabels())
    if (!label.isEmpty()) out << label;
  return out;
}

// Where an axis paints its tick labels, measured as the axis places them: beside its tick
// marks, centred on each tick (in the plot's coordinates).
inline std::vector<QRect> TickLabelRects(QCPAxis* axis) {
  std::vector<QRect> out;
  if (!axis->visible() || !axis->tickLabels()) return out;
  const QFontMetrics fm(axis->tickLabelFont());
  const QRect r = axis->axisRect()->rect();
  const int gap = axis->offset() + std::max(0, axis->tickLengthOut()) + axis->tickLabelPadding();
  const QVector<double> ticks = axis->tickVector();
  const QVector<QString> labels = axis->tickVectorLabels();
  for (qsizetype k = 0; k < ticks.size() && k < labels.size(); ++k) {
    if (labels[k].isEmpty() || !axis->range().contains(ticks[k])) continue;
    const int w = fm.horizontalAdvance(labels[k]), h = fm.height();
    const int at = static_cast<int>(axis->coordToPixel(ticks[k]));
    if (axis->axisType() == QCPAxis::atBottom) out.emplace_back(at - w / 2, r.bottom() + gap, w, h);
    else if (axis->axisType() == QCPAxis::atLeft) out.emplace_back(r.left() - gap - w, at - h / 2, w, h);
    else if (axis->axisType() == QCPAxis::atRight) out.emplace_back(r.right() + gap, at - h / 2, w, h);
  }
  return out;
}

// The pictures and buttons laid over a chart (its visible child widgets), by name.
inline std::vector<std::pair<std::string, QRect>> PicturesOver(QCustomPlot& plot) {
  std::vector<std::pair<std::string, QRect>> out;
  for (QObject* o : plot.children())
    if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisibleTo(&plot)) out.emplace_back(w->objectName().toStdString(), w->geometry());
  return out;
}

// The label's number read back from the "#,##0.##" pictures (groups of "," and a "."
// decimal point); false when the label is no such number.
inline bool LabelNumber(const QString& label, double& value, int& decimals) {
  QString plain = label;
  plain.remove(',');
  bool ok = false;
  value = plain.toDouble(&ok);
  const qsizetype dot = plain.indexOf('.');
  decimals = dot < 0 ? 0 : static_cast<int>(plain.size() - dot - 1);
  return ok;
}

}  // namespace qvtest
