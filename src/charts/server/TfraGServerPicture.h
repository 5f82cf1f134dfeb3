#pragma once
// A chart frame that shows one GIF picture of the analysis server: fetched every ten
// minutes and on "Refresh", shown in an image that zooms in steps of 5 % from the size of
// the first good picture, and in a second plain view ("Switch"). The first good picture
// sizes a new window to 1200 x 500; a window restored from a profile keeps its size. The
// frame takes no history and no live data. The heat maps and the historical percentiles
// differ only in picture, folder and trace text (TfraGHeatMapGIF.h).

#include <string>

#include "TfraGServerFileFrame.h"

class QImage;
class QLabel;
class QPushButton;
class QScrollArea;

namespace qv {

class TServerDownload;

class TfraGServerPicture : public TfraGServerFileFrame {
  Q_OBJECT

 public:
  static constexpr int PeriodMs = 600000;
  static constexpr int ZoomStep = 5;
  static constexpr int FirstWidth = 1200;
  static constexpr int FirstHeight = 500;

  // ================= components =================
  QScrollArea* ImgArea;
  QLabel* ImgHeatMap;
  QWidget* pnlChangeDate;
  QPushButton* BitBtn1;  // "Refresh"
  QPushButton* btnPiu;
  QPushButton* btnMeno;
  QLabel* stPerc;
  QPushButton* btnBrowser;  // "Switch"
  QWidget* pnlWeb;          // the second, plain view of the picture
  QLabel* WebBrowser;

  // ================= fields =================
  bool FirstLoad = false;
  int NaturalHeight = 0;
  int NaturalWidth = 0;
  int ZoomPercent = 0;

  void LoadHistory(const TRecSymbol& Symbol) override;
  void SaveSettings() override;
  void WindowActivated() override;

  void BitBtn1Click();
  void btnPiuClick(QObject* Sender);
  void btnBrowserClick();
  void SetZoom(int Percent);
  // One run of the download step now (the timer's and the button's work).
  void DownloadAndReadFromHTTP();

  TServerDownload* Download() const { return download_; }
  // The picture's address: the folder URL (ending with "/") and the file name.
  std::string PictureUrl() const;
  const std::string& PictureFile() const { return file_; }

 protected:
  // traceClass: the class text of the frame's trace lines.
  TfraGServerPicture(QWidget* owner, GStyle style, const TFrameContext& context,
                     std::string file, std::string traceClass);
  // The folder URL of the picture, asked at each run.
  virtual std::string PictureFolder() const;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildComponents();
  void ShowPicture(const QImage& picture);
  void SizeWindowOnce();

  std::string file_;
  TServerDownload* download_;
};

}  // namespace qv
