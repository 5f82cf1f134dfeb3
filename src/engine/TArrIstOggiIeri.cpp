#include "TArrIstOggiIeri.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "EngineMath.h"

namespace qv {

void TArrIstOggiIeri::Clear() { *this = TArrIstOggiIeri{}; }

std::int32_t TArrIstOggiIeri::FindLevel(double p) const {
  for (std::size_t i = 0; i < Prezzi.size(); ++i)
    if (SamePrice(Prezzi[i], p)) return static_cast<std::int32_t>(i);
  return -1;
}

std::int32_t TArrIstOggiIeri::FindLevelSorted(double p) const {
  const double reach = std::max(std::fabs(p) * 1e-12, 1e-12);
  auto i = std::lower_bound(Prezzi.begin(), Prezzi.end(), p - reach);
  for (; i != Prezzi.end() && *i <= p + reach; ++i)
    if (SamePrice(*i, p)) return static_cast<std::int32_t>(i - Prezzi.begin());
  return -1;
}

std::int32_t TArrIstOggiIeri::FindLevelSortedNear(double p, std::int32_t hint) const {
  const std::int32_t n = LevelCount();
  // The levels holding p lie together, so a holding level whose lower neighbour does not
  // hold p is the first one.
  for (const std::int32_t j : {hint, hint + 1, hint - 1}) {
    if (j < 0 || j >= n || !SamePrice(Prezzi[j], p)) continue;
    if (j == 0 || !SamePrice(Prezzi[j - 1], p)) return j;
    break;
  }
  return FindLevelSorted(p);
}

bool TArrIstOggiIeri::AddTrade(double p, double v) {
  if (Prezzi.empty()) {
    // A period opened by its session prices alone has no range yet: a Low of 0 would stay.
    High = Low = p;
  } else {
    High = std::max(High, p);
    Low = std::min(Low, p);
  }
  LastPrice = p;
  const std::int32_t i = FindLevel(p);
  if (i >= 0) {
    Volumi[i] += v;
    LastVolume = Volumi[i];
    return false;
  }
  Prezzi.push_back(p);
  Volumi.push_back(v);
  LastVolume = v;
  Empty = false;
  return true;
}

// Sorted levels with one new level appended (the usual case) need only that level moved
// into place; the result is the one the exchange sort gives for distinct prices.
bool TArrIstOggiIeri::InsertLastLevel() {
  const std::size_t n = Prezzi.size();
  const double p = Prezzi[n - 1];
  if (p != p) return false;
  for (std::size_t i = 1; i + 1 < n; ++i)
    if (!(Prezzi[i - 1] < Prezzi[i])) return false;
  const auto last = Prezzi.begin() + static_cast<std::ptrdiff_t>(n - 1);
  const auto at = std::lower_bound(Prezzi.begin(), last, p);
  if (at != last && *at == p) return false;
  const auto k = at - Prezzi.begin();
  std::rotate(at, last, Prezzi.end());
  std::rotate(Volumi.begin() + k, Volumi.begin() + static_cast<std::ptrdiff_t>(n - 1), Volumi.end());
  return true;
}

void TArrIstOggiIeri::SortLevels() {
  const std::size_t n = Prezzi.size();
  if (n >= 2 && Volumi.size() == n && InsertLastLevel()) return;
  for (std::size_t i = 0; i + 1 < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (Prezzi[i] > Prezzi[j]) {
        std::swap(Prezzi[i], Prezzi[j]);
        std::swap(Volumi[i], Volumi[j]);
      }
}

void TArrIstOggiIeri::CalcStatistics() {
  const std::size_t n = Volumi.size();
  if (n == 0) return;
  MaxVolume = Volumi[0];
  POCIndex = 0;
  TotVolume = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (Volumi[i] > MaxVolume) {
      MaxVolume = Volumi[i];
      POCIndex = static_cast<std::int32_t>(i);
    }
    TotVolume += Volumi[i];
  }
  ValueAreaTarget = TotVolume * 70 / 100;
  VolBelowPOC = 0;
  for (std::int32_t i = 0; i < POCIndex; ++i) VolBelowPOC += Volumi[i];
  VolAbovePOC = 0;
  for (std::size_t i = static_cast<std::size_t>(POCIndex) + 1; i < n; ++i) VolAbovePOC += Volumi[i];
}

void TArrIstOggiIeri::CalcVolBelowLast(double lastPrice) {
  VolBelowLast = 0;
  for (std::size_t i = 0; i < Prezzi.size() && Prezzi[i] < lastPrice; ++i) VolBelowLast += Volumi[i];
}

void TArrIstOggiIeri::CalcValueArea() {
  const std::int32_t n = LevelCount();
  std::int32_t lower = POCIndex - 2;
  std::int32_t upper = POCIndex + 2;
  double accumulated = 0;
  // The level two above the upper pair must exist, not only the pair itself.
  while (upper + 2 <= n - 1 && lower >= 0 && accumulated < ValueAreaTarget) {
    const double lowerPair = Volumi[lower] + Volumi[lower + 1];
    const double upperPair = Volumi[upper - 1] + Volumi[upper];
    VALowIndex = lower;
    VAHighIndex = upper;
    if (SamePrice(lowerPair, upperPair)) {
      lower -= 2;
      upper += 2;
      accumulated += lowerPair;
    } else if (lowerPair > upperPair) {
      accumulated += lowerPair;
      lower -= 2;
    } else {
      accumulated += upperPair;
      upper += 2;
    }
  }
}

}  // namespace qv
