#pragma once
// The peak-monitor settings of a line chart. Execute opens a new dialog, modal without a
// nested event loop; Done receives the settings once it closes: the edited copy with
// Confirmed 1 after "Salva", the settings as given with Confirmed 0 otherwise.

#include <QDialog>

#include <functional>

#include "ChartRecords.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace qv {

class TfrmSpecialSettings : public QDialog {
  Q_OBJECT

 public:
  using DoneFn = std::function<void(const TPeakMonitorSettings&)>;

  explicit TfrmSpecialSettings(QWidget* parent = nullptr);

  // Only mode 0 (the peak monitor) is used.
  static TfrmSpecialSettings* Execute(std::uint8_t Mode, const TPeakMonitorSettings& Settings, DoneFn Done);

  QTabWidget* Pages;
  QLineEdit* edtAcc120;
  QLineEdit* edtAcc10;
  QLineEdit* edtSecondi120;
  QLineEdit* edtSecondi10;
  QCheckBox* chkAfterClose;
  QCheckBox* chkEsportaPeakMonitor;
  QPushButton* btnSalva;
  QPushButton* btnAnnulla;

  std::uint8_t Mode = 0;
  TPeakMonitorSettings Settings;

  void LoadSettings();
  void UpdateSaveButton();
  void StoreSettings();
  void btnSalvaClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace qv
