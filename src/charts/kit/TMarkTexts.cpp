#include "TMarkTexts.h"

#include <qcustomplot.h>

namespace qv {

namespace {

// The line from a point to its text: drawn in the text's colour, and only while the
// text is shown away from its point.
class TMarkLink : public QCPItemLine {
 public:
  explicit TMarkLink(QCustomPlot* plot) : QCPItemLine(plot) { setSelectable(false); }
  QPointer<QCPItemText> Text;

 protected:
  void draw(QCPPainter* painter) override {
    if (!Text || !Text->visible() || Text->position->coords().isNull()) return;
    setPen(QPen(Text->color()));
    QCPItemLine::draw(painter);
  }
};

}  // namespace

void TMarkTexts::SetClip(QCPAxisRect* rect) {
  clip_ = rect;
  clipSet_ = true;
}

QCPItemText* TMarkTexts::Add(QCPAxis* keyAxis, QCPAxis* valueAxis, double x, double y, const QString& text,
                             QPointF offset) {
  QCustomPlot* plot = keyAxis->parentPlot();
  auto* link = new TMarkLink(plot);
  link->start->setAxes(keyAxis, valueAxis);
  link->start->setCoords(x, y);
  auto* t = new QCPItemText(plot);
  link->Text = t;
  // Pixels from the point: the text keeps its place beside the point whatever the range.
  t->position->setAxes(keyAxis, valueAxis);
  t->position->setType(QCPItemPosition::ptAbsolute);
  t->position->setParentAnchor(link->start);
  t->position->setCoords(offset);
  link->end->setType(QCPItemPosition::ptAbsolute);
  link->end->setParentAnchor(t->position);
  link->end->setCoords(0, 0);
  for (QCPAbstractItem* item : {static_cast<QCPAbstractItem*>(link), static_cast<QCPAbstractItem*>(t)}) {
    if (!layer_.isEmpty()) item->setLayer(layer_);
    if (clipSet_) {
      item->setClipToAxisRect(clip_ != nullptr);
      if (clip_) item->setClipAxisRect(clip_);
    }
  }
  t->setText(text);
  t->setVisible(visible_);
  marks_.push_back({link, t});
  return t;
}

void TMarkTexts::Clear() {
  for (const TMark& m : marks_) {
    // The text first: the line's end hangs on it.
    if (m.Text) m.Text->parentPlot()->removeItem(m.Text.data());
    if (m.Link) m.Link->parentPlot()->removeItem(m.Link.data());
  }
  marks_.clear();
}

QCPItemText* TMarkTexts::Text(int i) const {
  return i >= 0 && i < Count() ? marks_[static_cast<std::size_t>(i)].Text.data() : nullptr;
}

QPointF TMarkTexts::Point(int i) const {
  const TMark& m = marks_.at(static_cast<std::size_t>(i));
  return m.Link ? m.Link->start->coords() : QPointF();
}

QPointF TMarkTexts::Offset(int i) const {
  const TMark& m = marks_.at(static_cast<std::size_t>(i));
  return m.Text ? m.Text->position->coords() : QPointF();
}

void TMarkTexts::MovePoint(int i, double y) {
  const TMark& m = marks_.at(static_cast<std::size_t>(i));
  if (m.Link) m.Link->start->setCoords(m.Link->start->key(), y);
}

void TMarkTexts::SetVisible(bool on) {
  visible_ = on;
  for (const TMark& m : marks_)
    if (m.Text) m.Text->setVisible(on);
}

int TMarkTexts::TextAt(const QPointF& pos) const {
  // The last text added lies on top.
  for (int i = Count() - 1; i >= 0; --i) {
    const QCPItemText* t = marks_[static_cast<std::size_t>(i)].Text;
    if (!t || !t->visible()) continue;
    // A text clipped away where the press is does not show there.
    if (t->clipToAxisRect() && t->clipAxisRect() && !t->clipAxisRect()->rect().contains(pos.toPoint())) continue;
    const QRectF box = QRectF(t->topLeft->pixelPosition(), t->bottomRight->pixelPosition()).normalized();
    if (box.contains(pos)) return i;
  }
  return -1;
}

void TMarkTexts::MoveText(int i, const QPointF& delta) {
  if (i < 0 || i >= Count()) return;
  const TMark& m = marks_[static_cast<std::size_t>(i)];
  if (m.Text) m.Text->position->setCoords(m.Text->position->coords() + delta);
}

}  // namespace qv
