// What a chart test may install and must not leave behind: the frames' services, the
// shells they call and the end-of-load hook. Compiled into every test program that links
// the chart frames' base.

#include "FrameServices.h"
#include "FrameShell.h"
#include "support/TestState.h"

namespace {

const bool keptCharts = [] {
  qvtest::KeepInstalled(
      "InstallEngineServices", qv::InstalledEngineServices, qv::InstallEngineServices,
      [] {
        qv::EngineServices services;
        services.Trace = qvtest::Gone<qv::ITraceSink>();
        qv::InstallEngineServices(services);
      },
      [](const qv::EngineServices& s) { return s.Trace; });
  qvtest::KeepInstalledPointer("InstallFrameShell", qv::InstalledFrameShell, qv::InstallFrameShell);
  qvtest::KeepInstalledFunction("SetLoadEndHook", qv::InstalledLoadEndHook, qv::SetLoadEndHook, [] {});
  return true;
}();

}  // namespace
