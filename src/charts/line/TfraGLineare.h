#pragma once
// The tick line chart: every trade of one instrument is one point of the engine and one
// x position of the chart. Price with its average and bands, acceleration, book
// pressure, running BPV, 10-second and 30-minute volume sums, trade volumes, two
// volume-at-price histograms beside the price and the real-time BVP lines.
//
// The series read the engine's point arrays in place (TArrayLine); a draw only sets how
// many points each shows, the markers, the axes and the title. Indexes of series and
// tools are those the chart's other parts (mouse tools, peak monitor, slim chart) use.
//
// TfraGLineare.cpp holds the body in titled sections: components and the handlers that
// switch the display; history and live trades; drawing (the draws, scaling, labels, title
// and histograms); mouse tools, read-outs and user lines; side functions (peak monitor,
// trades marks, alert, debug log, export files).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ILineCommands.h"
#include "TChartTools.h"
#include "TradesFile.h"
#include "TTrendLineTool.h"
#include "TfraGBase.h"

class QCPAbstractPlottable;
class QCPAxis;
class QCPAxisRect;
class QCPGraph;
class QCPItemText;
class QCPLayoutGrid;
class QMenu;
class QMouseEvent;
class QPlainTextEdit;
class QSplitter;
class QTimer;
class QTreeWidget;

namespace qv {

class TArrayLine;
class THorizontalBars;
class TLatestFileWriter;
class TLineViewExtremes;
class TUserLinesTool;
class THorizontalLineTool;
struct TArrIstOggiIeri;
struct TPeakReport;

// One peak-monitor entry.
struct TPeakMonitorHistory {
  char Kind = 'x';  // 'x': a 120-second acceleration peak; '\n' (10): a 10-second volume peak
  std::string TimeText;  // "hh:nn:ss"
  DateTime Time = 0;
  std::string PriceText;  // in the frame's PriceFormat
  double Price = 0;
  Volume AccVolume = 0;  // the peak's acceleration volume, truncated
  Volume TotVolume = 0;
};

// The four drawing styles of the acceleration and of 'SommaVol_10', in click order.
enum class TAccStyle : std::uint8_t { Normal, Bold, SingleColor, SingleColorBold };

struct TAccStyleRow {
  TAccStyle Style;
  bool SingleColour;
  int PenWidth;
  bool PressBookDotted;  // series 12 drawn with small dots
};
// The row of a style, and the style one click on its icon leads to.
const TAccStyleRow& AccStyleRow(TAccStyle s);
TAccStyle NextAccStyle(TAccStyle s);
// The stored style code (0 Normal, 1 Bold, 2 SingleColorBold, 3 SingleColor).
TAccStyle StoredAccStyle(std::int32_t code);

// One series preset: whether 'Prezzo', 'TAB', 'Media Close' and the two bands are on;
// -1 leaves the series as it is. Codes not in the table return null.
struct TSeriesPreset {
  std::int32_t Code;
  int Price, Tab, Mean, Bands;
};
const TSeriesPreset* FindSeriesPreset(std::int32_t code);

class TfraGLineare : public TfraGBase, public ILineCommands {
  Q_OBJECT

 public:
  static constexpr int SeriesCount = 25;
  static constexpr int VisibleDefault = 10000;  // the chart's Tag as the frame is built

  explicit TfraGLineare(QWidget* owner, GStyle style, const TFrameContext& context);
  ~TfraGLineare() override;

  // ================= components =================
  TArrayLine* Series1;   // 0 'Prezzo'
  TArrayLine* Series10;  // 1 'TAB'
  TArrayLine* Series11;  // 2 'Media Close'
  TArrayLine* Series12;  // 3 'Accelerazione'
  THorizontalBars* Series2;  // 4 'IstogrammiOggi'
  THorizontalBars* Series3;  // 5 'Istogrammi Ieri'
  QCPGraph* Series4;     // 6 'IstOggiPos'
  QCPGraph* Series5;     // 7 'IstIeriPos'
  QCPGraph* Series6;     // 8 'PosPrezzo'
  QCPGraph* Series7;     // 9 'PosAccelerazione'
  TArrayLine* Series8;   // 10 'BollUP'
  TArrayLine* Series9;   // 11 'BollDOWN'
  TArrayLine* Series13;  // 12 'PressBook'
  TArrayLine* Series14;  // 13 'BPV'
  TArrayLine* Series15;  // 14 'SommaVol_10'
  QCPGraph* Series16;    // 15 'IstOggiBVP'
  TArrayLine* Series17;  // 16 'BVP RT'
  QCPGraph* Series18;    // 17 'PosAccelerazioneSuPrezzo'
  TArrayLine* Series19;  // 18 'BVP RT2'
  QCPGraph* LongTrades;  // 19
  QCPGraph* ShortTrades; // 20
  TArrayLine* Series20;  // 21 'Volumes'
  TArrayLine* Series21;  // 22 'Somma30Minuti'
  QCPGraph* Series22;    // 23 'PosAcc30SuPrezzo'
  QCPGraph* Series23;    // 24 'PosAcc30SuAccelerazione'
  std::array<QCPAbstractPlottable*, SeriesCount> Series{};

  // Panes (axis rects) and axes. Custom[0] is unused (no series).
  QCPAxisRect* AccRect;    // 0-20 %: acceleration, book pressure
  QCPAxisRect* PriceRect;  // 20-100 % (20-70 % with the volume pane)
  QCPAxisRect* VolRect;    // 70-100 %: 'SommaVol_10', 'Volumes'
  QCPAxisRect* Hist1Rect;  // left histogram
  QCPAxisRect* Hist2Rect;  // right histogram
  QCPAxis* AxBottom;
  QCPAxis* AxLeft;
  QCPAxis* AxRight;
  std::array<QCPAxis*, 11> Custom{};

  THorizontalLineTool* ChartTool6;    // 5 last price
  TUserLinesTool* ChartTool7;         // 6 second line set
  THorizontalLineTool* ChartTool8;    // 7 book pressure 0.3
  THorizontalLineTool* ChartTool9;    // 8 book pressure 0.7
  TUserLinesTool* ChartTool10;        // 9 segments
  TUserLinesTool* ChartTool11;        // 10 yellow lines
  TUserLinesTool* ChartTool12;        // 11 third-colour lines
  TUserLinesTool* ChartTool13;        // 12 fuchsia lines
  THorizontalLineTool* ChartTool14;   // 13 Acc120 threshold
  THorizontalLineTool* ChartTool15;   // 14 Acc10 threshold
  THorizontalLineTool* ChartTool16 = nullptr;  // 15 the slim chart's last-price line

  QLabel* ImgAccNormal;
  QLabel* ImgAccBold;
  QLabel* ImgAccSingleColor;
  QLabel* ImgAccSingleColorBold;
  QLabel* ImgAccNormal_Giu;
  QLabel* ImgAccBold_Giu;
  QLabel* ImgAccSingleColor_Giu;
  QLabel* ImgAccSingleColorBold_Giu;
  QWidget* pnlAccSuGiu;
  QLabel* ImgAccGIU;
  QLabel* ImgAccSU;
  QLabel* PriceGreen;
  QLabel* PriceColor;
  QLabel* BVP;
  QLabel* ImgVolume;
  QLabel* ImgSomma30Off;
  QLabel* ImgSomma30On;
  QWidget* Panel16;
  QLineEdit* edtDynamicOS;
  QLabel* st3000;
  // Help buttons (shown by the program's help switch): the panels the pane layout moves.
  QWidget* pnlImage01;
  QWidget* pnlImage02;
  QWidget* pnlImage03;
  QWidget* Panel6;
  QWidget* Panel7;

  // ================= frame state =================
  struct TPaneRect {
    int XMin = 0, XMax = 0, YMin = 0, YMax = 0;
  };
  std::array<TPaneRect, 5> PaneRects{};
  // What the cursor read-out of each pane of PaneRects shows, in pane order.
  enum class TPaneText : std::uint8_t { TimePrice, PriceVolume, TimeValue };
  struct TPaneReadout {
    int Series;
    TPaneText Text;
  };
  std::vector<TPaneReadout> PaneReadouts;
  int MouseX = 0, MouseY = 0;
  std::array<std::int32_t, 2> BVPRTAnchor{};  // per real-time BVP line; 0 = no anchor yet
  bool SameHistAxis = false;
  bool AccSingleColour = false;
  bool Acc10SingleColour = false;
  bool PriceSingleColour = false;
  bool MM30Export = false;
  DateTime LoadStart = 0;
  std::string SymbolCode;
  TColor TrendColour = 0xFFFFFF;
  std::uint8_t LineToolIndex = 1;
  TPeakMonitorSettings PeakSettings;
  bool Acc30Export = true;
  std::vector<std::string> Acc30Lines;
  std::string Acc30FileName;
  TAccStyle AccStyle = TAccStyle::Normal;
  TAccStyle Acc10Style = TAccStyle::Normal;
  // The automatic percentage tool's extremes; the right-click line modes.
  double AutoPercentHigh = 0;
  double AutoPercentLow = 0;
  bool LevelLineMode = false;
  bool AccPeakLineMode = false;
  // The data window's row titles.
  std::string LineHeader = "Time\r\nLast\r\nOscill PB\r\nOS_Up\r\nMMClose\r\nOS_Down\r\nTotVolume\r\nVolume\r\nAcc.";

  // ================= history and live =================
  void LoadHistory(const TRecSymbol& Symbol) override;
  void SubscribeRealtime() override;
  void SendData(const TBlockRT& row) override;
  void SendDataBatch(std::span<const TBlockRT> rows) override;
  void SendDataDone() override;
  void SendDataError(const std::string& text) override;
  void DispatchData(TBlockRT& rec) override;
  void DispatchBidAsk(TBlockBA rec) override;
  void DispatchOfflineData(TBlockRT rec) override;
  void btnSendClick();
  // A file of the download folder; empty when the name would leave it.
  std::string DownloadFilePath(const std::string& name) const;

  // ================= drawing =================
  void DisegnaGraficoDaStorico();
  void DisegnaGraficoRealtime();
  void AutoscaleVisible();
  void SetTimeLabels();
  // The three lines of the title for the newest point.
  virtual std::string TitleText(const char* routine);
  void Rescale() override;
  void RedrawTrendLines() override;
  void DrawBVPRT();
  void DrawBVPRT2();
  void ShowHistToday() override;
  void ShowHistTwoDays() override;
  void DrawTimeHistograms() override;
  void PrepareTimeHistograms() override;
  void SetSameHistAxis(bool Checked) override;
  void DrawRangeHistogram();
  void DrawFromPointHistogram();
  void ClearChart() override;
  // The time labels the bottom axis shows (after a live trade: at the next repaint), by
  // point index.
  std::vector<std::pair<int, std::string>> TimeLabels() const;
  // Builds what a live trade left for the repaint: time labels, title, histograms.
  void PrepareRepaint();
  // The extremes of the visible window kept between draws; a full draw starts them again.
  TLineViewExtremes& ViewExtremes();
  // Points the price series holds (the "series count" of the chart).
  int DrawnCount() const;
  std::int32_t LastPointIndex() override { return DrawnCount() - 1; }

  // ================= display options =================
  void InitTools() override;
  void SetSeriesPreset(std::int32_t Code) override;
  // The last series preset, kept with the window's settings.
  std::int32_t BollState() const { return bollState_; }
  void ToggleBVP() override;
  void ToggleAcc10() override;
  void ApplyViewSettings() override;
  void SaveSettings() override;
  virtual void ImgVolumeClick();
  void ImgSomma30OffClick(QObject* Sender);
  void PriceGreenClick();
  void ImgAccBoldClick(QObject* Sender);
  void ImgAccSingleColorBold_GiuClick(QObject* Sender);
  void ImgAccGIUClick(QObject* Sender);
  void ApplyStoredOptions();
  void EdtTicksLinearChange();
  void st3000Click();
  void edtDynamicOSKeyDown(int Key);
  void Image1Click(QObject* Sender);
  virtual void LayoutPanes();
  // Series i shown (TeeChart's Active).
  bool SeriesActive(int i) const;
  void SetSeriesActive(int i, bool on);

  // ================= mouse tools and read-outs =================
  void GMouseDown(QMouseEvent* Event);
  void GMouseMove(QMouseEvent* Event);
  void GMouseUp(QMouseEvent* Event);
  // The picks of a press of Button at the cursor value x of series 0.
  virtual void PickAt(double x);
  // The read-out of the pane under a chart position; empty over none.
  virtual std::string CursorPaneText(int X, int Y);
  // The nine values of the data window for point idx ("" past the newest).
  std::string DataWindowValues(int idx);
  void StartHistRange() override;
  void StartHistFromPoint() override;
  void StartAccRange() override;
  void StartRegressionTool() override;
  void StartPercentTool() override;
  void AutoPercentTool() override;
  void SetBVPRealtimeMode(bool On) override;
  void SetBVP2RealtimeMode(bool On) override;
  void NewTrendLine(QObject* Sender) override;
  void TrendLineCommand(std::int32_t Tag) override;
  void BvpRTOnClick(QObject* Sender);
  void BvpRt2OffClick(QObject* Sender);
  void ImgAccOFFClick(QObject* Sender);
  void ImgOrizViolaOffClick(QObject* Sender);
  void ImgCancOrizzClick();
  void ImgTrendColorsClick(QObject* Sender);
  void ImgViolaONMouseDown(QObject* Sender);
  void DeleteLast1Click();
  void DeleteAll1Click();
  // The user-line tool at a chart tool index (1, 6, 9-12); null for others.
  TUserLinesTool* UserLineTool(int index) const;

  // ================= peak monitor, trades, alerts, exports =================
  void ImgPM_OffClick(QObject* Sender);
  void TmrPeakMonitorTimer();
  void PeakMonitorLiveStep();
  void ExtendPeakLines();
  void Image17Click();
  void ImtTrendLinesClick();
  void LoadTradesClick();
  void ReadTradesFile();
  // The marks of the trades last read, at the points now held.
  void PlaceTradeMarks();
  void ImgRotateBuySellClick();
  void ShowTradeTexts();
  void M30OffClick(QObject* Sender);
  void Debug1Click();
  void BlockTradeAlert();
  void AddDebugLine(const TBlockRT& Block);
  void WriteAcc30File();
  // The peak-monitor list: Update: the last entry of that kind takes the values (a new
  // one when there is none).
  void AddPeakMonitorEntry(char Kind, Volume TotVolume, double Price, DateTime Time, double Acc, bool Update);
  void ExportPeakMonitor();
  // The export file's text: one line per entry, oldest first.
  std::string PeakMonitorText() const;
  void EnablePeakMonitorExport(bool On);
  void TmrExportPeakMonitorTimer();

  // Tool icons and peak-monitor parts (made by CreateToolIcons).
  QLabel* BvpRTOff;
  QLabel* BvpRTOn;
  QLabel* BvpRt2Off;
  QLabel* BvpRT2On;
  QLabel* ImgAccOFF;
  QLabel* ImgAccON;
  QLabel* ImgOrizViolaOff;
  QLabel* ImgOrizViolaAttivo;
  QLabel* ImgCancOrizz;
  QWidget* pnlTrendLines;
  QLabel* ImgBiancoOFF;
  QLabel* ImgBiancoON;
  QLabel* ImgGialloOFF;
  QLabel* ImgGialloON;
  QLabel* ImgOrangeOFF;
  QLabel* ImgOrangeON;
  QLabel* ImgViolaOFF;
  QLabel* ImgViolaON;
  QMenu* PopTrends;
  QLabel* ImgPM_Off;
  QLabel* ImgPM_On;
  QLabel* Image17;
  QLabel* ImtTrendLines;
  QLabel* LoadTrades;
  QLabel* ImgRotateBuySell;
  QLabel* M30Off;
  QLabel* M30On;
  QWidget* pnlDebug = nullptr;
  QPlainTextEdit* memDebug = nullptr;
  QTimer* TmrPeakMonitor;
  QTreeWidget* listPeakMonitor;
  static constexpr int ExportPeakMonitorIntervalMs = 60000;
  QTimer* TmrExportPeakMonitor;
  std::vector<TPeakMonitorHistory> PeakHistory;
  // The "TRADES.txt" lines of this symbol last read, and the marks placed from them.
  std::vector<TTradeLine> TradeLines;
  std::vector<TTradeMark> TradeMarks;
  // The texts beside the trade marks (ImgRotateBuySell's Tag 2 to 4).
  std::vector<QCPItemText*> TradeTexts;
  // Differences of the slim chart.
  bool LineHistograms = true;            // the range and from-point histogram picks
  bool AccPeakLinesInTrendColour = false;  // acceleration-peak level lines in TrendColour
  // Index of series 'Volumes' (the slim chart swaps it with 'ShortTrades').
  int VolumesIndex = 21;

 protected:
  // The pieces both line charts' titles share.
  std::string TitleVolumeText(std::size_t k) const;
  std::string TitlePeaksText() const;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void StopTimers() override;

  QWidget* pnlAdditonalInfo;
  QSplitter* splitterPeakMonitor;  // the chart beside the peak-monitor panel
  std::int32_t bollState_ = 9;  // the series preset

 private:
  void ShowBVPRT(TArrayLine* Series, const std::vector<double>& Values);
  void CreateSeries();
  void CreatePanes();
  void CreateIcons();
  void CreateHelpButtons();
  void BindEngine();
  void SetAccStyle(TAccStyle s);
  void SetAcc10Style(TAccStyle s);
  void UpdateVolumePane();
  void SetKeyRange(double lower, double upper);
  // The axes of AutoscaleVisible without its time labels, from the kept window extremes
  // (a live trade) or from a scan of the window.
  void ScaleVisibleAxes(bool Kept);
  std::vector<std::pair<int, std::string>> NewestTimeLabels() const;
  void PlaceMarkers(int first);
  void ShowTitle(const char* routine);
  void DrawHistograms();
  void FillHistogram(THorizontalBars* s, const TArrIstOggiIeri& h);
  void HistogramMarker(QCPGraph* m, const TArrIstOggiIeri& h);
  void SameAxisStep();
  void MoveUserLines(int dropped);
  void TakeLive(const TBlockRT& rec, bool offline);
  void CreateToolIcons();
  bool ToolIconEvent(QObject* watched, QEvent* event);
  // A chart position's cursor values on the axes of a plottable: x on its horizontal
  // axis, y on its vertical one.
  QPointF CursorValues(QCPAbstractPlottable* s, double X, double Y) const;
  bool InPlotRect(const QPointF& pos) const;
  void SuspendPopup();
  // The real-time BVP mode (Name "BVP" or "BVP2") on or off: its prompt, the anchor
  // cleared, its series hidden when off.
  // The two real-time BVP lines differ only in these fields and members.
  struct TBvpRTSlot {
    const char* Name;
    bool TCalcClass::*On;
    std::int32_t TCalcClass::*Start;
    bool TCalcClass::*Recompute;
    void (TCalcClass::*Calc)();
    void (TfraGLineare::*Draw)();
    int Series;
  };
  static const std::array<TBvpRTSlot, 2> BvpRTSlots;
  void ArmBVPAnchor(bool On, std::size_t Slot);
  void ArmTool(const char* prompt);
  void MarkerAt(int marker, int r);
  void CreatePeakMonitorPanel();
  void FillPeakMonitorList();
  void DrawPeakReport(const TPeakReport& r);
  void ShowPeakStatus();

  std::vector<std::pair<int, std::string>> timeLabels_;
  std::unique_ptr<TLineViewExtremes> viewExtremes_;
  std::unique_ptr<TLatestFileWriter> acc30Writer_;
  QCPLayoutGrid* priceColumn_ = nullptr;
  bool volPaneIn_ = true;
  int drawn_ = 0;  // points the series show: in step with the engine after each draw
  bool histogramsDrawn_ = false;
  bool acc30Pending_ = false;  // the newest point's line waits for the next repaint
  bool liveTextsDue_ = false;   // time labels and title wait for the next repaint
  bool histogramsDue_ = false;  // so do the histograms
  bool axesDue_ = false;        // and the axes' scaling
};

}  // namespace qv
