// The study tools' two-click picks on their own: which picks each tool takes, what
// arming, cancelling and restarting do, which tools share their picks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TChartPick.h"

namespace qv {
namespace {

using TStep = TChartPick::TStep;
constexpr std::int32_t kLast = 39;  // the newest point that may be picked

struct PickStep {
  std::int32_t index;
  double value;
  TStep step;
  std::int32_t first, second;  // the picks after the step
};

struct PickCase {
  const char* name;
  TPickTool tool;
  std::vector<PickStep> steps;
};

TEST(TChartPickTest, EachToolTakesThePicksItsRuleAllows) {
  const TStep R = TStep::Refused, F = TStep::First, S = TStep::Second;
  // A range: point 0 and points past the last are no first pick; the second lies right of
  // the first, up to the last point; nothing after both.
  const std::vector<PickStep> range = {{0, 0, R, 0, 0},      {kLast + 1, 0, R, 0, 0}, {-3, 0, R, 0, 0},
                                       {10, 0, F, 10, 0},    {10, 0, R, 10, 0},       {5, 0, R, 10, 0},
                                       {kLast + 6, 0, R, 10, 0}, {kLast, 0, S, 10, kLast}, {30, 0, R, 10, kLast}};
  const PickCase cases[] = {
      {"regression", TPickTool::Regression, range},
      {"strength file", TPickTool::ForzaResSup, range},
      {"range read-out", TPickTool::AccRange, range},
      {"range histogram", TPickTool::HistRange, range},
      {"range at the edges", TPickTool::Regression, {{1, 0, F, 1, 0}, {2, 0, S, 1, 2}}},
      // The percentages: any point held; a value of 0 is no first pick (its index is
      // kept); the second may lie left of the first and carry 0.
      {"percentages",
       TPickTool::Percent,
       {{-1, 7, R, 0, 0},
        {kLast + 1, 7, R, 0, 0},
        {12, 0, R, 12, 0},
        {20, 107.5, F, 20, 0},
        {kLast + 1, 1, R, 20, 0},
        {3, 0, S, 20, 3},
        {25, 9, R, 20, 3}}},
      {"percentages from point 0", TPickTool::Percent, {{0, 5, F, 0, 0}, {0, 6, S, 0, 0}}},
  };
  for (const PickCase& c : cases) {
    SCOPED_TRACE(c.name);
    TChartPick pick;
    pick.Arm(c.tool);
    for (const PickStep& s : c.steps) {
      SCOPED_TRACE("pick at " + std::to_string(s.index));
      EXPECT_EQ(pick.Take(c.tool, s.index, kLast, s.value), s.step);
      EXPECT_EQ(pick.First(c.tool), s.first);
      EXPECT_EQ(pick.Second(c.tool), s.second);
    }
    EXPECT_TRUE(pick.Armed(c.tool)) << "the frame ends the tool";
  }
}

TEST(TChartPickTest, PercentagesKeepBothValues) {
  TChartPick pick;
  pick.Take(TPickTool::Percent, 12, kLast, 0);
  EXPECT_EQ(pick.FirstValue(TPickTool::Percent), 0);
  pick.Take(TPickTool::Percent, 20, kLast, 107.5);
  pick.Take(TPickTool::Percent, 3, kLast, 98.25);
  EXPECT_EQ(pick.FirstValue(TPickTool::Percent), 107.5);
  EXPECT_EQ(pick.SecondValue(TPickTool::Percent), 98.25);
}

TEST(TChartPickTest, CancelEndsTheWaitAndKeepsThePicksRestartClearsThem) {
  TChartPick pick;
  for (TPickTool t : {TPickTool::Regression, TPickTool::Percent, TPickTool::AccRange}) {
    EXPECT_FALSE(pick.Armed(t));
    pick.Arm(t);
  }
  pick.Take(TPickTool::Regression, 10, kLast);
  pick.Take(TPickTool::Regression, 20, kLast);
  pick.Cancel(TPickTool::Regression);
  EXPECT_FALSE(pick.Armed(TPickTool::Regression));
  EXPECT_TRUE(pick.Armed(TPickTool::Percent)) << "the other tools wait on";
  EXPECT_EQ(pick.First(TPickTool::Regression), 10);
  EXPECT_EQ(pick.Second(TPickTool::Regression), 20);
  // A second pair of picks only after a restart.
  EXPECT_EQ(pick.Take(TPickTool::Regression, 25, kLast), TStep::Refused);
  pick.Restart(TPickTool::Regression);
  EXPECT_EQ(pick.First(TPickTool::Regression), 0);
  EXPECT_EQ(pick.Second(TPickTool::Regression), 0);
  EXPECT_EQ(pick.Take(TPickTool::Regression, 5, kLast), TStep::First);

  pick.CancelAll();
  for (TPickTool t : {TPickTool::Regression, TPickTool::ForzaResSup, TPickTool::Percent, TPickTool::AccRange,
                      TPickTool::HistRange})
    EXPECT_FALSE(pick.Armed(t));
  EXPECT_EQ(pick.First(TPickTool::Regression), 5);
}

TEST(TChartPickTest, TheStrengthFileWaitsOnTheRegressionsPicksTheOthersOnTheirOwn) {
  TChartPick pick;
  pick.Arm(TPickTool::Regression);
  pick.Take(TPickTool::Regression, 10, kLast);
  // Arming the strength file while the regression waits: one pair of picks serves both.
  pick.Arm(TPickTool::ForzaResSup);
  EXPECT_TRUE(pick.Armed(TPickTool::Regression));
  EXPECT_EQ(pick.First(TPickTool::ForzaResSup), 10);
  EXPECT_EQ(pick.Take(TPickTool::ForzaResSup, 15, kLast), TStep::Second);
  EXPECT_EQ(pick.Second(TPickTool::Regression), 15);
  pick.Restart(TPickTool::ForzaResSup);
  EXPECT_EQ(pick.First(TPickTool::Regression), 0);

  // The percentages and the line chart's ranges pick apart from the regression and from
  // each other.
  pick.Take(TPickTool::Regression, 10, kLast);
  pick.Take(TPickTool::Percent, 30, kLast, 1.5);
  pick.Take(TPickTool::AccRange, 20, kLast);
  pick.Take(TPickTool::HistRange, 25, kLast);
  EXPECT_EQ(pick.First(TPickTool::Regression), 10);
  EXPECT_EQ(pick.First(TPickTool::Percent), 30);
  EXPECT_EQ(pick.First(TPickTool::AccRange), 20);
  EXPECT_EQ(pick.First(TPickTool::HistRange), 25);
  pick.Restart(TPickTool::Percent);
  EXPECT_EQ(pick.First(TPickTool::Regression), 10);
  EXPECT_EQ(pick.First(TPickTool::AccRange), 20);
}

}  // namespace
}  // namespace qv
