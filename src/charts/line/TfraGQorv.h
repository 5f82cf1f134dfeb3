#pragma once
// The trend-volume chart: the instrument's BarreA bars of the last days and its live
// trades; every RecomputePeriod seconds the engine projects today's total volume. Each
// projection is one point of the four series ("Up", "Middle", "Down" on the left axis,
// "Price" on the right) and one row of the grid above the chart, newest on top.
//
// The series hold their own points: the cycle adds a copy of the newest projection also
// when the engine made none, so the points are not the engine's arrays one to one.

#include <cstdint>
#include <vector>

#include "TfraGBase.h"
#include "TrendGrid.h"

class QCPGraph;
class QLabel;
class QScrollBar;
class QSplitter;
class QTableWidget;

namespace qv {

class TfraGQorv : public TfraGBase {
  Q_OBJECT

 public:
  static constexpr const char* NoDataText = "NO DATA";
  // Why the chart has no point yet, on the frame's status bar.
  static constexpr const char* NoLiveTradeText = "In attesa del primo trade in tempo reale";
  static constexpr const char* FewDaysText =
      "Storico insufficiente: servono almeno tre giorni con barre a quest'ora";
  static constexpr const char* CalcText = TrendCalcText;
  static constexpr int MinGridHeight = 70;
  // The least height at which the chart shows beside the grid with its scales readable
  // (the picture rows, a few labels); below it the grid and the status bar take the frame.
  static constexpr int MinChartHeight = 50;
  static constexpr int FirstCountdown = 3;
  // The chart's help panel stands right of the base's line-mode pictures.
  static constexpr int HelpPanelLeft = 90;

  explicit TfraGQorv(QWidget* owner, GStyle style, const TFrameContext& context);

  // ================= components =================
  QWidget* PnlTop;
  QTableWidget* SG;
  QLabel* stNextData;
  QWidget* PnlHand;
  QLabel* ImgDown;
  QLabel* ImgUP;
  QSplitter* SplitterGrid;
  QScrollBar* SBG;
  QTimer* TmrNextData;
  QWidget* Panel2;  // help panel of the grid (topic 23)
  QWidget* Panel1;  // help panel of the chart (topic 24)
  QCPGraph* SeriesUp;      // 0 "Up"
  QCPGraph* SeriesMiddle;  // 1 "Middle"
  QCPGraph* SeriesDown;    // 2 "Down"
  QCPGraph* SeriesPrice;   // 3 "Price"

  // ================= fields =================
  std::int32_t RecomputePeriod = 120;
  std::int32_t Countdown = 0;

  // ================= overrides =================
  void LoadHistory(const TRecSymbol& Symbol) override;
  void ApplyViewSettings() override;
  void InitTools() override;
  void SetOSMini(std::int32_t Tag) override;
  void RedrawTrendLines() override;
  void StartRegressionTool() override;
  void StartPercentTool() override;
  void Rescale() override;
  void SetViewWindow(std::int32_t LastIndex, bool Force) override;
  void SubscribeRealtime() override;

  // History (reader) and live interfaces.
  void SendData(const TBlockRT& Row) override;
  void SendDataDone() override;
  void SendDataError(const std::string& Text) override;
  void DispatchData(TBlockRT& Tick) override;
  void DispatchBidAsk(TBlockBA Quote) override;
  void DispatchOfflineData(TBlockRT Tick) override;

  // ================= handlers and own operations =================
  void TmrNextDataTimer();
  void DrawTrendPoint();
  void SetTrendGridHeader();
  void RefreshTrendGrid();
  // The status bar says why no trend point is drawn yet, and is emptied once one is.
  void ShowWaitReason();
  void ImgDownClick(QObject* Sender);
  // The grid's new height after a drag: never below MinGridHeight.
  static int SplitterGridCanResize(int NewSize);
  void SBGChange() {}
  // The x labels of series 0 by point index (empty where none was set).
  const std::vector<std::string>& PointLabels() const { return pointLabels_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The frame's least height is the grid's newest row and the status bar's, the chart shown
  // or not: the chart gives way to a small height (FitChartToHeight), it never makes the
  // window taller (as a restore from maximised would).
  QSize minimumSizeHint() const override;

 private:
  void CreateTrendComponents();
  QCPGraph* AddSeries(const char* title, const QColor& color, bool rightAxis);
  void PlaceTopControls();
  void ApplyLabels();
  void SplitterGridMoved();
  // The grid's header and newest row, whole.
  int GridRowsHeight() const;
  // The chart and its scroll bar show only where the frame has room for them beside the
  // grid's newest row; the grid never gets less than that row.
  void FitChartToHeight();
  // The value scales' end labels stand clear of the pictures over the chart's corners.
  void KeepScaleLabelsOffPictures();
  // A replot counts the scales' labels on the chart's height before it lays the chart out:
  // after a change of height it lays the chart out once more, labels counted on the new one.
  void CountLabelsOnNewHeight();

  std::vector<std::string> pointLabels_;
  int labelledHeight_ = -1;  // the chart's height the labels were counted on
  std::int32_t replayedPoints_ = 0;  // engine points already drawn by replayed trades
  int gridHeight_ = 50;              // the grid's height while the chart shows, as last given
};

}  // namespace qv
