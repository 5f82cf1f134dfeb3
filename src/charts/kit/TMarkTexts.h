#pragma once
// Texts beside the points of a series (the chart component's "marks") that the user can
// drag away from their points. A text hangs at a pixel offset from its point, so it
// moves with the point when the axes change; a text dragged off its point is joined to
// it by a thin line in the text's colour.

#include <QPointF>
#include <QPointer>
#include <QString>

#include <vector>

#include "TDragMarksTool.h"

class QCPAxis;
class QCPAxisRect;
class QCPItemLine;
class QCPItemText;

namespace qv {

// The texts belong to their chart; this holds them weakly (a copy refers to the same
// texts), so one the chart removed is skipped.
class TMarkTexts : public TDraggableTexts {
 public:

  // The layer and the clipping of the texts added from now on: clipped to rect, or not
  // clipped when it is null. By default the chart's main layer and its main rect.
  void SetLayer(const QString& layer) { layer_ = layer; }
  void SetClip(QCPAxisRect* rect);

  // A text at the point (x, y) of the axes' chart, offset pixels away from it. The caller
  // styles the item it gets (font, colours, alignment, padding), not its position.
  QCPItemText* Add(QCPAxis* keyAxis, QCPAxis* valueAxis, double x, double y, const QString& text,
                   QPointF offset = {});
  // Removes every text from its chart.
  void Clear();
  int Count() const { return static_cast<int>(marks_.size()); }
  // Null once the chart removed the text.
  QCPItemText* Text(int i) const;
  // The point's plot coordinates, the text's offset from it in pixels.
  QPointF Point(int i) const;
  QPointF Offset(int i) const;
  // The point of mark i moves to another value (a live value); its text follows.
  void MovePoint(int i, double y);
  void SetVisible(bool on);
  bool Visible() const { return visible_; }

  int TextAt(const QPointF& pos) const override;
  void MoveText(int i, const QPointF& delta) override;

 private:
  struct TMark {
    QPointer<QCPItemLine> Link;  // from the point to the text; its start holds the point
    QPointer<QCPItemText> Text;
  };

  std::vector<TMark> marks_;
  bool visible_ = true;
  QString layer_;
  QPointer<QCPAxisRect> clip_;
  bool clipSet_ = false;
};

}  // namespace qv
