/*
 * Draws points and bars, each in its mark's own colour with a text box holding a value or label,
 * from a list of marks kept beside the data container. Each AddMark appends to both the list and
 * the container. InStep drops the list whenever its size no longer matches the container, so data
 * emptied from outside also empties the marks. TMarkedBars also lets a drag move each label:
 * TextAt finds the label under a pixel and MoveText adds the drag to that label's offset.
 */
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
  // Only a size check: a container refilled elsewhere to the same count keeps the old marks.
  // AddMark calls this before addData, while both counts still match.
  if (static_cast<std::size_t>(s.data()->size()) != marks.size()) marks.clear();
  return marks;
}

// The box of a mark's text centred above at.
QRectF MarkTextBox(const QFont& font, QPointF at, const QString& text) {
  const QFontMetrics fm(font);
  // Measured in a 400 by 400 box so that newlines in the text lay it out on several lines. For a
  // 20 by 12 text at (100, 50) the result is (88, 34, 24, 14): 2 pixels wider on each side, its
  // bottom 2 pixels above at.
  const QRect box = fm.boundingRect(QRect(0, 0, 400, 400), Qt::AlignLeft, text);
  return QRectF(at.x() - box.width() / 2.0 - 2, at.y() - box.height() - 4, box.width() + 4, box.height() + 2);
}

void DrawMarkText(QCPPainter* painter, QPointF at, const QString& text, const QColor& colour) {
  if (text.isEmpty()) return;
  const QRectF r = MarkTextBox(painter->font(), at, text);
  painter->setPen(colour);
  // A translucent black fill under the text, so it reads over the series.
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
  // InStep first, so a list left over from a container emptied elsewhere restarts along with it.
  InStep(*this, marks_).push_back({key, value, colour, label, {}});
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
    // One key unit of slack past each end of the range, so a mark just outside the view still
    // draws the part that reaches in.
    if (m.Key < shown.lower - 1 || m.Key > shown.upper + 1) continue;
    const QPointF p(key->coordToPixel(m.Key), value->coordToPixel(m.Value));
    const QColor c = BgrColour(m.Colour);
    painter->setPen(QPen(c));
    painter->setBrush(c);
    painter->drawEllipse(p, size_ / 2, size_ / 2);
    if (!marksVisible_) continue;
    // The value shows at most 4 decimals, with trailing zeros dropped by Format.
    QString text = markText_ == TMarkText::Label ? m.Label : TNumberTicker::Format(m.Value, 4);
    if (!multiLine_) text.replace('\n', ' ');
    // The box sits on the top of the circle.
    DrawMarkText(painter, p - QPointF(0, size_ / 2), text, c);
  }
}

// ---------------------------------------------------------------- bars

TMarkedBars::TMarkedBars(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPBars(keyAxis, valueAxis) {
  setWidth(0.01);  // a thin stroke per bar
}

void TMarkedBars::AddMark(double key, double value, std::uint32_t colour, const QString& label) {
  InStep(*this, marks_).push_back({key, value, colour, label, {}});
  addData(key, value);
}

void TMarkedBars::ClearMarks() {
  marks_.clear();
  data()->clear();
}

const std::vector<TMark>& TMarkedBars::Marks() { return InStep(*this, marks_); }

QPointF TMarkedBars::BarTop(const TMark& m) const {
  // The smaller pixel y of the base and the value: for a negative value the bar's end lies below
  // 0, so its top is the base at 0.
  return QPointF(keyAxis()->coordToPixel(m.Key), std::min(valueAxis()->coordToPixel(0), valueAxis()->coordToPixel(m.Value)));
}

void TMarkedBars::draw(QCPPainter* painter) {
  QCPAxis* key = keyAxis();
  QCPAxis* value = valueAxis();
  if (!key || !value) return;
  painter->setFont(mParentPlot->font());
  const QCPRange shown = key->range();
  // Half the bar's width in pixels, at least half a pixel, so a bar narrower than a pixel still
  // draws one pixel wide. For example, 0.01 key units at 200 pixels per unit is 2 pixels, so half
  // is 1.
  const double half = std::max(0.5, std::fabs(key->coordToPixel(width()) - key->coordToPixel(0)) / 2);
  for (const TMark& m : Marks()) {
    if (m.Key < shown.lower - 1 || m.Key > shown.upper + 1) continue;
    const QPointF top = BarTop(m);
    const double y0 = value->coordToPixel(0);
    const QColor c = BgrColour(m.Colour);
    painter->setPen(QPen(c));
    painter->setBrush(c);
    painter->drawRect(QRectF(QPointF(top.x() - half, std::min(y0, top.y())), QPointF(top.x() + half, std::max(y0, top.y()))));
    if (!marksVisible_) continue;
    // A dragged label keeps a line to its bar.
    if (!m.TextOffset.isNull() && !m.Label.isEmpty()) painter->drawLine(top, top + m.TextOffset);
    DrawMarkText(painter, top + m.TextOffset, m.Label, c);
  }
}

int TMarkedBars::TextAt(const QPointF& pos) const {
  // -1 means no label here. These checks mirror draw, so only a label that is actually shown can
  // be picked.
  if (!marksVisible_ || !visible() || !keyAxis() || !valueAxis()) return -1;
  if (!keyAxis()->axisRect()->rect().contains(pos.toPoint())) return -1;  // drawn clipped to its rect
  // const_cast because Marks may clear the list to follow the container.
  const std::vector<TMark>& marks = const_cast<TMarkedBars*>(this)->Marks();
  const QCPRange shown = keyAxis()->range();
  // Searched from the last mark back: later marks draw over earlier ones, so the label on top
  // wins.
  for (int i = static_cast<int>(marks.size()) - 1; i >= 0; --i) {
    const TMark& m = marks[static_cast<std::size_t>(i)];
    if (m.Label.isEmpty() || m.Key < shown.lower - 1 || m.Key > shown.upper + 1) continue;
    if (MarkTextBox(mParentPlot->font(), BarTop(m) + m.TextOffset, m.Label).contains(pos)) return i;
  }
  return -1;
}

void TMarkedBars::MoveText(int i, const QPointF& delta) {
  std::vector<TMark>& marks = InStep(*this, marks_);
  // An index outside the list is ignored.
  if (i >= 0 && i < static_cast<int>(marks.size())) marks[static_cast<std::size_t>(i)].TextOffset += delta;
}

}  // namespace qv
