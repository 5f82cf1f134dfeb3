#pragma once
// Settings page "Grafici lineari": the line-chart engine limits, the histogram division
// time, the background colour and the block-trade alerts.

#include <array>

#include "TfraSettingsBase.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QTimeEdit;

namespace qv {

class TfraSettGLineare : public TfraSettingsBase {
  Q_OBJECT
 public:
  explicit TfraSettGLineare(QWidget* parent = nullptr);

  void LoadSettings() override;
  void SaveSettings() override;
  void RB35000Click(QRadioButton* Sender);
  void RB5000Click(QRadioButton* Sender);

  // The current value of a group: its Tag.
  static int GroupTag(const QGroupBox* group);

  QTimeEdit* DtPDivIst;
  QGroupBox* GBMaxLinearData;
  QGroupBox* GBSwapLinearData;
  std::array<QRadioButton*, 4> MaxButtons{};   // RB35000, RB50000, RB75000, RB100000
  std::array<QRadioButton*, 4> SwapButtons{};  // RB5000, RB10000, RB15000, RB20000
  QComboBox* cmbSfondo;
  QCheckBox* chkAlertBlockTrade;
  QCheckBox* chkDebugOnly;
  QLineEdit* edtTickVisibili;
  QLineEdit* edtSwap;

 private:
  bool loaded_ = false;
};

}  // namespace qv
