#pragma once
// The daily families' fixture: about 60 stored daily rows across a year end and live trades
// of the following days through the daily and weekly bar charts, stored trades and stored
// price-level rows through the two-session daily builder, and the daily comparison cases.
// Written by daily_fixture.py beside this file from the rules of those families, not from
// the engine.
// Regenerate: python3 tests/engine/daily_fixture.py > tests/engine/DailyFixtureData.inc

#include <cstdint>
#include <vector>

#include "EngineMath.h"
#include "MarketRecords.h"

namespace qv::test {

struct DailyRow {
  double Time, Open, High, Low, Close, Open2, Close2, High2, Low2;
  Volume Vol;
  double VWap;
};

struct LiveTrade {
  double Time, Price;
  Volume Cum;
  std::uint8_t InBand;
};

struct ExpectedDailyBar {
  double Open, High, Low, Close, Open2, Close2, High2, Low2, Time;
  double HAOpen, HAHigh, HALow, HAClose;
  double Volume, CumVolume, VWap, VSI, Acc;
  double Res1, Sup1, Res2, Sup2, Res3, Sup3;
  double CloseMM, BoolUP, BoolDOWN, BollM, BollUP, BollDOWN, Volatility;
};

// What the chart reads after each live trade.
struct ExpectedAfterTrade {
  std::int32_t BarCount;
  bool BarClosed;
  std::int32_t NewBarCount;
  bool InOverShooting;
  TColor StateColour;
};

struct ExpectedDailyState {
  std::int32_t BarCount, TickBarCount, Trades, NewBarCount;
  bool BarClosed;
  Volume Drop, Skip, LastCumVolume, TickVolume;
  double VSIUp, VSIDown;
  bool InOverShooting;
  TColor StateColour;
  bool Dir1, Dir2, Dir3;
  std::int32_t Idx1, Idx2, Idx3, Highs, Lows;
};

struct BuilderTick {
  double Time, Price;
  Volume Cum;
};

struct BuilderIstoRow {
  double Time, Price;
  Volume Vol;
  double OP1, CL1, OP2, CL2;
};

struct ExpectedDay {
  double Date, Open1, High1, Low1, Close1, Open2, High2, Low2, Close2;
  Volume Volume1, Volume2;
  double VWAP1, VWAP2, DayLastPrice;
  bool Session2Closed;
};

struct ExpectedBuilderState {
  double PriceVolume1, PriceVolume2;
  bool Session1Open, Session1Done, Session2Open, Session2Done;
  Volume LastCumVolume1, LastCumVolume2;
};

struct PercRow {
  const char* Code;
  std::uint8_t IsBenchmark;
  double Date, Open, Close;
};

struct PercEntry {
  const char* Code;
  bool IsBenchmark;
  std::vector<bool> Aligned;
  std::vector<double> Dates, Closes, Opens, PercChange;
};

struct PercCase {
  const char* Name;
  int Runs;
  bool Result;
  std::vector<PercRow> Rows;
  std::vector<PercEntry> Entries;
};

#include "DailyFixtureData.inc"

// The daily instrument: the parameters daily_fixture.py works with; sessions 09:00-17:30
// and 15:30-22:00 overlap.
inline TRecSymbol DailyTestSymbol() {
  TRecSymbol s;
  s.CodDB = "FIB";
  s.BlockTrade = 500;
  s.OvershootingB = 20;
  s.Overshooting = 1;  // not the daily charts' band width
  s.DecayMM = 0.1;
  s.BarreMM = 20;
  s.BarreA = 100;  // the daily charts use no bar size
  s.OraOpen1 = 9.0 / 24;
  s.OraClose1 = 17.5 / 24;
  s.OraOpen2 = 15.5 / 24;
  s.OraClose2 = 22.0 / 24;
  return s;
}

// A stored daily row as the store hands it to the daily and weekly bar charts.
inline TBlockRT DailyBlock(const DailyRow& r) {
  TBlockRT b;
  b.CodDB = "FIB";
  b.Time = r.Time;
  b.Open = r.Open;
  b.High = r.High;
  b.Low = r.Low;
  b.Last = r.Close;
  b.OpenEx = r.Open2;
  b.CloseEx = r.Close2;
  b.HighEx = r.High2;
  b.LowEx = r.Low2;
  b.CumVolume = r.Vol;
  b.VWap = r.VWap;
  return b;
}

}  // namespace qv::test
