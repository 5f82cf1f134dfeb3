#include "sources/T3Line.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

#include "IntakeBounds.h"
#include "util/Text.h"

namespace qv {

std::string T3SubscribeLine(std::string_view item) {
  std::string s = "function=subscribe|item=";
  s.append(item);
  s.append("|schema=best_ask1;best_bid1;last_price;trade_volume_bi");
  return s;
}

std::string_view TrimT3Line(std::string_view line) {
  auto junk = [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; };
  while (!line.empty() && junk(line.front())) line.remove_prefix(1);
  while (!line.empty() && junk(line.back())) line.remove_suffix(1);
  return line;
}

namespace {

constexpr std::size_t kFields = 5;

// Splits at "|"; false when the count is not exactly five.
bool SplitFive(std::string_view line, std::array<std::string_view, kFields>& f) {
  std::size_t n = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = line.find('|', start);
    if (n == kFields) return false;
    f[n++] = line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return n == kFields;
}

// A decimal number with "." or "," as separator. Up to 15 digits with an optional point,
// the server's usual form, are read in place: mantissa and power of ten are both exact
// doubles, so their quotient is the correctly rounded value. Anything else goes through
// the general reader.
std::optional<double> Number(std::string_view t) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::uint64_t mantissa = 0;
  int digits = 0;
  int decimals = -1;
  bool plain = true;
  for (const char c : t) {
    if (c >= '0' && c <= '9') {
      if (++digits > 15) {
        plain = false;
        break;
      }
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      if (decimals >= 0) ++decimals;
    } else if (c == '.' && decimals < 0) {
      decimals = 0;
    } else {
      plain = false;
      break;
    }
  }
  if (plain && digits > 0) {
    const double m = static_cast<double>(mantissa);
    return decimals > 0 ? m / kPow10[decimals] : m;
  }
  return TextToFloat(t);
}

// This server quotes nothing below zero, and nothing beyond what a market can quote.
bool IsT3Price(double p) { return p >= 0 && IsMarketPrice(p); }

void NoteProblem(T3LineUpdate& u, std::string text) {
  if (u.Problem.empty()) u.Problem = std::move(text);
}

// A quote field: empty or not a number count as no quote; so does a number no market
// quotes, which is noted in Problem.
double QuoteField(std::string_view f, T3LineUpdate& u) {
  const std::string_view t = TrimT3Line(f);
  if (t.empty()) return 0;
  const std::optional<double> p = Number(t);
  if (!p) return 0;
  if (!IsT3Price(*p)) {
    NoteProblem(u, "quotazione fuori dai limiti '" + std::string(t) + "'");
    return 0;
  }
  return *p;
}

}  // namespace

T3LineUpdate ParseT3Line(std::string_view raw, DateTime t) {
  T3LineUpdate u;
  u.Time = t;
  // A NUL cannot be part of a text line: what it hides or splits is unknowable.
  if (raw.find('\0') != std::string_view::npos) {
    u.Kind = T3LineKind::Ignored;
    u.Problem = "carattere NUL nella riga";
    return u;
  }
  const std::string_view line = TrimT3Line(raw);
  if (line.empty()) return u;
  if (line.find("outcome=KO") != std::string_view::npos) {
    u.Kind = T3LineKind::Ignored;
    u.Problem = "outcome=KO";
    return u;
  }
  std::array<std::string_view, kFields> f;
  if (!SplitFive(line, f)) {
    u.Kind = T3LineKind::Ignored;
    u.Problem = "numero di campi diverso da 5";
    return u;
  }
  u.Item.assign(f[0]);
  u.Ask = QuoteField(f[1], u);
  u.Bid = QuoteField(f[2], u);
  const std::string_view vol = TrimT3Line(f[4]);
  if (vol.empty()) {
    u.Kind = T3LineKind::Quote;
    return u;
  }
  u.Kind = T3LineKind::Trade;
  const std::string_view last = TrimT3Line(f[3]);
  if (!last.empty()) {
    const auto price = Number(last);
    if (!price || !IsT3Price(*price)) {
      u.BadTrade = true;
      u.Problem = std::string(price ? "prezzo fuori dai limiti '" : "prezzo non valido '") + std::string(last) + "'";
      return u;
    }
    u.HasLast = true;
    u.Last = *price;
  }
  long long direct = 0;
  const auto res = std::from_chars(vol.data(), vol.data() + vol.size(), direct);
  const auto n = res.ec == std::errc() && res.ptr == vol.data() + vol.size() ? std::optional<long long>(direct)
                                                                            : TextToInt(vol);
  if (!n || !IsMarketVolume(*n)) {
    u.BadTrade = true;
    u.Problem = std::string(n && *n > 0 ? "volume fuori dai limiti '" : "volume non valido '") + std::string(vol) + "'";
    return u;
  }
  u.CumVolume = *n;
  return u;
}

}  // namespace qv
