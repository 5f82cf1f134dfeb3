// The tick fixture through the constant-volume bars, moving averages, bands, Bollinger
// band, swings and Heikin-Ashi candles of a line chart and of a bar chart.

#include <gtest/gtest.h>

#include <cmath>

#include "BarChecks.h"
#include "BarsFixture.h"

namespace qv::test {
namespace {

TEST(BarsFixtureTest, LineChartBarsAveragesAndBands) {
  FixtureEngine f;
  f.FeedAll();
  const TCalcClass& e = *f.Engine;
  // Feeds every fixture row through the default engine, then checks each point against the
  // generated point table and each bar against the bar table, before checking the closing state.
  const auto n = static_cast<std::int32_t>(std::size(kExpLinePoints));
  // Stops the test here if the point count differs, so the loop below never indexes past the
  // engine's point arrays.
  ASSERT_EQ(e.PointCount, n);
  std::int32_t overshooting = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    const ExpectedLinePoint& x = kExpLinePoints[k];
    SCOPED_TRACE(::testing::Message() << "point " << k);
    Near(e.PointMM[k], x.MM, "PointMM");
    Near(e.PointBollUP[k], x.BollUP, "PointBollUP");
    Near(e.PointBollDOWN[k], x.BollDOWN, "PointBollDOWN");
    EXPECT_EQ(e.PointTAB[k], x.TAB);
    Near(e.PointMMToday[k], x.MMToday, "PointMMToday");
    EXPECT_EQ(e.PointColour[k], x.Colour);
    // Counts the points that the expected table marks as outside the bands, not the engine's own
    // flag.
    overshooting += x.InOverShooting ? 1 : 0;
  }
  // The fixture leaves the bands a few times, and comes back.
  EXPECT_GT(overshooting, 0);
  EXPECT_LT(overshooting, n);

  const auto bars = static_cast<std::int32_t>(std::size(kExpLineBars));
  ASSERT_EQ(e.TickBarCount, kExpLineState.TickBarCount);
  // The bar table must match the engine's bar count, so that every index in the loop below is
  // inside each per-bar array checked here.
  ASSERT_EQ(bars, e.TickBarCount);
  for (const auto* a : {&e.BarOpen, &e.BarClose, &e.HAOpen, &e.HAClose, &e.LineBuyVolume, &e.LineCumDelta,
                        &e.LineTotVolume})
    ASSERT_EQ(static_cast<std::int32_t>(a->size()), bars);
  // The average arrays can be shorter than the bar arrays; the guards at the end of the loop skip
  // the bars they lack, whose table values are 0.
  ASSERT_EQ(static_cast<std::int32_t>(e.CloseMM.size()), kExpLineState.CloseMMLength);
  ASSERT_EQ(static_cast<std::int32_t>(e.CloseMMToday.size()), kExpLineState.CloseMMTodayLength);
  for (std::int32_t i = 0; i < bars; ++i) {
    const ExpectedLineBar& x = kExpLineBars[i];
    SCOPED_TRACE(::testing::Message() << "bar " << i);
    ExpectBarAndCandle(e, i, x);
    EXPECT_EQ(e.LineBuyVolume[i], x.Buy);
    EXPECT_EQ(e.LineSellVolume[i], x.Sell);
    EXPECT_EQ(e.LineDelta[i], x.Delta);
    EXPECT_EQ(e.LineCumDelta[i], x.CumDelta);
    EXPECT_EQ(e.LineTotVolume[i], x.Tot);
    // Every closed bar holds BarSize contracts; the first bar starts with one contract.
    if (i > 0 && i < bars - 1) {
      EXPECT_EQ(e.LineTotVolume[i], kFixtureBarSize);
    }
    if (i < kExpLineState.CloseMMLength) Near(e.CloseMM[i], x.CloseMM, "CloseMM");
    if (i < kExpLineState.CloseMMTodayLength) Near(e.CloseMMToday[i], x.CloseMMToday, "CloseMMToday");
  }
  // The engine's state after the last fixture row.
  EXPECT_EQ(e.NewBarCount, kExpLineState.NewBarCount);
  EXPECT_EQ(e.BarClosed, kExpLineState.BarClosed);
  EXPECT_EQ(e.InOverShooting, kExpLineState.InOverShooting);
  EXPECT_EQ(e.StateColour, kExpLineState.StateColour);
  // The whole run must leave no trace lines.
  EXPECT_TRUE(f.Traces.Lines.empty());
}

TEST(BarsFixtureTest, BarChartStoredBarsThenTrades) {
  FixtureEngine f(CVBARS_A);
  TCalcClass& e = *f.Engine;
  // The stored bars go in first; only rows whose Tipo is at least 2 are then fed as trades.
  for (const StoredBar& b : kStoredBars) e.AddBarRow(StoredBarRow(b));
  for (const TBlockRT& r : TickFixtureRows())
    if (r.Tipo >= 2) e.AddBarTick(r);

  ExpectChartState(e, kExpChartState);
  EXPECT_EQ(e.BarVolumeBase, kExpChartState.BarVolumeBase);
  ExpectChartBars(e, kExpChartBars);
  EXPECT_TRUE(f.Traces.Lines.empty());
}

}  // namespace
}  // namespace qv::test
