#pragma once
// Options of the chart's axes and drawing that QCustomPlot has no switch for. An axis's
// automatic range is a flag the frames read when they rescale (QCustomPlot rescales
// only when asked); fast drawing is QCustomPlot's own set of speed options.

#include <vector>

class QCPAxis;

namespace qv {

class TChart;

struct TAxisAutomatic {
  bool Automatic = true;
  bool AutomaticMaximum = true;
  bool AutomaticMinimum = true;
};

// Kept on the axis itself; an axis never set is fully automatic.
void SetAxisAutomatic(QCPAxis* axis, const TAxisAutomatic& a);
TAxisAutomatic AxisAutomatic(const QCPAxis* axis);

// The visible axes other than the main rect's four standard ones: the panes' axes and
// any axis added to the main rect.
std::vector<QCPAxis*> VisibleCustomAxes(TChart& chart);

// No antialiasing, adaptive sampling of graphs, cached labels, fast polylines.
void SetFastDrawing(TChart& chart);

}  // namespace qv
