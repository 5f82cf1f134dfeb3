#include "sources/TradeIntake.h"

#include <cmath>

#include "MarketLimits.h"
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

// Running sums of drops and block volumes stay below this: a thousand days of the largest
// volume a market reaches, far from the int64 limit that the bar boundaries (sums of
// these) must not pass either.
constexpr Volume MaxRunningVolume = 1000 * MaxMarketVolume;

bool FitsRunningSum(Volume sum, Volume add) { return sum >= 0 && add >= 0 && sum <= MaxRunningVolume - add; }

// Steps 1-2 of the trade step: the record's volumes. A drop ends the step without a
// dispatch; a volume no market reaches, or one that would carry a running sum past its
// bound, is refused and changes nothing.
TradeOutcome AccountVolume(TBlockRT& rt, Volume n, Volume blockTrade, bool sourceInBand) {
  if (!IsMarketVolume(n) || !IsMarketVolume(rt.CumVolume)) return TradeOutcome::Refused;
  if (rt.CumVolume > 0) {
    if (rt.CumVolume > n) {
      if (!FitsRunningSum(rt.VolumeCorrection, rt.CumVolume - n)) return TradeOutcome::Refused;
      rt.VolumeCorrection += rt.CumVolume - n;
      rt.CumVolume = n;
      return TradeOutcome::Correction;
    }
    const Volume jump = n - rt.CumVolume;
    const bool block = jump >= blockTrade && !sourceInBand;
    if (block && !FitsRunningSum(rt.BlockVolume, jump)) return TradeOutcome::Refused;
    rt.CumVolume = n;
    if (block) {
      rt.BlockVolume += jump;
      rt.IsBlockTrade = 1;
      rt.TradeSize = 0;
      return TradeOutcome::BlockTrade;
    }
    rt.IsBlockTrade = 0;
    rt.TradeSize = jump;
    return TradeOutcome::Trade;
  }
  rt.IsBlockTrade = 0;
  rt.CumVolume = n;
  // A series without a bar size has no bar boundaries: its base is the volume itself.
  for (TBarState& bar : rt.Bars) bar.VolumeBase = bar.BarSize > 0 ? (n / bar.BarSize) * bar.BarSize : n;
  rt.TradeSize = rt.LastSize != 0 ? rt.LastSize : 1;
  return TradeOutcome::FirstTrade;
}

}  // namespace

TradeOutcome ApplyTradeVolume(TSubscribeItems& set, std::int32_t Index, Volume NewCumVolume, bool sourceInBand) {
  if (!set.HasSlot(Index) || static_cast<std::size_t>(Index) >= set.BlockRT.size()) return TradeOutcome::NoSlot;
  TBlockRT& rt = set.BlockRT[Index];
  TBlockBA& ba = set.BlockBA[Index];
  const TradeOutcome outcome = AccountVolume(rt, NewCumVolume, set.Symbols[Index].BlockTrade, sourceInBand);
  if (outcome == TradeOutcome::Refused) {
    static TTraceLimit refusedTrace;
    if (refusedTrace.Count())
      WriteTrace("ApplyTradeVolume : " + rt.CodDB + " : volume " + std::to_string(NewCumVolume) +
                 " rifiutato (oltre i limiti di mercato), " + std::to_string(refusedTrace.Total()) + " in tutto");
    return outcome;
  }
  if (outcome == TradeOutcome::Correction) return outcome;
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
