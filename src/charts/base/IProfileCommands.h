#pragma once
// The commands of the volume profile charts: the volume axis, the shared axes of the
// columns, the level lines, the settings panel and the irregular chart's ranges. A frame
// that offers them implements this interface.

#include <QObject>

#include <cstdint>

#include "ChartRecords.h"

namespace qv {

class IProfileCommands {
 public:
  virtual ~IProfileCommands() = default;

  virtual void FitVolumeAxis() = 0;
  // The ranges the layout keeps for the frame.
  virtual void SaveRanges(TInfoForm& Info) = 0;
  virtual void HorizontalLineCommand(std::int32_t Tag) = 0;
  virtual void ToggleSettingsPanel() = 0;
  // The columns laid out on shared axes (the chart window's axes button inverts it).
  virtual bool SharedAxes() const = 0;
  virtual void SetSharedAxes(bool On) = 0;
};

// The profile commands of a frame; null where it offers none.
inline IProfileCommands* ProfileCommandsOf(QObject* Frame) { return dynamic_cast<IProfileCommands*>(Frame); }

}  // namespace qv
