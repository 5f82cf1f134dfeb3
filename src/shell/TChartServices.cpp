#include "TChartServices.h"

#include "FrameServices.h"
#include "ProfileLayout.h"
#include "TQtSoundPlayer.h"
#include "app/Globals.h"
#include "engineio/TEngineFileExport.h"

namespace qv {

TChartServices::TChartServices()
    : sound_(std::make_unique<TQtSoundPlayer>()), export_(std::make_unique<TEngineFileExport>(DownloadDir)) {
  InstallEngineServices({&SystemClock(), &ProgramTraceSink(), sound_.get(), export_.get()});
  SetLoadEndHook([] {
    if (ProfileRestoreTimer) ProfileRestoreTimer->RestoreNext(ProfileRestoreTimer);
  });
}

TChartServices::~TChartServices() {
  SetLoadEndHook(nullptr);
  InstallEngineServices({});
}

}  // namespace qv
