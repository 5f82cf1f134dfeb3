// Line and bar read-outs over a picked range, the range and from-point histograms, the
// anchored averages and the moving-average export line.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#include "CalcGenMath.h"
#include "EngineDates.h"
#include "EngineFormat.h"
#include "TCalcClass.h"

namespace qv {

namespace {

using calcfmt::FloatToStr;

// A range picked with the mouse may come in either order and past the ends.
bool OrderAndClamp(std::int32_t& from, std::int32_t& to, std::int32_t count) {
  if (count <= 0) return false;
  if (from > to) std::swap(from, to);
  from = std::clamp(from, 0, count - 1);
  to = std::clamp(to, 0, count - 1);
  return true;
}

// "hh.nn.ss" of a date-time.
std::string TimeText(DateTime t) {
  const std::int64_t sec = calcdate::TimeOfDayMs(t) / 1000;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", static_cast<int>(sec / 3600), static_cast<int>(sec / 60 % 60),
                static_cast<int>(sec % 60));
  return buf;
}

// Least squares over (x, ys[x]) for x = from .. to; false when all x are one index.
bool Regression(const std::vector<double>& ys, std::int32_t from, std::int32_t to, double& slope,
                double& intercept, double& stdDev) {
  const double n = to - from + 1;
  double mx = 0, my = 0;
  for (std::int32_t x = from; x <= to; ++x) {
    mx += x;
    my += ys[x];
  }
  mx /= n;
  my /= n;
  double sxx = 0, sxy = 0;
  for (std::int32_t x = from; x <= to; ++x) {
    sxx += (x - mx) * (x - mx);
    sxy += (x - mx) * (ys[x] - my);
  }
  sxx /= n;
  sxy /= n;
  if (sxx == 0) {
    slope = 0;
    intercept = my;
    stdDev = 0;
    return false;
  }
  slope = sxy / sxx;
  intercept = my - mx * slope;
  // Sample standard deviation of the absolute residuals (n >= 2 here).
  double mean = 0;
  for (std::int32_t x = from; x <= to; ++x) mean += std::fabs(x * slope + intercept - ys[x]);
  mean /= n;
  double ss = 0;
  for (std::int32_t x = from; x <= to; ++x) {
    const double d = std::fabs(x * slope + intercept - ys[x]) - mean;
    ss += d * d;
  }
  stdDev = std::sqrt(ss / (n - 1));
  return std::isfinite(slope) && std::isfinite(intercept) && std::isfinite(stdDev);
}

// Adds volume v at price p to a range histogram, keeping the levels in ascending order.
void AddToRangeHistogram(TArrIstOggiIeri& isto, double p, double v) {
  isto.LastPrice = p;
  if (p > isto.High)
    isto.High = p;
  else if (p < isto.Low)
    isto.Low = p;
  const std::int32_t j = isto.FindLevel(p);
  if (j >= 0) {
    isto.Volumi[j] += v;
    isto.LastVolume = isto.Volumi[j];
    return;
  }
  // The levels are in order and distinct: inserting at the place gives what a full sort gives.
  const auto at = std::upper_bound(isto.Prezzi.begin(), isto.Prezzi.end(), p) - isto.Prezzi.begin();
  isto.Prezzi.insert(isto.Prezzi.begin() + at, p);
  isto.Volumi.insert(isto.Volumi.begin() + at, v);
  isto.LastVolume = v;
}

// A fresh histogram of the points from .. to (in range), each with its own trade size.
void BuildRangeHistogram(const TCalcClass& e, TArrIstOggiIeri& isto, std::int32_t from, std::int32_t to) {
  isto.Clear();
  isto.Prezzi.assign(1, e.PointPrice[from]);
  isto.Volumi.assign(1, static_cast<double>(e.PointVolume[from]));
  isto.LastPrice = isto.High = isto.Low = e.PointPrice[from];
  isto.Empty = false;
  for (std::int32_t i = from + 1; i <= to; ++i)
    AddToRangeHistogram(isto, e.PointPrice[i], static_cast<double>(e.PointVolume[i]));
}

}  // namespace

bool TCalcClass::CalcRegressionLine(std::int32_t fromIndex, std::int32_t toIndex, double& slope,
                                    double& intercept, double& stdDev) {
  if (!OrderAndClamp(fromIndex, toIndex, PointCount)) return false;
  if (Regression(PointPrice, fromIndex, toIndex, slope, intercept, stdDev)) return true;
  TraceOnce(TraceOnceKind::Readout, "TCalcClass.CalcRegressionLine : a single point gives no line");
  return false;
}

bool TCalcClass::CalcRegressionBars(std::int32_t fromIndex, std::int32_t toIndex, double& slope,
                                    double& intercept, double& stdDev) {
  const auto bars = static_cast<std::int32_t>(std::min<std::size_t>(BarClose.size(), static_cast<std::size_t>(std::max(BarCount, 0))));
  if (!OrderAndClamp(fromIndex, toIndex, bars)) return false;
  if (Regression(BarClose, fromIndex, toIndex, slope, intercept, stdDev)) return true;
  TraceOnce(TraceOnceKind::Readout, "TCalcClass.CalcRegressionBars : a single bar gives no line");
  return false;
}

bool TCalcClass::CalcRangeBPV(std::int32_t fromIndex, std::int32_t toIndex, std::string& text) {
  if (!OrderAndClamp(fromIndex, toIndex, PointCount)) return false;
  // The price is weighted by the same volume the divisor grows by: a point's own trade
  // size differs from it after a later fall of the cumulative volume. Both are the
  // studies' volumes, which leave out rises refused as beyond one trade.
  RangeBPV = PointPrice[fromIndex];
  const double base = static_cast<double>(StudyCum(fromIndex));
  for (std::int32_t i = fromIndex + 1; i <= toIndex; ++i) {
    const Volume v = StudyV(i);
    if (v < 0 || v >= BlockTrade) continue;
    const double den = static_cast<double>(StudyCum(i)) - base;
    const double bpv = den == 0 ? NAN
                                : ((static_cast<double>(StudyCum(i - 1)) - base) * RangeBPV +
                                   static_cast<double>(v) * PointPrice[i]) / den;
    if (!std::isfinite(bpv)) {
      TraceOnce(TraceOnceKind::Readout, "TCalcClass.CalcRangeBPV : point without volume above the start skipped");
      continue;
    }
    RangeBPV = bpv;
  }
  text = calcfmt::FormatFloat("0.####", RangeBPV);
  return true;
}

bool TCalcClass::RangeInfoText(std::int32_t fromIndex, std::int32_t toIndex, std::string& text) {
  if (!OrderAndClamp(fromIndex, toIndex, PointCount)) return false;
  Volume total = 0, buy = 0;
  bool unknownSide = false;
  double high = PointPrice[toIndex], low = PointPrice[toIndex];
  for (std::int32_t k = toIndex; k >= fromIndex; --k) {
    unknownSide = unknownSide || PointSide[k] == SideUnknown;
    // The first point held has no point before it: its own volume stands for v(0).
    const Volume v = k == 0 ? PointVolume[0] : StudyV(k);
    if (v < 0 || v > BlockTrade) continue;
    high = std::max(high, PointPrice[k]);
    low = std::min(low, PointPrice[k]);
    total += v;
    if (PointSide[k] == 1) buy += v;
  }
  text = "da " + TimeText(PointTime[fromIndex]) + " a " + TimeText(PointTime[toIndex]);
  text += " -  H " + calcfmt::FormatFloat("0.####", high) + " L " + calcfmt::FormatFloat("0.####", low) + " C " +
          calcfmt::FormatFloat("0.####", PointPrice[toIndex]);
  text += " - " + std::to_string(total) + " lots";
  if (total == 0) {
    TraceOnce(TraceOnceKind::Readout, "TCalcClass.RangeInfoText : range without volume, no buyer share");
    return false;
  }
  // A range that reaches a trade of unknown side has no buyer share.
  if (unknownSide) {
    text += " - ";
    text += calcfmt::SideNotKnownText;
    return true;
  }
  text += " - " + calcfmt::FormatFloat("0.00", static_cast<double>(buy) / static_cast<double>(total)) + "/" +
          std::to_string(2 * buy - total);
  return true;
}

bool TCalcClass::CalcIstoRange(std::int32_t fromIndex, std::int32_t toIndex) {
  if (!OrderAndClamp(fromIndex, toIndex, PointCount)) return false;
  BuildRangeHistogram(*this, istoRange_, fromIndex, toIndex);
  return true;
}

void TCalcClass::CalcIstoFromPoint(std::int32_t index) {
  if (PointCount <= 0) return;
  if (!istoFromPoint_.Empty) {
    AddToRangeHistogram(istoFromPoint_, LastPrice, static_cast<double>(TickVolume));
    return;
  }
  std::int32_t to = PointCount - 1;
  OrderAndClamp(index, to, PointCount);
  BuildRangeHistogram(*this, istoFromPoint_, index, to);
}

namespace {

// What the two anchored averages differ in.
struct TAnchorSeries {
  std::vector<double> TCalcClass::*Series;
  const char* Name;       // "CalcolaBVPRT" or "CalcolaBVPRT2"
  const char* SeriesTag;  // "|ArBVPRT[i-1]:" or "|ArBVPRT2[i-1]:"
  const char* StartTag;   // "|BVPRTStart:" or "|BVPRT2Start:"
};

constexpr TAnchorSeries AnchorSeries[2] = {
    {&TCalcClass::PointBVPRT, "CalcolaBVPRT", "|ArBVPRT[i-1]:", "|BVPRTStart:"},
    {&TCalcClass::PointBVPRT2, "CalcolaBVPRT2", "|ArBVPRT2[i-1]:", "|BVPRT2Start:"},
};

}  // namespace

// A running volume-weighted average from the anchor point on; before it, today's average.
void TCalcClass::CalcAnchoredAverage(std::size_t slot) {
  TBvpAnchor& a = bvp_[slot];
  const TAnchorSeries& s = AnchorSeries[slot];
  std::vector<double>& series = this->*s.Series;
  const std::int32_t k = PointCount - 1;
  // 0 is no anchor; an anchor picked left of the first point is none either.
  if (a.Start <= 0 || k < a.Start) return;
  // The studies' volumes: a rise refused as beyond one trade weighs nothing.
  auto weighted = [&](std::int32_t i, double prevAverage, double price, double v) {
    const double den = static_cast<double>(StudyCum(i)) - a.Base;
    return den == 0 ? NAN : ((static_cast<double>(StudyCum(i - 1)) - a.Base) * prevAverage + v * price) / den;
  };
  if (a.Recompute) {
    std::copy(PointBPV.begin(), PointBPV.begin() + k + 1, series.begin());
    series[a.Start] = PointPrice[a.Start];
    a.Base = static_cast<double>(StudyCum(a.Start));
    for (std::int32_t i = a.Start + 1; i <= k; ++i) {
      const Volume v = StudyCum(i) - StudyCum(i - 1);
      double avg = series[i - 1];
      if (v >= 0 && v < BlockTrade) {
        const double w = weighted(i, series[i - 1], PointPrice[i], static_cast<double>(v));
        if (std::isfinite(w)) {
          avg = w;
        } else {
          TraceOnce(TraceOnceKind::AnchoredAverage,
                    std::string("TCalcClass.") + s.Name + " First|ErrPos:3|" + genmath::kDivisionByZero);
        }
      }
      series[i] = avg;
    }
    a.Done = true;
    return;
  }
  if (k < 1) return;
  const Volume v = StudyCum(k) - StudyCum(k - 1);
  const double w = weighted(k, series[k - 1], LastPrice, static_cast<double>(v));
  if (std::isfinite(w)) {
    series[k] = w;
    return;
  }
  series[k] = series[k - 1];
  TraceOnce(TraceOnceKind::AnchoredAverage,
            std::string("TCalcClass.") + s.Name + " not first|" + genmath::kDivisionByZero + s.SeriesTag +
                FloatToStr(series[k - 1]) + "|ArTotVlume[i]:" + std::to_string(ArTotVolume[k]) +
                "|ArTotVolume[i-1]:" + std::to_string(ArTotVolume[k - 1]) + s.StartTag + FloatToStr(a.Base) +
                "|LPrice:" + FloatToStr(LastPrice));
}

void TCalcClass::CalcBVPRT() { CalcAnchoredAverage(0); }

void TCalcClass::CalcBVPRT2() { CalcAnchoredAverage(1); }

void TCalcClass::SetBVPRealtime(std::size_t slot, bool on) {
  slot = slot == 0 ? 0 : 1;
  bvpRealtimeOn_[slot] = on;
  bvp_[slot].Done = false;
}

void TCalcClass::AnchorBVPRealtime(std::size_t slot, std::int32_t start, bool recomputeEachPoint) {
  slot = slot == 0 ? 0 : 1;
  TBvpAnchor& a = bvp_[slot];
  a.Start = start;
  a.Recompute = true;
  CalcAnchoredAverage(slot);
  a.Recompute = recomputeEachPoint;
}

void TCalcClass::SetMM30Export(bool on, std::string file) {
  exportMM30_ = on;
  exportMM30File_ = std::move(file);
}

void TCalcClass::EsportaMM30() {
  const std::int32_t k = PointCount - 1;
  if (k < 0 || !Services().Export) return;
  auto sided = [](bool known, double v) { return known ? FloatToStr(v) : std::string(calcfmt::SideNotKnownText); };
  const std::string line = TimeText(PointTime[k]) + "|" + FloatToStr(PointMM[k]) + "|" + FloatToStr(PointBPV[k]) +
                           "|" + FloatToStr(PointAccelerazione[k]) + "|" + sided(TabKnown(k), PointTAB[k]) + "|" +
                           sided(PressBookKnown(k), PointPressBook[k]) + "\r\n";
  try {
    Services().Export->RewriteFile(exportMM30File_, line);
  } catch (const std::exception& ex) {
    Trace(std::string("GenMath -- Procedure : EsportaMM30 -- ") + ex.what());
    Services().Export->ShowError(std::string("EsportaMM30 ") + ex.what());
  }
}

}  // namespace qv
