#pragma once
// What the live trade step knows of one instrument's source between two records: the level
// it stands on, the day it judges, and the records it holds back. The subscription set owns
// one per slot; the step's memory keeps it over a reconnect, a stop and a start. Plain data.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Calendar.h"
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

  bool empty() const { return Records.empty(); }
};

struct TTradeStep {
  TStepLevel Level;
  Volume DayVolume = 0;  // the day's volume of the last record it judged
  std::int64_t Day = 0;  // the trading day of the last record it judged (TradingDay); 0: none yet
  THeldFirst Held;
  bool Unsaved = false;  // changed since the memory took it

  // Something a later record is judged against: a day it judged, or records held.
  bool Knows() const { return Day != 0 || !Held.empty() || Level.Refused.Held > 0; }
};

// The trading day a time belongs to for an instrument, as a serial day: the calendar day but
// across midnight. A first session that opens in the evening and closes the next day
// (OraOpen1 after OraClose1) opens its day the evening before: from its opening on, a time
// belongs to the next day. A second session that closes after midnight (OraClose2 before
// OraOpen2) ends its day the morning after: until its close, a time belongs to the day
// before. Session times are times of day; one of 0 is not set.
inline std::int64_t TradingDay(const TRecSymbol& s, DateTime t) {
  constexpr std::int64_t MsPerDay = 86'400'000;
  if (!std::isfinite(t)) return 0;
  const auto ms = static_cast<std::int64_t>(std::llround(t * static_cast<double>(MsPerDay)));
  const std::int64_t day = FloorDiv(ms, MsPerDay);
  const auto tod = [](DateTime v) { return v - std::floor(v); };
  const DateTime open1 = tod(s.OraOpen1), close1 = tod(s.OraClose1);
  const DateTime open2 = tod(s.OraOpen2), close2 = tod(s.OraClose2);
  const bool fromEvening = open1 > 0 && close1 > 0 && open1 > close1;
  const bool pastMidnight = !fromEvening && open2 > 0 && close2 > 0 && close2 < open2;
  if (!fromEvening && !pastMidnight) return day;  // the common case: no session across midnight
  const auto msOf = [](DateTime v) { return static_cast<std::int64_t>(std::llround(v * static_cast<double>(MsPerDay))); };
  const std::int64_t at = ms - day * MsPerDay;
  if (fromEvening) return at >= msOf(open1) ? day + 1 : day;
  return at < msOf(close2) ? day - 1 : day;
}

}  // namespace qv
