#pragma once
// Civil (proleptic Gregorian) dates and day numbers, shared by core and engine.
// Day numbers count from 1970-01-01; date-time serial day 0 is 1899-12-30.

#include <cstdint>

namespace qv {

inline constexpr std::int64_t SerialOfUnixEpoch = 25569;  // 1970-01-01 as a serial day

struct CivilDate {
  int Year = 0, Month = 0, Day = 0;
};

namespace civil_detail {
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
}  // namespace civil_detail

// Days since 1970-01-01 of a civil date (H. Hinnant's algorithm).
constexpr std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = civil_detail::FloorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

constexpr CivilDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = civil_detail::FloorDiv(z, 146097);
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

static_assert(DaysFromCivil(1899, 12, 30) == -SerialOfUnixEpoch);

}  // namespace qv
