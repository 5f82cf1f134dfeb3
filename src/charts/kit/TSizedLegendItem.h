#pragma once
// A plottable's legend entry that measures its text once per look. Every replot lays out
// the legend, shown or not, and a plain entry shapes its name again for that each time;
// the size depends only on the name, the font, the icon and the margins.

#include <qcustomplot.h>

namespace qv {

class TSizedLegendItem : public QCPPlottableLegendItem {
 public:
  TSizedLegendItem(QCPLegend* parent, QCPAbstractPlottable* plottable);
  QSize minimumOuterSizeHint() const override;
  // Texts measured so far (tests).
  int Measures() const { return measures_; }

  // Puts a sized entry in the place of every plain one of the legend, with its looks.
  static void Replace(QCPLegend& legend);

 private:
  struct TKey {
    QString Name;
    QFont Font;
    QSize Icon;
    int Padding = 0;
    QMargins Margins;
    bool operator==(const TKey&) const = default;
  };
  TKey KeyNow() const;

  mutable TKey key_;
  mutable QSize size_;
  mutable bool sized_ = false;
  mutable int measures_ = 0;
};

}  // namespace qv
