#include "AccCumFiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ServerLines.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

void TraceBadLine(const std::string& prefix, const std::string& line) {
  WriteTrace(prefix + " : riga non valida --> " + line);
}

std::optional<double> Number(const std::string& text) {
  const std::optional<double> v = TextToFloat(text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

}  // namespace

std::optional<TAccProfile> ReadAccProfile(const std::vector<std::string>& lines, bool sidePanel,
                                          const std::string& tracePrefix) {
  if (lines.size() < 2) return std::nullopt;
  TAccProfile profile;
  profile.Stamp = lines[lines.size() - 2];
  const std::vector<std::string> header = SplitServerLine(lines.back());
  if (!header.empty()) profile.Title = header.back();
  for (std::size_t j = 0; j + 2 < lines.size(); ++j) {
    const std::vector<std::string> f = SplitServerLine(lines[j]);
    if (f.size() < 3) continue;
    const std::optional<double> value = f[2].empty() ? std::optional<double>(0) : Number(f[2]);
    const bool labelled = f.size() > 3 && !f[3].empty();
    const bool fifth = f.size() == 5 && !f[4].empty();
    if (f[0].empty()) continue;  // no level: no bar and no label
    const std::optional<double> price = Number(f[0]);
    if (!price || !value) {
      TraceBadLine(tracePrefix, lines[j]);
      continue;
    }
    TAccLevel level{*price, *value, {}};
    if (sidePanel) {
      if (labelled) level.Text = f.size() == 5 ? f[0] + " " + f[4] : f[0];
    } else {
      level.Text = fifth ? f[4] : labelled ? f[0] : "";
      if (labelled) profile.Labels.emplace_back(*price, f[0]);
    }
    profile.Levels.push_back(std::move(level));
  }
  std::stable_sort(profile.Levels.begin(), profile.Levels.end(),
                   [](const TAccLevel& a, const TAccLevel& b) { return a.Price < b.Price; });
  return profile;
}

double ScaleLastPrice(const std::string& product, double price) {
  auto has = [&](const char* text) { return product.find(text) != std::string::npos; };
  if (has("BTP")) return price * 100;
  if (has("DAX")) return std::trunc(price);
  if (has("ESTX")) return price;
  if (has("ES")) return price * 100;
  if (has("EUR")) return price * 10000;
  if (has("GBL")) return price * 100;
  if (has("NQ")) return std::trunc(price);
  return price;
}

std::vector<TLastPrice> ReadLastPrices(const std::vector<std::string>& lines, const std::string& tracePrefix) {
  std::vector<TLastPrice> out;
  for (const std::string& line : lines) {
    const std::vector<std::string> f = SplitServerLine(line);
    if (f.empty()) continue;
    const std::optional<double> price = f.size() >= 3 ? Number(f[2]) : std::nullopt;
    if (!price) {
      TraceBadLine(tracePrefix, line);
      continue;
    }
    out.push_back({f[0], ScaleLastPrice(f[0], *price)});
  }
  return out;
}

std::optional<std::size_t> MatchLevel(const std::vector<TAccLevel>& levels, double price) {
  if (levels.empty()) return std::nullopt;
  double gap = std::numeric_limits<double>::infinity();
  for (std::size_t i = 1; i < levels.size(); ++i) {
    const double d = levels[i].Price - levels[i - 1].Price;
    if (d > 0) gap = std::min(gap, d);
  }
  const double tolerance = std::isfinite(gap) ? gap / 2 : 0;
  std::optional<std::size_t> best;
  double bestDistance = 0;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const double d = std::fabs(levels[i].Price - price);
    if (d > tolerance) continue;
    if (!best || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  // Exactly half way between two levels: the lower one, so one price marks one level.
  return best;
}

std::vector<std::size_t> SideLabelPoints(std::size_t count) {
  std::vector<std::size_t> out;
  const std::size_t step = std::max<std::size_t>(1, count / 10);
  for (std::size_t k = 0; k + step < count; k += step) out.push_back(k);
  return out;
}

}  // namespace qv
