#pragma once
// A desktop made of listed windows, for tests.

#include <string>
#include <vector>

#include "sources/IDesktopWindows.h"

namespace qv {

class TFakeDesktopWindows final : public IDesktopWindows {
 public:
  std::vector<TDesktopWindow> List;
  std::string Why;  // what Unavailable() reports

  std::vector<TDesktopWindow> Windows() override { return List; }
  std::string Unavailable() const override { return Why; }
  // Adds a window and returns its handle.
  WindowHandle Add(const std::string& title, bool visible = true, const std::string& className = "",
                   std::int64_t pid = 0) {
    TDesktopWindow w;
    w.Handle = List.size() + 1;
    w.Title = title;
    w.ClassName = className;
    w.ProcessId = pid;
    w.Visible = visible;
    List.push_back(w);
    return w.Handle;
  }
};

}  // namespace qv
