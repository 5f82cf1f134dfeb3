#pragma once
// The request of the chart window being built; the chart window sets it, its frames
// read it while they are created. GUI thread only.

#include "ChartRecords.h"

namespace qv {

extern TSelectedGraph SelectedGraph;

}  // namespace qv
