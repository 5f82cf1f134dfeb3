#pragma once
// The tick fixture carried through the bar families: the expected line-chart bars,
// averages and bands of the stored tick rows, and the bar chart of 24 stored bars
// followed by the fixture's trades. Written by bars_fixture.py beside this file from the
// rules of those families, not from the engine.
// Regenerate: python3 tests/engine/bars_fixture.py > tests/engine/BarsFixtureData.inc

#include <cstdint>

#include "EngineMath.h"
#include "EngineTestKit.h"
#include "TCalcClass.h"
#include "TickFixture.h"

namespace qv::test {

struct ExpectedLinePoint {
  double MM, BollUP, BollDOWN, TAB, MMToday;
  TColor Colour;
  bool InOverShooting;
};

struct ExpectedLineBar {
  double Open, High, Low, Close, Time;
  double HAOpen, HAHigh, HALow, HAClose;
  double Buy, Sell, Delta, CumDelta, Tot;
  double CloseMM, CloseMMToday;  // 0 where the array has no element
};

struct ExpectedLineState {
  std::int32_t TickBarCount, NewBarCount;
  bool BarClosed, InOverShooting;
  TColor StateColour;
  std::int32_t CloseMMLength, CloseMMTodayLength;
};

struct StoredBar {
  double Time, Open, High, Low, Close, VSI;
};

struct ExpectedChartBar {
  double Open, High, Low, Close, Time;
  double HAOpen, HAHigh, HALow, HAClose;
  double Volume, CumVolume, VSI, Acc;
  double Res1, Sup1, Res2, Sup2, Res3, Sup3;
  double CloseMM, BoolUP, BoolDOWN, BollM, BollUP, BollDOWN, Volatility;
};

struct ExpectedChartState {
  std::int32_t BarCount, TickBarCount, Trades, NewBarCount;
  bool BarClosed;
  Volume Drop, Skip, BarVolumeBase;
  bool InOverShooting;
  TColor StateColour;
  bool Dir1, Dir2, Dir3;
  std::int32_t Idx1, Idx2, Idx3, Highs, Lows;
};

#include "BarsFixtureData.inc"

inline TBlockRT StoredBarRow(const StoredBar& b) {
  TBlockRT r;
  r.CodDB = "FIB";
  r.Time = b.Time;
  r.Open = b.Open;
  r.High = b.High;
  r.Low = b.Low;
  r.Last = b.Close;
  r.VSI = b.VSI;
  return r;
}

// A bar-family engine on a fixed clock with the parameters the edge-case tables share.
struct BarTestEngine {
  static constexpr double kDay = 46000.0;  // long before the fixed clock's today
  FixedClock Clock{kDay + 100.5};
  TraceRecorder Traces;
  TCalcClass E;
  explicit BarTestEngine(std::uint8_t style) : E(style, EngineServices{&Clock, &Traces, nullptr}) {
    E.BarSize = 100;
    E.BlockTrade = 1000000;
    E.PressBook = 10;
    E.Overshooting = 1;
  }
};

}  // namespace qv::test
