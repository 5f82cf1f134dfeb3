#pragma once
// What the chart tests share: a clock the test moves and a generated instrument.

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

}  // namespace qvtest
