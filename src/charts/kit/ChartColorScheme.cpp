/*
 * Switches a chart between its black and white schemes: background and axes take plain black or
 * white, while each plottable colour is looked up in a fixed table of colour pairs and swapped for
 * its counterpart. SchemeColor does the lookup, MapPlottable applies it to a plottable's pen,
 * brush, financial pens and a kit plottable's own colours, and ApplyColorScheme walks the rects,
 * plottables and tools.
 */
#include "ChartColorScheme.h"

#include <array>
#include <utility>

#include "TChart.h"
#include "TChartTools.h"

namespace qv {

namespace {

// Unpacks 0x00BBGGRR with red in the low byte: 0x4080FF gives red 0xFF, green 0x80, blue 0x40.
QColor FromRef(std::uint32_t c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// Pairs of 0x00BBGGRR colours: black scheme, white scheme.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 5> SchemeTable{{
    {0xFFFFFF, 0x000000},  // white - black
    {0x00FFFF, 0x4080FF},  // yellow - orange
    {0x80FFFF, 0x0080FF},  // light yellow - orange
    {0xFFFF80, 0xFF8000},  // light cyan - blue
    {0xC0C0C0, 0xFF0000},  // silver - blue
}};

// The pen is taken by value, so its width and style stay and only the colour changes.
QPen Recoloured(QPen pen, const QColor& c) {
  pen.setColor(c);
  return pen;
}

void ColorAxis(QCPAxis* axis, const QColor& c) {
  axis->setBasePen(Recoloured(axis->basePen(), c));
  axis->setTickPen(Recoloured(axis->tickPen(), c));
  axis->setSubTickPen(Recoloured(axis->subTickPen(), c));
  axis->setTickLabelColor(c);
  axis->setLabelColor(c);
}

void MapPlottable(QCPAbstractPlottable* p, bool toWhite) {
  const auto map = [toWhite](const QColor& c) { return SchemeColor(c, toWhite); };
  p->setPen(Recoloured(p->pen(), map(p->pen().color())));
  QBrush brush = p->brush();
  // A plottable without a brush keeps none, so unfilled series stay unfilled.
  if (brush.style() != Qt::NoBrush) {
    brush.setColor(map(brush.color()));
    p->setBrush(brush);
  }
  if (auto* f = qobject_cast<QCPFinancial*>(p)) {
    for (auto [get, set] : {std::pair{&QCPFinancial::penPositive, &QCPFinancial::setPenPositive},
                            std::pair{&QCPFinancial::penNegative, &QCPFinancial::setPenNegative}}) {
      const QPen fp = (f->*get)();
      (f->*set)(Recoloured(fp, map(fp.color())));
    }
  }
  // Kit plottables map their own extra colours through the same table lookup.
  if (auto* k = dynamic_cast<TKitPlottable*>(p)) k->MapColors(map);
}

}  // namespace

QColor SchemeColor(const QColor& color, bool ToWhite) {
  // Packed in the table's 0x00BBGGRR order; alpha takes no part in the match and is copied back
  // onto the result.
  const std::uint32_t rgb = static_cast<std::uint32_t>(color.red()) |
                            static_cast<std::uint32_t>(color.green()) << 8 |
                            static_cast<std::uint32_t>(color.blue()) << 16;
  // Each column of the table holds distinct values, so at most one row matches; with ToWhite,
  // yellow 0x00FFFF becomes 0x4080FF, and the reverse call turns it back.
  for (const auto& [black, white] : SchemeTable) {
    const std::uint32_t from = ToWhite ? black : white;
    if (rgb == from) {
      QColor out = FromRef(ToWhite ? white : black);
      out.setAlpha(color.alpha());
      return out;
    }
  }
  return color;
}

void ApplyColorScheme(TChart& chart, std::uint8_t scheme) {
  // Any other scheme value returns before the chart is touched.
  if (scheme != BlackScheme && scheme != WhiteScheme) return;
  const bool toWhite = scheme == WhiteScheme;
  const QColor back = toWhite ? Qt::white : Qt::black;
  const QColor fore = toWhite ? Qt::black : Qt::white;
  chart.setBackground(back);
  for (QCPAxisRect* rect : chart.axisRects()) {
    rect->setBackground(back);
    for (QCPAxis* axis : rect->axes()) ColorAxis(axis, fore);
  }
  for (int i = 0; i < chart.plottableCount(); ++i) MapPlottable(chart.plottable(i), toWhite);
  // Tools get the plain foreground colour, not a table mapping.
  for (int i = 0; i < chart.ToolCount(); ++i) chart.Tool(i)->SetPenColor(fore);
}

}  // namespace qv
