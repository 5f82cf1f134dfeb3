#include "sources/TradeIntake.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FloatCompare.h"
#include "app/Globals.h"
#include "dispatch/TDispatchData.h"
#include "tradestep/TradeStepMemory.h"
#include "tradestep/TradeStepWriter.h"
#include "util/DateTimeSerial.h"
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

bool HasRecord(const TSubscribeItems& set, std::int32_t Index) {
  return set.HasSlot(Index) && static_cast<std::size_t>(Index) < set.BlockRT.size() &&
         static_cast<std::size_t>(Index) < set.Steps.size() && static_cast<std::size_t>(Index) < set.BlockBA.size();
}

// The slot's subscribers, as the step's output: the side and the band go with the record.
class TSlotOutput final : public ITradeStepOutput {
 public:
  TSlotOutput(TSubscribeItems& set, std::int32_t index) : set_(set), index_(index), step_(&set.Steps[index]) {}

  bool Emit(TBlockRT& rt, std::uint8_t tipo) override {
    rt.Tipo = tipo;
    set_.BlockBA[index_].LastTradeAtAsk = tipo;
    rt.InBand = InBlockTradeBand(rt.Time) ? 1 : 0;
    const Volume day = rt.CumVolume;
    DispatchBlockRT(set_.DispatcherAt(index_), rt);
    // A subscriber may reset the set during the fan-out: the slot is then the step's no more.
    if (!Holds()) return false;
    rt.PrevCumVolume = day;
    return true;
  }
  // The slot still holds the step the record was judged with.
  bool Holds() const { return HasRecord(set_, index_) && &set_.Steps[index_] == step_; }

 private:
  TSubscribeItems& set_;
  std::int32_t index_;
  const TTradeStep* step_;
};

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

}  // namespace

TradeOutcome ApplyTradeVolume(TSubscribeItems& set, std::int32_t Index, Volume NewCumVolume, bool sourceInBand) {
  // The sources stamp a record with the clock when it comes.
  if (!HasRecord(set, Index)) return TradeOutcome::NoSlot;
  return ApplyTradeVolume(set, Index, NewCumVolume, sourceInBand, set.BlockRT[Index].Time);
}

namespace {

// The held records a memory whose last write failed brought back, kept or dropped as the
// store said (or set aside where it said nothing).
void TakeStoresAnswerOrDrop(const std::string& code, TTradeStep& st) {
  if (st.AwaitsStore && !TakeStoresAnswer(code, st)) DropHeldRecords(st);
}

// The record in the slot, judged with its side, and what the step holds handed to the memory.
TradeOutcome Judge(TSubscribeItems& set, std::int32_t Index, const TStepRecord& record) {
  TTradeStep& st = set.Steps[Index];
  const THoldShape before = ShapeOf(st);
  TSlotOutput output(set, Index);
  const TradeOutcome outcome = JudgeTrade(st, set.BlockRT[Index], set.Symbols[Index], record, output);
  if (output.Holds()) {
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

// The store is still to answer for the records held of slot Index, and the records waiting for
// it wait on at now (nullopt: the source stops).
bool StillWaits(const TSubscribeItems& set, std::int32_t Index, std::optional<DateTime> now) {
  const TTradeStep& st = set.Steps[Index];
  if (!st.AwaitsStore || !now || !AwaitsStoresAnswer(set.Symbols[Index].CodDB)) return false;
  if (st.Waiting.empty()) return true;
  if (st.Waiting.size() >= MaxHeldRecords) return false;
  // A clock that came back ends the wait too.
  const DateTime first = st.Waiting.front().Now;
  return *now >= first && *now - first < StoreAnswerWaitDays;
}

// The held records of slot Index kept or dropped as the store said (or set aside), then the
// records that waited judged as they came, each in the slot as the adapter had set it. The
// slot's fields the adapter set for its next record are put back. One at a time: a subscriber
// may reset the set during a fan-out, and what still waits goes with the step to its next
// slot. False when the slot went away meanwhile.
bool JudgeWaiting(TSubscribeItems& set, std::int32_t Index) {
  TTradeStep* st = &set.Steps[Index];
  // A start since they waited (a reconnect) is the next record's, not theirs; held records
  // set aside make the first of them a start's.
  const bool resumed = std::exchange(st->Level.Resumed, false);
  TakeStoresAnswerOrDrop(set.Symbols[Index].CodDB, *st);
  TBlockRT& rt = set.BlockRT[Index];
  const TSlotFields adapter(rt);
  while (!st->Waiting.empty()) {
    const TWaitingRecord w = st->Waiting.front();
    st->Waiting.erase(st->Waiting.begin());
    const THeldTrade& h = w.Record;
    PutBack(rt, h);
    if (w.Resumed) st->Level.Resumed = true;
    TStepRecord record;
    record.Cum = h.Cum;
    record.SourceInBand = h.SourceInBand;
    record.Tipo = h.Tipo;
    record.Now = w.Now;
    Judge(set, Index, record);
    if (!HasRecord(set, Index) || &set.Steps[Index] != st) return false;
  }
  st->Level.Resumed = st->Level.Resumed || resumed;
  adapter.PutBackInto(rt);
  return true;
}

void JudgeWaitingAt(TSubscribeItems& set, std::optional<DateTime> now) {
  // By index, each looked up again: a fan-out may reset the set.
  for (std::int32_t i = 0; static_cast<std::size_t>(i) < set.Steps.size(); ++i) {
    if (!HasRecord(set, i) || set.Steps[i].Waiting.empty() || StillWaits(set, i, now)) continue;
    JudgeWaiting(set, i);
  }
}

// A subscribed instrument silent past the week the memory keeps: the first trade its step
// still holds goes out into its own day, as a record of a later day would release it, never
// lost with the memory's week. The slots are found first: a subscriber may reset the set as a
// record goes out.
void ReleaseTheWeekGone(TSubscribeItems& set) {
  struct TGone {
    std::int32_t Slot;
    std::string Code;
    std::int64_t Day;
  };
  std::vector<TGone> gone;
  for (std::size_t i = 0; i < set.Steps.size() && i < set.Symbols.size(); ++i)
    if (!set.Steps[i].Held.empty() && TradeStepDayGone(set.Steps[i].Day))
      gone.push_back({static_cast<std::int32_t>(i), set.Symbols[i].CodDB, set.Steps[i].Day});
  TradeStepDaysReleased();
  for (const TGone& g : gone) {
    const std::int32_t i = g.Slot;
    if (!HasRecord(set, i) || set.Symbols[i].CodDB != g.Code || set.Steps[i].Day != g.Day || set.Steps[i].Held.empty())
      continue;
    TTradeStep& st = set.Steps[i];
    const std::string& code = g.Code;
    TakeStoresAnswerOrDrop(code, st);
    if (st.Held.empty()) continue;
    WriteTrace("ApplyTradeVolume : " + code + " : " + std::to_string(st.Held.Records.size() + st.Held.Placed.size()) +
               " scambi tenuti del " + FormatDateTime("dd/mm/yyyy", static_cast<DateTime>(st.Day)) +
               " rilasciati nel loro giorno: nessun record da oltre " + std::to_string(StepMemoryKeptDays) + " giorni");
    TSlotOutput output(set, i);
    ReleaseHeldRecords(st, set.BlockRT[i], set.Symbols[i], Now(), output);
    if (!output.Holds()) continue;
    st.Unsaved = false;
    SaveTradeStep(code, st);
  }
}

}  // namespace

TradeOutcome ApplyTradeVolume(TSubscribeItems& set, std::int32_t Index, Volume NewCumVolume, bool sourceInBand,
                              DateTime now) {
  if (!HasRecord(set, Index)) return TradeOutcome::NoSlot;
  TTradeStep& st = set.Steps[Index];
  TBlockRT& rt = set.BlockRT[Index];
  TStepRecord record;
  record.Cum = NewCumVolume;
  record.SourceInBand = sourceInBand;
  record.Tipo = ClassifyTradeSide(set.BlockBA[Index], rt.Last, rt.Time) ? 1 : 0;
  record.Now = now;
  // Records held that a memory whose last write failed brought back wait for the store, and
  // the records after them with them, within the bound.
  if (StillWaits(set, Index, now)) {
    TWaitingRecord w;
    w.Record = TSlotFields(rt).held;
    w.Record.Cum = NewCumVolume;
    w.Record.SourceInBand = sourceInBand;
    w.Record.Tipo = record.Tipo;
    w.Now = now;
    // Judged later: the start's first record is that one.
    w.Resumed = std::exchange(st.Level.Resumed, false);
    st.Waiting.push_back(w);
    return TradeOutcome::Unjudged;
  }
  if ((st.AwaitsStore || !st.Waiting.empty()) && !JudgeWaiting(set, Index)) return TradeOutcome::NoSlot;
  return Judge(set, Index, record);
}

void FlushTradeSteps(TSubscribeItems& set) {
  for (std::size_t i = 0; i < set.Steps.size() && i < set.Symbols.size(); ++i) {
    TTradeStep& st = set.Steps[i];
    if (!st.Unsaved) continue;
    st.Unsaved = false;
    SaveTradeStep(set.Symbols[i].CodDB, st);
  }
  // After the saves: a day they made the newest goes out in the same turn.
  ReleaseTheWeekGone(set);
  ReportTradeStepMemoryFailures();
}

void JudgeWaitingRecords(TSubscribeItems& set, DateTime now) { JudgeWaitingAt(set, now); }

void JudgeWaitingRecordsAtStop(TSubscribeItems& set) { JudgeWaitingAt(set, std::nullopt); }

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
