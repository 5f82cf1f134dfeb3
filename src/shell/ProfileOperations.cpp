/*
 * Routes the profile menus' calls through a swappable IProfileOperations pointer that falls back
 * to a file-local TProfileOperations. The built-in saves refuse when there is no current profile
 * and hand the work to the profile-layout helpers. It also shows or hides the help panels of every
 * open chart window.
 */
#include "ProfileOperations.h"

#include "ProfileKeys.h"
#include "ProfileLayout.h"
#include "TfraGBase.h"
#include "TfrmContainer.h"
#include "util/Reports.h"

namespace qv {

namespace {
TProfileOperations ownOperations;
IProfileOperations* current = &ownOperations;
}  // namespace

// A zeroed profile (no name or folder) is never saved.
std::string TProfileOperations::SaveProfile() {
  if (!HasCurrentProfile()) return {};
  return SaveProfileLayout();
}

bool TProfileOperations::SaveProfileAs(const std::string& Name) {
  if (!HasCurrentProfile() || !IsValidProfileName(Name)) {
    ShowStatusMessage(0, std::string(SaveFailedText) + (HasCurrentProfile() ? "nome di profilo non valido" : "nessun profilo in uso"));
    return false;
  }
  return SaveProfileLayoutAs(Name);
}

void TProfileOperations::CloseAllGraphs() { CloseChartWindows(); }

void TProfileOperations::LoadProfile() {
  LoadProfileKeys();
  RestoreProfileWindows();
}

IProfileOperations& ProfileOperations() { return *current; }

void SetProfileOperations(IProfileOperations* ops) { current = ops ? ops : &ownOperations; }

IProfileOperations* InstalledProfileOperations() { return current == &ownOperations ? nullptr : current; }

void ShowHelpPanels(bool show) {
  constexpr int HelpPanelTag = 1500;
  for (TfrmContainer* w : TfrmContainer::OpenChartWindows()) {
    for (QWidget* c : w->findChildren<QWidget*>()) {
      // Panels are recognised only by a Tag property of 1500; children without one read as 0 and
      // are skipped.
      if (c->property("Tag").toInt() != HelpPanelTag) continue;
      c->setVisible(show);
      // A panel inside one of the window's frames is raised so that the frame does not cover it.
      for (TfraGBase* f : w->Frames)
        if (f->isAncestorOf(c)) c->raise();
    }
  }
}

}  // namespace qv
