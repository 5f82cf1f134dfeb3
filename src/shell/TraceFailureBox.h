#pragma once
// Failed writes shown to the user: the trace file, and the trade step's memory (a file that
// cannot be written, or one another program holds). A message box on the GUI thread, never
// from a worker and never modal, so that the caller goes on; one box of each at a time.

namespace qv {

// From now on every such failure is shown; needs the application object.
void InstallTraceFailureBox();
// Stops showing them and closes the boxes still open.
void RemoveTraceFailureBox();

}  // namespace qv
