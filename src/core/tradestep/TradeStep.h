#pragma once
// The live trade step of one instrument: what it knows of the source between two records
// (the level it stands on, the day it judges, the records it holds back) and the judgement of
// each record against it. Every record of a source passes here, falls and starts again from 0
// included; the step judges it once, and what it takes as trades goes out with its verdict
// (RiseFrom, Start, TradeSize, Day) for every subscriber to take as it stands. It knows no
// subscription set and no source: the sources' adapter hands it the record and the slot's
// output (sources/TradeIntake.h), the memory keeps it over a stop (TradeStepMemory.h).
//
// The rules in a trader's words:
// - A rise past one trade of the instrument (OneTradeBound) is a print: held in Refused and
//   heard by nobody; a later fall that undoes it (TRefusedRises) and stands at or above the
//   level it rose from is the trade that record reports. A record that would take the day's
//   volume below 0 is refused.
// - What the step knows belongs to the instrument's trading day (TradingDay.h): the first
//   record of a later day settles the earlier one (its held records released into it, its
//   refusals gone) and is the new day's first trade, 0 before it or not. No record decides a
//   day ahead of the clock: one dated ahead is judged in the step's day, and a step whose day
//   is ahead of the clock (the clock came back, or a file said so) takes the day of the record.
// - A first trade (the day's first, after the volume starts again from 0, or a start's first
//   record where the step knows no day) is taken whole. One past half of one trade, which a
//   later fall of more than half of it would show a print, is held with the records after it
//   (up to UnjudgedRecordsOnTop on top) until a record judges it, whatever the time between
//   them: a fall of more than half of one trade shows it a print (the records on top that were
//   none stand under that record by its own trade, and that record is the first trade anew); a
//   further record or a record of a later day releases them as they came.
// - After a start (the program's start, a reconnect, a new subscription) the step goes on from
//   the day its memory kept, as if it had never stopped: the first record's rise is the volume
//   traded meanwhile, taken whole (never a print, never a trade at one price); one past one
//   trade may be that volume or a print on it, and is held until the records after it tell; a
//   record that corrects such a print is judged against the day kept, as a running program
//   judges a correction: it undoes that print first, and a refusal the day kept stands.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "MarketRecords.h"
#include "RefusedRises.h"

namespace qv {

// A record of the source that the step holds before any subscriber hears of it, as the
// source's adapter set it.
struct THeldTrade {
  DateTime Time = 0;
  double Last = 0, Open = 0, High = 0, Low = 0;
  Volume LastSize = 0;  // as the adapter gave it, a negative one too
  Volume Cum = 0;  // the source's cumulative volume; of a placed trade, its day's volume
  Volume Day = 0;  // the day's volume it makes if the first trade under it is true
  bool SourceInBand = false;
  std::uint8_t Tipo = 0;  // the trade's side when it came
  bool Print = false;     // a rise past one trade on top of the held ones
  bool Whole = false;     // a start's first record: its rise is volume traded meanwhile, taken whole
};

// Writes a held record's own fields (time, prices, size) into the slot a release fills.
void PutBack(TBlockRT& rt, const THeldTrade& h);
// The slot's own fields, which a release writes the held records into: what a source's
// adapter set for its next record (a price before its volume) is put back afterwards.
struct TSlotFields {
  explicit TSlotFields(const TBlockRT& rt) : held{rt.Time, rt.Last, rt.Open, rt.High, rt.Low, rt.LastSize} {}
  void PutBackInto(TBlockRT& rt) const { PutBack(rt, held); }
  THeldTrade held;
};

// Where the step stands on the source: its cumulative volume as it came, the rises past one
// trade of the instrument it refused there (a later fall may undo them), and whether the next
// record is a start's first (the program's start, a reconnect, a new subscription), whose
// rise is the volume traded while nobody listened.
struct TStepLevel {
  Volume Source = 0;
  TRefusedRises Refused;
  bool Resumed = false;
};

// The most records a hold keeps, placed trades included: prints on top of a first trade and
// trades placed under it come with no limit of their own from a broken feed; past it they
// are released as they came. The memory reads no more back.
inline constexpr std::size_t MaxHeldRecords = 64;

// The records after a held first trade that the step holds with it before it takes it as
// the day's volume.
inline constexpr std::size_t UnjudgedRecordsOnTop = 3;

// A first trade that a later record may still show a print, with the records after it, until
// a record judges it.
struct THeldFirst {
  // True trades a record showed to stand under it after it showed an earlier first trade a
  // print (their Cum is their day's volume), oldest first: they go before it.
  std::vector<THeldTrade> Placed;
  // The first trade, then the records on top of it as they came.
  std::vector<THeldTrade> Records;
  // The level the hold began from, which a release or a later judgement starts from again.
  TStepLevel Before;
  // The day's volume the hold began from: 0 for a day's first trade; after a start, the day
  // the step went on from, which a record that shows the first one a print is judged against.
  Volume DayBefore = 0;

  bool empty() const { return Records.empty(); }
};

// A record that came while the records held wait for the store's answer (AwaitsStore), as the
// adapter handed it over: judged in its turn once the answer came or the wait is over.
struct TWaitingRecord {
  THeldTrade Record;
  DateTime Now = 0;      // the clock when it came
  bool Resumed = false;  // a start's first record (the program's start, a reconnect)
};

struct TTradeStep {
  TStepLevel Level;
  Volume DayVolume = 0;  // the day's volume the records it took make; 0: the next is a first trade
  std::int64_t Day = 0;  // the trading day it judges (TradingDay); 0: none yet
  THeldFirst Held;
  bool Unsaved = false;  // changed since the memory took it
  // Restored from a memory whose last write failed: its held records wait for the store to
  // say whether it holds them already (TradeStepMemory.h) before the step judges a record.
  bool AwaitsStore = false;
  // The records that came meanwhile, oldest first, within a bound (sources/TradeIntake.h). Not
  // in the file: a stop judges them first.
  std::vector<TWaitingRecord> Waiting;

  // Something a later record is judged against: a day it judged, or records held.
  bool Knows() const { return Day != 0 || !Held.empty() || Level.Refused.Held > 0; }
};

enum class TradeOutcome : std::uint8_t {
  NoSlot,      // the index has no slot in the set: nothing changed
  Correction,  // the day's volume went down: counted, not dispatched
  Trade,       // an ordinary trade (size may be 0), dispatched; also the record that undoes a
               // print and stands at or above the level the print rose from
  BlockTrade,  // a block trade, dispatched with TradeSize 0
  FirstTrade,  // the first trade since a start or since the volume fell to 0, dispatched
  Refused,     // a volume no market reaches, or a record that would take the day's volume
               // below 0: traced, nothing changed
  Print,       // a rise past one trade of the instrument: held, no subscriber hears of it
  Unjudged,    // a first trade a later record may still show a print, or a record after it,
               // held until the next records tell
};

// Where the records the step takes as trades go: the slot's subscribers.
class ITradeStepOutput {
 public:
  virtual ~ITradeStepOutput() = default;
  // rt holds the record with its verdict; tipo is its side when it came. False when the slot
  // went away meanwhile (a subscriber reset the live set): the step stops there.
  virtual bool Emit(TBlockRT& rt, std::uint8_t tipo) = 0;
};

// One record of the source, as the adapter hands it over with the slot's record (Time, Last,
// LastSize... set in it).
struct TStepRecord {
  Volume Cum = 0;             // the source's cumulative volume of the day
  bool SourceInBand = false;  // the source's block-trade band flag (inside it no jump is a block trade)
  std::uint8_t Tipo = 0;      // its side against the quotes when it came
  DateTime Now = 0;           // the clock when it came (the sources stamp Time with it)
};

// Judges the record against st and hands what it takes as trades to out, each with its
// verdict; afterwards rt.CumVolume is the day's volume the step stands at.
TradeOutcome JudgeTrade(TTradeStep& st, TBlockRT& rt, const TRecSymbol& symbol, const TStepRecord& record,
                        ITradeStepOutput& out);

// The records held go out as they came into the step's own day, as a record of a later day
// releases them: for a subscribed instrument silent past the week its memory keeps. now: the
// clock. False when a subscriber took the slot away meanwhile.
bool ReleaseHeldRecords(TTradeStep& st, TBlockRT& rt, const TRecSymbol& symbol, DateTime now, ITradeStepOutput& out);

// The records held go unheard (the store holds them, or may): how an earlier run judged them is
// not known, nor the day's volume after them, so the step stands where the hold began with no
// day's volume: its next record is a first trade, taken whole.
void DropHeldRecords(TTradeStep& st);

// The trade of its own a record at cum makes, for a source that gives no size (IW T3): the
// rise of the source's volume since the record before as the step last saw it (during a hold,
// or among the records waiting for the store, too); 0 where the step saw none, across a start
// (what was traded meanwhile is no trade of its own) or for a fall.
Volume OwnTradeSize(const TTradeStep& st, Volume cum);

// Starts the step's trace limits afresh, as at the program's start.
void ResetTradeStepTraces();
// The refused and beyond-one-trade volumes counted since then, and 1 once an instrument held
// more refused rises than it keeps one by one.
std::uint64_t TradeStepTracesCounted();

}  // namespace qv
