#include "TFittedText.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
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
    paintedOver_ = false;
    paintedRoom_ = room;
    return;
  }
  const QRectF natural(BoxAt(at, size, positionAlignment()), size);
  const QRectF inside = PlaceInside(natural, QRectF(BoxAt(at, size, Mirrored(positionAlignment())), size), room);
  std::optional<QRectF> placed;
  bool over = false;
  if (keepNear_ > 0) {
    placed = NearPlace(inside, room, natural.center().y(), NearPixels());
    // A row just above or below what stands on its level still reads as that level's.
    if (!placed && neverLeftOut_)
      placed = NearPlace(inside, room, natural.center().y(), std::max(NearPixels(), size.height() * 1.5));
    if (!placed && neverLeftOut_) {
      placed = inside;
      over = true;
    }
  } else {
    placed = OffEarlier(inside, room);
  }
  paintedRoom_ = room;
  paintedOver_ = over;
  if (!placed) {
    paintedBox_ = QRectF();  // no room beside its own level: the axis gives the price
    return;
  }
  const QRectF box = *placed;
  paintedBox_ = box;
  paintedTextWidth_ = textRect.width();
  // Wider or taller than its rectangle: whole over the neighbours, never cut.
  if (!room.contains(box)) painter->setClipRect(mParentPlot->viewport());
  const QPen pen = mainPen();
  // Over another text: on a plain ground that its colour reads on.
  const QBrush brush = over && mainBrush().style() == Qt::NoBrush
                           ? QBrush(qGray(mainColor().rgb()) < 128 ? Qt::white : Qt::black)
                           : mainBrush();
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

std::vector<QRectF> TFittedText::Taken(const QRectF& room) const {
  std::vector<QRectF> taken;
  for (const TFittedText* e = earlier_.data(); e && taken.size() < MaxGroup; e = e->earlier_.data())
    if (e->visible() && e->paintedRoom_ == room && !e->paintedBox_.isEmpty()) taken.push_back(e->paintedBox_);
  return taken;
}

QRectF TFittedText::OffEarlier(const QRectF& box, const QRectF& room) const {
  const std::vector<QRectF> taken = Taken(room);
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

double TFittedText::NearPixels() const {
  const QCPAxis* axis = position->valueAxis();
  if (!axis) return 0;
  const double v = position->value();
  return std::abs(axis->coordToPixel(v + keepNear_) - axis->coordToPixel(v));
}

std::optional<QRectF> TFittedText::NearPlace(const QRectF& box, const QRectF& room, double centreY,
                                             double bound) const {
  // Only the boxes on the rows it may take count: a few, however long the group.
  const double top = centreY - bound - box.height() / 2, bottom = centreY + bound + box.height() / 2;
  std::vector<QRectF> taken = Taken(room);
  std::erase_if(taken, [&](const QRectF& t) { return t.bottom() <= top || t.top() >= bottom; });
  // A box wider than its room stays where PlaceInside put it (whole, from the left edge).
  const bool wide = box.width() > room.width();
  auto fits = [&](const QRectF& b) {
    if (b.top() < room.top() || b.bottom() > room.bottom() || std::abs(b.center().y() - centreY) > bound + 0.5)
      return false;
    if (wide ? b.left() != box.left() : b.left() < room.left() || b.right() > room.right()) return false;
    return std::none_of(taken.begin(), taken.end(), [&](const QRectF& t) { return t.intersects(b); });
  };
  // Its own row, then just clear above or below an earlier box, nearest first; then
  // beside an earlier box on one of those rows.
  std::vector<double> rows = {0, centreY - box.center().y()};
  std::vector<double> sides;
  for (const QRectF& t : taken) {
    rows.push_back(t.bottom() - box.top());
    rows.push_back(t.top() - box.bottom());
    sides.push_back(t.right() + 1 - box.left());
    sides.push_back(t.left() - 1 - box.right());
  }
  const auto nearest = [](double a, double b) { return std::abs(a) < std::abs(b); };
  std::stable_sort(rows.begin(), rows.end(), nearest);
  std::stable_sort(sides.begin(), sides.end(), nearest);
  for (const double dy : rows)
    if (fits(box.translated(0, dy))) return box.translated(0, dy);
  for (const double dy : rows)
    for (const double dx : sides)
      if (fits(box.translated(dx, dy))) return box.translated(dx, dy);
  return std::nullopt;
}

double TFittedText::selectTest(const QPointF& pos, bool onlySelectable, QVariant*) const {
  if (onlySelectable && !mSelectable) return -1;
  if (paintedBox_.isEmpty()) return -1;
  return paintedBox_.contains(pos) ? mParentPlot->selectionTolerance() * 0.99 : -1;
}

}  // namespace qv
