/*
 * Treats two doubles as equal when they differ by at most a fixed absolute tolerance, and builds
 * the ordering tests on that equality.
 */
#pragma once
// Float comparisons with the program's fixed absolute tolerance.

#include <cmath>

namespace qv {

inline constexpr double FloatTolerance = 1e-9;

inline bool FloatEQ(double a, double b) { return std::fabs(a - b) <= FloatTolerance; }
inline bool FloatNE(double a, double b) { return std::fabs(a - b) > FloatTolerance; }
inline bool FloatGE(double a, double b) { return FloatEQ(a, b) || a > b; }
inline bool FloatLE(double a, double b) { return FloatEQ(a, b) || a < b; }
// A gap within tolerance is not greater: FloatGT(1.0 + 1e-10, 1.0) is false though a > b holds.
inline bool FloatGT(double a, double b) { return FloatNE(a, b) && a > b; }

}  // namespace qv
