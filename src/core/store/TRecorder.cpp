/*
 * Keeps the recorder's subscriptions to RTItems in step with its recorded entries, and turns
 * dispatched trades and quotes into rows for the write queue. registrations_ maps each token that
 * AddSubscriber returned to its slot; RegisterStore first forgets tokens no longer in their slot's
 * list and then subscribes the recorded slots not yet covered. During DispatchData,
 * AdvanceBarStates calls back the private IBarSink overrides, which append bar rows after the tick
 * row, and the rows are handed to the queue together.
 */
#include "store/TRecorder.h"

#include <algorithm>
#include <iterator>

#include "dispatch/TSubscribeItems.h"
#include "store/RecordRows.h"
#include "util/Reports.h"
#include "util/Trace.h"

namespace qv {

namespace {

bool HasToken(const TDispatchData* list, const std::string& token, const IDispatcher* subscriber) {
  // A slot without a dispatcher list counts as not subscribed.
  if (!list) return false;
  for (std::size_t i = 0; i < list->Size(); ++i)
    if (list->SubscriberAt(i) == subscriber && list->TokenAt(i) == token) return true;
  return false;
}

}  // namespace

TRecorder::TRecorder(db::ConnectionSettings settings, TWriteQueue::Options options)
    : queue_(std::make_unique<TWriteQueue>(std::move(settings), std::move(options))) {}

TRecorder::~TRecorder() { Shutdown(); }

void TRecorder::Shutdown() { queue_->Stop(); }

bool TRecorder::IsSubscribed(std::int32_t index) const {
  // Tokens are unique for the whole run, so one of ours still in the list is this slot's.
  const TDispatchData* list = RTItems.DispatcherAt(index);
  return std::any_of(registrations_.begin(), registrations_.end(), [&](const auto& kv) {
    return kv.second.SymbolIndex == index && HasToken(list, kv.first, this);
  });
}

void TRecorder::RegisterStore() {
  guarded("TQVDatabase.RegisterStore", [&] {
    // Subscriptions dropped by a reset of the set are forgotten.
    std::erase_if(registrations_, [this](const auto& kv) {
      return !HasToken(RTItems.DispatcherAt(kv.second.SymbolIndex), kv.first, this);
    });
    // Bounded by both Count and Symbols, so neither is indexed past its end.
    const std::int32_t count = std::min<std::int32_t>(RTItems.Count, static_cast<std::int32_t>(RTItems.Symbols.size()));
    for (std::int32_t i = 0; i < count; ++i) {
      if (RTItems.Symbols[i].ReqToIB != 1 || IsSubscribed(i)) continue;
      std::string token;
      // When AddSubscriber fails nothing is stored, so the next call tries the slot again.
      if (AddSubscriber(RTItems.DispatcherAt(i), this, token)) registrations_[token] = TUnregisterObj{i, token};
    }
  });
}

void TRecorder::DispatchData(TBlockRT& block) {
  rows_.push_back(TickRow(block));
  AdvanceBarStates(block, *this);
  queue_->Push(rows_);
}

// Quotes build no bars and go straight to the queue.
void TRecorder::DispatchBidAsk(TBlockBA quote) { queue_->Push(QuoteRow(quote)); }

void TRecorder::FillerBar(const TBlockRT& block, int series) { rows_.push_back(FillerBarRow(block, series)); }

void TRecorder::ClosedBar(const TBlockRT& block, int series) { rows_.push_back(ClosedBarRow(block, series)); }

void TRecorder::RefusedTrade(const TBlockRT& block, int series, Volume bars) {
  // Nothing is traced while refusedTrace_.Count() is false; the message carries its Total.
  if (!refusedTrace_.Count()) return;
  WriteTrace("TQVDatabase.OnTradeBlock : " + block.CodDB + " serie " + std::to_string(series) + " : scambio di " +
             std::to_string(block.TradeSize) + " contratti escluso dalle barre (" + std::to_string(bars) + " barre, oltre " +
             std::to_string(MaxBarsPerTrade) + "), " + std::to_string(refusedTrace_.Total()) + " in tutto");
}

void TRecorder::NewBars(const TBlockRT& block, int series, std::int32_t newBarCount) {
  AddRich(1, block.CodDB + " Nuove Barre [" + std::to_string(series) + "] " + std::to_string(newBarCount));
}

}  // namespace qv
