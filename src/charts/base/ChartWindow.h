#pragma once
// The chart window as its frames see it. The shell's chart window implements it and
// hands itself to every frame it creates (TfraGBase::ChartWindow); a frame on its own
// (tests, benchmarks) has none and skips these steps.

#include <cstdint>
#include <string>

#include <QWidget>

class QSpinBox;

namespace qv {

class IChartWindow {
 public:
  virtual ~IChartWindow() = default;
  // The window itself: placement (Left, Top, Width, Height) and state.
  virtual QWidget* Window() = 0;
  // The window's section in the profile's WindowsInfo.txt; empty until first needed.
  virtual const std::string& ChartWindowKey() const = 0;
  virtual void SetChartWindowKey(const std::string& Key) = 0;
  // The offline replay panel (PanOffline).
  virtual void SetOfflinePanelEnabled(bool enabled) = 0;
  // Closes the window with its frames (a chart that has nothing to show: its picker was
  // cancelled before it loaded anything).
  virtual void CloseWindow() {
    if (QWidget* w = Window()) w->close();
  }
  // The tool bar area (PageScroller1).
  virtual void SetToolBarVisible(bool visible) = 0;
  virtual bool ToolBarVisible() const = 0;
  // The visible-count control of the tool bar (UpdTicks); null when the window has none.
  virtual QSpinBox* VisibleCountControl() { return nullptr; }
  // A line chart restored with its day histograms on (1 today, 2 two days) presses the
  // window's matching button, so the buttons and the frames agree. False when the window
  // has no such button.
  virtual bool PressDayHistogramButton(std::int32_t /*IstState*/) { return false; }
};

}  // namespace qv
