#pragma once
// The calendar of date-time serials, shared by core and engine: whole days counted from
// 1899-12-30 (serial day 0, a Saturday), proleptic Gregorian, on std::chrono.
// Everything here takes a whole serial day: how a time becomes its day (floor, the date
// part, whole milliseconds first) is the caller's convention, so a double is refused.

#include <chrono>
#include <concepts>
#include <cstdint>

namespace qv {

// a / b rounded towards minus infinity.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

inline constexpr std::int64_t SerialOfUnixEpoch = 25569;  // 1970-01-01 as a serial day

constexpr std::chrono::sys_days SysDaysOfSerial(std::int64_t serialDay) {
  return std::chrono::sys_days{std::chrono::days{serialDay - SerialOfUnixEpoch}};
}
constexpr std::int64_t SerialOfSysDays(std::chrono::sys_days d) {
  return d.time_since_epoch().count() + SerialOfUnixEpoch;
}

struct CivilDate {
  int Year = 0, Month = 0, Day = 0;
};

// Years within std::chrono::year (+-32767): callers bound their times well inside it.
constexpr CivilDate CivilOfSerialDay(std::int64_t serialDay) {
  const std::chrono::year_month_day ymd{SysDaysOfSerial(serialDay)};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}
// Month 1..12, day 1..31; a day past the month's end counts on into the next month.
constexpr std::int64_t SerialDayOfCivil(int year, int month, int day) {
  return SerialOfSysDays(std::chrono::sys_days{std::chrono::year{year} / month / day});
}

// True for a day of the calendar: month 1..12, the day within its month.
constexpr bool IsCivilDate(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
         std::chrono::year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}}
             .ok();
}
// 28 .. 31, for month 1..12.
constexpr int DaysInMonth(int year, int month) {
  return static_cast<int>(static_cast<unsigned>((std::chrono::year{year} / month / std::chrono::last).day()));
}

constexpr std::chrono::weekday Weekday(std::int64_t serialDay) {
  return std::chrono::weekday{SysDaysOfSerial(serialDay)};
}
// Monday 1 .. Sunday 7 (ISO 8601).
constexpr int IsoWeekday(std::int64_t serialDay) { return static_cast<int>(Weekday(serialDay).iso_encoding()); }
// Sunday 1 .. Saturday 7.
constexpr int SundayFirstWeekday(std::int64_t serialDay) {
  return static_cast<int>(Weekday(serialDay).c_encoding()) + 1;
}
// The Monday of serialDay's ISO week.
constexpr std::int64_t IsoWeekMonday(std::int64_t serialDay) { return serialDay - (IsoWeekday(serialDay) - 1); }
// ISO 8601 week number, 1 .. 53: the week belongs to its Thursday's year.
constexpr int IsoWeekNumber(std::int64_t serialDay) {
  const std::int64_t thursday = IsoWeekMonday(serialDay) + 3;
  return static_cast<int>((thursday - SerialDayOfCivil(CivilOfSerialDay(thursday).Year, 1, 1)) / 7 + 1);
}

// A time is no day until its caller says how it counts days.
template <std::floating_point T> std::chrono::weekday Weekday(T) = delete;
template <std::floating_point T> int IsoWeekday(T) = delete;
template <std::floating_point T> int SundayFirstWeekday(T) = delete;
template <std::floating_point T> std::int64_t IsoWeekMonday(T) = delete;
template <std::floating_point T> int IsoWeekNumber(T) = delete;
template <std::floating_point T> CivilDate CivilOfSerialDay(T) = delete;

static_assert(SerialDayOfCivil(1970, 1, 1) == SerialOfUnixEpoch);
static_assert(SerialDayOfCivil(1899, 12, 30) == 0);
static_assert(Weekday(0) == std::chrono::Saturday);

}  // namespace qv
