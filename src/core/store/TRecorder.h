#pragma once
// The store as a live-data subscriber (recorder mode): every trade becomes a tick row,
// advances the three constant-volume bar states in the symbol's shared record and turns
// each closed bar (and the one-trade bars before it) into bar rows; every quote change
// becomes a quote row. Rows go to the write queue; its writer thread has its own
// connection. Dispatch and registration run on the GUI thread.

#include <map>
#include <memory>
#include <string>

#include "Dispatchers.h"
#include "store/BarSteps.h"
#include "store/TWriteQueue.h"
#include "util/Trace.h"

namespace qv {

class TRecorder final : public IDispatcher, private IBarSink {
 public:
  explicit TRecorder(db::ConnectionSettings settings, TWriteQueue::Options options = {});
  ~TRecorder() override;  // drains and joins the writer
  TRecorder(const TRecorder&) = delete;
  TRecorder& operator=(const TRecorder&) = delete;

  // Subscribes to every recorded entry of RTItems (ReqToIB 1). An entry the recorder is
  // already subscribed to is left alone, so a repeated call never records a tick twice.
  void RegisterStore();

  // OnTradeBlock: the tick, then the bars (none for a block trade).
  void DispatchData(TBlockRT& block) override;
  // OnBidAskBlock: the quote row.
  void DispatchBidAsk(TBlockBA quote) override;
  void DispatchOfflineData(TBlockRT) override {}

  // Writes what is queued and ends the writer thread (also done by the destructor).
  void Shutdown();
  TWriteQueue& Queue() { return *queue_; }

  struct TUnregisterObj {
    std::int32_t SymbolIndex;
    std::string Token;
  };
  // Live subscriptions by token.
  const std::map<std::string, TUnregisterObj>& Registrations() const { return registrations_; }

 private:
  void FillerBar(const TBlockRT& block, int series) override;
  void ClosedBar(const TBlockRT& block, int series) override;
  void NewBars(const TBlockRT& block, int series, std::int32_t newBarCount) override;
  void RefusedTrade(const TBlockRT& block, int series, Volume bars) override;
  bool IsSubscribed(std::int32_t index) const;

  std::unique_ptr<TWriteQueue> queue_;
  std::map<std::string, TUnregisterObj> registrations_;
  std::vector<TRecordRow> rows_;  // the rows of one dispatch, pushed together
  TTraceLimit refusedTrace_;
};

}  // namespace qv
