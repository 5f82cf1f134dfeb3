#pragma once
// Reads stored ticks and quotes (table REALTIME).

#include "store/TDBReaderThread.h"

namespace qv {

class TLinDBThread : public TDBReaderThread {
 public:
  static ReaderHandle Start(const db::ConnectionSettings& settings, const HistoryRequest& request,
                            HRealtimeDispatcher& receiver, QObject& receiverObject);
  TLinDBThread(const db::ConnectionSettings& settings, const HistoryRequest& request);

 protected:
  void MapColumns(const db::Result& result) override;
  void ReadRow(const db::Result& result, TBlockRT& row) const override;

 private:
  int tipo_ = -1, volume_ = -1, data_ = -1, prezzo_ = -1;
};

}  // namespace qv
