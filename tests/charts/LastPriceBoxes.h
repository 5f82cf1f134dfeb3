#pragma once
// What the cumulative-profile tests read off a last price's red box and the marks around it:
// when a mark may give way to the box (shortened or left out) rather than cover it.

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>

#include <algorithm>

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

// Neither side of the box leaves the room the mark's shortest form needs (its first
// ShortestPart characters and "…", or the whole of a shorter one) at the smallest size.
inline bool NoRoomBesideBox(const qv::TFittedText& mark, const QRectF& box, const QRectF& room) {
  const QString text = mark.text();
  const QString shortest =
      text.size() > qv::TFittedText::ShortestPart ? text.left(qv::TFittedText::ShortestPart) + QChar(0x2026) : text;
  const double need = ReadableMetrics(mark).horizontalAdvance(shortest) + 2;
  return std::max(box.left() - room.left(), room.right() - box.right()) < need;
}

}  // namespace qvtest
