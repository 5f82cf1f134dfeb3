#pragma once
// One column of a profile chart: its bar series, its pixel band in the chart and the two
// widgets over the band.

class QLabel;
class QWidget;

namespace qv {

class TProfileBars;

struct TProfileColumn {
  TProfileBars* Series = nullptr;
  int X1 = 0;  // pixel bounds of the band in chart G
  int X2 = 0;
  QWidget* RangePanel = nullptr;
  QLabel* InfoLabel = nullptr;
};

}  // namespace qv
