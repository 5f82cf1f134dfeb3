#pragma once
// The commands of the bar charts: bar style and width, the small switches of the lower
// panes, the volume study's state. A frame that offers them implements this interface.

#include <QObject>

#include <cstdint>

namespace qv {

class IBarCommands {
 public:
  virtual ~IBarCommands() = default;

  virtual void SetBarStyle(std::int32_t Style) = 0;
  virtual void AutoBarWidth() = 0;
  virtual void SetRSMini(std::int32_t Mode) = 0;
  virtual void SetBBMini(std::int32_t Mode) = 0;
  virtual void SetVSIMini(std::int32_t Mode) = 0;
  virtual void SetACCMini(std::int32_t Mode) = 0;
  virtual void ShowVSISeries(bool Visible) = 0;
  virtual void SetVSIState(std::int32_t State) = 0;
};

// The bar commands of a frame; null where it offers none.
inline IBarCommands* BarCommandsOf(QObject* Frame) { return dynamic_cast<IBarCommands*>(Frame); }

}  // namespace qv
