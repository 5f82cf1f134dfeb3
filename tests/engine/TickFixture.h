#pragma once
// A deterministic day and a half of stored tick rows (bid, ask and trade rows of
// yesterday afternoon and of this morning) with the point arrays, counters and line
// histograms that the line intake must give for them. The expected values are written by
// tick_fixture.py beside this file from the rules of the intake, not from the engine.
// Regenerate: python3 tests/engine/tick_fixture.py > tests/engine/TickFixtureData.inc

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "EngineInterfaces.h"
#include "EngineTestKit.h"
#include "MarketRecords.h"
#include "TCalcClass.h"

namespace qv::test {

struct TickRow {
  DateTime Time;
  std::uint8_t Tipo;  // 0 bid, 1 ask, 2 trade
  double Last;
  Volume CumVolume;
  std::uint8_t InBand;
};

struct ExpectedPoint {
  double Price;
  DateTime Time;
  Volume ArTotVolume;  // after the whole fixture (a later fall or block resets it)
  Volume TickVolume;
  std::uint8_t Side;
  double BPV;
  double Accelerazione;
  TColor AccColour;
  double SommaVol10;
  double Somma30Minuti;
  double PressBook;
};

struct ExpectedCounters {
  Volume VolumeDropTotal;
  Volume VolumeSkipTotal;
  std::int32_t TodayFirstPoint;
  Volume BarVolumeBase;
  std::int32_t Start30;
  std::int32_t BlockTrades;  // records refused as block trades
};

struct ExpectedDayHisto {
  double High, Low, OpenPrice, LastPrice, LastVolume, MaxVolume, MinVolume;
  std::int32_t POCIndex;
};

struct ExpectedSessionHisto {
  double High, Low, LastPrice, LastVolume;
};

#include "TickFixtureData.inc"

inline TBlockRT ToBlockRT(const TickRow& r) {
  TBlockRT b;
  b.CodDB = "FIB";
  b.Time = r.Time;
  b.Tipo = r.Tipo;
  b.Last = r.Last;
  b.High = r.Last;
  b.Low = r.Last;
  b.CumVolume = r.CumVolume;
  b.InBand = r.InBand;
  return b;
}

inline std::vector<TBlockRT> TickFixtureRows() {
  std::vector<TBlockRT> rows;
  for (const TickRow& r : kTickRows) rows.push_back(ToBlockRT(r));
  return rows;
}

// The instrument of the fixture; every parameter the line and bar families read is set.
inline TRecSymbol TickFixtureSymbol() {
  TRecSymbol s;
  s.CodDB = "FIB";
  s.BlockTrade = kFixtureBlockTrade;
  s.BarreA = kFixtureBarSize;
  s.BarreB = 2 * kFixtureBarSize;
  s.BarreTT = 10 * kFixtureBarSize;
  s.Overshooting = 1.5;
  s.OvershootingB = 2.5;
  s.DecayMM = 0.1;
  s.DecayPress = kFixtureDecayPress;
  s.BarreMM = 20;
  s.SecIndVolumi = kFixtureSecIndVolumi;
  s.PressBook = kFixturePressBook;
  s.OraOpen1 = 9.0 / 24;
  s.OraOpen2 = 9.0 / 24;
  s.OraClose1 = 17.5 / 24;
  s.OraClose2 = 17.5 / 24;
  return s;
}

// An engine of the given style set up as a line chart sets its own: the fixture's
// instrument, close time "09:40", and a clock at noon of the fixture's today.
struct FixtureEngine {
  FixedClock Clock{kFixtureToday + 0.5};
  TraceRecorder Traces;
  std::unique_ptr<TCalcClass> Engine;

  explicit FixtureEngine(std::uint8_t style = LINEARE) {
    Engine = std::make_unique<TCalcClass>(style, EngineServices{&Clock, &Traces, nullptr});
    Engine->SetCloseTime(kFixtureCloseTime);
    Engine->SetSymbolParameters(TickFixtureSymbol());
  }
  void FeedAll() {
    for (const TBlockRT& r : TickFixtureRows()) Engine->AddLineHistRow(r);
  }
};

}  // namespace qv::test
