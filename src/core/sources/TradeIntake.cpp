#include "sources/TradeIntake.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "IntakeBounds.h"
#include "app/Globals.h"
#include "dispatch/TDispatchData.h"
#include "sources/TradeStepMemory.h"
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

// The size of a first trade's own trade: the record's last size where that is one trade of
// the instrument, else one contract (a missing or impossible one), never past the day's volume.
Volume OwnSize(Volume lastSize, Volume bound, Volume day) {
  const Volume size = lastSize > 0 && IsOneTrade(lastSize, bound) ? lastSize : 1;
  return std::clamp<Volume>(size, 0, std::max<Volume>(day, 0));
}

// The rises the step holds under a first trade at n: after a start, those it remembers that
// n does not undo (a volume below them started again below them: none); after the volume
// started again from 0, none.
TRefusedRises UnderFirst(const TBlockRT& rt, Volume n) {
  if (!rt.Resumed || rt.Refused.Held == 0) return {};
  TRefusedRises held = rt.Refused;
  Volume level = rt.SourceVolume;
  held.GiveBack(level, n);
  return n < held.Held ? TRefusedRises{} : held;
}

void RefusedUnderFirst(TBlockRT& rt, Volume n) { rt.Refused = UnderFirst(rt, n); }

// The day's volume a first trade at n makes, nothing changed.
Volume FirstLevel(const TBlockRT& rt, Volume n) { return n - UnderFirst(rt, n).Held; }

// A first trade at the day's volume `day` (the source at `source`): the day's volume starts
// here, taken whole; the trade's own size is its last size.
TradeOutcome StartDay(TBlockRT& rt, Volume source, Volume day, Volume bound) {
  rt.Resumed = 0;
  rt.IsBlockTrade = 0;
  rt.SourceVolume = source;
  rt.CumVolume = day;
  SetVolumeBases(rt, day);
  rt.TradeSize = OwnSize(rt.LastSize, bound, day);
  rt.RiseFrom = day - rt.TradeSize;
  rt.Start = 1;
  return TradeOutcome::FirstTrade;
}

// A first trade: the day's volume starts here.
TradeOutcome FirstTrade(TBlockRT& rt, Volume n, Volume bound) {
  RefusedUnderFirst(rt, n);
  return StartDay(rt, n, n - rt.Refused.Held, bound);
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

// Steps 1-2 of the trade step on the day's volume `day`: a fall ends the step without a
// dispatch; a rise is an ordinary or a block trade.
TradeOutcome AccountDayVolume(TBlockRT& rt, Volume day, Volume blockTrade, bool sourceInBand) {
  const Volume before = rt.CumVolume;
  rt.Start = 0;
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
  if (rt.CumVolume <= 0) return FirstTrade(rt, n, bound);
  switch (JudgeRaw(rt, n, bound)) {
    case TRawVerdict::BelowZero: return TradeOutcome::Refused;
    case TRawVerdict::Print: return TradeOutcome::Print;
    case TRawVerdict::Level: break;
  }
  return AccountDayVolume(rt, rt.SourceVolume - rt.Refused.Held, blockTrade, sourceInBand);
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
  THeldTrade h;
  h.Time = rt.Time;
  h.Last = rt.Last;
  h.Open = rt.Open;
  h.High = rt.High;
  h.Low = rt.Low;
  h.LastSize = rt.LastSize;
  h.Cum = n;
  h.SourceInBand = sourceInBand;
  h.Tipo = side;
  return h;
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

bool IsDispatched(TradeOutcome outcome) {
  return outcome == TradeOutcome::Trade || outcome == TradeOutcome::BlockTrade || outcome == TradeOutcome::FirstTrade;
}

// The fan-out of a record the step took as a trade. tipo: the side the record had when it
// came, for a record the step held.
void Dispatch(TSubscribeItems& set, std::int32_t Index, const std::uint8_t* tipo) {
  TBlockRT& rt = set.BlockRT[Index];
  TBlockBA& ba = set.BlockBA[Index];
  rt.Tipo = tipo ? *tipo : ClassifyTradeSide(ba, rt.Last, rt.Time) ? 1 : 0;
  ba.LastTradeAtAsk = rt.Tipo;
  rt.InBand = InBlockTradeBand(rt.Time) ? 1 : 0;
  const Volume day = rt.CumVolume;
  // A subscriber may reset the set during the fan-out: the list and the record are
  // fetched anew afterwards instead of trusting the references above.
  DispatchBlockRT(set.DispatcherAt(Index), rt);
  if (static_cast<std::size_t>(Index) < set.BlockRT.size()) set.BlockRT[Index].PrevCumVolume = day;
}

// The record's step and, for a trade, its fan-out.
TradeOutcome StepAndDispatch(TSubscribeItems& set, std::int32_t Index, Volume n, bool sourceInBand,
                             const std::uint8_t* tipo = nullptr) {
  TBlockRT& rt = set.BlockRT[Index];
  const Volume before = rt.SourceVolume;
  const TRecSymbol& symbol = set.Symbols[Index];
  const TradeOutcome outcome = AccountVolume(rt, n, symbol.BlockTrade, OneTradeBound(symbol), sourceInBand);
  TraceOutcome(rt, outcome, n, before);
  if (IsDispatched(outcome)) Dispatch(set, Index, tipo);
  return outcome;
}

// The slot's own fields, which a release writes the held records into: what a source's
// adapter set for its next record (a price before its volume) is put back afterwards.
struct TSlotFields {
  explicit TSlotFields(const TBlockRT& rt)
      : held{rt.Time, rt.Last, rt.Open, rt.High, rt.Low, rt.LastSize} {}
  void PutBackInto(TBlockRT& rt) const { PutBack(rt, held); }
  THeldTrade held;
};

// The trades placed under a first trade, at their day's volumes: the first starts the day.
void DispatchPlaced(TSubscribeItems& set, std::int32_t Index, const std::vector<THeldTrade>& placed) {
  for (std::size_t k = 0; k < placed.size() && HasRecord(set, Index); ++k) {
    TBlockRT& rt = set.BlockRT[Index];
    const TRecSymbol& symbol = set.Symbols[Index];
    const THeldTrade& p = placed[k];
    PutBack(rt, p);
    const Volume source = p.Cum + rt.Refused.Held;
    TradeOutcome outcome = TradeOutcome::FirstTrade;
    if (k == 0) {
      StartDay(rt, source, p.Cum, OneTradeBound(symbol));
    } else {
      rt.SourceVolume = source;
      outcome = AccountDayVolume(rt, p.Cum, symbol.BlockTrade, p.SourceInBand);
    }
    if (IsDispatched(outcome)) Dispatch(set, Index, &p.Tipo);
  }
}

// The state the hold began from: the day's volume not started, the source's volume and the
// rises refused under the first trade.
void StateBefore(TBlockRT& rt, const THeldFirst& held) {
  rt.SourceVolume = held.Below;
  rt.Refused = held.RefusedBelow;
  rt.Resumed = held.Resumed ? 1 : 0;
  rt.CumVolume = 0;
}

// The trades placed under the first trade at n, dispatched: the rises refused under n are
// under them too.
void StartWithPlaced(TSubscribeItems& set, std::int32_t Index, const std::vector<THeldTrade>& placed, Volume n) {
  TBlockRT& rt = set.BlockRT[Index];
  RefusedUnderFirst(rt, n);
  rt.Resumed = 0;
  DispatchPlaced(set, Index, placed);
}

// The held records dispatched as they came: the placed trades, then the first trade taken
// whole and the records on top of it, judged anew from the state before the hold.
void Release(TSubscribeItems& set, std::int32_t Index) {
  const TSlotFields slot(set.BlockRT[Index]);
  const THeldFirst held = std::exchange(set.BlockRT[Index].Unjudged, {});
  StateBefore(set.BlockRT[Index], held);
  if (!held.Placed.empty()) StartWithPlaced(set, Index, held.Placed, held.Records.front().Cum);
  for (std::size_t k = 0; k < held.Records.size() && HasRecord(set, Index); ++k) {
    PutBack(set.BlockRT[Index], held.Records[k]);
    StepAndDispatch(set, Index, held.Records[k].Cum, held.Records[k].SourceInBand, &held.Records[k].Tipo);
  }
  if (HasRecord(set, Index)) slot.PutBackInto(set.BlockRT[Index]);
}

// Holds the first trade at n (the day's volume `day`) on top of what `held` began from, with
// the trades placed under it.
void HoldFirst(TSubscribeItems& set, std::int32_t Index, THeldFirst held, Volume n, Volume day, bool sourceInBand) {
  TBlockRT& rt = set.BlockRT[Index];
  StateBefore(rt, held);
  RefusedUnderFirst(rt, n);
  rt.Resumed = held.Resumed ? 1 : 0;
  rt.SourceVolume = n;
  THeldTrade first = HeldOf(rt, set.BlockBA[Index], n, sourceInBand);
  first.Day = day;
  held.Records.assign(1, first);
  held.Restored = false;
  rt.Unjudged = std::move(held);
}

// The most records a hold keeps (prints on top of a first trade and trades placed under it
// come with no limit of their own from a broken feed); past it they are released as they came.
constexpr std::size_t MaxHeldRecords = 64;

// A first trade a later record may still show a print: it stands past half the bound.
bool MayBeAPrint(Volume day, Volume bound) { return day > bound / 2; }

// A record at n fell back from the held first trade by more than half the bound: that first
// trade was a print, and so were the rises past one trade on top of it. The records on top
// that were none are the trades the feed went on with: they stand under n, after the trades
// placed before, each its own rise after the one before and the last n's own trade below n.
// n is the first trade anew, held in turn where a later record may still show it a print.
// True: n goes on as any record, nothing held any more.
bool TakeBack(TSubscribeItems& set, std::int32_t Index, Volume n, bool sourceInBand, TradeOutcome& outcome) {
  TBlockRT& rt = set.BlockRT[Index];
  const Volume bound = OneTradeBound(set.Symbols[Index]);
  THeldFirst held = std::exchange(rt.Unjudged, {});
  TraceFirstPrint(rt, held.Records.front().Cum, n);
  std::vector<THeldTrade> placed = std::move(held.Placed);
  const Volume firstDay = held.Records.front().Day;
  const Volume offset = placed.empty() ? -firstDay : placed.back().Cum - firstDay;
  for (std::size_t k = 1; k < held.Records.size(); ++k)
    if (!held.Records[k].Print) {
      THeldTrade t = held.Records[k];
      t.Cum = t.Day + offset;
      placed.push_back(t);
    }
  // A broken feed that shows one first trade after another a print places no more than a
  // hold keeps: the oldest go.
  if (placed.size() > MaxHeldRecords / 2)
    placed.erase(placed.begin(), placed.end() - static_cast<std::ptrdiff_t>(MaxHeldRecords / 2));
  StateBefore(rt, held);
  const Volume day = FirstLevel(rt, n);
  if (!placed.empty()) {
    const Volume shift = day - OwnSize(rt.LastSize, bound, day) - placed.back().Cum;
    for (THeldTrade& t : placed) t.Cum += shift;
    // Trades that would stand below their own size were none.
    std::size_t none = 0;
    while (none < placed.size() && placed[none].Cum < OwnSize(placed[none].LastSize, bound, MaxMarketVolume)) ++none;
    placed.erase(placed.begin(), placed.begin() + static_cast<std::ptrdiff_t>(none));
  }
  if (MayBeAPrint(day, bound)) {
    held.Placed = std::move(placed);
    HoldFirst(set, Index, std::move(held), n, day, sourceInBand);
    outcome = TradeOutcome::Unjudged;
    return false;
  }
  if (placed.empty()) return true;  // n is the day's first trade
  const TSlotFields slot(rt);
  StartWithPlaced(set, Index, placed, n);
  if (!HasRecord(set, Index)) {
    outcome = TradeOutcome::NoSlot;
    return false;
  }
  slot.PutBackInto(set.BlockRT[Index]);
  return true;  // n is the trade on top of the placed ones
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
  const THeldFirst& held = rt.Unjudged;
  const DateTime since = held.Placed.empty() ? held.Records.front().Time : held.Placed.front().Time;
  const bool laterDay = std::floor(rt.Time) != std::floor(since);
  if (!laterDay && from - n > (bound + 1) / 2) return TakeBack(set, Index, n, sourceInBand, outcome);
  // The first record after a start that rises past one trade is no print on top: the volume
  // traded while the program was down.
  const bool gap = held.Restored && n - from > bound;
  const auto onTop = std::count_if(held.Records.begin() + 1, held.Records.end(), [](const THeldTrade& h) { return !h.Print; });
  if (laterDay || gap || static_cast<std::size_t>(onTop) >= UnjudgedRecordsOnTop ||
      held.Records.size() + held.Placed.size() >= MaxHeldRecords) {
    // A record of a later day, a gap after a start, or one more than are held: the first
    // trade was the day's volume.
    Release(set, Index);
    if (!HasRecord(set, Index)) {
      outcome = TradeOutcome::NoSlot;
      return false;
    }
    if (gap) {
      // A start's first record: taken whole over what was released.
      set.BlockRT[Index].CumVolume = 0;
      set.BlockRT[Index].Resumed = 1;
    }
    return true;
  }
  rt.Unjudged.Restored = false;
  THeldTrade current = HeldOf(rt, set.BlockBA[Index], n, sourceInBand);
  current.Print = JudgeRaw(rt, n, bound) == TRawVerdict::Print;
  current.Day = n - rt.Refused.Held;
  if (current.Print) TraceOutcome(rt, TradeOutcome::Print, n, before);
  rt.Unjudged.Records.push_back(current);
  outcome = TradeOutcome::Unjudged;
  return false;
}

}  // namespace

void ResetTradeIntakeTraces() { IntakeTraces() = TIntakeTraces(); }

std::uint64_t TradeIntakeTracesCounted() {
  const TIntakeTraces& t = IntakeTraces();
  return t.refused.Total() + t.print.Total() + t.belowZero.Total() + t.firstPrint.Total() + (t.heldFull ? 1 : 0);
}

namespace {

// What the step holds back, in a few numbers: a change of them is a change of what it holds.
struct THoldShape {
  std::size_t Records = 0, Placed = 0, Rises = 0;
  Volume Held = 0, First = 0;
  bool operator==(const THoldShape&) const = default;
};
THoldShape ShapeOf(const TBlockRT& rt) {
  const THeldFirst& h = rt.Unjudged;
  return {h.Records.size(), h.Placed.size(), rt.Refused.Rises.size(), rt.Refused.Held,
          h.Records.empty() ? 0 : h.Records.front().Cum};
}

TradeOutcome Step(TSubscribeItems& set, std::int32_t Index, Volume NewCumVolume, bool sourceInBand) {
  TradeOutcome outcome = TradeOutcome::Unjudged;
  if (!set.BlockRT[Index].Unjudged.empty() && !TakeWhileHeld(set, Index, NewCumVolume, sourceInBand, outcome))
    return outcome;
  TBlockRT& rt = set.BlockRT[Index];
  const Volume bound = OneTradeBound(set.Symbols[Index]);
  if (rt.CumVolume <= 0 && IsMarketVolume(NewCumVolume)) {
    const Volume day = FirstLevel(rt, NewCumVolume);
    if (MayBeAPrint(day, bound)) {
      // A first trade a later record may show a print: the next records tell what it was.
      THeldFirst held;
      held.Below = rt.SourceVolume;
      held.RefusedBelow = rt.Resumed ? rt.Refused : TRefusedRises{};
      held.Resumed = rt.Resumed != 0;
      HoldFirst(set, Index, std::move(held), NewCumVolume, day, sourceInBand);
      return TradeOutcome::Unjudged;
    }
  }
  return StepAndDispatch(set, Index, NewCumVolume, sourceInBand);
}

}  // namespace

TradeOutcome ApplyTradeVolume(TSubscribeItems& set, std::int32_t Index, Volume NewCumVolume, bool sourceInBand) {
  if (!HasRecord(set, Index)) return TradeOutcome::NoSlot;
  const THoldShape before = ShapeOf(set.BlockRT[Index]);
  const TradeOutcome outcome = Step(set, Index, NewCumVolume, sourceInBand);
  // What the step holds back outlives the slot (TradeStepMemory.h): a change of it is
  // written at once, the source's volume under a print held at the next flush.
  if (HasRecord(set, Index)) {
    const TBlockRT& rt = set.BlockRT[Index];
    const THoldShape after = ShapeOf(rt);
    if (!(after == before)) TradeStepChanged(true);
    else if (after.Held > 0 || after.Records > 0) TradeStepChanged(false);
  }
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
