#include "sources/SourceClock.h"

#include <chrono>
#include <climits>

#include "util/DateTimeSerial.h"

namespace qv {

namespace {
class TSystemSourceClock final : public ISourceClock {
 public:
  // qv::Now to the millisecond. The local time of a whole second is worked out once per
  // second and thread: readers stamp every read, and the time-zone conversion takes a
  // process-wide lock.
  DateTime Now() const override {
    using namespace std::chrono;
    const long long ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const long long secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    thread_local long long cachedSecs = LLONG_MIN;
    thread_local DateTime cachedBase = 0;
    if (secs != cachedSecs) {
      cachedBase = FromTimePoint(system_clock::time_point(seconds(secs)));
      cachedSecs = secs;
    }
    return cachedBase + static_cast<double>(ms - secs * 1000) / MSecsPerDay;
  }
};
}  // namespace

const ISourceClock& SystemSourceClock() {
  static const TSystemSourceClock clock;
  return clock;
}

}  // namespace qv
