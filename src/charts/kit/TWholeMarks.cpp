#include "TWholeMarks.h"

#include <cmath>

namespace qv {

TWholeMarks::TWholeMarks(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {
  setLineStyle(QCPGraph::lsNone);
}

QRect TWholeMarks::clipRect() const {
  const int half = static_cast<int>(std::ceil(scatterStyle().size() / 2 + pen().widthF())) + 1;
  return QCPGraph::clipRect().adjusted(-half, -half, half, half);
}

}  // namespace qv
