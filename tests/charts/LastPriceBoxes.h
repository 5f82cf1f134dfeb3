#pragma once
// What the cumulative-profile tests read off a last price's red box and the marks around it:
// when a mark may give way to the box (shortened, or moved just off it) rather than cover it.

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>

#include "TFittedText.h"

namespace qvtest {

// The mark at the smallest size it is painted in.
inline QFontMetricsF ReadableMetrics(const qv::TFittedText& mark) {
  QFont font = mark.font();
  font.setPixelSize(qv::TFittedText::ReadablePixels);
  return QFontMetricsF(font);
}

// A text that stands on a last price's own ground (ShareGround): inside its box, not over it.
inline bool OnTheBoxsGround(const qv::TFittedText& t, const QRectF& box) {
  return box.contains(t.PaintedBox()) && !t.PaintedOver();
}

// The mark's level lies across the box's rows: at the smallest size its row's text would
// reach into them.
inline bool RowCrossesBox(const qv::TFittedText& mark, const QRectF& box) {
  const double y = mark.position->pixelPosition().y();
  const double reach = ReadableMetrics(mark).height() + 1;
  return y > box.top() - reach && y < box.bottom() + reach;
}

// The shortest a mark is shown: its first ShortestPart letters, or the whole of a shorter one.
inline QString FirstLetters(const qv::TFittedText& mark) { return mark.text().left(qv::TFittedText::ShortestPart); }

// Neither side of the box leaves the room text needs at the smallest size: its letters, two
// pixels clear of the box's frame (smoothed edges reach that far) and one more between.
inline bool NoRoomBesideBox(const qv::TFittedText& mark, const QRectF& box, const QRectF& room, const QString& text) {
  const double need = ReadableMetrics(mark).horizontalAdvance(text) + 3;
  return std::max(box.left() - room.left(), room.right() - box.right()) < need;
}

// How a mark stands to its column's last-price box: whether its row crosses the box, and
// whether the box leaves the row no room for the whole mark, or not even for its first letters.
struct TRoomBesideBox {
  bool Crosses = false, NoRoom = false, NoRoomFirst = false;
};
inline TRoomBesideBox RoomBesideBox(const qv::TFittedText& mark, const qv::TFittedText* last) {
  if (!last) return {};
  const QRectF box = last->PaintedBox();
  if (!RowCrossesBox(mark, box)) return {};
  return {true, NoRoomBesideBox(mark, box, last->PaintedRoom(), mark.text()),
          NoRoomBesideBox(mark, box, last->PaintedRoom(), FirstLetters(mark))};
}

// The mark's painted text: whole, or its first letters (ShortestPart at least), with "…"
// or without.
inline bool WholeOrFirstLetters(const qv::TFittedText& mark) {
  QString shown = mark.PaintedText();
  if (shown == mark.text()) return true;
  if (shown.endsWith(QChar(0x2026))) shown.chop(1);
  return shown.size() >= qv::TFittedText::ShortestPart && mark.text().startsWith(shown);
}

// The mark stands whole just above or just below the box, clear of it (moved off its row
// where the box leaves the row no room even for its first letters).
inline bool JustOffTheBox(const qv::TFittedText& mark, const QRectF& box) {
  const QRectF at = mark.PaintedBox();
  return !at.isEmpty() && !at.intersects(box) && mark.PaintedText() == mark.text() &&
         (std::abs(at.bottom() - box.top()) <= 3 || std::abs(at.top() - box.bottom()) <= 3);
}

}  // namespace qvtest
