#include "EngineDates.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace qv::calcdate {

namespace {

// Day 0 of the serial numbers is 1899-12-30, 25569 days before 1970-01-01.
constexpr std::int64_t SerialOfUnixEpoch = 25569;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  CivilDate c;
  c.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  c.Year = static_cast<int>(yoe + era * 400 + (c.Month <= 2));
  return c;
}

}  // namespace

CivilDate DecodeDate(DateTime t) { return CivilFromDays(DayNumber(t) - SerialOfUnixEpoch); }

int DayOfYear(DateTime t) {
  const CivilDate c = DecodeDate(t);
  return static_cast<int>(DaysFromCivil(c.Year, c.Month, c.Day) - DaysFromCivil(c.Year, 1, 1) + 1);
}

DateTime EncodeDate(int year, int month, int day) {
  return static_cast<DateTime>(DaysFromCivil(year, month, day) + SerialOfUnixEpoch);
}

DateTime EncodeTime(int hour, int minute, int second, int msec) {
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
  if (count < 2) return std::nullopt;
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59 || parts[3] > 999) return std::nullopt;
  return EncodeTime(parts[0], parts[1], parts[2], parts[3]);
}

}  // namespace qv::calcdate
