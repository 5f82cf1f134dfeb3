#pragma once

#include <functional>
#include <string>

namespace qv {

struct StartUpOptions {
  std::string appPath;                  // empty: the folder of the executable
  // Called once the message loop runs, or the loop of the box that refuses a second program
  // started from the same folder (tests).
  std::function<void()> onLoopStarted;
};

// The program's start-up sequence: trace, command line, SetDefVar, the long-lived
// windows in their order, the message loop. Returns the process exit code: 3 when another
// program runs from the same folder (told in a box).
int RunProgram(int argc, char** argv);
int RunProgram(int argc, char** argv, const StartUpOptions& options);

}  // namespace qv
