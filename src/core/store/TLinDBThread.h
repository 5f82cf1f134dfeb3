#pragma once
// Reads stored ticks and quotes (table REALTIME), each trade through the one reading of
// stored trades (StoredTicks.h).

#include <optional>

#include "StoredTicks.h"
#include "store/StoredTickRows.h"
#include "store/TDBReaderThread.h"

namespace qv {

class TLinDBThread : public TDBReaderThread {
 public:
  static ReaderHandle Start(const db::ConnectionSettings& settings, const HistoryRequest& request,
                            HRealtimeDispatcher& receiver, QObject& receiverObject);
  TLinDBThread(const db::ConnectionSettings& settings, const HistoryRequest& request);

 protected:
  std::string SelectText(db::Connection& connection, const HistorySelect& select) override;
  void MapColumns(const db::Result& result) override;
  void ReadRow(const db::Result& result, TBlockRT& row) const override;
  void BeginAttempt() override;
  bool Keep(TBlockRT& row) override;

 private:
  HistoryRequest request_;
  Volume tradeBound_;
  std::optional<TTickColumns> columns_;
  TStoredTicks ticks_;
};

}  // namespace qv
