#pragma once
// The shell's windows the daily comparison charts open: the symbol pickers, the data
// windows and the statistic table. The shell installs its own at start-up; tests install
// a fake; with none installed a picker answers "cancelled" and the windows stay shut.
// GUI thread only.

#include <QObject>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ChartRecords.h"
#include "GStyle.h"

namespace qv {

class IDailyComparisonShell {
 public:
  virtual ~IDailyComparisonShell() = default;
  // The picker of the chart style at Left, Top; on OK Info is replaced and Done(true)
  // runs, otherwise Done(false). Nothing reaches a Caller that has gone away.
  virtual void PickSymbols(GStyle Style, TDailyPercInfo& Info, int Left, int Top, QObject* Caller,
                           std::function<void(bool)> Done) = 0;
  // A new data window on each call.
  virtual void ShowSortData(const std::string& Caption, const std::string& Names, const std::string& Values,
                            int Lines) = 0;
  // The single data window that follows the mouse.
  virtual void ShowData(const std::string& Caption, const std::string& Names, const std::string& Values,
                        int Lines) = 0;
  // The statistic table, emptied, with one volatility column per instrument.
  virtual void ShowVolatilityTable(const std::vector<std::pair<std::string, std::vector<double>>>& Columns) = 0;
};

void InstallDailyComparisonShell(IDailyComparisonShell* shell);
IDailyComparisonShell* InstalledDailyComparisonShell();

}  // namespace qv
