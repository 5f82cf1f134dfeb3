#pragma once
// The trading day a time belongs to for an instrument: the one rule every reading that
// groups trades by day shares with the live trade step, which judges it once per record.

#include <cmath>
#include <cstdint>

#include "Calendar.h"
#include "MarketRecords.h"

namespace qv {

// The trading day of t as a serial day: the calendar day but across midnight. A first session
// that opens in the evening and closes the next day (OraOpen1 after OraClose1) opens its day
// the evening before: from its opening on, a time belongs to the next day. A second session
// that closes after midnight (OraClose2 before OraOpen2) ends its day the morning after: until
// its close, a time belongs to the day before. Session times are times of day; one of 0 is
// not set.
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
