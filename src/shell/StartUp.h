#pragma once

namespace qv {

// The program's start-up sequence: trace, command line, SetDefVar, the long-lived
// windows in their order, the message loop. Returns the process exit code.
int RunProgram(int argc, char** argv);

}  // namespace qv
