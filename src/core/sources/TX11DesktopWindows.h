#pragma once
// The X11 desktop through libxdo: the visible windows of the display with their titles,
// classes (WM_CLASS) and process ids (_NET_WM_PID). The display is opened for each
// search, so a search never holds a connection to a server that went away.

#include <string>
#include <vector>

#include "sources/IDesktopWindows.h"

namespace qv {

class TX11DesktopWindows final : public IDesktopWindows {
 public:
  // display: an X display name; empty = the DISPLAY environment variable.
  explicit TX11DesktopWindows(std::string display = "");

  std::vector<TDesktopWindow> Windows() override;
  std::string Unavailable() const override { return why_; }
  bool CloseWindow(WindowHandle w) override;
  bool ActivateWindow(WindowHandle w) override;
  bool MinimiseWindow(WindowHandle w) override;
  bool TypeText(WindowHandle w, const std::string& text) override;
  bool PressKey(WindowHandle w, const std::string& key) override;

 private:
  std::string DisplayName() const;
  // Runs op with a fresh display and xdo; false when the display cannot be opened.
  template <class Op>
  bool WithDisplay(Op&& op);

  std::string display_;
  std::string why_;
};

}  // namespace qv
