#pragma once
// The program's side of what line charts open: the data window, the block-trade alert
// and the peak-monitor settings dialog. TChartServices installs it.

#include "LineChartShell.h"

namespace qv {

class TLineChartShell final : public ILineChartShell {
 public:
  void ShowData(const std::string& Caption, const std::string& Names, const std::string& Values) override;
  void ShowAlert(const std::string& Text, const std::string& Caption) override;
  void EditPeakSettings(const TPeakMonitorSettings& Settings,
                        std::function<void(const TPeakMonitorSettings&)> Done) override;
};

}  // namespace qv
