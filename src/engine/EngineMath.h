#pragma once
// Small numeric helpers of the engine: colours, tolerant comparisons, the same-level test
// of the volume-at-price records.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qv {

// A colour as the charts take it: 0x00BBGGRR, or a system colour with the top byte set.
using TColor = std::uint32_t;

inline constexpr TColor clRed = 255;
inline constexpr TColor clLime = 65280;
inline constexpr TColor clYellow = 0xFFFF;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBtnFace = 0xFF00000F;

inline constexpr double FloatTolerance = 1e-9;

inline bool FloatLE(double a, double b) { return a <= b + FloatTolerance; }
inline bool FloatGE(double a, double b) { return a + FloatTolerance >= b; }
inline bool FloatEQ(double a, double b) { return std::fabs(a - b) <= FloatTolerance; }
inline bool FloatNE(double a, double b) { return !FloatEQ(a, b); }

// Two prices are one level of a volume-at-price record when they differ by at most
// max(min(|a|, |b|) * 1e-12, 1e-12).
inline bool SamePrice(double a, double b) {
  const double tol = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
  return std::fabs(a - b) <= tol;
}

}  // namespace qv
