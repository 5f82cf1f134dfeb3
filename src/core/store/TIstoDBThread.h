#pragma once
// Reads stored volume-at-price rows (table ISTO) and sends only those of the last N days,
// weeks or months of the chart's kind, trimming while the result streams.

#include <optional>

#include "store/HistoryPeriods.h"
#include "store/TDBReaderThread.h"

namespace qv {

class TIstoDBThread : public TDBReaderThread {
 public:
  static ReaderHandle Start(const db::ConnectionSettings& settings, const IstoRequest& request,
                            HRealtimeDispatcher& receiver, QObject& receiverObject);
  TIstoDBThread(const db::ConnectionSettings& settings, const IstoRequest& request);

 protected:
  void MapColumns(const db::Result& result) override;
  void ReadRow(const db::Result& result, TBlockRT& row) const override;
  void BeginAttempt() override;
  bool TakeRow(const TBlockRT& row, ReaderChannel& channel) override;
  bool Finish(ReaderChannel& channel) override;
  std::string TimeoutText() const override { return "Timeout lettura tabella istogrammi"; }

 private:
  IstoRequest request_;
  PeriodPlan plan_;
  std::optional<PeriodWindow> window_;
  int prezzo_ = -1, data_ = -1, volume_ = -1, op1_ = -1, op2_ = -1, cl1_ = -1, cl2_ = -1;
};

}  // namespace qv
