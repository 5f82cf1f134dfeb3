#pragma once
// A line series whose points may each take a colour of their own: the segment that ends
// at a coloured point is drawn over in that colour (a study's marks on a plain line).
// Colours go by position in the data, as the points were added in key order.

#include <qcustomplot.h>

#include <cstdint>
#include <vector>

#include "TChart.h"

namespace qv {

class TColouredLine : public QCPGraph, public TKitPlottable {
  Q_OBJECT

 public:
  static constexpr std::uint32_t NoColour = 0xFFFFFFFF;

  TColouredLine(QCPAxis* keyAxis, QCPAxis* valueAxis);

  int Count() const { return data()->size(); }
  // The value at a position of the data; the caller checks the position.
  double ValueAt(int position) const { return data()->at(position)->value; }
  double KeyAt(int position) const { return data()->at(position)->key; }
  // 0x00BBGGRR; positions outside the data are ignored.
  void SetPointColour(int position, std::uint32_t colour);
  // NoColour when the point has none.
  std::uint32_t PointColour(int position) const;

  // Points and colours.
  void ClearData() override;

 protected:
  void draw(QCPPainter* painter) override;

 private:
  std::vector<std::uint32_t> colours_;
};

}  // namespace qv
