#pragma once
// Starting the local trading workstation, typing its login and answering its prompts.
// Every wait is a timer step on the GUI thread (no blocking loop, no nested event loop);
// the waits' durations come from one TTwsStartTimings, so tests run them short.

#include <string>

namespace qv {

// Starts the local workstation when needed (up to 10 attempts), then connects IBSource.
void ConnectIB();
// Answers the workstation prompt window with exactly this title (Space, later Tab+Space).
void ConfirmTWSPrompt(const std::string& Title);

}  // namespace qv
