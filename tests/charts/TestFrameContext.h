#pragma once
// The context a test's frames read: the profile, download folder and store the test set
// up. A test that checks what a frame takes from its context builds one of its own.

#include "ProgramFrameContext.h"

namespace qvtest {

inline qv::TFrameContext TestContext() { return qv::ProgramFrameContext(); }

}  // namespace qvtest
