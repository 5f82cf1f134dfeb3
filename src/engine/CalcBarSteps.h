#pragma once
// Steps of the constant-volume bar builders shared by the engine's families (CalcBars.cpp).

#include <cstdint>

#include "TCalcClass.h"

namespace qv::calcbars {

template <class... V>
void ResizeAll(std::int32_t n, V&... v) {
  (v.resize(static_cast<std::size_t>(n)), ...);
}

inline constexpr Volume kBoundaryLimit = Volume{1} << 62;

// The boundary taken wide and held within +-kBoundaryLimit (CalcBars.cpp).
[[gnu::cold]] Volume WideBoundary(const TCalcClass& e);

// The cumulative volume at which the open bar is full, within +-2^62 whatever the volume
// totals hold. Its terms grow with every bar and every fall for the life of the engine: a
// sum past the volume range is taken wide, and the result is held well inside the range,
// so that no difference taken from it overflows.
inline Volume OpenBarBoundary(const TCalcClass& e) {
  Volume b;
  if (__builtin_mul_overflow(Volume{e.TickBarCount}, e.BarSize, &b) ||
      __builtin_add_overflow(b, e.BarVolumeBase, &b) || __builtin_add_overflow(b, e.VolumeSkipTotal, &b) ||
      __builtin_sub_overflow(b, e.VolumeDropTotal, &b) || b < -kBoundaryLimit || b > kBoundaryLimit)
    return WideBoundary(e);
  return b;
}
// Bars opened by a trade that passes the boundary with `rest` contracts beyond it; the
// intake refuses a trade that would open more than MaxBarsPerTrade.
Volume NewBarsFor(Volume rest, Volume barSize);
// Bar i opens at the last price and time.
void OpenBar(TCalcClass& e, std::int32_t i);
// The open bar takes the last price; its open stays inside its range.
void ExtendBar(TCalcClass& e, std::int32_t i);

}  // namespace qv::calcbars
