#pragma once
// The subscription sets: one slot per symbol index with the symbol's shared live records
// and its subscriber list. GUI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MarketRecords.h"
#include "tradestep/TradeStep.h"
#include "dispatch/TDispatchData.h"

namespace qv {

struct TSubscribeItems {
  std::int32_t Count = 0;          // entries filled by RebuildSubscriptions (recorder mode)
  std::vector<std::string> Items;  // item names of the active source by slot (Visual Trader, IW)
  std::vector<TBlockRT> BlockRT;   // shared live record per slot, updated in place by the source
  std::vector<TBlockBA> BlockBA;   // shared quote record per slot
  std::vector<TTradeStep> Steps;   // the live trade step's state per slot (RTItems)
  std::vector<TRecSymbol> Symbols;  // copy of the master entry, with its Subscribed flag
  std::vector<std::unique_ptr<TDispatchData>> Dispatchers;  // nullptr until the slot is active

  bool HasSlot(std::int32_t i) const { return i >= 0 && static_cast<std::size_t>(i) < Dispatchers.size(); }
  // The subscriber list of slot i; nullptr for a missing or inactive slot. Fetch it anew
  // for every call: a reset replaces the lists.
  TDispatchData* DispatcherAt(std::int32_t i) const { return HasSlot(i) ? Dispatchers[i].get() : nullptr; }
};

extern TSubscribeItems RTItems;       // live, fed by the active source
extern TSubscribeItems OfflineItems;  // replay

// Re-create the set with one empty slot per master entry; every subscription is dropped.
void ResetRTItems();
void ResetOfflineItems();
// Activate slot index of RTItems and request the symbol from the active source; a slot
// already active, or an index without a slot, changes nothing.
void SubscribeSymbol(std::int32_t index);
// The same on OfflineItems, without a request.
void SubscribeSymbolOffline(std::int32_t index);
// Recorder mode: one slot per recorded symbol, numbered from 0 in master order, each
// requested from the active source.
void RebuildSubscriptions();

}  // namespace qv
