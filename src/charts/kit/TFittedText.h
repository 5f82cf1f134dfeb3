#pragma once
// A text item that never shows cut: at every paint it measures its text and keeps the
// box inside the rectangle it is clipped to. A box that would cross the rectangle's edge
// goes to the other side of its point (a label at a bar's end comes back over the bar),
// else it is pushed inside; a text wider than the rectangle takes a smaller size, and one
// wider still at the smallest size is drawn whole from the rectangle's left edge rather
// than cut. Texts of a group keep off each other; a text bound to its level never wanders
// to another one (KeepNear); nothing of a group covers a text kept whole (NeverCovered).

#include <qcustomplot.h>

#include <QLineF>
#include <QPointer>
#include <QRectF>

#include <cstddef>
#include <optional>
#include <vector>

namespace qv {

// Where a box goes inside room: preferred when it fits, else other when that fits, else
// preferred pushed inside (its left and top edges win when it is larger than room).
QRectF PlaceInside(const QRectF& preferred, const QRectF& other, const QRectF& room);

class TFittedText : public QCPItemText {
  Q_OBJECT

 public:
  // The smallest size of a mark: smaller text reads as grey specks.
  static constexpr int ReadablePixels = 9;
  // The fewest characters a shortened mark keeps: fewer read as no word.
  static constexpr int ShortestPart = 3;

  explicit TFittedText(QCustomPlot* plot);

  // Texts of one group (made in the order they paint) stay off each other: this one moves
  // a row down or up from where the earlier texts of the group were painted.
  void FollowAfter(TFittedText* earlier) { earlier_ = earlier; }
  // The text belongs beside its point's value (a price level): its box stays within
  // halfRange (in the value axis' coordinates, the axis being vertical) of where its
  // alignment puts it. Off the group's earlier boxes it moves only that far, else
  // sideways beside them; with no such place it is left out. 0: no bound.
  void KeepNear(double halfRange) { keepNear_ = halfRange; }
  // A mark (a level's note, not its price, which the axis gives too) is never left out and
  // never leaves its level's row: inside the row (centred on its level when taller than
  // the row), beside the earlier boxes there, at a smaller size when its own leaves no
  // room, never under ReadablePixels; with no room at that size it is painted over them
  // on its own background, where it covers least (on either side of a box or over it).
  // Over a box NeverCovered never: a mark with no other place on its row shows the
  // beginning of its text ("Pivo…", ShortestPart characters at least, without the "…"
  // where that leaves no room), else stands just off that box, on its level's side where
  // there is room (else the other side), whole or as much of it as the room holds, a
  // leader from it to its row.
  void NeverLeftOut() { neverLeftOut_ = true; }
  // Nothing of its group painted after it covers any part of it, its frame's lines included
  // (a last price: the number its column exists to show). Past its rectangle's edge it is
  // pushed inside, not turned to the other side of its point.
  void NeverCovered() { neverCovered_ = true; }
  // Painted before the other items of its layer, so it is the first of its group to take
  // its place (the later ones keep off it).
  void PaintFirst() { moveToLayer(layer(), true); }
  // This box (a last price, painted first) holds mark, a note of a level on whose rows the
  // box stands, on its ground where the mark has no room beside it at ReadablePixels: the
  // box widens on its left (the mark at ReadablePixels, the box's text smaller where the
  // room needs it, never under ReadablePixels) and the mark stands there on its own level,
  // nothing of either covered.
  // A room too narrow even so leaves the mark to a place of its own (over the box only
  // when the box is not NeverCovered). nullptr: none.
  void ShareGround(TFittedText* mark);
  // Its own text painted at px pixels, whatever its rectangle's width (texts read side by
  // side, as the last prices of several columns, are one size); a guest on its ground then
  // never makes it smaller. 0: its font's own size, smaller where the rectangle needs it.
  void FixPixels(int px) { fixedPixels_ = px; }
  // The largest size, its font's own at most and MinPixels at least, at which its whole text
  // fits its rectangle as laid out now.
  int PixelsToFit() const;

  // The box and the room it was kept in at the last paint, in the chart's pixels (tests,
  // hit tests): the rectangle less the ticks reaching into it and a frame's own lines.
  QRectF PaintedBox() const { return paintedBox_; }
  QRectF PaintedRoom() const { return paintedRoom_; }
  // The text's own width as the last paint measured it, and the font it was painted in
  // (smaller than the item's own when its rectangle is narrow).
  double PaintedTextWidth() const { return paintedTextWidth_; }
  QFont PaintedFont() const { return paintedFont_; }
  // The last paint found no free place and drew it over the texts there (NeverLeftOut).
  bool PaintedOver() const { return paintedOver_; }
  // The text the last paint showed: the beginning of a mark's where it had no room for the
  // whole (NeverLeftOut); as set otherwise.
  QString PaintedText() const { return paintedText_; }
  // The line the last paint drew from a mark moved off its row to that row; null: none.
  QLineF PaintedLeader() const { return paintedLeader_; }

  double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;

 protected:
  void draw(QCPPainter* painter) override;

 private:
  // The boxes the group's earlier texts painted in its rectangle; keptOnly: those of the
  // texts NeverCovered, with their frames' lines.
  std::vector<QRectF> Taken(bool keptOnly = false) const;
  // box moved off the group's earlier boxes, inside room, when a free row is there.
  QRectF OffEarlier(const QRectF& box, const QRectF& room) const;
  // box off the group's earlier boxes, inside room, its middle within bound pixels of
  // centreY; none when there is no such place.
  std::optional<QRectF> NearPlace(const QRectF& box, const QRectF& room, double centreY, double bound) const;
  // box on its own row (its middle within bound pixels of centreY), inside room, where it
  // covers the least of the group's earlier boxes and none kept whole; none without such a
  // place.
  std::optional<QRectF> LeastOver(const QRectF& box, const QRectF& room, double centreY, double bound) const;
  // box, whose row (centred on centreY) crosses a box kept whole, just above or below that
  // box (its level's side first), off the earlier boxes where there is room there, else
  // where it covers least of them; none when neither side has a row inside room.
  std::optional<QRectF> OffKept(const QRectF& box, const QRectF& room, double centreY) const;
  // The leader from box, moved off its level's row, to the row at level.
  QLineF Leader(const QRectF& box, QPointF level, const QRectF& room) const;
  // KeepNear's range in pixels at the point.
  double NearPixels() const;
  // The rectangle the text is clipped to: its axis rectangle, or the whole plot.
  QRectF ClipRect() const;
  // Where the box may stand, whole and uncut.
  QRectF Room() const;
  // The box widened for its guest: where its own text and the guest stand in it, and in
  // what fonts; none when the guest has room beside the box (own: the box's font now).
  struct TGround {
    QRectF Box, Own, Guest;
    QFont OwnFont, GuestFont;
  };
  std::optional<TGround> GroundForGuest(const QRectF& box, const QRectF& room, const QFont& own) const;
  // The guest's paint where its host left it room; false when it has none.
  bool DrawOnHostsGround(QCPPainter* painter);

  static constexpr std::size_t MaxGroup = 200;
  static constexpr int MinPixels = 7;

  QPointer<TFittedText> earlier_;
  QPointer<TFittedText> guest_, host_;
  QRectF guestBox_;  // where the last paint left the guest room; empty: none
  QFont guestFont_;
  double keepNear_ = 0;
  int fixedPixels_ = 0;
  bool neverLeftOut_ = false;
  bool neverCovered_ = false;
  bool paintedOver_ = false;
  QString paintedText_;
  QRectF paintedBox_, paintedRoom_;
  QLineF paintedLeader_;
  QRectF paintedRect_;  // the rectangle it is clipped to: the group's texts of one rectangle
  double paintedTextWidth_ = 0;
  QFont paintedFont_;
};

}  // namespace qv
