#pragma once
// The shell's windows a daily bar chart opens: the data window, the moving-average dialog
// and the statistic table. The shell installs its own at start-up; tests install a fake;
// with none installed these steps do nothing. GUI thread only.

#include <functional>
#include <string>
#include <vector>

#include "ChartRecords.h"

namespace qv {

class IDailyBarShell {
 public:
  virtual ~IDailyBarShell() = default;
  // The bar charts' single data window: names and values, one per line.
  virtual void ShowData(const std::string& Caption, const std::string& Names, const std::string& Values) = 0;
  // The moving-average dialog over a copy of Rec; Done gets the record after "Ok" only.
  virtual void EditMovingAverages(const TMedieMobiliRec& Rec, std::function<void(const TMedieMobiliRec&)> Done) = 0;
  // The statistic table, cleared, with one daily volatility column.
  virtual void ShowDailyVolatility(const std::string& Name, const std::vector<double>& Open2,
                                   const std::vector<double>& High2, const std::vector<double>& Close2,
                                   const std::vector<double>& Close) = 0;
};

void InstallDailyBarShell(IDailyBarShell* shell);
IDailyBarShell* InstalledDailyBarShell();

}  // namespace qv
