// The calendar of serial days: dates, month lengths, weekdays in every numbering the
// program uses, ISO weeks, floor division; and the weekday that formatted dates show.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <vector>

#include "Calendar.h"
#include "util/DateTimeSerial.h"

namespace qv {
namespace {

using std::chrono::weekday;

// A time says how it counts days before it has a weekday.
template <class T>
constexpr bool HasWeekday = requires(T t) {
  // Both calls have to compile for T, so HasWeekday is false for any type that these overloads do
  // not accept.
  Weekday(t);
  IsoWeekday(t);
};
// A double time is rejected: it has to be turned into a whole serial day before it gets a weekday.
static_assert(!HasWeekday<double>);
static_assert(HasWeekday<std::int64_t>);
static_assert(HasWeekday<int>);

// Rounding goes down, not towards zero, for either sign: -7/2 gives -4, and -86400001/86400000
// gives -2, one unit more than the truncated -1.
TEST(Calendar, FloorDivRoundsTowardsMinusInfinity) {
  struct Case {
    std::int64_t a, b, q;
  } cases[] = {
      {7, 2, 3},   {-7, 2, -4}, {7, -2, -4}, {-7, -2, 3},         {-8, 2, -4},
      {0, 5, 0},   {-1, 7, -1}, {6, 7, 0},   {-86400001, 86400000, -2}, {-86400000, 86400000, -1},
      {std::numeric_limits<std::int64_t>::min(), 7, -1317624576693539402},
  };
  for (const Case& c : cases) EXPECT_EQ(FloorDiv(c.a, c.b), c.q) << c.a << " / " << c.b;
}

// Serial day 0 is 1899-12-30 and day 2 is 1900-01-01; days 60 and 61 are February 28 and March 1
// of 1900, so 1900 has no February 29.
TEST(Calendar, KnownDates) {
  struct Case {
    std::int64_t serial;
    int y, m, d;
    weekday wd;
    int isoWeek;
  } cases[] = {
      {-693593, 1, 1, 1, std::chrono::Monday, 1},      {-109512, 1600, 2, 29, std::chrono::Tuesday, 9},
      {-36522, 1800, 1, 1, std::chrono::Wednesday, 1}, {-1, 1899, 12, 29, std::chrono::Friday, 52},
      {0, 1899, 12, 30, std::chrono::Saturday, 52},    {1, 1899, 12, 31, std::chrono::Sunday, 52},
      {2, 1900, 1, 1, std::chrono::Monday, 1},         {60, 1900, 2, 28, std::chrono::Wednesday, 9},
      {61, 1900, 3, 1, std::chrono::Thursday, 9},      {25569, 1970, 1, 1, std::chrono::Thursday, 1},
      {36585, 2000, 2, 29, std::chrono::Tuesday, 9},   {45351, 2024, 2, 29, std::chrono::Thursday, 9},
      {73110, 2100, 3, 1, std::chrono::Monday, 9},     {109574, 2199, 12, 31, std::chrono::Tuesday, 1},
      {2958465, 9999, 12, 31, std::chrono::Friday, 52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.y << "-" << c.m << "-" << c.d);
    EXPECT_EQ(SerialDayOfCivil(c.y, c.m, c.d), c.serial);
    const CivilDate civil = CivilOfSerialDay(c.serial);
    EXPECT_EQ(civil.Year, c.y);
    EXPECT_EQ(civil.Month, c.m);
    EXPECT_EQ(civil.Day, c.d);
    EXPECT_EQ(Weekday(c.serial), c.wd);
    // 2199-12-31 falls in ISO week 1 of the next year, while 1899-12-29 to 31 stay in week 52.
    EXPECT_EQ(IsoWeekNumber(c.serial), c.isoWeek);
  }
  // A day past the month's end counts on.
  EXPECT_EQ(SerialDayOfCivil(1900, 2, 29), 61);
}

// Every weekday numbering the program uses, each checked against std::chrono and against
// plain arithmetic on the serial day (day 0 was a Saturday).
TEST(Calendar, EveryNumberingAgreesWithStdChrono) {
  // FloorDiv keeps the result in 0..6 for negative days too: d = -1 gives -1 - (-1)*7 = 6.
  const auto floorMod7 = [](std::int64_t d) { return d - FloorDiv(d, 7) * 7; };
  std::vector<std::int64_t> days;
  // Each centre gets 31 days around it, which crosses year 1, a leap day, serial 0, the 1900
  // leap-year edge, 1970-01-01 and days far before and after the dates a file holds.
  for (std::int64_t centre : {std::int64_t{-693593}, std::int64_t{-109512}, std::int64_t{0}, std::int64_t{61},
                              std::int64_t{25569}, std::int64_t{109574}, std::int64_t{2958465},
                              std::int64_t{-10000000}, std::int64_t{10000000}})
    for (std::int64_t d = centre - 15; d <= centre + 15; ++d) days.push_back(d);
  // Far past any date a file can hold: the weekday still follows the days.
  for (std::int64_t d : {std::int64_t{-2000000000000}, std::int64_t{2000000000000}, std::int64_t{1} << 40})
    days.push_back(d);
  for (std::int64_t d : days) {
    SCOPED_TRACE(d);
    // Serial 25569 is 1970-01-01, the start of sys_days, so subtracting it gives the same day on
    // the std::chrono scale.
    const weekday expected{std::chrono::sys_days{std::chrono::days{d - 25569}}};
    ASSERT_EQ(Weekday(d), expected);
    // Day 0 is a Saturday, which c_encoding numbers 6: (0 + 6) mod 7 = 6.
    EXPECT_EQ(static_cast<std::int64_t>(Weekday(d).c_encoding()), floorMod7(d + 6));  // 0 Sunday
    EXPECT_EQ(Weekday(d) == std::chrono::Saturday, floorMod7(d) == 0);                // 0 Saturday
    EXPECT_EQ(IsoWeekday(d), static_cast<int>(expected.iso_encoding()));              // 1 Monday .. 7 Sunday
    // Saturday is ISO 6: (0 + 5) mod 7 + 1 = 6.
    EXPECT_EQ(IsoWeekday(d), floorMod7(d + 5) + 1);
    EXPECT_EQ(SundayFirstWeekday(d), static_cast<int>(expected.c_encoding()) + 1);    // 1 Sunday .. 7 Saturday
    EXPECT_EQ(SundayFirstWeekday(d), floorMod7(d + 6) + 1);
    // IsoWeekMonday has to return the Monday on or before d, never one after it.
    const std::int64_t monday = IsoWeekMonday(d);
    EXPECT_EQ(Weekday(monday), std::chrono::Monday);
    EXPECT_TRUE(monday <= d && d - monday < 7);
  }
}

// 801 days around each centre must map to a civil date and back to the same serial, with a year
// that std::chrono also gives, even far before year 1.
TEST(Calendar, DatesRoundTripAcrossTheEngineRange) {
  for (std::int64_t centre : {std::int64_t{-10000000}, std::int64_t{-693593}, std::int64_t{0}, std::int64_t{10000000}})
    for (std::int64_t d = centre - 400; d <= centre + 400; ++d) {
      const CivilDate c = CivilOfSerialDay(d);
      ASSERT_EQ(SerialDayOfCivil(c.Year, c.Month, c.Day), d);
      const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{d - 25569}}};
      ASSERT_TRUE(ymd.ok()) << d;
      ASSERT_EQ(c.Year, static_cast<int>(ymd.year())) << d;
    }
}

// 1900 and 2100 are not leap years and 1600 and 2000 are, which checks the century rule.
TEST(Calendar, DaysOfTheMonths) {
  struct Case {
    int y, m, days;
  } cases[] = {{2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29}, {2100, 2, 28},
               {1600, 2, 29}, {2026, 4, 30}, {2026, 12, 31}, {1, 1, 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.y << "-" << c.m);
    EXPECT_EQ(DaysInMonth(c.y, c.m), c.days);
    // Each month's last day is a valid date and the day after it is not.
    EXPECT_TRUE(IsCivilDate(c.y, c.m, c.days));
    EXPECT_FALSE(IsCivilDate(c.y, c.m, c.days + 1));
  }
  struct Bad {
    int y, m, d;
  } bad[] = {{2026, 0, 1}, {2026, 13, 1}, {2026, -3, 5}, {2026, 1, 0}, {2026, 1, -1}, {2026, 1, 32}, {2026, 1, 300}};
  for (const Bad& b : bad) EXPECT_FALSE(IsCivilDate(b.y, b.m, b.d)) << b.y << "-" << b.m << "-" << b.d;
}

// 2026-12-28 to 2027-01-03 form week 53 of 2026, while 2024-12-30 already opens week 1 of 2025.
TEST(Calendar, IsoWeekNumbersAroundTheYearEnd) {
  struct Case {
    int y, m, d, week;
  } cases[] = {{2026, 12, 28, 53}, {2027, 1, 3, 53}, {2027, 1, 4, 1},  {2024, 12, 30, 1},
               {2025, 12, 28, 52}, {2021, 1, 1, 53}, {2020, 12, 31, 53}, {2019, 12, 30, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(IsoWeekNumber(SerialDayOfCivil(c.y, c.m, c.d)), c.week) << c.y << "-" << c.m << "-" << c.d;
}

// The format gives the short and long weekday names, and the weekday must match the day that is
// written, both before and after serial 0.
TEST(Calendar, FormattedWeekdayIsTheWrittenDays) {
  struct Case {
    DateTime t;
    const char* text;
  } cases[] = {
      {EncodeDate(1899, 12, 30), "sab sabato 30/12/1899 00:00:00.000"},
      {EncodeDateTime(1899, 12, 29, 12, 0, 0, 0), "ven venerdì 29/12/1899 12:00:00.000"},
      {EncodeDate(1900, 3, 1) + 0.5, "gio giovedì 01/03/1900 12:00:00.000"},
      {EncodeDate(1, 1, 1), "lun lunedì 01/01/0001 00:00:00.000"},
      {EncodeDate(2199, 12, 31), "mar martedì 31/12/2199 00:00:00.000"},
      // Milliseconds that round up to midnight write the next day, and its weekday.
      {EncodeDate(2026, 12, 14) - 1e-10, "lun lunedì 14/12/2026 00:00:00.000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime("ddd dddd dd/mm/yyyy hh:nn:ss.zzz", c.t), c.text) << c.t;
}

}  // namespace
}  // namespace qv
