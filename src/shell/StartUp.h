#pragma once

#include <functional>
#include <string>

namespace qv {

struct StartUpOptions {
  std::string appPath;                  // empty: the folder of the executable
  std::function<void()> onLoopStarted;  // called once the message loop runs (tests)
};

// The program's start-up sequence: trace, command line, SetDefVar, the long-lived
// windows in their order, the message loop. Returns the process exit code.
int RunProgram(int argc, char** argv);
int RunProgram(int argc, char** argv, const StartUpOptions& options);

}  // namespace qv
