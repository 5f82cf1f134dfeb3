#pragma once
// Settings page "Profilo ...": automatic connection of the data source at start-up and
// the client logout time.

#include <cstdint>

#include "TfraSettingsBase.h"

class QCheckBox;
class QRadioButton;
class QTimeEdit;

namespace qv {

class TfraProf : public TfraSettingsBase {
  Q_OBJECT
 public:
  explicit TfraProf(QWidget* parent = nullptr);

  void LoadSettings() override;
  void SaveSettings() override;
  void RBNonAttivaClick(QRadioButton* Sender);
  void CheckLogoutEnableClick();

  QRadioButton* RBNonAttiva;
  QRadioButton* RBIB;
  QRadioButton* RBVT;
  QCheckBox* CheckLogoutEnable;
  QTimeEdit* dtLogout;
  std::uint8_t Source = 0;  // the chosen data source
};

}  // namespace qv
