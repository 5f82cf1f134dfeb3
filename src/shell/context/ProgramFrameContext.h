#pragma once
// The program's own frame context: what the chart window gives every frame it creates.

#include "TFrameContext.h"

namespace qv {

// The profile in use, the download folder and the store; the instrument master, the
// analysis server's lists, the modes, the settings files and the services the shell
// installed, each read at its use.
TFrameContext ProgramFrameContext();

}  // namespace qv
