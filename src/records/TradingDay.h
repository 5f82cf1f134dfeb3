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
namespace tradingday {

inline constexpr std::int64_t MsPerDay = 86'400'000;

inline DateTime TimeOfDay(DateTime v) { return v - std::floor(v); }
inline std::int64_t MsOf(DateTime v) { return static_cast<std::int64_t>(std::llround(v * static_cast<double>(MsPerDay))); }

// The first session opens in the evening and closes the next day.
inline bool FromEvening(const TRecSymbol& s) {
  const DateTime open1 = TimeOfDay(s.OraOpen1), close1 = TimeOfDay(s.OraClose1);
  return open1 > 0 && close1 > 0 && open1 > close1;
}
// The second session closes after midnight.
inline bool PastMidnight(const TRecSymbol& s) {
  const DateTime open2 = TimeOfDay(s.OraOpen2), close2 = TimeOfDay(s.OraClose2);
  return !FromEvening(s) && open2 > 0 && close2 > 0 && close2 < open2;
}

}  // namespace tradingday

// A session of the instrument runs across midnight: its trading day is not the calendar's.
inline bool CrossesMidnight(const TRecSymbol& s) { return tradingday::FromEvening(s) || tradingday::PastMidnight(s); }

inline std::int64_t TradingDay(const TRecSymbol& s, DateTime t) {
  using namespace tradingday;
  if (!std::isfinite(t)) return 0;
  const auto ms = static_cast<std::int64_t>(std::llround(t * static_cast<double>(MsPerDay)));
  const std::int64_t day = FloorDiv(ms, MsPerDay);
  const bool fromEvening = FromEvening(s);
  if (!fromEvening && !PastMidnight(s)) return day;  // the common case: no session across midnight
  const std::int64_t at = ms - day * MsPerDay;
  if (fromEvening) return at >= MsOf(TimeOfDay(s.OraOpen1)) ? day + 1 : day;
  return at < MsOf(TimeOfDay(s.OraClose2)) ? day - 1 : day;
}

// Where trading day `day` begins and ends, as times: [day, day + 1) but across midnight.
struct TTradingDaySpan {
  DateTime From, To;
};
inline TTradingDaySpan TradingDaySpan(const TRecSymbol& s, std::int64_t day) {
  const auto d = static_cast<DateTime>(day);
  if (tradingday::FromEvening(s)) {
    const DateTime open1 = tradingday::TimeOfDay(s.OraOpen1);
    return {d - 1 + open1, d + open1};
  }
  if (tradingday::PastMidnight(s)) {
    const DateTime close2 = tradingday::TimeOfDay(s.OraClose2);
    return {d + close2, d + 1 + close2};
  }
  return {d, d + 1};
}

// The session times of the instrument as milliseconds from the midnight that begins their
// trading day: an evening opening of the first session lies before it (below 0), a close
// of the second after midnight past the day's end. Where no session crosses midnight they
// are the times of day.
struct TSessionMs {
  std::int64_t Open1, Close1, Open2, Close2;
};
inline TSessionMs SessionMs(const TRecSymbol& s, std::int64_t open1, std::int64_t close1, std::int64_t open2,
                            std::int64_t close2) {
  if (tradingday::FromEvening(s)) {
    open1 -= tradingday::MsPerDay;
    if (open2 > close2) open2 -= tradingday::MsPerDay;  // a second session from the evening as well
  }
  if (tradingday::PastMidnight(s)) close2 += tradingday::MsPerDay;
  return {open1, close1, open2, close2};
}

}  // namespace qv
