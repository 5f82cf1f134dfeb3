#include "TChartServices.h"

#include <QFileInfo>

#include "FrameServices.h"
#include "FrameShell.h"
#include "NoticeList.h"
#include "ProfileLayout.h"
#include "TFrameShell.h"
#include "TDailyComparisonShell.h"
#include "TLineChartShell.h"
#include "TDailyBarShell.h"
#include "TQtSoundPlayer.h"
#include "app/Globals.h"
#include "engineio/TEngineFileExport.h"
#include "util/Reports.h"

namespace qv {

TChartServices::TChartServices()
    : soundless_(std::make_unique<TNoticeList>(TNoticeLook{
          .Name = "SoundlessAlarms",
          .Heading = "Allarmi che non possono suonare:\n\n",
          .Footer = "Cosa fare: scegliere per questi allarmi un file audio che esista, intero e in un formato che il "
                    "programma suona (WAV PCM, MP3), oppure collegare un dispositivo audio."})),
      sound_(std::make_unique<TQtSoundPlayer>()),
      export_(std::make_unique<TEngineFileExport>(DownloadDir)),
      shell_(std::make_unique<TFrameShell>()) {
  // An alarm that cannot sound is said where the trader looks, once per file and cause: on
  // the status line and in a box that keeps every one told until it is read (several
  // alarms firing at once would overwrite each other on the line).
  sound_->SayFailures([this](const QString& path, const QString& cause) {
    const QString line = QFileInfo(path).fileName() + " : " + cause;
    ShowStatusMessage(0, SoundlessAlarmText + line.toStdString());
    soundless_->Add(line);
  });
  InstallEngineServices({&SystemClock(), &ProgramTraceSink(), sound_.get(), export_.get()});
  InstallFrameShell(shell_.get());
  lineShell_ = std::make_unique<TLineChartShell>();
  InstallLineChartShell(lineShell_.get());
  dailyShell_ = std::make_unique<TDailyBarShell>();
  InstallDailyBarShell(dailyShell_.get());
  comparisonShell_ = std::make_unique<TDailyComparisonShell>();
  InstallDailyComparisonShell(comparisonShell_.get());
  SetLoadEndHook([] {
    if (ProfileRestoreTimer) ProfileRestoreTimer->RestoreNext(ProfileRestoreTimer);
  });
}

QMessageBox* TChartServices::SoundlessAlarmsBox() const { return soundless_->Box(); }

TChartServices::~TChartServices() {
  SetLoadEndHook(nullptr);
  InstallDailyBarShell(nullptr);
  InstallDailyComparisonShell(nullptr);
  InstallLineChartShell(nullptr);
  InstallFrameShell(nullptr);
  InstallEngineServices({});
}

}  // namespace qv
