/*
 * Turns numbers and date-times into fixed-form text. FormatFloat reads a picture of '0', '#', ','
 * and '.' into digit counts, rounds the value's 15 significant digits in decimal to the picture's
 * decimals, then pads, trims and groups the digits. A picture it cannot read, or a value that is
 * not finite, falls back to FloatToStr. DateTimeToStr splits a serial date-time into its civil
 * date and its milliseconds of day.
 */
#include "EngineFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "EngineDates.h"

namespace qv::calcfmt {

namespace {

struct Picture {
  int MinInt = 0;    // '0' before the point
  int MinDec = 0;    // '0' after the point
  int MaxDec = 0;    // '0' and '#' after the point
  bool Thousands = false;
};

bool ParsePicture(std::string_view f, Picture& p) {
  bool afterPoint = false;
  for (char c : f) {
    if (c == '.') {
      // A second point makes the picture invalid.
      if (afterPoint) return false;
      afterPoint = true;
    } else if (c == '0') {
      if (afterPoint) {
        if (p.MaxDec != p.MinDec) return false;  // '0' after '#' in the decimals
        ++p.MinDec;
        ++p.MaxDec;
      } else {
        ++p.MinInt;
      }
    } else if (c == '#') {
      // A '#' before the point changes nothing; only the decimals use it.
      if (afterPoint) ++p.MaxDec;
    } else if (c == ',' && !afterPoint) {
      p.Thousands = true;
    } else {
      return false;
    }
  }
  // An empty picture is refused, so it also falls back to FloatToStr.
  return !f.empty();
}

}  // namespace

std::string FloatToStr(double value) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", value);
  return buf;
}

std::string FormatFloat(std::string_view format, double value) {
  Picture pic;
  if (!ParsePicture(format, pic) || !std::isfinite(value)) return FloatToStr(value);

  // 15 significant digits d0.d1...d14 x 10^exp, then decimal rounding half up.
  char buf[40];
  // "%.14e" prints one digit, the point and 14 more, so digits gets 15 significant digits: 1234.5
  // gives "123450000000000" with exp 3.
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
  std::string digits;
  const char* s = buf;
  for (; *s && *s != 'e'; ++s)
    if (*s >= '0' && *s <= '9') digits.push_back(*s);
  int exp = *s == 'e' ? std::atoi(s + 1) : 0;
  if (digits.find_first_not_of('0') == std::string::npos) exp = 0;

  // Digits up to the last decimal kept; the integer part has exp + 1 digits.
  const int keep = exp + 1 + pic.MaxDec;
  if (keep < 0) {
    digits.clear();
  } else if (keep < static_cast<int>(digits.size())) {
    // For 0.006 with "0.00": exp is -3 and keep is 0. The first digit, 6, rounds up, the empty
    // digits become "1" with exp -2, and that places as 0.01.
    const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(keep));
    if (up) {
      int i = keep - 1;
      // The carry runs through nines. For 9.99 with "0.0", "99" becomes "00" and then "100" with
      // exp 1, which prints as 10.0.
      for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i) digits[static_cast<std::size_t>(i)] = '0';
      if (i >= 0) {
        ++digits[static_cast<std::size_t>(i)];
      } else {
        digits.insert(digits.begin(), '1');
        ++exp;
      }
    }
  }
  // Place the digits around the point.
  const int intLen = exp + 1;
  std::string intPart, decPart;
  // Integer places past the kept digits are zeros. When exp is negative, intLen is 0 or less and
  // the integer part stays empty.
  for (int i = 0; i < intLen; ++i)
    intPart.push_back(i < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(i)] : '0');
  for (int i = 0; i < pic.MaxDec; ++i) {
    const int at = intLen + i;
    decPart.push_back(at >= 0 && at < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(at)] : '0');
  }
  while (static_cast<int>(decPart.size()) > pic.MinDec && decPart.back() == '0') decPart.pop_back();
  const auto firstNonZero = intPart.find_first_not_of('0');
  // Leading zeros go, and then MinInt pads back. With no '0' before the point, 0.5 under "#.##"
  // prints as ".5".
  intPart = firstNonZero == std::string::npos ? std::string() : intPart.substr(firstNonZero);
  while (static_cast<int>(intPart.size()) < pic.MinInt) intPart.insert(intPart.begin(), '0');
  if (pic.Thousands) {
    std::string grouped;
    const int n = static_cast<int>(intPart.size());
    for (int i = 0; i < n; ++i) {
      // A comma goes before each group of three counted from the right: "1234567" becomes
      // "1,234,567".
      if (i > 0 && (n - i) % 3 == 0) grouped.push_back(',');
      grouped.push_back(intPart[static_cast<std::size_t>(i)]);
    }
    intPart = grouped;
  }
  // A negative value that rounds to zero prints without '-', so -0.004 with "0.00" gives "0.00".
  const bool zero = intPart.find_first_not_of("0,") == std::string::npos &&
                    decPart.find_first_not_of('0') == std::string::npos;
  std::string out;
  if (value < 0 && !zero) out += '-';
  out += intPart;
  if (!decPart.empty()) {
    out += '.';
    out += decPart;
  }
  // Under "#", 0.3 rounds to no digits at all and prints as "0".
  if (out.empty()) out += '0';
  return out;
}

std::string DateTimeToStr(DateTime t) {
  const calcdate::CivilDate d = calcdate::DecodeDate(t);
  const std::int64_t ms = calcdate::TimeOfDayMs(t);
  char buf[64];
  // A time of exactly midnight gives the date alone.
  if (ms == 0) {
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.Day, d.Month, d.Year);
  } else {
    const std::int64_t sec = ms / 1000;
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", d.Day, d.Month, d.Year,
                  static_cast<int>(sec / 3600), static_cast<int>(sec / 60 % 60), static_cast<int>(sec % 60));
  }
  return buf;
}

}  // namespace qv::calcfmt
