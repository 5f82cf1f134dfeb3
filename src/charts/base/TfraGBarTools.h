#pragma once
// The chart tools that the bar chart shares with the point-series server charts (radar,
// percentiles): cursor lines and read-outs, the data window, the scroll bar and its
// lock, user trend lines in five drawing tools with their colour images and commands,
// click-made level lines, the two-click study tools, the automatic percentages and the
// Market Navigator report.
//
// The two-click tools, the percentages and the report read the engine's bar arrays; a
// frame that feeds its engine nothing (the server charts) has no bar, so every pick is
// refused and the reports show nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChartImages.h"
#include "TEventHook.h"
#include "TViewScrollBar.h"
#include "TfraGBase.h"

class QAction;
class QCPAbstractPlottable;
class QCPAxis;
class QLabel;
class QMenu;
class QMouseEvent;
class QPixmap;

namespace qv {

class TTrendColourIcons;
class TTrendLineTool;

// The Market Navigator report of a chart: header, text lines and value rows.
struct TMarketNavigatorReport {
  std::string Header;
  std::vector<std::string> Lines;
  RecValues Values;
};

class TfraGBarTools : public TfraGBase {
  Q_OBJECT

 public:
  // Colours of the user lines (0x00BBGGRR).
  static constexpr TColor TrendWhite = 0xFFFFFF;
  static constexpr TColor TrendYellow = 0x00FFFF;
  static constexpr TColor TrendThird = 0xBFBF00;
  static constexpr TColor TrendViolet = 0xFF00FF;
  static constexpr const char* RegressionPrompt =
      "Selezionare i due punti della retta di regressione, cliccando con il tasto DESTRO del mouse.";
  static constexpr const char* PercentPrompt =
      "Selezionare i due punti su cui calcolare le percentuali, cliccando con il tasto DESTRO del mouse.";
  static constexpr const char* ForzaResSupPrompt = "Selezionare i due punti per il calcolo della Forza RES/SUP";

  explicit TfraGBarTools(QWidget* owner, GStyle style, const TFrameContext& context);
  ~TfraGBarTools() override;

  // The data window's row titles of the percentile reading.
  static constexpr const char* PercHeader = "Time\r\nPrice\r\n1%\r\n2%\r\n3%\r\n4%\r\nAcc30";

  // ================= components and state =================
  // Tool 6, the second cursor line.
  TCursorTool* SecondCursor() const { return ChartTool7; }
  TViewScrollBar* ScrollBar() const { return SBG; }
  // The instrument's code of the last load (the bar chart's server bar file may name
  // another).
  const std::string& SymbolCode() const { return symbolCode_; }
  void SetSymbolCode(const std::string& Code) { symbolCode_ = Code; }
  // The colour of the next user line and the tool the colour pictures' menu acts on.
  TColor NextTrendColor() const { return nextTrendColor_; }
  std::uint8_t LevelToolIndex() const { return levelToolIndex_; }
  // A right click draws a level line (the ImgAccOFF / ImgAccON switch).
  bool LevelClickMode() const { return levelClickMode_; }

  // ================= view window =================
  void InitSBG();
  bool Locked() const;
  // The scroll bar for N points, the view moved to the end; nothing while locked.
  void UpdateScrollBar(std::int32_t N);
  // The scroll bar's thumb at the end of N points, whatever the lock, without moving the
  // view: for a view that a rescale has just put there.
  void ScrollBarAtEnd(std::int32_t N);
  // The scroll bar's changes show with the chart's next repaint, not with a repaint of
  // their own at every live bar close; a user's move on it shows at once.
  void HoldScrollBarRepaint();
  void SBGChange();
  void ImgUnlockClick();
  void st250Click(QObject* Sender);

  // ================= set-up =================
  void InitTools() override;
  void SetCursorMode(std::int32_t Mode) override;
  void ApplyViewSettings() override;
  void SaveSettings() override;
  void SubscribeRealtime() override;
  void GetVisibleRange(TVisibleRange& R) override;

  // ================= trend and level lines =================
  // The colour pictures' row, "pnlTrendLines" (a frame may add pictures to its row).
  QWidget* TrendColourPanel() const;
  // A colour chosen by its picture (0 white, 1 yellow, 2 the third colour, 3 violet; -1
  // the chosen one's own picture), the tool the menu acts on by a picture's tag.
  void ImgTrendColorsClick(int Colour);
  void ImgViolaONMouseDown(int Tag);
  void ShowTrendColour(int Colour);
  void DeleteLast1Click();
  void DeleteAll1Click();
  void OnLocalSelectTrendLines(QObject* Sender);
  // The level-click switch's pictures: On from ImgAccOFF.
  void ImgAccOFFClick(bool On);
  void NewTrendLine(QObject* Sender) override;
  void SelectTrendLine(QObject* Sender) override;
  // The status read-out of line Index of tool 1.
  std::string TrendLineReadout(int Index) const;
  void TrendLineCommand(std::int32_t Tag) override;
  // The lines moved to the newest bar, then the tool layer repainted.
  void RedrawTrendLines() override;
  // The lines moved to the newest bar, nothing repainted: a live bar close repaints with
  // its throttled replot (a repaint per close would repaint the whole window).
  virtual void ExtendLinesToNewestBar();
  void SaveTrendLines() override;
  // The drawing tool at a chart tool index (1, 7..10, 15 on), null for others.
  TTrendLineTool* DrawingTool(int Index) const;

  // ================= mouse and study tools =================
  void StartRegressionTool() override;
  void StartPercentTool() override;
  void StartForzaResSupTool() override;
  void AutoPercentTool() override;
  void MarketNavigator() override;
  // The report from the engine's arrays; false when there is nothing to show.
  bool MarketNavigatorReport(TMarketNavigatorReport& Report) const;
  // The automatic percentage window's lines over bars From..To (none without a bar).
  std::vector<std::string> AutoPercentLines(std::int32_t From, std::int32_t To) const;
  virtual void GMouseDown(QMouseEvent* Event);
  virtual void GMouseMove(QMouseEvent* Event);
  virtual void GMouseUp(QMouseEvent* Event);
  // The chart window's cursor read-out at (X, Y); empty while the cursor is hidden.
  virtual std::string CursorReadout(double X, double Y) const;
  // The data window of point I.
  virtual void DataWindowAt(std::int32_t I);
  // The data text of point I: its label and the values of the first six series.
  std::string DataWindowText(std::int32_t I) const;

  // What a point-series frame answers about its points.
  // The series whose axes read the mouse (the first series unless the frame says).
  virtual QCPAbstractPlottable* MouseSeries() const;
  // The text label of point I; "" when there is none.
  virtual std::string PointLabel(std::int32_t I) const;
  // The value of point I of series S (by the chart's order); false when it has none.
  virtual bool PointValue(int S, std::int32_t I, double& V) const;

  // Stand-ins of the point-series frames, which feed nothing to their engine.
  void SendData(const TBlockRT&) override {}
  void SendDataDone() override {}
  void SendDataError(const std::string&) override {}
  void DispatchData(TBlockRT&) override {}
  void DispatchBidAsk(TBlockBA) override {}
  void DispatchOfflineData(TBlockRT) override {}

 protected:
  // The bar chart's overshooting study switch, kept with the window's settings.
  std::int32_t bollState_ = 9;

  void SetNextTrendColor(TColor Colour) { nextTrendColor_ = Colour; }
  // RedrawTrendLines stops at a vertical line (false: leaves it and goes on).
  void SetVerticalLineEndsRedraw(bool Ends) { verticalLineEndsRedraw_ = Ends; }
  // The shared controls a frame places or hides: the visible-count texts (0 "250",
  // 1 "800", 2 "60", 3 "120"), the level-click switch, the colour pictures' menu.
  QLabel* VisibleCountText(int Index) const;
  QLabel* LevelClickImage(bool On) const { return On ? ImgAccON : ImgAccOFF; }
  QMenu* TrendMenu() const { return PopTrends; }

  // Tools 5..17 appended to the chart's list after the base's 0..4, for a chart that
  // has no work for tools 5 and 11..17.
  void CreateColourTools();
  // Tools 6..10 only (the second cursor and the colour tools): the bar chart makes the
  // others its own way.
  void CreateCursorAndColourTools();
  // The layer's controls over the chart, each wired to its handler.
  void CreateBarToolControls();
  // The lock pictures beside the base's row of tool pictures, not over it.
  void PlaceLockAfterToolPictures();
  // The chart's title and plot start below the rows of pictures at its top: the header
  // values never lie under them.
  void KeepTitleBelowPictures();
  // Where RedrawTrendLines extends the lines to.
  virtual std::int32_t TrendEndIndex();
  // The value a level click at point I draws at; false: no line.
  virtual bool LevelClickValue(std::int32_t I, double& V) const;
  // The series on whose axes level lines are drawn (the mouse series unless the frame's
  // level value comes from a series on other axes).
  virtual const QCPAbstractPlottable* LevelSeries() const { return MouseSeries(); }
  // Steps the bar chart adds to the shared mouse handlers.
  virtual void MousePressedAt(std::int32_t I) { (void)I; }
  virtual void MouseMovedAt(std::int32_t I) { (void)I; }
  // A right-button release after the level line; true when the handler is done.
  virtual bool MouseReleasedAt(QPointF Pixel) { (void)Pixel; return false; }
  virtual void MouseReleased() {}
  // The mouse position on the mouse series' axes; false outside the plotting rectangle.
  bool MouseValues(const QPointF& Pos, QPointF& Values) const;
  void ArmTool(const char* Prompt);
  // A right click at (X, Y) while a two-click tool is armed.
  void ToolClickAt(double X, double Y);
  void AddLevelLine(std::int32_t I, double V);

 private:
  bool BarToolEvent(QObject* Watched, QEvent* Event);
  // The scroll bar's range and page for N points and the visible count, its value kept.
  void SetScrollRange(std::int32_t N);

  TCursorTool* ChartTool7 = nullptr;      // 6 second cursor line
  TTrendLineTool* ChartTool8 = nullptr;   // 7 segments and white lines
  TTrendLineTool* ChartTool9 = nullptr;   // 8 yellow
  TTrendLineTool* ChartTool10 = nullptr;  // 9 $BFBF00
  TTrendLineTool* ChartTool11 = nullptr;  // 10 $FF00FF
  TViewScrollBar* SBG = nullptr;
  QLabel* ImgUnlock = nullptr;
  QLabel* ImgLock = nullptr;
  QLabel* st250 = nullptr;
  QLabel* st2500 = nullptr;
  QLabel* StaticText1 = nullptr;
  QLabel* StaticText2 = nullptr;
  QLabel* ImgAccOFF = nullptr;
  QLabel* ImgAccON = nullptr;
  QMenu* PopTrends = nullptr;
  QAction* DeleteLast1 = nullptr;
  QAction* DeleteAll1 = nullptr;
  std::unique_ptr<TTrendColourIcons> trendColours_;

  std::string symbolCode_;
  TColor nextTrendColor_ = TrendWhite;
  std::uint8_t levelToolIndex_ = 1;
  bool levelClickMode_ = false;
  bool verticalLineEndsRedraw_ = true;
  bool userScroll_ = false;  // the scroll bar's next change is a user's
  bool locked_ = false;      // the view window stays where the user put it
};

}  // namespace qv
