#pragma once
// Horizontal bars of a volume-at-price profile, drawn straight from the owner's level
// arrays (no copy): one bar per level at its price on the key (vertical) axis, as long
// as its volume on the value (horizontal) axis. Each bar is coloured by where its level
// lies: the point of control, inside the value area, or outside it.

#include <qcustomplot.h>

#include <vector>

#include "TChart.h"

namespace qv {

class TProfileBars : public QCPAbstractPlottable, public TKitPlottable {
  Q_OBJECT

 public:
  // priceAxis vertical, volumeAxis horizontal.
  TProfileBars(QCPAxis* priceAxis, QCPAxis* volumeAxis);

  // The level arrays (ascending prices, volumes alongside). They are read at every paint,
  // so they must outlive the binding: bind again, or ClearData, before they go.
  void SetLevels(const std::vector<double>* prices, const std::vector<double>* volumes);
  // Level indexes of the point of control and of the value area's ends.
  void SetBands(int poc, int valueAreaLow, int valueAreaHigh);
  void SetColors(QColor poc, QColor valueArea, QColor outside);
  // Thickness of a bar in percent of the space one level has on the price axis.
  void SetBarWidthPercent(int percent) { widthPercent_ = percent; }

  int LevelCount() const;
  double Price(int level) const { return (*prices_)[static_cast<std::size_t>(level)]; }
  double Volume(int level) const { return (*volumes_)[static_cast<std::size_t>(level)]; }
  QColor LevelColor(int level) const;

  void ClearData() override;
  // The editor's colour is that of the levels outside the value area, the most of them.
  std::optional<QColor> OwnColour() const override { return outsideColor_; }
  void SetOwnColour(const QColor& c) override { outsideColor_ = c; }
  bool FollowsPenWidth() const override { return false; }

  double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
  QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
  QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                         const QCPRange& inKeyRange = QCPRange()) const override;

 protected:
  void draw(QCPPainter* painter) override;
  void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

 private:
  const std::vector<double>* prices_ = nullptr;
  const std::vector<double>* volumes_ = nullptr;
  int poc_ = -1, vaLow_ = 0, vaHigh_ = -1;
  QColor pocColor_ = Qt::red, vaColor_ = Qt::darkGreen, outsideColor_ = Qt::blue;
  int widthPercent_ = 25;
};

}  // namespace qv
