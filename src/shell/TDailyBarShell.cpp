/*
 * Forwards the daily bar chart's requests to the program's windows: data go to the window
 * DataWindow() returns, volatility to the one from TabStatisticWindow(), and moving averages to
 * TfrmMedieMobili::Execute.
 */
#include "TDailyBarShell.h"

#include "TfrmMedieMobili.h"
#include "TfrmShowData.h"
#include "TfrmTabStatistic.h"

namespace qv {

void TDailyBarShell::ShowData(const std::string& Caption, const std::string& Names, const std::string& Values) {
  TfrmShowData* window = DataWindow();
  window->ShowValues(Caption, Names, Values);
  window->show();
}

void TDailyBarShell::EditMovingAverages(const TMedieMobiliRec& Rec, std::function<void(const TMedieMobiliRec&)> Done) {
  TfrmMedieMobili::Execute(Rec, std::move(Done));
}

void TDailyBarShell::ShowDailyVolatility(const std::string& Name, const std::vector<double>& Open2,
                                         const std::vector<double>& High2, const std::vector<double>& Close2,
                                         const std::vector<double>& Close) {
  TfrmTabStatistic* table = TabStatisticWindow();
  // The table is cleared first, so it shows only this symbol's volatility column.
  table->ClearTable();
  table->AddDailyVolatilityColumn(Name, Open2, High2, Close2, Close);
  table->show();
}

}  // namespace qv
