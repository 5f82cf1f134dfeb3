#pragma once
// The line chart's mouse tools and read-outs: the two-click picks (range and from-point
// histograms, acceleration range, regression, percentages, the real-time BVP anchors,
// the peak-monitor scan start), the cursor read-out of the pane under the mouse and the
// data window, the right-click level lines, and the coloured user lines.

#include <QPointF>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Colors.h"
#include "ILinePane.h"

class QCPAbstractPlottable;
class QMouseEvent;
class QObject;

namespace qv {

class TCalcClass;
class TfraGLineare;
class TUserLinesTool;

class TLineMouseTools : public ILinePane {
 public:
  // The data window's row titles.
  static constexpr const char* LineHeader =
      "Time\r\nLast\r\nOscill PB\r\nOS_Up\r\nMMClose\r\nOS_Down\r\nTotVolume\r\nVolume\r\nAcc.";

  struct TPaneRect {
    int XMin = 0, XMax = 0, YMin = 0, YMax = 0;
  };
  // What the cursor read-out of each pane of PaneRects shows, in pane order.
  enum class TPaneText : std::uint8_t { TimePrice, PriceVolume, TimeValue };
  struct TPaneReadout {
    int Series;
    TPaneText Text;
  };

  explicit TLineMouseTools(TfraGLineare& Frame);

  // The user lines of tools 6 and 9-12 go with the chart.
  void Clear() override;

  void GMouseDown(QMouseEvent* Event);
  void GMouseMove(QMouseEvent* Event);
  void GMouseUp(QMouseEvent* Event);
  // The picks of a press of Button at the cursor value x of series 0.
  void PickAt(double x);
  // The read-out of the pane under a chart position; empty over none.
  std::string CursorPaneText(int X, int Y);
  // The nine values of the data window for point idx ("" past the newest).
  std::string DataWindowValues(int idx);
  // The pane rectangles of the read-outs (the frame's layout sets them) and what each shows.
  std::array<TPaneRect, 5>& PaneRects() { return paneRects_; }
  const std::array<TPaneRect, 5>& PaneRects() const { return paneRects_; }
  const std::vector<TPaneReadout>& PaneReadouts() const { return paneReadouts_; }
  void SetPaneReadouts(std::vector<TPaneReadout> Readouts) { paneReadouts_ = std::move(Readouts); }

  // The picks each command arms (after the base frame's part of the command).
  void StartHistRange();
  void StartHistFromPoint();
  void StartAccRange();
  void StartRegressionTool();
  void StartPercentTool();
  void AutoPercentTool();
  // The chart's automatic popup off while a pick waits.
  void SuspendPopup();

  // Level lines on a right click: at the price (LevelLineMode) or at each acceleration
  // peak over the clicked level (AccPeakLineMode).
  void ImgAccOFFClick(QObject* Sender);
  void ImgOrizViolaOffClick(QObject* Sender);
  void ImgCancOrizzClick();
  bool LevelLineMode() const { return levelLineMode_; }
  bool AccPeakLineMode() const { return accPeakLineMode_; }

  // The coloured user lines.
  void ImgTrendColorsClick(QObject* Sender);
  void ImgViolaONMouseDown(QObject* Sender);
  void DeleteLast1Click();
  void DeleteAll1Click();
  // The line tool 1 just drew moved to its colour's tool.
  void NewTrendLine(QObject* Sender);
  void TrendLineCommand(std::int32_t Tag);
  // Lines of tools 1, 6 and 9-12 after the engine dropped its oldest points.
  void MoveUserLines(int dropped);
  // The user-line tool at a chart tool index (1, 6, 9-12); null for others.
  TUserLinesTool* UserLineTool(int index) const;
  TColor TrendColour() const { return trendColour_; }
  void SetTrendColour(TColor Colour) { trendColour_ = Colour; }
  std::uint8_t LineToolIndex() const { return lineToolIndex_; }

 private:
  void ArmTool(const char* prompt);
  void MarkerAt(int marker, int r);
  // A chart position's cursor values on the axes of a plottable: x on its horizontal
  // axis, y on its vertical one.
  QPointF CursorValues(QCPAbstractPlottable* s, double X, double Y) const;
  bool InPlotRect(const QPointF& pos) const;

  TfraGLineare& frame_;
  std::array<TPaneRect, 5> paneRects_{};
  std::vector<TPaneReadout> paneReadouts_;
  int mouseX_ = 0, mouseY_ = 0;
  double autoPercentHigh_ = 0;
  double autoPercentLow_ = 0;
  bool levelLineMode_ = false;
  bool accPeakLineMode_ = false;
  TColor trendColour_ = 0xFFFFFF;
  std::uint8_t lineToolIndex_ = 1;
};

}  // namespace qv
