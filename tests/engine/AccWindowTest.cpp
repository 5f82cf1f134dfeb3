// The acceleration and 10-second volume of every point against a plain walk over the
// window, on a long series with same-millisecond trades, falls and blocks that reset the
// newest point, trades above BlockTrade, shifts of the point arrays, a gap of more than a
// day, times off the millisecond and a trade out of order; the book pressure and the
// 30-minute volume likewise.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

#include "EngineDates.h"
#include "EngineTestKit.h"
#include "TickFixture.h"
#include "support/TimeBudget.h"

namespace qv::test {
namespace {

struct Walk {
  double Acc = 0, Vol10 = 0;
  std::int32_t Count = 0;
  double Press = 0;
};

// A reference walk of the study, written apart from the engine, over its point arrays.
Walk WalkWindow(const TCalcClass& e) {
  Walk r;
  const std::int32_t k = e.PointCount - 1;
  auto v = [&](std::int32_t i) { return e.ArTotVolume[i] - e.ArTotVolume[i - 1]; };
  auto counts = [&](std::int32_t i) { return v(i) >= 0 && v(i) <= e.BlockTrade; };
  for (std::int32_t i = k; i >= 1; --i) {
    r.Count += 1;
    const std::int64_t s = calcdate::ElapsedSeconds(e.LastTime, e.PointTime[i]);
    if (s > e.SecIndVolumi) break;
    if (counts(i)) r.Acc += (1 - static_cast<double>(s) * e.PressDecayRate) * static_cast<double>(v(i));
  }
  for (std::int32_t i = k; i >= 1; --i) {
    if (calcdate::ElapsedSeconds(e.LastTime, e.PointTime[i]) >= 11) break;
    if (counts(i)) r.Vol10 += static_cast<double>(v(i));
  }
  Volume acc = 0, buy = 0;
  for (std::int32_t i = k; i >= 1; --i) {
    if (!counts(i)) continue;
    if (acc + v(i) >= e.PressBook) {
      if (e.PointSide[i] == 1) buy += e.PressBook - acc;
      break;
    }
    acc += v(i);
    if (e.PointSide[i] == 1) buy += v(i);
  }
  r.Press = static_cast<double>(buy) / static_cast<double>(e.PressBook);
  return r;
}

// A reference 30-minute step, written apart from the engine, from the window start before
// the point.
struct Window30 {
  std::int32_t Start = 0;
  double Value = 0;
};
Window30 Step30(const TCalcClass& e, std::int32_t start) {
  const std::int32_t k = e.PointCount - 1;
  if (k == 0) return {0, 0};
  if (calcdate::DayNumber(e.PointTime[start]) != calcdate::DayNumber(e.LastTime))
    return {k, e.PointSomma30Minuti[k - 1]};
  if (calcdate::ElapsedSeconds(e.LastTime, e.PointTime[start]) < 1800) return {start, e.PointSomma30Minuti[k - 1]};
  std::int32_t j = start;
  while (j + 1 <= k && calcdate::ElapsedSeconds(e.LastTime, e.PointTime[j + 1]) >= 1800) ++j;
  while (j - 1 >= start && e.PointTime[j - 1] == e.PointTime[j]) --j;
  const Volume v = e.ArTotVolume[k] - e.ArTotVolume[j];
  return {j, v < 0 ? 0.0 : static_cast<double>(v)};
}

// The line engine's sizes for these cases, with a window of `seconds`.
void SetWindowParameters(TCalcClass& e, std::int32_t seconds) {
  e.BarSize = 100;
  e.BlockTrade = 40;
  e.PressBook = 50;
  e.SecIndVolumi = seconds;
  e.PressDecayRate = 0.6 / seconds;
}

// A line engine on a fixed clock with those sizes.
struct WindowEngine {
  explicit WindowEngine(std::int32_t seconds) { SetWindowParameters(E, seconds); }
  FixedClock Clock{40000.5};
  TCalcClass E{LINEARE, EngineServices{&Clock, nullptr, nullptr}};
};

// Points a step apart of up to `step` ms (a tenth of them up to 20 s), `capacity` kept.
struct SeriesCase {
  std::int32_t capacity, chunk;
  std::uint64_t step;
};

class AccWindowTest : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(AccWindowTest, RunningSumsEqualTheWalk) {
  const SeriesCase c = GetParam();
  WindowEngine w(30);
  TCalcClass& e = w.E;
  e.SetCapacity(c.capacity, c.chunk);

  std::uint64_t seed = 99;
  auto next = [&](std::uint64_t n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return (seed >> 33) % n;
  };
  std::int64_t ms = 9 * 3600 * 1000LL;
  double day = 39990;
  Volume cum = 1000;
  std::int32_t checked = 0;
  for (int n = 0; n < 6000; ++n) {
    const std::uint64_t r = next(1000);
    if (n == 2500) {
      // Friday 17:29:30, then Monday 17:30:00: the walk ignores the whole days between.
      ms = (17 * 3600 + 29 * 60 + 30) * 1000LL;
    } else if (n == 2501) {
      day += 3;
      ms = (17 * 3600 + 30 * 60) * 1000LL;
    } else {
      ms += r < 100 ? 0 : static_cast<std::int64_t>(next(r < 900 ? c.step : 20000));
    }
    double t = day + static_cast<double>(ms) / 86400000.0;
    if (r == 7) t += 0.3 / 86400000.0;      // off the millisecond
    if (r == 8) t -= 5000.0 / 86400000.0;   // out of order
    if (n == 4000) e.PressBook = 23;  // the book-pressure window follows a new size
    if (r % 5 == 0) {
      // A bid or an ask now and then, so that the trades take both sides.
      const std::uint8_t tipo = static_cast<std::uint8_t>(next(2));
      e.AddLineHistRow(Trade(t, 101 + (tipo == 1 ? 0.25 : -0.25), cum, 0, tipo));
    }
    const std::uint64_t kind = next(100);
    if (kind < 3)
      cum -= static_cast<Volume>(1 + next(30));  // a fall: no point, the newest is reset
    else if (kind < 6)
      cum += 45 + static_cast<Volume>(next(30));  // a block, sometimes inside a band
    else
      cum += static_cast<Volume>(next(12));
    const std::int32_t before = e.PointCount;
    std::int32_t start30 = e.Start30;
    e.AddLineHistRow(Trade(t, 100 + static_cast<double>(next(9)) * 0.25, cum, kind == 4 ? 1 : 0));
    if (e.PointCount == before) continue;  // no point appended
    const Walk w = WalkWindow(e);
    const std::int32_t k = e.PointCount - 1;
    SCOPED_TRACE(::testing::Message() << "row " << n << " point " << k);
    ASSERT_NEAR(e.PointAccelerazione[k], w.Acc, 1e-9 * std::max(1.0, std::fabs(w.Acc)));
    ASSERT_EQ(e.PointSommaVol10[k], w.Vol10);
    ASSERT_EQ(e.PointPressBook[k], w.Press);
    if (e.Shifted) start30 = std::max(0, start30 - e.ShiftChunk);
    const Window30 w30 = Step30(e, start30);
    ASSERT_EQ(e.Start30, w30.Start);
    ASSERT_EQ(e.PointSomma30Minuti[k], w30.Value);
    if (k >= 1) {
      ASSERT_EQ(e.AccPointCount, w.Count);
    }
    ++checked;
  }
  EXPECT_GT(checked, 5000);
  EXPECT_TRUE(e.Shifted || e.PointCount < e.Capacity);
}

// Monday's first trades after Friday's stored afternoon: no rebuild of the sums walks
// back over the day's points again (a cost that grew with every trade of the window).
TEST(AccWindowOverTheWeekend, TradesWithinTheWindowOfTheFirstTradeWalkNoRebuildAgain) {
  WindowEngine w(600);
  TCalcClass& e = w.E;
  Volume cum = 1000;
  const double friday = 39990, monday = friday + 3;
  for (int n = 0; n < 200; ++n) {
    cum += 1 + n % 7;
    e.AddLineHistRow(Trade(friday + (17.0 * 3600 + n) / 86400, 100 + (n % 5) * 0.25, cum));
  }
  const std::int64_t before = e.AccWindowSteps();
  constexpr int Trades = 3000;  // 100 ms apart: all within 600 s of the first
  for (int n = 0; n < Trades; ++n) {
    cum += 1 + n % 5;
    e.AddLineHistRow(Trade(monday + (9.0 * 3600 * 1000 + n * 100) / 86400000, 101 + (n % 3) * 0.25, cum));
    if (n % 97 != 0) continue;
    const Walk w = WalkWindow(e);
    const std::int32_t k = e.PointCount - 1;
    ASSERT_NEAR(e.PointAccelerazione[k], w.Acc, 1e-9 * std::max(1.0, std::fabs(w.Acc))) << "trade " << n;
    ASSERT_EQ(e.PointSommaVol10[k], w.Vol10) << "trade " << n;
  }
  EXPECT_LT(e.AccWindowSteps() - before, 4 * Trades);
}

// The second case holds more than 30 minutes of points, so that the 30-minute window moves.
INSTANTIATE_TEST_SUITE_P(Series, AccWindowTest,
                         ::testing::Values(SeriesCase{1000, 300, 900}, SeriesCase{3000, 1000, 4000}));


// Monday's first window after Friday's trades. The walk measures the time of day only: it
// stops at Friday's last trade where that lies more than the window back in the day,
// and where it does not (Friday's trades at Monday's hour) it goes on into Friday. The
// sums stand for the walk wherever it stops, and every point equals the walk.
struct WeekendCase {
  const char* Name;
  int FridayEndMinute;  // Friday's last trade, minutes after midnight
};

class AccWindowWeekendTest : public ::testing::TestWithParam<WeekendCase> {};

TEST_P(AccWindowWeekendTest, SumsEqualTheWalkAcrossTheGap) {
  const WeekendCase c = GetParam();
  WindowEngine w(600);
  TCalcClass& e = w.E;
  Volume cum = 1000;
  const double friday = 39990, monday = friday + 3;
  for (int n = 59; n >= 0; --n) {
    cum += 1 + n % 7;
    e.AddLineHistRow(Trade(friday + (c.FridayEndMinute * 60.0 - n * 10) / 86400, 100 + (n % 5) * 0.25, cum));
  }
  for (int n = 0; n < 2400; ++n) {  // 500 ms apart from 09:00
    if (n % 3 == 0) e.AddLineHistRow(Trade(monday + (9.0 * 3600 * 1000 + n * 500) / 86400000, 101, cum, 0, static_cast<std::uint8_t>(n % 2)));
    cum += 1 + n % 5;
    e.AddLineHistRow(Trade(monday + (9.0 * 3600 * 1000 + n * 500) / 86400000, 101 + (n % 3) * 0.25, cum));
    const Walk w = WalkWindow(e);
    const std::int32_t k = e.PointCount - 1;
    SCOPED_TRACE(::testing::Message() << "Monday trade " << n);
    ASSERT_NEAR(e.PointAccelerazione[k], w.Acc, 1e-9 * std::max(1.0, std::fabs(w.Acc)));
    ASSERT_EQ(e.PointSommaVol10[k], w.Vol10);
    ASSERT_EQ(e.AccPointCount, w.Count);
    ASSERT_EQ(e.PointPressBook[k], w.Press);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Weekend, AccWindowWeekendTest,
    ::testing::Values(WeekendCase{"FridayAfternoon", 17 * 60 + 30},
                      // Monday 09:00 - 09:05 reaches Friday 08:55 by the time of day.
                      WeekendCase{"FridayBeforeMondaysHour", 8 * 60 + 55},
                      // Friday 09:02 lies a day back until Monday reaches 09:02.
                      WeekendCase{"FridayAfterMondaysFirstTrade", 9 * 60 + 2}),
    [](const auto& info) { return std::string(info.param.Name); });

// A previous trading day that ends inside the new day's first window by the time of day:
// the walk measures Friday's last trades by their time of day and goes on into them, so
// the window runs over the gap. Its sums serve it, the points before the gap standing the
// gap's whole days later: every point equals the walk, no point walks the window (the
// steps of the rebuilds and walks stay a few per trade), and the load ends in time.
struct GapCase {
  const char* Name;
  double PrevEnd;        // the previous day's last trade, as a serial time
  double Open;           // the new day's first trade
  std::int32_t Window;   // SecIndVolumi
  std::int32_t StepMs;   // between the new day's trades
};

class AccWindowGapTest : public ::testing::TestWithParam<GapCase> {};

TEST_P(AccWindowGapTest, SumsServeAWindowOverTheGap) {
  const GapCase c = GetParam();
  WindowEngine w(c.Window);
  TCalcClass& e = w.E;
  constexpr int PrevTrades = 2000, Trades = 20000;
  e.SetCapacity(4 * (PrevTrades + Trades), 1000);
  Volume cum = 1000;
  for (int n = PrevTrades - 1; n >= 0; --n) {  // two a second up to the previous day's end
    cum += 1 + n % 7;
    e.AddLineHistRow(Trade(c.PrevEnd - n * 500.0 / 86400000, 100 + (n % 5) * 0.25, cum));
  }
  cum = 0;  // the new day's cumulative volume
  const std::int64_t before = e.AccWindowSteps();
  double engineSeconds = 0;
  for (int n = 0; n < Trades; ++n) {
    cum += 1 + n % 5;
    const TBlockRT r = Trade(c.Open + static_cast<double>(n) * c.StepMs / 86400000, 101 + (n % 3) * 0.25, cum);
    const std::int32_t points = e.PointCount;
    const auto start = std::chrono::steady_clock::now();
    e.AddLineHistRow(r);
    engineSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The new day's first record is a fall (no point); a point is checked when made.
    if (e.PointCount == points || (n % 37 != 0 && n > 50)) continue;
    const Walk walk = WalkWindow(e);
    const std::int32_t k = e.PointCount - 1;
    SCOPED_TRACE(::testing::Message() << "new day's trade " << n);
    ASSERT_NEAR(e.PointAccelerazione[k], walk.Acc, 1e-9 * std::max(1.0, std::fabs(walk.Acc)));
    ASSERT_EQ(e.PointSommaVol10[k], walk.Vol10);
    ASSERT_EQ(e.AccPointCount, walk.Count);
  }
  EXPECT_LT(e.AccWindowSteps() - before, 4 * (Trades + PrevTrades));
  EXPECT_LT(engineSeconds, qvtest::BudgetSeconds(2.0));
}

constexpr double kFriday = 39990;  // a Friday

INSTANTIATE_TEST_SUITE_P(
    Gaps, AccWindowGapTest,
    ::testing::Values(
        // 20,000 trades in the first 600 s; Friday's last 600 s lie in it.
        GapCase{"FridayUntilNineMondayFromNine", At(kFriday, 8, 59, 59, 500), At(kFriday + 3, 9, 0), 600, 30},
        // A 24-hour market: 20,000 trades in the first hour.
        GapCase{"FridayUntilElevenPmSundayFromElevenPm", At(kFriday, 22, 59, 59, 500), At(kFriday + 2, 23, 0), 3600,
                180},
        // Sunday opens half an hour before Friday's hour: Friday's last trades stand after
        // Sunday's first ones by the time of day once Sunday passes 23:00.
        GapCase{"SundayOpensBeforeFridaysHour", At(kFriday, 22, 59, 59, 500), At(kFriday + 2, 22, 30), 3600, 180},
        // Friday's 09:02 lies a day back until Monday reaches 09:02, then in the window.
        GapCase{"FridayPastMondaysFirstTrade", At(kFriday, 9, 2), At(kFriday + 3, 9, 0), 600, 30}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace qv::test
