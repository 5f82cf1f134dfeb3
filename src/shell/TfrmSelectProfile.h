#pragma once
// The profile chooser of the start-up: lists the profiles of QVCliProfiles.ini, makes the
// selected one current, creates, overwrites and deletes profiles. Modal over the main
// window without a nested event loop: finished() tells how it closed.

#include <QString>
#include <QStringList>
#include <QTimer>
#include <string>

#include "TDAV_BaseForm.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qv {

class TfrmSelectProfile : public TDAV_BaseForm {
  Q_OBJECT
 public:
  static constexpr int ModalResultOk = 1;
  static constexpr int StartProfileDelayMs = 1000;
  static constexpr const char* InvalidProfileText = "Nome profilo non valido";
  // A good name whose folder is a link to somewhere else.
  static constexpr const char* FolderOutsideText = "Cartella del profilo fuori dalla cartella dei profili";
  static constexpr const char* BaseHttpMissingText = "Inserire in Base Http l'indirizzo del server di analisi";
  static constexpr const char* MissingInputsText = "Profilo non salvato: compilare i campi in giallo: ";

  // Deletes itself when it closes.
  explicit TfrmSelectProfile(QWidget* owner);

  void FillProfileList();
  // Section Name of the profiles file into the inputs, CurProfile and the connection
  // globals. Throws on a value that does not convert; the fields before it are set.
  void LoadProfileSettings(const std::string& Name);
  // Writes the inputs as profile Name (asking first when it exists).
  void SaveProfileSettings(const std::string& Name);
  void RepairActiveWindows();
  bool ValidateInputs() override;

  void cmbProfiloChange();
  void cmdOkClick();
  void cmdSalvaClick();
  void cmdCancellaClick();
  void cmdNewProfileClick();
  void cmdSelDirClick(QPushButton* sender);
  void btnRepairClick();
  void TmrStartProfileTimer();

  int ModalResult() const { return modalResult_; }
  QTimer& TmrStartProfile() { return tmrStartProfile_; }

 signals:
  // Once, as the chooser closes: ModalResultOk, or 0 for any other way out.
  void finished(int result);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildComponents();
  void WriteProfileSettings(const std::string& Name, const std::vector<std::pair<std::string, std::string>>& keys);
  std::string Text(const QLineEdit* edit) const;
  // The captions of the blank edits and of the lists without a choice, in form order.
  QStringList MissingInputs() const;
  void ShowSaveWarning(const QString& text);
  void ClearSaveWarning();
  // The listed profile and the loaded one's name are folder names and CurProfile has that
  // folder; otherwise the chooser says so and false.
  bool HasUsableFolder(const std::string& listed);
  // Why a name is refused: the name itself, or its folder lying elsewhere.
  static const char* RefusalText(const std::string& name);

  QLineEdit* edtProfilo;
  QComboBox* cmbLingua;
  QComboBox* cmbStile;
  QLineEdit* edtDirImages;
  QPushButton* cmdSelDir;
  QLineEdit* edtDBMySQL;
  QPushButton* cmdSelDirDB;
  QLineEdit* edtBaseHttp;
  QLineEdit* edtIBIP;
  QLineEdit* edtIBPortaSocket;
  QLineEdit* edtVTIP;
  QLineEdit* EdtT3OpenIP;
  QLineEdit* edtT3OpenTCPPort;
  QLineEdit* edtT3OpenHTTPPort;
  QLineEdit* edtT3OpenText;
  QComboBox* cmbProfilo;
  QPushButton* cmdOk;
  QPushButton* cmdCancella;
  QPushButton* btnRepair;
  QPushButton* cmdNewProfile;
  QPushButton* cmdSalva;
  QPlainTextEdit* memInfo;
  QTimer tmrStartProfile_;
  int modalResult_ = 0;
  bool finished_ = false;
  QString saveWarning_;  // what "Salva" last wrote into memInfo
};

}  // namespace qv
