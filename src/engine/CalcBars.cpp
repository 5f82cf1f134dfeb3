// Constant-volume bars of the line and bar charts, stored bars and the weighted moving
// averages of the bar closes.

#include <algorithm>
#include <cmath>
#include <string>

#include "CalcBarSteps.h"
#include "CalcGenMath.h"
#include "EngineDates.h"
#include "EngineLimits.h"
#include "TCalcClass.h"
#include "TradeVerdict.h"

namespace qv {

namespace {

using Kind = TCalcClass::TraceOnceKind;
using calcdate::SecondsBetween;
using calcbars::ResizeAll;

// The line charts' bar arrays have TickBarCount elements.
void SizeLineBars(TCalcClass& e) {
  ResizeAll(e.TickBarCount, e.BarOpen, e.BarHigh, e.BarLow, e.BarClose, e.BarTime, e.HAOpen, e.HAHigh, e.HALow,
            e.HAClose, e.LineBuyVolume, e.LineSellVolume, e.LineDelta, e.LineCumDelta, e.LineTotVolume);
}

}  // namespace

namespace calcbars {

Volume WideBoundary(const TCalcClass& e) {
  __extension__ typedef __int128 Wide;
  const Wide w = Wide{e.TickBarCount} * e.BarSize + e.BarVolumeBase + e.VolumeSkipTotal - e.VolumeDropTotal;
  return static_cast<Volume>(std::clamp<Wide>(w, -kBoundaryLimit, kBoundaryLimit));
}

Volume NewBarsFor(Volume rest, Volume barSize) {
  return std::max<Volume>(1, rest / barSize + (rest % barSize != 0 ? 1 : 0));
}

void OpenBar(TCalcClass& e, std::int32_t i) {
  e.BarOpen[i] = e.BarHigh[i] = e.BarLow[i] = e.BarClose[i] = e.LastPrice;
  e.BarTime[i] = e.LastTime;
}

// The open bar takes the last price; its open stays inside its range.
void ExtendBar(TCalcClass& e, std::int32_t i) {
  const double p = e.LastPrice;
  e.BarClose[i] = p;
  e.BarHigh[i] = std::max({e.BarOpen[i], e.BarHigh[i], p});
  e.BarLow[i] = std::min({e.BarOpen[i], e.BarLow[i], p});
}

}  // namespace calcbars

namespace {

using namespace calcbars;

// Buyer- or seller-initiated volume of a line bar, by the side of the last trade; a trade
// of unknown side adds to the bar's volume only.
void AddSideVolume(TCalcClass& e, std::int32_t i, double v) {
  if (e.LastSide != TCalcClass::SideUnknown) (e.LastSide == 1 ? e.LineBuyVolume : e.LineSellVolume)[i] += v;
  e.LineDelta[i] = e.LineBuyVolume[i] - e.LineSellVolume[i];
  e.LineTotVolume[i] += v;
  e.LineCumDelta[i] = i == 0 ? e.LineDelta[i] : e.LineCumDelta[i - 1] + e.LineDelta[i];
}

void RunStep(TCalcClass& e, TCalcClass::Step step) {
  if (step) (e.*step)();
}

// 0.67 ^ (100 / seconds); a bar without a span gets 1.
double BarAcceleration(std::int64_t seconds) {
  const double r = seconds != 0 ? 1.0 / static_cast<double>(seconds) : 0.0;
  return std::pow(0.67, 100 * r);
}

}  // namespace

// The bar charts' bar arrays have BarCount elements; the second-session and average-price
// arrays are filled by the daily bars only.
void TCalcClass::SizeChartBars() {
  ResizeAll(BarCount, BarOpen, BarHigh, BarLow, BarClose, BarOpen2, BarClose2, BarHigh2, BarLow2, HAOpen, HAHigh,
            HALow, HAClose, BarVWap, BarTime, BarVolume, BarCumVolume, BarVSI, ResLev1, SupLev1, ResLev2, SupLev2,
            ResLev3, SupLev3, AccelerazioneBarre);
}

// ---------------------------------------------------------------- line charts

void TCalcClass::CalcolaNewBarLinea() {
  if (BarSize <= 0) {
    if (UsesBarSize())
      TraceOnce(TraceOnceKind::BarSize, "TCalcClass.CalcolaNewBarLinea : BarSize 0, no constant-volume bars");
    return;
  }
  KeepBarRoom();
  const std::int32_t k = PointCount - 1;
  if (TickBarCount == 0) {
    closeMean_.Reset();
    TickBarCount = 1;
    SizeLineBars(*this);
    OpenBar(*this, 0);
    NewBarCount = 1;
    CalcHeikinAshi(0, true);
    PointMM[k] = LastPrice;
    PointBollUP[k] = PointMM[k] + Overshooting;
    PointBollDOWN[k] = PointMM[k] - Overshooting;
    AddSideVolume(*this, 0, 1);  // one contract, not the trade's volume
    PointTAB[k] = LineDelta[0];
    return;
  }

  BarClosed = false;
  const std::int32_t m = TickBarCount - 1;
  const Volume boundary = OpenBarBoundary(*this);
  if (boundary >= ArTotVolume[k]) {
    ExtendBar(*this, m);
    BarTime[m] = LastTime;
    CalcHeikinAshi(m, true);
    AddSideVolume(*this, m, static_cast<double>(TickVolume));
    PointTAB[k] = LineCumDelta[m];
    PointMM[k] = k > 0 ? PointMM[k - 1] : LastPrice;
    PointBollUP[k] = PointMM[k] + Overshooting;
    PointBollDOWN[k] = PointMM[k] - Overshooting;
    CheckOverShootingLine();
    RunStep(*this, MMProc);
    return;
  }

  BarClosed = true;
  const Volume d = boundary - (ArTotVolume[k] - TickVolume);
  const auto n = static_cast<std::int32_t>(NewBarsFor(TickVolume - d, BarSize));  // bounded by the intake
  if (d != 0) {
    ExtendBar(*this, m);
    AddSideVolume(*this, m, static_cast<double>(d));
  }
  CalcHeikinAshi(m, false);
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t e = TickBarCount;
    TickBarCount += 1;
    SizeLineBars(*this);
    OpenBar(*this, e);
    CalcHeikinAshi(e, i == n);
    const Volume v = i < n ? BarSize : TickVolume - d - (n - 1) * BarSize;
    AddSideVolume(*this, e, static_cast<double>(v));
    if (i == n) PointTAB[k] = LineCumDelta[e];
    RunStep(*this, MMProc);
  }
  NewBarCount = n;
}

double TCalcClass::WeightedMM(std::int32_t last) {
  double sum = 0, weights = 0;
  closeMean_.Sums(BarClose, last, DecayMM, BarreMM, sum, weights);
  return genmath::Divide(Kind::MMWeights, sum, weights);
}

double TCalcClass::NewLineMM() {
  lineMM_.Bars = -1;  // a failing average is not kept
  lineMM_.Value = WeightedMM(TickBarCount - 2);
  lineMM_.Bars = TickBarCount;
  lineMM_.DecayMM = DecayMM;
  lineMM_.BarreMM = BarreMM;
  return lineMM_.Value;
}

void TCalcClass::CalcolaMM() {
  genmath::Guard(*this, "CalcolaNewBar[CalcolaMM]", [&] {
    if (TickBarCount <= 1) return;
    const std::int32_t k = PointCount - 1;
    const std::int32_t last = TickBarCount - 2;
    ResizeAll(TickBarCount - 1, CloseMM);
    const double mm = LineMM();
    CloseMM[last] = mm;
    PointMM[k] = mm;
    PointBollUP[k] = mm + Overshooting;
    PointBollDOWN[k] = mm - Overshooting;
    CheckOverShootingLine();
    if (exportMM30_ && k > 0 && PointMM[k] != PointMM[k - 1]) EsportaMM30();
    CalcolaMM_TbT();
  });
}

void TCalcClass::CalcolaMM_TbT() {
  genmath::Guard(*this, "__CalcolaMM_TbT_Today[CalcolaMM_TbT]", [&] {
    if (TickBarCount <= 1) return;
    const std::int32_t k = PointCount - 1;
    const std::int32_t last = TickBarCount - 2;
    ResizeAll(TickBarCount - 1, CloseMMToday);
    double mm = 0;
    if (TodayFirstPoint >= 0) {
      try {
        mm = LineMM();
      } catch (const genmath::MathError&) {
        mm = 0;  // a failing division gives 0 here
      }
    }
    CloseMMToday[last] = mm;
    PointMMToday[k] = mm;
  });
}

void TCalcClass::CalcolaMM_Custom() {
  genmath::Guard(*this, "CalcolaNewBar[CalcolaMM_Custom]", [&] {
    if (TickBarCount <= 1) return;
    const std::int32_t k = PointCount - 1;
    const std::int32_t last = TickBarCount - 2;
    ResizeAll(TickBarCount - 1, CloseMM);
    const double mm = WeightedMM(last);
    CloseMM[last] = mm;
    PointMM[k] = mm;
    StoreOverShootValue();
  });
}

// ---------------------------------------------------------------- bar charts

void TCalcClass::CalcolaMMBar() {
  genmath::Guard(*this, "CalcolaNewBar[CalcolaMM]", [&] {
    const std::int32_t j = BarCount - 1;
    if (j < 0) return;
    // The bands are sized with the average so that they never lag behind the bars,
    // also when the average fails (0 for the new element then).
    ResizeAll(BarCount, CloseMM, BoolUP, BoolDOWN);
    CloseMM[j] = BarCount < 2 ? BarClose[j] : WeightedMM(BarCount - 2);
    BoolUP[j] = CloseMM[j] + Overshooting;
    BoolDOWN[j] = CloseMM[j] - Overshooting;
    CheckOverShootingBar();
  });
}

void TCalcClass::AddBarRow(const TBlockRT& row) {
  if (!IsUsableBar(row)) {
    TraceOnce(TraceOnceKind::BadRecord, "TCalcClass.AddBarRow : bar without valid prices or time skipped");
    return;
  }
  KeepBarRoom();
  BarCount += 1;
  SizeChartBars();
  const std::int32_t j = BarCount - 1;
  BarOpen[j] = row.Open;
  BarHigh[j] = row.High;
  BarLow[j] = row.Low;
  BarClose[j] = row.Last;
  BarTime[j] = row.Time;
  CalcHeikinAshi(j, false);
  BarVolume[j] = static_cast<double>(BarSize);
  BarVSI[j] = row.VSI;
  VSIUp = VSIDown = 0;
  CloseStoredBar();
}

void TCalcClass::CloseStoredBar() {
  const std::int32_t j = BarCount - 1;
  // A stored bar measures its span from AccLookBack - 1 bars back; without a look-back
  // it has no span.
  std::int64_t seconds = 0;
  if (AccLookBack > 0 && j >= AccLookBack) seconds = SecondsBetween(BarTime[j], BarTime[j - AccLookBack + 1]);
  AccelerazioneBarre[j] = BarAcceleration(seconds);
  BarCumVolume[j] = j == 0 ? BarVolume[j] : BarCumVolume[j - 1] + BarVolume[j];
  CalcolaMMBar();
  CalcolaBollingerBar();
  RunStep(*this, SwingProc1);
  RunStep(*this, SwingProc2);
}

void TCalcClass::AddBarTick(const TBlockRT& row) {
  if (!IsUsableTrade(row)) {
    TraceOnce(TraceOnceKind::BadRecord, "TCalcClass.AddBarTick : trade without a valid price, time or volume skipped");
    return;
  }
  const bool first = PointCount <= 0;
  if (!TakeBarTrade(row)) return;
  if (BarSize <= 0) {
    TraceOnce(TraceOnceKind::BarSize, "TCalcClass.AddBarTick : BarSize 0, no constant-volume bars");
    return;
  }
  if (first) {
    BarVolumeBase = LastCumVolume / BarSize * BarSize;
    TickVolume = LastCumVolume - BarVolumeBase;
  } else {
    TickVolume = LastCumVolume - PrevCumVolume;
  }
  CalcolaNewBar();
}

bool TCalcClass::TakeBarTrade(const TBlockRT& row) {
  if (PointCount <= 0) {
    LastCumVolume = row.CumVolume;
  } else {
    BarClosed = false;
    // The move to where the record's rise starts is no trade: a fall moves the bar boundary
    // down with the volume, volume taken whole moves it up, as a block jump does.
    const TRecordRise step = RiseOf(row, LastCumVolume);
    if (step.Moved != 0)
      AddToVolumeTotal(step.Moved < 0 ? VolumeDropTotal : VolumeSkipTotal, step.Moved < 0 ? -step.Moved : step.Moved);
    PrevCumVolume = LastCumVolume + step.Moved;
    const Volume d = step.Rise;
    LastCumVolume = row.CumVolume;
    if (d < 0) {
      AddToVolumeTotal(VolumeDropTotal, -d);
      return false;
    }
    // A block jump outside a band only moves the boundary; so does a trade that would flood
    // the bars.
    const bool block = !(d < BlockTrade || row.InBand != 0);
    if (block || (UsesBarSize() && OpensTooManyBars(row.CumVolume, "AddBarTick"))) {
      AddToVolumeTotal(VolumeSkipTotal, d);
      return false;
    }
  }
  PointCount += 1;  // trades fed; a bar chart fills no point arrays
  LastPrice = row.Last;
  LastTime = row.Time;
  return true;
}

namespace {

// VSI of the open bar j from the trades beyond the previous bar's range.
void VsiStep(TCalcClass& e, std::int32_t j, double v) {
  if (j < 1) return;
  e.BarVSI[j] = e.CalcVSIStep(v, e.BarVSI[j - 1], e.BarLow[j - 1], e.BarHigh[j - 1], e.LastPrice);
}

}  // namespace

double TCalcClass::CalcVSIStep(double volume, double prevVSI, double prevLow, double prevHigh, double price) {
  if (price > prevHigh)
    VSIUp += volume;
  else if (price < prevLow)
    VSIDown += volume;
  if (VSIUp > VSIDown) return prevVSI + VSIUp;
  if (VSIDown > VSIUp) return prevVSI - VSIDown;
  return prevVSI;
}

void TCalcClass::CalcolaNewBar() {
  KeepBarRoom();
  if (TickBarCount == 0) {
    BarClosed = true;
    TickBarCount = 1;
    const std::int32_t a = BarCount;
    BarCount += 1;
    SizeChartBars();
    OpenBar(*this, a);
    CalcHeikinAshi(a, true);
    BarVolume[a] = static_cast<double>(TickVolume);
    BarVSI[a] = a == 0 ? StartVSI : BarVSI[a - 1];
    VSIUp = VSIDown = 0;
    BarCumVolume[a] = static_cast<double>(TickVolume) + (a > 0 ? BarCumVolume[a - 1] : 0.0);
    NewBarCount = 1;
    RunStep(*this, MMProc);
    CalcolaBollingerBar();
    return;
  }

  BarClosed = false;
  const std::int32_t j = BarCount - 1;  // -1 after ClearBars and a reload without bars
  const Volume boundary = OpenBarBoundary(*this);
  if (boundary >= LastCumVolume) {
    if (j < 0) return;  // no open bar to take the trade
    ExtendBar(*this, j);
    BarTime[j] = LastTime;
    CalcHeikinAshi(j, true);
    BarVolume[j] += static_cast<double>(TickVolume);
    BarCumVolume[j] += static_cast<double>(TickVolume);
    if (BarCount > 1) VsiStep(*this, j, static_cast<double>(TickVolume));
    CalcolaBollingerBar();
    CheckOverShootingBar();
    RunStep(*this, SwingProc1);
    RunStep(*this, SwingProc2);
    return;
  }

  BarClosed = true;
  const Volume d = boundary - PrevCumVolume;
  const auto n = static_cast<std::int32_t>(NewBarsFor(TickVolume - d, BarSize));  // bounded by AddBarTick
  if (j >= 0) {
    if (d != 0) {
      ExtendBar(*this, j);
      BarVolume[j] += static_cast<double>(d);
      BarCumVolume[j] += static_cast<double>(d);
      if (BarCount > 1) VsiStep(*this, j, static_cast<double>(d));
      RunStep(*this, SwingProc1);
      RunStep(*this, SwingProc2);
    }
    CalcHeikinAshi(j, false);
  }
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t c = BarCount;
    TickBarCount += 1;
    BarCount += 1;
    SizeChartBars();
    OpenBar(*this, c);
    CalcHeikinAshi(c, i == n);
    BarVolume[c] = static_cast<double>(i < n ? BarSize : TickVolume - d - (n - 1) * BarSize);
    BarCumVolume[c] = (c > 0 ? BarCumVolume[c - 1] : 0.0) + BarVolume[c];
    BarVSI[c] = c > 0 ? BarVSI[c - 1] : StartVSI;
    VSIUp = VSIDown = 0;
    std::int64_t seconds = 0;
    if (c >= AccLookBack) seconds = SecondsBetween(BarTime[c], BarTime[c - AccLookBack]);
    AccelerazioneBarre[c] = BarAcceleration(seconds);
    VsiStep(*this, c, std::trunc(BarVolume[c]));
    RunStep(*this, MMProc);
    CalcolaBollingerBar();
    RunStep(*this, SwingProc1);
    RunStep(*this, SwingProc2);
  }
  NewBarCount = n;
}

namespace {

[[gnu::cold, gnu::noinline]] void TraceBarFlood(TCalcClass& e, const char* routine, Volume rest) {
  e.TraceOnce(TCalcClass::TraceOnceKind::BarFlood,
              std::string("TCalcClass.") + routine + " : a rise of " + std::to_string(rest) +
                  " contracts past the open bar would open " + std::to_string(NewBarsFor(rest, e.BarSize)) +
                  " bars, taken as no trade");
}

}  // namespace

bool TCalcClass::OpensTooManyBars(Volume cumVolume, const char* routine) {
  if (BarSize <= 0 || TickBarCount == 0) return false;  // no bars, or the first one
  const Volume rest = cumVolume - OpenBarBoundary(*this);
  if (rest <= 0 || NewBarsFor(rest, BarSize) <= MaxBarsPerTrade) return false;
  TraceBarFlood(*this, routine, rest);
  return true;
}

void TCalcClass::ClearBars() {
  BarCount = 0;
  closeMean_.Reset();
  SizeChartBars();
  SwingDir1 = SwingDir2 = SwingDir3 = false;
  SwingIdx1 = SwingIdx2 = SwingIdx3 = -1;
  SwingHighCount = SwingLowCount = 0;
  MarkLevelOneChanged();
}

}  // namespace qv
