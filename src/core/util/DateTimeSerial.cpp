/*
 * Converts between calendar fields and serial numbers (whole days plus a fraction of the day),
 * formats them with a Delphi-like pattern and parses day-first dates and times. Encoding checks
 * every field and throws invalid_argument. Decoding and formatting first treat anything outside
 * MinDateTime..EndDateTime as out of range, so any double may be passed. Parsing returns nullopt
 * instead of throwing. For negative serials the fraction still counts forward in the day, so the
 * date part is truncated toward zero and the fraction is added or subtracted by sign.
 */
#include "util/DateTimeSerial.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include "Calendar.h"
#include "util/Text.h"

namespace qv {

namespace {

// Month names are indexed by month - 1; day names by the weekday's C encoding, 0 for Sunday.
const char* const kShortMonths[] = {"gen", "feb", "mar", "apr", "mag", "giu",
                                    "lug", "ago", "set", "ott", "nov", "dic"};
const char* const kLongMonths[] = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                                   "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};
const char* const kShortDays[] = {"dom", "lun", "mar", "mer", "gio", "ven", "sab"};
const char* const kLongDays[] = {"domenica", "lunedì", "martedì", "mercoledì", "giovedì", "venerdì", "sabato"};

// Only pads on the left, never cuts: Pad(2024, 2) is "2024".
std::string Pad(int v, int width) {
  std::string s = std::to_string(v);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

// Reads 1..maxDigits digits at pos; -1 when there is none.
int ReadNumber(std::string_view text, size_t& pos, int maxDigits) {
  // Stops after maxDigits, so "123" with 2 reads 12 and leaves pos on the '3'.
  int v = 0, n = 0;
  while (pos < text.size() && n < maxDigits && std::isdigit(static_cast<unsigned char>(text[pos]))) {
    v = v * 10 + (text[pos] - '0');
    ++pos;
    ++n;
  }
  return n == 0 ? -1 : v;
}

}  // namespace

DateTime EncodeDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || !IsCivilDate(year, month, day))
    throw std::invalid_argument("data non valida");
  return static_cast<DateTime>(SerialDayOfCivil(year, month, day));
}

DateTime EncodeTime(int hour, int minute, int second, int msec) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
    throw std::invalid_argument("ora non valida");
  // 12:30:00.500 gives (45000 * 1000 + 500) / 86400000, about 0.520839.
  return ((hour * 3600.0 + minute * 60.0 + second) * 1000.0 + msec) / MSecsPerDay;
}

DateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
  const DateTime d = EncodeDate(year, month, day);
  const DateTime t = EncodeTime(hour, minute, second, msec);
  // 1899-12-29 (serial -1) at 06:00 gives -1 - 0.25 = -1.25, which DecodeDateTime reads back as
  // day -1 and fraction 0.25.
  return d >= 0 ? d + t : d - t;  // before 1899-12-30 the fraction still counts forward in the day
}

bool IsDateTimeInRange(DateTime t) { return t >= MinDateTime && t < EndDateTime; }

std::int64_t SerialDay(DateTime t) {
  return IsDateTimeInRange(t) ? static_cast<std::int64_t>(std::floor(t)) : 0;
}

DateTimeParts DecodeDateTime(DateTime t) {
  // Out of range the day number would not fit an integer (a file's "1e308").
  if (!IsDateTimeInRange(t)) t = 0;
  // Truncation toward zero, matching the sign rule of EncodeDateTime; the time comes from the
  // absolute fraction.
  long long day = static_cast<long long>(std::trunc(t));
  long long ms = std::llround(std::fabs(t - static_cast<double>(day)) * MSecsPerDay);
  // A fraction that rounds to a full day, as 0.9999999999 does, gives 00:00 and moves the day one
  // step away from zero.
  if (ms >= static_cast<long long>(MSecsPerDay)) {
    ms -= static_cast<long long>(MSecsPerDay);
    day += t < 0 ? -1 : 1;
  }
  DateTimeParts p{};
  const CivilDate c = CivilOfSerialDay(day);
  p.year = c.Year;
  p.month = c.Month;
  p.day = c.Day;
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.msec = static_cast<int>(ms % 1000);
  return p;
}

// Truncates toward zero: -1.25 gives -1, the date that EncodeDateTime used.
DateTime DateOf(DateTime t) { return std::trunc(t); }

DateTime TimeOf(DateTime t) { return std::fabs(t - std::trunc(t)); }

DateTime FromTimePoint(std::chrono::system_clock::time_point tp) {
  using namespace std::chrono;
  // Whole seconds are floored: -1500 ms gives secs -1 and msec -500, corrected to secs -2 and msec
  // 500.
  const auto ms = duration_cast<milliseconds>(tp.time_since_epoch()).count();
  long long secs = ms / 1000;
  int msec = static_cast<int>(ms % 1000);
  if (msec < 0) {
    msec += 1000;
    --secs;
  }
  const std::time_t tt = static_cast<std::time_t>(secs);
  std::tm lt{};
  localtime_r(&tt, &lt);
  // tm_sec can be 60 at a leap second; it is clamped to 59 because EncodeTime refuses 60.
  return EncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) +
         EncodeTime(lt.tm_hour, lt.tm_min, lt.tm_sec > 59 ? 59 : lt.tm_sec, msec);
}

DateTime Now() { return FromTimePoint(std::chrono::system_clock::now()); }

std::string FormatDateTime(std::string_view fmt, DateTime t) {
  // NaN also fails the range test, so it too gives NoDateTimeText.
  if (!IsDateTimeInRange(t)) return NoDateTimeText;
  const DateTimeParts p = DecodeDateTime(t);
  // The day written, also when the milliseconds round up to the next midnight.
  const unsigned weekDay = Weekday(SerialDayOfCivil(p.year, p.month, p.day)).c_encoding();
  std::string out;
  bool lastWasHour = false;
  size_t i = 0;
  // Counts how many letters c, in either case, follow from i; the caller then skips that many.
  auto run = [&](char c) {
    size_t n = 0;
    while (i + n < fmt.size() && std::tolower(static_cast<unsigned char>(fmt[i + n])) == c) ++n;
    return n;
  };
  while (i < fmt.size()) {
    const char raw = fmt[i];
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(raw)));
    // Quoted text is copied without quotes; a quote that is never closed runs to the end of fmt.
    if (raw == '"' || raw == '\'') {
      const size_t end = fmt.find(raw, i + 1);
      const size_t stop = end == std::string_view::npos ? fmt.size() : end;
      out.append(fmt.substr(i + 1, stop - i - 1));
      i = stop == fmt.size() ? stop : stop + 1;
      continue;
    }
    size_t n = 1;
    switch (c) {
      case 'y':
        n = run('y');
        // "y" and "yy" give two digits, three or more give four: 2024 as "24" or "2024".
        out += n <= 2 ? Pad(p.year % 100, 2) : Pad(p.year, 4);
        lastWasHour = false;
        break;
      case 'm':
        n = run('m');
        // m or mm right after an h pattern is minutes: "hh:mm" gives minutes, since ':' leaves
        // lastWasHour as it was, while "dd/mm" gives the month; "mmm" after "hh" is still a month
        // name.
        if (lastWasHour && n <= 2) {
          out += n == 2 ? Pad(p.minute, 2) : std::to_string(p.minute);
        } else if (n == 1) {
          out += std::to_string(p.month);
        } else if (n == 2) {
          out += Pad(p.month, 2);
        } else if (n == 3) {
          // Three letters give the short name, four or more the long one.
          out += kShortMonths[p.month - 1];
        } else {
          out += kLongMonths[p.month - 1];
        }
        lastWasHour = false;
        break;
      case 'd':
        n = run('d');
        if (n == 1) {
          out += std::to_string(p.day);
        } else if (n == 2) {
          out += Pad(p.day, 2);
        } else if (n == 3) {
          // "ddd" and longer give the weekday, from weekDay computed above.
          out += kShortDays[weekDay];
        } else {
          out += kLongDays[weekDay];
        }
        lastWasHour = false;
        break;
      case 'h':
        n = run('h');
        out += n >= 2 ? Pad(p.hour, 2) : std::to_string(p.hour);
        lastWasHour = true;
        break;
      case 'n':
        n = run('n');
        out += n >= 2 ? Pad(p.minute, 2) : std::to_string(p.minute);
        lastWasHour = false;
        break;
      case 's':
        n = run('s');
        out += n >= 2 ? Pad(p.second, 2) : std::to_string(p.second);
        lastWasHour = false;
        break;
      case 'z':
        n = run('z');
        out += n >= 3 ? Pad(p.msec, 3) : std::to_string(p.msec);
        lastWasHour = false;
        break;
      default:
        // Any other character is copied as written, upper case kept; n stays 1.
        out += raw;
        break;
    }
    i += n;
  }
  return out;
}

// Accepts 1 or 2 digit hours, ':' or '.' before the minutes, the same separator before optional
// seconds, then '.' or ',' and 1 to 3 digits of fraction.
std::optional<DateTime> ParseTime(std::string_view text) {
  text = TrimView(text);
  size_t pos = 0;
  const int h = ReadNumber(text, pos, 2);
  if (h < 0 || pos >= text.size()) return std::nullopt;
  const char sep = text[pos];
  if (sep != ':' && sep != '.') return std::nullopt;
  ++pos;
  const int m = ReadNumber(text, pos, 2);
  if (m < 0) return std::nullopt;
  int s = 0, ms = 0;
  if (pos < text.size()) {
    if (text[pos] != sep) return std::nullopt;
    ++pos;
    s = ReadNumber(text, pos, 2);
    if (s < 0) return std::nullopt;
    if (pos < text.size()) {
      if (text[pos] != '.' && text[pos] != ',') return std::nullopt;
      ++pos;
      const size_t start = pos;
      ms = ReadNumber(text, pos, 3);
      if (ms < 0) return std::nullopt;
      // The fraction is scaled to milliseconds: ".5" gives 500, ".05" gives 50.
      for (size_t k = pos - start; k < 3; ++k) ms *= 10;
    }
  }
  // All of the trimmed text must be used, so "12:30x" fails.
  if (pos != text.size() || h > 23 || m > 59 || s > 59) return std::nullopt;
  return EncodeTime(h, m, s, ms);
}

std::optional<DateTime> ParseDateTime(std::string_view text) {
  text = TrimView(text);
  size_t pos = 0;
  // Day first, then month, then year, all sharing the first separator.
  const int d = ReadNumber(text, pos, 2);
  if (d < 0 || pos >= text.size()) return std::nullopt;
  const char sep = text[pos];
  if (sep != '/' && sep != '-' && sep != '.') return std::nullopt;
  ++pos;
  const int m = ReadNumber(text, pos, 2);
  if (m < 0 || pos >= text.size() || text[pos] != sep) return std::nullopt;
  ++pos;
  const size_t yStart = pos;
  int y = ReadNumber(text, pos, 4);
  if (y < 0) return std::nullopt;
  // A two-digit year counts in the 2000s: "01/02/99" is 2099; three digits, or one, are refused.
  if (pos - yStart == 2) {
    y += 2000;
  } else if (pos - yStart != 4) {
    return std::nullopt;
  }
  if (y < 1 || !IsCivilDate(y, m, d)) return std::nullopt;  // year 0 is no date EncodeDate takes
  DateTime date = EncodeDate(y, m, d);
  if (pos == text.size()) return date;
  // A time must follow a blank; ParseTime trims the rest itself.
  if (!std::isspace(static_cast<unsigned char>(text[pos]))) return std::nullopt;
  const auto time = ParseTime(text.substr(pos));
  if (!time) return std::nullopt;
  // The same sign rule as EncodeDateTime.
  return date >= 0 ? date + *time : date - *time;
}

}  // namespace qv
