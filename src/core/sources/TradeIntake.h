#pragma once
// The trade and quote steps that every live source shares: the trade step of a slot (its
// judgement in tradestep/TradeStep.h), aggressor side, quote updates and the price scaling of
// particular instruments.
//
// GUI thread only: they change the shared records of a subscription set and fan them
// out to its subscribers.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "MarketRecords.h"
#include "dispatch/TSubscribeItems.h"
#include "tradestep/TradeStep.h"

namespace qv {

// A quote that changed less than this before a trade (about 10.4 ms) does not decide
// the trade's side; the previous quote pair does.
inline constexpr double QuoteSettleDays = 1.2e-7;

// True when a trade at Price and Time is taken as lifting the ask.
bool ClassifyTradeSide(const TBlockBA& quotes, double Price, DateTime Time);
// The same for slot Index of RTItems; false for an index without a slot.
bool ClassifyTradeSide(std::int32_t Index, double Price, DateTime Time);

// The trade step of slot Index (tradestep/TradeStep.h): the caller has set Time, Last and
// LastSize of the slot's TBlockRT. sourceInBand is the source's current block-trade band flag
// (inside a band no jump is a block trade); now is the clock the source stamped the record
// with (by default its own Time). The step judges the record against what it knows of the
// instrument (set.Steps[Index]) and what it takes as trades goes to the slot's subscribers,
// each with its verdict; PrevCumVolume follows. What it holds back goes to its memory
// (tradestep/TradeStepMemory.h) as it changes.
TradeOutcome ApplyTradeVolume(TSubscribeItems& set, std::int32_t Index, Volume NewCumVolume, bool sourceInBand);
TradeOutcome ApplyTradeVolume(TSubscribeItems& set, std::int32_t Index, Volume NewCumVolume, bool sourceInBand,
                              DateTime now);
// Hands the steps that moved since to the memory's writer, and says what it could not write
// (ReportTradeStepMemoryFailures). The source's watchdog calls it every second, and a source
// that stops once more.
void FlushTradeSteps(TSubscribeItems& set);

// Where a memory whose last write failed brought records held back, the store is asked whether
// it holds them (tradestep/TradeStepMemory.h): the records of the instrument that come before
// it answers wait with them, unheard, up to this long after the first of them by the source's
// clock (or as many as a hold keeps), and are then judged as they came: with the held records
// kept or dropped as the store said, or set aside where it said nothing by then.
inline constexpr double StoreAnswerWaitDays = 10.0 / 86400;
// The records that wait for the store are judged where it answered, or the wait is over at now
// (the source's clock). The source's watchdog calls it every second.
void JudgeWaitingRecords(TSubscribeItems& set, DateTime now);
// A source that stops judges them whatever came: nothing is left waiting.
void JudgeWaitingRecordsAtStop(TSubscribeItems& set);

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
