// What the overlays from local and server files fill.

#include "TfraGHLOC.h"

namespace qv {

// The time-zone gap of the overlay files.
void TfraGHLOC::ReadGapHours() {}
// The acceleration overlays the window's settings had on.
void TfraGHLOC::RestoreAccOverlays() {}

}  // namespace qv
