/*
 * Keeps one QCPItemLine at a fixed price across the chart. Its x ends are absolute pixels from 0
 * to RightEnd and its y is a plot coordinate on the price axis, so the line spans the width
 * whatever key range is shown. SetPrice moves both ends together, and the line's visibility
 * follows the tool's active state.
 */
#include "TPriceLineTool.h"

#include <cmath>

#include "TChart.h"

namespace qv {

namespace {
// Far past any screen's width: the line runs to the chart's right edge.
constexpr double RightEnd = 100000;
}  // namespace

TPriceLineTool::TPriceLineTool(TChart& chart, QCPAxis* priceAxis, QCPAxis* keyAxis)
    : TChartTool(chart), line_(new QCPItemLine(&chart)) {
  // Starts on the tools' layer; SetBehindSeries can move it to "grid".
  line_->setLayer(TChart::ToolLayer);
  line_->setSelectable(false);
  line_->setClipToAxisRect(false);
  // Both ends share the same axes and position types, so only their x differs.
  for (QCPItemPosition* p : {line_->start, line_->end}) {
    p->setAxes(keyAxis, priceAxis);
    p->setTypeX(QCPItemPosition::ptAbsolute);
    p->setTypeY(QCPItemPosition::ptPlotCoords);
  }
  // Gives both ends coordinates before the first replot.
  SetPrice(0);
}

TPriceLineTool::~TPriceLineTool() {
  // line_ is a QPointer and is null once the chart has deleted the item itself, so the item is
  // removed only while it still exists.
  if (line_) Chart().removeItem(line_.data());
}

void TPriceLineTool::SetPrice(double price) {
  price_ = price;
  line_->start->setCoords(0, price);
  line_->end->setCoords(RightEnd, price);
}

void TPriceLineTool::SetPen(const QPen& pen) { line_->setPen(pen); }

void TPriceLineTool::SetPenColor(const QColor& color) {
  QPen pen = line_->pen();
  // Only white or black pens are recoloured, so a red line stays red.
  if (pen.color() != Qt::white && pen.color() != Qt::black) return;
  pen.setColor(color);
  line_->setPen(pen);
}

QPen TPriceLineTool::Pen() const { return line_->pen(); }

void TPriceLineTool::SetBehindSeries(bool behind) { line_->setLayer(behind ? "grid" : TChart::ToolLayer); }

int TPriceLineTool::PixelY() const {
  if (!Active()) return -1;
  // Reads the start's pixel row rounded to the nearest integer; both ends share the same y.
  return static_cast<int>(std::lround(line_->start->pixelPosition().y()));
}

// Hiding the line also makes PixelY return -1, through the same Active check.
void TPriceLineTool::ActiveChanged() { line_->setVisible(Active()); }

}  // namespace qv
