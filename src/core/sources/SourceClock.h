#pragma once
// The time source of the live-data adapters. The watchdog and the line parser read the
// time through it, so tests can move the clock by hand. Now() is called from reader
// threads too and must be thread-safe.

#include "MarketRecords.h"

namespace qv {

class ISourceClock {
 public:
  virtual ~ISourceClock() = default;
  virtual DateTime Now() const = 0;
};

// Local wall-clock time (qv::Now).
const ISourceClock& SystemSourceClock();

}  // namespace qv
