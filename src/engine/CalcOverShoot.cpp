// The overshoot distribution of the IST_OVERSHOOTING chart: day by day, each stored
// trade's distance from the weighted moving average of that day's constant-volume bars.

#include <cmath>

#include "CalcBarSteps.h"
#include "EngineDates.h"
#include "TCalcClass.h"

namespace qv {

namespace {

using calcbars::ResizeAll;

bool InSession(const TCalcClass& e, DateTime t) {
  const std::int64_t tod = calcdate::TimeOfDayMs(t);
  return tod >= calcdate::TimeOfDayMs(e.SessionStart) && tod <= calcdate::TimeOfDayMs(e.SessionEnd);
}

// The overshoot chart's bar arrays have TickBarCount elements.
void SizeOverShootBars(TCalcClass& e) {
  ResizeAll(e.TickBarCount, e.BarOpen, e.BarHigh, e.BarLow, e.BarClose, e.BarTime);
}

// The points and bars of the previous day go; the cumulative-volume corrections stay, as
// they shift the bar boundaries of the whole load.
void StartDay(TCalcClass& e, DateTime day) {
  e.OverShootDay = day;
  e.OverShootDayIndex += 1;
  e.TickBarCount = 0;
  SizeOverShootBars(e);
  e.PointCount = 0;
  ResizeAll(0, e.PointIndex, e.PointPrice, e.ArTotVolume, e.PointTime, e.PointMM);
}

}  // namespace

void TCalcClass::AddOverShootTick(const TBlockRT& row) {
  if (!std::isfinite(row.Time) || !std::isfinite(row.Last)) {
    TraceOnce(TraceOnceKind::BadRecord, "TCalcClass.AddOverShootTick : trade without a valid price or time skipped");
    return;
  }
  if (!InSession(*this, row.Time)) return;
  const auto day = static_cast<DateTime>(calcdate::DayNumber(row.Time));
  if (day != OverShootDay) StartDay(*this, day);

  if (PointCount == 0) {
    OverShootDays.resize(static_cast<std::size_t>(OverShootDayIndex) + 1);
    TOverShootArray& item = OverShootDays[OverShootDayIndex];
    item = TOverShootArray{};
    item.Day = OverShootDay;
    AddOverShootPoint(row);
    return;
  }
  Volume& last = ArTotVolume[PointCount - 1];
  if (row.CumVolume < last) {
    VolumeDropTotal += last - row.CumVolume;
    last = row.CumVolume;
  } else if (row.CumVolume - last < BlockTrade || row.InBand != 0) {
    AddOverShootPoint(row);
  } else {
    VolumeSkipTotal += row.CumVolume - last;
    last = row.CumVolume;
  }
}

void TCalcClass::AddOverShootPoint(const TBlockRT& row) {
  PointCount += 1;
  const std::int32_t i = PointCount - 1;
  ResizeAll(PointCount, PointIndex, PointPrice, ArTotVolume, PointTime, PointMM);
  if (OverShootDayIndex >= 0 && OverShootDayIndex < static_cast<std::int32_t>(OverShootDays.size())) {
    TOverShootArray& item = OverShootDays[OverShootDayIndex];
    ResizeAll(PointCount, item.Times, item.Volumes, item.Values);
  }
  PointIndex[i] = PointCount;
  ArTotVolume[i] = row.CumVolume;
  PointPrice[i] = row.Last;
  PointTime[i] = row.Time;
  LastPrice = row.Last;
  LastTime = row.Time;
  if (i == 0) {
    // The day's volume already inside the open bar.
    BarVolumeBase = BarSize > 0 ? row.CumVolume / BarSize * BarSize : 0;
    TickVolume = row.CumVolume - BarVolumeBase;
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
    const std::int32_t count = calcbars::NewBarsFor(TickVolume - part, BarSize);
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
