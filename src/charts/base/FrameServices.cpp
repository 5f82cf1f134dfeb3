/*
 * Keeps the program-wide engine services and the load-end hook in function-local statics, so they
 * exist on first use whatever the order of static initialisation. Every set of services passes
 * through WithDefaults, which fills a missing clock or trace with the system clock and the program
 * trace sink. Because of that, FrameNow can call the clock without a null check, while sound and
 * export stay null when not given.
 */
#include "FrameServices.h"

#include "TFrameContext.h"

#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace qv {

namespace {

class TSystemClock final : public IClock {
 public:
  DateTime Now() const override { return qv::Now(); }
};

class TProgramTraceSink final : public ITraceSink {
 public:
  void WriteTrace(std::string_view text) override { qv::WriteTrace(text); }
};

EngineServices WithDefaults(const EngineServices& s) {
  EngineServices out = s;
  if (!out.Clock) out.Clock = &SystemClock();
  if (!out.Trace) out.Trace = &ProgramTraceSink();
  return out;
}

EngineServices& ServicesSlot() {
  static EngineServices services = WithDefaults({});
  return services;
}

std::function<void()>& LoadEndHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

const IClock& SystemClock() {
  static const TSystemClock clock;
  return clock;
}

ITraceSink& ProgramTraceSink() {
  static TProgramTraceSink sink;
  return sink;
}

const EngineServices& frame_context::DefaultServices() {
  static const EngineServices services = WithDefaults({});
  return services;
}

void InstallEngineServices(const EngineServices& services) { ServicesSlot() = WithDefaults(services); }

const EngineServices& InstalledEngineServices() { return ServicesSlot(); }

// Reads the slot on each call, so a clock installed later takes effect at once for every frame.
DateTime FrameNow() { return ServicesSlot().Clock->Now(); }

void SetLoadEndHook(std::function<void()> hook) { LoadEndHook() = std::move(hook); }

const std::function<void()>& InstalledLoadEndHook() { return LoadEndHook(); }

void RunLoadEndHook() {
  if (LoadEndHook()) LoadEndHook()();
}

}  // namespace qv
