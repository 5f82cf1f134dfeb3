#pragma once
// The server's tick-by-tick acceleration pictures: one tab per future of the server's
// list, each a GIF of one chosen day in a scroll area, fetched again every two minutes.
// The day starts as the last trading day before today; a day picked below the tabs is
// shown when its button is pressed. A tab whose picture does not come, or is no GIF,
// shows an empty picture; the others are fetched as usual.

#include <map>
#include <vector>
#include <string>

#include "TfraGServerFileFrame.h"

class QDateEdit;
class QImage;
class QLabel;
class QPushButton;
class QTabWidget;

namespace qv {

class TServerDownload;
struct TServerFileResult;

class TfraGAccTbT : public TfraGServerFileFrame {
  Q_OBJECT

 public:
  static constexpr int PeriodMs = 120000;
  static constexpr const char* CaptionText = "Accelerazione Tick By Tick";
  static constexpr int HelpTag = 25;

  explicit TfraGAccTbT(QWidget* owner, GStyle style, const TFrameContext& context);

  // ================= components =================
  QWidget* PnlTop;
  QTabWidget* PageControl;
  QWidget* Panel2;  // help panel
  QPushButton* Image1;
  QWidget* pnlChangeDate;
  QDateEdit* dtDate;
  QPushButton* BitBtn1;

  // ================= fields =================
  std::string DayText;  // the shown day, "yyyymmdd"

  void ApplyViewSettings() override;
  void LoadHistory(const TRecSymbol& Symbol) override;
  void SaveSettings() override;

  // One tab per future of the server's list, in tab-number order, once.
  void BuildFutureTabs();
  void DownloadAndReadFromHTTP();
  void BitBtn1Click();
  void Image1Click();

  // The day shown by default on `now`: two days back on a Sunday or a Monday, else one.
  static DateTime DefaultDay(DateTime now);
  // The picture of tab k; null for no such tab.
  QLabel* TabImage(int k) const;
  TServerDownload* Download() const { return download_; }

 private:
  void ShowPictures(const std::vector<QImage>& pictures);
  void ShowDayCaption();

  std::map<int, QLabel*> images_;  // tab position -> its picture
  TServerDownload* download_;
};

}  // namespace qv
