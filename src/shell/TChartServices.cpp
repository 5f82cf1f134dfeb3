#include "TChartServices.h"

#include <QFileInfo>

#include "FrameServices.h"
#include "FrameShell.h"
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
    : sound_(std::make_unique<TQtSoundPlayer>()),
      export_(std::make_unique<TEngineFileExport>(DownloadDir)),
      shell_(std::make_unique<TFrameShell>()) {
  // An alarm that cannot sound is said where the trader looks, once per file and cause.
  sound_->SayFailures([](const QString& path, const QString& cause) {
    ShowStatusMessage(0, SoundlessAlarmText + QFileInfo(path).fileName().toStdString() + " : " + cause.toStdString());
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

TChartServices::~TChartServices() {
  SetLoadEndHook(nullptr);
  InstallDailyBarShell(nullptr);
  InstallDailyComparisonShell(nullptr);
  InstallLineChartShell(nullptr);
  InstallFrameShell(nullptr);
  InstallEngineServices({});
}

}  // namespace qv
