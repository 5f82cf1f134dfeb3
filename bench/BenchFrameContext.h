#pragma once
// The context a benchmark's frames read: the program's profile, download folder and store,
// as the chart window gives them.

#include "TFrameContext.h"
#include "app/Globals.h"
#include "store/TQVDatabase.h"

namespace qvbench {

inline qv::TFrameContext FrameContext() { return {&qv::CurProfile, qv::DownloadDir, [] { return qv::Store; }}; }

}  // namespace qvbench
