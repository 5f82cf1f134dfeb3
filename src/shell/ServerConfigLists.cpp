#include "ServerConfigLists.h"

namespace qv {

// Written with the server-analysis charts: until then the lists stay empty.
void FillArrayDynamicAcc() {}

}  // namespace qv
