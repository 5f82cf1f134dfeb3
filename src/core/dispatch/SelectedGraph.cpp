#include "dispatch/SelectedGraph.h"

namespace qv {

TSelectedGraph SelectedGraph;

}  // namespace qv
