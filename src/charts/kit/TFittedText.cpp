#include "TFittedText.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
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

QRectF TFittedText::ClipRect() const {
  return clipToAxisRect() && clipAxisRect() ? QRectF(clipAxisRect()->rect()) : QRectF(mParentPlot->viewport());
}

QRectF TFittedText::Room() const {
  QRectF room;
  if (QCPAxisRect* rect = clipToAxisRect() ? clipAxisRect() : nullptr) {
    room = QRectF(rect->rect());
    // The ticks that reach into the rectangle would cut a text at its edge; a tick's line
    // takes the pixel it ends on too.
    auto inward = [&](QCPAxis::AxisType side) {
      double in = 0;
      for (const QCPAxis* a : rect->axes(side))
        if (a->visible() && a->ticks())
          in = std::max({in, static_cast<double>(a->tickLengthIn()), a->subTicks() ? a->subTickLengthIn() * 1.0 : 0.0});
      return in > 0 ? in + 1 : 0.0;
    };
    room.adjust(inward(QCPAxis::atLeft), inward(QCPAxis::atTop), -inward(QCPAxis::atRight), -inward(QCPAxis::atBottom));
  } else {
    room = QRectF(mParentPlot->viewport());
  }
  // QCustomPlot clips an item a pixel above its rectangle, and a frame's right and bottom
  // lines are painted on the pixels past its box: inside the clip they stay whole.
  const double frame = mainPen().style() == Qt::NoPen ? 0 : std::max(1.0, mainPen().widthF());
  return room.adjusted(0, 0, -frame, -1 - frame);
}

void TFittedText::ShareGround(TFittedText* mark) {
  if (guest_ && guest_->host_ == this) guest_->host_ = nullptr;
  guest_ = mark;
  if (mark) mark->host_ = this;
}

std::optional<TFittedText::TGround> TFittedText::GroundForGuest(const QRectF& box, const QRectF& room,
                                                                const QFont& own) const {
  if (!guest_ || !guest_->visible() || guest_->host_ != this) return std::nullopt;
  // The mark stands at the size it lacked room for beside the box; the box's own text
  // shrinks where the room needs it, never under that size either.
  QFont guestFont = guest_->mainFont(), ownFont = own;
  guestFont.setPixelSize(ReadablePixels);
  const double guestWidth = QFontMetricsF(guestFont).horizontalAdvance(guest_->text());
  const double gh = QFontMetricsF(guestFont).height();
  // Only a mark that would stand on the box's rows (centred on its level).
  const double guestY = guest_->position->pixelPosition().y();
  if (guestY + gh / 2 <= box.top() || guestY - gh / 2 >= box.bottom()) return std::nullopt;
  // Room beside the box: the mark stands there by itself.
  const double beside = std::max(box.left() - room.left(), room.right() - box.right()) - 1;
  if (guestWidth <= beside) return std::nullopt;
  // A room too narrow even at the smallest sizes leaves the mark over the box; a box of a
  // fixed size keeps it.
  constexpr double Gap = 3;
  const QMargins pad = padding();
  int ownPx = QFontInfo(ownFont).pixelSize();
  const int smallest = fixedPixels_ > 0 ? ownPx : ReadablePixels;
  ownPx = std::max(ownPx, smallest);
  ownFont.setPixelSize(ownPx);
  auto ownWidth = [&] { return QFontMetricsF(ownFont).horizontalAdvance(text()); };
  auto total = [&] { return pad.left() + guestWidth + Gap + ownWidth() + pad.right(); };
  while (total() > room.width() && ownPx > smallest) ownFont.setPixelSize(--ownPx);
  if (total() > room.width()) return std::nullopt;
  TGround g;
  const double w = total();
  const double ow = ownWidth();
  g.GuestFont = guestFont;
  g.OwnFont = ownFont;
  // Each text on its own level; the box, its right edge kept, around both and pushed inside.
  const double oh = QFontMetricsF(ownFont).height();
  const double ownY = box.center().y();
  const double top = std::min(ownY - oh / 2, guestY - gh / 2) - pad.top();
  const double bottom = std::max(ownY + oh / 2, guestY + gh / 2) + pad.bottom();
  const QRectF wide(box.right() - w, top, w, bottom - top);
  g.Box = PlaceInside(wide, wide, room);
  auto within = [&](double y, double h) { return std::clamp(y, g.Box.top() + h / 2, g.Box.bottom() - h / 2) - h / 2; };
  g.Guest = QRectF(g.Box.left() + pad.left(), within(guestY, gh), guestWidth, gh);
  g.Own = QRectF(g.Box.right() - pad.right() - ow, within(ownY, oh), ow, oh);
  return g;
}

bool TFittedText::DrawOnHostsGround(QCPPainter* painter) {
  if (!host_ || !host_->visible() || host_->guest_ != this || host_->guestBox_.isEmpty()) return false;
  const QRectF rect = ClipRect();
  paintedRect_ = rect;
  paintedRoom_ = Room();
  paintedOver_ = false;
  paintedBox_ = host_->guestBox_;
  paintedFont_ = host_->guestFont_;
  paintedTextWidth_ = paintedBox_.width();
  painter->setFont(paintedFont_);
  painter->setPen(QPen(mainColor()));
  painter->drawText(paintedBox_, Qt::TextDontClip | Qt::AlignLeft | Qt::AlignVCenter, text());
  return true;
}

void TFittedText::draw(QCPPainter* painter) {
  guestBox_ = QRectF();
  paintedLeader_ = QLineF();
  paintedText_ = text();
  // A mark held on its last price's ground stands where that box left it room.
  if (DrawOnHostsGround(painter)) return;
  const QPointF at = position->pixelPosition();
  const QRectF rect = ClipRect();
  const QRectF room = Room();
  const QMargins pad = padding();
  QFont font = mainFont();
  QString shown = text();
  QRectF textRect;
  QSizeF size;
  auto measure = [&](int px) {
    font.setPixelSize(px);
    textRect = QFontMetricsF(font).boundingRect(QRectF(), Qt::TextDontClip | textAlignment(), shown);
    size = QSizeF(textRect.width() + pad.left() + pad.right(), textRect.height() + pad.top() + pad.bottom());
  };
  // Narrower than the text: a smaller size first, down to the smallest readable one (a
  // mark, which nothing else shows, no smaller than one reads at a glance); a fixed size
  // stays.
  int px = fixedPixels_ > 0 ? fixedPixels_ : QFontInfo(font).pixelSize();
  const bool mark = neverLeftOut_ && keepNear_ > 0;
  const int smallest = fixedPixels_ > 0 ? px : std::min(px, mark ? ReadablePixels : MinPixels);
  for (measure(px); size.width() > room.width() && px > smallest;) measure(--px);
  paintedRoom_ = room;
  paintedRect_ = rect;
  paintedOver_ = false;
  // The point scrolled out of its rectangle: its text goes with it.
  if (!rect.adjusted(-1, -1, 1, 1).contains(at)) {
    paintedBox_ = QRectF();
    return;
  }
  // Where the box goes at the size measured last; none: left out.
  bool over = false;
  auto place = [&]() -> std::optional<QRectF> {
    const QRectF natural(BoxAt(at, size, positionAlignment()), size);
    // A box kept whole is pushed inside rather than turned: the room beside it stays one
    // piece for the texts of its rows.
    const QRectF turned(BoxAt(at, size, Mirrored(positionAlignment())), size);
    const QRectF inside = PlaceInside(natural, neverCovered_ ? natural : turned, room);
    if (keepNear_ <= 0) return OffEarlier(inside, room);
    if (!neverLeftOut_) return NearPlace(inside, room, natural.center().y(), NearPixels());
    // A mark stays on its level's own row: inside the row's band where it fits in it, else
    // centred on its level (at the room's edge, on the part of the row inside). A row off
    // it would read as the next level's.
    double centreY = natural.center().y();
    if (size.height() <= room.height())
      centreY = std::clamp(centreY, room.top() + size.height() / 2, room.bottom() - size.height() / 2);
    const double bound = std::max(0.0, NearPixels() - size.height() / 2);
    if (const std::optional<QRectF> free = NearPlace(inside, room, centreY, bound)) return free;
    // No room beside what stands on its row: a smaller size there, before covering it.
    if (px > smallest) return std::nullopt;
    const std::optional<QRectF> least = LeastOver(inside, room, centreY, bound);
    const std::vector<QRectF> taken = Taken();
    over = least && std::any_of(taken.begin(), taken.end(), [&](const QRectF& t) { return t.intersects(*least); });
    return least;
  };
  std::optional<QRectF> placed = place();
  while (!placed && mark && px > smallest) {
    measure(--px);
    placed = place();
  }
  // Its row's room is a box kept whole: the beginning of the mark where the rest leaves room,
  // never longer than the room holds (a long note costs a few tries, not one a character);
  // "…" is as wide as a letter or two: where it leaves no room, the first letters alone.
  std::vector<QString> forms;
  if (!placed && mark) {
    const QString whole = text();
    forms.push_back(whole);
    const int fits = static_cast<int>(
        QFontMetricsF(font).elidedText(whole, Qt::ElideRight, room.width() - pad.left() - pad.right()).size() - 1);
    for (int n = std::min(static_cast<int>(whole.size()) - 1, fits); n >= ShortestPart; --n)
      if (!whole.at(n - 1).isHighSurrogate()) forms.push_back(whole.left(n) + QChar(0x2026));
    const int first =
        whole.size() > ShortestPart && whole.at(ShortestPart - 1).isHighSurrogate() ? ShortestPart + 1 : ShortestPart;
    if (whole.size() > first) forms.push_back(whole.left(first));
    for (std::size_t i = 1; i < forms.size() && !placed; ++i) {
      shown = forms[i];
      measure(px);
      placed = place();
    }
  }
  // Not even its first letters beside a box kept whole: just off that box, where its level's
  // row leads; whole, or as much of it as the room holds, a leader to its row.
  const bool besideItsRow = !placed;
  for (std::size_t i = 0; i < forms.size() && !placed; ++i) {
    shown = forms[i];
    measure(px);
    if (size.width() > room.width() && i + 1 < forms.size()) continue;
    const QRectF natural(BoxAt(at, size, positionAlignment()), size);
    const QRectF inside = PlaceInside(natural, QRectF(BoxAt(at, size, Mirrored(positionAlignment())), size), room);
    placed = OffKept(inside, room, natural.center().y());
    const std::vector<QRectF> taken = Taken();
    over = placed && std::any_of(taken.begin(), taken.end(), [&](const QRectF& t) { return t.intersects(*placed); });
  }
  if (!placed) shown = text();
  painter->setFont(font);
  paintedFont_ = font;
  paintedOver_ = over;
  paintedText_ = shown;
  if (!placed) {
    paintedBox_ = QRectF();  // no room beside its own level: the axis gives the price
    return;
  }
  QRectF box = *placed;
  QRectF inner = box.adjusted(pad.left(), pad.top(), -pad.right(), -pad.bottom());
  // A mark of its level with no room beside it: on the box's own ground, left of its text.
  if (const std::optional<TGround> ground = GroundForGuest(box, room, font)) {
    box = ground->Box;
    inner = ground->Own;
    font = ground->OwnFont;
    painter->setFont(font);
    paintedFont_ = font;
    guestBox_ = ground->Guest;
    guestFont_ = ground->GuestFont;
  }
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
  painter->drawText(inner, Qt::TextDontClip | textAlignment(), shown);
  paintedLeader_ = besideItsRow && placed ? Leader(box, at, room) : QLineF();
  if (!paintedLeader_.isNull()) painter->drawLine(paintedLeader_);
}

QLineF TFittedText::Leader(const QRectF& box, QPointF level, const QRectF& room) const {
  // From the mark's nearer edge to its level's row, beside the box kept whole rather than
  // through it.
  double x = level.x();
  for (const QRectF& k : Taken(true))
    if (k.top() <= level.y() && k.bottom() >= level.y() && x >= k.left() && x <= k.right())
      x = k.left() - 1 >= room.left() ? k.left() - 1 : k.right() + 1;
  x = std::clamp(x, std::max(room.left(), box.left()), std::min(room.right(), box.right()));
  const double y = level.y() < box.top() ? box.top() : box.bottom();
  const QRectF line = QRectF(QPointF(x, y), QPointF(x, level.y())).normalized().adjusted(-1, 0, 1, 0);
  for (const QRectF& k : Taken(true))
    if (k.intersects(line)) return QLineF();  // no way to its row but through the box
  return QLineF(QPointF(x, y), QPointF(x, level.y()));
}

std::vector<QRectF> TFittedText::Taken(bool keptOnly) const {
  std::vector<QRectF> taken;
  for (const TFittedText* e = earlier_.data(); e && taken.size() < MaxGroup; e = e->earlier_.data()) {
    if (!e->visible() || e->paintedRect_ != paintedRect_ || e->paintedBox_.isEmpty()) continue;
    if (!e->neverCovered_) {
      if (!keptOnly) taken.push_back(e->paintedBox_);
      continue;
    }
    // Its frame's right and bottom lines are painted on the pixels past its box, and a
    // text's smoothed edge or a ground's whole pixels reach into the next pixel: two pixels
    // clear all round.
    const double frame = e->mainPen().style() == Qt::NoPen ? 0 : std::max(1.0, e->mainPen().widthF());
    taken.push_back(e->paintedBox_.adjusted(-2, -2, 2 + frame, 2 + frame));
  }
  return taken;
}

QRectF TFittedText::OffEarlier(const QRectF& box, const QRectF& room) const {
  const std::vector<QRectF> taken = Taken();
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
  std::vector<QRectF> taken = Taken();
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

std::optional<QRectF> TFittedText::LeastOver(const QRectF& box, const QRectF& room, double centreY,
                                             double bound) const {
  const std::vector<QRectF> taken = Taken();
  const std::vector<QRectF> kept = Taken(true);
  // Beside each earlier box, at either end of the room, or where it stands; each pushed
  // inside (a box wider than the room keeps the left edge PlaceInside gave it).
  std::vector<double> lefts = {box.left(), room.left(), room.right() - box.width()};
  for (const QRectF& t : taken) {
    lefts.push_back(t.right() + 1);
    lefts.push_back(t.left() - 1 - box.width());
  }
  const double lowest = room.left(), highest = std::max(room.left(), room.right() - box.width());
  double bestCover = std::numeric_limits<double>::max(), bestShift = 0;
  std::optional<QRectF> best;
  // Its own row, either end of the band, or just clear of a box kept whole.
  const QRectF centred = box.translated(0, centreY - box.center().y());
  std::vector<double> shifts = {0.0, -bound, bound};
  for (const QRectF& k : kept)
    for (const double dy : {k.top() - centred.bottom(), k.bottom() - centred.top()})
      if (std::abs(dy) <= bound) shifts.push_back(dy);
  for (const double dy : shifts) {
    QRectF row = centred.translated(0, dy);
    if (dy != 0 && (row.top() < room.top() || row.bottom() > room.bottom())) continue;
    for (const double left : lefts) {
      QRectF b = row;
      if (box.width() <= room.width()) b.moveLeft(std::clamp(left, lowest, highest));
      if (std::any_of(kept.begin(), kept.end(), [&](const QRectF& k) { return k.intersects(b); })) continue;
      double cover = 0;
      for (const QRectF& t : taken) {
        const QRectF both = t.intersected(b);
        cover += both.width() * both.height();
      }
      const double shift = std::abs(b.left() - box.left()) + std::abs(dy);
      if (cover < bestCover - 0.5 || (std::abs(cover - bestCover) <= 0.5 && shift < bestShift)) {
        bestCover = cover;
        bestShift = shift;
        best = b;
      }
    }
  }
  return best;
}

std::optional<QRectF> TFittedText::OffKept(const QRectF& box, const QRectF& room, double centreY) const {
  const QRectF row = box.translated(0, centreY - box.center().y());
  for (const QRectF& k : Taken(true)) {
    if (k.bottom() <= row.top() || k.top() >= row.bottom()) continue;
    const bool above = row.center().y() < k.center().y();
    for (const bool up : {above, !above}) {
      const QRectF off = row.translated(0, up ? k.top() - row.bottom() : k.bottom() - row.top());
      if (off.top() < room.top() || off.bottom() > room.bottom()) continue;
      if (const std::optional<QRectF> free = NearPlace(off, room, off.center().y(), 0)) return free;
      if (const std::optional<QRectF> least = LeastOver(off, room, off.center().y(), 0)) return least;
    }
  }
  return std::nullopt;
}

int TFittedText::PixelsToFit() const {
  QFont font = mainFont();
  const QMargins pad = padding();
  const double room = Room().width();
  int px = QFontInfo(font).pixelSize();
  for (; px > MinPixels; --px) {
    font.setPixelSize(px);
    const QRectF r = QFontMetricsF(font).boundingRect(QRectF(), Qt::TextDontClip | textAlignment(), text());
    if (r.width() + pad.left() + pad.right() <= room) break;
  }
  return px;
}

double TFittedText::selectTest(const QPointF& pos, bool onlySelectable, QVariant*) const {
  if (onlySelectable && !mSelectable) return -1;
  if (paintedBox_.isEmpty()) return -1;
  return paintedBox_.contains(pos) ? mParentPlot->selectionTolerance() * 0.99 : -1;
}

}  // namespace qv
