#pragma once
// A line over an array that someone else owns (an engine's point array), read in place:
// point i is (i, values[i]) for i < Count(). Nothing is copied, so a full redraw of a
// million points costs what the visible window costs. Optional colours per point
// (0x00BBGGRR, the colour of the segment that ends at the point), or one colour.
//
// The owner of the array tells the line how many points it shows (SetCount) and must
// keep the array alive, or point the line elsewhere first (SetValues).

#include <qcustomplot.h>

#include <cstdint>
#include <variant>
#include <vector>

#include "TChart.h"

namespace qv {

class TArrayLine : public QCPAbstractPlottable, public TKitPlottable {
  Q_OBJECT

 public:
  using Values = std::variant<std::monostate, const std::vector<double>*, const std::vector<std::int64_t>*>;

  TArrayLine(QCPAxis* keyAxis, QCPAxis* valueAxis);

  void SetValues(Values values) { values_ = values; }
  // Per-point colours; null: the pen's colour for every point.
  void SetColours(const std::vector<std::uint32_t>* colours) { colours_ = colours; }
  const std::vector<std::uint32_t>* Colours() const { return colours_; }
  // All points in the pen's colour even where colours are set.
  void SetSingleColour(bool on) { singleColour_ = on; }
  bool SingleColour() const { return singleColour_; }
  // Volume bars: a vertical stroke from 0 to each point's value instead of a line.
  void SetImpulses(bool on) { impulses_ = on; }

  // Points shown: [First(), Count()). Count is clamped to the array's size when drawn.
  void SetCount(int count) { count_ = count; }
  void SetFirst(int first) { first_ = first; }
  int Count() const;
  int First() const { return first_; }
  // Values in the array (whatever Count() shows).
  int ArraySize() const { return Size(); }
  // The value of point i (0 outside the array).
  double Value(int i) const;
  // Lowest and highest value of points from..to (within the array); false when none.
  bool MinMax(int from, int to, double& lo, double& hi) const;
  // The colour point i is drawn in (0x00BBGGRR).
  std::uint32_t ColourAt(int i) const;

  void ClearData() override { count_ = 0; first_ = 0; }
  bool PointColoursWin() const override { return colours_ && !singleColour_; }

  // QCPAbstractPlottable
  double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
  QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
  QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                         const QCPRange& inKeyRange = QCPRange()) const override;

 protected:
  void draw(QCPPainter* painter) override;
  void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

 private:
  template <class T>
  void DrawArray(QCPPainter* painter, const std::vector<T>& v, int from, int to);
  int Size() const;

  Values values_;
  const std::vector<std::uint32_t>* colours_ = nullptr;
  bool singleColour_ = false;
  bool impulses_ = false;
  int count_ = 0;
  int first_ = 0;
};

// A QColor of a 0x00BBGGRR value.
inline QColor BgrColour(std::uint32_t c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c >> 16 & 0xFF));
}
// The 0x00BBGGRR value of a QColor (its alpha dropped).
inline std::uint32_t BgrValue(const QColor& c) {
  return static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
         static_cast<std::uint32_t>(c.blue()) << 16;
}

}  // namespace qv
