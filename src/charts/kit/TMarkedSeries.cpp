#include "TMarkedSeries.h"

#include <algorithm>
#include <cmath>

#include "TArrayLine.h"
#include "TNumberTicker.h"

namespace qv {

namespace {

// The side list follows the container: emptied from outside (ClearSeries), it goes too.
template <class Series>
std::vector<TMark>& InStep(Series& s, std::vector<TMark>& marks) {
  if (static_cast<std::size_t>(s.data()->size()) != marks.size()) marks.clear();
  return marks;
}

void DrawMarkText(QCPPainter* painter, QPointF at, const QString& text, const QColor& colour) {
  if (text.isEmpty()) return;
  const QFontMetrics fm(painter->font());
  const QRect box = fm.boundingRect(QRect(0, 0, 400, 400), Qt::AlignLeft, text);
  const QRectF r(at.x() - box.width() / 2.0 - 2, at.y() - box.height() - 4, box.width() + 4, box.height() + 2);
  painter->setPen(colour);
  painter->setBrush(QColor(0, 0, 0, 160));
  painter->drawRect(r);
  painter->drawText(r, Qt::AlignCenter, text);
}

}  // namespace

// ---------------------------------------------------------------- points

TMarkedPoints::TMarkedPoints(QCPAxis* keyAxis, QCPAxis* valueAxis, double size)
    : QCPGraph(keyAxis, valueAxis), size_(size) {
  setLineStyle(QCPGraph::lsNone);
  setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, size));
}

void TMarkedPoints::AddMark(double key, double value, std::uint32_t colour, const QString& label) {
  InStep(*this, marks_).push_back({key, value, colour, label});
  addData(key, value);
}

void TMarkedPoints::ClearMarks() {
  marks_.clear();
  data()->clear();
}

const std::vector<TMark>& TMarkedPoints::Marks() { return InStep(*this, marks_); }

void TMarkedPoints::draw(QCPPainter* painter) {
  QCPAxis* key = keyAxis();
  QCPAxis* value = valueAxis();
  if (!key || !value) return;
  const QCPRange shown = key->range();
  for (const TMark& m : Marks()) {
    if (m.Key < shown.lower - 1 || m.Key > shown.upper + 1) continue;
    const QPointF p(key->coordToPixel(m.Key), value->coordToPixel(m.Value));
    const QColor c = BgrColour(m.Colour);
    painter->setPen(QPen(c));
    painter->setBrush(c);
    painter->drawEllipse(p, size_ / 2, size_ / 2);
    if (!marksVisible_) continue;
    QString text = markText_ == TMarkText::Label ? m.Label : TNumberTicker::Format(m.Value, 4);
    if (!multiLine_) text.replace('\n', ' ');
    DrawMarkText(painter, p - QPointF(0, size_ / 2), text, c);
  }
}

// ---------------------------------------------------------------- bars

TMarkedBars::TMarkedBars(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPBars(keyAxis, valueAxis) {
  setWidth(0.01);  // a thin stroke per bar
}

void TMarkedBars::AddMark(double key, double value, std::uint32_t colour, const QString& label) {
  InStep(*this, marks_).push_back({key, value, colour, label});
  addData(key, value);
}

void TMarkedBars::ClearMarks() {
  marks_.clear();
  data()->clear();
}

const std::vector<TMark>& TMarkedBars::Marks() { return InStep(*this, marks_); }

void TMarkedBars::draw(QCPPainter* painter) {
  QCPAxis* key = keyAxis();
  QCPAxis* value = valueAxis();
  if (!key || !value) return;
  const QCPRange shown = key->range();
  const double half = std::max(0.5, std::fabs(key->coordToPixel(width()) - key->coordToPixel(0)) / 2);
  for (const TMark& m : Marks()) {
    if (m.Key < shown.lower - 1 || m.Key > shown.upper + 1) continue;
    const double x = key->coordToPixel(m.Key);
    const double y0 = value->coordToPixel(0), y1 = value->coordToPixel(m.Value);
    const QColor c = BgrColour(m.Colour);
    painter->setPen(QPen(c));
    painter->setBrush(c);
    painter->drawRect(QRectF(QPointF(x - half, std::min(y0, y1)), QPointF(x + half, std::max(y0, y1))));
    if (marksVisible_) DrawMarkText(painter, QPointF(x, std::min(y0, y1)), m.Label, c);
  }
}

}  // namespace qv
