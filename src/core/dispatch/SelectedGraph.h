#pragma once
// The request the chart chooser and the main window's chart commands fill before they
// open a chart window; the window takes its own copy. GUI thread only.

#include "ChartRecords.h"

namespace qv {

extern TSelectedGraph SelectedGraph;

}  // namespace qv
