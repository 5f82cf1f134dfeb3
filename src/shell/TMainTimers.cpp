/*
 * Runs the main window's periodic work on four QTimers. The clock and the database check start in
 * the constructor, while each logout timer starts only when ArmCommandLineLogout or
 * ArmProfileLogout finds its time still ahead. Every tick reads the time of day from the
 * replaceable Clock, and a logout sets CloseWithoutAsking before closing the main window.
 */
#include "TMainTimers.h"

#include <QLabel>

#include "ColorRef.h"
#include "DatabaseFill.h"
#include "TApplication.h"
#include "TfrmMain.h"
#include "app/Globals.h"
#include "store/TQVDatabase.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Names the timer and sets its interval only; starting is left to the caller.
void Setup(QTimer& timer, const char* name, int interval) {
  timer.setObjectName(name);
  timer.setInterval(interval);
}

}  // namespace

// Parented to the main window, so Qt deletes it together with that window.
TMainTimers::TMainTimers(TfrmMain& main) : QObject(&main), Clock([] { return Now(); }), main_(main) {
  Setup(tmrOrario_, "tmrOrario", OrarioIntervalMs);
  Setup(tmrCheckDB_, "TmrCheckDB", CheckDBIntervalMs);
  Setup(tmrLogout_, "TmrLogout", LogoutIntervalMs);
  Setup(timerLogout_, "TimerLogout", LogoutIntervalMs);
  connect(&tmrOrario_, &QTimer::timeout, this, &TMainTimers::tmrOrarioTimer);
  connect(&tmrCheckDB_, &QTimer::timeout, this, &TMainTimers::TmrCheckDBTimer);
  connect(&tmrLogout_, &QTimer::timeout, this, &TMainTimers::TmrLogoutTimer);
  // The profile logout has no handler of its own: the application's handler takes its errors.
  connect(&timerLogout_, &QTimer::timeout, this, [this] { GlobalGuard(&timerLogout_, [&] { TimerLogoutTimer(); }); });
  tmrOrario_.start();
  tmrCheckDB_.start();
}

double TMainTimers::TimeOfDay() const { return TimeOf(Clock()); }

void TMainTimers::ArmCommandLineLogout() {
  // Armed only before the logout time, e.g. at 17:30 for 18:00. At 18:30 it stays off instead of
  // closing at its first tick.
  if (CmdLogoutEnabled && TimeOfDay() < TimeOf(CmdLogoutTime)) tmrLogout_.start();
}

void TMainTimers::ArmProfileLogout() {
  if (CurProfile.LogoutEnable && TimeOfDay() < TimeOf(CurProfile.LogoutTime)) timerLogout_.start();
}

void TMainTimers::tmrOrarioTimer() {
  guarded("Errore Timer: tmrOrarioTimer", [&] {
    main_.StatusPanel(TfrmMain::ClockPanelIndex)->setText(QString::fromStdString(FormatDateTime("hh:nn:ss", Clock())));
  });
}

void TMainTimers::TmrCheckDBTimer() {
  guarded("Errore Timer: TmrCheckDBTimer", [&] { CheckDBSize(); });
}

void TMainTimers::CheckDBSize() {
  try {
    const auto size = RealtimeDataSize(CurProfile.PathDBMySQL, Store);
    // When no size is read, the panel keeps its previous text.
    if (!size) return;
    const TDatabaseFill fill = DatabaseFillOf(*size);
    QLabel* panel = main_.StatusPanel(TfrmMain::DatabasePanelIndex);
    panel->setText(QString::fromStdString(fill.Text));
    panel->setToolTip(QString::fromStdString(fill.Hint));
    // Without a colour, the panel keeps its earlier background.
    if (fill.Color) {
      QPalette pal = panel->palette();
      pal.setColor(QPalette::Window, ColorFromRef(*fill.Color));
      panel->setPalette(pal);
    }
  } catch (const std::exception& e) {
    // A read error is reported as a status message and is not passed on.
    ShowStatusMessage(0, std::string("Lettura Dimensione DB: ") + e.what());
  }
}

void TMainTimers::TmrLogoutTimer() {
  guarded("Errore Timer: TmrLogoutTimer", [&] {
    // Fires each minute and keeps running until the time of day passes the logout time, then stops
    // before closing.
    if (TimeOfDay() <= TimeOf(CmdLogoutTime)) return;
    tmrLogout_.stop();
    CloseWithoutQuestion();
  });
}

void TMainTimers::TimerLogoutTimer() {
  if (TimeOfDay() > TimeOf(CurProfile.LogoutTime)) CloseWithoutQuestion();
}

void TMainTimers::CloseWithoutQuestion() {
  CloseWithoutAsking = true;
  main_.close();
}

}  // namespace qv
