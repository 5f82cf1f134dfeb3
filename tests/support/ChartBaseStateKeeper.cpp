// What a chart test may install and must not leave behind: the frames' services, the
// shells they call and the end-of-load hook. Compiled into every test program that links
// the chart frames' base.

#include "FrameServices.h"
#include "FrameShell.h"
#include "support/TestState.h"

namespace {

using qvtest::KeepState;
using qvtest::TRestore;

const bool keptCharts = [] {
  KeepState([]() -> TRestore {
    return [saved = qv::InstalledEngineServices()] { qv::InstallEngineServices(saved); };
  });
  KeepState([]() -> TRestore {
    return [saved = qv::InstalledFrameShell()] { qv::InstallFrameShell(saved); };
  });
  KeepState([]() -> TRestore {
    return [saved = qv::InstalledLoadEndHook()] { qv::SetLoadEndHook(saved); };
  });
  return true;
}();

}  // namespace
