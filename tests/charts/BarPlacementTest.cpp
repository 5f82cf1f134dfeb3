// Placement of file times on intraday and daily bars.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BarPlacement.h"

namespace qv {
namespace {

// Bars at 10:00, 10:10, 10:20, 10:30 of one day (serial 46000).
const double kDay = 46000.0;
// Converts an hour and minute of the fixed day to a serial time, the day plus minutes over 1440;
// for example At(10, 10) is 46000 + 610 / 1440, about 46000.4236.
double At(int h, int m) { return kDay + (h * 60 + m) / 1440.0; }

// Each case is run through both the bar-by-bar walk PlaceOnBar and the searching TBarPlacer, and
// both must give the same expected bars.
struct BarCase {
  const char* name;
  bool stepBack;
  std::vector<double> times;    // read in order, one resume index for all
  std::vector<int> expected;    // bar per time, -1 none
};

// The intraday rule: a time strictly inside a bar's interval, or exactly on a bar's time, belongs
// to the next bar; a time before the first bar, or at or after the last, gets -1.
TEST(BarPlacementTest, IntradayRule) {
  const std::vector<double> bars{At(10, 0), At(10, 10), At(10, 20), At(10, 30)};
  const BarCase cases[] = {
      {"before the first bar", false, {At(9, 59)}, {-1}},
      {"on a bar time goes to the next bar", false, {At(10, 10)}, {2}},
      {"at and after the last bar", false, {At(10, 30), At(11, 0)}, {-1, -1}},
      {"two trades in one interval: first only", false, {At(10, 12), At(10, 15)}, {2, -1}},
      {"two events in one interval: both", true, {At(10, 12), At(10, 15)}, {2, 2}},
      {"step back is one bar only", true, {At(10, 25), At(10, 5)}, {3, -1}},
      {"a later time after a miss still placed", false, {At(9, 0), At(10, 25)}, {-1, 3}},
  };
  for (const auto& c : cases) {
    // The resume index is shared by all times of a case, so a later time starts from where the
    // earlier one left off; a fresh placer per case starts both paths from the same state.
    int resume = 0;
    TBarPlacer placer(bars, c.stepBack);
    for (std::size_t k = 0; k < c.times.size(); ++k) {
      EXPECT_EQ(PlaceOnBar(bars, c.times[k], resume, c.stepBack), c.expected[k]) << c.name << " #" << k;
      // The placer keeps its own position, so it must match the walk on the same sequence of
      // times, not just on each time alone.
      EXPECT_EQ(placer.Place(c.times[k]), c.expected[k]) << c.name << " #" << k << " by search";
    }
  }
  int resume = 0;
  // With no bars at all, both paths give -1 whatever the step-back flag.
  EXPECT_EQ(PlaceOnBar(std::span<const double>{}, At(10, 0), resume, true), -1);
  EXPECT_EQ(TBarPlacer(std::span<const double>{}, true).Place(At(10, 0)), -1);
}

// The search finds what the bar-by-bar walk finds: bars of equal times, times of every
// kind, and bar times that go back (walked as before).
TEST(BarPlacementTest, SearchAgreesWithTheWalk) {
  // The three bar sets cover repeated equal times, times that go back (10:20 then 10:10, 10:30
  // then 10:25), and a single bar.
  const std::vector<std::vector<double>> barSets = {
      {At(10, 0), At(10, 10), At(10, 10), At(10, 10), At(10, 20), At(10, 30)},
      {At(10, 0), At(10, 20), At(10, 10), At(10, 30), At(10, 25)},
      {At(10, 0)},
  };
  std::vector<double> times;
  // Minutes from -5 to 40 around 10:00, each moved by m % 3 seconds; for negative m that offset is
  // negative, so times fall just before, on and just after the bar times.
  for (int m = -5; m <= 40; m += 1) times.push_back(At(10, 0) + m / 1440.0 + (m % 3) / 86400.0);
  // A NaN and both huge magnitudes must be placed by the search exactly as the walk places them.
  times.push_back(std::nan(""));
  times.push_back(1e308);
  times.push_back(-1e308);
  // Two times earlier than the sweep's end, read last, exercise the one-step-back path after the
  // resume index has moved on.
  times.push_back(At(10, 10));
  times.push_back(At(10, 5));
  for (const auto& bars : barSets)
    for (bool stepBack : {false, true}) {
      // The resume index and the placer are new for each bar set and flag, so no state leaks
      // between combinations.
      int resume = 0;
      TBarPlacer placer(bars, stepBack);
      for (std::size_t k = 0; k < times.size(); ++k)
        EXPECT_EQ(placer.Place(times[k]), PlaceOnBar(bars, times[k], resume, stepBack))
            << bars.size() << " bars, step back " << stepBack << ", time #" << k;
    }
}

// The daily rule: a time belongs to its own day's bar, a holiday to the bar before, and anything
// on or after the last day gets -1.
TEST(BarPlacementTest, DailyRule) {
  // Day bars for 46000, 46001, 46003 (a holiday at 46002), 46004.
  const std::vector<double> days{46000.0, 46001.0, 46003.0, 46004.0};
  struct DayCase {
    const char* name;
    std::vector<double> times;
    std::vector<int> expected;
  } cases[] = {
      {"on its own day, any time", {46001.75}, {1}},
      {"before the first day lands on bar 0", {45990.5}, {0}},
      {"a holiday lands on the bar before", {46002.5}, {1}},
      {"the last day is never marked", {46004.2}, {-1}},
      {"after the last day", {46010.0}, {-1}},
      {"in order, cursor moves on", {46000.1, 46001.1, 46003.1}, {0, 1, 2}},
      {"a later line of an earlier day steps back once", {46003.1, 46001.2}, {2, 1}},
  };
  for (const auto& c : cases) {
    // The cursor carries over between the times of one case, so later times resume from it and may
    // step back once.
    int cursor = 0;
    for (std::size_t k = 0; k < c.times.size(); ++k)
      EXPECT_EQ(PlaceOnDay(days, c.times[k], cursor), c.expected[k]) << c.name << " #" << k;
  }
}

}  // namespace
}  // namespace qv
