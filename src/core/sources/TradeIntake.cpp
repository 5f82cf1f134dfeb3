#include "sources/TradeIntake.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "IntakeBounds.h"
#include "TradeStep.h"
#include "app/Globals.h"
#include "dispatch/TDispatchData.h"
#include "dispatch/TradeStepMemory.h"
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
TRefusedRises UnderFirst(const TStepLevel& level, Volume n) {
  if (!level.Resumed || level.Refused.Held == 0) return {};
  TRefusedRises held = level.Refused;
  Volume source = level.Source;
  held.GiveBack(source, n);
  return n < held.Held ? TRefusedRises{} : held;
}

void RefusedUnderFirst(TStepLevel& level, Volume n) { level.Refused = UnderFirst(level, n); }

// The day's volume a first trade at n makes, nothing changed.
Volume FirstLevel(const TStepLevel& level, Volume n) { return n - UnderFirst(level, n).Held; }

// A first trade at the day's volume `day` (the source at `source`): the day's volume starts
// here, taken whole; the trade's own size is its last size, within `rise` where the volume
// before it is known (a start's first record: what was traded meanwhile).
TradeOutcome StartDay(TBlockRT& rt, TTradeStep& st, Volume source, Volume day, Volume bound,
                      Volume rise = MaxRunningVolume) {
  st.Level.Resumed = false;
  st.Level.Source = source;
  rt.IsBlockTrade = 0;
  rt.CumVolume = day;
  SetVolumeBases(rt, day);
  rt.TradeSize = std::min(OwnSize(rt.LastSize, bound, day), rise);
  rt.RiseFrom = day - rt.TradeSize;
  rt.Start = 1;
  return TradeOutcome::FirstTrade;
}

// A first trade: the day's volume starts here.
TradeOutcome FirstTrade(TBlockRT& rt, TTradeStep& st, Volume n, Volume bound) {
  RefusedUnderFirst(st.Level, n);
  return StartDay(rt, st, n, n - st.Level.Refused.Held, bound);
}

// A start's first record on the day's volume the step remembers (rt.CumVolume), at the day's
// volume `day`: a rise since is the volume traded while nobody listened, taken whole and
// never a trade at one price (its own trade is its last size, within the rise); a fall is a
// fall. The bar series start from here either way, as at a first trade.
TradeOutcome ResumeDay(TBlockRT& rt, TTradeStep& st, Volume source, Volume day, Volume bound) {
  const Volume before = rt.CumVolume;
  if (day >= before) return StartDay(rt, st, source, day, bound, day - before);
  st.Level.Resumed = false;
  st.Level.Source = source;
  rt.Start = 0;
  rt.CumVolume = day;
  SetVolumeBases(rt, day);
  return TradeOutcome::Correction;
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
// from where the volume then stands is held (a print), but for a start's first record, whose
// rise is what was traded meanwhile. A record that would leave the day's volume below 0,
// under the rises still held, is no reading of a feed: nothing changes.
TRawVerdict JudgeRaw(TStepLevel& level, Volume n, Volume bound) {
  bool belowZero = false;
  const Volume from = LevelAfterGiveBack(level.Refused, level.Source, n, belowZero);
  if (belowZero) return TRawVerdict::BelowZero;
  Volume source = level.Source;
  level.Refused.GiveBack(source, n);
  level.Source = n;
  if (n - from > bound && !level.Resumed) {
    level.Refused.Refuse(n - from);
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
TradeOutcome AccountVolume(TBlockRT& rt, TTradeStep& st, Volume n, Volume blockTrade, Volume bound,
                           bool sourceInBand) {
  if (!IsMarketVolume(n) || !IsMarketVolume(st.Level.Source)) return TradeOutcome::Refused;
  if (rt.CumVolume <= 0) return FirstTrade(rt, st, n, bound);
  switch (JudgeRaw(st.Level, n, bound)) {
    case TRawVerdict::BelowZero: return TradeOutcome::Refused;
    case TRawVerdict::Print: return TradeOutcome::Print;
    case TRawVerdict::Level: break;
  }
  const Volume day = st.Level.Source - st.Level.Refused.Held;
  if (st.Level.Resumed) return ResumeDay(rt, st, st.Level.Source, day, bound);
  return AccountDayVolume(rt, day, blockTrade, sourceInBand);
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

void TraceOutcome(const TBlockRT& rt, const TTradeStep& st, TradeOutcome outcome, Volume n, Volume before) {
  TIntakeTraces& t = IntakeTraces();
  // Built only for a line written: this runs on every record.
  const auto head = [&rt] { return "ApplyTradeVolume : " + rt.CodDB + " : "; };
  if (outcome == TradeOutcome::Refused && !IsMarketVolume(n) && t.refused.Count())
    WriteTrace(head() + "volume " + std::to_string(n) + " rifiutato (oltre i limiti di mercato)" + Count(t.refused));
  if (outcome == TradeOutcome::Refused && IsMarketVolume(n) && t.belowZero.Count())
    WriteTrace(head() + "volume " + std::to_string(n) + " rifiutato (il volume del giorno senza i salti rifiutati scenderebbe sotto 0)" +
               Count(t.belowZero));
  if (outcome == TradeOutcome::Print && t.print.Count())
    WriteTrace(head() + "salto del volume da " + std::to_string(before) + " a " + std::to_string(n) +
               " rifiutato (oltre il volume di uno scambio)" + Count(t.print));
  if (st.Level.Refused.Full && !t.heldFull) {
    t.heldFull = true;
    WriteTrace(head() + "oltre " + std::to_string(TRefusedRises::Depth) +
               " salti rifiutati tenuti, il più vecchio escluso per sempre");
  }
}

void TraceFirstPrint(const TBlockRT& rt, Volume first, Volume n) {
  TTraceLimit& limit = IntakeTraces().firstPrint;
  if (limit.Count())
    WriteTrace("ApplyTradeVolume : " + rt.CodDB + " : primo scambio a " + std::to_string(first) +
               " preso come stampa (il volume torna a " + std::to_string(n) + ")" + Count(limit));
}

// The record the adapter set in the slot, held as it came.
THeldTrade Holding(const TBlockRT& rt, const TBlockBA& quotes, Volume n, bool sourceInBand) {
  THeldTrade h;
  h.Time = rt.Time;
  h.Last = rt.Last;
  h.Open = rt.Open;
  h.High = rt.High;
  h.Low = rt.Low;
  h.LastSize = rt.LastSize;
  h.Cum = n;
  h.SourceInBand = sourceInBand;
  h.Tipo = ClassifyTradeSide(quotes, rt.Last, rt.Time) ? 1 : 0;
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
  return set.HasSlot(Index) && static_cast<std::size_t>(Index) < set.BlockRT.size() &&
         static_cast<std::size_t>(Index) < set.Steps.size();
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
  TTradeStep& st = set.Steps[Index];
  const Volume before = st.Level.Source;
  const TRecSymbol& symbol = set.Symbols[Index];
  const TradeOutcome outcome = AccountVolume(rt, st, n, symbol.BlockTrade, OneTradeBound(symbol), sourceInBand);
  TraceOutcome(rt, st, outcome, n, before);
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
    TTradeStep& st = set.Steps[Index];
    const TRecSymbol& symbol = set.Symbols[Index];
    const THeldTrade& p = placed[k];
    PutBack(rt, p);
    const Volume source = p.Cum + st.Level.Refused.Held;
    TradeOutcome outcome = TradeOutcome::FirstTrade;
    if (k == 0) {
      StartDay(rt, st, source, p.Cum, OneTradeBound(symbol));
    } else if (p.Whole) {
      outcome = ResumeDay(rt, st, source, p.Cum, OneTradeBound(symbol));
    } else {
      st.Level.Source = source;
      outcome = AccountDayVolume(rt, p.Cum, symbol.BlockTrade, p.SourceInBand);
    }
    if (IsDispatched(outcome)) Dispatch(set, Index, &p.Tipo);
  }
}

// The state the hold began from: the day's volume not started, the level it stood on.
void StateBefore(TBlockRT& rt, TTradeStep& st, const THeldFirst& held) {
  st.Level = held.Before;
  rt.CumVolume = 0;
}

// The trades placed under the first trade at n, dispatched: the rises refused under n are
// under them too.
void StartWithPlaced(TSubscribeItems& set, std::int32_t Index, const std::vector<THeldTrade>& placed, Volume n) {
  TStepLevel& level = set.Steps[Index].Level;
  RefusedUnderFirst(level, n);
  level.Resumed = false;
  DispatchPlaced(set, Index, placed);
}

// The held records dispatched as they came: the placed trades, then the first trade taken
// whole and the records on top of it, judged anew from the level before the hold (a start's
// first record among them taken whole again).
void Release(TSubscribeItems& set, std::int32_t Index) {
  const TSlotFields slot(set.BlockRT[Index]);
  const THeldFirst held = std::exchange(set.Steps[Index].Held, {});
  StateBefore(set.BlockRT[Index], set.Steps[Index], held);
  if (!held.Placed.empty()) StartWithPlaced(set, Index, held.Placed, held.Records.front().Cum);
  for (std::size_t k = 0; k < held.Records.size() && HasRecord(set, Index); ++k) {
    const THeldTrade& h = held.Records[k];
    PutBack(set.BlockRT[Index], h);
    if (h.Whole) set.Steps[Index].Level.Resumed = true;
    StepAndDispatch(set, Index, h.Cum, h.SourceInBand, &h.Tipo);
  }
  if (HasRecord(set, Index)) slot.PutBackInto(set.BlockRT[Index]);
}

// Holds the first trade at n (the day's volume `day`) on top of the level `held` began from,
// with the trades placed under it.
void HoldFirst(TSubscribeItems& set, std::int32_t Index, THeldFirst held, Volume n, Volume day, bool sourceInBand) {
  TBlockRT& rt = set.BlockRT[Index];
  TTradeStep& st = set.Steps[Index];
  StateBefore(rt, st, held);
  RefusedUnderFirst(st.Level, n);
  // The records on top are judged as any: a rise past one trade there is a print.
  st.Level.Resumed = false;
  st.Level.Source = n;
  THeldTrade first = Holding(rt, set.BlockBA[Index], n, sourceInBand);
  first.Day = day;
  held.Records.assign(1, first);
  st.Held = std::move(held);
}

// A first trade a later record may still show a print: it stands past half the bound.
bool MayBeAPrint(Volume day, Volume bound) { return day > bound / 2; }

// A record at n rises past one trade from where the source stands, once it gave back the
// rises it undoes.
bool RisesPastOneTrade(const TStepLevel& level, Volume n, Volume bound) {
  bool belowZero = false;
  const Volume from = LevelAfterGiveBack(level.Refused, level.Source, n, belowZero);
  return !belowZero && n - from > bound;
}

// A record at n fell back from the held first trade by more than half the bound: that first
// trade was a print, and so were the rises past one trade on top of it. The records on top
// that were none are the trades the feed went on with: they stand under n, after the trades
// placed before, each its own rise after the one before and the last n's own trade below n.
// n is the first trade anew, held in turn where a later record may still show it a print.
// True: n goes on as any record, nothing held any more.
bool TakeBack(TSubscribeItems& set, std::int32_t Index, Volume n, bool sourceInBand, TradeOutcome& outcome) {
  TBlockRT& rt = set.BlockRT[Index];
  TTradeStep& st = set.Steps[Index];
  const Volume bound = OneTradeBound(set.Symbols[Index]);
  THeldFirst held = std::exchange(st.Held, {});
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
  StateBefore(rt, st, held);
  const Volume day = FirstLevel(st.Level, n);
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
  TTradeStep& st = set.Steps[Index];
  const Volume bound = OneTradeBound(set.Symbols[Index]);
  const Volume before = st.Level.Source;
  bool belowZero = false;
  const Volume from = IsMarketVolume(n) ? LevelAfterGiveBack(st.Level.Refused, st.Level.Source, n, belowZero) : 0;
  if (!IsMarketVolume(n) || belowZero) {
    outcome = TradeOutcome::Refused;
    TraceOutcome(rt, st, outcome, n, before);
    return false;
  }
  if (from - n > (bound + 1) / 2) return TakeBack(set, Index, n, sourceInBand, outcome);
  // A start's first record that rises past one trade is no record on top: the volume traded
  // while the program was down, or a print on it, which the records after it tell.
  const bool resumed = st.Level.Resumed;
  const bool gap = resumed && n - from > bound;
  const THeldFirst& held = st.Held;
  const auto onTop = std::count_if(held.Records.begin() + 1, held.Records.end(), [](const THeldTrade& h) { return !h.Print; });
  if (gap || static_cast<std::size_t>(onTop) >= UnjudgedRecordsOnTop ||
      held.Records.size() + held.Placed.size() >= MaxHeldRecords) {
    // A gap after a start, or one more than are held: the first trade was the day's volume.
    Release(set, Index);
    if (!HasRecord(set, Index)) {
      outcome = TradeOutcome::NoSlot;
      return false;
    }
    // A start's first record goes on as one, judged against what was released.
    if (resumed) set.Steps[Index].Level.Resumed = true;
    return true;
  }
  THeldTrade current = Holding(rt, set.BlockBA[Index], n, sourceInBand);
  current.Whole = std::exchange(st.Level.Resumed, false);
  current.Print = JudgeRaw(st.Level, n, bound) == TRawVerdict::Print;
  current.Day = n - st.Level.Refused.Held;
  if (current.Print) TraceOutcome(rt, st, TradeOutcome::Print, n, before);
  st.Held.Records.push_back(current);
  outcome = TradeOutcome::Unjudged;
  return false;
}

// A record of a later trading day than the step judged: what the earlier day held is
// released into that day, what it refused goes with it, and the record is the new day's
// first trade, taken whole, whether or not the volume started again from 0. False when a
// subscriber took the slot away meanwhile.
bool SettleEarlierDay(TSubscribeItems& set, std::int32_t Index) {
  if (!set.Steps[Index].Held.empty()) {
    Release(set, Index);
    if (!HasRecord(set, Index)) return false;
  }
  set.Steps[Index].Level = TStepLevel{};
  set.BlockRT[Index].CumVolume = 0;
  return true;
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
THoldShape ShapeOf(const TTradeStep& st) {
  const THeldFirst& h = st.Held;
  return {h.Records.size(), h.Placed.size(), st.Level.Refused.Rises.size(), st.Level.Refused.Held,
          h.Records.empty() ? 0 : h.Records.front().Cum};
}

TradeOutcome Step(TSubscribeItems& set, std::int32_t Index, Volume NewCumVolume, bool sourceInBand, std::int64_t day) {
  if (IsMarketVolume(NewCumVolume) && set.Steps[Index].Day != 0 && day > set.Steps[Index].Day) {
    if (!SettleEarlierDay(set, Index)) return TradeOutcome::NoSlot;
    // A new day that starts from 0 has no trade yet: its next record is its first.
    if (NewCumVolume == 0) return TradeOutcome::Correction;
  }
  TradeOutcome outcome = TradeOutcome::Unjudged;
  if (!set.Steps[Index].Held.empty() && !TakeWhileHeld(set, Index, NewCumVolume, sourceInBand, outcome))
    return outcome;
  TBlockRT& rt = set.BlockRT[Index];
  TTradeStep& st = set.Steps[Index];
  const Volume bound = OneTradeBound(set.Symbols[Index]);
  // A first trade a later record may show a print, or a start's first record that rises past
  // one trade (the volume traded meanwhile, or a print on it): the next records tell what it
  // was, as they tell a running program.
  if (IsMarketVolume(NewCumVolume) && (rt.CumVolume <= 0 ? MayBeAPrint(FirstLevel(st.Level, NewCumVolume), bound)
                                                         : st.Level.Resumed && RisesPastOneTrade(st.Level, NewCumVolume, bound))) {
    THeldFirst held;
    held.Before = st.Level;
    if (!st.Level.Resumed) held.Before.Refused = {};
    HoldFirst(set, Index, std::move(held), NewCumVolume, FirstLevel(st.Level, NewCumVolume), sourceInBand);
    return TradeOutcome::Unjudged;
  }
  return StepAndDispatch(set, Index, NewCumVolume, sourceInBand);
}

}  // namespace

TradeOutcome ApplyTradeVolume(TSubscribeItems& set, std::int32_t Index, Volume NewCumVolume, bool sourceInBand) {
  if (!HasRecord(set, Index)) return TradeOutcome::NoSlot;
  const THoldShape before = ShapeOf(set.Steps[Index]);
  const std::int64_t day = TradingDay(set.Symbols[Index], set.BlockRT[Index].Time);
  const TradeOutcome outcome = Step(set, Index, NewCumVolume, sourceInBand, day);
  if (HasRecord(set, Index)) {
    TTradeStep& st = set.Steps[Index];
    if (IsMarketVolume(NewCumVolume)) st.Day = std::max(st.Day, day);
    st.DayVolume = set.BlockRT[Index].CumVolume;
    // What the step holds back outlives the slot (TradeStepMemory.h): a change of it goes to
    // the memory's writer now, the level moved at the next flush.
    st.Unsaved = true;
    if (!(ShapeOf(st) == before)) {
      SaveTradeStep(set.Symbols[Index].CodDB, st);
      st.Unsaved = false;
    }
  }
  return outcome;
}

void FlushTradeSteps(TSubscribeItems& set) {
  for (std::size_t i = 0; i < set.Steps.size() && i < set.Symbols.size(); ++i) {
    TTradeStep& st = set.Steps[i];
    if (!st.Unsaved) continue;
    st.Unsaved = false;
    SaveTradeStep(set.Symbols[i].CodDB, st);
  }
  ReportTradeStepMemoryFailures();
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
