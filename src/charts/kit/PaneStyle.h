#pragma once
// The look the bar and line frames give their panes' axes and point markers.

#include <qcustomplot.h>

#include <cstdint>
#include <initializer_list>

namespace qv {

// White line, ticks, labels and title.
void WhiteAxisLines(QCPAxis* axis);
// That, no grid, labels in Tahoma 7.
void WhitePaneAxis(QCPAxis* axis);
// A scale's tick marks and labels switched as one (on also shows the axis; off leaves
// its line). QCustomPlot draws no label where it draws no tick: labels alone show nothing.
void ShowScale(QCPAxis* axis, bool on = true);
// A filled triangle that points left, of a 0x00BBGGRR colour: the markers beside a
// histogram or a price.
QCPScatterStyle LeftTriangle(std::uint32_t colour, double size);
// One of QCustomPlot's marker shapes, outline and fill of a 0x00BBGGRR colour.
QCPScatterStyle FilledScatter(QCPScatterStyle::ScatterShape shape, std::uint32_t colour, double size);
// Each of the axes shows while a shown plottable draws on it, and only then: no scale
// without a series on it.
void ShowAxesThatCarrySeries(QCustomPlot& plot, std::initializer_list<QCPAxis*> axes);

}  // namespace qv
