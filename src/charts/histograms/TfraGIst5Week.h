#pragma once
// The five-week profile chart: one column per ISO week with stored rows, the newest
// completed with today's trades when the range ends today. No session marks, no
// candles; a position mark per week at its last price.

#include "TfraGIstBase.h"

namespace qv {

class TfraGIst5Week : public TfraGIstBase {
  Q_OBJECT

 public:
  explicit TfraGIst5Week(QWidget* owner, GStyle style, const TFrameContext& context);

  std::vector<QCPGraph*> PosSeries;  // "Pos1Giorno".."Pos5Giorno", inactive

  void ApplyViewSettings() override;
  void FitVolumeAxis() override;
  void SaveSettings() override;

 protected:
  int HistoryDaysBack() const override { return 100; }
  HistoryFilter StoredRowFilter() const override { return HistoryFilter::NoMarkers; }
  void AddStoredRow(const TBlockRT& row) override;
  void AddTickRow(const TBlockRT& row) override;
  void AddLiveTrade(const TBlockRT& row) override;
  bool SamePeriod(DateTime slotDate, DateTime time) const override;
  bool DrawsSessionMarks() const override { return false; }
  void DrawColumnExtras(int c, const TArrIstOggiIeri& slot) override;
};

}  // namespace qv
