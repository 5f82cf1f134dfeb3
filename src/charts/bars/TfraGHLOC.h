#pragma once
// The intraday constant-volume bar chart: one instrument's bars as candles with the
// moving average and its bands, Bollinger band, volatility, VSI, swing levels,
// Heikin-Ashi candles and bar acceleration, kept up to date from live trades.
//
// The series read the engine's bar arrays in place (TArrayCandles, TBarLine): a draw
// sets how many bars they show, the window, the marker, the last-close line and the
// title. Indexes of series and tools are those the chart's other parts address.
//
// The frame owns its overlays from the analysis server (TBarOverlays) and its view
// window (TBarView); the shared tools are in TfraGBarTools.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "IBarCommands.h"
#include "TMarkTexts.h"
#include "TfraGBarTools.h"

class QCPAbstractPlottable;
class QCPAxis;
class QCPAxisRect;
class QCPBars;
class QCPGraph;
class QCPItemText;
class QCPItemLine;
class QCPLayoutGrid;
class QKeyEvent;
class QLabel;
class QMenu;
class QMouseEvent;
class QPushButton;
class QScrollBar;
class QSpinBox;

namespace qv {

class TArrayCandles;
class TBarOverlays;
class TBarLine;
class TBarTimeTicker;
class TBarView;
class THorizontalLineTool;
class TMarkedBars;
class TMarkedPoints;
class TServerDownload;
class TTrendLineTool;
class TUserLinesTool;

class TDragMarksTool;
class TFileReadJobs;
struct TBarTimes;
struct TMarksRead;
struct TServerBarsRead;

class TfraGHLOC : public TfraGBarTools, public IBarCommands {
  Q_OBJECT

 public:
  static constexpr int SeriesCount = 33;
  static constexpr int ToolCount = 17;
  // Candle colours (0x00BBGGRR).
  static constexpr std::uint32_t BarDownColour = 0x001515FF;
  static constexpr std::uint32_t BarUpColour = 0x001CFF1C;
  static constexpr std::uint32_t VolatilityRising = 0x00FF0000;
  static constexpr std::uint32_t VolatilityFalling = 0x000000FF;
  static constexpr const char* TickLoadingText = "Lettura storico Tick by Tick in corso...";

  explicit TfraGHLOC(QWidget* owner, GStyle style, const TFrameContext& context);
  ~TfraGHLOC() override;

  // ================= components =================
  TArrayCandles* Series1 = nullptr;  // 0 'Prezzo'
  TBarLine* Series2;       // 1 'CloseMM'
  TBarLine* Series3;       // 2 'BoolUP'
  TBarLine* Series4;       // 3 'BoolDOWN'
  QCPGraph* Series5;       // 4 'PosPrezzo'
  TBarLine* Series6;       // 5 'VSI'
  TBarLine* Series7;       // 6 'RealBollingerM'
  TBarLine* Series8;       // 7 'RealBollingerUP'
  TBarLine* Series9;       // 8 'RealBollingerDOWN'
  TBarLine* Series10;      // 9 'RES Lev1'
  TBarLine* Series11;      // 10 'SUP Lev1'
  TBarLine* Series12;      // 11 'RES LEV2'
  TBarLine* Series13;      // 12 'SUP LEV2'
  TBarLine* Series14;      // 13 'RES LEV3'
  TBarLine* Series15;      // 14 'SUP LEV3'
  TBarLine* Series16;      // 15 'Volatility'
  TBarLine* Series17;      // 16 'AccelerazioneBarre'
  QCPGraph* LongTrades;    // 17
  QCPGraph* ShortTrades;   // 18
  QCPGraph* Eventi;        // 19
  QCPGraph* Eventi2;       // 20
  QCPGraph* PointAcc1;     // 21
  QCPGraph* PointAcc2;     // 22
  QCPBars* IstAcc1;        // 23
  QCPBars* IstAcc2;        // 24
  QCPGraph* PointAcc3;     // 25
  QCPBars* IstAcc3;        // 26
  QCPGraph* SpezzataRossa; // 27
  QCPGraph* SpezzataBlue;  // 28
  QCPGraph* SpezzataGialla;// 29
  TArrayCandles* Series18; // 30 'HekinHashi'
  QCPGraph* PointAcc4;     // 31
  QCPBars* IstAcc4;        // 32
  std::array<QCPAbstractPlottable*, SeriesCount> Series{};
  // The series' titles, by index.
  static const char* SeriesTitle(int index);

  // Panes and axes: the price pane above, the lower pane (volatility, acceleration,
  // overlay histograms) below it while in use.
  QCPAxisRect* PriceRect;
  QCPAxisRect* LowerRect;
  QCPAxis* AxBottom;
  QCPAxis* AxTop;
  QCPAxis* AxLeft;   // VSI
  QCPAxis* AxRight;  // prices
  std::array<QCPAxis*, 4> Custom{};  // 0 volatility, 1 acceleration, 2 event marks, 3 overlay bars

  THorizontalLineTool* ChartTool6;  // 5 last close
  TDragMarksTool* DragEventi;       // 11, 12
  TDragMarksTool* DragEventi2;
  TDragMarksTool* DragIstAcc1;      // 13..15
  TDragMarksTool* DragIstAcc2;
  TDragMarksTool* DragIstAcc3;
  TAnnotationTool* HeinkiAnnotation;  // 16

  QWidget* pnlCandle;
  QLineEdit* edtCandleWidth;
  QSpinBox* UpDown1;
  QLabel* ImgOSMini;
  QLabel* ImgRSMini;
  QLabel* ImgBBMini;
  QLabel* ImgVSIMini;
  QLabel* ImgACCMini;
  QLabel* ImgOrizViolaOff;
  QLabel* ImgOrizViolaAttivo;
  QLabel* ImgPointOFF;
  QLabel* ImpPointON;
  QLabel* Candle;
  QLabel* Image4;
  QLabel* Image5;
  QLabel* Image8;
  QLabel* Image3;
  QLabel* Image1;
  QLabel* Image2;
  QLabel* ImgGap;
  QLabel* ImgRotateAcc1;
  QLabel* ImgRotateAcc2;
  QLineEdit* edtDynamicOS;
  QWidget* pnlRefresh;
  QTimer* TmrReloadChart;
  QTimer* TmrDownloadHTTP;

  // ================= frame state =================
  std::int32_t LoadPhase = 0;
  bool DownloadBusy = false;
  std::int32_t GapHours = 0;
  bool LiteDownloadBusy = false;
  std::string ServerBarFile;
  bool FirstServerLoad = false;
  bool YearToDate = false;
  // Display flags of the mode switches read by the mouse tools (the base's CursorOff and
  // PopupWanted stand for the cursor on demand and the saved context-menu switch).
  bool PeakLinesMode = false;
  bool PointLinesMode = false;

  // ================= history and live =================
  void LoadHistory(const TRecSymbol& Symbol) override;
  void SendData(const TBlockRT& Row) override;
  void SendDataBatch(std::span<const TBlockRT> rows) override;
  void SendDataDone() override;
  void SendDataError(const std::string& Text) override;
  void DispatchData(TBlockRT& PBlockRT) override;
  void DispatchBidAsk(TBlockBA BA) override;
  void DispatchOfflineData(TBlockRT Row) override;
  // The diagnostic panel's "Invia": a test trade from the price and volume edits.
  void btnSendClick();
  void TmrReloadChartTimer();
  void ClearChart() override;

  // ================= drawing =================
  void DisegnaGraficoDaStorico();
  void RidisegnaGrafico();
  // Writes what a live trade left for the repaint (the title).
  void PrepareRepaint();
  static TColor CandleColour(double Open, double High, double Close);
  // The title after a draw: "MM:... Sup:... Inf:... B:... L-MM:... L:...".
  std::string TitleText(double Close) const;
  // Bars the series show now (the engine's BarCount after the last draw).
  int DrawnCount() const { return drawn_; }
  std::int32_t LastPointIndex() override { return drawn_ - 1; }
  // The label of bar i ("dd/mm hh.nn"), as the bottom axis writes it.
  std::string BarLabel(int i) const;

  // ================= view window (TBarView) =================
  TBarView& View() { return *view_; }
  const TBarView& View() const { return *view_; }
  void SetViewWindow(std::int32_t LastIndex, bool Force) override;
  void Rescale() override;
  void AutoBarWidth() override;
  void EdtTicksLinearChange();
  void GetVisibleRange(TVisibleRange& R) override;
  void FrameResizeBars();

  // ================= panes, modes and settings =================
  void InitFrame() override;
  void GDblClick(QObject* Sender) override;
  void SetOSMini(std::int32_t Tag) override;
  void SetBBMini(std::int32_t Mode) override;
  void SetVSIMini(std::int32_t Mode) override;
  void SetACCMini(std::int32_t Mode) override;
  void SetRSMini(std::int32_t Mode) override;
  void SetVSIState(std::int32_t State) override;
  void ShowVSISeries(bool Visible) override;
  void SetBarStyle(std::int32_t Style) override;
  void ApplyViewSettings() override;
  // The instrument's tick size on the price axis and its band width in the band box.
  void ShowInstrumentSettings();
  void SaveSettings() override;
  // The price axes end at 80 % when a series of the lower pane is shown, else at 100 %.
  void FitPricePane();
  // 80: the lower pane under the price pane; 100: the price pane alone.
  void SetPriceAxesEnd(int Percent);
  int PriceAxesEnd() const { return lowerIn_ ? LowerPaneEnd : 100; }
  void ImgOSMiniClick();
  void ImgRSMiniMouseDown(Qt::MouseButton Button);
  void ImgBBMiniMouseDown(Qt::MouseButton Button);
  void ImgVSIMiniMouseDown(Qt::MouseButton Button);
  void ImgACCMiniMouseDown(Qt::MouseButton Button);
  void ImgOrizViolaOffClick(QObject* Sender);
  void ImgPointOFFClick();
  void CandleClick();
  void Image4Click();
  void Image5Click();
  void Image8Click(QObject* Sender);
  void ImgGapClick();
  bool SeriesActive(int i) const;
  void SetSeriesActive(int i, bool On);

  // ================= what the daily chart sets differently =================
  // Series by the frame's own index: the daily chart orders them its own way.
  virtual QCPAbstractPlottable* SeriesAt(int i) const { return Series.at(static_cast<std::size_t>(i)); }
  // A bar's label on the bottom axis.
  virtual std::string FormatBarTime(double Time) const;
  // Where the price axes end while the lower pane is in (percent of the height).
  int LowerPaneEnd = 80;
  // A clickable lettered image on the chart.
  static QLabel* MakeImage(QWidget* Parent, const char* Name, const QColor& Fill, const QString& Letter,
                           bool Visible, QPoint At, int Tag = 0);
  // The visible range starts at the first visible bar's day (false: at its time).
  bool RangeFromWholeDay = true;
  // After the stored rows: today's stored trades when the load includes today; false
  // when there is nothing more to read.
  bool StartTodayPhase();
  // The mouse handlers' steps that the daily chart does its own way: the data window of a
  // bar, and a right click in the peak-lines mode at a pixel of the chart (true: done).
  void DataWindowAt(std::int32_t Bar) override;
  virtual bool PeakLinesAt(QPointF Pixel) { (void)Pixel; return false; }
  // It shares the core's private drawing steps.
  friend class TfraGHLOCDaily;

  // The time-zone gap of the overlay files, in whole hours, into GapHours.
  void ReadGapHours();

  // ================= mouse tools and data window =================
  static constexpr const char* DataWindowNames = "Time\r\nOP\r\nHI\r\nLO\r\nCL\r\nOS_Up\r\nMMClose\r\nOS_Down\r\nBVOL\r\nTVOL\r\nVSI ";
  QLabel* HA_Off;
  QLabel* HA_On;
  // The cursor-position and data-window texts of the bar under x (a fractional bar).
  std::string CursorReadout(double X, double Y) const override;
  std::string DataWindowValues(std::int32_t Bar) const;
  QCPAbstractPlottable* MouseSeries() const override;
  void HA_OffClick(QObject* Sender);
  void UpdateHeikinAshiAnnotation(std::int32_t BarIndex);
  bool HeikinAshiShown() const;

  // ================= user trend lines =================
  QLabel* Image6;
  QLabel* ImgCancOrizz;
  void ExtendLinesToNewestBar() override;
  void SaveTrendLines() override;
  void RestoreTrendLines() override;
  void ImgCancOrizzClick();

  // ================= trade and event marks, reloads, band width =================
  QLabel* LoadTrades;
  QLabel* ImgRotateBuySell;
  QLabel* LoadEventi;
  QLabel* ImgRotateEventi;
  QLabel* ImgCancEventi;
  QLabel* LoadEventi2;
  QLabel* ImgRotateEventi2;
  QLabel* ImgCancEventi2;
  QLabel* ImgHist;
  QLabel* ImgYtd;
  // One mark: its bar, its value, its text.
  struct TBarMark {
    double X = 0;
    double Y = 0;
    std::string Label;
    QPointF TextOffset;  // where the user dragged its text, in pixels from its place
  };
  // The marks of series 17..20, by series.
  std::vector<TBarMark> MarksOf(QCPGraph* S) const;
  void LoadTradesClick();
  void ReadTradesFile();
  void ImgRotateBuySellClick();
  void LoadEventiClick();
  void LoadEventi2Click();
  void ReadEventiFile(std::uint8_t Layer);
  void ImgRotateEventiClick(QObject* Sender);
  void ImgCancEventiClick(QObject* Sender);
  void ImgHistClick();
  void ImgYtdClick();
  void edtDynamicOSKeyDown(int Key);

  // ================= overlays and bar files of the analysis server =================
  // The overlays (TBarOverlays) and the bars of styles 36/39. Every file is fetched off
  // the GUI thread and read when it has come; one transfer per file kind at a time; the
  // frame's end cancels them.
  TBarOverlays& Overlays() const { return *overlays_; }
  static constexpr int LiteRefreshMs = 300000;
  QPushButton* BitBtn1;  // "Refresh" of styles 36/39
  // Styles 36/39.
  void ChooseServerBarFile(const std::string& Code);
  // A product of the server ("FDAXZ6", chosen as "FDAX") takes the band, the average and
  // the decimals of the master's instrument of the chosen code or the product's name;
  // without one the engine keeps what the chart window gave it.
  void UseServerInstrument(const std::string& Chosen);
  void TmrDownloadHTTPTimer();
  void BitBtn1Click();
  void DownloadAndReadFromHTTP();
  void ReadBarreLiteFile();
  static double ParseServerFloat(const std::string& Text);
  // The download step of a file kind: 0..3 overlays, 4..6 broken lines, 7 bar colours,
  // 8 bar file; made on first use.
  TServerDownload* ServerStep(int Kind);
  // Stops the transfer of a file kind when its step is made.
  void StopServerStep(int Kind);
  // The reads of the files off the GUI thread, one at a time per kind: the download
  // kinds, then the trades and the two event layers. A read started while the bars
  // change (a reload) is read again over the new bars.
  static constexpr int FirstSpezzataSlot = 4, BarColoursSlot = 7, LiteReadSlot = 8, TradesReadSlot = 9,
                       EventsReadSlot = 10;
  static constexpr int ReadAgain = 2;  // reads over changed bars, at most
  TFileReadJobs* Reads();
  bool ReadsBusy() const;
  // A read of one file off the GUI thread over the bars of now (BarFileReads.h):
  // parse(bars, bad, cancelled) on a worker, then on this thread the bad lines' summary
  // traced and show(result); a read over bars that changed meanwhile is started again by
  // again(Again + 1), at most ReadAgain times.
  template <class Parse, class Show>
  void ReadFile(int Slot, const char* Where, const std::string& Name, int Again, Parse parse, Show show,
                std::function<void(int)> again);

 protected:
  std::int32_t TrendEndIndex() override;
  bool LevelClickValue(std::int32_t I, double& V) const override;
  void MousePressedAt(std::int32_t I) override;
  void MouseMovedAt(std::int32_t I) override;
  bool MouseReleasedAt(QPointF Pixel) override;
  void MouseReleased() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The bar style and the mode images' states into Info.
  void SaveModeImages();
  // The marks of series 17..20: their points and texts.
  void AddMark(QCPGraph* S, const TBarMark& Mark);
  void ClearMarks(QCPGraph* S);

 private:
  void CreateSeries();
  void CreatePanes();
  void CreateTools();
  void CreateControls();
  void BindEngine();
  // Every array series shows the engine's BarCount bars.
  void ShowBars();
  void PlaceLastPrice(double Price);
  void HideLowerPaneIfUnused();
  void CreateRefreshControls(int X);
  void SetupServerStep(TServerDownload& step, int kind);
  void SetupLiteStep(TServerDownload& step);
  void ReadTradesFile(int Again, std::function<void()> Then);
  void ReadEventiFile(std::uint8_t Layer, int Again, std::function<void()> Then);
  // One summary trace line for a read's bad lines, not repeated while the file keeps
  // the same faults.
  void TraceSummary(int Slot, const std::string& Summary);
  void EndLiteRun();
  void ShowServerBars(const TServerBarsRead& Read);
  // The bar times the reads place file times on, and whether the bars a read was placed
  // on are still the chart's (bars added since keep them).
  TBarTimes BarTimesNow() const;
  bool SameBars(const TBarTimes& Seen) const;

  // Tool controls: colour images, mark buttons, Heikin-Ashi switch, mouse handlers.
  void CreateToolControls();
  bool ToolControlEvent(QObject* Watched, QEvent* Event);
  void ShowMarkTexts(QCPGraph* S, int State);
  struct TMarkSet {
    QCPGraph* Series = nullptr;
    std::vector<TBarMark> Marks;
    TMarkTexts Texts;  // shown in display states 2 to 4, in the order of Marks
  };
  static constexpr std::size_t EventiMarks = 2, Eventi2Marks = 3;
  std::array<TMarkSet, 4> marks_{};  // 17 LongTrades, 18 ShortTrades, 19 Eventi, 20 Eventi2
  TMarkSet& MarkSet(QCPGraph* S);
  const TMarkSet& MarkSet(QCPGraph* S) const;

  TBarTimeTicker* ticker_ = nullptr;
  QCPLayoutGrid* column_ = nullptr;
  bool lowerIn_ = true;
  int drawn_ = 0;
  std::array<TServerDownload*, 9> steps_{};
  TFileReadJobs* reads_ = nullptr;
  std::map<int, std::string> lastSummary_;
  std::unique_ptr<TBarView> view_;
  TBarOverlays* overlays_ = nullptr;  // a child of the frame
  bool titleDue_ = false;  // the title of the last live trade waits for the repaint
};

}  // namespace qv
