#pragma once
// What a trader reads off a chart's scales: the tick labels an axis shows after a replot.

#include <qcustomplot.h>

#include <QStringList>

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
