// Listing lines of both styles as a table, and the plain-name rule.

#include <gtest/gtest.h>

#include <optional>

#include "net/FtpListing.h"
#include "util/DateTimeSerial.h"

namespace {

using qv::EncodeDateTime;
using qv::net::FtpEntryKind;
using qv::net::IsPlainFtpName;
using qv::net::ParseListingLine;
using K = FtpEntryKind;

// The fields a parsed line must give; modified is a DateTime, compared as a double.
struct Expected {
  std::string name;
  K kind;
  std::int64_t size;
  qv::DateTime modified;
};

struct LineCase {
  std::string line;
  std::optional<Expected> expected;  // nullopt: the line is not read
};

TEST(FtpListing, LinesAsATable) {
  // Unix lines without a year take it from now, 10 March 2025 at noon, so the year each case
  // expects follows from this value.
  const qv::DateTime now = EncodeDateTime(2025, 3, 10, 12, 0, 0, 0);
  auto at = [](int y, int mo, int d, int h, int mi) { return EncodeDateTime(y, mo, d, h, mi, 0, 0); };
  // Dec 31 would fall after now in 2025, so it goes to 2024; Mar 11 09:00, less than a day ahead,
  // stays in 2025; Mar 12 09:00 goes back to 2024; Feb 29 exists only in 2024; lower-case months,
  // a missing group, double blanks in a name, a trailing CR, an ACL + and sizes beyond 32 bits are
  // read, and a p type is Other. For DOS lines, month-day-year, 24 reads 2024 and 70 reads 1970,
  // 12:00AM is midnight, 12:30PM half past noon, a 24-hour time is read, and one-digit months or
  // days are refused.
  const std::vector<LineCase> cases = {
      // Unix style.
      {"-rw-r--r--   1 owner    group        1234 Mar  5 14:07 FDAX.txt", Expected{"FDAX.txt", K::File, 1234, at(2025, 3, 5, 14, 7)}},
      {"drwxr-xr-x   2 owner    group        4096 Jan 15  2023 old", Expected{"old", K::Folder, 4096, at(2023, 1, 15, 0, 0)}},
      {"lrwxrwxrwx   1 owner    group           8 Mar  5 14:07 link.txt -> FDAX.txt", Expected{"link.txt", K::Link, 8, at(2025, 3, 5, 14, 7)}},
      {"-rw-r--r--   1 owner    group          10 Dec 31 23:59 last.txt", Expected{"last.txt", K::File, 10, at(2024, 12, 31, 23, 59)}},
      {"-rw-r--r--   1 owner    group          10 Mar 11 09:00 tomorrow.txt", Expected{"tomorrow.txt", K::File, 10, at(2025, 3, 11, 9, 0)}},
      {"-rw-r--r--   1 owner    group          10 Mar 12 09:00 ahead.txt", Expected{"ahead.txt", K::File, 10, at(2024, 3, 12, 9, 0)}},
      {"-rw-r--r--   1 owner    group          10 Feb 29 10:00 leap.txt", Expected{"leap.txt", K::File, 10, at(2024, 2, 29, 10, 0)}},
      {"-rw-r--r--   1 owner    group          10 feb 28  2021 lower.txt", Expected{"lower.txt", K::File, 10, at(2021, 2, 28, 0, 0)}},
      {"-rw-r--r-- 1 owner 1234 Mar  5 14:07 nogroup.txt", Expected{"nogroup.txt", K::File, 1234, at(2025, 3, 5, 14, 7)}},
      {"-rw-r--r--   1 owner    group        1234 Mar  5 14:07 name with  blanks.txt", Expected{"name with  blanks.txt", K::File, 1234, at(2025, 3, 5, 14, 7)}},
      {"-rw-r--r--+  1 owner    group           1 Mar  5 14:07 acl.txt\r", Expected{"acl.txt", K::File, 1, at(2025, 3, 5, 14, 7)}},
      {"-rw-r--r--   1 1001     1001     99999999999 Mar  5  2024 huge.bin", Expected{"huge.bin", K::File, 99999999999, at(2024, 3, 5, 0, 0)}},
      {"prw-r--r--   1 owner    group           0 Mar  5 14:07 fifo", Expected{"fifo", K::Other, 0, at(2025, 3, 5, 14, 7)}},
      {"-rw-r--r--   1 owner    group          10 Feb 30 10:00 feb30.txt", std::nullopt},
      {"-rw-r--r--   1 owner    group          10 Apr 31  2020 apr31.txt", std::nullopt},
      {"-rw-r--r--   1 owner    group          10 Mar  5 25:07 hour.txt", std::nullopt},
      {"-rw-r--r--   1 owner    group          10 Foo  5 14:07 month.txt", std::nullopt},
      {"-rw-r--r--   1 owner    group         1x4 Mar  5 14:07 size.txt", std::nullopt},
      {"-rw-r--r--   1 owner    group          10 Mar  5 14:07", std::nullopt},
      {"-rw-r--r--   1 owner    group          10 Mar  5 14:07 ", std::nullopt},
      {"-rwxq-----   1 owner    group          10 Mar  5 14:07 perms.txt", std::nullopt},
      {"total 12", std::nullopt},
      {"", std::nullopt},
      {"garbage", std::nullopt},
      // DOS style.
      {"03-05-24  02:07PM       <DIR>          Archivio", Expected{"Archivio", K::Folder, 0, at(2024, 3, 5, 14, 7)}},
      {"03-05-24  02:07AM                 1234 FDAX.txt", Expected{"FDAX.txt", K::File, 1234, at(2024, 3, 5, 2, 7)}},
      {"12-31-1999  12:00AM                5 y2k.txt", Expected{"y2k.txt", K::File, 5, at(1999, 12, 31, 0, 0)}},
      {"03-05-24  12:30PM                    5 noon.txt", Expected{"noon.txt", K::File, 5, at(2024, 3, 5, 12, 30)}},
      {"03-05-70  14:07                      5 file with blanks.txt\r", Expected{"file with blanks.txt", K::File, 5, at(1970, 3, 5, 14, 7)}},
      {"02-29-23  02:07PM                    5 notleap.txt", std::nullopt},
      {"13-05-24  02:07PM                    5 month.txt", std::nullopt},
      {"03-05-24  13:07PM                    5 hour.txt", std::nullopt},
      {"03-05-24  02:07PM                    5", std::nullopt},
      {"03-05-24  02:07PM                  5k5 size.txt", std::nullopt},
      {"3-5-24  02:07PM                    5 short.txt", std::nullopt},
  };
  for (const LineCase& c : cases) {
    // now is passed in, so the year guess does not depend on the day the test runs.
    const auto e = ParseListingLine(c.line, now);
    // ASSERT stops at the first line whose readability differs, since its fields cannot be
    // compared.
    ASSERT_EQ(e.has_value(), c.expected.has_value()) << "'" << c.line << "'";
    if (!e) continue;
    EXPECT_EQ(e->name, c.expected->name) << c.line;
    EXPECT_EQ(e->kind, c.expected->kind) << c.line;
    EXPECT_EQ(e->size, c.expected->size) << c.line;
    // On a mismatch the parsed date is printed readably beside the line.
    EXPECT_DOUBLE_EQ(e->modified, c.expected->modified) << c.line << ": " << qv::FormatDateTime("yyyy-mm-dd hh:nn", e->modified);
  }
}

TEST(FtpListing, PlainNames) {
  // "..x" and a non-ASCII name are plain; separators, the dot names, control characters, DEL and
  // NUL are not. DEL is written as two literals because \x7fb would be read as one hex escape.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"FDAX.txt", true},      {"name with blanks", true}, {"..x", true},      {"è.txt", true},
      {"", false},             {".", false},               {"..", false},      {"a/b", false},
      {"../x", false},         {"a\\b", false},            {"a\rb", false},    {"a\nb", false},
      {"a\tb", false},         {"a\x7f" "b", false},       {std::string("a\0b", 3), false},
  };
  for (const auto& [name, plain] : cases) EXPECT_EQ(IsPlainFtpName(name), plain) << name;
}

}  // namespace
