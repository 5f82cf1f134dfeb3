#pragma once
// The line chart's mouse tools and read-outs: the two-click picks (range and from-point
// histograms, acceleration range, regression, percentages; a press also anchors the
// real-time BVP lines and starts the peak-monitor scan), the cursor read-out of the pane
// under the mouse and the data window, the right-click level lines, and the coloured user
// lines. It owns the level-line modes and the trend colour; the icon strip shows them.

#include <QPointF>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Colors.h"
#include "ILinePane.h"

class QCPAbstractPlottable;
class QMouseEvent;

namespace qv {

class TCalcClass;
class TfraGBase;
class TLineBvpRealtime;
class TLineHistograms;
class TLineIconStrip;
class TPeakMonitorPanel;
class TUserLinesTool;
struct TLinePanes;
struct TLineSeries;
struct TLineTools;

class TLineMouseTools : public ILinePane {
 public:
  // The data window's row titles.
  static constexpr const char* LineHeader =
      "Time\r\nLast\r\nOscill PB\r\nOS_Up\r\nMMClose\r\nOS_Down\r\nTotVolume\r\nVolume\r\nAcc.";
  // The trend colours of the colour icons, in their order.
  static constexpr std::array<TColor, 4> TrendColours = {clWhite, clYellow, 0xBFBF00, clFuchsia};

  struct TPaneRect {
    int XMin = 0, XMax = 0, YMin = 0, YMax = 0;
  };
  // What the cursor read-out of each pane of PaneRects shows, in pane order.
  enum class TPaneText : std::uint8_t { TimePrice, PriceVolume, TimeValue };
  struct TPaneReadout {
    int Series;
    TPaneText Text;
  };

  // The tools on Frame's chart and its fixed tools over the series, panes and user-line
  // tools given; a pick draws a histogram of Histograms, anchors the lines of Bvp and
  // starts the scan of Peaks; Icons shows the modes.
  TLineMouseTools(TfraGBase& Frame, const TLineSeries& Plots, const TLinePanes& Panes, const TLineTools& Tools,
                  TLineHistograms& Histograms, TLineBvpRealtime& Bvp, TPeakMonitorPanel& Peaks,
                  TLineIconStrip& Icons);

  // The user lines of tools 6 and 9-12 go with the chart.
  void Clear() override;

  void GMouseDown(QMouseEvent* Event);
  void GMouseMove(QMouseEvent* Event);
  void GMouseUp(QMouseEvent* Event);
  // The picks of a press at the cursor value x of series 0.
  void PickAt(double x);
  // The read-out of the pane under a chart position; empty over none.
  std::string CursorPaneText(int X, int Y);
  // The nine values of the data window for point idx ("" past the newest).
  std::string DataWindowValues(int idx);
  // The pane rectangles of the read-outs (the frame's layout sets them) and what each shows.
  const std::array<TPaneRect, 5>& PaneRects() const { return paneRects_; }
  void SetPaneRects(const std::array<TPaneRect, 5>& Rects) { paneRects_ = Rects; }
  const std::vector<TPaneReadout>& PaneReadouts() const { return paneReadouts_; }
  void SetPaneReadouts(std::vector<TPaneReadout> Readouts) { paneReadouts_ = std::move(Readouts); }

  // The picks each command arms (after the base frame's part of the command).
  void StartHistRange();
  void StartHistFromPoint();
  void StartAccRange();
  void StartRegressionTool();
  void StartPercentTool();
  void AutoPercentTool();

  // Level lines on a right click: at the price (LevelLineMode) or at each acceleration
  // peak over the clicked level (AccPeakLineMode); one mode at a time. The icons' clicks
  // switch them on or off.
  void ImgAccOFFClick(bool On);
  void ImgOrizViolaOffClick(bool On);
  void ImgCancOrizzClick();
  bool LevelLineMode() const { return levelLineMode_; }
  bool AccPeakLineMode() const { return accPeakLineMode_; }
  // The slim chart draws the acceleration-peak lines in the trend colour.
  void SetAccPeakLinesInTrendColour(bool On) { accPeakLinesInTrendColour_ = On; }

  // The coloured user lines: a colour chosen by its icon (an index of TrendColours), the
  // tool the menu of a pressed icon acts on (the icon's tag).
  void ImgTrendColorsClick(int Colour);
  void ImgViolaONMouseDown(int Tag);
  void DeleteLast1Click();
  void DeleteAll1Click();
  // The line tool 1 just drew moved to its colour's tool.
  void NewTrendLine();
  void TrendLineCommand(std::int32_t Tag);
  // Lines of tools 1, 6 and 9-12 after the engine dropped its oldest points.
  void MoveUserLines(int dropped);
  // The user-line tool at a chart tool index (1, 6, 9-12); null for others.
  TUserLinesTool* UserLineTool(int index) const;
  TColor TrendColour() const { return trendColour_; }
  void SetTrendColour(TColor Colour);
  std::uint8_t LineToolIndex() const { return lineToolIndex_; }

 private:
  TCalcClass& Engine() const;
  void ArmTool(const char* prompt);
  void MarkerAt(int marker, int r);
  // A chart position's cursor values on the axes of a plottable: x on its horizontal
  // axis, y on its vertical one.
  QPointF CursorValues(QCPAbstractPlottable* s, double X, double Y) const;
  bool InPlotRect(const QPointF& pos) const;
  void ShowLevelModes();

  TfraGBase& frame_;
  const TLineSeries& plots_;
  const TLinePanes& panes_;
  const TLineTools& tools_;
  TLineHistograms& histograms_;
  TLineBvpRealtime& bvp_;
  TPeakMonitorPanel& peaks_;
  TLineIconStrip& icons_;
  std::array<TPaneRect, 5> paneRects_{};
  std::vector<TPaneReadout> paneReadouts_;
  int mouseX_ = 0, mouseY_ = 0;
  double autoPercentHigh_ = 0;
  double autoPercentLow_ = 0;
  bool levelLineMode_ = false;
  bool accPeakLineMode_ = false;
  bool accPeakLinesInTrendColour_ = false;
  TColor trendColour_ = clWhite;
  std::uint8_t lineToolIndex_ = 1;
};

}  // namespace qv
