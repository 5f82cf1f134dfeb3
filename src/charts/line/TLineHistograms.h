#pragma once
// The line chart's two volume-at-price histograms beside the price: today's and
// yesterday's, the time histograms (session and after the close) and the range and
// from-point ones, with their last-price markers. They fill the histogram series 4-7 and
// 15 and set the histogram axes, from the frame's engine. The part owns the histogram mode
// that the chart window's buttons choose (the kind, and whether the from-point histogram
// grows); the engine reads it through its setter, and the range and from-point histograms
// are made and emptied through the part.

#include <cstdint>

#include "ILinePane.h"

class QCPGraph;

namespace qv {

class TCalcClass;
class TfraGBase;
class THorizontalBars;
struct TArrIstOggiIeri;
struct TLinePanes;
struct TLineSeries;

class TLineHistograms : public ILinePane {
 public:
  // The histograms of Frame's engine (read at each draw: a replay start replaces it) on
  // the series of Plots and the axes of Panes.
  TLineHistograms(TfraGBase& Frame, const TLineSeries& Plots, const TLinePanes& Panes)
      : frame_(Frame), plots_(Plots), panes_(Panes) {}

  void FullDraw() override;
  void LiveTrade() override { due_ = true; }
  void BeforeRepaint() override;
  void Clear() override { due_ = false; }

  // The mode: the day histograms of one or two days (kind 0), or beside today's the range
  // (1), the from-point (2) or the time (3) ones.
  std::uint8_t Kind() const { return kind_; }
  std::uint8_t Days() const { return days_; }
  void SetKind(std::uint8_t Kind);
  // The day histograms of Days (1 or 2) drawn, the kind back to 0.
  void ShowDays(std::uint8_t Days);
  // The range histogram (kind 1), empty until two picks make it.
  void StartRange();
  // The from-point histogram (kind 2), empty and still until a pick makes it.
  void StartFromPoint();
  // The time histograms (kind 3); the range and from-point ones emptied.
  void StartTime();
  // The range histogram of points From .. To made and drawn; false when there is none.
  bool PickRange(std::int32_t From, std::int32_t To);
  // The from-point histogram made from point R and drawn; from then on it grows with every
  // new point.
  void PickFromPoint(std::int32_t R);
  bool FromPointGrows() const { return fromPointGrows_; }
  // A load starts with the two days' histograms (its engine is a new one).
  void NewLoad();

  // The histograms of the mode.
  void Draw();
  void ShowToday();
  // Yesterday left, today right, on one price range.
  void ShowTwoDays();
  void DrawTime();
  void DrawRange();
  void DrawFromPoint();
  // Both histograms on one volume axis.
  bool SameAxis() const { return sameAxis_; }
  void SetSameAxis(bool On) { sameAxis_ = On; }
  // The slim chart has none: the draws draw nothing and no pick makes one.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool On) { enabled_ = On; }

 private:
  const TCalcClass& Engine() const;
  // The mode to the engine.
  void ToEngine();
  void Fill(THorizontalBars* s, const TArrIstOggiIeri& h);
  void Marker(QCPGraph* m, const TArrIstOggiIeri& h);
  void SameAxisStep();
  void DrawRight(const TArrIstOggiIeri& h);

  TfraGBase& frame_;
  const TLineSeries& plots_;
  const TLinePanes& panes_;
  std::uint8_t kind_ = 0;
  bool fromPointGrows_ = false;
  std::uint8_t days_ = 2;
  bool enabled_ = true;
  bool sameAxis_ = false;
  bool due_ = false;  // the histograms wait for the next repaint
};

}  // namespace qv
