#pragma once
// The frame the volume-profile charts share: one column per period side by side, each
// with its own price and volume axis, drawn from the engine's period slots. A member
// gives its column count, its query, its engine routines and its drawing differences;
// the load, the full and live draws, the labels, the mouse, the range statistics, the
// level lines and the candle controls are here.

#include <QColor>

#include <array>
#include <string>
#include <vector>

#include "IProfileCommands.h"
#include "TColumnLayout.h"
#include "TProfileColumn.h"
#include "TfraGBase.h"

class QCheckBox;
class QCPFinancial;
class QCPGraph;
class QLabel;
class QMouseEvent;
class QPushButton;

namespace qv {

class TPriceLineTool;
struct TArrIstOggiIeri;

// Candle colour by its close against its open: green up, white unchanged, red down.
QColor CandleColor(double close, double open);

class TfraGIstBase : public TfraGBase, public IProfileCommands {
  Q_OBJECT

 public:
  static constexpr int MaxColumns = 5;
  static constexpr const char* IstoLoadingText = "Lettura storico Istogrammi in corso...";
  static constexpr const char* TicksLoadingText = "Lettura storico Tick by Tick in corso...";
  // The frame's own tools after the base's five.
  static constexpr int UpperRangeTool = 5;
  static constexpr int LowerRangeTool = 6;
  static constexpr int ClickLineTool = 7;
  static constexpr int LastPriceTool = 8;
  static constexpr int FirstLevelTool = 9;
  // Bin colours, 0x00BBGGRR as the settings write them.
  static constexpr std::uint32_t PocColor = 255;
  static constexpr std::uint32_t ValueAreaColor = 0x408000;
  static constexpr std::uint32_t OutsideColor = 0xFF8000;
  static constexpr int InfoLabelHeight = 58;  // five lines at a small size
  static constexpr int InfoLabelTop = 16;  // below the row of pictures at the top
  static constexpr int InfoLabelFontPixels = 11, InfoLabelMinFontPixels = 7;
  static constexpr int InfoLabelTallHeight = 70;
  static constexpr int RangePanelHeight = 20;
  static constexpr int RangePanelTallHeight = 100;

  // ---- state ----
  std::vector<TProfileColumn> Columns;
  std::vector<int> ColumnPercent;
  double RangePrice1 = 0;
  double RangePrice2 = 0;
  int LoadPhase = 0;
  std::string SymbolCode;

  // Volume axes scaled per column, range panels shown, the price of the last read-out
  // click (0 before the first), a load asked for by a trade of a later period.
  bool VolumeAxesAutomatic = false;
  bool RangePanelsShown = false;
  double LastClickPrice = 0;
  bool ReloadPending = false;

  // ---- components ----
  // The shortcuts to the other profile charts: hour, day, week and month profiles.
  QWidget* pnl10Ist = nullptr;
  QLabel* ImgIstH = nullptr;
  QLabel* ImgIstD = nullptr;
  QLabel* ImgIstW = nullptr;
  QLabel* ImgIstM = nullptr;
  std::vector<TColumnAxes> Axes;        // per column: price axis, volume axis
  std::vector<QCPGraph*> Marks1;        // first-session open and close
  std::vector<QCPGraph*> Marks2;        // second-session open and close
  QCPGraph* LastPriceMark = nullptr;    // on the last column's axes
  std::vector<QCPFinancial*> CandlesT;  // first-session candle ("Triangolo")
  std::vector<QCPFinancial*> CandlesR;  // second-session candle ("Rombo")
  std::vector<QCheckBox*> RangeChecks;
  std::vector<QLabel*> RangeTexts;
  QWidget* PanTest = nullptr;
  QPushButton* btnCandle = nullptr;
  QSpinBox* UpDown2 = nullptr;
  QLineEdit* edtCandleWidth = nullptr;
  QWidget* Panel2 = nullptr;  // help images
  QLabel* Image8 = nullptr;
  QWidget* Panel7 = nullptr;
  QLabel* Image1 = nullptr;

  TPriceLineTool* UpperRangeLine() const;
  TPriceLineTool* LowerRangeLine() const;
  TPriceLineTool* ClickLine() const;
  TPriceLineTool* LastPriceLine() const;
  int LevelLineCount() const;
  TPriceLineTool* LevelLine(int i) const;

  int ColumnCount() const { return static_cast<int>(Columns.size()); }
  int CandleMode() const;
  // The engine's period shown in column c.
  virtual const TArrIstOggiIeri& Slot(int c) const;

  // ---- the family's routines ----
  void CreateShortcuts();
  void InitColumns();
  virtual void LayoutColumns();
  // The label's font shrinks (down to 7 pixels) until its lines fit its width.
  static void FitInfoLabelFont(QLabel& label);
  void PlaceHelpPictures();
  void DisegnaGraficoDaStorico();
  void RidisegnaGrafico();
  void UpdateInfoLabels();
  void ShowInfoLabels();
  void ShowRangeStatistics(double Price1, double Price2);
  virtual void ApplyCandleMode();

  // ---- history and live interfaces ----
  void SendData(const TBlockRT& row) override;
  void SendDataDone() override;
  void SendDataError(const std::string& text) override;
  void DispatchData(TBlockRT& rec) override;
  void DispatchBidAsk(TBlockBA) override {}
  void DispatchOfflineData(TBlockRT) override {}

  // ---- base operations ----
  void LoadHistory(const TRecSymbol& Symbol) override;
  void SubscribeRealtime() override;
  void ApplyViewSettings() override;
  void Rescale() override;
  void FitVolumeAxis() override;
  void HorizontalLineCommand(std::int32_t Tag) override;
  // No settings panel and no ranges of its own: only the irregular chart keeps ranges.
  void ToggleSettingsPanel() override {}
  void SaveRanges(TInfoForm&) override {}
  bool SharedAxes() const override { return sharedAxes_; }
  void SetSharedAxes(bool On) override { sharedAxes_ = On; }
  // Opens a chart of the style the clicked shortcut's Tag names.
  void ImgIstHClick(QObject* Sender);
  void SaveTrendLines() override;
  void RestoreTrendLines() override;
  void SetLegendMode(std::int32_t Mode) override;
  void SaveSettings() override;
  void MarketNavigator() override;
  // The chart's pop-up menu opens by itself only while ImgTrendSI shows.
  void FollowPopupSwitch();

  // ---- form events ----
  void GMouseDown(QMouseEvent* e);
  void GMouseMove(QMouseEvent* e);
  void GMouseUp(QMouseEvent* e);
  void Check1Click(QCheckBox* box);
  void lblInfo01DblClick(QLabel* label);
  void lblInfo01MouseMove(QLabel* label);
  void lblInfo01MouseLeave(QLabel* label);
  void Image8Click(QLabel* image);
  virtual void btnCandleClick();
  void edtCandleWidthChange();
  // The diagnostic panel's "@" and ">>" (the five-day and two-day charts have it).
  virtual void Button1Click();
  virtual void btnswitchClick();

 protected:
  // columns: N of the member; spans of the volume axes in percent of the plot width.
  TfraGIstBase(QWidget* owner, GStyle style, const TFrameContext& context,
               int columns, std::vector<TColumnSpan> spans, std::vector<int> percent);

  // ---- what a member chooses ----
  virtual int HistoryDaysBack() const { return 30; }
  virtual HistoryFilter StoredRowFilter() const { return HistoryFilter::None; }
  virtual void AddStoredRow(const TBlockRT& row) = 0;
  virtual void AddTickRow(const TBlockRT& row) = 0;
  virtual void AddLiveTrade(const TBlockRT& row) = 0;
  // The trade belongs to the period of a slot with this date; time: its PeriodTime.
  virtual bool SamePeriod(DateTime slotDate, DateTime time) const = 0;
  // The time a trade (or the clock) is keyed by among the periods: the trading day the step
  // judged its (day), else the one of its time; the hours and the swings keep the time.
  virtual DateTime PeriodTime(DateTime time, std::int64_t day) const;
  // Session marks, last-price mark, candles and the last price standing in for a close
  // of 0 (the weekly chart has none of them, and a blank before its label's second line).
  virtual bool DrawsSessionMarks() const { return true; }
  // The prefix of the trace lines ("TfraGIst5").
  virtual std::string TracePrefix() const { return ClassName(); }
  // Per column after its bars (the weekly chart's position mark).
  virtual void DrawColumnExtras(int c, const TArrIstOggiIeri& slot);
  // The column's marks and candles (when DrawsSessionMarks).
  virtual void DrawSessionMarks(int c, const TArrIstOggiIeri& slot);
  // The info labels show the last price for a session close of 0.
  virtual bool LabelsFillZeroClose() const { return DrawsSessionMarks(); }
  virtual bool LabelsLeadingBlank() const { return !DrawsSessionMarks(); }
  // The engine's slots of the member: emptied at each load, closed at its end.
  virtual void ClearSlots();
  virtual void CloseSlots();
  virtual std::string ColumnTitleOf(const TArrIstOggiIeri& slot) const;
  // A live trade of a period after the last column's: the chart loads again.
  virtual bool NeedsReload(const TBlockRT& rec) const;
  // Live after the load (a range ending today; the ten-hour chart always).
  virtual bool GoesLive() const { return includeToday_; }
  // Close the slots, draw, labels, level lines, then the common end of the load.
  void EndOfHistory();
  // Band width of a column in percent of the chart's width.
  int BandPercent = 15;

  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateColumnComponents(const std::vector<TColumnSpan>& spans);
  void KeepRoomForMarks();
  void CreateTools();
  void CreateTestPanel();
  void DrawColumns();
  void StartTickPhase();
  void ReloadForNewPeriod(DateTime periodTime);
  TPriceLineTool* AddLevelLine(double price);
  void RemoveLevelLines();
  bool HitColumn(const QPointF& pos, int& column, double& volume, double& price) const;
  bool ReadOut(const QPointF& pos, int& column, double& volume, double& price);

  bool volumeAxesAutomatic_ = false;
  bool sharedAxes_ = false;  // the chart window's axes button inverts it
  // Live trades leave the info labels to the next repaint.
  bool infoLabelsDue_ = false;
  void PrepareRepaint();
};

}  // namespace qv
