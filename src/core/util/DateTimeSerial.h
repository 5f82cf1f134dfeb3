#pragma once
// Date-time serial numbers: days since 1899-12-30 with the time of day as fraction.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "Calendar.h"
#include "MarketRecords.h"

namespace qv {

inline constexpr double MSecsPerDay = 86400000.0;

// The times a date can be written for: 0001-01-01 00:00 up to the end of 9999-12-31.
inline constexpr DateTime MinDateTime = static_cast<DateTime>(SerialDayOfCivil(1, 1, 1));
inline constexpr DateTime EndDateTime = static_cast<DateTime>(SerialDayOfCivil(10000, 1, 1));
// Finite and MinDateTime <= t < EndDateTime.
bool IsDateTimeInRange(DateTime t);
// What FormatDateTime writes for a time out of that range (or no number).
inline constexpr const char* NoDateTimeText = "--";
// The day number of t (floor) for any double: a time out of range counts as day 0.
std::int64_t SerialDay(DateTime t);

DateTime EncodeDate(int year, int month, int day);
DateTime EncodeTime(int hour, int minute, int second, int msec);
DateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);
struct DateTimeParts {
  int year, month, day, hour, minute, second, msec;
};
// Any double: a time out of range decodes as serial 0 (1899-12-30 00:00).
DateTimeParts DecodeDateTime(DateTime t);
DateTime DateOf(DateTime t);  // the date part (floor for dates after 1899)
DateTime TimeOf(DateTime t);  // the time-of-day part

// Local wall-clock time now (the trading programs time-stamp in local time).
DateTime Now();
DateTime FromTimePoint(std::chrono::system_clock::time_point tp);

// Delphi-like format: yyyy yy mm m dd d hh h nn n ss s zzz mmm ("gen".."dic"). A time out
// of range gives NoDateTimeText, whatever the format.
std::string FormatDateTime(std::string_view fmt, DateTime t);
// "hh:nn:ss" or "hh.nn.ss" (also without seconds); nullopt when it is not a time.
std::optional<DateTime> ParseTime(std::string_view text);
// "dd/mm/yyyy" with "/", "-" or "." separators, optional time after a blank.
std::optional<DateTime> ParseDateTime(std::string_view text);

}  // namespace qv
