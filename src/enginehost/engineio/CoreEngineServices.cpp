/*
 * Builds, once per process, the service set given to engines the host runs itself: a clock
 * returning qv::Now and a trace sink forwarding to qv::WriteTrace.
 */
#include "engineio/CoreEngineServices.h"

#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace qv {

namespace {

class TWallClock final : public IClock {
 public:
  DateTime Now() const override { return qv::Now(); }
};

class TTraceFile final : public ITraceSink {
 public:
  void WriteTrace(std::string_view text) override { qv::WriteTrace(text); }
};

}  // namespace

const EngineServices& CoreEngineServices() {
  static const TWallClock clock;
  static TTraceFile trace;
  static const EngineServices services{&clock, &trace, nullptr, nullptr};
  return services;
}

}  // namespace qv
