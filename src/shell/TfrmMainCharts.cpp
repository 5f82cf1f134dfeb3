// The main window's commands that open chart windows.

#include <QAction>
#include <QMenu>

#include "Forms.h"
#include "TfrmContainer.h"
#include "TfrmMain.h"
#include "TfrmSelectGraph.h"
#include "TfrmSelectGraphServer.h"
#include "dispatch/ChartDefaults.h"
#include "dispatch/SelectedGraph.h"
#include "util/Trace.h"

namespace qv {

// The shared SelectedGraph is cleared first and the chooser is shown without waiting. Its OK
// handler fills SelectedGraph directly, so this lambda reads it only after Finished reports
// Confirmed. Any other result, whether Annulla or closing from the title bar, opens nothing.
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

// Saves the settings of each chart window that is not closed. Each save is guarded on its own, so
// one chart that throws does not keep the others from saving.
void TfrmMain::mnuSaveAllChartsClick() {
  for (QWidget* w : ApplicationForms())
    if (auto* chart = qobject_cast<TfrmContainer*>(w); chart && !chart->ClosedWindow())
      guarded("TfrmMain.mnuSaveAllChartsClick", [&] { chart->ToolBSaveSettingsClick(); });
}

void TfrmMain::mnu_GraficiClick() {
  guarded("TfrmMain.mnu_GraficiClick", [&] {
    auto* chooser = new TfrmSelectGraphServer();
    // On confirmation the chooser's Result becomes ServerChoice, which OpenServerAnalyses reads
    // for its analysis kinds.
    connect(chooser, &TfrmSelectGraphServer::Finished, this, [this, chooser](int result) {
      if (result != TfrmSelectGraphServer::Confirmed) return;
      guarded("TfrmMain.mnu_GraficiClick", [&] {
        ServerChoice = chooser->Result;
        // Once-only styles are tracked per confirmed choice. Such a style can open again after a
        // new choice, but only once across all instruments of the same choice.
        onceOpened_.clear();
        // With no instrument codes, every analysis kind opens once with an empty code. Otherwise
        // each kind opens for each code: 2 codes and 3 kinds give up to 6 windows.
        if (ServerChoice.Titoli.empty())
          OpenServerAnalyses("");
        else
          for (const std::string& code : ServerChoice.Titoli) OpenServerAnalyses(code);
        UpdateMenuWindows();
      });
    });
    chooser->show();
  });
}

// SelectedGraph is rebuilt from scratch for each analysis kind, so no setting carries over from
// the previous window.
void TfrmMain::OpenServerAnalyses(const std::string& code) {
  for (const std::int32_t kind : ServerChoice.TipiAnalisi) {
    SelectedGraph = TSelectedGraph{};
    SelectedGraph.Confirmed = true;
    SelectedGraph.Symbol.CodDB = code;
    SelectedGraph.SymbolIndex = -1;  // a server instrument, not one of the master
    SelectedGraph.Style = AnalysisToGStyle(kind);
    const bool onceOnly = OnceOnlyAnalysisStyle(SelectedGraph.Style);
    // With codes A and B, a once-only style opens for A and is skipped for B.
    if (onceOnly && onceOpened_.count(SelectedGraph.Style)) continue;
    // Defaults are applied before the toolbar override, so they cannot undo OpensWithToolBar.
    SetDefaultChartSettings(SelectedGraph);
    if (const TStyleRow* row = FindStyleRow(SelectedGraph.Style); row && row->OpensWithToolBar)
      SelectedGraph.Info.ToolBarVisible = true;
    // One window that fails to build does not keep the others from opening.
    guarded("TfrmMain.OpenServerAnalyses", [&] { TfrmContainer::Open(SelectedGraph, this, true); });
    // The style is recorded even when its window failed to build, so it is not tried again for
    // later codes.
    if (onceOnly) onceOpened_.insert(SelectedGraph.Style);
  }
}

// Opens the historic ACC30 percentile chart directly, with no chooser and no instrument.
void TfrmMain::mnuAcc30PercentiliStoricoClick() {
  guarded("TfrmMain.mnuAcc30PercentiliStoricoClick", [&] {
    SelectedGraph = TSelectedGraph{};
    SelectedGraph.Confirmed = true;
    SelectedGraph.Style = ACC30PercentiliStorico;
    SetDefaultChartSettings(SelectedGraph);
    TfrmContainer::Open(SelectedGraph, this, true);
    UpdateMenuWindows();
  });
}

namespace {

// All ampersands are stripped from the menu text, so "&FIB" gives "FIB", and the result is used as
// an instrument code. A null action gives an empty string.
std::string Caption(const QAction* item) { return item ? item->text().remove('&').toStdString() : std::string(); }

}  // namespace

// The code comes only from the caller, and SymbolIndex is 0 here, unlike the -1 used for server
// instruments. This method is not guarded itself, so its callers wrap it.
void TfrmMain::OpenInstrumentChart(GStyle style, const std::string& code) {
  SelectedGraph = TSelectedGraph{};
  SelectedGraph.Confirmed = true;
  SelectedGraph.Style = style;
  SelectedGraph.Symbol.CodDB = code;
  SelectedGraph.SymbolIndex = 0;
  SetDefaultChartSettings(SelectedGraph);
  TfrmContainer::Open(SelectedGraph, this, true);
  UpdateMenuWindows();
}

void TfrmMain::CommonMenuPercentiliClick(QAction* Sender) {
  guarded("TfrmMain.CommonMenuPercentiliClick", [&] { OpenInstrumentChart(PERCENTILI, Caption(Sender)); });
}

void TfrmMain::CommonDynamicMenuClick(QAction* Sender) {
  guarded("TfrmMain.CommonDynamicMenuClick", [&] {
    // The data tag picks the chart: 1 opens percentiles, 2 opens ACCCUM_1PR, and any other tag
    // does nothing.
    const int tag = Sender->data().toInt();
    if (tag != 1 && tag != 2) return;
    const auto* owner = qobject_cast<const QMenu*>(Sender->parent());
    // The instrument code is the caption of the submenu holding the action, not the action's own
    // text.
    OpenInstrumentChart(tag == 1 ? PERCENTILI : ACCCUM_1PR, Caption(owner ? owner->menuAction() : nullptr));
  });
}

}  // namespace qv
