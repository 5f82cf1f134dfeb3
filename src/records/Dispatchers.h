#pragma once
// The three interfaces that carry records to their consumers.

#include <span>
#include <string>

#include "MarketRecords.h"

namespace qv {

// Live data. The TBlockRT passed to DispatchData is the symbol's shared record:
// do not keep the reference beyond the call.
class IDispatcher {
 public:
  virtual ~IDispatcher() = default;
  virtual void DispatchData(TBlockRT& rec) = 0;
  virtual void DispatchBidAsk(TBlockBA rec) = 0;
  virtual void DispatchOfflineData(TBlockRT rec) = 0;
};

// History load. Always called on the receiver's (GUI) thread, in row order, then
// exactly one SendDataDone or SendDataError.
class HRealtimeDispatcher {
 public:
  virtual ~HRealtimeDispatcher() = default;
  virtual void SendData(const TBlockRT& row) = 0;
  // Readers deliver rows in batches; a receiver may take the whole batch at once.
  virtual void SendDataBatch(std::span<const TBlockRT> rows) {
    for (const TBlockRT& r : rows) SendData(r);
  }
  virtual void SendDataDone() = 0;
  virtual void SendDataError(const std::string& text) = 0;
};

// One line read from an IW item connection.
class T3OpenIDispatcher {
 public:
  virtual ~T3OpenIDispatcher() = default;
  virtual void DispatchLine(const std::string& line) = 0;
};

}  // namespace qv
