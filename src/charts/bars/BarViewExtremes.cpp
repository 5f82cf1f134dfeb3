#include "BarViewExtremes.h"

#include <algorithm>
#include <stdexcept>

#include "TBarSeries.h"

namespace qv {

void TBarViewExtremes::Reset() {
  for (TSlot& s : slots_) s.Window.Reset();
}

TWindowExtremes& TBarViewExtremes::WindowOf(const void* Key, int From) {
  for (TSlot& s : slots_) {
    if (s.Key != Key) continue;
    // A band that starts elsewhere holds other points.
    if (s.From != From) {
      s.From = From;
      s.Window.Reset();
    }
    return s.Window;
  }
  for (TSlot& s : slots_) {
    if (s.Key) continue;
    s.Key = Key;
    s.From = From;
    return s.Window;
  }
  throw std::logic_error("TBarViewExtremes: too many series");
}

void TBarViewExtremes::WidenToPrices(const TArrayCandles& C, bool Candles, const TBand* Bands, int BandCount,
                                     int From, int To, int Bars, double& Hi, double& Lo) {
  double lo = 0, hi = 0;
  if (Candles &&
      WindowOf(&C).Query(From, To, Bars - 1,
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
    if (WindowOf(band.Upper, band.From)
            .Query(from, To, settled,
                   [&band](int i, double& l, double& h) {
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
  const int to = std::min(To, S.Count() - 1);
  return WindowOf(&S).Query(from, to, Bars - 1 + S.Lag(),
                            [&S](int i, double& l, double& h) {
                              if (S.IsNull(i)) return false;
                              l = h = S.Y(i);
                              return true;
                            },
                            Lo, Hi);
}

std::int64_t TBarViewExtremes::PointsRead() const {
  std::int64_t n = 0;
  for (const TSlot& s : slots_) n += s.Window.PointsRead();
  return n;
}

}  // namespace qv
