#pragma once
// What the chart tests share: a clock the test moves and generated instruments.

#include <cstdint>
#include <string>

#include "EngineInterfaces.h"
#include "MarketRecords.h"
#include "util/DateTimeSerial.h"

namespace qvtest {

class TTestClock final : public qv::IClock {
 public:
  qv::DateTime Now() const override { return now; }
  void AdvanceMs(double ms) { now += ms / qv::MSecsPerDay; }
  qv::DateTime now = qv::EncodeDateTime(2026, 3, 2, 10, 0, 0, 0);  // a Monday
};

// A future of the demo kind; its IW item is "IW." + code.
inline qv::TRecSymbol Instrument(const std::string& code, std::uint8_t contract = 2, std::uint8_t recorded = 0) {
  qv::TRecSymbol s;
  s.CodDB = code;
  s.LinkIB = code;
  s.LinkWeBank = "IW." + code;
  s.SecIB = contract;
  s.ReqToIB = recorded;
  s.BlockTrade = 100000;
  s.BarreTT = 50;
  s.BarreA = 200;
  s.BarreB = 500;
  s.NumDecimali = 1;
  s.DecayPress = 6;
  s.SecIndVolumi = 3;
  return s;
}

// The future with sessions: both open at 09:00, the first closes at 17:30, the second at
// 17:35.
inline qv::TRecSymbol SessionInstrument(const std::string& code) {
  qv::TRecSymbol s = Instrument(code);
  s.OraOpen1 = qv::EncodeTime(9, 0, 0, 0);
  s.OraOpen2 = qv::EncodeTime(9, 0, 0, 0);
  s.OraClose1 = qv::EncodeTime(17, 30, 0, 0);
  s.OraClose2 = qv::EncodeTime(17, 35, 0, 0);
  return s;
}

// Stored bar i of a slowly rising series at time t: open 100 + i, high 102 + i, low
// 99 + i, close 101 + i.
inline qv::TBlockRT RisingBar(const std::string& code, int i, qv::DateTime t) {
  qv::TBlockRT b;
  b.CodDB = code;
  b.Open = 100 + i;
  b.High = 102 + i;
  b.Low = 99 + i;
  b.Last = 101 + i;
  b.Time = t;
  return b;
}

}  // namespace qvtest
