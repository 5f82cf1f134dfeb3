#pragma once
// Questions about the program's open windows.

#include <string>

namespace qv {

// True when a window of exactly that class name (without namespace, case-sensitive)
// exists: a top-level window or a window inside an MDI area.
bool IsFormOpen(const std::string& className);

}  // namespace qv
