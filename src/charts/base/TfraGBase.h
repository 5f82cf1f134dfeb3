#pragma once
// The base of every chart frame. A chart window creates the frame class its style
// selects (ChartStyles.h), hands it the chart request and from then on talks to it only
// through the virtual operations below and a few plain ones. The commands of one family
// (line, bars, profiles) are not here: a frame of that family implements its interface
// (ILineCommands.h, IBarCommands.h, IProfileCommands.h) and the window asks for it.
//
// A chart frame derives from this class directly, is created through CreateFrame<T> (the
// base's virtual set-up steps then reach the frame's overrides), and:
//   - implements the history and live interfaces (SendData/SendDataBatch, SendDataDone,
//     SendDataError; DispatchData, DispatchBidAsk, DispatchOfflineData);
//   - overrides LoadHistory, calls the base first (it chooses the table and the date
//     window), then starts its reader with StartLineReader/StartBarReader/...;
//   - ends SendDataDone with HistoryLoaded() and SendDataError with HistoryFailed();
//   - overrides SubscribeRealtime with AddSubscription(*this) or AddSubscriptionList(*this)
//     (empty for frames that show server files only);
//   - fills its series with the chart's automatic repaint off and repaints live changes
//     through ThrottledRepaint.
// Everything runs on the GUI thread: readers deliver their rows there and the sources
// dispatch their records there, so no operation locks. A frame catches and traces its own
// errors in those six calls ("<class>.<operation> : <message>", guarded()): the
// dispatcher drops a subscriber that throws, and a reader's receiver must not throw.
//
// The operations' bodies live in three files: TfraGBase.cpp (components, creation and
// the plain settings), FrameLifeCycle.cpp (history, subscription, repaint, fading, end
// of load), FrameTools.cpp (drawing tools, settings, pictures).

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ChartRecords.h"
#include "Dispatchers.h"
#include "GStyle.h"
#include "MarketRecords.h"
#include "TChartPick.h"
#include "TFrameContext.h"
#include "TLiveSubscription.h"
#include "app/ProfileRec.h"
#include "store/HistoryRequest.h"
#include "store/ReaderHandle.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace qv {

class IChartWindow;
class TAnnotationTool;
class TCalcClass;
class TChart;
class TChartEditor;
class TColorLineTool;
class TCursorTool;
class TFrameStatusBar;
class TTrendLineTool;

// Passed from GetVisibleRange of one frame to SetVisibleRange of a frame opened beside it.
struct TVisibleRange {
  DateTime FromDate = 0;
  DateTime ToDate = 0;
  bool Valid = false;
};

// Formats every chart frame uses.
inline constexpr const char* FmtDateTimeStamp = "dd/mm/yy-hh:nn:ss";
inline constexpr const char* FmtTime = "hh:nn:ss";
inline constexpr const char* FmtTimeDate = "hh:nn:ss-dd/mm/yy";
inline constexpr const char* FmtDayTime = "dd/mm hh.nn";
inline constexpr const char* FmtDate = "dd/mm/yy";
inline constexpr const char* FmtDateLong = "dd/mm/yyyy";
inline constexpr const char* FmtOneDecimal = "0.0";
inline constexpr const char* FmtFourDecimals = "0.0000";
inline constexpr const char* FmtInteger = "0";
inline constexpr double AxisMarginPerMille = 0.25;
// The chart's fixed tools; a frame appends its own after index 4.
inline constexpr std::uint8_t CursorToolIndex = 0;
inline constexpr std::uint8_t TrendLineToolIndex = 1;
inline constexpr std::uint8_t RangeMarkerToolIndex1 = 2;
inline constexpr std::uint8_t RangeMarkerToolIndex2 = 3;
inline constexpr std::uint8_t AnnotationToolIndex = 4;
inline constexpr std::uint8_t FadingSteps = 20;

class TfraGBase : public QWidget, public HRealtimeDispatcher, public IDispatcher {
  Q_OBJECT

 public:
  // The status texts of a load.
  static constexpr const char* LoadingText = "Lettura storico in corso...";
  static constexpr const char* ErrorPrefix = "Errore: ";
  static constexpr const char* BrandText = "Qorv Client";
  // Timer intervals in milliseconds.
  static constexpr int FadingIntervalMs = 150;
  static constexpr int ReqToIBIntervalMs = 10000;
  static constexpr int PopUpIntervalMs = 1000;
  static constexpr int RepaintIntervalMs = 750;
  static constexpr int NotifyEndIntervalMs = 100;
  // At most one immediate repaint within this many milliseconds.
  static constexpr int MinRepaintGapMs = 500;

  // Create: the engine for the chart style, the fixed tools, the defaults. The context
  // is what the frame reads of the program around it.
  TfraGBase(QWidget* owner, GStyle style, const TFrameContext& context);
  // Destroy: readers cancelled, subscriptions removed, then the engine and the frame.
  ~TfraGBase() override;
  // The steps of Create that call virtual operations (InitTools, ClearChart), once the
  // whole frame exists. CreateFrame runs it.
  void FinishCreate();

  // ================= components the chart window and the tests reach =================
  TChart* Chart() const { return G; }
  // Panel 0: brand text; panel 1: load status and errors.
  TFrameStatusBar* StatusBar() const { return SB; }
  // The fixed tools.
  TCursorTool* CursorTool() const { return ChartTool1; }
  TTrendLineTool* TrendLineTool() const { return ChartTool2; }
  // Index 0 or 1: the two range markers.
  TColorLineTool* RangeMarker(int Index) const { return Index == 0 ? ChartTool3 : ChartTool4; }
  TAnnotationTool* AnnotationTool() const { return ChartTool5; }

  // ================= state the chart window and the tests read or set =================
  // The study tools' two-click picks; a new engine ends the armed ones.
  TChartPick& Pick() { return pick_; }
  // The frame's engine; a const frame gives it to read only.
  TCalcClass* Engine() { return Calc.get(); }
  const TCalcClass* Engine() const { return Calc.get(); }
  // A new engine for the style; the previous one is handed back, so the chart may still
  // draw from its arrays until the frame loads again.
  std::unique_ptr<TCalcClass> ReplaceEngine(GStyle Style);
  const TSelectedGraph& SelectedGraph() const { return GraphRec; }
  // The single-symbol subscription (its Token() is the dispatcher's "tok_N").
  const TLiveSubscription& LiveSubscription() const { return LiveToken; }
  // The table the last load read; none until a style that names one loads.
  std::optional<qv::HistoryTable> Table() const { return HistoryTable; }
  std::int32_t VisibleCount() const { return visibleCount_; }
  bool ShowInfo() const { return showInfo_; }
  bool RangeMarkersOn() const { return rangeMarkersOn_; }
  std::int32_t Decimals() const { return decimals_; }
  bool PopupWanted() const { return popupWanted_; }
  bool ChannelMode() const { return channelMode_; }
  bool SpeedLinesMode() const { return speedLinesMode_; }
  bool SegmentMode() const { return segmentMode_; }
  void SetSegmentMode(bool On) { segmentMode_ = On; }
  bool HorizontalMode() const { return horizontalMode_; }
  bool EraserMode() const { return eraserMode_; }
  std::int32_t VSIState() const { return vsiState_; }
  std::int32_t IstState() const { return istState_; }
  void SetIstState(std::int32_t State) { istState_ = State; }
  // The window of the last load.
  bool FullHistory() const { return fullHistory_; }
  DateTime StartDate() const { return startDate_; }
  DateTime EndDate() const { return endDate_; }
  DateTime TodayStart() const { return todayStart_; }
  bool IncludeToday() const { return includeToday_; }
  std::int32_t HistoryDays() const { return historyDays_; }
  // The chart window's read-out labels.
  QLabel* OverShootingPanel() const { return overShootingPanel_; }
  void SetOverShootingPanel(QLabel* Label) { overShootingPanel_ = Label; }
  QLabel* CursorPosPanel() const { return cursorPosPanel_; }
  void SetCursorPosPanel(QLabel* Label) { cursorPosPanel_ = Label; }
  const TRecSymbol& LoadedSymbol() const { return loadedSymbol_; }
  // The symbol a load would set, for a frame drawn without one.
  void SetLoadedSymbol(const TRecSymbol& Symbol) { loadedSymbol_ = Symbol; }
  const ReaderHandle& LineReader() const { return lineReader_; }
  const ReaderHandle& BarReader() const { return barReader_; }
  const ReaderHandle& HistReader() const { return histReader_; }
  const ReaderHandle& DailyReader() const { return dailyReader_; }
  QObject* ClickedObject() const { return clickedObject_; }
  void SetClickedObject(QObject* Object) { clickedObject_ = Object; }
  bool CursorOff() const { return cursorOff_; }
  const std::string& PriceFormat() const { return priceFormat_; }
  const std::string& PriceFormatLong() const { return priceFormatLong_; }
  // A format of its own, where SetDecimals' does not fit.
  void SetPriceFormat(const std::string& Format) { priceFormat_ = Format; }
  const std::optional<std::vector<std::string>>& SymbolList() const { return symbolList_; }
  const std::vector<TLiveSubscription>& TokenList() const { return tokenList_; }
  // The user lines SaveTrendLines keeps and RestoreTrendLines draws.
  const std::vector<TTrendLineItem>& TrendLines() const { return trendLines_; }
  void SetTrendLines(std::vector<TTrendLineItem> Lines) { trendLines_ = std::move(Lines); }
  // The description SaveSettings fills; the chart window sets what it opened with.
  const TInfoForm& Info() const { return info_; }
  void SetInfo(const TInfoForm& Form) { info_ = Form; }
  IChartWindow* ChartWindow() const { return chartWindow_; }
  void SetChartWindow(IChartWindow* Window) { chartWindow_ = Window; }

  // ================= virtual operations =================
  virtual void GDblClick(QObject* Sender);
  virtual void InitFrame();
  virtual void UnsubscribeRealtime();
  virtual void TrendLineCommand(std::int32_t Tag);
  virtual void ApplyViewSettings();
  virtual void PlayOffline(DateTime ADate, DateTime ATime);
  virtual void ClearChart();
  virtual void LoadHistory(const TRecSymbol& Symbol);
  virtual void SetViewWindow(std::int32_t LastIndex, bool Force);
  virtual void RedrawTrendLines();
  virtual void Rescale();
  // The four tools a frame may lack: the base does nothing.
  virtual void StartRegressionTool();
  virtual void StartPercentTool();
  virtual void AutoPercentTool();
  virtual void MarketNavigator();
  virtual void StartForzaResSupTool();
  virtual void InitTools();
  virtual void SetCursorMode(std::int32_t Mode);
  virtual void SetOSMini(std::int32_t Tag);
  virtual void SaveAsGif();
  virtual void SaveSettings();
  virtual void SetAlarmSound(std::int32_t Tag);
  virtual void SetLegendMode(std::int32_t Mode);
  virtual void SetColorScheme(std::uint8_t Scheme);
  // Every concrete frame: AddSubscription(*this), AddSubscriptionList(*this) or nothing.
  virtual void SubscribeRealtime() = 0;
  virtual void NewTrendLine(QObject* Sender);
  virtual void SelectTrendLine(QObject* Sender);
  virtual void SaveTrendLines();
  virtual void RestoreTrendLines();
  virtual void NotifyLoadEnd();
  virtual void GetVisibleRange(TVisibleRange& R);
  virtual void SetVisibleRange(const TVisibleRange& R);
  virtual void WindowActivated();

  // ================= plain operations =================
  // What the frame reads of the program around it, given at creation.
  const TFrameContext& Context() const { return context_; }
  const TProfileRec& Profile() const { return *context_.Profile; }
  // A file of the frame's download folder.
  std::filesystem::path DownloadPath(std::string_view Name) const;
  void SetSelectedGraph(const TSelectedGraph& Rec) { GraphRec = Rec; }
  void SetVisibleCount(std::int32_t N) { visibleCount_ = N; }
  void ResetVisibleCount() { visibleCount_ = 200; }
  void SetShowInfo(bool On) { showInfo_ = On; }

  // Subscriptions. Each first removes what the frame holds and stops TmrReqToIB, so a
  // frame is never subscribed twice; an offline frame uses the replay set.
  void AddSubscription(IDispatcher& Subscriber);
  void AddSubscriptionList(IDispatcher& Subscriber);
  // List: codes separated by ";", "Historical" removed in any letter case, trimmed.
  void SetSymbolList(const std::string& List);
  void EnableOfflinePanel(bool Enabled);
  void StartFading(bool Flag);
  // Repaints now when MinRepaintGapMs have passed since the last repaint, else arms
  // TmrRepaint (a running one is not restarted).
  void ThrottledRepaint();
  void tmrFadingTimer();
  void TmrRepaintTimer();
  void TmrNotifyEndTimer();
  void FrameResize();
  // While the chart waits for a source: subscribes once one is active.
  void TmrReqToIBTimer();

  // A new engine for the frame's style, with the profile's capacity and close time.
  void NewEngine(GStyle Style);
  // The window closes: readers cancelled, timers stopped, subscriptions removed; the
  // frame is subscribed again by nobody after this.
  void Close();
  bool Closed() const { return closed_; }
  // The last load ended with its Done (the frame may take live data).
  bool LoadEnded() const { return loadEnded_; }
  bool IsOffline() const { return GraphRec.Offline; }
  // The frame's class without namespace ("TfraGLineare"), for trace lines.
  std::string ClassName() const;
  // A new subscription after the live set was reset (a source connected again): for an
  // open frame that is not offline and has ended its load.
  void RenewSubscription();

  // Drawing tools and settings.
  void SetChannelMode(bool On) { channelMode_ = On; }
  void SetSpeedLinesMode(bool On) { speedLinesMode_ = On; }
  void SetHorizontalMode(bool On) { horizontalMode_ = On; }
  void SetEraserMode(bool On) { eraserMode_ = On; }
  void CustomImagesClick(QObject* Sender);
  void ImgTrendSIClick(QObject* Sender);
  void tmrPopUpTimer();
  // While a pick waits for the right button the chart's pop-up menu stays closed
  // (PopupWanted keeps whether it was on); the pop-up timer gives it back.
  void SuspendPopup();
  // A pick of points armed: its prompt shown, the range markers off and, when suspend,
  // the pop-up menu closed while the right button picks.
  void ArmPick(const std::string& Prompt, bool Suspend = true);
  void RestorePopupSoon();
  // Right presses open the pop-up menu (On) or belong to a mode of the frame.
  void SetPopupWanted(bool On);
  void ImgHideToolBClick(QObject* Sender);
  // Three user lines from X0 to X1: Intercept + Slope * X, and that minus and plus Width.
  void DrawRegressionChannel(std::int32_t X0, std::int32_t X1, double Slope, double Intercept, double Width);
  void ShowAnnotation(const std::string& Text);
  void HideAnnotation();
  void ShowRangeMarkers(bool On);
  void SetAxesAutomatic(bool On);
  // The title, the visible custom axes' labels and the time axis' label in Color.
  void SetTitleColor(QColor Color);
  void SetDecimals(std::int32_t N);
  // The percentage read-out window between High and Low (and Last when not 0).
  void ShowPercentTool(const std::string& HighText, const std::string& LowText, double High, double Low,
                       double Last);
  // Points of series 0 minus 1 (-1 without series); a frame whose first series is not its
  // point count answers for itself.
  virtual std::int32_t LastPointIndex();
  // The user-line shift of copies and channels: 100 points on the line charts, else 3 bars.
  double TrendLineShift() const;
  // A hidden help panel (Tag HelpPanelTag: the program's "Help ..." switch shows or hides
  // every one) at At on Parent, holding a "?" picture for the help Topic; a click on the
  // picture opens the help window on that topic.
  static constexpr int HelpPanelTag = 1500;
  QWidget* AddHelpPanel(QWidget* Parent, const char* PanelName, const char* ImageName, int Topic, QPoint At);
  void HelpImageClick(QObject* Image);
  void SetFastDrawing();
  void imgEditorClick(QObject* Sender);
  // The chart editor on G, shown modal (without an event loop of its own); it goes with
  // the frame.
  TChartEditor* OpenChartEditor();
  // Settings and exports.
  void ConfigureAlarms();
  void OpenChartWindow(GStyle Style, bool Beside);
  // Where SaveAsGif writes now: the picture folder, the code and the time's digits.
  std::filesystem::path PictureFile() const;

 protected:
  // A clickable picture of a letter on Parent, its Tag set (a frame's own shortcuts).
  QLabel* AddLetterImage(QWidget* Parent, const char* Name, const QString& Letter, int Tag);

  // ---- what only the frames themselves reach (tests find the widgets by name) ----
  TFrameStatusBar* SB;
  TChart* G;
  QLabel* ImgHideToolB;
  QLabel* ImgShowToolB;
  TCursorTool* ChartTool1;
  TTrendLineTool* ChartTool2;
  TColorLineTool* ChartTool3;
  TColorLineTool* ChartTool4;
  TAnnotationTool* ChartTool5;
  QTimer* TmrReqToIB;
  QTimer* tmrPopUp;
  QLineEdit* edtPrice;
  QLineEdit* edtVolume;
  QLabel* ImgTrendNO;
  QLabel* ImgTrendSI;
  QLineEdit* EdtTicksLinear;  // the text part of UpdTicks
  QSpinBox* UpdTicks;
  QPushButton* btnSend;
  QWidget* Panel14;  // the line-mode switch
  // A control of the frame in the chart's bottom left corner: the editor's picture
  // stands right of it.
  QWidget* EditorPictureAfter = nullptr;

  TSelectedGraph GraphRec;  // the frame's copy of the chart request
  std::int32_t visibleCount_ = 200;
  bool showInfo_ = false;
  bool rangeMarkersOn_ = false;
  std::int32_t decimals_ = 0;
  bool popupWanted_ = false;
  bool channelMode_ = false;
  bool speedLinesMode_ = false;
  bool segmentMode_ = false;
  std::int32_t vsiState_ = 6;
  std::int32_t resSupState_ = 1;
  bool eraserMode_ = false;
  bool fullHistory_ = false;
  std::optional<qv::HistoryTable> HistoryTable;  // none until a style that names one loads
  DateTime startDate_ = 0;
  DateTime endDate_ = 0;
  DateTime todayStart_ = 0;
  bool includeToday_ = false;  // set by a load, never cleared
  QLabel* cursorPosPanel_ = nullptr;  // the chart window's stCursorPos
  TRecSymbol loadedSymbol_;
  std::unique_ptr<TCalcClass> Calc;
  ReaderHandle dailyReader_;
  QObject* clickedObject_ = nullptr;
  bool cursorOff_ = true;
  std::string priceFormat_;
  std::string priceFormatLong_;
  std::int32_t historyDays_ = 0;
  // Codes of a multi-symbol frame; none for a single-symbol frame.
  std::optional<std::vector<std::string>> symbolList_;
  std::vector<TTrendLineItem> trendLines_;
  TInfoForm info_;  // the description SaveSettings fills
  // The chart window holding the frame; null for a frame on its own (tests, benchmarks).
  IChartWindow* chartWindow_ = nullptr;
  DateTime LastRepaint = 0;

  // ---- what a frame's load and intake call ----
  // The request over the chosen table and window for the loaded symbol's code.
  HistoryRequest BaseHistoryRequest(HistoryFilter Filter = HistoryFilter::None) const;
  // The histogram reader's request: table Isto over the window, today from the ticks
  // when the window ends yesterday.
  IstoRequest BaseIstoRequest(HistoryFilter Filter = HistoryFilter::None) const;
  // Start a reader with this frame as receiver, keep its handle, show LoadingText.
  void StartLineReader(const HistoryRequest& Request);
  void StartBarReader(const HistoryRequest& Request);
  void StartDailyReader(const HistoryRequest& Request);
  void StartHistReader(const IstoRequest& Request);
  // One row whose Time is the code's newest stored time in Table (0: none), then the end;
  // kept as the histogram reader.
  void StartNewestReader(qv::HistoryTable Table, const std::string& Code);
  void CancelReaders();
  // The common end of SendDataDone after the frame drew its history: status cleared,
  // offline panel enabled, subscription (or the wait for a source), load time in
  // "Eccomi" mode, NotifyLoadEnd.
  void HistoryLoaded();
  // SendDataError's status text "Errore: " + text; the frame stays unsubscribed.
  void HistoryFailed(const std::string& Text);
  // "h.m.s.z" of the time since the load started.
  std::string LoadTimeText() const;
  // The installed clock's time.
  DateTime Now() const;

  // Close's timers; a frame with timers of its own stops them too.
  virtual void StopTimers();
  void resizeEvent(QResizeEvent* event) override;
  // Clicks on the frame's images.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static constexpr const char* HelpTopicProperty = "helpTopic";
  void CreateComponents();
  // The chart's automatic pop-up menu, where it has one (the chart window's).
  bool HasPopupMenu() const;
  void SetAutoPopup(bool on);
  void RemoveSubscriptions();
  TLiveSubscription Subscribe(std::int32_t Index, IDispatcher& Subscriber);

  // Widgets and state only the base reaches (tests find the widgets by name).
  QLabel* ImgSingolaON;
  QLabel* ImgSingolaOFF;
  QLabel* ImgCanaleON;
  QLabel* ImgCanaleOFF;
  QLabel* ImgTrendOrizON;
  QLabel* ImgTrendOrizOFF;
  QLabel* ImgGommaON;
  QLabel* ImgGommaOFF;
  QWidget* pnlRecVisible;
  QTimer* TmrRepaint;
  QTimer* TmrNotifyEnd;
  QWidget* pnlEditor;  // the chart editor's picture, at the chart's bottom left
  QLabel* imgEditor;
  QTimer* tmrFading;
  // The single-symbol subscription (its Token() is the dispatcher's "tok_N").
  TLiveSubscription LiveToken;
  bool horizontalMode_ = false;
  std::string windowKey_;
  std::int32_t istState_ = -1;
  QLabel* overShootingPanel_ = nullptr;  // the chart window's stOverShooting
  ReaderHandle lineReader_;
  ReaderHandle barReader_;
  ReaderHandle histReader_;
  std::int32_t FadeStep = 0;
  // One subscription per entry of SymbolList, empty where the code is not in the master.
  std::vector<TLiveSubscription> tokenList_;
  QWidget* Panel13;  // the hidden test entry
  QLabel* lblPrezzoTest;
  QLabel* lblVolumeTest;
  bool AlarmSoundOn = true;

  TFrameContext context_;
  DateTime loadStart_ = 0;
  bool loadEnded_ = false;
  bool closed_ = false;
  TChartPick pick_;
};

// Creates a chart frame of class T for the style, owned by the chart window (or any
// parent), reading the program through context.
template <class T>
T* CreateFrame(QWidget* owner, GStyle style, const TFrameContext& context) {
  auto* frame = new T(owner, style, context);
  frame->FinishCreate();
  return frame;
}

}  // namespace qv
