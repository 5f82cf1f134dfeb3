#pragma once
// Reads the newest stored time of a code in a table, as one row whose Time is that time
// (0 when there is none or it is no market date): a frame that fills its controls from
// it asks off the GUI thread.

#include "store/TDBReaderThread.h"

namespace qv {

class TNewestDBThread : public TDBReaderThread {
 public:
  static ReaderHandle Start(const db::ConnectionSettings& settings, HistoryTable table, const std::string& code,
                            HRealtimeDispatcher& receiver, QObject& receiverObject);
  TNewestDBThread(const db::ConnectionSettings& settings, HistoryTable table, const std::string& code);

 protected:
  void MapColumns(const db::Result& result) override;
  void ReadRow(const db::Result& result, TBlockRT& row) const override;

 private:
  int newest_ = -1;
};

}  // namespace qv
