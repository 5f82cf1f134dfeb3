#pragma once
// Settings page "Rollover": replaces an instrument code by another in every profile, in
// the synoptic lists of the profiles file and in the chart windows of each profile folder.

#include <QPointer>
#include <string>

#include "TfraSettingsBase.h"

class QLineEdit;
class QMessageBox;
class QToolButton;

namespace qv {

class TfraRollover : public TfraSettingsBase {
  Q_OBJECT
 public:
  explicit TfraRollover(QWidget* parent = nullptr);

  void btnSaveClick();
  // The question while it is open.
  QMessageBox* Question() const;

  // The rollover itself, once confirmed. Throws when a file that exists cannot be read;
  // the profiles done before keep their changes, the others stay as they were.
  static void RollOver(const std::string& oldCode, const std::string& newCode);

  QLineEdit* edtOldValue;
  QLineEdit* edtNewValue;
  QToolButton* btnSave;

 private:
  QPointer<QMessageBox> question_;
};

}  // namespace qv
