#pragma once
// Date-time serial arithmetic of the engine (days since 1899-12-30, the time of day as
// the fraction). Times are taken to whole milliseconds first, as they are stored, so that
// 11.0 seconds never reads as 10.999.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "Calendar.h"
#include "EngineLimits.h"
#include "MarketRecords.h"
#include "TradingDay.h"

namespace qv::calcdate {

inline constexpr std::int64_t MSecsPerDay = 86400000;

// x rounded half away from zero, as llround, for |x| < 2^53; inline because the
// acceleration study rounds every time difference of its window.
inline std::int64_t RoundHalfAway(double x) {
  std::int64_t i = static_cast<std::int64_t>(x);
  const double f = x - static_cast<double>(i);  // exact in this range
  if (f >= 0.5)
    ++i;
  else if (f <= -0.5)
    --i;
  return i;
}

// Whole milliseconds since the origin; 0 for a value that is no finite time.
inline std::int64_t ToMs(DateTime t) {
  // Far outside any trading date: treat as no time rather than overflow.
  if (!IsMarketTime(t)) return 0;
  return RoundHalfAway(t * static_cast<double>(MSecsPerDay));
}
// Day number of a time given in whole milliseconds (floor division).
inline std::int64_t DayOfMs(std::int64_t ms) { return FloorDiv(ms, MSecsPerDay); }
// Day number of the date part (floor), the same for every time of one day.
inline std::int64_t DayNumber(DateTime t) { return DayOfMs(ToMs(t)); }
// Milliseconds since midnight, 0 .. MSecsPerDay - 1.
inline std::int64_t TimeOfDayMs(DateTime t) { return ToMs(t) - DayNumber(t) * MSecsPerDay; }
// The trading day of a time for the instrument's sessions (TradingDay.h): its calendar day
// where no session crosses midnight.
inline std::int64_t TradingDayOf(const TRecSymbol& s, DateTime t) {
  return CrossesMidnight(s) ? TradingDay(s, t) : DayNumber(t);
}
// The record's trading day as the step judged it (TBlockRT::Day), else that of its time: a
// row of an earlier version carries none.
inline std::int64_t RecordDay(const TRecSymbol& s, const TBlockRT& r) {
  return r.Day != 0 ? r.Day : TradingDayOf(s, r.Time);
}
// Where t stands in trading day `day`: milliseconds from the midnight that begins it, below 0
// the evening before, past a day the morning after. Where no session crosses midnight, the
// time of day.
inline std::int64_t DayPositionMs(const TRecSymbol& s, DateTime t, std::int64_t day) {
  return CrossesMidnight(s) ? ToMs(t) - day * MSecsPerDay : TimeOfDayMs(t);
}
// A time of day that marks a moment of every trading day (a division of the day's
// histograms, a session's bounds) as a position in its trading day: where the first session
// opens in the evening, its evening hours lie before the midnight that begins the day; where
// the second closes after midnight, the small hours before its close lie after the day's end.
// `closing`: the time ends a span, so a close at the evening opening ends the day there.
inline std::int64_t MarkPositionMs(const TRecSymbol& s, DateTime timeOfDay, bool closing) {
  const std::int64_t tod = TimeOfDayMs(timeOfDay);
  if (!CrossesMidnight(s)) return tod;
  const std::int64_t at = closing ? tod - 1 : tod;  // a close belongs to the moment before it
  return tod - TradingDay(s, static_cast<DateTime>(at) / static_cast<DateTime>(MSecsPerDay)) * MSecsPerDay;
}
// Whole seconds of the time-of-day part of (newer - older): milliseconds dropped,
// whole days ignored, the sign dropped.
inline std::int64_t ElapsedSeconds(DateTime newer, DateTime older) {
  const DateTime diff = newer - older;
  if (!(std::fabs(diff) <= 1e7)) return 0;
  std::int64_t ms = RoundHalfAway(diff * static_cast<double>(MSecsPerDay));
  if (ms < 0) ms = -ms;
  if (ms >= MSecsPerDay) ms %= MSecsPerDay;
  return ms / 1000;
}

// Whole seconds between two times, whole days included: milliseconds dropped, the sign
// dropped.
inline std::int64_t SecondsBetweenMs(std::int64_t aMs, std::int64_t bMs) {
  return (aMs < bMs ? bMs - aMs : aMs - bMs) / 1000;
}
inline std::int64_t SecondsBetween(DateTime a, DateTime b) { return SecondsBetweenMs(ToMs(a), ToMs(b)); }

using qv::CivilDate;
CivilDate DecodeDate(DateTime t);
// 1 for the first of January.
int DayOfYear(DateTime t);
DateTime EncodeDate(int year, int month, int day);
// ISO 8601 week number, 1 .. 53 (the week of its Thursday).
int IsoWeek(DateTime t);
// Day number of the Monday of t's ISO 8601 week: equal for two times exactly when they lie
// in the same week of the same ISO year.
std::int64_t IsoWeekMonday(DateTime t);
DateTime EncodeTime(int hour, int minute, int second, int msec = 0);

// "h:mm", "h:mm:ss" or "h:mm:ss.zzz"; "." also separates hours, minutes and seconds.
// nullopt when the text is no time of day.
std::optional<DateTime> ParseTimeOfDay(std::string_view text);

}  // namespace qv::calcdate
