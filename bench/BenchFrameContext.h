#pragma once
// The context a benchmark's frames read: the program's, as the chart window gives it.

#include "ProgramFrameContext.h"

namespace qvbench {

inline qv::TFrameContext FrameContext() { return qv::ProgramFrameContext(); }

}  // namespace qvbench
