#pragma once
// The analysis server's one-minute percentile reading of one instrument: the price in
// the upper pane, four percentile lines (0 .. 100) and the 30-minute acceleration in the
// lower pane, the newest values in a strip of panels, and one study of the client's own
// (MIN/GAP) that marks the point after each sharp rise of "80 Sessioni". The file comes
// when the chart opens, one minute after the end of each run and on the refresh button.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Colors.h"
#include "PercentileFile.h"
#include "TfraGBarTools.h"

class QCheckBox;
class QCPAbstractPlottable;
class QCPAxis;
class QCPAxisRect;
class QCPLayoutGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;

namespace qv {

class TColouredLine;
class THorizontalLineTool;
class TServerDownload;
class TBarTimeTicker;

class TfraGPercentili : public TfraGBarTools {
  Q_OBJECT

 public:
  static constexpr int SeriesCount = 6;
  static constexpr int PanelCount = 7;
  static constexpr int PeriodMs = 60000;
  static constexpr const char* ServerLoadingText = "Loading data from Server...";
  static constexpr const char* DataOkText = "Server Data OK!";
  static constexpr const char* ReadErrorText = "Error found reading data from Server.. ";
  // The newest lines of the file that the chart takes (two weeks of minutes).
  static constexpr std::size_t MaxLines = 20000;
  static constexpr int PaneGapPercent = 4;
  // The series by position: "Prezzo", "4 Anni", "2 Anni", "80 Sessioni", "20 Sessioni",
  // "Acc 30 Minuti".
  static constexpr std::array<const char*, SeriesCount> SeriesTitles = {
      "Prezzo", "4 Anni", "2 Anni", "80 Sessioni", "20 Sessioni", "Acc 30 Minuti"};

  explicit TfraGPercentili(QWidget* owner, GStyle style, const TFrameContext& context);
  ~TfraGPercentili() override;

  // ================= components =================
  QSlider* TrackGraph;
  QWidget* pnlAdditionalInformations;
  QWidget* pnlPercentili;
  QWidget* pnlStudies;
  QLabel* lblMin;
  QLineEdit* edtMinute;
  QLabel* Label1;
  QLineEdit* edtValue;
  QCheckBox* chkEnableStudies;
  QLabel* Label2;
  QWidget* pnlbtnRefresh;
  QPushButton* BitBtn1;
  QLabel* stStale;  // since when the data are old, after a run that brought nothing
  QTimer* TmrReloadChart;
  TColouredLine* Series1;         // "Prezzo", right axis
  TColouredLine* SpezzataRossa;   // "4 Anni", percentile axis
  TColouredLine* SpezzataBlue;    // "2 Anni"
  TColouredLine* SpezzataGialla;  // "80 Sessioni"
  TColouredLine* Series2;         // "20 Sessioni", filled but not drawn
  TColouredLine* Series3;         // "Acc 30 Minuti", left axis
  std::array<TColouredLine*, SeriesCount> Series{};
  std::array<QLabel*, PanelCount> ValuePanels{};  // pnl0 .. pnl6, once built
  // Fixed reference lines: 27 on the acceleration axis, 100 on the percentile axis.
  THorizontalLineTool* ChartTool18;
  THorizontalLineTool* ChartTool19;
  THorizontalLineTool* ChartTool20;
  THorizontalLineTool* ChartTool21;
  THorizontalLineTool* ChartTool22;
  THorizontalLineTool* ChartTool23;
  // The price pane over the lower pane.
  QCPAxisRect* PriceRect;
  QCPAxisRect* LowerRect;
  QCPAxis* AxBottom;  // the points' axis: the view window is set on it
  QCPAxis* AxTop;
  QCPAxis* AxRight;   // price
  QCPAxis* AxLeft;    // acceleration
  QCPAxis* PercentileAxis;

  // ================= fields =================
  bool StudiesEnabled = true;
  std::int32_t StudyMin = 10;
  std::int32_t StudyGap = 10;
  TColor StudyPriceColor = 0x00FFFF;
  TColor StudyPercentileColor = 0xFFFF00;
  TColor StudyAccColor = 0x00FFFF;

  void LoadHistory(const TRecSymbol& Symbol) override;
  void GDblClick(QObject*) override {}
  void SetViewWindow(std::int32_t LastIndex, bool Force) override;
  void Rescale() override;
  void SaveTrendLines() override;
  void BuildValuePanels();
  // One download-and-draw run; a run under way is cancelled first.
  void LoadDataFromServer();
  void TmrReloadChartTimer();
  // Loads now; the reload timer keeps its countdown.
  void BitBtn1Click();
  void TrackGraphChange();
  void SetVisiblePoints();
  // Keeps digits and backspace; any other key becomes 0 (dropped).
  void edtMinuteKeyPress(QObject* Sender, char& Key);
  // The price field: "," or "." as decimal separator; false for an empty text or a
  // value not above 0, throws for a text that is no number.
  static bool ParsePositiveFloat(const std::string& Text, double& Value) { return qv::ParsePositiveFloat(Text, Value); }

  // The mouse reads "80 Sessioni" (0 .. 100); the read-out is the label of X and the value.
  QCPAbstractPlottable* MouseSeries() const override;
  std::string CursorReadout(double X, double Y) const override;
  // The text label of X = I ("dd/mm hh.nn"); "" where no line was used.
  std::string PointLabel(std::int32_t I) const override;
  // The X of the last price point (lines skipped in the file leave gaps in X).
  std::int32_t LastPointIndex() override;

  TServerDownload* Download() const { return download_; }
  // "<server folder>/<code>_acc30.txt" and the name of its local copy.
  std::string PercentUrl() const;
  std::string PercentLocalName() const;
  // Where the price pane ends and the lower pane starts, in percent of the height.
  int PriceEndPercent() const { return priceEnd_; }
  int LowerStartPercent() const { return priceEnd_ + PaneGapPercent; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Level lines stand at the price in the price pane.
  const QCPAbstractPlottable* LevelSeries() const override;

 private:
  void BuildChart();
  void DropDotsFromCode();
  void BuildStudies();
  // The study settings from the form; false (with the message) when one is no number.
  bool ReadStudySettings(std::string& error);
  // What a reading of the file takes from the frame, as the settings stand now.
  TPercentSettings ReadingSettings() const;
  // Swaps a finished reading in and draws it.
  void ShowReading(const TPercentReading& reading);
  void PlaceTrackGraph();
  // The study boxes in the strip, or on their own row under it in a narrow window.
  void PlaceStudies();
  void FitAxis(QCPAxis* axis, const TColouredLine* series, int seedHigh, int seedLow, int from, int to,
               bool viewWindow, bool force);

  TServerDownload* download_;
  QWidget* studiesRow_ = nullptr;
  QCPLayoutGrid* panes_ = nullptr;
  TBarTimeTicker* ticker_ = nullptr;
  std::vector<double> labelTimes_;  // by X; NaN where the line was not used
  int priceEnd_ = 48;
};

}  // namespace qv
