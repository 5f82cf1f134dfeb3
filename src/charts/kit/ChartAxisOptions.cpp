/*
 * Stores an axis's automatic-range flags as dynamic Qt properties on the QCPAxis object itself and
 * reads them back, lists the visible axes that are not the main rect's four, and turns on
 * QCustomPlot's speed hints.
 */
#include "ChartAxisOptions.h"

#include "TChart.h"

namespace qv {

namespace {

constexpr const char* AutoKey = "qvAutomatic";
constexpr const char* AutoMaxKey = "qvAutomaticMaximum";
constexpr const char* AutoMinKey = "qvAutomaticMinimum";

}  // namespace

void SetAxisAutomatic(QCPAxis* axis, const TAxisAutomatic& a) {
  axis->setProperty(AutoKey, a.Automatic);
  axis->setProperty(AutoMaxKey, a.AutomaticMaximum);
  axis->setProperty(AutoMinKey, a.AutomaticMinimum);
}

TAxisAutomatic AxisAutomatic(const QCPAxis* axis) {
  TAxisAutomatic a;
  const auto get = [axis](const char* key, bool def) {
    const QVariant v = axis->property(key);
    // A property never set gives an invalid QVariant, so the default applies; this is what makes
    // an untouched axis fully automatic.
    return v.isValid() ? v.toBool() : def;
  };
  a.Automatic = get(AutoKey, true);
  a.AutomaticMaximum = get(AutoMaxKey, true);
  a.AutomaticMinimum = get(AutoMinKey, true);
  return a;
}

std::vector<QCPAxis*> VisibleCustomAxes(TChart& chart) {
  std::vector<QCPAxis*> out;
  // Only the main rect's four pointers are excluded; every axis of another rect passes the filter.
  const QList<QCPAxis*> standard{chart.xAxis, chart.yAxis, chart.xAxis2, chart.yAxis2};
  for (QCPAxisRect* rect : chart.axisRects())
    for (QCPAxis* axis : rect->axes())
      if (axis->visible() && !standard.contains(axis)) out.push_back(axis);
  return out;
}

void SetFastDrawing(TChart& chart) {
  chart.setPlottingHint(QCP::phFastPolylines, true);
  chart.setPlottingHint(QCP::phCacheLabels, true);
  chart.setNotAntialiasedElements(QCP::aePlottables | QCP::aeItems);
  // Only graphs present at the call get adaptive sampling.
  for (int i = 0; i < chart.graphCount(); ++i) chart.graph(i)->setAdaptiveSampling(true);
}

}  // namespace qv
