#pragma once
// The program's side of what the daily comparison charts open: the two symbol pickers,
// the sorted-data windows, the data window and the statistic table. TChartServices
// installs it.

#include "DailyComparisonShell.h"

namespace qv {

class TDailyComparisonShell final : public IDailyComparisonShell {
 public:
  void PickSymbols(GStyle Style, TDailyPercInfo& Info, int Left, int Top, QObject* Caller,
                   std::function<void(bool)> Done) override;
  void ShowSortData(const std::string& Caption, const std::string& Names, const std::string& Values,
                    int Lines) override;
  void ShowData(const std::string& Caption, const std::string& Names, const std::string& Values,
                int Lines) override;
  void ShowVolatilityTable(const std::vector<std::pair<std::string, std::vector<double>>>& Columns) override;
};

}  // namespace qv
