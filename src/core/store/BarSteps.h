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
  // The trade was left out of the series, where it would have filled more than
  // MaxBarsPerTrade bars (bars, rounded up, past the end of the closing one): the series'
  // bars stay as they were, the end of its bar moves up by the trade's size.
  virtual void RefusedTrade(const TBlockRT& block, int series, Volume bars) = 0;
};

// The state of series 1..3 (no check: callers pass a valid series).
inline TBarState& BarOf(TBlockRT& block, int series) { return block.Bars[series - 1]; }
inline const TBarState& BarOf(const TBlockRT& block, int series) { return block.Bars[series - 1]; }

// True when the trade in block passes the end of the current bar of the series; then
// sets Carry (the trade's contracts still inside the closing bar, minus one) and NewBars
// (the bars the counter moves on by, rounded up, at most MaxBarsPerTrade + 2). A series
// without a positive bar size, or with one no market's volume fills, never completes a
// bar.
bool IsBarComplete(TBlockRT& block, int series);

// Advances the three series by the trade in block (the symbol's shared record, as the
// source step dispatched it: its own size in TradeSize): the first trade opens every series,
// later trades extend or close bars. A block trade leaves the bars untouched; so does, in
// one series, a trade that would fill more than MaxBarsPerTrade bars there past the end of
// the closing one (a trade up to one trade of the instrument never does in the main series,
// wherever it starts), which that series leaves out for good.
void AdvanceBarStates(TBlockRT& block, IBarSink& sink);

}  // namespace qv
