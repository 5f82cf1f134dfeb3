#pragma once
// Checks of a bar chart's arrays and state against the expected values of a fixture script;
// the expected records name their fields as the engine's arrays do.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "EngineTestKit.h"
#include "TCalcClass.h"

namespace qv::test {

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

// A bar chart's bar i: the bar and its candle, volumes, VSI, acceleration, swing levels,
// average and bands, Bollinger band and volatility.
template <class Expected>
void ExpectChartBar(const TCalcClass& e, std::int32_t i, const Expected& x) {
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
  Near(e.Volatility[i], x.Volatility, "Volatility");
}

// Every bar array of the studies holds the bars, then each bar as ExpectChartBar.
template <class Bars>
void ExpectChartBars(const TCalcClass& e, const Bars& bars) {
  const auto n = static_cast<std::int32_t>(std::size(bars));
  ASSERT_EQ(e.BarCount, n);
  for (const auto* a : {&e.BarOpen, &e.HAClose, &e.BarVolume, &e.BarCumVolume, &e.BarVSI, &e.AccelerazioneBarre,
                        &e.ResLev1, &e.SupLev3, &e.CloseMM, &e.BoolUP, &e.BoolDOWN, &e.RealBollingerM,
                        &e.RealBollingerUP, &e.RealBollingerDOWN, &e.Volatility})
    ASSERT_EQ(static_cast<std::int32_t>(a->size()), n);
  for (std::int32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(::testing::Message() << "bar " << i);
    ExpectChartBar(e, i, bars[i]);
  }
}

// The counters, the refused volumes, the band state and the swing state of a bar chart.
template <class Expected>
void ExpectChartState(const TCalcClass& e, const Expected& s) {
  EXPECT_EQ(e.BarCount, s.BarCount);
  EXPECT_EQ(e.TickBarCount, s.TickBarCount);
  EXPECT_EQ(e.PointCount, s.Trades);
  EXPECT_EQ(e.NewBarCount, s.NewBarCount);
  EXPECT_EQ(e.BarClosed, s.BarClosed);
  EXPECT_EQ(e.VolumeDropTotal, s.Drop);
  EXPECT_EQ(e.VolumeSkipTotal, s.Skip);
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
}

}  // namespace qv::test
