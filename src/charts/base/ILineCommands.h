#pragma once
// The commands of the line charts that the chart window's line tool bar and menu items
// give: the histograms of the day and of ranges, the BVP and acceleration panes, the
// series presets. A frame that offers them implements this interface.

#include <QObject>

#include <cstdint>

namespace qv {

class ILineCommands {
 public:
  virtual ~ILineCommands() = default;

  // The histogram buttons: each sets the frame's histogram mode (today's or the two days'
  // day histograms, the range, the from-point or, prepared then drawn, the time ones).
  virtual void ShowHistToday() = 0;
  virtual void ShowHistTwoDays() = 0;
  virtual void DrawTimeHistograms() = 0;
  virtual void StartHistRange() = 0;
  virtual void StartHistFromPoint() = 0;
  virtual void PrepareTimeHistograms() = 0;
  virtual void StartAccRange() = 0;
  virtual void ToggleBVP() = 0;
  virtual void ToggleAcc10() = 0;
  virtual void SetSeriesPreset(std::int32_t Code) = 0;
  virtual void SetSameHistAxis(bool On) = 0;
};

// The line commands of a frame; null where it offers none.
inline ILineCommands* LineCommandsOf(QObject* Frame) { return dynamic_cast<ILineCommands*>(Frame); }

}  // namespace qv
