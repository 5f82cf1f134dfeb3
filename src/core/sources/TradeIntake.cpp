#include "sources/TradeIntake.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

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

// A first trade: the day's volume starts here.
TradeOutcome FirstTrade(TBlockRT& rt, Volume n) {
  rt.IsBlockTrade = 0;
  rt.CumVolume = n;
  rt.SourceVolume = n;
  rt.Refused = {};
  SetVolumeBases(rt, n);
  // A last size no trade has counts as one contract, as a missing one does.
  rt.TradeSize = rt.LastSize > 0 && IsMarketTrade(rt.LastSize) ? rt.LastSize : 1;
  rt.RiseFrom = n - rt.TradeSize;
  return TradeOutcome::FirstTrade;
}

// Where the source's volume stands once a record at n gives back the held rises it undoes,
// newest first (nothing is given back yet). belowZero: the record would leave the day's
// volume below 0, under the rises still held; no reading of a feed does that.
Volume LevelAfterGiveBack(const TRefusedRises& held, Volume level, Volume n, bool& belowZero) {
  const std::size_t kept = held.KeptAfterFall(level, n);
  belowZero = n < level && n < held.Listed(kept);
  return level;
}

enum class TRawVerdict : std::uint8_t { Level, Print, BelowZero };

// The record at n against the source's volume and the rises it holds. A fall gives back the
// rises it undoes (the feed corrected its prints); a rise past one trade of the instrument
// from where the volume then stands is held (a print). A record that would leave the day's
// volume below 0, under the rises still held, is no reading of a feed: nothing changes.
TRawVerdict JudgeRaw(TBlockRT& rt, Volume n, Volume bound) {
  TRefusedRises& held = rt.Refused;
  bool belowZero = false;
  const Volume from = LevelAfterGiveBack(held, rt.SourceVolume, n, belowZero);
  if (belowZero) return TRawVerdict::BelowZero;
  Volume level = rt.SourceVolume;
  held.GiveBack(level, n);
  rt.SourceVolume = n;
  if (n - from > bound) {
    held.Refuse(n - from);
    return TRawVerdict::Print;
  }
  return TRawVerdict::Level;
}

// Steps 1-2 of the trade step on the day's volume (the source's less the rises held): a
// fall ends the step without a dispatch; a rise is an ordinary or a block trade.
TradeOutcome AccountDayVolume(TBlockRT& rt, Volume blockTrade, bool sourceInBand) {
  const Volume day = rt.SourceVolume - rt.Refused.Held;
  const Volume before = rt.CumVolume;
  if (day < before) {
    AddToRunningSum(rt.VolumeCorrection, rt.BlockVolume, before - day);
    rt.CumVolume = day;
    return TradeOutcome::Correction;
  }
  const Volume jump = day - before;
  rt.RiseFrom = before;
  rt.CumVolume = day;
  if (!IsMarketTrade(jump) || (jump >= blockTrade && !sourceInBand)) {
    AddToRunningSum(rt.BlockVolume, rt.VolumeCorrection, jump);
    rt.IsBlockTrade = 1;
    rt.TradeSize = 0;
    return TradeOutcome::BlockTrade;
  }
  rt.IsBlockTrade = 0;
  rt.TradeSize = jump;
  return TradeOutcome::Trade;
}

// The record's volumes. A volume no market reaches is refused and changes nothing.
TradeOutcome AccountVolume(TBlockRT& rt, Volume n, Volume blockTrade, Volume bound, bool sourceInBand) {
  if (!IsMarketVolume(n) || !IsMarketVolume(rt.SourceVolume)) return TradeOutcome::Refused;
  if (rt.CumVolume <= 0) return FirstTrade(rt, n);
  switch (JudgeRaw(rt, n, bound)) {
    case TRawVerdict::BelowZero: return TradeOutcome::Refused;
    case TRawVerdict::Print: return TradeOutcome::Print;
    case TRawVerdict::Level: break;
  }
  return AccountDayVolume(rt, blockTrade, sourceInBand);
}

// Program-wide: a bad feed is traced once per interval whichever instrument it hits.
struct TIntakeTraces {
  TTraceLimit refused, print, belowZero, firstPrint;
  bool heldFull = false;  // an instrument held more refused rises than TRefusedRises keeps
};

TIntakeTraces& IntakeTraces() {
  static TIntakeTraces traces;
  return traces;
}

std::string Count(const TTraceLimit& limit) { return ", " + std::to_string(limit.Total()) + " in tutto"; }

void TraceOutcome(const TBlockRT& rt, TradeOutcome outcome, Volume n, Volume before) {
  TIntakeTraces& t = IntakeTraces();
  const std::string head = "ApplyTradeVolume : " + rt.CodDB + " : ";
  if (outcome == TradeOutcome::Refused && !IsMarketVolume(n) && t.refused.Count())
    WriteTrace(head + "volume " + std::to_string(n) + " rifiutato (oltre i limiti di mercato)" + Count(t.refused));
  if (outcome == TradeOutcome::Refused && IsMarketVolume(n) && t.belowZero.Count())
    WriteTrace(head + "volume " + std::to_string(n) + " rifiutato (il volume del giorno senza i salti rifiutati scenderebbe sotto 0)" +
               Count(t.belowZero));
  if (outcome == TradeOutcome::Print && t.print.Count())
    WriteTrace(head + "salto del volume da " + std::to_string(before) + " a " + std::to_string(n) +
               " rifiutato (oltre il volume di uno scambio)" + Count(t.print));
  if (rt.Refused.Full && !t.heldFull) {
    t.heldFull = true;
    WriteTrace(head + "oltre " + std::to_string(TRefusedRises::Depth) +
               " salti rifiutati tenuti, il più vecchio escluso per sempre");
  }
}

void TraceFirstPrint(const TBlockRT& rt, Volume first, Volume n) {
  TTraceLimit& limit = IntakeTraces().firstPrint;
  if (limit.Count())
    WriteTrace("ApplyTradeVolume : " + rt.CodDB + " : primo scambio a " + std::to_string(first) +
               " preso come stampa (il volume torna a " + std::to_string(n) + ")" + Count(limit));
}

THeldTrade HeldOf(const TBlockRT& rt, const TBlockBA& quotes, Volume n, bool sourceInBand) {
  const std::uint8_t side = ClassifyTradeSide(quotes, rt.Last, rt.Time) ? 1 : 0;
  return {rt.Time, rt.Last, rt.Open, rt.High, rt.Low, rt.LastSize, n, sourceInBand, side};
}

void PutBack(TBlockRT& rt, const THeldTrade& h) {
  rt.Time = h.Time;
  rt.Last = h.Last;
  rt.Open = h.Open;
  rt.High = h.High;
  rt.Low = h.Low;
  rt.LastSize = h.LastSize;
}

bool HasRecord(const TSubscribeItems& set, std::int32_t Index) {
  return set.HasSlot(Index) && static_cast<std::size_t>(Index) < set.BlockRT.size();
}

// The record's step and, for a trade, its fan-out. tipo: the side the record had when it
// came, for a record the step held.
TradeOutcome StepAndDispatch(TSubscribeItems& set, std::int32_t Index, Volume n, bool sourceInBand,
                             const std::uint8_t* tipo = nullptr) {
  TBlockRT& rt = set.BlockRT[Index];
  TBlockBA& ba = set.BlockBA[Index];
  const Volume before = rt.SourceVolume;
  const TRecSymbol& symbol = set.Symbols[Index];
  const TradeOutcome outcome =
      AccountVolume(rt, n, symbol.BlockTrade, OneTradeBound(symbol), sourceInBand);
  TraceOutcome(rt, outcome, n, before);
  if (outcome != TradeOutcome::Trade && outcome != TradeOutcome::BlockTrade && outcome != TradeOutcome::FirstTrade)
    return outcome;
  rt.Tipo = tipo ? *tipo : ClassifyTradeSide(ba, rt.Last, rt.Time) ? 1 : 0;
  ba.LastTradeAtAsk = rt.Tipo;
  rt.InBand = InBlockTradeBand(rt.Time) ? 1 : 0;
  const Volume day = rt.CumVolume;
  // A subscriber may reset the set during the fan-out: the list and the record are
  // fetched anew afterwards instead of trusting the references above.
  DispatchBlockRT(set.DispatcherAt(Index), rt);
  if (static_cast<std::size_t>(Index) < set.BlockRT.size()) set.BlockRT[Index].PrevCumVolume = day;
  return outcome;
}

// The held first trade and the records after it, dispatched as they came: the first trade
// is the day's volume.
void Release(TSubscribeItems& set, std::int32_t Index) {
  TBlockRT& rt = set.BlockRT[Index];
  const std::vector<THeldTrade> held = std::exchange(rt.Unjudged, {});
  rt.SourceVolume = 0;
  rt.Refused = {};
  rt.CumVolume = 0;
  for (std::size_t k = 0; k < held.size() && HasRecord(set, Index); ++k) {
    PutBack(set.BlockRT[Index], held[k]);
    StepAndDispatch(set, Index, held[k].Cum, held[k].SourceInBand, &held[k].Tipo);
  }
}

// A record while a first trade is held. Returns true when the step goes on with the record
// as with any other: the held records released, or found no trades. Only a record the step
// takes judges them: a print on top of them is held with them, a bad record changes nothing.
bool TakeWhileHeld(TSubscribeItems& set, std::int32_t Index, Volume n, bool sourceInBand, TradeOutcome& outcome) {
  TBlockRT& rt = set.BlockRT[Index];
  const Volume bound = OneTradeBound(set.Symbols[Index]);
  const Volume before = rt.SourceVolume;
  bool belowZero = false;
  const Volume from = IsMarketVolume(n) ? LevelAfterGiveBack(rt.Refused, rt.SourceVolume, n, belowZero) : 0;
  if (!IsMarketVolume(n) || belowZero) {
    outcome = TradeOutcome::Refused;
    TraceOutcome(rt, outcome, n, before);
    return false;
  }
  THeldTrade current = HeldOf(rt, set.BlockBA[Index], n, sourceInBand);
  if (n - from > bound) {
    JudgeRaw(rt, n, bound);
    current.Print = true;
    rt.Unjudged.push_back(current);
    outcome = TradeOutcome::Unjudged;
    return false;
  }
  const bool laterDay = std::floor(rt.Time) != std::floor(rt.Unjudged.front().Time);
  if (!laterDay && from - n > (bound + 1) / 2) {
    // A fall back by more than half of the least print past one trade: the held records
    // were no trades, and this one is the first trade anew.
    TraceFirstPrint(rt, rt.Unjudged.front().Cum, n);
    rt.Unjudged.clear();
    rt.Refused = {};
    rt.SourceVolume = 0;
    rt.CumVolume = 0;
    return true;
  }
  const auto onTop = std::count_if(rt.Unjudged.begin() + 1, rt.Unjudged.end(), [](const THeldTrade& h) { return !h.Print; });
  if (laterDay || static_cast<std::size_t>(onTop) >= UnjudgedRecordsOnTop) {
    // A record of a later day, or one more than are held: the first trade was the day's volume.
    Release(set, Index);
    if (!HasRecord(set, Index)) {
      outcome = TradeOutcome::NoSlot;
      return false;
    }
    PutBack(set.BlockRT[Index], current);
    return true;
  }
  JudgeRaw(rt, n, bound);
  rt.Unjudged.push_back(current);
  outcome = TradeOutcome::Unjudged;
  return false;
}

}  // namespace

void ResetTradeIntakeTraces() { IntakeTraces() = TIntakeTraces(); }

std::uint64_t TradeIntakeTracesCounted() {
  const TIntakeTraces& t = IntakeTraces();
  return t.refused.Total() + t.print.Total() + t.belowZero.Total() + t.firstPrint.Total() + (t.heldFull ? 1 : 0);
}

TradeOutcome ApplyTradeVolume(TSubscribeItems& set, std::int32_t Index, Volume NewCumVolume, bool sourceInBand) {
  if (!HasRecord(set, Index)) return TradeOutcome::NoSlot;
  TradeOutcome outcome = TradeOutcome::Unjudged;
  if (!set.BlockRT[Index].Unjudged.empty() && !TakeWhileHeld(set, Index, NewCumVolume, sourceInBand, outcome))
    return outcome;
  TBlockRT& rt = set.BlockRT[Index];
  if (rt.CumVolume <= 0 && IsMarketVolume(NewCumVolume) && NewCumVolume > OneTradeBound(set.Symbols[Index])) {
    // A first trade past one trade of the instrument: the next records tell what it was.
    rt.Unjudged.push_back(HeldOf(rt, set.BlockBA[Index], NewCumVolume, sourceInBand));
    rt.Refused = {};
    rt.SourceVolume = NewCumVolume;
    return TradeOutcome::Unjudged;
  }
  return StepAndDispatch(set, Index, NewCumVolume, sourceInBand);
}

void ReleaseUnjudgedTrades(TSubscribeItems& set, DateTime now) {
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(set.BlockRT.size()); ++i) {
    if (!HasRecord(set, i) || set.BlockRT[i].Unjudged.empty()) continue;
    if (now - set.BlockRT[i].Unjudged.front().Time > UnjudgedHoldDays) Release(set, i);
  }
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
