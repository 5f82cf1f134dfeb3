#pragma once
// The shell's windows a line chart opens: the data window, the block-trade alert and the
// peak-monitor settings dialog. The shell installs its own at start-up; tests install a
// fake; with none installed these steps do nothing. GUI thread only.

#include <functional>
#include <string>

#include "ChartRecords.h"

namespace qv {

class ILineChartShell {
 public:
  virtual ~ILineChartShell() = default;
  // The single data window: names and values, one per line; created on first use.
  virtual void ShowData(const std::string& Caption, const std::string& Names, const std::string& Values) = 0;
  // A non-modal alert pop-up.
  virtual void ShowAlert(const std::string& Text, const std::string& Caption) = 0;
  // The peak-monitor settings dialog; Done gets the result (Confirmed 1 after saving).
  virtual void EditPeakSettings(const TPeakMonitorSettings& Settings,
                                std::function<void(const TPeakMonitorSettings&)> Done) = 0;
};

void InstallLineChartShell(ILineChartShell* shell);
ILineChartShell* InstalledLineChartShell();

}  // namespace qv
