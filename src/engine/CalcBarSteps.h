#pragma once
// Steps of the constant-volume bar builders shared by the engine's families (CalcBars.cpp).

#include <cstdint>

#include "TCalcClass.h"

namespace qv::calcbars {

template <class... V>
void ResizeAll(std::int32_t n, V&... v) {
  (v.resize(static_cast<std::size_t>(n)), ...);
}

// The cumulative volume at which the open bar is full, within +-2^62 whatever the volume
// totals hold.
Volume OpenBarBoundary(const TCalcClass& e);
// Bars opened by a trade that passes the boundary with `rest` contracts beyond it; the
// intake refuses a trade that would open more than MaxBarsPerTrade.
Volume NewBarsFor(Volume rest, Volume barSize);
// Bar i opens at the last price and time.
void OpenBar(TCalcClass& e, std::int32_t i);
// The open bar takes the last price; its open stays inside its range.
void ExtendBar(TCalcClass& e, std::int32_t i);

}  // namespace qv::calcbars
