#pragma once
// The trade and quote steps that every live source shares: trade size from the change
// of the cumulative day volume, volume drops, block trades, aggressor side, quote
// updates and the price scaling of particular instruments.
//
// GUI thread only: they change the shared records of a subscription set and fan them
// out to its subscribers.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "MarketRecords.h"
#include "dispatch/TSubscribeItems.h"

namespace qv {

// A quote that changed less than this before a trade (about 10.4 ms) does not decide
// the trade's side; the previous quote pair does.
inline constexpr double QuoteSettleDays = 1.2e-7;

// True when a trade at Price and Time is taken as lifting the ask.
bool ClassifyTradeSide(const TBlockBA& quotes, double Price, DateTime Time);
// The same for slot Index of RTItems; false for an index without a slot.
bool ClassifyTradeSide(std::int32_t Index, double Price, DateTime Time);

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

// The records after a held first trade that the step holds with it before it takes it as
// the day's volume.
inline constexpr std::size_t UnjudgedRecordsOnTop = 3;

// The trade step of slot Index: the caller has set Time, Last and LastSize of the slot's
// TBlockRT. sourceInBand is the source's current block-trade band flag (inside a band
// no jump is a block trade). Every record of the source passes here, falls and starts
// again from 0 included, and the step judges it once against what it knows of the
// instrument (set.Steps[Index]): what it dispatches is the feed without its bad records,
// each record with its verdict (RiseFrom, Start, TradeSize) for every subscriber to take as
// it stands. CumVolume is the day's volume without the rises the step refused; a rise past
// one trade of the instrument (OneTradeBound) is held in Refused and reaches no subscriber;
// a later fall that undoes it (TRefusedRises) and stands at or above the level it rose from
// is the trade that record reports, dispatched as such. A record that would take the day's
// volume below 0 is refused.
// What the step knows belongs to the instrument's trading day (TradingDay): the first record
// of a later day settles the earlier one (its held records released into it, its refusals
// gone) and is the new day's first trade, whether or not the volume started again from 0.
// A first trade (the day's first, after the volume starts again from 0, or a start's first
// record where the step knows no day) is taken whole. One that stands past half of one trade
// of the instrument, where a later fall of more than half of it would show it a print, is
// held with the records after it (up to UnjudgedRecordsOnTop on top) until a record judges
// it, whatever the time between them: a record that falls back by more than half of one
// trade shows it was a print, and the rises past one trade on top of it too; the records on
// top that were none are the day's first trade and its trades, standing under that record by
// its own trade, and that record is the first trade anew (held in turn if a later record may
// still show it a print). A further record or a record of a later day releases them as they
// came.
// After a start (the program's start, a reconnect, a new subscription) the step goes on from
// what its memory kept of the day (TradeStepMemory.h), as if it had never stopped: the first
// record's rise is the volume traded meanwhile, taken whole (never a print, never a trade at
// one price), and what was held is judged as it would have been. Dispatches to the slot's
// subscribers, then sets PrevCumVolume.
TradeOutcome ApplyTradeVolume(TSubscribeItems& set, std::int32_t Index, Volume NewCumVolume, bool sourceInBand);
// Hands the steps that moved since to the memory's writer, and says what it could not write
// (ReportTradeStepMemoryFailures). The source's watchdog calls it every second, and a source
// that stops once more.
void FlushTradeSteps(TSubscribeItems& set);
// Starts the intake's trace limits afresh, as at the program's start.
void ResetTradeIntakeTraces();
// The refused and beyond-one-trade volumes counted since then, and 1 once an instrument held
// more refused rises than it keeps one by one.
std::uint64_t TradeIntakeTracesCounted();

// The quote step for one side of slot Index, ending with the fan-out of the quote record.
// False for an index without a slot.
bool UpdateQuoteSide(TSubscribeItems& set, std::int32_t Index, bool IsAsk, double Price, DateTime Time);

// x rounded to the nearest multiple of 0.01, exact halves to the even neighbour.
double RoundTo2(double x);
// RoundTo2(k / p); 0, and a p whose inverse overflows, give 0 (never an infinite price).
double InvertPrice(double k, double p);

enum class PriceSourceKind : std::uint8_t { InteractiveBrokers, VisualTrader, IWT3Open };
// The price scaling of the instruments whose LinkIB asks for it (exact, case-sensitive):
// "JPY" is quoted inverted, "GBP" and "ZN" at Visual Trader in hundredths.
double ScalePrice(PriceSourceKind source, std::string_view linkIB, double p);

}  // namespace qv
