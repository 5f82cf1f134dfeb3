#pragma once
// The lists of the analysis server read at start-up that the charts use. They exist empty
// from the start and are filled once the profile is chosen. GUI thread only.

#include <string>
#include <vector>

namespace qv {

// One cumulative-acceleration profile configuration; its index is a chart window's
// AccCumulatID.
struct TAccumulateDynamic {
  std::string FileStem;
  std::string Title;  // the name the chooser and the window caption show
};

extern std::vector<TAccumulateDynamic> AccumulateList;

}  // namespace qv
