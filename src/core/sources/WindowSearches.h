#pragma once
// The searches that find a trading platform by its windows. Each runs over the visible
// windows of the desktop; the title searches test whether the title (its first 250
// characters) contains one of their texts, case-sensitive; an empty text never matches.
// GUI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sources/IDesktopWindows.h"

namespace qv {

// The last search found its window, and which one.
extern bool SourceWindowFound;
extern WindowHandle SourceWindowHandle;

// The desktop the searches use; by default the X11 desktop of DISPLAY.
void SetDesktopWindows(std::shared_ptr<IDesktopWindows> desktop);
IDesktopWindows& DesktopWindows();
std::shared_ptr<IDesktopWindows> InstalledDesktopWindows();

inline constexpr std::size_t MaxTitleLength = 250;

// The first visible window whose title contains one of the texts.
std::optional<TDesktopWindow> FindWindowByTitle(IDesktopWindows& desktop, const std::vector<std::string>& texts);
// The first visible window of the class, with exactly that title when title is given.
std::optional<TDesktopWindow> FindWindowByClass(IDesktopWindows& desktop, const std::string& className,
                                                const std::optional<std::string>& title = std::nullopt);
// The visible windows of a process.
std::vector<TDesktopWindow> FindWindowsByProcess(IDesktopWindows& desktop, std::int64_t processId);

// Each sets SourceWindowFound and, on a hit, SourceWindowHandle; returns SourceWindowFound.
bool FindTWSWindowProc();
bool FindSecurityCardWindowProc();
bool FindVisualTraderWindowProc();
bool FindT3OpenWindowProc();  // the profile's T3_OpenText

}  // namespace qv
