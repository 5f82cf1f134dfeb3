// The peaks/valleys test of a volume-at-price profile (a broken line through the volumes,
// its turning points and the three strongest peaks and valleys), and the session prices
// of the ten-session server file.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "EngineFormat.h"
#include "EngineLimits.h"
#include "TCalcClass.h"

namespace qv {

namespace {

// Two slopes of the broken line are one when they differ by less than this.
constexpr double kSameSlope = 1e-9;
// Levels summed around a turning point for its text.
constexpr int kTextLevels = 7;

// x rounded to 7 decimal places, as a count of 1e-7 (half away from zero).
double Round7(double x) { return std::round(x * 1e7); }

struct Corners {
  std::vector<std::int32_t> Level;
  std::vector<double> Slope;  // of the piece that ends at the corner
  std::int32_t Count() const { return static_cast<std::int32_t>(Level.size()); }
};

// The broken line S through the volumes V of levels 0 .. n.
class BrokenLine {
 public:
  BrokenLine(const std::vector<double>& v, std::vector<double>& s, std::int32_t n) : v_(v), s_(s), n_(n) {}

  // A straight line from the lowest level's volume to the highest's.
  void Start() {
    s_.assign(static_cast<std::size_t>(n_) + 1, 0.0);
    s_[0] = v_[0];
    const double step = (v_[n_] - v_[0]) / n_;
    for (std::int32_t i = 1; i <= n_; ++i) s_[i] = s_[i - 1] + step;
  }

  // One corner more, at the level farthest from the line; false when every level is on it.
  bool Split() {
    std::int32_t m = 0;
    double largest = 0;
    for (std::int32_t i = 1; i <= n_; ++i) {
      const double d = std::fabs(v_[i] - s_[i]);
      if (d > largest) {
        largest = d;
        m = i;
      }
    }
    if (m == 0) return false;
    // The straight piece around m.
    const double slope = s_[m] - s_[m - 1];
    std::int32_t lo = 0, hi = n_;
    for (std::int32_t i = m; i > 0 && std::fabs((s_[i] - s_[i - 1]) - slope) < kSameSlope;) lo = --i;
    for (std::int32_t i = m; i < n_ && std::fabs((s_[i + 1] - s_[i]) - slope) < kSameSlope;) hi = ++i;
    s_[m] = v_[m];
    Line(m, hi, false);
    s_[lo] = v_[lo];
    Line(lo, m, false);
    return true;
  }

  Corners FindCorners() const {
    Corners c;
    for (std::int32_t i = 1; i < n_; ++i) {
      const double before = s_[i] - s_[i - 1];
      if (Round7(before) != Round7(s_[i + 1] - s_[i])) {
        c.Level.push_back(i);
        c.Slope.push_back(before);
      }
    }
    c.Level.push_back(n_);
    c.Slope.push_back(s_[n_] - s_[n_ - 1]);
    return c;
  }

  // Two rises or two falls in a row become one straight piece.
  void Merge() {
    const Corners c = FindCorners();
    for (std::int32_t k = 0; k + 1 < c.Count(); ++k) {
      const bool rises = c.Slope[k] > 0 && c.Slope[k + 1] > 0;
      const bool falls = c.Slope[k] < 0 && c.Slope[k + 1] < 0;
      if (rises || falls) Line(k == 0 ? 0 : c.Level[k - 1], c.Level[k + 1], true);
    }
  }

  // A peak (valley) of the line moves to a higher (lower) volume inside its next piece.
  void Refine() {
    const Corners c = FindCorners();
    for (std::int32_t k = 0; k + 1 < c.Count(); ++k) {
      const std::int32_t at = c.Level[k], next = c.Level[k + 1];
      if (next - at < 2 || c.Slope[k] == 0) continue;
      const bool peak = c.Slope[k] > 0;
      std::int32_t u = -1;
      for (std::int32_t i = at + 1; i < next; ++i) {
        const bool beyondCorner = peak ? v_[i] > v_[at] : v_[i] < v_[at];
        const bool beyondBest = u < 0 || (peak ? v_[i] > v_[u] : v_[i] < v_[u]);
        if (beyondCorner && beyondBest) u = i;
      }
      if (u < 0) continue;
      Line(k == 0 ? 0 : c.Level[k - 1], u, true);
      const double slope = (v_[next] - v_[u]) / (next - u);
      for (std::int32_t i = u + 1; i < next; ++i) s_[i] = std::max(s_[i - 1] + slope, 0.0);
    }
  }

 private:
  // From level a on to level b with the slope of the volumes of a and b; a slope is only
  // taken for a range that has levels.
  void Line(std::int32_t a, std::int32_t b, bool clampAtZero) {
    if (b <= a) return;
    const double slope = (v_[b] - v_[a]) / (b - a);
    for (std::int32_t i = a + 1; i <= b; ++i) {
      const double y = s_[i - 1] + slope;
      s_[i] = clampAtZero ? std::max(y, 0.0) : y;
    }
  }

  const std::vector<double>& v_;
  std::vector<double>& s_;
  std::int32_t n_;
};

// The sum of up to seven volumes walking outwards from level t: of the next level below
// and the next above, the larger for a peak and the smaller for a valley (the lower side
// on a strict comparison). Once one side has no level left the walk goes on along the
// other.
double VolumeAround(const std::vector<double>& v, std::int32_t n, std::int32_t t, bool peak) {
  double sum = 0;
  if (t <= 0 || t >= n) return sum;
  std::int32_t lo = t - 1, hi = t + 1;
  for (int step = 0; step < kTextLevels && (lo >= 0 || hi <= n); ++step) {
    bool takeLo = hi > n;
    if (lo >= 0 && hi <= n) takeLo = peak ? v[lo] > v[hi] : v[lo] < v[hi];
    sum += takeLo ? v[lo--] : v[hi++];
  }
  return sum;
}

// Importance of each turning point from its rise and fall to its neighbours; all 0 with
// fewer than three.
void RankTurningPoints(TFlessoPoints& f) {
  const auto q = static_cast<std::int32_t>(f.Values.size());
  f.Importance.assign(static_cast<std::size_t>(q), 0.0);
  if (q < 3) return;
  const std::vector<double>& v = f.Values;
  f.Importance[0] = v[0] + std::fabs(v[0] - v[1]);
  f.Importance[q - 1] = v[q - 1] + (v[q - 1] - v[q - 2]);
  for (std::int32_t j = 1; j < q - 1; ++j) f.Importance[j] = std::fabs(v[j] - v[j - 1]) + std::fabs(v[j] - v[j + 1]);
  // Exchange sort by falling importance; the order of equal ones follows from it.
  for (std::int32_t j = 0; j < q; ++j)
    for (std::int32_t l = j + 1; l < q; ++l)
      if (f.Importance[j] < f.Importance[l]) {
        std::swap(f.Importance[j], f.Importance[l]);
        std::swap(f.Values[j], f.Values[l]);
        std::swap(f.Indexes[j], f.Indexes[l]);
        const bool peak = f.IsPeak[j];
        f.IsPeak[j] = f.IsPeak[l];
        f.IsPeak[l] = peak;
      }
}

}  // namespace

void TCalcClass::FindPeaksValleys(TArrIstOggiIeri& isto, std::int32_t iterations, std::string_view priceFormat) {
  isto.Spezzata.clear();
  const auto levels = static_cast<std::int32_t>(std::min(isto.Prezzi.size(), isto.Volumi.size()));
  if (levels < 2) return;
  const std::int32_t n = levels - 1;
  const std::vector<double>& v = isto.Volumi;
  std::vector<double>& s = isto.Spezzata;

  BrokenLine line(v, s, n);
  line.Start();
  for (std::int32_t k = 0; k < iterations; ++k)
    if (!line.Split()) break;  // nothing left to split: later steps would not change it
  for (int pass = 0; pass < 4; ++pass) line.Merge();
  line.Refine();

  auto text = [&](std::int32_t t, bool peak) {
    return calcfmt::FormatFloat(priceFormat, isto.Prezzi[t]) + " - " +
           calcfmt::FloatToStr(VolumeAround(v, n, t, peak));
  };
  TFlessoPoints f;
  for (std::int32_t i = 1; i < n; ++i) {
    const bool peak = s[i] > s[i - 1] && s[i] > s[i + 1];
    const bool valley = s[i] < s[i - 1] && s[i] < s[i + 1];
    if (!peak && !valley) continue;
    f.Values.push_back(s[i]);
    f.Indexes.push_back(i);
    f.IsPeak.push_back(peak);
    f.Lines.push_back((peak ? "Monte : " : "Valle : ") + calcfmt::FloatToStr(s[i]) + " " + text(i, peak));
  }
  RankTurningPoints(f);
  for (std::size_t j = 0; j < f.Values.size(); ++j) {
    const bool peak = f.IsPeak[j];
    if ((peak ? f.PeakValues : f.ValleyValues).size() >= 3) continue;
    (peak ? f.PeakValues : f.ValleyValues).push_back(f.Values[j]);
    (peak ? f.PeakIndexes : f.ValleyIndexes).push_back(f.Indexes[j]);
    (peak ? f.PeakTexts : f.ValleyTexts).push_back(text(f.Indexes[j], peak));
  }
  isto.Flessi = std::move(f);
}

void TCalcClass::ClearIsto10() {
  IstoCurrent = -1;
  for (TArrIstOggiIeri& slot : Isto10) slot.Clear();
}

void TCalcClass::SetIstoOpenClose10(double op1, double op2, double cl1, double cl2) {
  if (IstoCurrent == -1)
    for (TArrIstOggiIeri& slot : Isto10) slot.Clear();
  const double values[4] = {op1, op2, cl1, cl2};
  int f = 0;
  while (f < 4 && values[f] == 0) ++f;
  if (f == 4) return;
  if (!IsMarketPrice(values[f])) {
    TraceOnce(TraceOnceKind::BadRecord, "TCalcClass.SetIstoOpenClose10 : session price no market has ignored");
    return;
  }
  const auto last = static_cast<std::int32_t>(Isto10.size()) - 1;
  if (f == 0) {
    if (IstoCurrent >= last) return;  // no eleventh slot
    IstoCurrent += 1;
    Isto10[IstoCurrent].OP1 = op1;
    return;
  }
  if (IstoCurrent < 0 || IstoCurrent > last) return;
  TArrIstOggiIeri& slot = Isto10[IstoCurrent];
  double* const fields[4] = {&slot.OP1, &slot.OP2, &slot.CL1, &slot.CL2};
  *fields[f] = values[f];
}

}  // namespace qv
