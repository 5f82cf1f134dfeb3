#include "TFittedText.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <vector>

namespace qv {

namespace {

// The box's top-left for a point and the item's alignment to it.
QPointF BoxAt(QPointF at, QSizeF size, Qt::Alignment align) {
  if (align & Qt::AlignRight) at.rx() -= size.width();
  else if (align & Qt::AlignHCenter) at.rx() -= size.width() / 2;
  if (align & Qt::AlignBottom) at.ry() -= size.height();
  else if (align & Qt::AlignVCenter) at.ry() -= size.height() / 2;
  return at;
}

Qt::Alignment Mirrored(Qt::Alignment align) {
  const Qt::Alignment vertical = align & Qt::AlignVertical_Mask;
  if (align & Qt::AlignLeft) return vertical | Qt::AlignRight;
  if (align & Qt::AlignRight) return vertical | Qt::AlignLeft;
  return align;
}

}  // namespace

QRectF PlaceInside(const QRectF& preferred, const QRectF& other, const QRectF& room) {
  if (room.contains(preferred)) return preferred;
  if (room.contains(other)) return other;
  QRectF box = preferred;
  if (box.right() > room.right()) box.moveRight(room.right());
  if (box.left() < room.left()) box.moveLeft(room.left());
  if (box.bottom() > room.bottom()) box.moveBottom(room.bottom());
  if (box.top() < room.top()) box.moveTop(room.top());
  return box;
}

TFittedText::TFittedText(QCustomPlot* plot) : QCPItemText(plot) {}

void TFittedText::draw(QCPPainter* painter) {
  const QPointF at = position->pixelPosition();
  const QRectF room = clipToAxisRect() && clipAxisRect() ? QRectF(clipAxisRect()->rect()) : QRectF(mParentPlot->viewport());
  const QMargins pad = padding();
  // Narrower than the text: a smaller size first, down to the smallest readable one.
  QFont font = mainFont();
  QRectF textRect;
  for (int px = QFontInfo(font).pixelSize();; --px) {
    font.setPixelSize(px);
    textRect = QFontMetricsF(font).boundingRect(QRectF(), Qt::TextDontClip | textAlignment(), text());
    if (textRect.width() + pad.left() + pad.right() <= room.width() || px <= MinPixels) break;
  }
  painter->setFont(font);
  paintedFont_ = font;
  const QSizeF size(textRect.width() + pad.left() + pad.right(), textRect.height() + pad.top() + pad.bottom());
  // The point scrolled out of its rectangle: its text goes with it.
  if (!room.adjusted(-1, -1, 1, 1).contains(at)) {
    paintedBox_ = QRectF();
    paintedRoom_ = room;
    return;
  }
  const QRectF box = OffEarlier(PlaceInside(QRectF(BoxAt(at, size, positionAlignment()), size),
                                            QRectF(BoxAt(at, size, Mirrored(positionAlignment())), size), room),
                                room);
  paintedBox_ = box;
  paintedRoom_ = room;
  paintedTextWidth_ = textRect.width();
  // Wider or taller than its rectangle: whole over the neighbours, never cut.
  if (!room.contains(box)) painter->setClipRect(mParentPlot->viewport());
  const QPen pen = mainPen();
  const QBrush brush = mainBrush();
  if (pen.style() != Qt::NoPen || brush.style() != Qt::NoBrush) {
    painter->setPen(pen);
    painter->setBrush(brush);
    painter->drawRect(box);
  }
  painter->setBrush(Qt::NoBrush);
  painter->setPen(QPen(mainColor()));
  const QRectF inner = box.adjusted(pad.left(), pad.top(), -pad.right(), -pad.bottom());
  painter->drawText(inner, Qt::TextDontClip | textAlignment(), text());
}

QRectF TFittedText::OffEarlier(const QRectF& box, const QRectF& room) const {
  std::vector<QRectF> taken;
  for (const TFittedText* e = earlier_.data(); e && taken.size() < MaxGroup; e = e->earlier_.data())
    if (e->visible() && e->paintedRoom_ == room) taken.push_back(e->paintedBox_);
  auto free = [&](const QRectF& b) {
    if (!room.contains(b)) return false;
    for (const QRectF& t : taken)
      if (t.intersects(b)) return false;
    return true;
  };
  if (taken.empty() || free(box)) return box;
  for (int step = 1; step <= 20; ++step)
    for (const int sign : {1, -1}) {
      const QRectF moved = box.translated(0, sign * step * box.height());
      if (free(moved)) return moved;
    }
  return box;
}

double TFittedText::selectTest(const QPointF& pos, bool onlySelectable, QVariant*) const {
  if (onlySelectable && !mSelectable) return -1;
  if (paintedBox_.isEmpty()) return -1;
  return paintedBox_.contains(pos) ? mParentPlot->selectionTolerance() * 0.99 : -1;
}

}  // namespace qv
