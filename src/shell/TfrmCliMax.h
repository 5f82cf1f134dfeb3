#pragma once
// The acceleration report window: a text report of the analysis server shown in a memo,
// downloaded again by the refresh button and, with the schedule on, every refresh period
// while the time of day lies in one of the schedule's windows (Acc30Info or Acc30Info2).
// The schedule's window index lives in the shared schedule: report windows on the same
// schedule advance it together, and it is never reset while the program runs.
//
//   auto* w = new TfrmCliMax(mainWindow);
//   w->show();
//   w->DownloadAndUpdateImage("Acc30Tendenziale.txt", "Accelerazione Tendenziale 30 minuti.", 0, true);
//
// The download runs off the GUI thread; closing the window frees it and cancels it.

#include <QWidget>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "MarketRecords.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;

namespace qv {

class TServerDownload;
struct TAcc30UpdateInfo;

class TfrmCliMax : public QWidget {
  Q_OBJECT
 public:
  static constexpr int CheckTimeMs = 60000;

  explicit TfrmCliMax(QWidget* parent = nullptr);
  ~TfrmCliMax() override;

  // The clock of every report window (tests set a fake one); local date-time serial.
  static void SetClock(std::function<DateTime()> clock);
  static std::function<DateTime()> InstalledClock();

  // Asks for the report; the one shown stays until the new copy reads, and the status
  // beside the refresh button says since when it is old when none comes.
  void DownloadAndUpdateImage(const std::string& fileName, const std::string& title, std::uint8_t infoSet,
                              bool scheduleOn);
  // The reader's verdict on a new copy of a report (ServerFileVerdicts.h): a text of at
  // most 4 MiB whose last line is whole.
  static std::string ReportVerdict(const std::filesystem::path& copy, const std::atomic<bool>& cancelled);
  void BitBtn1Click();
  void TmrUpdateTimer();
  void TmrCheckTimeTimer();
  void CheckTimeWindows();

  std::string FileName;
  std::string Title;
  std::uint8_t InfoSet = 0;

  QPlainTextEdit* memoCliMax() const { return memo_; }
  QPushButton* BitBtn1() const { return refresh_; }
  QLabel* ImgCliMax() const { return picture_; }
  QLabel* lblStato() const { return status_; }
  QTimer* TmrUpdate() const { return tmrUpdate_; }
  QTimer* TmrCheckTime() const { return tmrCheckTime_; }
  TServerDownload* Download() const { return download_; }

 signals:
  // A download ended (ok: the report is in the memo).
  void ReportLoaded(bool ok);

 private:
  TAcc30UpdateInfo& Schedule() const;
  // The update timer's interval from the schedule's period.
  void SetPeriod();
  void Redownload();
  void ReadReport(const std::string& path);

  QPlainTextEdit* memo_;
  QPushButton* refresh_;
  QScrollArea* scBox_;
  QLabel* status_;
  QLabel* picture_;
  QTimer* tmrUpdate_;
  QTimer* tmrCheckTime_;
  TServerDownload* download_;
};

// Created at start-up, hidden; the menu commands open windows of their own.
extern TfrmCliMax* frmCliMax;

}  // namespace qv
