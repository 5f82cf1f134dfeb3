#pragma once
// What the program gives every chart frame, installed for as long as this object lives:
// the engines' services (the system clock, the trace file, the alarm sounds through Qt
// Multimedia, the export files in the download folder) and the end-of-load notice that
// lets the profile restore open its next window. Created at start-up after SetDefVar.

#include <memory>

class QMessageBox;

namespace qv {

class TEngineFileExport;
class TFrameShell;
class TDailyComparisonShell;
class TLineChartShell;
class TNoticeList;
class TDailyBarShell;
class TQtSoundPlayer;

class TChartServices {
 public:
  TChartServices();
  ~TChartServices();
  TChartServices(const TChartServices&) = delete;
  TChartServices& operator=(const TChartServices&) = delete;

  // The box that lists the alarms that could not sound while it is open; null when none is.
  QMessageBox* SoundlessAlarmsBox() const;

 private:
  // Before the player: it outlives the player's last word.
  std::unique_ptr<TNoticeList> soundless_;
  std::unique_ptr<TQtSoundPlayer> sound_;
  std::unique_ptr<TEngineFileExport> export_;
  std::unique_ptr<TFrameShell> shell_;
  std::unique_ptr<TLineChartShell> lineShell_;
  std::unique_ptr<TDailyBarShell> dailyShell_;
  std::unique_ptr<TDailyComparisonShell> comparisonShell_;
};

}  // namespace qv
