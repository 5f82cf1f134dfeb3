#pragma once
// The market-data tables a chart reads its history from.

#include <cstdint>

namespace qv {

enum class HistoryTable : std::uint8_t { Realtime, BarreTT, BarreA, BarreB, BarreD, Isto };

}  // namespace qv
