/*
 * Builds the texts shown beside a price profile: column titles, a five-line info label, statistics
 * for a chosen price range and the cursor read-out. Each takes Prezzi[0] of the slot as the low
 * and the top level's price as the high, and formats prices with the caller's pattern.
 */
#include "ProfileTexts.h"

#include <cmath>

#include "EngineFormat.h"
#include "util/DateTimeSerial.h"

namespace qv {

namespace {

using calcfmt::FormatFloat;

constexpr const char* CrLf = "\r\n";

std::string Whole(double v) { return FormatFloat("0", v); }

// part / whole x 100, 0 without a whole.
double Share(double part, double whole) { return whole != 0 ? part / whole * 100 : 0; }

// "V<volume share>% P<price share>%".
std::string Shares(double volumeShare, double priceShare) {
  std::string t = "V";
  t += Whole(volumeShare);
  t += "% P";
  t += Whole(priceShare);
  t += "%";
  return t;
}

}  // namespace

std::string ColumnTitle(const TArrIstOggiIeri& slot) {
  if (slot.Empty) return "-----";
  return FormatDateTime("dd-mmm", DateOf(slot.Data));
}

std::string InfoLabelText(const TArrIstOggiIeri& s, const TInfoLabelInput& in, const std::string& fmt) {
  const int n = s.LevelCount() - 1;
  if (s.Empty || n < 1 || static_cast<int>(s.Volumi.size()) <= n) return {};
  const double high = s.Prezzi[static_cast<std::size_t>(n)];
  const double low = s.Prezzi[0];
  // An out-of-range POC index falls back to level 0, the low.
  const int pocIndex = s.POCIndex >= 0 && s.POCIndex <= n ? s.POCIndex : 0;
  const double poc = s.Prezzi[static_cast<std::size_t>(pocIndex)];
  auto price = [&](double v) { return FormatFloat(fmt, v); };
  std::string t = price(high) + " " + price(low);
  t += CrLf;
  if (in.LeadingBlank) t += " ";
  t += price(poc) + " ";
  if (in.LastColumn) t += price(s.LastPrice) + " ";
  t += price(in.Close);
  t += CrLf;
  // Both volumes are shown divided by 100.
  t += Whole(s.TotVolume / 100) + " " + Whole(s.VolBelowPOC / 100);
  t += CrLf;
  if (in.LastColumn)
    t += Shares(Share(s.VolBelowLast, s.TotVolume), Share(s.LastPrice - low, high - low));
  else
    t += "_______";
  t += CrLf;
  // The price share is the POC's place in the range: low 100, high 110 and POC 104 give P40%, and
  // a flat range gives 0 %.
  t += Shares(Share(s.VolBelowPOC, s.TotVolume), Share(poc - low, high - low));
  return t;
}

std::string RangeStatisticsText(const TArrIstOggiIeri& s, double price1, double price2, const std::string& fmt) {
  // The top index counts only levels that have both a price and a volume.
  const int n = std::min(s.LevelCount(), static_cast<int>(s.Volumi.size())) - 1;
  if (n < 1) return {};
  const double hi = std::max(price1, price2);
  const double lo = std::min(price1, price2);
  const auto& p = s.Prezzi;
  const auto& v = s.Volumi;
  auto at = [](const std::vector<double>& a, int i) { return a[static_cast<std::size_t>(i)]; };

  int maxLevel = -1;
  // Picks the highest level strictly below hi. When hi is above the top, it picks the top level if
  // lo is under it, and otherwise no level.
  if (hi <= at(p, n)) {
    for (int j = n; j >= 0; --j)
      if (at(p, j) < hi) {
        maxLevel = j;
        break;
      }
  } else if (lo < at(p, n)) {
    maxLevel = n;
  }
  int minLevel = -1;
  // Mirrors the search above and picks the lowest level strictly above lo. With levels 100, 101,
  // 102, 103 and prices 102.5 and 100.5, max is 102 and min is 101.
  if (lo >= at(p, 0)) {
    for (int j = 0; j <= n; ++j)
      if (at(p, j) > lo) {
        minLevel = j;
        break;
      }
  } else if (hi > at(p, 0)) {
    minLevel = 0;
  }

  std::string t;
  if (maxLevel >= 0) t = "Max: " + FormatFloat(fmt, at(p, maxLevel)) + " | V: " + Whole(at(v, maxLevel));
  if (minLevel >= 0) t += std::string(CrLf) + "Min: " + FormatFloat(fmt, at(p, minLevel)) + " | V: " + Whole(at(v, minLevel));
  if (maxLevel >= 0 && minLevel >= 0) {
    double total = 0;
    // When both prices fall between the same two neighbouring levels, maxLevel is below minLevel
    // and the total stays 0.
    for (int j = minLevel; j <= maxLevel; ++j) total += at(v, j);
    t += std::string(CrLf) + "TVol: " + Whole(total) + " S: " + Whole(Share(total, s.TotVolume)) + "%";
  }
  t += std::string(CrLf) + "High: " + FormatFloat(fmt, at(p, n)) + " -- " + "Low: " + FormatFloat(fmt, at(p, 0));
  return t;
}

std::string CursorReadOut(double price, double volume, const std::string& fmt) {
  // The volume is cut toward zero before formatting.
  return FormatFloat(fmt, price) + " | " + Whole(std::trunc(volume));
}

}  // namespace qv
