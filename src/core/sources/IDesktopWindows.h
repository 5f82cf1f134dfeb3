#pragma once
// The desktop's top-level windows, as the platform searches need them: the trading
// platforms are found by the titles, classes and processes of their windows. Backends:
// X11 (libxdo) and a fake for tests. More operations on a found window (typing,
// activation, minimising) are added to this interface as they are needed.

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

using WindowHandle = std::uint64_t;

struct TDesktopWindow {
  WindowHandle Handle = 0;
  std::string Title;
  std::string ClassName;
  std::int64_t ProcessId = 0;  // 0 when the window does not tell
  bool Visible = false;
};

class IDesktopWindows {
 public:
  virtual ~IDesktopWindows() = default;
  // The desktop's windows in the platform's order. Empty when there is no desktop; then
  // Unavailable() says why.
  virtual std::vector<TDesktopWindow> Windows() = 0;
  // Why the desktop cannot be searched; empty when it can.
  virtual std::string Unavailable() const = 0;

  // Operations on one found window (the workstation's login and prompts). Each returns
  // false when the desktop cannot do it or the window is gone.
  // Asks the window to close, as its close box does.
  virtual bool CloseWindow(WindowHandle) { return false; }
  // Raises the window and gives it the keyboard focus.
  virtual bool ActivateWindow(WindowHandle) { return false; }
  virtual bool MinimiseWindow(WindowHandle) { return false; }
  // Sends the characters of text (UTF-8) to the window as key strokes. Keys reach only
  // that window: false, and nothing typed, when it cannot hold the keyboard focus.
  virtual bool TypeText(WindowHandle, const std::string& /*text*/) { return false; }
  // Presses and releases one key, named as X names keys ("Tab", "space").
  virtual bool PressKey(WindowHandle, const std::string& /*key*/) { return false; }
};

}  // namespace qv
