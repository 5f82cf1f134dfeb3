#pragma once
// What a trader reads off a chart's scales, checked after a paint: each of the given
// axes shows exactly while a shown series draws on it (by value or by key), and a shown axis carries tick
// labels that never repeat (two ticks with one text read as two values).

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <initializer_list>
#include <set>
#include <string>

namespace qvtest {

inline void ExpectLabelledScales(QCustomPlot& plot, std::initializer_list<std::pair<const char*, QCPAxis*>> axes) {
  plot.replot();
  for (const auto& [name, axis] : axes) {
    SCOPED_TRACE(name);
    auto paneShown = [](const QCPAxis* a) { return a->axisRect()->visible() && a->axisRect()->layout() != nullptr; };
    std::string carried;  // series drawn in a shown pane
    for (int i = 0; i < plot.plottableCount(); ++i) {
      const QCPAbstractPlottable* p = plot.plottable(i);
      if (p->visible() && paneShown(p->valueAxis()) && (p->valueAxis() == axis || p->keyAxis() == axis))
        carried += p->name().toStdString() + " ";
    }
    const bool shown = axis->visible() && paneShown(axis);
    EXPECT_EQ(shown, !carried.empty()) << "series on it: " << carried;
    if (!shown) continue;
    EXPECT_TRUE(axis->tickLabels());
    const QVector<QString> labels = axis->tickVectorLabels();
    EXPECT_GE(labels.size(), 2) << "series on it: " << carried;
    const std::set<QString> distinct(labels.begin(), labels.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(labels.size())) << labels.join(' ').toStdString();
  }
}

}  // namespace qvtest
