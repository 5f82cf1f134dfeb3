/*
 * Finds trading-platform windows by scanning the visible windows of one shared desktop backend,
 * matching by title text, by class and exact title, or by owning process. The backend lives in a
 * function-local static, so every search and SetDesktopWindows see the same instance, and a caller
 * can install another one. The named searches pass fixed title texts to SearchByTitle, which
 * records a hit in the globals SourceWindowFound and SourceWindowHandle.
 */
#include "sources/WindowSearches.h"

#include "app/Globals.h"
#include "sources/TX11DesktopWindows.h"
#include "util/Trace.h"

namespace qv {

bool SourceWindowFound = false;
WindowHandle SourceWindowHandle = 0;

namespace {

// Built on first call, so the X11 backend is created only once something asks for the desktop; it
// is returned by reference so SetDesktopWindows can replace it in place.
std::shared_ptr<IDesktopWindows>& Desktop() {
  static std::shared_ptr<IDesktopWindows> desktop = std::make_shared<TX11DesktopWindows>();
  return desktop;
}

// Only the first MaxTitleLength characters are searched, so a text that starts at character 260 of
// a long title does not match; substr clamps, so shorter titles are searched whole. Empty texts
// are skipped because an empty needle would match every title.
bool TitleMatches(const std::string& title, const std::vector<std::string>& texts) {
  const std::string_view head = std::string_view(title).substr(0, MaxTitleLength);
  for (const std::string& t : texts)
    if (!t.empty() && head.find(t) != std::string_view::npos) return true;
  return false;
}

bool SearchByTitle(const char* search, const std::vector<std::string>& texts) {
  IDesktopWindows& desktop = DesktopWindows();
  const auto hit = FindWindowByTitle(desktop, texts);
  if (hit) {
    SourceWindowHandle = hit->Handle;
    SourceWindowFound = true;
  } else if (const std::string why = desktop.Unavailable(); !why.empty()) {
    WriteTrace(std::string(search) + " : nessuna finestra trovata, " + why);
  }
  return SourceWindowFound;
}

}  // namespace

void SetDesktopWindows(std::shared_ptr<IDesktopWindows> desktop) {
  // A null argument puts a fresh X11 backend back instead of leaving the searches without one.
  Desktop() = desktop ? std::move(desktop) : std::make_shared<TX11DesktopWindows>();
}

IDesktopWindows& DesktopWindows() { return *Desktop(); }

// Hands out the shared pointer itself, so a caller can keep the current backend alive or reinstall
// it later with SetDesktopWindows.
std::shared_ptr<IDesktopWindows> InstalledDesktopWindows() { return Desktop(); }

std::optional<TDesktopWindow> FindWindowByTitle(IDesktopWindows& desktop, const std::vector<std::string>& texts) {
  // Windows are tested in the order the backend lists them, and the first visible match is moved
  // out of a list that is not used afterwards.
  for (TDesktopWindow& w : desktop.Windows())
    if (w.Visible && TitleMatches(w.Title, texts)) return std::move(w);
  return std::nullopt;
}

std::optional<TDesktopWindow> FindWindowByClass(IDesktopWindows& desktop, const std::string& className,
                                                const std::optional<std::string>& title) {
  for (TDesktopWindow& w : desktop.Windows())
    if (w.Visible && w.ClassName == className && (!title || w.Title == *title)) return std::move(w);
  return std::nullopt;
}

std::vector<TDesktopWindow> FindWindowsByProcess(IDesktopWindows& desktop, std::int64_t processId) {
  std::vector<TDesktopWindow> result;
  for (TDesktopWindow& w : desktop.Windows())
    if (w.Visible && w.ProcessId == processId) result.push_back(std::move(w));
  return result;
}

bool FindTWSWindowProc() {
  return SearchByTitle("FindTWSWindowProc",
                       {"IB Trader Workstation", "IB TWS", "Offtrader SA", "TWS (Demo System)"});
}

bool FindSecurityCardWindowProc() { return SearchByTitle("FindSecurityCardWindowProc", {"Security Code Card"}); }

bool FindVisualTraderWindowProc() { return SearchByTitle("FindVisualTraderWindowProc", {"Visual Trader"}); }

// The text is read from the current profile at each call; when it is empty, TitleMatches skips it
// and this search cannot hit.
bool FindT3OpenWindowProc() { return SearchByTitle("FindT3OpenWindowProc", {CurProfile.T3_OpenText}); }

}  // namespace qv
