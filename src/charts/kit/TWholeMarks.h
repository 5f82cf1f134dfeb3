#pragma once
// A graph of point marks (no line) whose marks show whole at the edges of their axis rect:
// a mark on the rect's edge (a profile's longest level, the range's end) is not cut in
// half, it is clipped to the rect widened by half the mark.

#include <qcustomplot.h>

namespace qv {

class TWholeMarks : public QCPGraph {
  Q_OBJECT

 public:
  TWholeMarks(QCPAxis* keyAxis, QCPAxis* valueAxis);

 protected:
  QRect clipRect() const override;
};

}  // namespace qv
