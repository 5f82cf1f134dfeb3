#pragma once
// The line chart's panes, axes, plottables and tools, named for what they draw. ByIndex keeps
// the index order the chart's parts use (the mouse read-outs, the presets, the slim chart
// that swaps 'Volumes' and 'ShortTrades').

#include <array>

class QCPAbstractPlottable;
class QCPAxis;
class QCPAxisRect;
class QCPGraph;
class QCPLayoutGrid;

namespace qv {

class TArrayLine;
class TChart;
class THorizontalBars;
class THorizontalLineTool;
class TUserLinesTool;

// Five panes: a left column of acceleration, price and volume panes sharing the point
// axis, and the two histograms right of it. Custom[0] is unused (no series).
struct TLinePanes {
  QCPAxisRect* AccRect = nullptr;        // 0-20 %: acceleration, book pressure
  QCPAxisRect* PriceRect = nullptr;      // 20-100 % (20-70 % with the volume pane)
  QCPAxisRect* VolRect = nullptr;        // 70-100 %: 'SommaVol_10', 'Volumes'
  QCPAxisRect* Hist1Rect = nullptr;      // left histogram
  QCPAxisRect* Hist2Rect = nullptr;      // right histogram
  QCPLayoutGrid* PriceColumn = nullptr;  // the price pane over the volume pane
  QCPAxis* AxBottom = nullptr;
  QCPAxis* AxLeft = nullptr;
  QCPAxis* AxRight = nullptr;
  std::array<QCPAxis*, 11> Custom{};
};

struct TLineSeries {
  static constexpr int Count = 25;
  TArrayLine* PriceLine = nullptr;           // 0 'Prezzo'
  TArrayLine* TabLine = nullptr;             // 1 'TAB'
  TArrayLine* MeanLine = nullptr;            // 2 'Media Close'
  TArrayLine* AccLine = nullptr;             // 3 'Accelerazione'
  THorizontalBars* TodayBars = nullptr;      // 4 'IstogrammiOggi'
  THorizontalBars* YesterdayBars = nullptr;  // 5 'Istogrammi Ieri'
  QCPGraph* TodayMark = nullptr;             // 6 'IstOggiPos'
  QCPGraph* YesterdayMark = nullptr;         // 7 'IstIeriPos'
  QCPGraph* PriceMark = nullptr;             // 8 'PosPrezzo'
  QCPGraph* AccMark = nullptr;               // 9 'PosAccelerazione'
  TArrayLine* BollUpLine = nullptr;          // 10 'BollUP'
  TArrayLine* BollDownLine = nullptr;        // 11 'BollDOWN'
  TArrayLine* PressBookLine = nullptr;       // 12 'PressBook'
  TArrayLine* BpvLine = nullptr;             // 13 'BPV'
  TArrayLine* Vol10Line = nullptr;           // 14 'SommaVol_10'
  QCPGraph* TodayBvpMark = nullptr;          // 15 'IstOggiBVP'
  TArrayLine* BvpRTLine = nullptr;           // 16 'BVP RT'
  QCPGraph* AccPriceMark = nullptr;          // 17 'PosAccelerazioneSuPrezzo'
  TArrayLine* BvpRT2Line = nullptr;          // 18 'BVP RT2'
  QCPGraph* LongTrades = nullptr;            // 19
  QCPGraph* ShortTrades = nullptr;           // 20
  TArrayLine* VolumeLine = nullptr;          // 21 'Volumes'
  TArrayLine* Sum30Line = nullptr;           // 22 'Somma30Minuti'
  QCPGraph* Sum30PriceMark = nullptr;        // 23 'PosAcc30SuPrezzo'
  QCPGraph* Sum30AccMark = nullptr;          // 24 'PosAcc30SuAccelerazione'
  std::array<QCPAbstractPlottable*, Count> ByIndex{};
};

// The line tools after the base's five, at their indexes.
struct TLineTools {
  THorizontalLineTool* ChartTool6 = nullptr;   // 5 last price
  TUserLinesTool* ChartTool7 = nullptr;        // 6 second line set
  THorizontalLineTool* ChartTool8 = nullptr;   // 7 book pressure 0.3
  THorizontalLineTool* ChartTool9 = nullptr;   // 8 book pressure 0.7
  TUserLinesTool* ChartTool10 = nullptr;       // 9 segments
  TUserLinesTool* ChartTool11 = nullptr;       // 10 yellow lines
  TUserLinesTool* ChartTool12 = nullptr;       // 11 third-colour lines
  TUserLinesTool* ChartTool13 = nullptr;       // 12 fuchsia lines
  THorizontalLineTool* ChartTool14 = nullptr;  // 13 Acc120 threshold
  THorizontalLineTool* ChartTool15 = nullptr;  // 14 Acc10 threshold
  THorizontalLineTool* ChartTool16 = nullptr;  // 15 the slim chart's last-price line
};

// The first point of the visible window of N points out of n.
inline int FirstVisible(int n, int N) { return N < n ? n - N : 0; }

// A marker series of one point.
void OnePoint(QCPGraph* g, double key, double value);

// The panes on the chart's layout (its first axis rect becomes the price pane).
TLinePanes MakeLinePanes(TChart& G);
// The series on their panes, the price series on a layer above the others; the bands,
// BPV, 'SommaVol_10', the real-time BVP lines and 'Volumes' built hidden.
TLineSeries MakeLineSeries(TChart& G, const TLinePanes& P);

}  // namespace qv
