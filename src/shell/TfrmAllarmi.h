#pragma once
// The alarm editor of one chart window: lists the window's alarms from WindowsInfo.txt,
// lets the user add, change and delete them and writes the whole list back on "Salva".
// Shown window-modal with open(); the caller learns the result from finished().

#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "TAlarmSetting.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QSplitter;

namespace qv {

class ISoundPlayer;
class TQtSoundPlayer;
class TSoundWorker;

// One alarm of the editor's list.
struct TClassAlarm {
  bool Complete = false;  // series, type, value and sound are all valid
  std::int32_t Index = 0;  // the number its entry shows: its place in the list, as "Salva" numbers its keys
  TAlarmSetting Alarm;
};

class TfrmAllarmi : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* OverShootingMessage = "Si può inserire solamente un''allarme di tipo Overshooting!";
  static constexpr int HelpTopic = 61;
  static constexpr int MinListWidth = 50;

  explicit TfrmAllarmi(QWidget* parent = nullptr);
  ~TfrmAllarmi() override;

  // ================= components =================
  QListWidget* AlarmList;
  QSplitter* Splitter1;
  QLabel* labelSerie;
  QComboBox* cmbSerie;
  QLabel* labelTipo;
  QComboBox* CmbTipo;
  QLabel* labelValore;
  QLineEdit* edtValore;
  QLabel* labelValoreForma;  // under the value, shown while its text is no number
  QLabel* labelSuono;
  QLineEdit* edtSuono;
  QLabel* labelSuonoStato;  // under the sound, shown while the chosen or tested file cannot sound
  QPushButton* BitBtn1;
  QPushButton* btnTestSound;
  QLabel* labelRiallarme;
  QLineEdit* edtPerc;  // the text part of UpDown1, read-only
  QSpinBox* UpDown1;
  QCheckBox* checkEnableDisable;
  QPushButton* btnNuovo;
  QPushButton* btnElimina;
  QPushButton* btnSalva;
  QPushButton* BitBtn2;
  QLabel* Image2;
  QPointer<QFileDialog> OPD;  // while the "..." dialog is open

  // ================= fields =================
  std::string SettingsKey;
  bool Updating = false;
  bool IsOvershooting = false;
  // The sound of "test"; null: the program's own player, made on first use.
  ISoundPlayer* SoundPlayer = nullptr;

  // The alarms of the window section Key. Called once, before the editor shows.
  void LoadChartAlarms(const std::string& Key);
  // The list's alarms in list order.
  const std::vector<TClassAlarm>& Alarms() const { return alarms_; }

  // A threshold as the editor shows it: the locale's number without group separators, as
  // short as reads back to the same value.
  static QString ThresholdText(double value);
  // The threshold a text stands for: the locale's finite number, without group separators.
  // The other decimal mark ("2,75" where the locale writes 2.75, or the other way round)
  // is taken too, unless it may stand for thousands ("2,750").
  static bool ValueOf(const QString& text, double& value);
  // What the editor says of a value that is no number.
  static QString ValueFormText();
  // What it says of a sound file that cannot sound.
  static constexpr const char* SoundProblemText = "Suono non riproducibile: ";
  // What it says when "Salva" cannot write the alarms: this, then the cause.
  static constexpr const char* NotSavedText = "Allarmi non salvati: ";

  // ================= handlers =================
  void FormCreate();
  void AlarmListClick();
  void cmbSerieChange(QObject* Sender);
  void btnNuovoClick();
  void btnEliminaClick();
  void btnSalvaClick();
  void BitBtn1Click();
  void btnTestSoundClick();
  // Has the sound's file checked; what is wrong with it shows under it.
  void CheckSound();
  // The list's new width, refused (the old one) under MinListWidth.
  int Splitter1CanResize(int NewSize, int OldSize) const;
  void Image2Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildComponents();
  void ReloadAlarms();
  void ShowAlarm();
  void ApplySerieRules();
  void StoreEditor(int Row);
  void UpdateSaveButton();
  void WriteAlarms();
  void ClearEditor(bool keepRearmAndEnable);
  void SetBold(QLabel* label, bool bold);
  // A note over the editor, named for tests.
  void Tell(const char* name, const QString& text);
  // The emphasis of the four labels from the shown values; true when all are valid.
  bool MarkMissing();
  static QString EntryNumber(int index);
  // The player that checks the sound files: SoundPlayer when it is the program's Qt
  // player, else one of the editor's own, made on first use.
  TQtSoundPlayer& Checker();
  // A file checked or played: its cause shown when it is the sound in the editor.
  void ShowSoundState(const QString& path, const QString& cause);
  static std::string EntryText(const TClassAlarm& a, bool isNew);

  std::vector<TClassAlarm> alarms_;  // in step with AlarmList's rows
  std::vector<TAlarmSetting> loaded_;  // as read from the file
  std::unique_ptr<TQtSoundPlayer> ownPlayer_;
  QPointer<TSoundWorker> watched_;  // the checker's, whose findings show under the sound
};

}  // namespace qv
