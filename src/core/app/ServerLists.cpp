#include "app/ServerLists.h"

namespace qv {

std::vector<TAccumulateDynamic> AccumulateList;

}  // namespace qv
