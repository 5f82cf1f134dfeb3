// The main window's commands that open chart windows.

#include "Forms.h"
#include "TfrmContainer.h"
#include "TfrmMain.h"
#include "TfrmSelectGraph.h"
#include "dispatch/SelectedGraph.h"
#include "util/Trace.h"

namespace qv {

void TfrmMain::mnuNuovoGraficoClick() {
  guarded("TfrmMain.mnuNuovoGraficoClick", [&] {
    SelectedGraph = TSelectedGraph{};
    auto* chooser = new TfrmSelectGraph();
    connect(chooser, &TfrmSelectGraph::Finished, this, [this](int result) {
      if (result != TfrmSelectGraph::Confirmed) return;
      guarded("TfrmMain.mnuNuovoGraficoClick", [&] {
        TfrmContainer::Open(SelectedGraph, this);
        UpdateMenuWindows();
      });
    });
    chooser->show();
  });
}

void TfrmMain::mnuSaveAllChartsClick() {
  for (QWidget* w : ApplicationForms())
    if (auto* chart = qobject_cast<TfrmContainer*>(w); chart && !chart->ClosedWindow())
      guarded("TfrmMain.mnuSaveAllChartsClick", [&] { chart->ToolBSaveSettingsClick(); });
}

}  // namespace qv
