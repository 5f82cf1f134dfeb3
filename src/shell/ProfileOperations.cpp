#include "ProfileOperations.h"

#include "ProfileKeys.h"

namespace qv {

namespace {
TProfileOperations ownOperations;
IProfileOperations* current = &ownOperations;
}  // namespace

// Not yet written: saving and restoring the windows of a profile lives in its own unit.
// A zeroed profile (no name or folder) is never saved.
void TProfileOperations::SaveProfile() {
  if (!HasCurrentProfile()) return;
}

bool TProfileOperations::SaveProfileAs(const std::string& Name) {
  if (!HasCurrentProfile() || !IsValidProfileName(Name)) return false;
  return false;  // the copy of a profile is not written yet
}

void TProfileOperations::CloseAllGraphs() {}

void TProfileOperations::LoadProfile() {
  LoadProfileKeys();
  // The profile's chart windows reopen here once they can be restored.
}

IProfileOperations& ProfileOperations() { return *current; }

void SetProfileOperations(IProfileOperations* ops) { current = ops ? ops : &ownOperations; }

void CreateTimerClass() {}

void ShowHelpPanels(bool show) {}

}  // namespace qv
