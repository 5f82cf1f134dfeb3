#pragma once
// Default window settings of a newly requested chart window.

#include "ChartRecords.h"

namespace qv {

// Writes the sixteen defaults into request.Info; the cursor and the visible count depend
// on request.Style, so the caller sets the style first. Every other field is kept.
void SetDefaultChartSettings(TSelectedGraph& request);

}  // namespace qv
