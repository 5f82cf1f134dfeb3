#pragma once
// Stored trades of a busy future for the engine's benchmarks, and its instrument.

#include <cstdint>
#include <vector>

#include "MarketRecords.h"

namespace qv::bench {

struct Tick {
  double Time;
  double Price;
  Volume CumVolume;
  std::uint8_t InBand;
};

// count trades from day 46360 on, one every 0 to maxGapMs - 1 ms from 09:00 up to
// dayEndMs after midnight; the cumulative volume restarts each morning; one trade in 200
// is a block trade, two in five of those inside a block-trade band.
inline std::vector<Tick> BusyFutureTrades(int count, int maxGapMs, std::int64_t dayEndMs) {
  std::vector<Tick> out;
  out.reserve(static_cast<std::size_t>(count));
  std::uint64_t s = 20261212;
  auto next = [&s](std::uint64_t n) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return (s >> 33) % n;
  };
  double day = 46360;
  std::int64_t ms = 9 * 3600 * 1000;
  Volume cum = 0;
  double price = 4500;
  while (static_cast<int>(out.size()) < count) {
    ms += static_cast<std::int64_t>(next(static_cast<std::uint64_t>(maxGapMs)));
    if (ms > dayEndMs) {
      day += 1;
      ms = 9 * 3600 * 1000;
      cum = 0;
    }
    price += (static_cast<double>(next(3)) - 1) * 0.25;
    const std::uint64_t k = next(1000);
    cum += k < 5 ? 60 + static_cast<Volume>(next(100)) : 1 + static_cast<Volume>(next(12));
    out.push_back({day + static_cast<double>(ms) / 86400000.0, price, cum, static_cast<std::uint8_t>(k < 2)});
  }
  return out;
}

// Its instrument: every parameter the line, bar and overshoot families read; a session
// from 09:00 to 17:30.
inline TRecSymbol BusyFuture() {
  TRecSymbol s;
  s.CodDB = "FDAX";
  s.BlockTrade = 50;
  s.BarreA = 100;
  s.Overshooting = 1.5;
  s.DecayMM = 0.1;
  s.BarreMM = 20;
  s.DecayPress = 0.6;
  s.SecIndVolumi = 60;
  s.PressBook = 100;
  s.OraOpen1 = s.OraOpen2 = 9.0 / 24;
  s.OraClose1 = s.OraClose2 = 17.5 / 24;
  return s;
}

}  // namespace qv::bench
