// The volume trend: today's live volume against the share of the day's volume that past
// days had traded by the same time of their trading day, projected to a day total; the
// synoptic runs it for every instrument of a list.

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include "EngineDates.h"
#include "EngineLimits.h"
#include "TCalcClass.h"

namespace qv {

namespace {

using calcdate::MSecsPerDay;
using calcdate::ToMs;

// One stored bar: its number within its trading day (the bars carry no day: their times and
// the instrument's sessions tell it); a bar of a new day closes the previous day.
void AddTrendBar(TVolumeTendenziale& t, std::int32_t& count, Volume barSize, DateTime time,
                 const TRecSymbol& sessions) {
  count += 1;
  std::int32_t number = 1;
  if (!t.BarTimes.empty()) {
    const DateTime prev = t.BarTimes.back();
    if (calcdate::TradingDayOf(sessions, time) == calcdate::TradingDayOf(sessions, prev)) {
      number = t.BarNumbers.back() + 1;
      if (ToMs(time) < ToMs(prev)) t.BarTimesOrdered = false;
    } else {
      t.DayEnds.push_back(static_cast<std::int32_t>(t.BarTimes.size()) - 1);
    }
  }
  t.BarTimes.push_back(time);
  t.BarNumbers.push_back(number);
  t.DayVolumes.push_back(static_cast<double>(number) * static_cast<double>(barSize));
}

// barSize x a / d truncated, the product in 64 bits; false when it does not fit.
bool ShareOfBar(Volume barSize, std::int64_t a, std::int64_t d, double& share) {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(barSize, a, &product)) return false;
  share = std::trunc(static_cast<double>(product) / static_cast<double>(d));
  return true;
}

// The first bar j of s + 1 .. e with BarTimes[j - 1] <= tMs < BarTimes[j], or -1.
std::int32_t BarInProgress(const TVolumeTendenziale& t, std::int32_t s, std::int32_t e, std::int64_t tMs) {
  if (t.BarTimesOrdered) {
    const auto first = t.BarTimes.begin() + s + 1;
    const auto end = t.BarTimes.begin() + e + 1;
    const auto it = std::upper_bound(first, end, tMs, [](std::int64_t ms, DateTime bar) { return ms < ToMs(bar); });
    return it == end ? -1 : static_cast<std::int32_t>(it - t.BarTimes.begin());
  }
  for (std::int32_t j = s + 1; j <= e; ++j)
    if (ToMs(t.BarTimes[j - 1]) <= tMs && tMs < ToMs(t.BarTimes[j])) return j;
  return -1;
}

// Volume of the completed day of bars s .. e by the same place in its trading day, atMs
// (the time of day where no session crosses midnight); false when the day does not count.
bool VolumeByTimeOfDay(const TVolumeTendenziale& t, Volume barSize, std::int32_t s, std::int32_t e,
                       std::int64_t atMs, const TRecSymbol& sessions, double& volume) {
  const std::int64_t firstMs = ToMs(t.BarTimes[s]);
  const std::int64_t tMs = calcdate::TradingDayOf(sessions, t.BarTimes[s]) * MSecsPerDay + atMs;
  double share = 0;
  if (firstMs >= tMs) {
    // The day's first bar completed at or after that time: the part of it traded by then,
    // its span taken from the next bar; the day counts while that time lies no more than
    // 110 % of the span before the bar.
    if (s + 1 >= static_cast<std::int32_t>(t.BarTimes.size())) return false;
    const std::int64_t a = calcdate::SecondsBetweenMs(tMs, firstMs);
    const std::int64_t d = calcdate::SecondsBetween(t.BarTimes[s], t.BarTimes[s + 1]);
    if (d == 0 || a > d + (10 * d) / 100 || !ShareOfBar(barSize, a, d, share)) return false;
    // Up to 10 % of a bar's span before the bar the share passes the whole bar: no volume
    // yet, never a negative one.
    volume = std::max(0.0, static_cast<double>(barSize) - share);
    return true;
  }
  const std::int32_t j = BarInProgress(t, s, e, tMs);
  if (j < 0) return false;  // the day's last bar completed before that time
  const std::int64_t a = calcdate::SecondsBetweenMs(ToMs(t.BarTimes[j - 1]), tMs);
  const std::int64_t d = calcdate::SecondsBetween(t.BarTimes[j - 1], t.BarTimes[j]);
  // Bars completed within one second leave the bar in progress without a share.
  if (d != 0 && !ShareOfBar(barSize, a, d, share)) return false;
  volume = static_cast<double>(j - s) * static_cast<double>(barSize) + share;
  return true;
}

// Ratios of the qualifying past days, sorted; false when fewer than three.
bool CollectRatios(TVolumeTendenziale& t, Volume barSize, std::int64_t atMs, const TRecSymbol& sessions) {
  std::int32_t s = 0;
  for (const std::int32_t e : t.DayEnds) {
    const std::int32_t first = s;
    s = e + 1;
    // Day ends come from AddTrendBar in order; anything else is a broken state.
    if (first > e || e >= static_cast<std::int32_t>(t.BarTimes.size()))
      throw std::out_of_range("day end " + std::to_string(e) + " outside the bars");
    const double total = static_cast<double>(e - first + 1) * static_cast<double>(barSize);
    double volume = 0;
    if (!(total > 0) || !VolumeByTimeOfDay(t, barSize, first, e, atMs, sessions, volume)) continue;
    t.VolAtTime.push_back(volume);
    t.DayTotals.push_back(total);
    t.Ratios.push_back(volume * 100 / total);
  }
  std::sort(t.Ratios.begin(), t.Ratios.end());
  return t.Ratios.size() > 2;
}

void TrimmedMeanAndDeviation(TVolumeTendenziale& t) {
  const std::size_t n = t.Ratios.size();
  const std::size_t cut = n >= 8 ? 2 : 0;
  t.TrimmedRatios.assign(t.Ratios.begin() + static_cast<std::ptrdiff_t>(cut),
                         t.Ratios.end() - static_cast<std::ptrdiff_t>(cut));
  const auto m = static_cast<double>(t.TrimmedRatios.size());
  double sum = 0;
  for (double r : t.TrimmedRatios) sum += r;
  t.MeanRatio = sum / m;
  double squares = 0;
  for (double r : t.TrimmedRatios) squares += (r - t.MeanRatio) * (r - t.MeanRatio);
  t.RatioDev = std::sqrt(squares / (m - 1));
}

// The qualifying days above and below the live volume by the same time of day.
void Rank(TVolumeTendenziale& t, double live) {
  t.AboveCount = t.BelowCount = 0;
  t.AboveVolume = t.AboveTotal = t.BelowVolume = t.BelowTotal = 0;
  for (std::size_t i = 0; i < t.VolAtTime.size(); ++i) {
    if (t.VolAtTime[i] > live) {
      t.AboveCount += 1;
      t.AboveVolume += t.VolAtTime[i];
      t.AboveTotal += t.DayTotals[i];
    } else if (t.VolAtTime[i] < live) {
      t.BelowCount += 1;
      t.BelowVolume += t.VolAtTime[i];
      t.BelowTotal += t.DayTotals[i];
    }
  }
  const auto mean = [](double sum, std::int32_t count) { return count > 0 ? sum / count : 0.0; };
  t.AboveVolume = mean(t.AboveVolume, t.AboveCount);
  t.AboveTotal = mean(t.AboveTotal, t.AboveCount);
  t.BelowVolume = mean(t.BelowVolume, t.BelowCount);
  t.BelowTotal = mean(t.BelowTotal, t.BelowCount);
}

// One trend point from the live values, or none (no live trade yet, two or fewer
// qualifying days, a share of 0 or less to divide by).
void ComputeTrendPoint(TVolumeTendenziale& t, Volume barSize, const TRecSymbol& sessions) {
  t.VolAtTime.clear();
  t.DayTotals.clear();
  t.Ratios.clear();
  // The live values change under a running computation; it works on one copy.
  const double live = t.LiveCumVolume;
  const DateTime liveTime = t.LiveTime;
  const double livePrice = t.LivePrice;
  if (liveTime == 0 || live == 0) return;
  // Past days are read at the live trade's place in its own trading day.
  const std::int64_t atMs =
      calcdate::DayPositionMs(sessions, liveTime, calcdate::TradingDayOf(sessions, liveTime));
  if (!CollectRatios(t, barSize, atMs, sessions)) return;
  TrimmedMeanAndDeviation(t);
  const double low = t.MeanRatio - t.RatioDev / 2;
  const double high = t.MeanRatio + t.RatioDev / 2;
  // A share of the day of 0 or less projects no day volume (a skewed set of ratios puts the
  // upper band's share below 0).
  if (!(low > 0) || !(t.MeanRatio > 0) || !(high > 0)) return;
  const double up = live * 100 / low, middle = live * 100 / t.MeanRatio, down = live * 100 / high;
  if (!std::isfinite(up) || !std::isfinite(middle) || !std::isfinite(down)) return;
  t.PointCount += 1;
  t.PointTimes.push_back(liveTime);
  t.PointUp.push_back(up);
  t.PointMiddle.push_back(middle);
  t.PointDown.push_back(down);
  t.PointPrices.push_back(livePrice);
  Rank(t, live);
}

bool ValidBarRow(TCalcClass& e, const TBlockRT& row, const char* routine) {
  if (IsMarketTime(row.Time)) return true;
  e.TraceOnce(TCalcClass::TraceOnceKind::BadRecord,
              std::string("TCalcClass.") + routine + " : bar without a valid time skipped");
  return false;
}

// The day's volume of a live trade is the one the step that judged it concluded: the source
// step's, without the rises it refused and with a first trade taken whole.
void TakeLiveTick(TCalcClass& e, TVolumeTendenziale& t, const TBlockRT& row, const char* routine) {
  if (!IsUsableTrade(row)) {
    e.TraceOnce(TCalcClass::TraceOnceKind::BadRecord,
                std::string("TCalcClass.") + routine + " : trade without a valid price, time or volume skipped");
    return;
  }
  t.LiveCumVolume = static_cast<double>(row.CumVolume);
  t.LiveTime = row.Time;
  t.LivePrice = row.Last;
}

}  // namespace

void TCalcClass::AddTendenzialeRow(const TBlockRT& row) {
  if (!ValidBarRow(*this, row, "AddTendenzialeRow")) return;
  AddTrendBar(Tendenziale, BarCount, BarSize, row.Time, Sessions());
  // The trend chart's replay builds bars from trades on the same count.
  SizeChartBars();
}

void TCalcClass::AddTendenzialeLiveTick(const TBlockRT& row) {
  TakeLiveTick(*this, Tendenziale, row, "AddTendenzialeLiveTick");
}

void TCalcClass::CalcolaVolumeTendenziale() { ComputeTrendPoint(Tendenziale, BarSize, Sessions()); }

void TCalcClass::SetSinSymbolList(const std::vector<TSinSymbol>& symbols) {
  std::vector<std::string> codes;
  codes.reserve(symbols.size());
  for (const TSinSymbol& s : symbols) codes.push_back(s.Code);
  SinTendenziale.SetSymbols(std::move(codes));
  SinTendenziale.Entries.resize(symbols.size());
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    TVolumeTendenziale& t = SinTendenziale.Entries[i];
    if (symbols[i].BarSize) t.BarSize = MasterVolume(*symbols[i].BarSize);
    t.Sessions.OraOpen1 = symbols[i].OraOpen1;
    t.Sessions.OraClose1 = symbols[i].OraClose1;
    t.Sessions.OraOpen2 = symbols[i].OraOpen2;
    t.Sessions.OraClose2 = symbols[i].OraClose2;
  }
}

void TCalcClass::AddSinTendenzialeRow(const TBlockRT& row) {
  const std::int32_t i = SinTendenziale.Find(row.CodDB);
  if (i < 0 || !ValidBarRow(*this, row, "AddSinTendenzialeRow")) return;
  TVolumeTendenziale& t = SinTendenziale.Entries[i];
  AddTrendBar(t, t.BarCount, t.BarSize, row.Time, t.Sessions);
}

void TCalcClass::AddSinTendenzialeLiveTick(const TBlockRT& row) {
  const std::int32_t i = SinTendenziale.Find(row.CodDB);
  if (i < 0) return;
  TakeLiveTick(*this, SinTendenziale.Entries[i], row, "AddSinTendenzialeLiveTick");
}

void TCalcClass::CalcolaSinVolumeTendenziale() {
  try {
    for (TVolumeTendenziale& t : SinTendenziale.Entries) ComputeTrendPoint(t, t.BarSize, t.Sessions);
  } catch (const std::exception& e) {
    Trace(std::string("GenMath -- Procedure : CalcolaSinVolumeTendenziale -- ") + e.what());
    if (services_.Status) services_.Status->ShowStatusMessage(0, std::string("CalcolaSinVolumeTendenziale ") + e.what());
  }
}

}  // namespace qv
