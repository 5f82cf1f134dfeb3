#pragma once
// Axis labels in the picture "#,##0.######": thousands grouped with ",", up to six
// decimals after ".", no trailing zeros. The same text on every system locale. Ticks lie
// on multiples of the last decimal shown, so that no two ticks read the same (whole
// volumes: 0 1 2, never 0 0 1 1).

#include <qcustomplot.h>

#include <QFont>
#include <QFontMetrics>
#include <QPointer>

#include <optional>
#include <string>

namespace qv {

class TNumberTicker : public QCPAxisTicker {
 public:
  explicit TNumberTicker(int maxDecimals = 6) : maxDecimals_(maxDecimals) {}
  static QString Format(double value, int maxDecimals = 6);
  // The labels of axis never run together: the step grows until the widest label, as its
  // font measures it, and a gap fit between two ticks of the axis's length in pixels.
  void KeepApart(QCPAxis* axis) { axis_ = axis; }

 protected:
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;
  double getTickStep(const QCPRange& range) override;
  // step, doubled as often as the labels need to stand apart.
  double Apart(const QCPRange& range, double step) const;

 private:
  // The metrics of the labels' font, kept between replots.
  const QFontMetrics& Metrics(const QFont& font) const;

  int maxDecimals_;
  QPointer<QCPAxis> axis_;
  mutable QFont metricsFont_;
  mutable std::optional<QFontMetrics> metrics_;
  mutable int lineHeight_ = 0;
};

// Price labels on multiples of the instrument's tick.
class TTickSizeTicker : public TNumberTicker {
 public:
  explicit TTickSizeTicker(double tick) : TNumberTicker(4), tick_(tick) {}

 protected:
  double getTickStep(const QCPRange& range) override;

 private:
  double tick_;
};

// Text labels at given keys (QCPAxisTickerText) that never run together: a label closer to
// the one kept before it than that one's half width, its own and a gap (or than a line's
// height, stacked) is left out until the axis is long enough.
class TApartTextTicker : public QCPAxisTickerText {
 public:
  void KeepApart(QCPAxis* axis) { axis_ = axis; }

 protected:
  QVector<double> createTickVector(double tickStep, const QCPRange& range) override;

 private:
  QPointer<QCPAxis> axis_;
};

}  // namespace qv
