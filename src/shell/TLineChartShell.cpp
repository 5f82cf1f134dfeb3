#include "TLineChartShell.h"

#include "TDAV_BaseForm.h"
#include "TfrmAlerts.h"
#include "TfrmShowData.h"
#include "TfrmSpecialSettings.h"

namespace qv {

TLineChartShell::~TLineChartShell() { delete data_.data(); }

void TLineChartShell::ShowData(const std::string& Caption, const std::string& Names, const std::string& Values) {
  if (!data_) data_ = new TfrmShowData(TDAV_BaseForm::MainForm());
  data_->ShowValues(Caption, Names, Values);
  data_->show();
}

void TLineChartShell::ShowAlert(const std::string& Text, const std::string& Caption) {
  TfrmAlerts::Execute(Text, Caption);
}

void TLineChartShell::EditPeakSettings(const TPeakMonitorSettings& Settings,
                                       std::function<void(const TPeakMonitorSettings&)> Done) {
  TfrmSpecialSettings::Execute(0, Settings, std::move(Done));
}

}  // namespace qv
