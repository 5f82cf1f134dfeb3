#pragma once
// The extremes the bar chart's view window scales its axes to, kept as the window
// follows the live bars: between two bar closes only the open bar changes, so the closed
// bars' extremes are kept (TWindowExtremes) and combined with the open bar's; a bar close
// slides the window by whole bars. The values are those a scan of the window gives.

#include <cstdint>

#include "TWindowExtremes.h"

namespace qv {

class TArrayCandles;
class TBarLine;

class TBarViewExtremes {
 public:
  // The bands that widen the price range, each a pair of upper and lower lines (null
  // where the upper line is).
  struct TBand {
    const TBarLine* Upper = nullptr;
    const TBarLine* Lower = nullptr;
    int From = 0;  // no band before this bar
  };

  // Everything is read again at the next query (a full draw, a new engine).
  void Reset();
  // Widens [Lo, Hi] by bars From .. To: the candles' lows and highs when Candles, and
  // each band. Bars is the engine's bar count: every bar but the last is closed.
  void WidenToPrices(const TArrayCandles& C, bool Candles, const TBand* Bands, int BandCount, int From, int To,
                     int Bars, double& Hi, double& Lo);
  // Lowest and highest non-null value of the line's points From .. To; false when none.
  bool LineRange(const TBarLine& S, int From, int To, int Bars, double& Lo, double& Hi);
  // Bar values read by the queries so far.
  std::int64_t PointsRead() const { return windows_.PointsRead(); }

 private:
  // One kept window per thing scaled: the candle sets, the bands, the lines.
  TWindowExtremesSet windows_;
};

}  // namespace qv
