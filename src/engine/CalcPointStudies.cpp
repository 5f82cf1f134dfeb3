// Per-point volume studies (acceleration, 10-second and 30-minute volume, book pressure)
// and the line chart's time histograms.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "EngineDates.h"
#include "EngineLimits.h"
#include "TCalcClass.h"

namespace qv {

namespace {

constexpr std::int64_t AccThrottleMs = 500;
constexpr std::int64_t Vol10StopSeconds = 11;
constexpr std::int64_t Window30Seconds = 1800;

// Colour of a study by the move of the price: yellow for the first two points, green
// up, red down, unchanged keeps the previous colour.
TColor MoveColour(const std::vector<double>& price, const std::vector<TColor>& colour, std::int32_t k) {
  if (k <= 1) return clYellow;
  if (price[k] > price[k - 1]) return clLime;
  if (price[k] < price[k - 1]) return clRed;
  return colour[k - 1];
}

}  // namespace

bool TCalcClass::PointCounts(std::int32_t i) const {
  const Volume v = StudyV(i);
  return v >= 0 && v <= BlockTrade;
}

void TCalcClass::CalcAccelerazione() {
  const std::int32_t k = PointCount - 1;
  AccPointCount = 0;
  const DateTime now = Now();
  // Without a clock the wall time cannot be measured: every point is computed in full.
  const bool throttled = !PointFromHistory && Services().Clock != nullptr &&
                         std::llabs(calcdate::ToMs(now) - calcdate::ToMs(LastAccTime)) < AccThrottleMs;
  const bool windowed = UpdateAccWindow(k);
  if (throttled) {
    // Within 500 ms of the last full computation a live point repeats the values.
    if (k > 0) {
      PointAccelerazione[k] = PointAccelerazione[k - 1];
      PointSommaVol10[k] = PointSommaVol10[k - 1];
    }
  } else if (windowed) {
    // The same sums from the running window totals: with whole seconds
    // s(i) = (t(k) - t(i)) div 1000, sum (1 - s(i) x rate) v(i) = V - rate x sum s(i) v(i).
    const TAccWindow& w = accWindow_;
    AccPointCount = (k - w.Start + 1) + (w.Start >= 2 ? 1 : 0);
    const std::int64_t tk = w.NewestMs - w.BaseMs;
    // Counted volume of the window points whose millisecond within the second is above t(k)'s.
    const WideVolume later = w.V - w.UpToMs(static_cast<std::int32_t>(tk % 1000));
    const WideVolume secondsTimesVolume = (tk / 1000) * w.V - w.A - later;
    PointAccelerazione[k] = static_cast<double>(w.V) - static_cast<double>(secondsTimesVolume) * PressDecayRate;
    PointSommaVol10[k] = static_cast<double>(w.V10);
    LastAccTime = now;
  } else {
    double sum = 0;
    for (std::int32_t i = k; i >= 1; --i) {
      ++accWindowSteps_;
      AccPointCount += 1;
      const std::int64_t s = calcdate::ElapsedSeconds(LastTime, PointTime[i]);
      if (s > SecIndVolumi) break;
      if (PointCounts(i)) sum += (1 - static_cast<double>(s) * PressDecayRate) * static_cast<double>(StudyV(i));
    }
    PointAccelerazione[k] = sum;

    double w = 0;
    for (std::int32_t i = k; i >= 1; --i) {
      ++accWindowSteps_;
      if (calcdate::ElapsedSeconds(LastTime, PointTime[i]) >= Vol10StopSeconds) break;
      if (PointCounts(i)) w += static_cast<double>(StudyV(i));
    }
    PointSommaVol10[k] = w;
    LastAccTime = now;
  }
  AlarmAcc = PointAccelerazione[k];
  AlarmAcc10 = PointSommaVol10[k];
  PointAccColour[k] = MoveColour(PointPrice, PointAccColour, k);
  PointSommaVol10Colour[k] = MoveColour(PointPrice, PointSommaVol10Colour, k);
}

namespace {

// Whole milliseconds of a time that lies on a millisecond, as stored times do; -1 for
// any other time (the window sums then stand aside).
std::int64_t ExactMs(DateTime t) {
  if (!(t >= 0 && IsMarketTime(t))) return -1;
  const double x = t * static_cast<double>(calcdate::MSecsPerDay);
  const std::int64_t ms = calcdate::RoundHalfAway(x);
  return std::fabs(x - static_cast<double>(ms)) <= 0.01 ? ms : -1;
}

}  // namespace

std::int64_t TCalcClass::DayOf(std::int64_t ms, DateTime t) {
  Sessions();  // the chart window may have set other session times
  if (crossesMidnight_) return TradingDay(sessions_, t);
  return ms >= 0 ? calcdate::DayOfMs(ms) : calcdate::DayNumber(t);
}

void TCalcClass::ConvertLastTime() {
  lastTimeKey_ = LastTime;
  lastTimeExactMs_ = ExactMs(LastTime);
}

bool TCalcClass::RebuildAccWindow(std::int32_t k, std::int64_t tk) {
  constexpr std::int64_t day = calcdate::MSecsPerDay;
  TAccWindow& w = accWindow_;
  w.Clear();
  w.SecIndVolumi = SecIndVolumi;
  w.BlockTrade = BlockTrade;
  w.BaseMs = tk - tk % day - day;
  w.Newest = k;
  w.NewestTime = PointTime[k];
  w.NewestMs = tk;
  w.NewestV = StudyV(k);
  w.NewestCounted = PointCounts(k);
  w.Start = w.Start10 = k;
  w.StartMs = w.Start10Ms = tk;
  bool accOpen = true, tenOpen = true;
  std::int64_t next = tk;     // time of the point visited before, as stored
  std::int64_t nextReal = tk; // ... and as it is
  std::int64_t shift = 0;     // whole days the points from the gap back are moved forward
  accBlockedAt_ = -1;
  for (std::int32_t i = k; i >= 1 && (accOpen || tenOpen); --i) {
    ++accWindowSteps_;
    const std::int64_t real = i == k ? tk : ExactMs(PointTime[i]);
    std::int64_t ti = real + shift;
    // The walk measures a point a day or more back by its time of day. Where it stops
    // there, the point closes the windows as any point past them; where it goes on, the
    // points from there back stand that many whole days later, as the walk sees them:
    // one gap of whole days, each side of it in order.
    bool dayBack = real >= 0 && tk - ti >= day;
    if (dayBack && shift == 0 && !WalkStopsAtDayBack(i, tk, ti, accOpen, tenOpen)) {
      shift = (tk - real) / day * day;
      ti = real + shift;
      w.GapAt = i + 1;
      dayBack = false;
    }
    // Out of order, off the millisecond, or a day back once more where the walk does not
    // stop as the sums do: only the walk is exact.
    if (real < 0 || real > nextReal || (dayBack && !WalkStopsAtDayBack(i, tk, ti, accOpen, tenOpen))) {
      accBlockedAt_ = i;
      accBlockedNextMs_ = next;
      accBlockedNewestMs_ = tk;
      accBlockedDayBack_ = dayBack && real >= 0 && real <= nextReal;
      return false;
    }
    pointMs_[static_cast<std::size_t>(i)] = ti;
    next = ti;
    nextReal = real;
    const std::int64_t sec = (tk - ti) / 1000;
    const bool counted = PointCounts(i);
    const Volume v = StudyV(i);
    if (accOpen && sec > SecIndVolumi) {
      accOpen = false;
      w.StopMs = ti;
    }
    if (tenOpen && sec >= Vol10StopSeconds) {
      tenOpen = false;
      w.Stop10Ms = ti;
    }
    if (accOpen) {
      w.Start = i;
      w.StartMs = ti;
      if (counted) {
        w.V += v;
        w.A += static_cast<WideVolume>((ti - w.BaseMs) / 1000) * v;
        w.AddByMs(static_cast<std::int32_t>(ti % 1000), v);
      }
    }
    if (tenOpen) {
      w.Start10 = i;
      w.Start10Ms = ti;
      if (counted) w.V10 += v;
    }
  }
  return true;
}

bool TCalcClass::UpdateAccWindow(std::int32_t k) {
  TAccWindow& w = accWindow_;
  // The newest point's time is LastTime, already converted.
  const std::int64_t tk =
      k >= 1 && SecIndVolumi >= 0 ? (PointTime[k] == LastTime ? LastTimeExactMs() : ExactMs(PointTime[k])) : -1;
  if (tk < 0) {
    w.Valid = false;
    return false;
  }
  if (pointMs_.size() <= static_cast<std::size_t>(k)) {
    // Room for every point kept at once, filled a block at a time: the first point of a
    // load does not clear the times of a whole capacity in one go.
    constexpr std::size_t Block = 4096;
    const std::size_t room = static_cast<std::size_t>(Capacity) + 1;
    if (pointMs_.capacity() < room) pointMs_.reserve(room);
    pointMs_.resize(std::max(static_cast<std::size_t>(k) + 1, std::min(static_cast<std::size_t>(k) + Block, room)));
  }
  const bool follows = w.Valid && w.Newest == k - 1 && !Shifted && w.SecIndVolumi == SecIndVolumi &&
                       w.BlockTrade == BlockTrade && tk >= w.NewestMs && PointTime[k - 1] == w.NewestTime;
  if (!follows) {
    // Times only fall walking back, so a window still open at the point after the failed
    // one reaches it again (a shift moved the points: the walk is taken again).
    if (accBlockedAt_ >= 1 && accBlockedAt_ < k && !Shifted && tk >= accBlockedNewestMs_) {
      const std::int64_t sec = (tk - accBlockedNextMs_) / 1000;
      const bool accOpen = sec <= SecIndVolumi, tenOpen = sec < Vol10StopSeconds;
      // A point a day or more back fails again unless the walk now stops there, its
      // elapsed time of day having moved on with the newest point.
      if ((accOpen || tenOpen) &&
          !(accBlockedDayBack_ &&
            WalkStopsAtDayBack(accBlockedAt_, tk, ExactMs(PointTime[accBlockedAt_]), accOpen, tenOpen))) {
        w.Valid = false;
        return false;
      }
    }
    w.Valid = RebuildAccWindow(k, tk);
    return w.Valid;
  }
  // The sums are kept in locals and stored once: stores of V and A closely followed by a
  // load of both stall the store forwarding.
  WideVolume sumV = w.V, sumA = w.A, sumV10 = w.V10;
  auto addAcc = [&](std::int64_t ti, Volume v) {
    sumV += v;
    sumA += static_cast<WideVolume>((ti - w.BaseMs) / 1000) * v;
    w.AddByMs(static_cast<std::int32_t>(ti % 1000), v);
  };
  // The previous newest point's volume may have been reset by a fall or a block since.
  const std::int32_t p = k - 1;
  if (p >= 1) {
    const Volume v = StudyV(p);
    const bool counted = PointCounts(p);
    if (counted != w.NewestCounted || (counted && v != w.NewestV)) {
      if (w.NewestCounted) {
        addAcc(w.NewestMs, -w.NewestV);
        sumV10 -= w.NewestV;
      }
      if (counted) {
        addAcc(w.NewestMs, v);
        sumV10 += v;
      }
    }
  }
  w.Newest = k;
  w.NewestTime = PointTime[k];
  w.NewestMs = tk;
  w.NewestV = StudyV(k);
  w.NewestCounted = PointCounts(k);
  pointMs_[static_cast<std::size_t>(k)] = tk;
  if (w.NewestCounted) {
    addAcc(tk, w.NewestV);
    sumV10 += w.NewestV;
  }
  // Drop the points that fell out of each window; every point in them lies on a millisecond.
  // Before a gap the points stand later by whole days, as the walk measures them, so the
  // first point after the gap may leave a window before them: the walk stops there, and
  // the points before the gap leave with it.
  const std::int32_t gap = w.GapAt;
  const auto gapMs = [&] { return pointMs_[static_cast<std::size_t>(gap)]; };
  std::int32_t start = w.Start;
  std::int64_t startMs = w.StartMs;
  while (start < k &&
         ((tk - startMs) / 1000 > SecIndVolumi || (start < gap && (tk - gapMs()) / 1000 > SecIndVolumi))) {
    if (PointCounts(start)) addAcc(startMs, -StudyV(start));
    w.StopMs = startMs;
    ++start;
    startMs = pointMs_[static_cast<std::size_t>(start)];
  }
  w.Start = start;
  w.StartMs = startMs;
  std::int32_t start10 = w.Start10;
  std::int64_t start10Ms = w.Start10Ms;
  while (start10 < k && ((tk - start10Ms) / 1000 >= Vol10StopSeconds ||
                         (start10 < gap && (tk - gapMs()) / 1000 >= Vol10StopSeconds))) {
    if (PointCounts(start10)) sumV10 -= StudyV(start10);
    w.Stop10Ms = start10Ms;
    ++start10;
    start10Ms = pointMs_[static_cast<std::size_t>(start10)];
  }
  w.Start10 = start10;
  w.Start10Ms = start10Ms;
  w.V = sumV;
  w.A = sumA;
  w.V10 = sumV10;
  // The walk ignores whole days: it weighs a window point a day or more back by its time
  // of day, and it stops at the point before each window only where that point's time of
  // day passes the window too.
  const std::int64_t day = calcdate::MSecsPerDay;
  if (tk - startMs >= day || (start < gap && tk - gapMs() >= day) ||
      (w.StopMs >= 0 && tk - w.StopMs >= day && !WalkStopsAtDayBack(start - 1, tk, w.StopMs, true, false)) ||
      (w.Stop10Ms >= 0 && tk - w.Stop10Ms >= day &&
       !WalkStopsAtDayBack(start10 - 1, tk, w.Stop10Ms, false, true))) {
    w.Valid = false;
    return false;
  }
  return true;
}

// The walk back from the newest point (time tk) stops at point i, a day or more back at
// ti, for each window still open there, as the sums do: by the whole elapsed seconds and
// by the elapsed time of day the walk measures.
bool TCalcClass::WalkStopsAtDayBack(std::int32_t i, std::int64_t tk, std::int64_t ti, bool acc, bool ten) const {
  const std::int64_t whole = (tk - ti) / 1000;
  const std::int64_t ofDay = calcdate::ElapsedSeconds(LastTime, PointTime[i]);
  return (!acc || (whole > SecIndVolumi && ofDay > SecIndVolumi)) &&
         (!ten || (whole >= Vol10StopSeconds && ofDay >= Vol10StopSeconds));
}

namespace {

// ExactMs of t, kept with the value it was converted from.
std::int64_t MemoMs(TTimeMs& memo, DateTime t) {
  if (!(memo.Time == t)) {
    memo.Time = t;
    memo.Ms = ExactMs(t);
  }
  return memo.Ms;
}

}  // namespace

void TCalcClass::CalcSomma30Minuti() {
  const std::int32_t k = PointCount - 1;
  if (k == 0) {
    Start30 = 0;
    PointSomma30Minuti[0] = 0;
    return;
  }
  const std::int64_t lastMs = LastTimeExactMs();
  // Elapsed seconds from whole milliseconds when both times lie on one (the difference of
  // the two times then rounds to the difference of their milliseconds).
  auto elapsed = [&](TTimeMs& memo, DateTime t) {
    const std::int64_t ms = MemoMs(memo, t);
    if (lastMs < 0 || ms < 0) return calcdate::ElapsedSeconds(LastTime, t);
    std::int64_t d = lastMs >= ms ? lastMs - ms : ms - lastMs;
    if (d >= calcdate::MSecsPerDay) d %= calcdate::MSecsPerDay;
    return d / 1000;
  };
  // The window starts again with each trading day. Points keep no day of their own: their
  // times tell it.
  const DateTime startTime = PointTime[Start30];
  const std::int64_t startMs = MemoMs(s30Start_, startTime);
  if (DayOf(startMs, startTime) != DayOf(lastMs, LastTime)) {
    Start30 = k;
    PointSomma30Minuti[k] = PointSomma30Minuti[k - 1];
    return;
  }
  if (elapsed(s30Start_, startTime) < Window30Seconds) {
    PointSomma30Minuti[k] = PointSomma30Minuti[k - 1];
    return;
  }
  std::int32_t j = Start30;
  while (j + 1 <= k && elapsed(s30Next_, PointTime[j + 1]) >= Window30Seconds) {
    ++j;
    s30Start_ = s30Next_;
  }
  while (j - 1 >= Start30 && PointTime[j - 1] == PointTime[j]) --j;
  Start30 = j;
  const Volume v = studyCum_[k] - studyCum_[Start30];
  PointSomma30Minuti[k] = v < 0 ? 0.0 : static_cast<double>(v);
}

void TCalcClass::CalcPressBook() {
  const std::int32_t k = PointCount - 1;
  TPressWindow& w = pressWindow_;
  if (PressBook <= 0) {
    w.Valid = false;
    TraceOnce(TraceOnceKind::PressBook, "TCalcClass.CalcPressBook : PressBook 0, no book pressure");
    return;
  }
  // The walk back stops at the newest counted point from which PressBook contracts are
  // reached; that point only moves forward as points arrive, so the window is carried
  // over unless the points or the parameters changed under it.
  const bool follows = w.Valid && k >= 1 && w.Newest == k - 1 && !Shifted && w.PressBook == PressBook &&
                       w.BlockTrade == BlockTrade && studyCum_[k - 1] == w.NewestCum;
  if (follows) {
    const Volume v = StudyV(k);
    if (v >= 0 && v <= BlockTrade) {
      w.Acc += v;
      if (PointSide[k] == 1) w.Buy += v;
    }
    while (w.Acc >= PressBook) {
      const std::int32_t i = ++w.Stop;
      const Volume vi = StudyV(i);
      if (vi < 0 || vi > BlockTrade) continue;
      w.Acc -= vi;
      if (PointSide[i] == 1) w.Buy -= vi;
    }
  } else {
    WalkPressBook(k);
  }
  w.Valid = true;
  w.Newest = k;
  w.NewestCum = studyCum_[k];
  w.PressBook = PressBook;
  w.BlockTrade = BlockTrade;
  Volume buy = w.Buy;
  if (w.Stop >= 1 && PointSide[w.Stop] == 1) buy += PressBook - w.Acc;
  PointPressBook[k] = static_cast<double>(buy) / static_cast<double>(PressBook);
  AlarmPBA = PointPressBook[k];
  // A window that reaches a trade of unknown side (the days read without quotes) would
  // count it as a sell: its share says nothing, and no alarm reads it.
  const bool known = SideKnownFrom >= 0 && unknownSideAt_ < std::max(w.Stop, 1);
  if (!known)
    PressBookKnownFrom = -1;
  else if (PressBookKnownFrom < 0)
    PressBookKnownFrom = k;
  AlarmPBAKnown = known;
}

// The walk from point k back: Stop is the point where PressBook contracts are reached
// (0 when they are not), Acc and Buy the whole contracts after it.
void TCalcClass::WalkPressBook(std::int32_t k) {
  TPressWindow& w = pressWindow_;
  w.Stop = 0;
  w.Acc = 0;
  w.Buy = 0;
  const Volume* cum = studyCum_.data();
  const std::uint8_t* side = PointSide.data();
  Volume newer = k >= 1 ? cum[k] : 0;
  for (std::int32_t i = k; i >= 1; --i) {
    const Volume older = cum[i - 1];
    const Volume v = newer - older;  // StudyV(i)
    newer = older;
    if (v < 0 || v > BlockTrade) continue;
    if (w.Acc + v >= PressBook) {
      w.Stop = i;
      return;
    }
    w.Acc += v;
    if (side[i] == 1) w.Buy += v;
  }
}

void TCalcClass::AddPointToLineHistograms() {
  const double p = LastPrice;
  const double v = static_cast<double>(TickVolume);
  AddToDayHistogram(TodayFirstPoint < 0 ? IstoIeri : IstoOggi, p, v);
  if (istoKind_ == 2 && istoFromPointGrows_) CalcIstoFromPoint(PointCount - 1);
  if (TodayFirstPoint >= 0) {
    // Today up to CloseTime and after it, in the order of the trading day: the hours of an
    // evening opening come before any time of the next day.
    const std::int64_t lastMs = LastTimeExactMs();
    const std::int64_t at = crossesMidnight_ ? calcdate::ToMs(LastTime) - DayOf(lastMs, LastTime) * calcdate::MSecsPerDay
                                             : calcdate::TimeOfDayMs(LastTime);
    if (at <= Memo(closeMark_, CloseTime, [&] { return calcdate::MarkPositionMs(sessions_, CloseTime, true); }))
      AddToSessionHistogram(IstoSessione, p, v, sessionLevel_);
    else
      AddToSessionHistogram(IstoDopoChiusura, p, v, afterCloseLevel_);
  }
}

// The level of p: first from LevelIndex towards p, then over all levels.
std::int32_t TCalcClass::FindDayLevel(const TArrIstOggiIeri& isto, double p) const {
  const std::int32_t n = isto.LevelCount();
  if (LevelIndex >= 0 && LevelIndex < n) {
    if (p >= isto.Prezzi[LevelIndex]) {
      for (std::int32_t j = LevelIndex; j < n; ++j) {
        if (SamePrice(isto.Prezzi[j], p)) return j;
        if (isto.Prezzi[j] > p) break;
      }
    } else {
      for (std::int32_t j = LevelIndex; j >= 0; --j) {
        if (SamePrice(isto.Prezzi[j], p)) return j;
        if (isto.Prezzi[j] < p) break;
      }
    }
  }
  return isto.FindLevelSorted(p);  // the line histograms keep their levels sorted
}

void TCalcClass::AddToDayHistogram(TArrIstOggiIeri& isto, double p, double v) {
  isto.LastPrice = p;
  if (isto.Empty) {
    isto.Prezzi.assign(1, p);
    isto.Volumi.assign(1, v);
    isto.High = isto.Low = isto.OpenPrice = p;
    isto.MaxVolume = isto.MinVolume = v;
    isto.POCIndex = 0;
    isto.Empty = false;
    LevelIndex = -1;
    return;
  }
  if (p > isto.High)
    isto.High = p;
  else if (p < isto.Low)
    isto.Low = p;

  const std::int32_t j = FindDayLevel(isto, p);
  if (j >= 0) {
    isto.Volumi[j] += v;
    isto.LastVolume = isto.Volumi[j];
    LevelIndex = j;
    if (isto.Volumi[j] > isto.MaxVolume) {
      isto.MaxVolume = isto.Volumi[j];
      isto.POCIndex = j;
    } else if (isto.Volumi[j] < isto.MinVolume) {
      isto.MinVolume = isto.Volumi[j];
    }
    return;
  }
  isto.Prezzi.push_back(p);
  isto.Volumi.push_back(v);
  isto.LastVolume = v;
  isto.SortLevels();
  isto.MaxVolume = isto.MinVolume = isto.Volumi[0];
  isto.POCIndex = 0;
  for (std::int32_t i = 1; i < isto.LevelCount(); ++i) {
    if (isto.Volumi[i] > isto.MaxVolume) {
      isto.MaxVolume = isto.Volumi[i];
      isto.POCIndex = i;
    }
    if (isto.Volumi[i] < isto.MinVolume) isto.MinVolume = isto.Volumi[i];
  }
}

void TCalcClass::AddToSessionHistogram(TArrIstOggiIeri& isto, double p, double v, std::int32_t& levelHint) {
  if (isto.Empty) {
    isto.Prezzi.assign(1, p);
    isto.Volumi.assign(1, v);
    isto.High = isto.Low = isto.LastPrice = p;
    isto.LastVolume = v;
    isto.Empty = false;
    return;
  }
  isto.LastPrice = p;
  if (p > isto.High)
    isto.High = p;
  else if (p < isto.Low)
    isto.Low = p;
  const std::int32_t j = isto.FindLevelSortedNear(p, levelHint);
  if (j >= 0) {
    isto.Volumi[j] += v;
    isto.LastVolume = isto.Volumi[j];
    levelHint = j;
    return;
  }
  isto.Prezzi.push_back(p);
  isto.Volumi.push_back(v);
  isto.LastVolume = v;
  isto.SortLevels();
}

}  // namespace qv
