#pragma once
// A radar (spider) series: one point per dimension, the dimensions as spokes of a circle
// around the centre of the axis rect, the value of a point its distance from the centre
// on the value axis' range (lower bound at the centre, upper bound on the outer ring).
// The polygon is drawn as an outline in the pen's colour; the brush is not used.
//
// Several radar series share one circle: the first circled radar series of an axis rect
// draws the rings, spokes and dimension labels beneath every polygon, so no later
// series paints its grid over an earlier polygon. QCustomPlot's own polar axes are not
// used (still experimental in 2.1).

#include <qcustomplot.h>

#include <vector>

#include "TChart.h"

namespace qv {

class TRadarPlot : public QCPAbstractPlottable, public TKitPlottable {
  Q_OBJECT

 public:
  struct TPoint {
    double Value = 0;
    QString Label;
  };

  // keyAxis: the dimensions (its range is not used); valueAxis: the radial scale.
  TRadarPlot(QCPAxis* keyAxis, QCPAxis* valueAxis);

  void AddPoint(double value, const QString& label);
  const std::vector<TPoint>& Points() const { return points_; }
  void ClearData() override { points_.clear(); }
  void MapColors(const std::function<QColor(const QColor&)>& map) override;

  // The circle: rings every RingStep from the centre, spokes, dimension labels.
  void SetCircled(bool on) { circled_ = on; }
  bool Circled() const { return circled_; }
  void SetRingStep(double step) { ringStep_ = step; }
  double RingStep() const { return ringStep_; }
  void SetCirclePen(const QPen& pen) { circlePen_ = pen; }
  // Ring values written along the first spoke, in this colour.
  void SetCircleLabels(bool on) { circleLabels_ = on; }
  bool CircleLabels() const { return circleLabels_; }
  void SetLabelColor(const QColor& c) { labelColor_ = c; }
  // The dimension names at the spokes' ends; empty: the labels of the points.
  void SetDimensionLabels(const QStringList& labels) { dimensions_ = labels; }
  // Each point drawn as a filled square of this many pixels; 0: none.
  void SetPointSize(int px) { pointSize_ = px; }
  int PointSize() const { return pointSize_; }

  // Geometry in pixels, for the drawing and for tests. The circle leaves room for the
  // dimension labels at its spokes' ends: a narrow rectangle takes a smaller one.
  int DimensionCount() const;
  QPointF Centre() const;
  double Radius() const;
  QPointF PixelOf(int dimension, double value) const;
  // Where the dimension's label is painted; empty without a label.
  QRectF LabelBox(int dimension) const;
  // The ring values beside the first spoke, where they are painted (when asked for): the
  // rings whose value covers no other text.
  struct TRingLabel {
    QString Text;
    QRectF Box;
  };
  std::vector<TRingLabel> RingLabels() const;

  // QCPAbstractPlottable
  double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
  QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
  QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                         const QCPRange& inKeyRange = QCPRange()) const override;

 protected:
  void draw(QCPPainter* painter) override;
  void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

 private:
  bool DrawsGrid() const;
  void DrawGrid(QCPPainter* painter) const;
  QString DimensionLabel(int dimension) const;
  // The spoke's angle, counter-clockwise from the right.
  double Angle(int dimension) const;
  QFont LabelFont() const;
  // The label's box for a circle of this radius.
  QRectF LabelBox(int dimension, const QString& text, const QFontMetricsF& fm, double radius) const;

  std::vector<TPoint> points_;
  bool circled_ = true;
  double ringStep_ = 10;
  QPen circlePen_{Qt::white};
  bool circleLabels_ = false;
  QColor labelColor_{Qt::white};
  QStringList dimensions_;
  int pointSize_ = 0;
};

}  // namespace qv
