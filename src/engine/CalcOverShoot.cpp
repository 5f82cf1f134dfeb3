// The overshoot distribution of the IST_OVERSHOOTING chart: day by day, each stored
// trade's distance from the weighted moving average of that day's constant-volume bars.

#include <cmath>

#include "CalcBarSteps.h"
#include "EngineDates.h"
#include "EngineLimits.h"
#include "TCalcClass.h"
#include "TradeVerdict.h"

namespace qv {

namespace {

using calcbars::ResizeAll;

// Points the first day makes room for.
constexpr std::size_t kFirstDayPoints = 1 << 18;

// The point arrays the overshoot distribution grows.
template <class F>
void ForOverShootPointArrays(TCalcClass& e, F&& fn) {
  fn(e.PointIndex);
  fn(e.PointPrice);
  fn(e.ArTotVolume);
  fn(e.PointTime);
  fn(e.PointMM);
}

// The overshoot chart's bar arrays have TickBarCount elements.
void SizeOverShootBars(TCalcClass& e) {
  ResizeAll(e.TickBarCount, e.BarOpen, e.BarHigh, e.BarLow, e.BarClose, e.BarTime);
}

// The points and bars of the previous day go, and so do its falls and skipped jumps: each
// day's bars count from that day's own first trade, so that a day gives the same
// distribution in a load of many days as loaded alone.
void StartDay(TCalcClass& e, DateTime day) {
  e.OverShootDay = day;
  e.OverShootDayIndex += 1;
  e.VolumeDropTotal = 0;
  e.VolumeSkipTotal = 0;
  e.TickBarCount = 0;
  SizeOverShootBars(e);
  e.PointCount = 0;
  ForOverShootPointArrays(e, [](auto& a) { a.clear(); });
}

}  // namespace

// The session's times are converted once, and again whenever they change. Where a session
// crosses midnight they are places in the trading day (an evening start before its midnight),
// and so is the trade's time.
bool TCalcClass::InSession(DateTime time, std::int64_t day) {
  const std::array<DateTime, 4> sessions{OraOpen1, OraClose1, OraOpen2, OraClose2};
  if (!(sessionMs_.Start == SessionStart && sessionMs_.End == SessionEnd && sessionMs_.Sessions == sessions)) {
    sessionMs_.Start = SessionStart;
    sessionMs_.End = SessionEnd;
    sessionMs_.Sessions = sessions;
    sessionMs_.StartMs = calcdate::MarkPositionMs(Sessions(), SessionStart, false);
    sessionMs_.EndMs = calcdate::MarkPositionMs(Sessions(), SessionEnd, true);
  }
  const std::int64_t at = calcdate::DayPositionMs(Sessions(), time, day);
  return at >= sessionMs_.StartMs && at <= sessionMs_.EndMs;
}

void TCalcClass::AddOverShootTick(const TBlockRT& row) {
  if (!IsUsableTrade(row)) {
    TraceOnce(TraceOnceKind::BadRecord,
              "TCalcClass.AddOverShootTick : trade without a valid price, time or volume skipped");
    return;
  }
  // Days are the instrument's trading days. A trade before the open or after the close opens
  // nothing.
  const std::int64_t tradeDay = RecordDayOf(row);
  if (!InSession(row.Time, tradeDay)) return;
  const auto day = static_cast<DateTime>(tradeDay);
  // The first trade starts a day whatever its date (a bare time has date 0).
  if (OverShootDayIndex < 0 || day != OverShootDay) StartDay(*this, day);

  if (PointCount == 0) {
    OverShootDays.resize(static_cast<std::size_t>(OverShootDayIndex) + 1);
    TOverShootArray& item = OverShootDays[OverShootDayIndex];
    item = TOverShootArray{};
    item.Day = OverShootDay;
    // A day trades about as much as the one before. Room the day does not use is address
    // space only: its pages are never touched.
    const std::size_t expected =
        OverShootDayIndex > 0 ? OverShootDays[OverShootDayIndex - 1].Values.size() : kFirstDayPoints;
    for (auto* a : {&item.Times, &item.Volumes, &item.Values}) a->reserve(expected);
    ForOverShootPointArrays(*this, [expected](auto& a) { a.reserve(expected); });
    AddOverShootPoint(row);
    return;
  }
  Volume& last = ArTotVolume[PointCount - 1];
  // The move to where the record's rise starts is no trade: the day's bars count on.
  const TRecordRise step = RiseOf(row, last);
  if (step.Moved != 0)
    AddToVolumeTotal(step.Moved < 0 ? VolumeDropTotal : VolumeSkipTotal, step.Moved < 0 ? -step.Moved : step.Moved);
  last += step.Moved;
  const Volume d = step.Rise;
  if (d < 0) {
    AddToVolumeTotal(VolumeDropTotal, -d);
    last = row.CumVolume;
    return;
  }
  const bool block = !(d < BlockTrade || row.InBand != 0);
  if (!block && !OpensTooManyBars(row.CumVolume, "AddOverShootTick")) {
    AddOverShootPoint(row);
    return;
  }
  AddToVolumeTotal(VolumeSkipTotal, d);
  last = row.CumVolume;
}

void TCalcClass::AddOverShootPoint(const TBlockRT& row) {
  const std::int32_t i = PointCount;
  PointCount += 1;
  // Each array normally holds the day's earlier points; the new point is appended.
  const auto n = static_cast<std::size_t>(i);
  if (PointIndex.size() != n || PointPrice.size() != n || ArTotVolume.size() != n || PointTime.size() != n ||
      PointMM.size() != n)
    ResizeAll(i, PointIndex, PointPrice, ArTotVolume, PointTime, PointMM);
  PointIndex.push_back(static_cast<double>(PointCount));
  PointPrice.push_back(row.Last);
  ArTotVolume.push_back(row.CumVolume);
  PointTime.push_back(row.Time);
  PointMM.push_back(0.0);
  if (OverShootDayIndex >= 0 && OverShootDayIndex < static_cast<std::int32_t>(OverShootDays.size())) {
    TOverShootArray& item = OverShootDays[OverShootDayIndex];
    if (item.Times.size() != n || item.Volumes.size() != n || item.Values.size() != n)
      ResizeAll(i, item.Times, item.Volumes, item.Values);
    item.Times.push_back(0.0);
    item.Volumes.push_back(0.0);
    item.Values.push_back(0.0);
  }
  LastPrice = row.Last;
  LastTime = row.Time;
  if (i == 0) {
    // The day's volume already inside the open bar, without the prints held before it.
    const Volume level = row.CumVolume - VolumeSkipTotal;
    BarVolumeBase = BarSize > 0 ? level / BarSize * BarSize : 0;
    TickVolume = level - BarVolumeBase;
  } else {
    TickVolume = ArTotVolume[i] - ArTotVolume[i - 1];
  }
  OverShootTickVolume = static_cast<double>(TickVolume);
  if (BarSize <= 0) {
    TraceOnce(TraceOnceKind::BarSize, "TCalcClass.AddOverShootPoint : BarSize 0, no constant-volume bars");
    return;
  }
  CalcOverShootBars();
}

void TCalcClass::CalcOverShootBars() {
  const std::int32_t i = PointCount - 1;
  if (i < 0 || BarSize <= 0) return;
  const std::int32_t a = TickBarCount;
  if (a == 0) {
    closeMean_.Reset();  // the day's bars start afresh
    TickBarCount = 1;
    SizeOverShootBars(*this);
    calcbars::OpenBar(*this, 0);
    NewBarCount = 1;
    PointMM[i] = LastPrice;
    StoreOverShootValue();
    return;
  }

  BarClosed = false;
  const Volume boundary = calcbars::OpenBarBoundary(*this);
  if (boundary < ArTotVolume[i]) {
    BarClosed = true;
    const Volume part = boundary - (ArTotVolume[i] - TickVolume);  // completes the open bar
    const auto count = static_cast<std::int32_t>(calcbars::NewBarsFor(TickVolume - part, BarSize));  // bounded
    if (part != 0) calcbars::ExtendBar(*this, a - 1);
    for (std::int32_t c = 0; c < count; ++c) {
      const std::int32_t b = TickBarCount;
      TickBarCount += 1;
      SizeOverShootBars(*this);
      calcbars::OpenBar(*this, b);
      // Only the custom average fits the point arrays this chart grows.
      CalcolaMM_Custom();
    }
    NewBarCount = count;
    return;
  }
  calcbars::ExtendBar(*this, a - 1);
  BarTime[a - 1] = LastTime;
  PointMM[i] = i > 0 ? PointMM[i - 1] : LastPrice;
  StoreOverShootValue();
}

void TCalcClass::StoreOverShootValue() {
  if (OverShootDayIndex < 0 || OverShootDayIndex >= static_cast<std::int32_t>(OverShootDays.size())) return;
  TOverShootArray& item = OverShootDays[OverShootDayIndex];
  const std::int32_t i = PointCount - 1;
  const auto has = [i](const auto& a) { return i < static_cast<std::int32_t>(a.size()); };
  if (i < 0 || !has(item.Values) || !has(PointPrice) || !has(PointMM) || !has(PointTime)) return;
  const double value = PointPrice[i] - PointMM[i];
  item.Values[i] = value;
  if (value > item.MaxValue) item.MaxValue = value;
  if (value < item.MinValue) item.MinValue = value;
  item.Volumes[i] = OverShootTickVolume;
  item.Times[i] = PointTime[i];
}

}  // namespace qv
