#include "sources/SourceClock.h"

#include "util/DateTimeSerial.h"

namespace qv {

namespace {
class TSystemSourceClock final : public ISourceClock {
 public:
  DateTime Now() const override { return qv::Now(); }
};
}  // namespace

const ISourceClock& SystemSourceClock() {
  static const TSystemSourceClock clock;
  return clock;
}

}  // namespace qv
