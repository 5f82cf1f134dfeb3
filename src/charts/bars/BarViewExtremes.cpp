/*
 * Gets the view's price range from kept windows in windows_, one per candle set, band or line,
 * each keyed by that object's pointer. Every query gives its window a callback that reads one
 * bar's low and high. A false return from the callback skips the bar. The third Query argument is
 * the last closed bar, so the window can keep the extremes up to it and read only the open bar
 * again. Reset drops every kept window.
 */
#include "BarViewExtremes.h"

#include <algorithm>

#include "TBarSeries.h"

namespace qv {

void TBarViewExtremes::Reset() { windows_.Reset(); }

void TBarViewExtremes::WidenToPrices(const TArrayCandles& C, bool Candles, const TBand* Bands, int BandCount,
                                     int From, int To, int Bars, double& Hi, double& Lo) {
  double lo = 0, hi = 0;
  // The candles count only when Candles is set and the query found values; otherwise Hi and Lo
  // keep the values passed in.
  if (Candles &&
      windows_.For(&C).Query(From, To, Bars - 1,
                         [&C](int i, double& l, double& h) {
                           l = C.Low(i);
                           h = C.High(i);
                           return true;
                         },
                         lo, hi)) {
    Hi = std::max(Hi, hi);
    Lo = std::min(Lo, lo);
  }
  for (int b = 0; b < BandCount; ++b) {
    const TBand& band = Bands[b];
    const int from = std::max(From, band.From);
    // A band point stands for the bar Lag() before it: closed up to the open bar.
    const int settled = Bars - 1 + band.Upper->Lag();
    if (windows_.For(band.Upper, band.From)
            .Query(from, To, settled,
                   [&band](int i, double& l, double& h) {
                     // A null upper point skips the bar, so its lower value is never read.
                     if (band.Upper->IsNull(i)) return false;
                     h = band.Upper->Y(i);
                     l = band.Lower->Y(i);
                     return true;
                   },
                   lo, hi)) {
      Hi = std::max(Hi, hi);
      Lo = std::min(Lo, lo);
    }
  }
}

bool TBarViewExtremes::LineRange(const TBarLine& S, int From, int To, int Bars, double& Lo, double& Hi) {
  const int from = std::max(From, S.First());
  // Clamped to the line's first bar and its last point, whatever range the caller asks for.
  const int to = std::min(To, S.Count() - 1);
  return windows_.For(&S).Query(from, to, Bars - 1 + S.Lag(),
                            [&S](int i, double& l, double& h) {
                              if (S.IsNull(i)) return false;
                              l = h = S.Y(i);
                              return true;
                            },
                            Lo, Hi);
}

}  // namespace qv
