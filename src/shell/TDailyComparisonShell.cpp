/*
 * Forwards the comparison charts' requests: the style picks the symbol picker, sorted data get a
 * fresh window of their own, and plain data go to the window DataWindow() returns.
 */
#include "TDailyComparisonShell.h"

#include "TDAV_BaseForm.h"
#include "TfrmListDailySpread.h"
#include "TfrmListPercSinottico.h"
#include "TfrmShowData.h"
#include "TfrmTabStatistic.h"

namespace qv {

void TDailyComparisonShell::PickSymbols(GStyle Style, TDailyPercInfo& Info, int Left, int Top, QObject* Caller,
                                        std::function<void(bool)> Done) {
  // DAILY_SPREAD opens the spread picker; every other style opens the percentage picker.
  if (Style == DAILY_SPREAD)
    TfrmListDailySpread::Execute(Info, Left, Top, Caller, std::move(Done));
  else
    TfrmListPercSinottico::Execute(Info, Left, Top, Caller, std::move(Done));
}

void TDailyComparisonShell::ShowSortData(const std::string& Caption, const std::string& Names,
                                         const std::string& Values, int Lines) {
  auto* w = new TfrmShowData(TDAV_BaseForm::MainForm());
  // Each call makes a new window under the main window, and it deletes itself when closed.
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->ShowValues(Caption, Names, Values);
  w->FitToLines(Lines, true);
  w->show();
}

void TDailyComparisonShell::ShowData(const std::string& Caption, const std::string& Names, const std::string& Values,
                                     int Lines) {
  TfrmShowData* window = DataWindow();
  window->ShowValues(Caption, Names, Values);
  window->FitToLines(Lines, true);
  window->show();
}

void TDailyComparisonShell::ShowVolatilityTable(
    const std::vector<std::pair<std::string, std::vector<double>>>& Columns) {
  TfrmTabStatistic* t = TabStatisticWindow();
  t->ClearTable();
  // One column per pair, after clearing, e.g. three symbols give three columns in the order given.
  for (const auto& [name, closes] : Columns) t->AddVolatilityColumn(name, closes);
  t->show();
}

}  // namespace qv
