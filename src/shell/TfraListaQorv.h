#pragma once
// The symbol-list frame: available and selected instruments side by side with the four
// move buttons. The settings page "Lista Sinottico..." (the trend-volume synoptic list and
// its history depth); the daily-comparison pickers embed it twice and rebind its buttons.

#include "TfraSettingsBase.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace qv {

class TfraListaQorv : public TfraSettingsBase {
  Q_OBJECT
 public:
  explicit TfraListaQorv(QWidget* parent = nullptr);

  void LoadSettings() override;
  void SaveSettings() override;
  // The four buttons' handler, by the button pressed.
  void btnAddClick(QPushButton* Sender);

  // Moves the highlighted entry of from into to; from then highlights the same index, or
  // its first entry when that index is past the end. False when nothing is highlighted.
  static bool MoveCurrent(QListWidget* from, QListWidget* to);
  static void MoveAll(QListWidget* from, QListWidget* to);
  static QStringList Texts(const QListWidget* list);
  static bool Holds(const QListWidget* list, const QString& text, Qt::CaseSensitivity cs = Qt::CaseSensitive);

  QLabel* StaticText1;
  QLabel* lblTitoliDisponibili;
  QLabel* Label1;
  QListWidget* lstTitDisp;
  QListWidget* lstTitSel;
  QPushButton* btnAdd;
  QPushButton* btnAddAll;
  QPushButton* btnRemove;
  QPushButton* btnRemoveAll;
  QLabel* lblPeriodi;
  QLineEdit* edtPeriodi;  // the text part of UpDPeriodi
  QSpinBox* UpDPeriodi;
  QLabel* lblSaveInfo;

 private:
  bool loaded_ = false;
};

}  // namespace qv
