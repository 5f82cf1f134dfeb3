#pragma once
// The chart's two colour schemes: black background with light series, white background
// with dark ones. Switching maps every series colour through one fixed table, so a chart
// switched there and back gets its colours back.

#include <QColor>

#include <cstdint>

namespace qv {

class TChart;

inline constexpr std::uint8_t BlackScheme = 0;
inline constexpr std::uint8_t WhiteScheme = 1;

// A series colour in the other scheme: ToWhite maps the black scheme's column to the
// white one's, otherwise the reverse; a colour the table does not list stays as it is.
QColor SchemeColor(const QColor& color, bool ToWhite);

// Background, axes and labels, every plottable's pen and brush colours, every tool's
// pen. Other scheme values change nothing.
void ApplyColorScheme(TChart& chart, std::uint8_t scheme);

}  // namespace qv
