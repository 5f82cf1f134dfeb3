#include "sources/TradeIntake.h"

#include <algorithm>
#include <cmath>

#include "IntakeBounds.h"
#include "app/Globals.h"
#include "dispatch/TDispatchData.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

bool ClassifyTradeSide(const TBlockBA& q, double Price, DateTime Time) {
  if (FloatLE(Price, q.Bid) && FloatGT(Time, q.BidTime + QuoteSettleDays)) return false;
  if (FloatGE(Price, q.Ask) && FloatGT(Time, q.AskTime + QuoteSettleDays)) return true;
  if ((FloatGE(q.PrevBidTime, q.PrevAskTime) || FloatNE(q.PrevBid, q.PrevAsk)) && FloatLE(Price, q.PrevBid))
    return false;
  if ((FloatGE(q.PrevAskTime, q.PrevBidTime) || FloatNE(q.PrevAsk, q.PrevBid)) && FloatGE(Price, q.PrevAsk))
    return true;
  return false;
}

bool ClassifyTradeSide(std::int32_t Index, double Price, DateTime Time) {
  if (!RTItems.HasSlot(Index)) return false;
  return ClassifyTradeSide(RTItems.BlockBA[Index], Price, Time);
}

namespace {

// Adds v to one of the running sums that shift the bar boundaries (falls, block jumps).
// The boundaries read only their difference, so before a sum would pass its bound both
// give up what they share; a sum that still would is held at the bound (a thousand days of
// the largest volume going one way), and the cumulative volume goes on either way.
void AddToRunningSum(Volume& sum, Volume& other, Volume v) {
  if (sum > MaxRunningVolume - v) {
    const Volume shared = std::min(sum, other);
    sum -= shared;
    other -= shared;
  }
  sum = std::min(sum + v, MaxRunningVolume);
}

// The base of each bar series at a first trade. On fresh records it is the volume rounded
// down to a multiple of the bar size; when the source's volume starts again from 0 (the
// records still hold the recorder's bars) it is set so that the open bar goes on and ends
// at the next multiple above the volume, with the falls and block jumps before it gone.
void SetVolumeBases(TBlockRT& rt, Volume n) {
  rt.VolumeCorrection = 0;
  rt.BlockVolume = 0;
  for (TBarState& bar : rt.Bars) {
    bar.Refused = {};
    // A series without a bar size has no bar boundaries: its base is the volume itself.
    if (bar.BarSize <= 0 || bar.BarSize > MaxMarketVolume) {
      bar.VolumeBase = n;
      continue;
    }
    __extension__ typedef __int128 Wide;
    const Wide opened = std::max<std::int32_t>(bar.BarCount, 1) - 1;
    const Wide base = Wide{n / bar.BarSize * bar.BarSize} - opened * bar.BarSize;
    bar.VolumeBase = static_cast<Volume>(std::max<Wide>(base, -Wide{MaxRunningVolume}));
  }
}

// A first trade: the volume starts here. Its rise cannot be judged; the record right after it
// may still show it was a print (FirstTradeWasAPrint), and this one is then the first trade
// anew (afterPrint).
TradeOutcome FirstTrade(TBlockRT& rt, Volume n, bool afterPrint) {
  rt.IsBlockTrade = 0;
  rt.CumVolume = n;
  rt.Refused = {};
  rt.FirstTrade = afterPrint ? TFirstTrade::AfterPrint : TFirstTrade::Unjudged;
  rt.FirstTradeTime = rt.Time;
  SetVolumeBases(rt, n);
  // A last size no trade has counts as one contract, as a missing one does.
  rt.TradeSize = rt.LastSize > 0 && IsMarketTrade(rt.LastSize) ? rt.LastSize : 1;
  rt.RiseFrom = n - rt.TradeSize;
  return TradeOutcome::FirstTrade;
}

// A fall right after a first trade that would undo the least print (one contract past one
// trade of the instrument) shows the first trade was one: the bases belong to the level it
// fell to, and the record there is the first trade.
bool FirstTradeWasAPrint(const TBlockRT& rt, Volume n, Volume bound) {
  if (rt.FirstTrade == TFirstTrade::None || n >= rt.CumVolume) return false;
  // A fall on a later day is the day's volume starting again, not a correction.
  if (std::floor(rt.Time) != std::floor(rt.FirstTradeTime)) return false;
  TRefusedRises least;
  least.Refuse(bound + 1);
  Volume level = rt.CumVolume;
  return least.GiveBack(level, n) > 0;
}

// A fall gives back the refused rises it undoes (the feed corrected its prints). A record that
// stands below the level they rose from is a fall and ends the step without a dispatch; one at
// or above it is the trade it reports, which rises from that level. False for a fall.
bool TakeFall(TBlockRT& rt, Volume n) {
  Volume level = rt.CumVolume;
  rt.Refused.GiveBack(level, n);
  const Volume to = n < level ? n : level;
  AddToRunningSum(rt.VolumeCorrection, rt.BlockVolume, rt.CumVolume - to);
  rt.CumVolume = to;
  return n >= level;
}

// Steps 1-2 of the trade step: the record's volumes. A drop ends the step without a
// dispatch; a volume no market reaches is refused and changes nothing. A rise past one
// trade of the instrument (bound) is held until a fall undoes it.
TradeOutcome AccountVolume(TBlockRT& rt, Volume n, Volume blockTrade, Volume bound, bool sourceInBand) {
  if (!IsMarketVolume(n) || !IsMarketVolume(rt.CumVolume)) return TradeOutcome::Refused;
  if (rt.CumVolume <= 0) return FirstTrade(rt, n, false);
  if (FirstTradeWasAPrint(rt, n, bound)) return FirstTrade(rt, n, true);
  rt.FirstTrade = TFirstTrade::None;
  if (rt.CumVolume > n && !TakeFall(rt, n)) return TradeOutcome::Correction;
  const Volume jump = n - rt.CumVolume;
  rt.RiseFrom = rt.CumVolume;
  rt.CumVolume = n;
  if (jump > bound) rt.Refused.Refuse(jump);
  // A rise past one trade of any market is no trade, inside a band too.
  if (!IsMarketTrade(jump) || (jump >= blockTrade && !sourceInBand)) {
    AddToRunningSum(rt.BlockVolume, rt.VolumeCorrection, jump);
    rt.IsBlockTrade = 1;
    rt.TradeSize = 0;
    return IsMarketTrade(jump) ? TradeOutcome::BlockTrade : TradeOutcome::BeyondOneTrade;
  }
  rt.IsBlockTrade = 0;
  rt.TradeSize = jump;
  return TradeOutcome::Trade;
}

// Program-wide: a bad feed is traced once per interval whichever instrument it hits.
struct TIntakeTraces {
  TTraceLimit refused, beyond;
  bool heldFull = false;  // an instrument held more refused rises than TRefusedRises keeps
};

TIntakeTraces& IntakeTraces() {
  static TIntakeTraces traces;
  return traces;
}

void TraceOutcome(const TBlockRT& rt, TradeOutcome outcome, Volume n, Volume before) {
  TTraceLimit& refusedTrace = IntakeTraces().refused;
  TTraceLimit& beyondTrace = IntakeTraces().beyond;
  if (outcome == TradeOutcome::Refused && refusedTrace.Count())
    WriteTrace("ApplyTradeVolume : " + rt.CodDB + " : volume " + std::to_string(n) +
               " rifiutato (oltre i limiti di mercato), " + std::to_string(refusedTrace.Total()) + " in tutto");
  if (outcome == TradeOutcome::BeyondOneTrade && beyondTrace.Count())
    WriteTrace("ApplyTradeVolume : " + rt.CodDB + " : salto del volume da " + std::to_string(before) + " a " +
               std::to_string(n) + " preso come blocco (oltre il volume di uno scambio), " +
               std::to_string(beyondTrace.Total()) + " in tutto");
  if (rt.Refused.Full && !IntakeTraces().heldFull) {
    IntakeTraces().heldFull = true;
    WriteTrace("ApplyTradeVolume : " + rt.CodDB + " : oltre " + std::to_string(TRefusedRises::Depth) +
               " salti rifiutati tenuti, il più vecchio escluso per sempre");
  }
}

}  // namespace

void ResetTradeIntakeTraces() { IntakeTraces() = TIntakeTraces(); }

std::uint64_t TradeIntakeTracesCounted() {
  return IntakeTraces().refused.Total() + IntakeTraces().beyond.Total() + (IntakeTraces().heldFull ? 1 : 0);
}

TradeOutcome ApplyTradeVolume(TSubscribeItems& set, std::int32_t Index, Volume NewCumVolume, bool sourceInBand) {
  if (!set.HasSlot(Index) || static_cast<std::size_t>(Index) >= set.BlockRT.size()) return TradeOutcome::NoSlot;
  TBlockRT& rt = set.BlockRT[Index];
  TBlockBA& ba = set.BlockBA[Index];
  const Volume before = rt.CumVolume;
  const TRecSymbol& symbol = set.Symbols[Index];
  const TradeOutcome outcome =
      AccountVolume(rt, NewCumVolume, symbol.BlockTrade, OneTradeBound(symbol), sourceInBand);
  TraceOutcome(rt, outcome, NewCumVolume, before);
  if (outcome == TradeOutcome::Refused || outcome == TradeOutcome::Correction) return outcome;
  rt.Tipo = ClassifyTradeSide(ba, rt.Last, rt.Time) ? 1 : 0;
  ba.LastTradeAtAsk = rt.Tipo;
  rt.InBand = InBlockTradeBand(rt.Time) ? 1 : 0;
  // A subscriber may reset the set during the fan-out: the list and the record are
  // fetched anew afterwards instead of trusting the references above.
  DispatchBlockRT(set.DispatcherAt(Index), rt);
  if (static_cast<std::size_t>(Index) < set.BlockRT.size()) set.BlockRT[Index].PrevCumVolume = NewCumVolume;
  return outcome;
}

bool UpdateQuoteSide(TSubscribeItems& set, std::int32_t Index, bool IsAsk, double Price, DateTime Time) {
  if (!set.HasSlot(Index) || static_cast<std::size_t>(Index) >= set.BlockBA.size()) return false;
  TBlockBA& q = set.BlockBA[Index];
  if (IsAsk) {
    q.PrevAsk = q.Ask;
    q.Ask = Price;
    q.PrevAskTime = q.AskTime;
    q.AskTime = Time;
  } else {
    q.PrevBid = q.Bid;
    q.Bid = Price;
    q.PrevBidTime = q.BidTime;
    q.BidTime = Time;
  }
  q.LastQuotePrice = Price;
  q.LastQuoteTime = Time;
  q.LastQuoteIsAsk = IsAsk ? 1 : 0;
  DispatchBlockBA(set.DispatcherAt(Index), q);
  return true;
}

double RoundTo2(double x) {
  // nearbyint rounds exact halves to the even neighbour in the default rounding mode.
  return std::nearbyint(x * 100.0) / 100.0;
}

double InvertPrice(double k, double p) {
  if (p == 0 || !std::isfinite(p)) return 0;
  // A price so small that its inverse overflows is no quote either.
  const double q = RoundTo2(k / p);
  return std::isfinite(q) ? q : 0;
}

double ScalePrice(PriceSourceKind source, std::string_view linkIB, double p) {
  switch (source) {
    case PriceSourceKind::InteractiveBrokers:
    case PriceSourceKind::IWT3Open:
      return linkIB == "JPY" ? InvertPrice(1.0, p) : p;
    case PriceSourceKind::VisualTrader:
      if (linkIB == "GBP" || linkIB == "ZN") return p / 100.0;
      if (linkIB == "JPY") return InvertPrice(10000.0, p);
      return p;
  }
  return p;
}

}  // namespace qv
