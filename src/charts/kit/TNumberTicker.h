#pragma once
// Axis labels in the picture "#,##0.######": thousands grouped with ",", up to six
// decimals after ".", no trailing zeros. The same text on every system locale. Ticks lie
// on multiples of the last decimal shown, so that no two ticks read the same (whole
// volumes: 0 1 2, never 0 0 1 1).

#include <qcustomplot.h>

#include <string>

namespace qv {

class TNumberTicker : public QCPAxisTicker {
 public:
  explicit TNumberTicker(int maxDecimals = 6) : maxDecimals_(maxDecimals) {}
  static QString Format(double value, int maxDecimals = 6);

 protected:
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;
  double getTickStep(const QCPRange& range) override;

 private:
  int maxDecimals_;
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

}  // namespace qv
