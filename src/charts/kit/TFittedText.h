#pragma once
// A text item that never shows cut: at every paint it measures its text and keeps the
// box inside the rectangle it is clipped to. A box that would cross the rectangle's edge
// goes to the other side of its point (a label at a bar's end comes back over the bar),
// else it is pushed inside; a text wider than the rectangle takes a smaller size, and one
// wider still at the smallest size is drawn whole from the rectangle's left edge rather
// than cut. Texts of a group keep off each other; a text bound to its level never wanders
// to another one (KeepNear).

#include <qcustomplot.h>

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
  // room; with no room even at the smallest it is painted over them on its own
  // background, where it covers least.
  void NeverLeftOut() { neverLeftOut_ = true; }
  // Painted before the other items of its layer, so it is the first of its group to take
  // its place (the later ones keep off it).
  void PaintFirst() { moveToLayer(layer(), true); }

  // The box and the rectangle of the last paint, in the chart's pixels (tests, hit tests).
  QRectF PaintedBox() const { return paintedBox_; }
  QRectF PaintedRoom() const { return paintedRoom_; }
  // The text's own width as the last paint measured it, and the font it was painted in
  // (smaller than the item's own when its rectangle is narrow).
  double PaintedTextWidth() const { return paintedTextWidth_; }
  QFont PaintedFont() const { return paintedFont_; }
  // The last paint found no free place and drew it over the texts there (NeverLeftOut).
  bool PaintedOver() const { return paintedOver_; }

  double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;

 protected:
  void draw(QCPPainter* painter) override;

 private:
  // The boxes the group's earlier texts painted in room.
  std::vector<QRectF> Taken(const QRectF& room) const;
  // box moved off the group's earlier boxes, inside room, when a free row is there.
  QRectF OffEarlier(const QRectF& box, const QRectF& room) const;
  // box off the group's earlier boxes, inside room, its middle within bound pixels of
  // centreY; none when there is no such place.
  std::optional<QRectF> NearPlace(const QRectF& box, const QRectF& room, double centreY, double bound) const;
  // box on its own row (its middle within bound pixels of centreY), inside room, where it
  // covers the least of the group's earlier boxes.
  QRectF LeastOver(const QRectF& box, const QRectF& room, double centreY, double bound) const;
  // KeepNear's range in pixels at the point.
  double NearPixels() const;

  static constexpr std::size_t MaxGroup = 200;
  static constexpr int MinPixels = 7;

  QPointer<TFittedText> earlier_;
  double keepNear_ = 0;
  bool neverLeftOut_ = false;
  bool paintedOver_ = false;
  QRectF paintedBox_, paintedRoom_;
  double paintedTextWidth_ = 0;
  QFont paintedFont_;
};

}  // namespace qv
