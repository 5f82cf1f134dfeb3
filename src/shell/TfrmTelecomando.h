#pragma once
// The offline replay's remote control: a small window that stays on top, with the day and
// time to start from, the instrument, and PLAY, PAUSE, STOP and the speed buttons. The
// replay itself runs in the store's TReplay on timers; this window only sends commands
// and follows its end.

#include <functional>

#include "TDAV_BaseForm.h"
#include "db/ConnectionSettings.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QTimeEdit;
class QToolBar;
class QToolButton;

namespace qv {

class TReplay;

class TfrmTelecomando final : public TDAV_BaseForm {
  Q_OBJECT
 public:
  using SettingsSource = std::function<db::ConnectionSettings()>;

  // settings: the database the replay reads from (the store's settings in the program).
  TfrmTelecomando(TReplay& replay, SettingsSource settings, QWidget* parent = nullptr);
  ~TfrmTelecomando() override;

  bool Paused = false;
  bool Running = false;

  void FormCreate() override;
  // One item per master entry, "   [H]" after the code of a recorded one.
  void FillSymbols();
  // Enables the buttons for the state the command with this tag leads to (-1: idle).
  void SetButtonStates(int tag);
  // The one command handler of the tool bar buttons.
  void ToolBPauseClick(QToolButton* button);

  QDateEdit* DtHistD = nullptr;
  QTimeEdit* dtHistT = nullptr;
  QComboBox* cmbTitolo = nullptr;
  QLabel* StInfo = nullptr;
  QToolBar* ToolBComandi = nullptr;
  QToolButton* Button(int tag) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildForm();
  void Play();
  void ReplayFinished();

  TReplay& replay_;
  SettingsSource settings_;
};

}  // namespace qv
