#pragma once
// The bar chart's trade and event marks: the long and short trades of TRADES.txt and the
// two event layers of EVENTI.txt and EVENTI2.txt from the download folder, their texts in
// the display states the rotate images step through, and the images that load, rotate
// and clear them.
//
// The frame makes the series where they stand in its series list and forwards a new
// load's clear; the files are read off the GUI thread through the frame's file reads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QPointF>

#include "TMarkTexts.h"

class QCPAxis;
class QCPAxisRect;
class QCPGraph;
class QLabel;
class QObject;
class QWidget;

namespace qv {

class TChart;
class TDragMarksTool;
class TfraGHLOC;

// One mark: its bar, its value, its text.
struct TBarMark {
  double X = 0;
  double Y = 0;
  std::string Label;
  QPointF TextOffset;  // where the user dragged its text, in pixels from its place
};

class TBarMarks {
 public:
  // The images along the chart's second row, in their order there.
  enum class TImage {
    LoadTrades,
    RotateTrades,
    LoadEvents,
    RotateEvents,
    CancelEvents,
    LoadEvents2,
    RotateEvents2,
    CancelEvents2
  };
  static constexpr std::size_t ImageCount = 8;

  explicit TBarMarks(TfraGHLOC& Frame);

  // The trades on the top bar axis, the events on their own hidden one (series 17..20).
  void CreateSeries(QCPAxis* TradeKey, QCPAxis* EventKey, QCPAxis* Value);
  // The event texts can be dragged off their marks (the chart takes the tools).
  void CreateTools(TChart& Chart);
  // The images from X on the row at Y; X comes back past them.
  void CreateControls(QWidget* Parent, int& X, int Y);

  QCPGraph* LongTrades() const { return series_[0]; }
  QCPGraph* ShortTrades() const { return series_[1]; }
  // Layer 1 or 2.
  QCPGraph* Events(int Layer) const { return series_[Layer == 1 ? 2 : 3]; }
  TDragMarksTool* EventDrag(int Layer) const { return drags_[Layer == 1 ? 0 : 1]; }
  QLabel* Image(TImage I) const { return images_[static_cast<std::size_t>(I)]; }
  const std::array<QLabel*, ImageCount>& Images() const { return images_; }

  // The marks of one of the four series.
  std::vector<TBarMark> MarksOf(QCPGraph* S) const;
  void AddMark(QCPGraph* S, const TBarMark& Mark);
  void ClearMarks(QCPGraph* S);
  // A new load: no series keeps a mark.
  void Clear();
  // A left click on one of the images, to its handler; false: not one of them.
  bool Click(QObject* Image);

  void LoadTradesClick();
  void ReadTradesFile();
  void ImgRotateBuySellClick();
  void LoadEventiClick();
  void LoadEventi2Click();
  void ReadEventiFile(std::uint8_t Layer);
  void ImgRotateEventiClick(QObject* Sender);
  void ImgCancEventiClick(QObject* Sender);
  // State 0 or 1: no texts; trades 2 the price, 3 label and price, 4 the label; events 2
  // the label in its box.
  void ShowMarkTexts(QCPGraph* S, int State);

 private:
  struct TMarkSet {
    QCPGraph* Series = nullptr;
    std::vector<TBarMark> Marks;
    TMarkTexts Texts;  // shown in display states 2 to 4, in the order of Marks
  };
  TMarkSet& MarkSet(QCPGraph* S);
  const TMarkSet& MarkSet(QCPGraph* S) const;
  void ReadTradesFile(int Again, std::function<void()> Then);
  void ReadEventiFile(std::uint8_t Layer, int Again, std::function<void()> Then);

  TfraGHLOC& frame_;
  std::array<QCPGraph*, 4> series_{};  // long trades, short trades, events, events 2
  std::array<TMarkSet, 4> marks_{};    // by series
  std::array<TDragMarksTool*, 2> drags_{};
  std::array<QLabel*, ImageCount> images_{};
};

}  // namespace qv
