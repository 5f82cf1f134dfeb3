// Swings of the bar charts at three levels and the resistance/support strength lines.

#include <algorithm>
#include <cmath>
#include <utility>

#include "EngineFormat.h"
#include "TCalcClass.h"

namespace qv {

namespace {

// References to the high and low arrays, not copies; the tests read bars i - 1 to i + 2 unchecked.
struct Bars {
  const std::vector<double>& H;
  const std::vector<double>& L;
};

// Level 1: candidate i with bars i - 1 .. i + 2 in place.
bool IsSwingHigh1(const Bars& b, std::int32_t i) {
  const auto& H = b.H;
  const auto& L = b.L;
  // The high must top the previous bar strictly and not be topped by the next.
  if (!(H[i - 1] < H[i] && H[i] >= H[i + 1])) return false;
  if (L[i + 1] < L[i]) return true;
  // Else bar i + 2 must make a lower low than i + 1, without a higher high than i + 1 unless it
  // stays below the candidate's; e.g. highs 10, 12, 11, 11.5 with lows 8, 9, 9.5, 9 mark the 12.
  return L[i + 1] >= L[i] && L[i + 2] < L[i + 1] && (H[i + 2] <= H[i + 1] || H[i + 2] < H[i]);
}

bool IsSwingLow1(const Bars& b, std::int32_t i) {
  const auto& H = b.H;
  const auto& L = b.L;
  if (!(L[i - 1] > L[i] && L[i] <= L[i + 1])) return false;
  if (H[i + 1] > H[i]) return true;
  if (L[i] < L[i + 1] && H[i] > H[i - 1] && H[i] > H[i + 1]) return true;  // an outside bar
  return H[i + 1] <= H[i] && H[i + 2] > H[i + 1] && (L[i + 2] >= L[i + 1] || L[i + 2] > L[i]);
}

bool IsSwingHigh2(const Bars& b, std::int32_t i) {
  const auto& H = b.H;
  // True when the high is at least both neighbours and strictly above one, so three equal highs
  // are no swing.
  return (H[i] >= H[i - 1] && H[i] > H[i + 1]) || (H[i] > H[i - 1] && H[i] >= H[i + 1]);
}

bool IsSwingLow2(const Bars& b, std::int32_t i) {
  const auto& L = b.L;
  return L[i] <= L[i - 1] && L[i] <= L[i + 1] && !(L[i] == L[i - 1] && L[i - 1] == L[i + 1]);
}

// Level 3 from the level-1 marks, newest first A, B, C, D: C is the turn when it stands
// out against both neighbours. Returns the bar of C, or -1.
template <class Turn>
std::int32_t FindSwing3(const std::vector<double>& marks, std::int32_t from, std::int32_t floorIdx, Turn isTurn) {
  double v[4];
  std::int32_t bar[4];
  int held = 0;
  // Keeps the four newest nonzero marks, A newest; after a failed test the newest is dropped. E.g.
  // marks 10, 11, 13, 12 at bars 90, 80, 70, 60 make 13 a high turn and return 70.
  for (std::int32_t k = from; k >= 0; --k) {
    if (marks[k] != 0) {
      v[held] = marks[k];
      bar[held] = k;
      ++held;
      if (held == 4) {
        if (isTurn(v[0], v[1], v[2], v[3])) return bar[2];
        for (int s = 0; s < 3; ++s) {
          v[s] = v[s + 1];
          bar[s] = bar[s + 1];
        }
        held = 3;
      }
    }
    // Gives up once the third-newest held mark lies before floorIdx, so no turn older than the bar
    // the caller passes there is returned.
    if (held >= 3 && bar[2] < floorIdx) return -1;
  }
  return -1;
}

}  // namespace

void TCalcClass::SwingDetector1() {
  // i = BarCount - 3 needs bars i - 1 .. i + 2, so four bars.
  if (BarCount <= 3) return;
  const Bars b{BarHigh, BarLow};
  const std::int32_t i = BarCount - 3;
  auto markHigh = [&] {
    MarkLevelOneChanged();
    ResLev1[i] = BarHigh[i];
    SwingDir1 = true;
    SwingIdx1 = i;
    SwingHighCount += 1;
  };
  auto markLow = [&] {
    MarkLevelOneChanged();
    SupLev1[i] = BarLow[i];
    SwingDir1 = false;
    SwingIdx1 = i;
    SwingLowCount += 1;
  };
  // Swings alternate: after a high, another swing high counts only above the marked one, which is
  // then cleared; otherwise only a swing low is marked.
  if (SwingDir1) {
    // SwingIdx1 below 0 means no mark yet, so only a low can follow.
    if (SwingIdx1 >= 0 && IsSwingHigh1(b, i) && BarHigh[i] > ResLev1[SwingIdx1]) {
      ResLev1[SwingIdx1] = 0;  // the higher high replaces the old mark
      markHigh();
    } else if (IsSwingLow1(b, i)) {
      markLow();
    }
  } else {
    if (SwingIdx1 >= 0 && IsSwingLow1(b, i) && BarLow[i] < SupLev1[SwingIdx1]) {
      SupLev1[SwingIdx1] = 0;
      markLow();
    } else if (IsSwingHigh1(b, i)) {
      markHigh();
    }
  }
}

void TCalcClass::SwingDetector2() {
  if (BarCount > 3) {
    const Bars b{BarHigh, BarLow};
    const std::int32_t i = BarCount - 3;
    auto markHigh = [&] {
      ResLev2[i] = BarHigh[i];
      SwingDir2 = true;
      SwingIdx2 = i;
    };
    auto markLow = [&] {
      SupLev2[i] = BarLow[i];
      SwingDir2 = false;
      SwingIdx2 = i;
    };
    // The bar must pass the low test first; if it is also a swing high above the marked one, the
    // high moves up instead.
    if (SwingDir2) {
      if (IsSwingLow2(b, i)) {
        if (SwingIdx2 >= 0 && IsSwingHigh2(b, i) && BarHigh[i] > ResLev2[SwingIdx2]) {
          ResLev2[SwingIdx2] = 0;
          markHigh();
        } else {
          markLow();
        }
      }
    } else if (IsSwingHigh2(b, i)) {
      if (SwingIdx2 >= 0 && IsSwingLow2(b, i) && BarLow[i] < SupLev2[SwingIdx2]) {
        SupLev2[SwingIdx2] = 0;
        markLow();
      } else {
        markHigh();
      }
    }
  }

  // Level 3 starts after four level-1 swing highs and is skipped while levelOneChanges_, the
  // level-3 direction and its bar match those saved after the last fruitless walk.
  if (SwingHighCount < 4 || !LevelThreeWalkNeeded()) return;
  const std::int32_t j = BarCount - 1;
  if (!SwingDir3) {
    // C must be at least the older D and strictly above the newer B and A.
    const std::int32_t at = FindSwing3(ResLev1, j, SwingIdx3, [](double a, double b, double c, double d) {
      return c >= d && c > b && c > a;
    });
    if (at >= 0) {
      ResLev3[at] = ResLev1[at];
      SwingDir3 = true;
      SwingIdx3 = at;
    } else {
      LevelThreeWalkFoundNothing();
    }
  } else {
    const std::int32_t at = FindSwing3(SupLev1, j, SwingIdx3, [](double a, double b, double c, double d) {
      return c <= d && c < b && c < a;
    });
    if (at >= 0) {
      SupLev3[at] = SupLev1[at];
      SwingDir3 = false;
      SwingIdx3 = at;
    } else {
      LevelThreeWalkFoundNothing();
    }
  }
}

bool TCalcClass::LevelThreeWalkNeeded() const {
  const TLevelThreeMiss& m = levelThreeMiss_;
  return m.Changes != levelOneChanges_ || m.Dir != SwingDir3 || m.Idx != SwingIdx3;
}

void TCalcClass::LevelThreeWalkFoundNothing() { levelThreeMiss_ = {levelOneChanges_, SwingDir3, SwingIdx3}; }

void TCalcClass::CalcForzaResSup(std::int32_t fromBar, std::int32_t toBar, std::vector<std::string>& lines,
                                 const std::string& format) {
  // The range comes from two mouse clicks, in either order: keep it inside the bars.
  const std::int32_t last =
      std::min({BarCount, static_cast<std::int32_t>(BarHigh.size()), static_cast<std::int32_t>(ResLev1.size())}) - 1;
  // With no bars, lines is left unchanged.
  if (last < 0) return;
  if (fromBar > toBar) std::swap(fromBar, toBar);
  fromBar = std::clamp(fromBar, 0, last);
  toBar = std::clamp(toBar, 0, last);

  auto fmt = [&](double v) { return calcfmt::FormatFloat(format, v); };
  auto hlc = [&](std::int32_t k) {
    return fmt(BarHigh[k]) + "|" + fmt(BarLow[k]) + "|" + fmt(BarClose[k]) + "|";
  };
  // Both levels, their distance, that distance as a percentage of base and the bars since the
  // previous mark: support 100 then resistance 105 five bars later give 100|105|5|4.76%|5.
  auto pair = [&](double first, double second, double base, std::int32_t bars) {
    const double diff = std::fabs(first - second);
    return fmt(first) + "|" + fmt(second) + "|" + fmt(diff) + "|" + calcfmt::FormatFloat("0.00", diff * 100 / base) +
           "%|" + std::to_string(bars);
  };

  // r and s hold the latest resistance and support; setting one clears the other, so a pair
  // follows only a mark of the other kind.
  double r = 0, s = 0;
  std::int32_t lastBar = 0;
  DateTime lastTime = 0;
  for (std::int32_t k = fromBar; k <= toBar; ++k) {
    std::string line = calcfmt::DateTimeToStr(BarTime[k]) + "|" + hlc(k);
    if (ResLev1[k] != 0) {
      r = ResLev1[k];
      line += s != 0 ? pair(s, r, r, k - lastBar) : fmt(r);
      lastBar = k;
      lastTime = BarTime[k];
      s = 0;
    } else if (SupLev1[k] != 0) {
      s = SupLev1[k];
      line += r != 0 ? pair(r, s, s, k - lastBar) : fmt(s);
      lastBar = k;
      lastTime = BarTime[k];
      r = 0;
    }
    lines.push_back(std::move(line));
  }
  // Closing line: time of the last mark in range (0 when none), the HLC of toBar and the last
  // level.
  lines.push_back(calcfmt::DateTimeToStr(lastTime) + "|" + hlc(toBar) + fmt(r != 0 ? r : s));
}

}  // namespace qv
