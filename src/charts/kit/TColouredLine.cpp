/*
 * Draws the graph as a plain line, then draws over it, for each point with a colour, the segment
 * from the point before it (the first point alone) in that colour, with the graph pen's width and
 * style. Colours are kept by data position.
 */
#include "TColouredLine.h"

#include "TArrayLine.h"

namespace qv {

TColouredLine::TColouredLine(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {
  setLineStyle(QCPGraph::lsLine);
  setScatterStyle(QCPScatterStyle::ssNone);
}

void TColouredLine::SetPointColour(int position, std::uint32_t colour) {
  if (position < 0 || position >= Count()) return;
  // The colours grow to the data's size on first use, NoColour for the rest.
  if (colours_.size() < static_cast<std::size_t>(Count())) colours_.resize(static_cast<std::size_t>(Count()), NoColour);
  colours_[static_cast<std::size_t>(position)] = colour;
}

std::uint32_t TColouredLine::PointColour(int position) const {
  if (position < 0 || position >= Count() || static_cast<std::size_t>(position) >= colours_.size()) return NoColour;
  return colours_[static_cast<std::size_t>(position)];
}

void TColouredLine::ClearData() {
  data()->clear();
  colours_.clear();
}

void TColouredLine::draw(QCPPainter* painter) {
  QCPGraph::draw(painter);
  // The colours may be fewer than the points; the points past them stay plain.
  const int n = std::min(Count(), static_cast<int>(colours_.size()));
  for (int p = 0; p < n; ++p) {
    const std::uint32_t c = colours_[static_cast<std::size_t>(p)];
    if (c == NoColour) continue;
    QPen pen = this->pen();
    pen.setColor(BgrColour(c));
    painter->setPen(pen);
    const QPointF at = coordsToPixels(KeyAt(p), ValueAt(p));
    if (p == 0)
      painter->drawPoint(at);
    else
      painter->drawLine(coordsToPixels(KeyAt(p - 1), ValueAt(p - 1)), at);
  }
}

}  // namespace qv
