#pragma once
// Failed trace writes shown to the user: a message box on the GUI thread, never from a
// worker and never modal, so that the caller goes on; one box at a time.

namespace qv {

// From now on every failed trace write is shown; needs the application object.
void InstallTraceFailureBox();
// Stops showing them and closes the box still open.
void RemoveTraceFailureBox();

}  // namespace qv
