#include "store/BarSteps.h"

#include <algorithm>
#include <limits>

#include "IntakeBounds.h"

namespace qv {

namespace {

// Quotient rounded towards positive infinity, exact for the whole int64 range.
Volume CeilDiv(Volume n, Volume d) {
  Volume q = n / d;
  if (n % d != 0 && ((n > 0) == (d > 0))) ++q;
  return q;
}

void OpenFirstBar(TBarState& b, const TBlockRT& block) {
  b.BarCount = 1;
  b.PrevNewBars = 1;
  b.Open = b.High = b.Low = b.Close = block.Last;
  b.Time = block.Time;
}

void TakeTrade(TBarState& b, const TBlockRT& block) {
  b.High = std::max(block.Last, b.High);
  b.Low = std::min(block.Last, b.Low);
  b.Close = block.Last;
  b.Time = block.Time;
}

void CloseBar(TBlockRT& block, int series, IBarSink& sink) {
  TBarState& b = BarOf(block, series);
  b.BarCount += b.NewBars;
  sink.NewBars(block, series, b.BarCount);
  for (std::int32_t i = 1; i < b.PrevNewBars; ++i) sink.FillerBar(block, series);
  // With a positive carry the trade's first contracts belong to the closing bar.
  if (b.Carry > 0) TakeTrade(b, block);
  sink.ClosedBar(block, series);
  b.PrevNewBars = b.NewBars;
  b.Open = b.High = b.Low = b.Close;
  b.Time = block.Time;
  b.StartPrice = b.Close;
  b.StartTime = block.Time;
}

Volume NewBarsOf(const TBlockRT& block, const TBarState& b) { return CeilDiv(block.TradeSize - b.Carry, b.BarSize); }

// A trade left out of the series moves the end of the bar up by its size, as a block
// trade's volume does, so the next trade counts from it.
void LeaveOut(TBarState& b, const TBlockRT& block) {
  b.VolumeBase = std::min(b.VolumeBase + std::clamp<Volume>(block.TradeSize, 0, MaxTradeVolume), MaxRunningVolume);
}

void RefuseTrade(TBlockRT& block, int series, IBarSink& sink) {
  TBarState& b = BarOf(block, series);
  sink.RefusedTrade(block, series, NewBarsOf(block, b));
  LeaveOut(b, block);
}

// The cumulative volume at which the open bar is full, taken wide and held well inside the
// volume range whatever the bar counter and the running sums hold.
Volume BarEnd(const TBlockRT& block, const TBarState& b) {
  __extension__ typedef __int128 Wide;
  const Wide end = Wide{b.BarCount} * b.BarSize + b.VolumeBase - block.VolumeCorrection + block.BlockVolume;
  return static_cast<Volume>(std::clamp<Wide>(end, -Wide{4} * MaxRunningVolume, Wide{4} * MaxRunningVolume));
}

}  // namespace

bool IsBarComplete(TBlockRT& block, int series) {
  TBarState& b = BarOf(block, series);
  if (b.BarSize <= 0 || b.BarSize > MaxMarketVolume) return false;
  const Volume end = BarEnd(block, b);
  if (end >= block.CumVolume) return false;
  // The trade's contracts still inside the closing bar, minus one: counted from the volume
  // before the trade, which after a fall of the cumulative volume is not the previous
  // trade's.
  b.Carry = end - (block.CumVolume - block.TradeSize) - 1;
  b.NewBars = static_cast<std::int32_t>(std::min<Volume>(NewBarsOf(block, b), MaxBarsPerTrade + 1));
  return true;
}

void AdvanceBarStates(TBlockRT& block, IBarSink& sink) {
  if (block.IsBlockTrade) return;
  // One trade is judged by the main series; a finer one refuses only the trades that would
  // flood its own bars (below).
  const bool beyond = block.TradeSize > OneTradeBound(BarOf(block, 2).BarSize);
  for (int s = 1; s <= BarSeriesCount; ++s) {
    TBarState& b = BarOf(block, s);
    if (b.BarCount <= 0)
      OpenFirstBar(b, block);
    else if (!IsBarComplete(block, s))
      beyond ? LeaveOut(b, block) : TakeTrade(b, block);
    else if (beyond || b.NewBars < 0 || b.NewBars > MaxBarsPerTrade ||
             b.BarCount > std::numeric_limits<std::int32_t>::max() - b.NewBars)
      RefuseTrade(block, s, sink);
    else
      CloseBar(block, s, sink);
  }
}

}  // namespace qv
