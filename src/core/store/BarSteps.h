#pragma once
// The three constant-volume bar series of a live record, advanced one trade at a time.
// Plain C++: the recorder turns what these steps produce into rows.

#include "IntakeBounds.h"
#include "MarketRecords.h"

namespace qv {

inline constexpr int BarSeriesCount = 3;  // series 1 BarreTT, 2 BarreA, 3 BarreB

// The most bars one trade may complete in a series (IntakeBounds.h).
inline constexpr std::int32_t MaxBarsPerTrade = MaxBarsOfOneTrade;

// Receives the bars that one trade closes, in the order they go to the table.
class IBarSink {
 public:
  virtual ~IBarSink() = default;
  // A bar made of one earlier trade only, flat at the state's StartPrice and StartTime.
  virtual void FillerBar(const TBlockRT& block, int series) = 0;
  // The bar just closed: Open, High, Low, Close and Time of the state.
  virtual void ClosedBar(const TBlockRT& block, int series) = 0;
  // The bar counter moved on to newBarCount.
  virtual void NewBars(const TBlockRT& block, int series, std::int32_t newBarCount) = 0;
  // The trade would complete more than MaxBarsPerTrade bars (newBars, rounded up) and was
  // left out of the series: its bars stay as they were, the end of the bar moves up by
  // the trade's size.
  virtual void RefusedTrade(const TBlockRT& block, int series, Volume newBars) = 0;
};

// The state of series 1..3 (no check: callers pass a valid series).
inline TBarState& BarOf(TBlockRT& block, int series) { return block.Bars[series - 1]; }
inline const TBarState& BarOf(const TBlockRT& block, int series) { return block.Bars[series - 1]; }

// True when the trade in block passes the end of the current bar of the series; then
// sets Carry (the trade's contracts still inside the closing bar, minus one) and NewBars
// (the bars the trade completes, rounded up, at most MaxBarsPerTrade + 1). A series
// without a positive bar size, or with one no market's volume fills, never completes a
// bar.
bool IsBarComplete(TBlockRT& block, int series);

// Advances the three series by the trade in block (the symbol's shared record): the
// first trade opens every series, later trades extend or close bars. A block trade
// leaves the bars untouched; so does, in every series, a trade past one trade of the
// instrument (OneTradeBound of the main series, series 2), reported where it would have
// closed bars, and in one series a trade that would complete more than MaxBarsPerTrade
// bars there. A rise past one trade, a block jump among them, is held in the series'
// Refused: a fall that undoes it (the feed corrected a bad print) gives it back, and the end
// of the bar comes back to where it stands without the print. A trade only this series
// leaves out is left out for good.
void AdvanceBarStates(TBlockRT& block, IBarSink& sink);

}  // namespace qv
