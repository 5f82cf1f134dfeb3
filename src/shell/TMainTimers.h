#pragma once
// The main window's running timers: the clock of status panel 0, the database fill of
// panel 2 every 30 minutes, and the two automatic logouts (command line and profile),
// which close the main window saving the profile without asking.

#include <QObject>
#include <QTimer>
#include <functional>

#include "MarketRecords.h"

namespace qv {

class TfrmMain;

class TMainTimers : public QObject {
  Q_OBJECT
 public:
  static constexpr int OrarioIntervalMs = 1000;
  static constexpr int CheckDBIntervalMs = 30 * 60 * 1000;
  static constexpr int LogoutIntervalMs = 60 * 1000;

  // Starts the clock and the database check.
  explicit TMainTimers(TfrmMain& main);

  // The time of day the timers compare with; the system's local time unless replaced.
  std::function<DateTime()> Clock;

  QTimer& tmrOrario() { return tmrOrario_; }
  QTimer& TmrCheckDB() { return tmrCheckDB_; }
  QTimer& TmrLogout() { return tmrLogout_; }
  QTimer& TimerLogout() { return timerLogout_; }

  // At creation: the command line's logout time still lies ahead today.
  void ArmCommandLineLogout();
  // At the end of the profile load: the profile's logout time still lies ahead today.
  void ArmProfileLogout();
  void CheckDBSize();

  void tmrOrarioTimer();
  void TmrCheckDBTimer();
  void TmrLogoutTimer();
  void TimerLogoutTimer();

 private:
  double TimeOfDay() const;
  void CloseWithoutQuestion();

  TfrmMain& main_;
  QTimer tmrOrario_;
  QTimer tmrCheckDB_;
  QTimer tmrLogout_;
  QTimer timerLogout_;
};

}  // namespace qv
