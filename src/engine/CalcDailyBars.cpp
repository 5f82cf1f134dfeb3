// Daily and weekly bars of the daily bar chart: stored daily rows (the whole day, its second
// session, volume and average price), merged by ISO week for the weekly chart, and the bars
// of today and the following days built from live trades.

#include <algorithm>
#include <cmath>
#include <string>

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
  // A day without a second session neither opens nor ends the week's second session at 0:
  // the week's second session opens on its first day that has one.
  if (e.BarOpen2[j] == 0) e.BarOpen2[j] = row.OpenEx;
  if (row.CloseEx != 0) e.BarClose2[j] = row.CloseEx;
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
  KeepBarRoom();
  BarCount += 1;
  SizeChartBars();
  const std::int32_t j = BarCount - 1;
  FillFromRow(*this, j, row);
  periodBarDay_ = calcdate::DayNumber(row.Time);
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
  KeepBarRoom();
  // The days of one ISO week share a bar, also across the year end; the same week number a
  // year later is another week.
  periodBarDay_ = calcdate::DayNumber(row.Time);
  if (BarCount > 0 && calcdate::IsoWeekMonday(BarTime[BarCount - 1]) == calcdate::IsoWeekMonday(row.Time)) {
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

void TCalcClass::AddDailyLiveTick(const TBlockRT& trade) { TakeLivePeriodTrade(trade, false); }

// A live trade of the weekly chart goes into the bar of its ISO week: the stored bar of
// the running week takes today's trades as the bar of a later day of that week would.
void TCalcClass::AddWeeklyLiveTick(const TBlockRT& trade) { TakeLivePeriodTrade(trade, true); }

namespace {

// The Monday of the week of a serial day.
std::int64_t WeekOfDay(std::int64_t day) { return calcdate::IsoWeekMonday(static_cast<DateTime>(day)); }

// A bar for the trade's day (or week), opened at its price.
std::int32_t OpenLiveBar(TCalcClass& e) {
  e.BarClosed = true;
  const std::int32_t i = e.BarCount;
  e.TickBarCount += 1;
  e.BarCount += 1;
  e.SizeChartBars();
  for (auto* a : {&e.BarOpen, &e.BarHigh, &e.BarLow, &e.BarClose, &e.BarOpen2, &e.BarHigh2, &e.BarLow2, &e.BarClose2})
    (*a)[i] = e.LastPrice;
  e.CalcHeikinAshi(i, true);
  e.BarTime[i] = e.LastTime;
  e.BarVolume[i] = static_cast<double>(e.TickVolume);
  e.BarCumVolume[i] = i > 0 ? e.BarCumVolume[i - 1] + e.BarVolume[i] : e.BarVolume[i];
  e.BarVWap[i] = e.LastPrice;
  e.BarVSI[i] = i > 0 ? e.BarVSI[i - 1] : e.StartVSI;
  e.VSIUp = e.VSIDown = 0;
  e.NewBarCount = 1;
  return i;
}

// The newest bar j takes the trade.
void ExtendLiveBar(TCalcClass& e, std::int32_t j) {
  e.BarClosed = false;
  const double p = e.LastPrice;
  e.BarClose[j] = e.BarClose2[j] = p;
  e.BarHigh[j] = std::max(e.BarHigh[j], p);
  e.BarLow[j] = std::min(e.BarLow[j], p);
  // A stored bar without a second session holds 0 there: no open, no low.
  if (e.BarOpen2[j] == 0) e.BarOpen2[j] = p;
  e.BarHigh2[j] = MergeHigh(e.BarHigh2[j], p);
  e.BarLow2[j] = MergeLow(e.BarLow2[j], p);
  e.CalcHeikinAshi(j, true);
  e.BarTime[j] = e.LastTime;
  e.BarVolume[j] += static_cast<double>(e.TickVolume);
  e.BarCumVolume[j] += static_cast<double>(e.TickVolume);
  e.BarVWap[j] = p;
  if (e.BarCount > 1)
    e.BarVSI[j] = e.CalcVSIStep(static_cast<double>(e.TickVolume), e.BarVSI[j - 1], e.BarLow[j - 1], e.BarHigh[j - 1], p);
  e.CalcolaBollingerBar();
  e.CheckOverShootingBar();
  RunStep(e, e.SwingProc1);
  RunStep(e, e.SwingProc2);
}

}  // namespace

void TCalcClass::TakeLivePeriodTrade(const TBlockRT& trade, bool weekly) {
  const char* routine = weekly ? "TCalcClass.AddWeeklyLiveTick" : "TCalcClass.AddDailyLiveTick";
  if (!IsUsableTrade(trade)) {
    TraceOnce(TraceOnceKind::BadRecord,
              std::string(routine) + " : trade without a valid price, time or volume skipped");
    return;
  }
  const bool first = PointCount <= 0;
  const Volume levelBefore = LastCumVolume;
  const std::int64_t dayBefore = periodTradeDay_;
  if (!TakeBarTrade(trade)) return;
  // The trading day the step judged the trade's, else that of its time (a row of an earlier
  // version): a session across midnight opens its day the evening before or ends it the
  // morning after. A bar's day is its newest trade's, as its time is.
  const std::int64_t day = RecordDayOf(trade);
  periodTradeDay_ = day;
  KeepBarRoom();
  if (first) BarVolumeBase = 0;  // the first trade brings the whole day so far
  TickVolume = first ? LastCumVolume - BarVolumeBase : LastCumVolume - PrevCumVolume;
  if (!first && trade.RiseFrom >= 0 && trade.Start) {
    // The day's or the start's first trade, taken whole: the day's volume the chart has not
    // counted joins the bar (all of it on a later day).
    TickVolume = day > dayBefore ? LastCumVolume : LastCumVolume - std::min(levelBefore, PrevCumVolume);
  }

  const std::int32_t j = BarCount - 1;
  // The weekly chart's running week may be a stored bar: the trade joins it.
  if (weekly && j >= 0 && WeekOfDay(day) == WeekOfDay(periodBarDay_)) {
    ExtendLiveBar(*this, j);
    periodBarDay_ = day;
    return;
  }
  // The first live trade opens a bar of its own, whatever the day of the stored bars (the
  // weekly chart's, one of a later week); so does a trade when a reload brought no bar.
  if (BarCount <= 0 || (weekly ? first : TickBarCount <= 0)) {
    OpenLiveBar(*this);
    periodBarDay_ = day;
    RunStep(*this, MMProc);
    CalcolaBollingerBar();
    return;
  }
  const bool later = weekly ? WeekOfDay(day) > WeekOfDay(periodBarDay_) : day > periodBarDay_;
  if (later) {
    const std::int32_t i = OpenLiveBar(*this);
    periodBarDay_ = day;
    CalcHeikinAshi(i - 1, false);
    BarVSI[i] = CalcVSIStep(std::trunc(BarVolume[i]), BarVSI[i - 1], BarLow[i - 1], BarHigh[i - 1], LastPrice);
    RunStep(*this, MMProc);
    CalcolaBollingerBar();
    RunStep(*this, SwingProc1);
    RunStep(*this, SwingProc2);
    return;
  }
  ExtendLiveBar(*this, j);
  periodBarDay_ = day;
}

}  // namespace qv
