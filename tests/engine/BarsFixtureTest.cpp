// The tick fixture through the constant-volume bars, moving averages, bands, Bollinger
// band, swings and Heikin-Ashi candles of a line chart and of a bar chart.

#include <gtest/gtest.h>

#include <cmath>

#include "BarsFixture.h"

namespace qv::test {
namespace {

void Near(double actual, double expected, const char* what) {
  EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << what;
}

// The bar's prices and time, and its Heikin-Ashi candle.
template <class Expected>
void ExpectBarAndCandle(const TCalcClass& e, std::int32_t i, const Expected& x) {
  EXPECT_EQ(e.BarOpen[i], x.Open);
  EXPECT_EQ(e.BarHigh[i], x.High);
  EXPECT_EQ(e.BarLow[i], x.Low);
  EXPECT_EQ(e.BarClose[i], x.Close);
  EXPECT_EQ(e.BarTime[i], x.Time);
  Near(e.HAOpen[i], x.HAOpen, "HAOpen");
  Near(e.HAHigh[i], x.HAHigh, "HAHigh");
  Near(e.HALow[i], x.HALow, "HALow");
  Near(e.HAClose[i], x.HAClose, "HAClose");
}

TEST(BarsFixtureTest, LineChartBarsAveragesAndBands) {
  FixtureEngine f;
  f.FeedAll();
  const TCalcClass& e = *f.Engine;
  const auto n = static_cast<std::int32_t>(std::size(kExpLinePoints));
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
    overshooting += x.InOverShooting ? 1 : 0;
  }
  // The fixture leaves the bands a few times, and comes back.
  EXPECT_GT(overshooting, 0);
  EXPECT_LT(overshooting, n);

  const auto bars = static_cast<std::int32_t>(std::size(kExpLineBars));
  ASSERT_EQ(e.TickBarCount, kExpLineState.TickBarCount);
  ASSERT_EQ(bars, e.TickBarCount);
  for (const auto* a : {&e.BarOpen, &e.BarClose, &e.HAOpen, &e.HAClose, &e.LineBuyVolume, &e.LineCumDelta,
                        &e.LineTotVolume})
    ASSERT_EQ(static_cast<std::int32_t>(a->size()), bars);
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
  EXPECT_EQ(e.NewBarCount, kExpLineState.NewBarCount);
  EXPECT_EQ(e.BarClosed, kExpLineState.BarClosed);
  EXPECT_EQ(e.InOverShooting, kExpLineState.InOverShooting);
  EXPECT_EQ(e.StateColour, kExpLineState.StateColour);
  EXPECT_TRUE(f.Traces.Lines.empty());
}

TEST(BarsFixtureTest, BarChartStoredBarsThenTrades) {
  FixtureEngine f(CVBARS_A);
  TCalcClass& e = *f.Engine;
  for (const StoredBar& b : kStoredBars) e.AddBarRow(StoredBarRow(b));
  for (const TBlockRT& r : TickFixtureRows())
    if (r.Tipo >= 2) e.AddBarTick(r);

  const ExpectedChartState& s = kExpChartState;
  ASSERT_EQ(e.BarCount, s.BarCount);
  EXPECT_EQ(e.TickBarCount, s.TickBarCount);
  EXPECT_EQ(e.PointCount, s.Trades);
  EXPECT_EQ(e.NewBarCount, s.NewBarCount);
  EXPECT_EQ(e.BarClosed, s.BarClosed);
  EXPECT_EQ(e.VolumeDropTotal, s.Drop);
  EXPECT_EQ(e.VolumeSkipTotal, s.Skip);
  EXPECT_EQ(e.BarVolumeBase, s.BarVolumeBase);
  EXPECT_EQ(e.InOverShooting, s.InOverShooting);
  EXPECT_EQ(e.StateColour, s.StateColour);
  EXPECT_EQ(e.SwingDir1, s.Dir1);
  EXPECT_EQ(e.SwingDir2, s.Dir2);
  EXPECT_EQ(e.SwingDir3, s.Dir3);
  EXPECT_EQ(e.SwingIdx1, s.Idx1);
  EXPECT_EQ(e.SwingIdx2, s.Idx2);
  EXPECT_EQ(e.SwingIdx3, s.Idx3);
  EXPECT_EQ(e.SwingHighCount, s.Highs);
  EXPECT_EQ(e.SwingLowCount, s.Lows);

  for (const auto* a : {&e.BarOpen, &e.HAClose, &e.BarVolume, &e.BarCumVolume, &e.BarVSI, &e.AccelerazioneBarre,
                        &e.ResLev1, &e.SupLev3, &e.CloseMM, &e.BoolUP, &e.BoolDOWN, &e.RealBollingerM,
                        &e.RealBollingerUP, &e.RealBollingerDOWN, &e.Volatility})
    ASSERT_EQ(static_cast<std::int32_t>(a->size()), s.BarCount);
  for (std::int32_t i = 0; i < s.BarCount; ++i) {
    const ExpectedChartBar& x = kExpChartBars[i];
    SCOPED_TRACE(::testing::Message() << "bar " << i);
    ExpectBarAndCandle(e, i, x);
    EXPECT_EQ(e.BarVolume[i], x.Volume);
    EXPECT_EQ(e.BarCumVolume[i], x.CumVolume);
    EXPECT_EQ(e.BarVSI[i], x.VSI);
    Near(e.AccelerazioneBarre[i], x.Acc, "AccelerazioneBarre");
    EXPECT_EQ(e.ResLev1[i], x.Res1);
    EXPECT_EQ(e.SupLev1[i], x.Sup1);
    EXPECT_EQ(e.ResLev2[i], x.Res2);
    EXPECT_EQ(e.SupLev2[i], x.Sup2);
    EXPECT_EQ(e.ResLev3[i], x.Res3);
    EXPECT_EQ(e.SupLev3[i], x.Sup3);
    Near(e.CloseMM[i], x.CloseMM, "CloseMM");
    Near(e.BoolUP[i], x.BoolUP, "BoolUP");
    Near(e.BoolDOWN[i], x.BoolDOWN, "BoolDOWN");
    Near(e.RealBollingerM[i], x.BollM, "RealBollingerM");
    Near(e.RealBollingerUP[i], x.BollUP, "RealBollingerUP");
    Near(e.RealBollingerDOWN[i], x.BollDOWN, "RealBollingerDOWN");
    EXPECT_NEAR(e.Volatility[i], x.Volatility, 1e-9);
  }
  EXPECT_TRUE(f.Traces.Lines.empty());
}

}  // namespace
}  // namespace qv::test
