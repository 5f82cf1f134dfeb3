#pragma once
// What every chart frame takes from the program: the services its engine is created
// with (clock, trace, alarm sound, file export) and the end-of-load notice for the
// profile restore. The shell installs the program's own at start-up; tests and
// benchmarks install fakes. Until then the system clock and the trace file serve, with
// no sound and no export. GUI thread only.

#include <functional>

#include "EngineInterfaces.h"
#include "MarketRecords.h"

namespace qv {

// Services for every engine created from now on; a null member falls back to the
// defaults above (clock and trace) or to none (sound, export).
void InstallEngineServices(const EngineServices& services);
const EngineServices& InstalledEngineServices();
// The installed clock's time: the frames' history windows and repaint throttle.
DateTime FrameNow();

// Local wall-clock time and the program's trace file, as engine services.
const IClock& SystemClock();
ITraceSink& ProgramTraceSink();

// Called 100 ms after a frame ended its load (the profile restore opens the next
// window). Empty: nothing.
void SetLoadEndHook(std::function<void()> hook);
const std::function<void()>& InstalledLoadEndHook();
void RunLoadEndHook();

}  // namespace qv
