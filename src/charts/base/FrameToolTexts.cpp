/*
 * Builds the percent tool's lines and the open-gap list as plain strings, with prices formatted
 * through FormatFloat in the caller's format. Percent turns a zero base into "---" instead of
 * dividing. At and TimeAt turn any out-of-range index into 0, so neither public function reads
 * past an array.
 */
#include "FrameToolTexts.h"

#include <algorithm>
#include <cmath>

#include "EngineFormat.h"
#include "TCalcClass.h"
#include "TfraGBase.h"
#include "util/DateTimeSerial.h"

namespace qv {

namespace {

using calcfmt::FormatFloat;

// Example: part 5 over whole 200 gives 2.5, formatted "0.##" as "2.5".
std::string Percent(double part, double whole) {
  if (whole == 0) return "---";
  return FormatFloat("0.##", part / whole * 100);
}

// "|d| / base = p%"
std::string Ratio(double d, double base, const std::string& fmt) {
  // Example: d 5, base 200, fmt "0.##" gives "5 / 200 = 2.5 / 200"-style text "5 / 200 = 2.5%".
  return FormatFloat(fmt, d) + " / " + FormatFloat(fmt, base) + " = " + Percent(d, base) + "%";
}

double At(const std::vector<double>& v, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)] : 0.0;
}

DateTime TimeAt(const std::vector<DateTime>& v, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)] : 0.0;
}

}  // namespace

std::vector<std::string> PercentToolLines(const std::string& HighText, const std::string& LowText, double High,
                                          double Low, double Last, const std::string& PriceFormat) {
  const std::string& f = PriceFormat;
  const auto P = [&f](double v) { return FormatFloat(f, v); };
  // d is negative when High is below Low; the ratio lines use its absolute value, while the level
  // lines below keep the sign.
  const double d = High - Low;
  const double ad = std::fabs(d);
  std::vector<std::string> lines{
      HighText + " : " + P(High),
      LowText + " : " + P(Low),
      "Diff : " + P(d),
      Ratio(ad, High, f),
      Ratio(ad, Low, f),
  };
  // A Last of 0 counts as no last price, and its whole block is left out.
  if (Last != 0) {
    const double fromHigh = std::fabs(High - Last);
    const double fromLow = std::fabs(Low - Last);
    lines.push_back("___ Last : " + P(Last) + " ____");
    lines.push_back("Diff da High (abs) : " + P(High) + " : " + P(fromHigh));
    lines.push_back(Ratio(fromHigh, High, f));
    lines.push_back(Ratio(fromHigh, Last, f));
    lines.push_back("Diff da Low (abs) : " + P(Low) + " : " + P(fromLow));
    lines.push_back(Ratio(fromLow, Low, f));
    lines.push_back(Ratio(fromLow, Last, f));
    lines.push_back("__________");
  }
  // Levels from Low and d. Example with Low 100 and High 110 (d 10): 120 (2) and 116.18 (1.618);
  // then 106.18, 105 and 103.82; then 93.82 (1.618) and 90 (-2) below High.
  lines.push_back(P(Low + 2 * d) + "(2) - " + P(Low + 1.618 * d) + "(1.618)");
  lines.push_back(P(Low + 0.618 * d) + "(.618) - " + P(Low + d / 2) + "(.5) - " + P(Low + 0.382 * d) + "(.382)");
  lines.push_back(P(High - 1.618 * d) + "(1.618) - " + P(High - 2 * d) + "(-2)");
  return lines;
}

std::vector<std::string> GapListLines(const TCalcClass& c, bool PlainBars, const std::string& PriceFormat) {
  std::vector<std::string> lines;
  // Never past the arrays, whatever the count says.
  const std::int32_t n = std::min<std::int32_t>(
      c.BarCount, static_cast<std::int32_t>(std::min({c.BarHigh.size(), c.BarLow.size(), c.BarTime.size()})));
  const auto P = [&PriceFormat](double v) { return FormatFloat(PriceFormat, v); };
  const auto D = [](DateTime t) { return FormatDateTime(FmtDateLong, t); };
  // A later bar's value in the two-session mode: its second session's when not 0.
  const auto later = [&](const std::vector<double>& plain, const std::vector<double>& second, std::int32_t j) {
    if (PlainBars) return At(plain, j);
    const double s = At(second, j);
    return s != 0 ? s : At(plain, j);
  };
  // Bar 0 has no previous bar, so the scan starts at 1.
  for (std::int32_t i = 1; i < n; ++i) {
    // Second-session values are used only when both bars have them non-zero; otherwise the plain
    // values of both bars are compared, so a pair never mixes the two.
    const bool secondUp = !PlainBars && At(c.BarLow2, i) != 0 && At(c.BarHigh2, i - 1) != 0;
    const double lowI = secondUp ? At(c.BarLow2, i) : At(c.BarLow, i);
    const double highPrev = secondUp ? At(c.BarHigh2, i - 1) : At(c.BarHigh, i - 1);
    const bool secondDown = !PlainBars && At(c.BarHigh2, i) != 0 && At(c.BarLow2, i - 1) != 0;
    const double highI = secondDown ? At(c.BarHigh2, i) : At(c.BarHigh, i);
    const double lowPrev = secondDown ? At(c.BarLow2, i - 1) : At(c.BarLow, i - 1);
    // Up gap: this bar's low is above the previous high, e.g. previous high 10 and low 10.5. A
    // down gap is the mirror case.
    const bool up = lowI > highPrev;
    if (!up && !(highI < lowPrev)) continue;
    double nearest = up ? lowI : highI;
    DateTime nearestDate = TimeAt(c.BarTime, i);
    bool closed = false;
    // Later bars are scanned until the first one that closes the gap. nearest follows the lowest
    // later low for an up gap, or the highest later high for a down gap, with its bar's time.
    for (std::int32_t j = i + 1; j < n && !closed; ++j) {
      const double v = up ? later(c.BarLow, c.BarLow2, j) : later(c.BarHigh, c.BarHigh2, j);
      if (up ? v < nearest : v > nearest) {
        nearest = v;
        nearestDate = TimeAt(c.BarTime, j);
      }
      // The test is strict. Example: with highPrev 10, later lows of 10.3 and then 10.1 leave the
      // gap open, with nearest 10.1. A later low of 9.9 closes it.
      closed = up ? v < highPrev : v > lowPrev;
    }
    // A closed gap is dropped, so only gaps still open are listed.
    if (closed) continue;
    const std::string date = D(TimeAt(c.BarTime, i));
    if (up)
      lines.push_back(date + " GapUp " + " High(t-1) " + P(highPrev) + " Low più vicino " + P(nearest) + " del " +
                      D(nearestDate));
    else
      lines.push_back(date + " GapDown " + " Low(t-1) " + P(lowPrev) + " High più vicino " + P(nearest) + " del " +
                      D(nearestDate));
  }
  return lines;
}

}  // namespace qv
