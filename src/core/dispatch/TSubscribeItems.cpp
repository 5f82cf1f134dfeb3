#include "dispatch/TSubscribeItems.h"

#include <utility>

#include "app/Globals.h"
#include "dispatch/SourceRequests.h"
#include "dispatch/SymbolMaster.h"
#include "tradestep/TradeStepMemory.h"

namespace qv {

TSubscribeItems RTItems;
TSubscribeItems OfflineItems;

namespace {

// Moves the old contents out of the set. The old lists lose their subscribers now; the
// lists and records themselves live on while a fan-out that may point to them runs.
void RetireContents(TSubscribeItems& set) {
  // What the live trade step holds back goes to the instrument's next slot.
  if (&set == &RTItems)
    for (std::size_t i = 0; i < set.BlockRT.size() && i < set.Steps.size(); ++i)
      RememberTradeStep(set.BlockRT[i].CodDB, set.Steps[i]);
  auto old = std::make_shared<TSubscribeItems>();
  old->Items = std::move(set.Items);
  old->BlockRT = std::move(set.BlockRT);
  old->BlockBA = std::move(set.BlockBA);
  old->Steps = std::move(set.Steps);
  old->Symbols = std::move(set.Symbols);
  old->Dispatchers = std::move(set.Dispatchers);
  set.Items.clear();
  set.BlockRT.clear();
  set.BlockBA.clear();
  set.Steps.clear();
  set.Symbols.clear();
  set.Dispatchers.clear();
  for (auto& d : old->Dispatchers)
    if (d) DropAllSubscribers(*d);
  RetireAfterDispatch(std::move(old));
}

void ResetSet(TSubscribeItems& set, bool withItemNames) {
  RetireContents(set);
  const std::size_t n = SymbolMaster.size();
  set.BlockRT.resize(n);
  set.BlockBA.resize(n);
  set.Steps.resize(n);
  set.Symbols.resize(n);
  set.Dispatchers.resize(n);
  if (!withItemNames) return;
  if (ActiveSource == TActiveSource::VisualTrader) {
    for (const TRecSymbol& s : SymbolMaster) set.Items.push_back(s.LinkVisualTrader);
  } else if (ActiveSource == TActiveSource::IWT3Open) {
    for (const TRecSymbol& s : SymbolMaster) set.Items.push_back(s.LinkWeBank);
  }
}

// A freshly activated slot: a new subscriber list, the master entry, and records with
// every number 0 so that the next trade is a first trade.
void FillSlot(TSubscribeItems& set, std::size_t slot, const TRecSymbol& sym) {
  set.Dispatchers[slot] = std::make_unique<TDispatchData>();
  set.Symbols[slot] = sym;
  TBlockRT& rt = set.BlockRT[slot];
  rt = TBlockRT{};
  rt.CodDB = sym.CodDB;
  rt.LinkIB = sym.LinkIB;
  rt.Bars[0].BarSize = sym.BarreTT;
  rt.Bars[1].BarSize = sym.BarreA;
  rt.Bars[2].BarSize = sym.BarreB;
  set.BlockBA[slot] = TBlockBA{};
  set.BlockBA[slot].CodDB = sym.CodDB;
  TTradeStep& step = set.Steps[slot];
  step = TTradeStep{};
  // What the step knew of the instrument: its next record is judged as if nothing stopped.
  if (&set == &RTItems && RestoreTradeStep(sym, step)) rt.CumVolume = step.DayVolume;
}

void RequestFromSource(const TRecSymbol& sym, std::int32_t dataId) {
  switch (ActiveSource) {
    case TActiveSource::IB:
      RequestIBSymbol(sym.LinkIB, sym.MercIB, sym.ScadIB, sym.CurIB, sym.Multiplier, 0, 0, sym.SecIB, dataId);
      break;
    case TActiveSource::VisualTrader:
      RequestVisualTraderSymbol(sym.LinkVisualTrader);
      break;
    case TActiveSource::IWT3Open:
      RequestIWSymbol(sym.LinkWeBank);
      break;
    case TActiveSource::None:
      break;
  }
}

// Activates slot i; false when there is no such slot or it is already active.
bool Activate(TSubscribeItems& set, std::int32_t i) {
  if (!set.HasSlot(i) || static_cast<std::size_t>(i) >= SymbolMaster.size()) return false;
  if (set.Symbols[i].Subscribed) return false;
  // A slot of the recorder's rebuild is live and requested already: refilling it would
  // drop the store's subscription and zero the records the source is counting on.
  if (set.Dispatchers[i]) {
    set.Symbols[i].Subscribed = 1;
    return false;
  }
  FillSlot(set, static_cast<std::size_t>(i), SymbolMaster[i]);
  set.Symbols[i].Subscribed = 1;
  return true;
}

}  // namespace

void ResetRTItems() { ResetSet(RTItems, true); }

void ResetOfflineItems() { ResetSet(OfflineItems, false); }

void SubscribeSymbol(std::int32_t index) {
  if (Activate(RTItems, index)) RequestFromSource(RTItems.Symbols[index], index);
}

void SubscribeSymbolOffline(std::int32_t index) { Activate(OfflineItems, index); }

void RebuildSubscriptions() {
  RetireContents(RTItems);
  SubscribedCount = 0;
  RTItems.Count = 0;  // a stale count would point past the emptied arrays
  const std::size_t n = SymbolMaster.size();
  RTItems.BlockRT.reserve(n);
  RTItems.BlockBA.reserve(n);
  RTItems.Steps.reserve(n);
  RTItems.Symbols.reserve(n);
  RTItems.Dispatchers.reserve(n);
  for (const TRecSymbol& sym : SymbolMaster) {
    if (sym.ReqToIB != 1) continue;
    if (ActiveSource == TActiveSource::IWT3Open && sym.LinkWeBank.empty()) continue;
    if (ActiveSource == TActiveSource::VisualTrader) RTItems.Items.push_back(sym.LinkVisualTrader);
    if (ActiveSource == TActiveSource::IWT3Open) RTItems.Items.push_back(sym.LinkWeBank);
    const std::size_t slot = static_cast<std::size_t>(SubscribedCount);
    RTItems.BlockRT.resize(slot + 1);
    RTItems.BlockBA.resize(slot + 1);
    RTItems.Steps.resize(slot + 1);
    RTItems.Symbols.resize(slot + 1);
    RTItems.Dispatchers.resize(slot + 1);
    FillSlot(RTItems, slot, sym);
    RequestFromSource(sym, SubscribedCount);
    ++SubscribedCount;
    RTItems.Count = SubscribedCount;
  }
}

}  // namespace qv
