#pragma once
// The one set of bounds for everything that comes from outside: trades and quotes of the
// sources, stored rows, server files and the instrument master (the price and day-volume
// bounds of MarketLimits.h with the rest). A value beyond them is no value a market has:
// the intake refuses it (a master value is replaced by one a market has) before it
// reaches a running sum or an array. Every intake, the engine's among them, includes this.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "MarketLimits.h"
#include "MarketRecords.h"

namespace qv {

// The largest volume of one trade, in contracts. No market prints ten thousand million
// contracts at once; a larger rise of the cumulative volume is a broken feed or row, and
// every intake takes it as no trade, as it takes a block jump.
inline constexpr Volume MaxTradeVolume = 10'000'000'000;

// The most constant-volume bars one trade may make in a bar series of its instrument.
// A market's largest single trade makes a few hundred; more is a broken feed or row, and
// its bars would flood the charts and the tables.
inline constexpr std::int32_t MaxBarsOfOneTrade = 5000;

// The largest rise of the cumulative volume that one trade of an instrument makes:
// MaxBarsOfOneTrade bars of its main series (BarreA), never past MaxTradeVolume, which
// is also the bound where the instrument has no main series. Every intake of trades, the
// rebuild and the recorder's bars judge a trade by this one bound, so that no window
// shows a print that another refuses. A finer series (BarreTT) guards only its own bars
// against more than MaxBarsOfOneTrade of them: an ordinary trade still reaches every
// other window.
inline Volume OneTradeBound(Volume barreA) {
  Volume bound = 0;
  if (barreA <= 0 || __builtin_mul_overflow(barreA, Volume{MaxBarsOfOneTrade}, &bound)) return MaxTradeVolume;
  return std::min(bound, MaxTradeVolume);
}
inline Volume OneTradeBound(const TRecSymbol& s) { return OneTradeBound(s.BarreA); }

// Times are date-time serial numbers within +-MaxTimeSerial days (beyond the year 29000):
// whole milliseconds of such a time never overflow.
inline constexpr double MaxTimeSerial = 1e7;

// A dimensionless factor of the master (the decay of the book pressure over its window).
inline constexpr double MaxMasterFactor = 1e6;

inline bool IsMarketTime(DateTime t) { return std::fabs(t) <= MaxTimeSerial; }  // false for NaN

// A rise of the cumulative volume that one trade can make.
inline bool IsMarketTrade(Volume rise) { return rise >= 0 && rise <= MaxTradeVolume; }

// A rise that one trade of an instrument makes (its OneTradeBound).
inline bool IsOneTrade(Volume rise, Volume tradeBound) { return rise >= 0 && rise <= tradeBound; }

// A rise that is an ordinary trade: one trade of the instrument, below the block-trade
// threshold or inside a block-trade band. A fall, a block jump outside a band and a rise
// no trade makes only move the bar boundaries.
inline bool IsOrdinaryTrade(Volume rise, Volume blockTrade, bool inBand, Volume tradeBound) {
  return IsOneTrade(rise, tradeBound) && (rise < blockTrade || inBand);
}

// A running sum of volumes a market can reach, also as a double (a VSI).
inline bool IsRunningVolume(double v) { return std::fabs(v) <= static_cast<double>(MaxRunningVolume); }

// A trade or quote the engine takes: a market time and a market price.
inline bool IsUsableRecord(const TBlockRT& r) { return IsMarketTime(r.Time) && IsMarketPrice(r.Last); }

// A trade that carries the source's cumulative day volume; the difference of two such
// volumes never overflows.
inline bool IsUsableTrade(const TBlockRT& r) { return IsUsableRecord(r) && IsMarketVolume(r.CumVolume); }

// A stored constant-volume bar: its time, its four prices and a VSI within the running sums.
inline bool IsUsableBar(const TBlockRT& r) {
  return IsMarketTime(r.Time) && IsMarketPrice(r.Open) && IsMarketPrice(r.High) && IsMarketPrice(r.Low) &&
         IsMarketPrice(r.Last) && IsRunningVolume(r.VSI);
}

// A stored price-level row: a level, its price and at most a day's volume, or a row of
// session prices (a negative volume), whose prices the intake checks one by one.
inline bool IsUsableLevelRow(const TBlockRT& r) {
  return IsUsableRecord(r) && (r.CumVolume < 0 || IsMarketVolume(r.CumVolume));
}

// ---- values of the instrument master ----

// A volume of the master (bar size, block-trade threshold, book-pressure volume): 0 .. the
// largest day volume. A negative one is none (0); a larger one is the largest, which no
// day reaches.
inline Volume MasterVolume(Volume v) { return std::clamp<Volume>(v, 0, MaxMarketVolume); }
// A price distance of the master (the width of the bands): finite and within a market
// price.
inline bool IsMasterPriceDistance(double d) { return std::fabs(d) <= MaxMarketPrice; }
// The decay of the moving average's weights per bar: 0 (equal weights) .. 1 (the newest
// close only); NaN is none (0).
inline double MasterDecay(double d) { return d >= 0 ? std::min(d, 1.0) : 0.0; }
// A factor of the master: finite, within MaxMasterFactor; anything else is none (0).
inline double MasterFactor(double f) { return std::fabs(f) <= MaxMasterFactor ? f : 0.0; }

}  // namespace qv
