#pragma once
// The intraday constant-volume bar chart: one instrument's bars as candles with the
// moving average and its bands, Bollinger band, volatility, VSI, swing levels,
// Heikin-Ashi candles and bar acceleration, kept up to date from live trades.
//
// The series read the engine's bar arrays in place (TArrayCandles, TBarLine): a draw
// sets how many bars they show, the window, the marker, the last-close line and the
// title. Indexes of series and tools are those the chart's other parts address.
//
// The frame owns its overlays from the analysis server (TBarOverlays), its view window
// (TBarView), its trade and event marks (TBarMarks) and the server bar files of styles
// 36/39 (TBarServerFiles); the shared tools are in TfraGBarTools.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "IBarCommands.h"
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
class TBarMarks;
class TBarOverlays;
class TBarLine;
class TBarServerFiles;
class TBarTimeTicker;
class TBarView;
class THorizontalLineTool;
class TMarkedBars;
class TMarkedPoints;
class TServerDownload;
class TStaleNotice;
struct TNoticeFile;
class TTrendLineTool;
class TUserLinesTool;

class TFileReadJobs;
struct TBarTimes;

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

  // ================= parts =================
  TBarView& View() { return *view_; }
  const TBarView& View() const { return *view_; }
  TBarOverlays& Overlays() const { return *overlays_; }
  TBarMarks& Marks() const { return *marks_; }
  TBarServerFiles& ServerFiles() const { return *serverFiles_; }

  // ================= series, by what they draw =================
  TArrayCandles* Candles() const { return candles_; }                 // 0 'Prezzo'
  TBarLine* CloseAverage() const { return closeMM_; }                 // 1 'CloseMM'
  TBarLine* BandUp() const { return bandUp_; }                        // 2 'BoolUP'
  TBarLine* BandDown() const { return bandDown_; }                    // 3 'BoolDOWN'
  QCPGraph* LastPriceMark() const { return lastPriceMark_; }          // 4 'PosPrezzo'
  TBarLine* VSILine() const { return vsi_; }                          // 5 'VSI'
  TBarLine* BollingerMid() const { return bollingerMid_; }            // 6 'RealBollingerM'
  TBarLine* BollingerUp() const { return bollingerUp_; }              // 7 'RealBollingerUP'
  TBarLine* BollingerDown() const { return bollingerDown_; }          // 8 'RealBollingerDOWN'
  // Resistance and support levels 1..3 (9..14 'RES Lev1' .. 'SUP LEV3').
  TBarLine* ResLevel(int N) const { return levels_.at(static_cast<std::size_t>(2 * (N - 1))); }
  TBarLine* SupLevel(int N) const { return levels_.at(static_cast<std::size_t>(2 * (N - 1) + 1)); }
  TBarLine* VolatilityLine() const { return volatility_; }            // 15 'Volatility'
  TBarLine* AccelerationLine() const { return acceleration_; }        // 16 'AccelerazioneBarre'
  // 17..20 are the marks' (TBarMarks); overlay N (1..4) points and bars, 21..26, 31, 32.
  TMarkedPoints* AccPoints(int N) const { return accPoints_.at(static_cast<std::size_t>(N - 1)); }
  TMarkedBars* AccBars(int N) const { return accBars_.at(static_cast<std::size_t>(N - 1)); }
  QCPGraph* RedBrokenLine() const { return redLine_; }                // 27 'SpezzataRossa'
  QCPGraph* BlueBrokenLine() const { return blueLine_; }              // 28 'SpezzataBlu'
  QCPGraph* YellowBrokenLine() const { return yellowLine_; }          // 29 'SpezzataGialla'
  TArrayCandles* HeikinAshiCandles() const { return heikinAshi_; }    // 30 'HekinHashi'
  // The series' titles, by index.
  static const char* SeriesTitle(int index);

  // ================= panes, axes and tools =================
  // The price pane above, the lower pane (volatility, acceleration, overlay histograms)
  // below it while in use.
  QCPAxisRect* PricePane() const { return priceRect_; }
  QCPAxisRect* LowerPane() const { return lowerRect_; }
  QCPAxis* BarAxis() const { return axBottom_; }
  QCPAxis* TopBarAxis() const { return axTop_; }                      // the trades' and overlays' points
  QCPAxis* VSIAxis() const { return axLeft_; }
  QCPAxis* PriceAxis() const { return axRight_; }
  QCPAxis* VolatilityAxis() const { return custom_[0]; }
  QCPAxis* AccelerationAxis() const { return custom_[1]; }
  QCPAxis* EventAxis() const { return custom_[2]; }                   // hidden bar axis of the event marks
  QCPAxis* OverlayBarsAxis() const { return custom_[3]; }
  THorizontalLineTool* LastCloseLine() const { return lastCloseLine_; } // tool 5
  TAnnotationTool* HeikinAshiNote() const { return haNote_; }         // tool 16

  // ================= controls and state =================
  QSpinBox* CandleWidthBox() const { return UpDown1; }
  QLineEdit* BandWidthEdit() const { return edtDynamicOS; }
  QLabel* BollingerImage() const { return ImgBBMini; }
  QLabel* HeikinAshiImage(bool On) const { return On ? HA_On : HA_Off; }
  QLabel* PeakLinesImage(bool On) const { return On ? ImgOrizViolaAttivo : ImgOrizViolaOff; }
  QLabel* GapImage() const { return ImgGap; }
  QTimer* ReloadTimer() const { return TmrReloadChart; }
  // 1: stored bars, 2: today's stored trades; a row fed in phase 1 is a stored bar.
  std::int32_t LoadPhase() const { return loadPhase_; }
  void SetLoadPhase(std::int32_t Phase) { loadPhase_ = Phase; }
  bool YearToDate() const { return yearToDate_; }
  // Display flags of the mode switches read by the mouse tools (the base's CursorOff and
  // PopupWanted stand for the cursor on demand and the saved context-menu switch).
  bool PeakLinesMode() const { return peakLinesMode_; }
  void SetPeakLinesMode(bool On) { peakLinesMode_ = On; }
  bool PointLinesMode() const { return pointLinesMode_; }
  // Where the price axes end while the lower pane is in (percent of the height).
  int LowerPaneEnd() const { return lowerPaneEnd_; }
  // The visible range starts at the first visible bar's day (false: at its time).
  bool RangeFromWholeDay() const { return rangeFromWholeDay_; }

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
  int PriceAxesEnd() const { return lowerIn_ ? lowerPaneEnd_ : 100; }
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
  virtual QCPAbstractPlottable* SeriesAt(int i) const { return series_.at(static_cast<std::size_t>(i)); }
  // A bar's label on the bottom axis.
  virtual std::string FormatBarTime(double Time) const;
  // A clickable lettered image on the chart.
  static QLabel* MakeImage(QWidget* Parent, const char* Name, const QColor& Fill, const QString& Letter,
                           bool Visible, QPoint At, int Tag = 0);
  // After the stored rows: today's stored trades when the load includes today; false
  // when there is nothing more to read.
  bool StartTodayPhase();
  // The mouse handlers' steps that the daily chart does its own way: the data window of a
  // bar, and a right click in the peak-lines mode at a pixel of the chart (true: done).
  void DataWindowAt(std::int32_t Bar) override;
  virtual bool PeakLinesAt(QPointF Pixel) { (void)Pixel; return false; }

  // The time-zone gap of the overlay files, in whole hours.
  void ReadGapHours();

  // ================= mouse tools and data window =================
  static constexpr const char* DataWindowNames = "Time\r\nOP\r\nHI\r\nLO\r\nCL\r\nOS_Up\r\nMMClose\r\nOS_Down\r\nBVOL\r\nTVOL\r\nVSI ";
  // The cursor-position and data-window texts of the bar under x (a fractional bar).
  std::string CursorReadout(double X, double Y) const override;
  std::string DataWindowValues(std::int32_t Bar) const;
  QCPAbstractPlottable* MouseSeries() const override;
  void HA_OffClick(QObject* Sender);
  void UpdateHeikinAshiAnnotation(std::int32_t BarIndex);
  bool HeikinAshiShown() const;

  // ================= user trend lines =================
  void ExtendLinesToNewestBar() override;
  void SaveTrendLines() override;
  void RestoreTrendLines() override;
  void ImgCancOrizzClick();

  // ================= reloads and band width =================
  void ImgHistClick();
  void ImgYtdClick();
  void edtDynamicOSKeyDown(int Key);

  // ================= overlays and bar files of the analysis server =================
  // The overlays (TBarOverlays), the marks (TBarMarks) and the bars of styles 36/39
  // (TBarServerFiles). Every file is fetched off the GUI thread and read when it has
  // come; one transfer per file kind at a time; the frame's end cancels them.
  static constexpr int LiteRefreshMs = 300000;  // the bar file of styles 36/39
  static double ParseServerFloat(const std::string& Text);
  // The download step of a file kind: 0..3 overlays, 4..6 broken lines, 7 bar colours,
  // 8 bar file; made on first use.
  TServerDownload* ServerStep(int Kind);
  // Stops the transfer of a file kind when its step is made.
  void StopServerStep(int Kind);
  // The status of the server files: the steps' texts, or, while any file the chart draws
  // is stale (the bar file, an overlay shown), the notice of every stale one.
  TStaleNotice& ServerNotice();
  std::vector<TNoticeFile> ServerNoticeFiles() const;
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
  // One summary trace line for a read's bad lines, not repeated while the file keeps
  // the same faults.
  void TraceSummary(int Slot, const std::string& Summary);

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
  // The steps the daily chart shares: every array series shows the engine's BarCount bars;
  // the last-price mark at Price.
  void ShowBars();
  void PlaceLastPrice(double Price);
  // Where the price axes end while the lower pane is in (percent of the height).
  void SetLowerPaneEnd(int Percent);
  void SetRangeFromWholeDay(bool On) { rangeFromWholeDay_ = On; }
  // The pictures of the intraday chart the daily chart has no use for: the overshooting and
  // VSI switches, the band width, the reloads and the Heikin-Ashi switch.
  void HideIntradayPictures();

 private:

  void CreateSeries();
  void CreatePanes();
  void CreateTools();
  void CreateControls();
  void BindEngine();
  void HideLowerPaneIfUnused();
  void SetupServerStep(TServerDownload& step, int kind);
  // The bar times the reads place file times on, and whether the bars a read was placed
  // on are still the chart's (bars added since keep them).
  TBarTimes BarTimesNow() const;
  bool SameBars(const TBarTimes& Seen) const;

  // Tool controls: colour images, mark buttons, Heikin-Ashi switch, mouse handlers.
  void CreateToolControls();
  bool ToolControlEvent(QObject* Watched, QEvent* Event);

  // Series, panes, axes and tools (their indexes in the comments of the getters).
  TArrayCandles* candles_ = nullptr;
  TBarLine* closeMM_ = nullptr;
  TBarLine* bandUp_ = nullptr;
  TBarLine* bandDown_ = nullptr;
  QCPGraph* lastPriceMark_ = nullptr;
  TBarLine* vsi_ = nullptr;
  TBarLine* bollingerMid_ = nullptr;
  TBarLine* bollingerUp_ = nullptr;
  TBarLine* bollingerDown_ = nullptr;
  std::array<TBarLine*, 6> levels_{};  // RES 1, SUP 1, RES 2, SUP 2, RES 3, SUP 3
  TBarLine* volatility_ = nullptr;
  TBarLine* acceleration_ = nullptr;
  std::array<TMarkedPoints*, 4> accPoints_{};
  std::array<TMarkedBars*, 4> accBars_{};
  QCPGraph* redLine_ = nullptr;
  QCPGraph* blueLine_ = nullptr;
  QCPGraph* yellowLine_ = nullptr;
  TArrayCandles* heikinAshi_ = nullptr;
  std::array<QCPAbstractPlottable*, SeriesCount> series_{};
  QCPAxisRect* priceRect_ = nullptr;
  QCPAxisRect* lowerRect_ = nullptr;
  QCPAxis* axBottom_ = nullptr;
  QCPAxis* axTop_ = nullptr;
  QCPAxis* axLeft_ = nullptr;   // VSI
  QCPAxis* axRight_ = nullptr;  // prices
  std::array<QCPAxis*, 4> custom_{};  // 0 volatility, 1 acceleration, 2 event marks, 3 overlay bars
  THorizontalLineTool* lastCloseLine_ = nullptr;
  TAnnotationTool* haNote_ = nullptr;

  // Controls, by the names the chart's layout gives them.
  QWidget* pnlCandle = nullptr;
  QLineEdit* edtCandleWidth = nullptr;
  QSpinBox* UpDown1 = nullptr;
  QLabel* ImgOSMini = nullptr;
  QLabel* ImgRSMini = nullptr;
  QLabel* ImgBBMini = nullptr;
  QLabel* ImgVSIMini = nullptr;
  QLabel* ImgACCMini = nullptr;
  QLabel* ImgOrizViolaOff = nullptr;
  QLabel* ImgOrizViolaAttivo = nullptr;
  QLabel* ImgPointOFF = nullptr;
  QLabel* ImpPointON = nullptr;
  QLabel* Candle = nullptr;
  QLabel* Image4 = nullptr;
  QLabel* Image5 = nullptr;
  QLabel* Image8 = nullptr;
  QLabel* Image3 = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* Image2 = nullptr;
  QLabel* ImgGap = nullptr;
  QLabel* ImgRotateAcc1 = nullptr;
  QLabel* ImgRotateAcc2 = nullptr;
  QLineEdit* edtDynamicOS = nullptr;
  QTimer* TmrReloadChart = nullptr;
  QLabel* HA_Off = nullptr;
  QLabel* HA_On = nullptr;
  QLabel* Image6 = nullptr;
  QLabel* ImgCancOrizz = nullptr;
  QLabel* ImgHist = nullptr;
  QLabel* ImgYtd = nullptr;

  std::int32_t loadPhase_ = 0;
  std::int32_t gapHours_ = 0;
  bool yearToDate_ = false;
  bool peakLinesMode_ = false;
  bool pointLinesMode_ = false;
  int lowerPaneEnd_ = 80;
  // The visible range starts at the first visible bar's day (false: at its time).
  bool rangeFromWholeDay_ = true;

  TBarTimeTicker* ticker_ = nullptr;
  QCPLayoutGrid* column_ = nullptr;
  bool lowerIn_ = true;
  int drawn_ = 0;
  std::array<TServerDownload*, 9> steps_{};
  std::unique_ptr<TStaleNotice> serverNotice_;
  TFileReadJobs* reads_ = nullptr;
  std::map<int, std::string> lastSummary_;
  std::unique_ptr<TBarView> view_;
  std::unique_ptr<TBarMarks> marks_;
  TBarOverlays* overlays_ = nullptr;  // a child of the frame
  TBarServerFiles* serverFiles_ = nullptr;  // a child of the frame
  bool titleDue_ = false;  // the title of the last live trade waits for the repaint
};

}  // namespace qv
