#include "OvershootClasses.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// To the nearest multiple of 10^-decimals, ties to even.
double RoundToDecimals(double v, int decimals) {
  const double f = std::pow(10.0, decimals);
  return std::nearbyint(v * f) / f;
}

void MakeBounds(std::vector<double>& b, int K, double w, bool detail) {
  const int h = K / 2;
  b[static_cast<std::size_t>(h)] = 0;
  for (int i = h - 1; i >= 0; --i) b[static_cast<std::size_t>(i)] = b[static_cast<std::size_t>(i + 1)] - w;
  for (int i = h + 1; i <= K; ++i) b[static_cast<std::size_t>(i)] = b[static_cast<std::size_t>(i - 1)] + w;
  double& first = b.front();
  double& last = b.back();
  if (detail) {
    first -= 1;
    last += 1;
  } else {
    // 0.99 times the first bound (toward 0) and 1.01 times the last (outward).
    first -= first / 100;
    last += last / 100;
  }
}

// Shares of each half at or beyond a class, counted from the half's outer end; a half
// without counted trades shows 0 %.
void HalfShares(TArrToGraph& a, int K) {
  const int h = K / 2;
  double negVW = 0, negN = 0, posVW = 0, posN = 0;
  for (int s = 0; s < h; ++s) {
    negVW += a.VW[static_cast<std::size_t>(s)];
    negN += a.NVW[static_cast<std::size_t>(s)];
  }
  for (int s = h + 1; s < K; ++s) {
    posVW += a.VW[static_cast<std::size_t>(s)];
    posN += a.NVW[static_cast<std::size_t>(s)];
  }
  auto share = [](double part, double whole) { return whole > 0 ? part * 100 / whole : 0.0; };
  double cumVW = 0, cumN = 0;
  for (int s = 0; s < h; ++s) {
    const auto k = static_cast<std::size_t>(s);
    cumVW += a.VW[k];
    cumN += a.NVW[k];
    a.VWPercNeg[k] = share(cumVW, negVW);
    a.NVWPercNeg[k] = share(cumN, negN);
  }
  cumVW = 0;
  cumN = 0;
  for (int s = K - 1; s > h; --s) {
    const auto k = static_cast<std::size_t>(s);
    cumVW += a.VW[k];
    cumN += a.NVW[k];
    a.VWPercPos[k] = share(cumVW, posVW);
    a.NVWPercPos[k] = share(cumN, posN);
  }
}

}  // namespace

bool TakesDay(const TOverShootArray& day, const TOvershootClassInput& in) {
  return !in.Detail || (day.Day >= in.DetailFrom && day.Day <= in.DetailTo);
}

int ClassOf(const std::vector<double>& b, double v) {
  const int K = static_cast<int>(b.size()) - 1;
  if (K < 2) return 0;
  // Bounds 1 .. K - 1 ascend; only bound 0 may lie above bound 1 (0.99 times the first).
  const auto first = b.begin() + 1;
  const auto end = b.begin() + K;
  const auto it = std::lower_bound(first, end, v);
  if (it == end) return 0;  // above the top counted class
  const int s = static_cast<int>(it - b.begin());
  if (s == 1) return b[0] < v ? 1 : 0;
  return s;
}

TOvershootClassResult BuildOvershootClasses(std::span<const TOverShootArray> days, const TOvershootClassInput& in) {
  TOvershootClassResult r;
  const int K = in.K;
  const auto n = static_cast<std::size_t>(K + 1);
  TArrToGraph& a = r.Classes;
  for (auto* v : {&a.Bounds, &a.VW, &a.NVW, &a.VWPercNeg, &a.NVWPercNeg, &a.VWPercPos, &a.NVWPercPos}) v->assign(n, 0.0);

  bool any = false;
  double M = 0;
  for (const TOverShootArray& d : days) {
    if (!TakesDay(d, in)) continue;
    any = true;
    M = std::max({M, d.MaxValue, std::fabs(d.MinValue)});
  }
  double w = M / (K / 2);
  if (in.Detail) w = RoundToDecimals(w, in.Decimals);
  MakeBounds(a.Bounds, K, w, in.Detail);
  // Every class but the outer ones would be (0, 0]: nothing to draw.
  if (!any || !(w > 0)) return r;
  r.HasBars = true;

  for (const TOverShootArray& d : days) {
    if (!TakesDay(d, in)) continue;
    const std::size_t m = std::min(d.Values.size(), d.Volumes.size());
    for (std::size_t j = 0; j < m; ++j) {
      const int s = ClassOf(a.Bounds, d.Values[j]);
      if (s == 0) continue;
      a.VW[static_cast<std::size_t>(s)] += d.Volumes[j];
      a.NVW[static_cast<std::size_t>(s)] += 1;
      r.TotVW += d.Volumes[j];
      r.TotNVW += 1;
    }
  }
  HalfShares(a, K);
  return r;
}

}  // namespace qv
