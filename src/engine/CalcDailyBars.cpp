// Daily and weekly bars of the daily bar chart: stored daily rows (the whole day, its second
// session, volume and average price), merged by ISO week for the weekly chart, and the bars
// of today and the following days built from live trades.

#include <algorithm>
#include <cmath>

#include "EngineDates.h"
#include "EngineLimits.h"
#include "TCalcClass.h"

namespace qv {

namespace {

// Finite time and VSI, prices some market uses, the day's volume within a market's.
bool IsUsableDailyRow(const TBlockRT& r) {
  if (!IsUsableBar(r) || !IsMarketVolume(r.CumVolume)) return false;
  for (double p : {r.OpenEx, r.CloseEx, r.HighEx, r.LowEx, r.VWap})
    if (!IsMarketPrice(p)) return false;
  return true;
}

// A stored price of 0 is a value the day did not have (a session that never opened): it
// neither lowers a low nor raises a high.
double MergeHigh(double a, double b) { return a == 0 ? b : b == 0 ? a : std::max(a, b); }
double MergeLow(double a, double b) { return a == 0 ? b : b == 0 ? a : std::min(a, b); }

void RunStep(TCalcClass& e, TCalcClass::Step step) {
  if (step) (e.*step)();
}

// Bar j takes the row's day whole, prices of both sessions, volume and average price.
void FillFromRow(TCalcClass& e, std::int32_t j, const TBlockRT& row) {
  e.BarOpen[j] = row.Open;
  e.BarHigh[j] = row.High;
  e.BarLow[j] = row.Low;
  e.BarClose[j] = row.Last;
  e.BarTime[j] = row.Time;
  e.BarVolume[j] = static_cast<double>(row.CumVolume);
  e.BarVSI[j] = row.VSI;
  e.BarOpen2[j] = row.OpenEx;
  e.BarClose2[j] = row.CloseEx;
  e.BarHigh2[j] = row.HighEx;
  e.BarLow2[j] = row.LowEx;
  e.BarVWap[j] = row.VWap;
}

// The week's bar j takes a further day: the open values stay, the close ones are the day's.
void MergeIntoWeek(TCalcClass& e, std::int32_t j, const TBlockRT& row) {
  e.BarHigh[j] = MergeHigh(e.BarHigh[j], row.High);
  e.BarLow[j] = MergeLow(e.BarLow[j], row.Low);
  e.BarClose[j] = row.Last;
  e.BarTime[j] = row.Time;
  e.CalcHeikinAshi(j, true);
  e.BarVolume[j] += static_cast<double>(row.CumVolume);
  e.BarVSI[j] += row.VSI;
  e.BarClose2[j] = row.CloseEx;
  e.BarHigh2[j] = MergeHigh(e.BarHigh2[j], row.HighEx);
  e.BarLow2[j] = MergeLow(e.BarLow2[j], row.LowEx);
  e.BarVWap[j] = row.Last;
}

}  // namespace

void TCalcClass::AddDailyBarRow(const TBlockRT& row) {
  if (!IsUsableDailyRow(row)) {
    TraceOnce(TraceOnceKind::BadRecord,
              "TCalcClass.AddDailyBarRow : daily bar without valid prices, time or volume skipped");
    return;
  }
  BarCount += 1;
  SizeChartBars();
  const std::int32_t j = BarCount - 1;
  FillFromRow(*this, j, row);
  CalcHeikinAshi(j, false);
  VSIUp = VSIDown = 0;
  CloseStoredBar();
}

void TCalcClass::AddWeeklyBarRow(const TBlockRT& row) {
  if (!IsUsableDailyRow(row)) {
    TraceOnce(TraceOnceKind::BadRecord,
              "TCalcClass.AddWeeklyBarRow : daily bar without valid prices, time or volume skipped");
    return;
  }
  // The week number alone decides, not the year: the days of a week across the year end
  // share one bar.
  if (BarCount > 0 && calcdate::IsoWeek(BarTime[BarCount - 1]) == calcdate::IsoWeek(row.Time)) {
    MergeIntoWeek(*this, BarCount - 1, row);
  } else {
    BarCount += 1;
    SizeChartBars();
    const std::int32_t j = BarCount - 1;
    FillFromRow(*this, j, row);
    CalcHeikinAshi(j, true);
    if (j > 0) CalcHeikinAshi(j - 1, false);
    VSIUp = VSIDown = 0;
  }
  CloseStoredBar();
}

void TCalcClass::AddWeeklyLiveTick(const TBlockRT& trade) { AddDailyLiveTick(trade); }

void TCalcClass::AddDailyLiveTick(const TBlockRT& trade) {
  if (!IsUsableTrade(trade)) {
    TraceOnce(TraceOnceKind::BadRecord,
              "TCalcClass.AddDailyLiveTick : trade without a valid price, time or volume skipped");
    return;
  }
  const bool first = PointCount <= 0;
  if (!TakeBarTrade(trade)) return;
  if (first) BarVolumeBase = 0;  // the first trade brings the whole day so far
  TickVolume = first ? LastCumVolume - BarVolumeBase : LastCumVolume - PrevCumVolume;

  // A bar for the trade's day, opened at its price.
  auto openBar = [this]() {
    BarClosed = true;
    const std::int32_t i = BarCount;
    TickBarCount += 1;
    BarCount += 1;
    SizeChartBars();
    for (auto* a : {&BarOpen, &BarHigh, &BarLow, &BarClose, &BarOpen2, &BarHigh2, &BarLow2, &BarClose2})
      (*a)[i] = LastPrice;
    CalcHeikinAshi(i, true);
    BarTime[i] = LastTime;
    BarVolume[i] = static_cast<double>(TickVolume);
    BarCumVolume[i] = i > 0 ? BarCumVolume[i - 1] + BarVolume[i] : BarVolume[i];
    BarVWap[i] = LastPrice;
    BarVSI[i] = i > 0 ? BarVSI[i - 1] : StartVSI;
    VSIUp = VSIDown = 0;
    NewBarCount = 1;
    return i;
  };

  // The first live trade opens a bar of its own, whatever the day of the stored bars; so
  // does a trade when a reload brought no bar.
  if (TickBarCount <= 0 || BarCount <= 0) {
    openBar();
    RunStep(*this, MMProc);
    CalcolaBollingerBar();
    return;
  }

  const std::int32_t j = BarCount - 1;
  if (calcdate::DayNumber(LastTime) > calcdate::DayNumber(BarTime[j])) {
    const std::int32_t i = openBar();
    CalcHeikinAshi(i - 1, false);
    BarVSI[i] = CalcVSIStep(std::trunc(BarVolume[i]), BarVSI[i - 1], BarLow[i - 1], BarHigh[i - 1], LastPrice);
    RunStep(*this, MMProc);
    CalcolaBollingerBar();
    RunStep(*this, SwingProc1);
    RunStep(*this, SwingProc2);
    return;
  }

  BarClosed = false;
  const double p = LastPrice;
  BarClose[j] = BarClose2[j] = p;
  BarHigh[j] = std::max(BarHigh[j], p);
  BarLow[j] = std::min(BarLow[j], p);
  BarHigh2[j] = std::max(BarHigh2[j], p);
  BarLow2[j] = std::min(BarLow2[j], p);
  CalcHeikinAshi(j, true);
  BarTime[j] = LastTime;
  BarVolume[j] += static_cast<double>(TickVolume);
  BarCumVolume[j] += static_cast<double>(TickVolume);
  BarVWap[j] = p;
  if (BarCount > 1)
    BarVSI[j] = CalcVSIStep(static_cast<double>(TickVolume), BarVSI[j - 1], BarLow[j - 1], BarHigh[j - 1], p);
  CalcolaBollingerBar();
  CheckOverShootingBar();
  RunStep(*this, SwingProc1);
  RunStep(*this, SwingProc2);
}

}  // namespace qv
