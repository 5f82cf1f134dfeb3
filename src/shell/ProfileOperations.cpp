#include "ProfileOperations.h"

namespace qv {

namespace {
TProfileOperations ownOperations;
IProfileOperations* current = &ownOperations;
}  // namespace

// Not yet written: saving and restoring profiles lives in its own unit.
void TProfileOperations::SaveProfile() {}
bool TProfileOperations::SaveProfileAs(const std::string& Name) { return false; }
void TProfileOperations::CloseAllGraphs() {}
void TProfileOperations::LoadProfile() {}

IProfileOperations& ProfileOperations() { return *current; }

void SetProfileOperations(IProfileOperations* ops) { current = ops ? ops : &ownOperations; }

}  // namespace qv
