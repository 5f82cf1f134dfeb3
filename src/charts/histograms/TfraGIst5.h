#pragma once
// The five-day profile chart: the volume profiles of the last five trading days side by
// side, the newest growing with every live trade when the range ends today.

#include "TfraGIstBase.h"

namespace qv {

class TfraGIst5 : public TfraGIstBase {
  Q_OBJECT

 public:
  explicit TfraGIst5(QWidget* owner);

 protected:
  // The two-day chart: the same frame with two columns.
  TfraGIst5(QWidget* owner, int columns, std::vector<TColumnSpan> spans, std::vector<int> percent);

  void AddStoredRow(const TBlockRT& row) override;
  void AddTickRow(const TBlockRT& row) override;
  void AddLiveTrade(const TBlockRT& row) override;
  bool SamePeriod(DateTime slotDate, DateTime time) const override;
};

}  // namespace qv
