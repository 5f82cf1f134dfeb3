/*
 * Forwards line charts' requests: data go to the window DataWindow() returns, alerts to
 * TfrmAlerts::Execute, and the peak-monitor settings, with the caller's Done, to
 * TfrmSpecialSettings::Execute.
 */
#include "TLineChartShell.h"

#include "TfrmAlerts.h"
#include "TfrmShowData.h"
#include "TfrmSpecialSettings.h"

namespace qv {

void TLineChartShell::ShowData(const std::string& Caption, const std::string& Names, const std::string& Values) {
  TfrmShowData* data = DataWindow();
  data->ShowValues(Caption, Names, Values);
  data->show();
}

void TLineChartShell::ShowAlert(const std::string& Text, const std::string& Caption) {
  TfrmAlerts::Execute(Text, Caption);
}

void TLineChartShell::EditPeakSettings(const TPeakMonitorSettings& Settings,
                                       std::function<void(const TPeakMonitorSettings&)> Done) {
  TfrmSpecialSettings::Execute(0, Settings, std::move(Done));
}

}  // namespace qv
