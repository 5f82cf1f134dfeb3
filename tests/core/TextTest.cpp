/*
 * Checks the text, number, date-serial and file helpers, mostly through tables of inputs and
 * expected results. It covers splitting, float comparison with a fixed tolerance, number parsing
 * and printing that ignore the locale, date encoding, decoding, formatting and parsing, safe file
 * names, atomic file writes and a writer that keeps only the latest content of a file. Each table
 * test loops over its rows and attaches the input to any failure message. The atomic-write tests
 * swap in their own fchmod, which refuses while a flag is set. Each of those tests makes a folder
 * named by the process id and removes it at its end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "util/DateTimeSerial.h"
#include "util/SafeNames.h"
#include "util/TLatestFileWriter.h"
#include "util/Text.h"

namespace {

using Pieces = std::vector<std::string>;

// Splitting on one character keeps empty pieces: "a;;b;" gives four pieces, and an empty text
// gives one empty piece rather than none.
TEST(SplitString, TableOfTexts) {
  struct Case {
    char sep;
    const char* text;
    Pieces expected;
  };
  const Case cases[] = {
      {';', "a;;b;", {"a", "", "b", ""}},
      {';', "", {""}},
      {';', ";", {"", ""}},
      {'|', "ES|45000.5|4500,25", {"ES", "45000.5", "4500,25"}},
      {'/', "09:00:00/09:05:00", {"09:00:00", "09:05:00"}},
      {'/', "no separator", {"no separator"}},
  };
  // The input text is streamed into the message so that a failing row can be told apart from the
  // others.
  for (const auto& c : cases) EXPECT_EQ(qv::SplitString(c.sep, c.text), c.expected) << c.text;
}

TEST(SplitToList, TableOfTexts) {
  struct Case {
    const char* text;
    const char* sep;
    Pieces expected;
  };
  const Case cases[] = {
      {"", "|", {""}},
      {"a|b", "|", {"a", "b"}},
      {"|a||", "|", {"", "a", "", ""}},
      {"x#y", "#", {"x", "y"}},
      {"a<>b<>c", "<>", {"a", "b", "c"}},  // a longer separator leaves nothing of itself behind
      {"abc", "", {"abc"}},
  };
  for (const auto& c : cases) {
    // The list starts with a leftover entry, so an exact match shows that SplitToList replaces
    // what the list held instead of appending to it.
    Pieces list{"stale"};
    qv::SplitToList(list, c.text, c.sep);
    EXPECT_EQ(list, c.expected) << c.text;
  }
}

// The rows place the tolerance between 5e-10 and 2e-9. For example, 1.0 against 1.0+5e-10 counts
// as equal, while 1.0 against 1.0+2e-9 does not. The tolerance is absolute, so 1e12 against
// 1e12+1e-3 is unequal even though the relative gap is tiny.
TEST(FloatCompare, ToleranceIsAbsolute) {
  struct Case {
    double a, b;
    // The flags give the expected FloatEQ, FloatNE, FloatGE, FloatLE and FloatGT of a against b,
    // in that order; equal pairs satisfy both GE and LE.
    bool eq, ne, ge, le, gt;
  };
  const Case cases[] = {
      {1.0, 1.0 + 5e-10, true, false, true, true, false},
      {1.0 + 5e-10, 1.0, true, false, true, true, false},
      {1.0, 1.0 + 2e-9, false, true, false, true, false},
      {1.0 + 2e-9, 1.0, false, true, true, false, true},
      {0.0, -0.0, true, false, true, true, false},
      {1e12, 1e12 + 1e-3, false, true, false, true, false},  // big numbers get no relative slack
      {-3.0, -2.0, false, true, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(qv::FloatEQ(c.a, c.b), c.eq);
    EXPECT_EQ(qv::FloatNE(c.a, c.b), c.ne);
    EXPECT_EQ(qv::FloatGE(c.a, c.b), c.ge);
    EXPECT_EQ(qv::FloatLE(c.a, c.b), c.le);
    EXPECT_EQ(qv::FloatGT(c.a, c.b), c.gt);
  }
  // NaN compares equal to nothing, not even itself, and neither GE nor GT holds for it.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(qv::FloatEQ(nan, nan));
  EXPECT_FALSE(qv::FloatGE(nan, 1.0));
  EXPECT_FALSE(qv::FloatGT(nan, 1.0));
}

// Either '.' or ',' is accepted as the decimal mark, but not both in one text. Spaces around the
// number and a single sign are allowed. Hex, nan, inf, doubled signs, trailing letters and a value
// too large for a double ("1e999") all give an empty result.
TEST(NumberText, ReadsPointAndCommaWritesPoint) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"45000.5", 45000.5}, {"45000,5", 45000.5}, {" -1.25 ", -1.25}, {"+3", 3.0},  {"1e3", 1000.0},
      {"7", 7.0},           {".5", 0.5},          {"1.234,5", {}},    {"1,2,3", {}}, {"", {}},
      {"abc", {}},          {"1.5x", {}},         {"nan", {}},        {"inf", {}},   {"0x10", {}},
      {"1e999", {}},        {"-", {}},            {"--1", {}},        {"+-1", {}},   {"++1", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::TextToFloat(c.text), c.expected) << '"' << c.text << '"';

  // Every printed value uses '.' and reads back to the same double; -0.0 is expected back as plain
  // zero.
  for (double v : {0.0, -0.0, 45000.5, 0.1, 1e-7, 123456789.123, -2.5}) {
    const std::string t = qv::FloatToText(v);
    EXPECT_EQ(t.find(','), std::string::npos) << t;
    EXPECT_EQ(qv::TextToFloat(t), v == 0 ? 0.0 : v) << t;
  }
  EXPECT_EQ(qv::FloatToText(45000.5), "45000.5");
  // A negative zero prints without its sign.
  EXPECT_EQ(qv::FloatToText(-0.0), "0");
}

// A numpunct facet with ',' as decimal point and '.' grouping every three digits. Installed as the
// global locale, it would make C++ streams print 1234.5 as "1.234,5".
struct CommaDecimals : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// Both the C++ global locale and, where one is installed, the C numeric locale are switched to
// comma decimals. The results must not change, so the helpers depend on neither.
TEST(NumberText, IgnoresTheProcessLocale) {
  // std::locale::global returns the previous locale, which is kept here so it can be restored at
  // the end.
  const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
  // Either locale name may be missing from the system. In that case setlocale returns null and the
  // C locale stays as it was, so cComma records whether it must be reset.
  const bool cComma = std::setlocale(LC_NUMERIC, "it_IT.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(qv::FloatToText(1234.5), "1234.5");
  EXPECT_EQ(qv::TextToFloat("1234.5"), 1234.5);
  EXPECT_EQ(qv::TextToFloat("1234,5"), 1234.5);
  if (cComma) std::setlocale(LC_NUMERIC, "C");
  std::locale::global(saved);
}

// Integers allow spaces and a single sign. Decimals, letters, doubled signs and values beyond the
// range of long long give an empty result.
TEST(IntText, Table) {
  struct Case {
    const char* text;
    std::optional<long long> expected;
  };
  const Case cases[] = {{"80", 80}, {" -7 ", -7}, {"+5", 5}, {"", {}}, {"1.0", {}}, {"x", {}}, {"99999999999999999999", {}},
                      {"+-1", {}}, {"-+1", {}}, {"++1", {}}};
  for (const auto& c : cases) EXPECT_EQ(qv::TextToInt(c.text), c.expected) << c.text;
}

// Trim strips spaces, tabs, CR and LF from both ends only, leaving the inner space. SameText
// ignores case but still requires equal length.
TEST(TextHelpers, TrimUpperSameText) {
  EXPECT_EQ(qv::Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(qv::ToUpper("Es-Fut"), "ES-FUT");
  EXPECT_TRUE(qv::SameText("QVSettings", "qvsettings"));
  EXPECT_FALSE(qv::SameText("a", "ab"));
}

// A serial counts days from 1899-12-30 as day 0, so 1900-01-01 is day 2. The time of day is the
// fraction, with noon being 0.5. A date that does not exist, or an hour of 24, throws
// std::invalid_argument.
TEST(DateTimeSerial, KnownSerials) {
  EXPECT_EQ(qv::EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(qv::EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(qv::EncodeDate(2024, 3, 7), 45358.0);
  EXPECT_EQ(qv::EncodeDate(2000, 2, 29), 36585.0);
  EXPECT_DOUBLE_EQ(qv::EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_THROW(qv::EncodeDate(2023, 2, 29), std::invalid_argument);
  EXPECT_THROW(qv::EncodeTime(24, 0, 0, 0), std::invalid_argument);
}

// Every field, down to the millisecond, must come back from the floating-point sum of date and
// time.
TEST(DateTimeSerial, DecodeRoundTripsToTheMillisecond) {
  const qv::DateTime t = qv::EncodeDateTime(2024, 3, 7, 9, 5, 2, 41);
  const auto p = qv::DecodeDateTime(t);
  EXPECT_EQ(p.year, 2024);
  EXPECT_EQ(p.month, 3);
  EXPECT_EQ(p.day, 7);
  EXPECT_EQ(p.hour, 9);
  EXPECT_EQ(p.minute, 5);
  EXPECT_EQ(p.second, 2);
  EXPECT_EQ(p.msec, 41);
  // The last millisecond of a day does not roll over into the next one.
  const auto last = qv::DecodeDateTime(qv::EncodeDate(2024, 12, 31) + qv::EncodeTime(23, 59, 59, 999));
  // 23:59:59.999 on 31 December decodes as the same day with msec 999, not as the next midnight.
  EXPECT_EQ(last.day, 31);
  EXPECT_EQ(last.msec, 999);
  EXPECT_EQ(qv::DateOf(t), 45358.0);
  EXPECT_NEAR(qv::TimeOf(t), qv::EncodeTime(9, 5, 2, 41), 1e-9);
  // Before 1899-12-30 the fraction is still the time of day.
  const auto before = qv::DecodeDateTime(-1.25);
  // -1.25 decodes as day -1, which is 29 December 1899, with a fraction of 0.25, which is 06:00.
  EXPECT_EQ(before.day, 29);
  EXPECT_EQ(before.hour, 6);
}

// Doubled letters are zero-padded and single ones are not. "mmm" is the lowercase month
// abbreviation, "nn" is minutes, "zzz" is milliseconds, and quoted text is copied as it stands.
TEST(DateTimeSerial, FormatTable) {
  const qv::DateTime t = qv::EncodeDateTime(2024, 3, 7, 9, 5, 2, 41);
  struct Case {
    const char* fmt;
    const char* expected;
  };
  const Case cases[] = {
      {"dd-mm-yyyy hh.nn.ss.zzz", "07-03-2024 09.05.02.041"},
      {"dd/mm/yyyy hh:nn:ss", "07/03/2024 09:05:02"},
      {"dd-mmm", "07-mar"},
      {"mm-yy", "03-24"},
      {"dd-mmm-yyyy", "07-mar-2024"},
      {"dd-hh", "07-09"},
      {"yyyymmdd", "20240307"},
      {"d/m/yy h:n:s", "7/3/24 9:5:2"},
      {"hh:mm", "09:05"},  // "mm" after an hour means minutes
      {"hh.nn.ss.zzz", "09.05.02.041"},
      {"'giorno' dd", "giorno 07"},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::FormatDateTime(c.fmt, t), c.expected) << c.fmt;
}

// Every double decodes and formats: a file's "1e308" as a bar time must not overflow.
TEST(DateTimeSerial, EveryDoubleDecodesAndFormats) {
  // Infinities and NaN are included so that formatting and decoding are tried on every class of
  // double.
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double t;
    const char* formatted;  // "dd/mm/yyyy hh:nn"
    int year;               // what DecodeDateTime gives
  };
  // Values outside MinDateTime to just below EndDateTime, and all non-finite values, format as
  // "--" and decode with year 1899. EndDateTime itself is out of range; MinDateTime is in.
  const Case cases[] = {
      {1e308, "--", 1899},
      {-1e308, "--", 1899},
      {inf, "--", 1899},
      {-inf, "--", 1899},
      {std::nan(""), "--", 1899},
      {std::numeric_limits<double>::max(), "--", 1899},
      {std::numeric_limits<double>::lowest(), "--", 1899},
      {9.3e18, "--", 1899},   // just past what a 64-bit day number holds
      {qv::EndDateTime, "--", 1899},
      {qv::MinDateTime - 1e-6, "--", 1899},
      {qv::EndDateTime - 1.0, "31/12/9999 00:00", 9999},
      {qv::MinDateTime, "01/01/0001 00:00", 1},
      {qv::EncodeDateTime(2026, 3, 2, 9, 30, 0, 0), "02/03/2026 09:30", 2026},
      {1e-320, "30/12/1899 00:00", 1899},  // subnormal: a time, just after day 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(qv::FormatDateTime("dd/mm/yyyy hh:nn", c.t), c.formatted);
    EXPECT_EQ(qv::DecodeDateTime(c.t).year, c.year);
    // A value counts as in range exactly when it formats as something other than "--".
    EXPECT_EQ(qv::IsDateTimeInRange(c.t), std::string(c.formatted) != "--");
  }
  // Values with no usable day number give 0.
  EXPECT_EQ(qv::SerialDay(1e308), 0);
  EXPECT_EQ(qv::SerialDay(std::nan("")), 0);
  // SerialDay rounds down: -1.25 gives -2 and 45358.99 gives 45358.
  EXPECT_EQ(qv::SerialDay(-1.25), -2);
  EXPECT_EQ(qv::SerialDay(45358.99), 45358);
}

// Times are hours and minutes with optional seconds, and both ':' and '.' separate the fields. A
// fraction after the seconds is read as milliseconds, so "10:00:00.5" is 500 ms. Hour 24, minute
// 60, second 61, trailing text, a missing field, and "09:00.00" are all refused.
TEST(DateTimeSerial, ParseTimeTable) {
  struct Case {
    const char* text;
    std::optional<qv::DateTime> expected;
  };
  const Case cases[] = {
      {"09:00:00", qv::EncodeTime(9, 0, 0, 0)}, {"9.05.30", qv::EncodeTime(9, 5, 30, 0)},
      {"17:30", qv::EncodeTime(17, 30, 0, 0)},  {" 23:59:59 ", qv::EncodeTime(23, 59, 59, 0)},
      {"10:00:00.5", qv::EncodeTime(10, 0, 0, 500)},
      {"24:00:00", {}}, {"09:60", {}}, {"09:00:61", {}}, {"9h00", {}}, {"09:00.00", {}},
      {"", {}},         {"ab:cd", {}}, {"09:", {}},       {"09:00:00x", {}},
  };
  for (const auto& c : cases) {
    const auto got = qv::ParseTime(c.text);
    // ASSERT stops this row on a mismatch, so *got is never compared against an empty expected
    // value.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
    if (got) {
      EXPECT_NEAR(*got, *c.expected, 1e-12) << c.text;
    }
  }
}

// Dates are day/month/year with '/', '-' or '.', and a two-digit year such as "24" reads as 2024.
// A time may follow after a space. Impossible dates fail, including 29/02/2100 because 2100 is not
// a leap year. Year 0, month 13, a missing year, mixed separators and trailing text also fail.
TEST(DateTimeSerial, ParseDateTimeTable) {
  EXPECT_EQ(qv::ParseDateTime("07/03/2024"), qv::EncodeDate(2024, 3, 7));
  EXPECT_EQ(qv::ParseDateTime("7-3-2024"), qv::EncodeDate(2024, 3, 7));
  EXPECT_EQ(qv::ParseDateTime("07.03.24"), qv::EncodeDate(2024, 3, 7));
  const auto dt = qv::ParseDateTime("07/03/2024 09:05:02");
  ASSERT_TRUE(dt);
  EXPECT_NEAR(*dt, qv::EncodeDateTime(2024, 3, 7, 9, 5, 2, 0), 1e-9);
  for (const char* bad : {"31/02/2024", "29/02/2100", "01/01/0000", "07/13/2024", "07/03", "07/03-2024", "07/03/2024x", "07/03/2024 25:00", ""})
    EXPECT_FALSE(qv::ParseDateTime(bad)) << bad;
}

// Now must match local time from localtime_r. A one-minute difference is allowed in case the clock
// ticks over between the two reads.
TEST(DateTimeSerial, NowIsLocalWallClock) {
  const std::time_t tt = std::time(nullptr);
  std::tm lt{};
  localtime_r(&tt, &lt);
  const auto p = qv::DecodeDateTime(qv::Now());
  EXPECT_EQ(p.year, lt.tm_year + 1900);
  EXPECT_EQ(p.month, lt.tm_mon + 1);
  EXPECT_NEAR(p.hour * 60 + p.minute, lt.tm_hour * 60 + lt.tm_min, 1);
}

// '/', '\\', spaces, a leading dot and each non-ASCII byte become '_'; "è" is two UTF-8 bytes, so
// it gives "__". An empty name becomes "_". Other dots stay, so ".." turns into "_." and can no
// longer name the parent folder.
TEST(SafeNames, FileNamesStayPlain) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"ES 03-24", "ES_03-24"}, {"../../etc/passwd", "_._.._etc_passwd"}, {"..", "_."}, {"", "_"},
      {"a/b\\c", "a_b_c"},      {".hidden", "_hidden"},                   {"FIB.MI", "FIB.MI"}, {"è", "__"},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::SafeFileName(c.in), c.out) << c.in;
}

// IsStrictlyBelow holds only for a path inside the base, never for the base itself. ".." steps
// count against the path, a sibling whose name merely begins with the base's name is outside, and
// a trailing separator on the base makes no difference.
TEST(SafeNames, PathsStayInsideTheirFolder) {
  const std::filesystem::path base = std::filesystem::temp_directory_path() / "qvsafe";
  EXPECT_TRUE(qv::IsStrictlyBelow(base / "a", base));
  EXPECT_TRUE(qv::IsStrictlyBelow(base / "a" / "b", base.string() + "/"));
  EXPECT_FALSE(qv::IsStrictlyBelow(base, base));
  EXPECT_FALSE(qv::IsStrictlyBelow(base / "a" / ".." , base));
  EXPECT_FALSE(qv::IsStrictlyBelow(base / ".." / "qvsafe2", base));
  EXPECT_FALSE(qv::IsStrictlyBelow(base.string() + "2/x", base));
  EXPECT_FALSE(qv::IsStrictlyBelow("", base));
  // SafePathIn cleans the name first, so ".." becomes base/"_." instead of the parent folder.
  const auto p = qv::SafePathIn(base, "..");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->filename(), "_.");
}

}  // namespace

namespace {

// While set, fchmod answers as a share that keeps no Unix rights does. The program's own
// calls reach this definition before the C library's.
std::atomic<bool> fchmodRefused{false};

}  // namespace

// While the flag is set, this fchmod fails with EPERM. Otherwise it forwards to the next fchmod in
// symbol lookup order, which dlsym(RTLD_NEXT) finds once and a static keeps.
extern "C" int fchmod(int fd, mode_t mode) noexcept {
  if (fchmodRefused) {
    errno = EPERM;
    return -1;
  }
  using Real = int (*)(int, mode_t);
  static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fchmod"));
  return real(fd, mode);
}

namespace qv {
namespace {

// A secret file is 0600 whether it is new or replaces a readable one; any other file keeps
// the rights of the one it replaces. The content is whole either way.
TEST(WriteFileAtomic, SecretFilesAre0600OtherFilesKeepTheirRights) {
  // The folder name carries the process id so that concurrent test runs do not share it.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("qv_atomic_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto modeOf = [](const std::filesystem::path& p) {
    struct stat st {};
    // Only the permission bits, including setuid, setgid and sticky, take part in the comparison;
    // -1 means the file is missing.
    return ::stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  };
  struct Case {
    const char* name;
    int before;  // -1: no file yet
    bool secret;
    int after;
  } cases[] = {
      {"new secret", -1, true, 0600},
      {"readable secret", 0644, true, 0600},
      {"plain keeps its rights", 0640, false, 0640},
  };
  // Each row starts without the file. Where a file is expected to exist already, it is written
  // first and given the row's rights, so the write under test must either keep those rights or
  // tighten them.
  for (const Case& c : cases) {
    const std::filesystem::path p = dir / "file.ini";
    std::filesystem::remove(p);
    if (c.before >= 0) {
      ASSERT_TRUE(WriteFileAtomic(p, "old"));
      ::chmod(p.c_str(), static_cast<mode_t>(c.before));
    }
    ASSERT_TRUE(WriteFileAtomic(p, "new content", c.secret)) << c.name;
    EXPECT_EQ(modeOf(p), c.after) << c.name;
    std::ifstream in(p);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "new content") << c.name;
  }
  std::filesystem::remove_all(dir);
}

// A file whose rights cannot be set is not written: a secret would stay readable, a file
// replaced would change its rights. Nothing is left beside it.
TEST(WriteFileAtomic, AWriteThatCannotSetItsRightsFails) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("qv_rights_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path p = dir / "settings.ini";
  auto read = [&] {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  struct Case {
    const char* name;
    bool existed;
    bool secret;
    bool written;
  } cases[] = {
      {"a new secret", false, true, false},
      {"a secret over a readable file", true, true, false},
      {"a file that keeps its rights", true, false, false},
      {"a new plain file: no rights to set", false, false, true},
  };
  for (const Case& c : cases) {
    fs::remove(p);
    if (c.existed) {
      ASSERT_TRUE(WriteFileAtomic(p, "old")) << c.name;
      ::chmod(p.c_str(), 0644);
    }
    // The flag is raised only around the write under test, so the setup write of "old" sets its
    // rights normally.
    fchmodRefused = true;
    const bool ok = WriteFileAtomic(p, "new", c.secret);
    fchmodRefused = false;
    // Only a new plain file is written while fchmod refuses, because it has no rights to copy or
    // force. Every other row fails and leaves any old file with its old content.
    EXPECT_EQ(ok, c.written) << c.name;
    EXPECT_EQ(fs::exists(p), c.existed || c.written) << c.name;
    if (fs::exists(p)) {
      EXPECT_EQ(read(), c.written ? "new" : "old") << c.name;
    }
    // Only the target may remain in the folder, so a failed write must remove its own temporary
    // file.
    for (const auto& entry : fs::directory_iterator(dir))
      EXPECT_EQ(entry.path().filename(), p.filename()) << c.name << ": a temporary file was left";
  }
  fs::remove_all(dir);
}

// A crash between a write and its rename leaves "<name>.tmp~<pid>.<n>" beside the file: the
// next write into that folder removes it when its process has ended and it is old enough
// (a process id says nothing of a write from another machine sharing the folder); what a
// live process or this one is writing, and every other name, stays.
TEST(WriteFileAtomic, AWriteRemovesWhatEndedWritesLeftOnly) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("qv_stale_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // No process has an id past the system's largest.
  long pidMax = 4194304;
  // The value read replaces the default; if the file cannot be opened, the default stays.
  std::ifstream("/proc/sys/kernel/pid_max") >> pidMax;
  const std::string ended = std::to_string(pidMax + 1);
  // The parent process, which started the test, is alive while the test runs, so its id stands for
  // a live writer.
  const std::string live = std::to_string(::getppid());
  const std::string self = std::to_string(::getpid());
  enum Kind { File, Folder, Link };
  struct Case {
    const char* name;
    std::string file;
    bool old;
    Kind kind;
    bool removed;
  } cases[] = {
      {"an ended write of the file", "prices.txt.tmp~" + ended + ".0", true, File, true},
      {"an ended write of another file of the folder", "other.ini.tmp~" + ended + ".17", true, File, true},
      {"an ended write still young", "young.txt.tmp~" + ended + ".1", false, File, false},
      {"a live process's write", "prices.txt.tmp~" + live + ".3", true, File, false},
      {"this process's own write", "prices.txt.tmp~" + self + ".9", true, File, false},
      {"a folder of such a name", "dir.tmp~" + ended + ".2", true, Folder, false},
      {"a link of such a name", "link.tmp~" + ended + ".4", true, Link, false},
      {"no counter", "prices.txt.tmp~" + ended, true, File, false},
      {"letters in the id", "prices.txt.tmp~12a.5", true, File, false},
      {"something after the counter", "prices.txt.tmp~" + ended + ".5.bak", true, File, false},
      {"no file name before the mark", ".tmp~" + ended + ".6", true, File, false},
  };
  // Each name is created as a file, folder or link, and only the entries marked old get their
  // times moved back.
  for (const Case& c : cases) {
    const fs::path p = dir / c.file;
    if (c.kind == Folder) fs::create_directory(p);
    if (c.kind == Link) fs::create_symlink(dir / "prices.txt", p);
    if (c.kind == File) std::ofstream(p) << "half a write";
    // The link's own time, not its target's.
    const timespec twoHoursAgo[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
    if (c.old) {
      // AT_SYMLINK_NOFOLLOW sets the times of the link itself. Two hours back counts as old
      // enough, while the young entry keeps the current time.
      ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), twoHoursAgo, AT_SYMLINK_NOFOLLOW), 0) << c.name;
    }
  }
  ASSERT_TRUE(WriteFileAtomic(dir / "prices.txt", "whole"));
  for (const Case& c : cases)
    EXPECT_EQ(fs::exists(fs::symlink_status(dir / c.file)), !c.removed) << c.name;
  std::ifstream in(dir / "prices.txt");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "whole");
  fs::remove_all(dir);
}

// A file rewritten often goes to the disk on the writer's own thread: a reader finds the
// last content whole, a content still waiting when the writer ends is written, and a
// write that cannot be made is reported to the next caller.
TEST(LatestFileWriter, TheLastContentArrivesWholeAndAFailureIsReported) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("qv_latest_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::filesystem::path p = dir / "FIBacc30minuti.txt";
  {
    TLatestFileWriter w;
    // 500 contents are written to one path. Once Flush returns, only the last one has to be on
    // disk; the ones in between may be skipped.
    for (int k = 0; k < 500; ++k) w.Write(p.string(), "line " + std::to_string(k) + "\r\n");
    w.Flush();
    EXPECT_EQ(read(p), "line 499\r\n");
    // TakeFailure gives nothing while no write has failed.
    EXPECT_FALSE(w.TakeFailure());
    // This content is not flushed, so only the writer's destruction at the closing brace can put
    // it on disk.
    w.Write(p.string(), "last\r\n");
  }  // the writer's end writes what waits
  EXPECT_EQ(read(p), "last\r\n");
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename(), p.filename()) << "a temporary file was left";

  TLatestFileWriter w;
  // A path inside a folder that does not exist makes the write fail.
  const std::string missing = (dir / "no-such-folder" / "x.txt").string();
  w.Write(missing, "x");
  w.Flush();
  // The failing path is reported, and taking it clears the report.
  EXPECT_EQ(w.TakeFailure(), missing);
  EXPECT_FALSE(w.TakeFailure());  // reported once
  // Written again at every repaint, it is not told again while it keeps failing...
  for (int k = 0; k < 3; ++k) {
    w.Write(missing, "x");
    w.Flush();
    EXPECT_FALSE(w.TakeFailure());
  }
  // ...but once more after a write of it succeeded.
  std::filesystem::create_directories(dir / "no-such-folder");
  w.Write(missing, "y");
  w.Flush();
  // The successful write reports nothing, and it lets the next failure of the same path be
  // reported again.
  EXPECT_FALSE(w.TakeFailure());
  EXPECT_EQ(read(missing), "y");
  std::filesystem::remove_all(dir / "no-such-folder");
  w.Write(missing, "z");
  w.Flush();
  // With the folder gone again, the failure is reported anew.
  EXPECT_EQ(w.TakeFailure(), missing);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qv
