#pragma once
// The program's side of what the daily bar chart opens: the bar charts' data window, the
// moving-average dialog and the statistic table. TChartServices installs it.

#include "DailyBarShell.h"

namespace qv {

class TDailyBarShell final : public IDailyBarShell {
 public:
  void ShowData(const std::string& Caption, const std::string& Names, const std::string& Values) override;
  void EditMovingAverages(const TMedieMobiliRec& Rec, std::function<void(const TMedieMobiliRec&)> Done) override;
  void ShowDailyVolatility(const std::string& Name, const std::vector<double>& Open2, const std::vector<double>& High2,
                           const std::vector<double>& Close2, const std::vector<double>& Close) override;
};

}  // namespace qv
