#pragma once
// The line chart's two volume-at-price histograms beside the price: today's and
// yesterday's, the time histograms (session and after the close) and the range and
// from-point ones, with their last-price markers. They fill the frame's series 4-7 and 15.

#include "ILinePane.h"

class QCPGraph;

namespace qv {

class TfraGLineare;
class THorizontalBars;
struct TArrIstOggiIeri;

class TLineHistograms : public ILinePane {
 public:
  explicit TLineHistograms(TfraGLineare& Frame) : frame_(Frame) {}

  void FullDraw() override;
  void LiveTrade() override { due_ = true; }
  void BeforeRepaint() override;
  void Clear() override { due_ = false; }

  // The histograms of the engine's state (day count and kind).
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

 private:
  void Fill(THorizontalBars* s, const TArrIstOggiIeri& h);
  void Marker(QCPGraph* m, const TArrIstOggiIeri& h);
  void SameAxisStep();

  TfraGLineare& frame_;
  bool sameAxis_ = false;
  bool due_ = false;  // the histograms wait for the next repaint
};

}  // namespace qv
