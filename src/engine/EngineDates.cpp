/*
 * Turns DateTime serials into calendar dates, day of year and ISO weeks, builds serials from date
 * and time parts, and parses a time of day from text. The functions that read a date go through
 * DayNumber, so a time is rounded to whole milliseconds before its day is taken.
 */
#include "EngineDates.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace qv::calcdate {

CivilDate DecodeDate(DateTime t) { return CivilOfSerialDay(DayNumber(t)); }

int DayOfYear(DateTime t) {
  const std::int64_t day = DayNumber(t);
  // Counts from January 1 of the same civil year, so that day gives 1.
  return static_cast<int>(day - SerialDayOfCivil(CivilOfSerialDay(day).Year, 1, 1) + 1);
}

std::int64_t IsoWeekMonday(DateTime t) { return qv::IsoWeekMonday(DayNumber(t)); }

int IsoWeek(DateTime t) { return IsoWeekNumber(DayNumber(t)); }

DateTime EncodeDate(int year, int month, int day) { return static_cast<DateTime>(SerialDayOfCivil(year, month, day)); }

DateTime EncodeTime(int hour, int minute, int second, int msec) {
  // A fraction of the day: 12:00 gives 43200000 / 86400000 = 0.5.
  return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / static_cast<double>(MSecsPerDay);
}

std::optional<DateTime> ParseTimeOfDay(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  int parts[4] = {0, 0, 0, 0};
  int count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (count == 4) return std::nullopt;
    int value = 0;
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      // Each field takes one to three digits; empty fields and trailing separators are rejected.
      if (digits == 3) return std::nullopt;
      value = value * 10 + (text[i] - '0');
      ++digits;
      ++i;
    }
    if (digits == 0) return std::nullopt;
    parts[count++] = value;
    if (i < text.size()) {
      if (text[i] != ':' && text[i] != '.') return std::nullopt;
      ++i;
      if (i == text.size()) return std::nullopt;
    }
  }
  // Hours and minutes are required; missing seconds and milliseconds stay 0.
  if (count < 2) return std::nullopt;
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59 || parts[3] > 999) return std::nullopt;
  return EncodeTime(parts[0], parts[1], parts[2], parts[3]);
}

}  // namespace qv::calcdate
