// The main window's "Accelerazioni" commands: the price levels window and the
// acceleration report windows.

#include <QAction>

#include "Forms.h"
#include "TfrmCliMax.h"
#include "TfrmLivelli.h"
#include "TfrmMain.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Describes one report command: the object name of the menu action, the file downloaded, the
// window title, and two values passed through to DownloadAndUpdateImage.
struct ReportCommand {
  const char* item;
  const char* file;
  const char* title;
  std::uint8_t infoSet;
  bool scheduleOn;
};
// mnuAccTendenzialeClick matches entries by item name. The two Climax entries share file and
// title, and mnuanaCliMaxClick always uses the first one.
constexpr ReportCommand ReportCommands[] = {
    {"mnuanaCliMax", "AccCumulateClimax.txt", "Climax delle accelerazioni 120 e 10 secondi", 0, false},
    {"mnuVisClimax", "AccCumulateClimax.txt", "Climax delle accelerazioni 120 e 10 secondi", 0, false},
    {"mnuAccTendenziale", "Acc30Tendenziale.txt", "Accelerazione Tendenziale 30 minuti.", 0, true},
    {"mnuAccTendenziale_Analisi_Default", "Acc30_analisi.txt", "Acc 30 confronto storico.", 1, true},
};

// Each call creates another report window owned by owner, and the download starts only after the
// window is shown.
void OpenReport(QWidget* owner, const ReportCommand& c) {
  auto* window = new TfrmCliMax(owner);
  window->show();
  window->DownloadAndUpdateImage(c.file, c.title, c.infoSet, c.scheduleOn);
}

}  // namespace

// Actions are found by object name. A name with no matching child is skipped, so its menu item
// stays unconnected.
void TfrmMain::ConnectReportMenus() {
  if (QAction* a = findChild<QAction*>("mnuVisualizzaLivelli"))
    connect(a, &QAction::triggered, this, &TfrmMain::mnuVisualizzaLivelliClick);
  for (const char* name : {"mnuanaCliMax", "mnuVisClimax"})
    if (QAction* a = findChild<QAction*>(name)) connect(a, &QAction::triggered, this, &TfrmMain::mnuanaCliMaxClick);
  for (const char* name : {"mnuAccTendenziale", "mnuAccTendenziale_Analisi_Default"})
    if (QAction* a = findChild<QAction*>(name))
      connect(a, &QAction::triggered, this, [this, a] { mnuAccTendenzialeClick(a); });
}

void TfrmMain::mnuVisualizzaLivelliClick() {
  guarded("TfrmMain.mnuVisualizzaLivelliClick", [&] {
    // Only one levels window exists at a time; levels_ points at the one opened here.
    if (IsFormOpen("TfrmLivelli")) return;
    auto* window = new TfrmLivelli();
    levels_ = window;
    window->show();
  });
}

void TfrmMain::mnuanaCliMaxClick() {
  guarded("TfrmMain.mnuanaCliMaxClick", [&] { OpenReport(this, ReportCommands[0]); });
}

void TfrmMain::mnuAccTendenzialeClick(QAction* item) {
  guarded("TfrmMain.mnuAccTendenzialeClick", [&] {
    // Opens every entry whose item equals the action's object name. A null action opens nothing.
    for (const ReportCommand& c : ReportCommands)
      if (item && item->objectName() == c.item) OpenReport(this, c);
  });
}

}  // namespace qv
