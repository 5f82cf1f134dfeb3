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

Volume NewBarsOf(Volume size, const TBarState& b) { return CeilDiv(size - b.Carry, b.BarSize); }

// The bars the trade fills past the end of the closing bar. NewBars counts one more after a
// trade that starts on that end (Carry -1) and fills its last bar exactly: the bar it opens
// holds none of its contracts. A trade up to one trade of the instrument fills at most
// MaxBarsPerTrade bars of the main series wherever it starts.
Volume BarsPastTheEnd(Volume size, const TBarState& b) { return CeilDiv(size - b.Carry - 1, b.BarSize); }

// A trade the series cannot take (it would fill more bars than one trade may) is left out
// of it for good: the end of the bar moves up by its size, as a block trade's volume does,
// so the next trade counts from it.
void RefuseTrade(TBlockRT& block, int series, IBarSink& sink, Volume size) {
  TBarState& b = BarOf(block, series);
  sink.RefusedTrade(block, series, BarsPastTheEnd(size, b));
  b.VolumeBase = std::min(b.VolumeBase + std::clamp<Volume>(size, 0, MaxRunningVolume), MaxRunningVolume);
}

// The cumulative volume at which the open bar is full, taken wide and held well inside the
// volume range whatever the bar counter and the running sums hold.
Volume BarEnd(const TBlockRT& block, const TBarState& b) {
  __extension__ typedef __int128 Wide;
  const Wide end = Wide{b.BarCount} * b.BarSize + b.VolumeBase - block.VolumeCorrection + block.BlockVolume;
  return static_cast<Volume>(std::clamp<Wide>(end, -Wide{4} * MaxRunningVolume, Wide{4} * MaxRunningVolume));
}

// As IsBarComplete, for a trade of `size` contracts up to the record's volume.
bool CompletesBar(TBlockRT& block, int series, Volume size) {
  TBarState& b = BarOf(block, series);
  if (b.BarSize <= 0 || b.BarSize > MaxMarketVolume) return false;
  const Volume end = BarEnd(block, b);
  if (end >= block.CumVolume) return false;
  // The trade's contracts still inside the closing bar, minus one: counted from the volume
  // before the trade, which after a fall of the cumulative volume is not the previous
  // trade's.
  b.Carry = end - (block.CumVolume - size) - 1;
  b.NewBars = static_cast<std::int32_t>(std::min<Volume>(NewBarsOf(size, b), MaxBarsPerTrade + 2));
  return true;
}

}  // namespace

bool IsBarComplete(TBlockRT& block, int series) { return CompletesBar(block, series, block.TradeSize); }

void AdvanceBarStates(TBlockRT& block, IBarSink& sink) {
  for (int s = 1; s <= BarSeriesCount; ++s) {
    TBarState& b = BarOf(block, s);
    // A block trade touches no bar: its volume moves the bar ends through BlockVolume.
    if (block.IsBlockTrade) continue;
    if (b.BarCount <= 0) {
      OpenFirstBar(b, block);
      continue;
    }
    const Volume size = block.TradeSize;
    if (!CompletesBar(block, s, size))
      TakeTrade(b, block);
    else if (b.NewBars < 0 || BarsPastTheEnd(size, b) > MaxBarsPerTrade ||
             b.BarCount > std::numeric_limits<std::int32_t>::max() - b.NewBars)
      RefuseTrade(block, s, sink, size);
    else
      CloseBar(block, s, sink);
  }
}

}  // namespace qv
