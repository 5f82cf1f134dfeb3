/*
 * Start builds a bar reader on the GUI thread and launches it on a reader thread; the result's
 * column positions are kept between MapColumns and ReadRow.
 */
#pragma once
// Reads stored constant-volume bars (tables barrett, barreA, barreB).

#include "store/TDBReaderThread.h"

namespace qv {

class TBarDBThread : public TDBReaderThread {
 public:
  static ReaderHandle Start(const db::ConnectionSettings& settings, const HistoryRequest& request,
                            HRealtimeDispatcher& receiver, QObject& receiverObject);
  TBarDBThread(const db::ConnectionSettings& settings, const HistoryRequest& request);

 protected:
  void MapColumns(const db::Result& result) override;
  void ReadRow(const db::Result& result, TBlockRT& row) const override;

 private:
  // Result column positions, -1 until MapColumns sets them for the current result.
  int cod_ = -1, op_ = -1, hi_ = -1, lo_ = -1, cl_ = -1, data_ = -1, vsi_ = -1;
};

}  // namespace qv
