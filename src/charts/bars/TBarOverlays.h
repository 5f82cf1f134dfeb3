#pragma once
// The bar chart's overlays from the analysis server: the four acceleration overlays
// (coloured points, numbered bars in the lower pane, level lines), the three broken
// lines and the bar colours of the 30-minute analysis, with their images and timers.
//
// The series they fill are the frame's (its series list keeps their indexes); the
// overlays reach the frame for those, its download steps and its file reads. Every
// file is fetched off the GUI thread and read when it has come; one transfer per file
// kind at a time; the frame's end cancels them.

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Colors.h"

class QCPGraph;
class QCPItemLine;
class QLabel;
class QTimer;

namespace qv {

class TfraGHLOC;
class TMarkedBars;
class TMarkedPoints;
class TServerDownload;
struct TBarColoursRead;
struct TBrokenLineRead;
struct TOverlayRead;

class TBarOverlays : public QObject {
 public:
  static constexpr int AccOverlayCount = 4;
  static constexpr const char* AccFolder = "ita/AccCum/";
  // The row of overlay images under the tool rows.
  static constexpr int RowY = 48;

  // Makes the images and timers on the frame's chart. The frame's own display images of
  // overlays 1 and 2 and its bar-colour image (Image6) are given.
  TBarOverlays(TfraGHLOC& Frame, QLabel* RotateAcc1, QLabel* RotateAcc2, QLabel* BarColours);

  // Where the row of images ends (x on the chart).
  int RowEnd() const { return rowEnd_; }

  // Overlay N (1..4): its series, images, timer (none for 4) and display state (-1..2).
  TMarkedPoints* AccPoints(int N) const;
  TMarkedBars* AccBars(int N) const;
  QLabel* AccLoadImage(int N) const;
  QLabel* AccDisplayImage(int N) const;
  QLabel* AccCancelImage(int N) const;
  QTimer* AccTimer(int N) const;
  int AccState(int N) const;
  static int AccReloadMs(int N);
  // The images of a broken line ("" red, "2" blue, "3" yellow): shown while it is on (On)
  // or off.
  QLabel* BrokenLineImage(const std::string& S, bool On) const;

  void ImgAcClick(int N);  // ImgAc1Click .. ImgAc3Click
  void ImgAc4Click();
  void TmrAccTimer(int N);  // TmrAcc1Timer .. TmrAcc3Timer
  void ImgRotateAcc1Click(QObject* Sender);
  void ImgCanAcc1Click(QObject* Sender);
  void DownloadAcFromServer(std::uint8_t N, bool Refresh);
  // The reads below run off the GUI thread; what they read shows when they end.
  void ReadAccBarreFile(std::uint8_t N, bool Refresh);
  static TColor AccColorCode(const std::string& Code);
  void DrawAccLevelLine(TColor Colour, std::int32_t LineType, std::int32_t Width, double Price, std::int32_t FromBar,
                        std::int32_t ToBar);
  void DeleteAccLevelLines(std::uint8_t N);
  void ShowAccLevelLines(std::uint8_t N, bool Active);
  // The level lines of overlay N (its tools' lines, in tool order).
  std::vector<QCPItemLine*> AccLevelLines(std::uint8_t N) const;
  // Every level line's right end to the newest bar, at its price.
  void ExtendAccLevelLines();
  // The overlays the window's settings keep shown, loaded again.
  void RestoreAccOverlays();
  void SPRedONClick(QObject* Sender);
  void SPBlueONClick(QObject* Sender);
  void SPYellowOFFClick(QObject* Sender);
  void DownloadSpezzataFromServer(const std::string& S);
  void ReadAccSpezzataFile(const std::string& S);
  void Image6Click();
  void DownloadBarColorsFromServer();
  void ReadBarColorsFile();
  // The ranges of the last bar-colour file read (start, end; the time-zone gap added), in
  // file order as far as their ends rise; emptied by a full draw, as the colours are.
  const std::vector<std::pair<double, double>>& BarColourRanges() const { return barColourRanges_; }
  void ClearBarColourRanges() { barColourRanges_.clear(); }
  static constexpr std::size_t MaxBarColourRanges = 100000;
  // Candles From .. the last that the file's ranges colour take their colour now (the
  // live path redraws them).
  void ApplyBarFileColours(int From);
  // The frame's download step of an overlay kind (0..3 overlays, 4..6 broken lines,
  // 7 bar colours) on its first use.
  void SetupServerStep(TServerDownload& Step, int Kind);

 private:
  void CreateControls();
  void AccFinish(int N);
  QCPGraph* SpezzataSeries(const std::string& S) const;
  // A read and what it shows; Then runs once it has shown (or found nothing to read),
  // Again counts the reads over changed bars.
  void ReadAccBarreFile(std::uint8_t N, bool Refresh, std::function<void()> Then, int Again = 0);
  void ShowAccBarreFile(std::uint8_t N, bool Refresh, const std::string& Name, const TOverlayRead& Read);
  void ReadAccSpezzataFile(const std::string& S, int Again);
  void ShowBrokenLine(const std::string& S, const std::string& Name, const TBrokenLineRead& Read);
  void ReadBarColorsFile(int Again);
  void ShowBarColours(const std::string& Name, const TBarColoursRead& Read);

  TfraGHLOC& frame_;
  // The images and timers CreateControls makes on the chart.
  QLabel* ImgAc1 = nullptr;
  QLabel* ImgAc2 = nullptr;
  QLabel* ImgAc3 = nullptr;
  QLabel* ImgAc4 = nullptr;
  QLabel* ImgRotateAcc3 = nullptr;
  QLabel* ImgRotateAcc4 = nullptr;
  QLabel* ImgCanAcc1 = nullptr;
  QLabel* ImgCanAcc2 = nullptr;
  QLabel* ImgCanAcc3 = nullptr;
  QLabel* ImgCanAcc4 = nullptr;
  QLabel* SPRedOFF = nullptr;
  QLabel* SPRedON = nullptr;
  QLabel* SPBlueOFF = nullptr;
  QLabel* SPBlueON = nullptr;
  QLabel* SPYellowOFF = nullptr;
  QLabel* SPYellowON = nullptr;
  QTimer* TmrAcc1 = nullptr;
  QTimer* TmrAcc2 = nullptr;
  QTimer* TmrAcc3 = nullptr;
  std::vector<std::pair<double, double>> barColourRanges_;
  QLabel* rotateAcc1_;
  QLabel* rotateAcc2_;
  QLabel* barColours_;
  int rowEnd_ = 0;
  std::array<bool, AccOverlayCount> accRefresh_{};
  int accTag_ = 0;  // the overlay whose level lines DrawAccLevelLine adds
};

}  // namespace qv
