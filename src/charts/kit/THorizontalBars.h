#pragma once
// Bars that lie along a vertical key axis: a volume-at-price histogram, one bar per
// price level, its length the level's volume. The bars are as thick as the closest two
// levels are apart (a single level: one unit of the key axis), less a small gap.

#include <qcustomplot.h>

#include <vector>

namespace qv {

class THorizontalBars : public QCPBars {
  Q_OBJECT

 public:
  // keyAxis vertical (prices), valueAxis horizontal (volumes).
  THorizontalBars(QCPAxis* keyAxis, QCPAxis* valueAxis);

  // One bar per level; prices and volumes parallel.
  void SetLevels(const std::vector<double>& prices, const std::vector<double>& volumes);
  int LevelCount() const { return data()->size(); }

 protected:
  // All bars in one call: a profile has hundreds of levels, one polygon each is slow.
  void draw(QCPPainter* painter) override;
};

}  // namespace qv
