#pragma once
// Settings page "Allarmi ...": the sound alerts of the one-minute volume filters, ten rows
// of symbols, filter type and sound file.

#include <QPointer>
#include <array>

#include "TfraSettingsBase.h"
#include "app/ProfileRec.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qv {

class TfraAllarmi : public TfraSettingsBase {
  Q_OBJECT
 public:
  static constexpr int RowCount = FilterAlarmCount;
  static constexpr int TypeCount = 13;

  explicit TfraAllarmi(QWidget* parent = nullptr);

  void LoadSettings() override;
  void SaveSettings() override;
  // The three handlers shared by the rows; each acts on row Tag of its sender.
  void edtAlarms_1Change(QLineEdit* Sender);
  void btnTestSound_1Click(QToolButton* Sender);
  void btnAlarms_1Click(QPushButton* Sender);

  // The folder the sound dialog opens in.
  static QString SoundsFolder();
  // The open sound dialog, while it is shown.
  QFileDialog* OPD() const;

  QCheckBox* Chk_AL_FiltriUnMinuto;
  std::array<QLineEdit*, RowCount> edtSymbols{};
  std::array<QComboBox*, RowCount> tipo{};
  std::array<QLineEdit*, RowCount> edtAlarms{};
  std::array<QPushButton*, RowCount> btnAlarms{};
  std::array<QToolButton*, RowCount> btnTestSound{};

 private:
  // The row's control named prefix + n, found by name as the shared handlers do.
  template <class T>
  T* RowControl(const char* prefix, int n) const;

  QPointer<QFileDialog> opd_;
};

}  // namespace qv
