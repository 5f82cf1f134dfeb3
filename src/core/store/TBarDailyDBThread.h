/*
 * Start builds a daily reader on the GUI thread and launches it on a reader thread; its rows reach
 * the receiver in batches, then one done or one error.
 */
#pragma once
// Reads stored daily bars of two trading sessions (table barreD).

#include "store/TDBReaderThread.h"

namespace qv {

class TBarDailyDBThread : public TDBReaderThread {
 public:
  static ReaderHandle Start(const db::ConnectionSettings& settings, const HistoryRequest& request,
                            HRealtimeDispatcher& receiver, QObject& receiverObject);
  TBarDailyDBThread(const db::ConnectionSettings& settings, const HistoryRequest& request);

 protected:
  void MapColumns(const db::Result& result) override;
  void ReadRow(const db::Result& result, TBlockRT& row) const override;

 private:
  // Column positions, -1 until MapColumns runs for a result.
  int cod_ = -1, op_ = -1, hi_ = -1, lo_ = -1, cl_ = -1, op2_ = -1, cl2_ = -1, hi2_ = -1, lo2_ = -1;
  int data_ = -1, volume_ = -1, vwap_ = -1;
};

}  // namespace qv
