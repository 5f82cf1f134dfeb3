#pragma once
// The window layout of a profile: the description of every chart window in the profile
// folder's WindowsInfo.txt, the list of open windows in ActiveWindows.txt, and their
// restore one window after another (TTimerClass). GUI thread only.

#include <QObject>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ChartRecords.h"
#include "app/WindowsInfo.h"

class QMessageBox;
class QRect;
class QTimer;

namespace qv {

class IniFile;
class TLayoutReport;
class TfrmContainer;

inline constexpr const char* ActiveWindowsName = "ActiveWindows.txt";
inline constexpr const char* SaveFailedText = "Salvataggio non riuscito :";
inline constexpr const char* SaveDoneText = "Salvataggio andato a buon fine";

// What a layout file may ask for (the files' own bounds are WindowsInfoBounds). Files are
// edited by hand: a larger count or a value outside these is damage, taken as the key's
// default and traced, never allocated or drawn.
inline constexpr std::size_t MaxWindowKeyChars = 64;
inline constexpr std::int32_t MaxIrregularRanges = 1000;
inline constexpr std::int32_t MaxComparisonTitles = 1000;
inline constexpr std::int32_t MaxTrendLines = 3000;
inline constexpr std::int32_t MaxVisibleTicks = 1000000;
inline constexpr std::int32_t MinAveragePeriod = 0;  // 0: a chart without averages
inline constexpr std::int32_t MaxAveragePeriod = 200;
inline constexpr double MaxLayoutValue = 1e15;
inline constexpr DateTime FirstLayoutDate = 0;        // 30/12/1899
inline constexpr DateTime LastLayoutDate = 2958465;   // 31/12/9999
// The smallest restored window: one whose title bar and controls can still be reached.
inline constexpr int MinRestoredWidth = 160;
inline constexpr int MinRestoredHeight = 120;

// The restore of a profile's chart windows: each next window opens when the previous
// one has ended its load (RestoreNext) and at the latest DelayDB ms after it
// (OnRestoreTimer).
class TTimerClass : public QObject {
  Q_OBJECT

 public:
  explicit TTimerClass(int intervalMs, QObject* parent = nullptr);

  ~TTimerClass() override;

  std::vector<std::string> Keys;  // the window keys to reopen
  std::size_t NextIndex = 0;
  QTimer* RestoreTimer;

  // A new list: the first window opens now, the others follow. info: the profile's
  // window descriptions, read once for the whole list (nullptr: read per window).
  void Start(std::vector<std::string> keys, std::shared_ptr<const IniFile> info = nullptr);
  // Called 100 ms after a chart frame ended its history load.
  void RestoreNext(TTimerClass* Timer);
  void OnRestoreTimer();
  // Tests: the restore of one key in place of RestoreWindow.
  std::function<void(const std::string&)> Restore;

 private:
  // The key at NextIndex reopened and NextIndex advanced; a key that fails to reopen is
  // traced and the next one is tried at once: a broken section never blocks the others.
  void OpenNext(const char* where);
  // The run's findings in the window descriptions, traced once when the list is done.
  void EndRun();

  std::shared_ptr<const IniFile> info_;
  std::unique_ptr<TLayoutReport> report_;
};

// The program's restore; null until CreateTimerClass.
extern TTimerClass* ProfileRestoreTimer;

// A new window key: the style code, then year, month, day, hour, minute, second and
// millisecond, then a random number 0..999 times the millisecond, all in decimal without
// separators. A key already taken (by an open window or a section of the current
// profile's WindowsInfo.txt) is made again.
std::string MakeWindowKey(std::int32_t Code);
// The same with the sections of a WindowsInfo.txt already read.
std::string MakeWindowKey(std::int32_t Code, const IniFile& Info);
// Tests: the clock and the random number behind the key; nullptr restores the program's.
void SetWindowKeySources(std::function<DateTime()> clock, std::function<int()> random);
std::pair<std::function<DateTime()>, std::function<int()>> InstalledWindowKeySources();

// The current profile's files.
std::string ProfileWindowsInfoFile();
std::string ProfileActiveWindowsFile();

// The main window's placement into the profile's section of the profiles file.
void SaveMainWindowPlacement();
// One window description into FileName (empty: the current profile's WindowsInfo.txt);
// the file is read and written once. Full adds the chart settings.
void SaveWindowInfo(const TInfoForm& Info, bool Full, const std::string& FileName);
// The same into a loaded file.
void WriteWindowInfo(IniFile& ini, const TInfoForm& Info, bool Full);
// The request that reopens the window of Key from a loaded WindowsInfo.txt; the
// placement keys are left to the caller. Missing keys take their defaults; so do values
// that do not convert or lie outside their field's bounds, each counted in report.
TSelectedGraph ReadWindowInfo(const IniFile& ini, const std::string& Key, DateTime Today,
                              TLayoutReport* report = nullptr);
// The trend lines of Key's "_T" section; a line with a refused value is left out.
std::vector<TTrendLineItem> ReadTrendLines(const IniFile& ini, const std::string& Key,
                                           TLayoutReport* report = nullptr);
// The window keys of an ActiveWindows.txt, in order: at most MaxRestoredWindows, each a
// possible section name seen once; other lines are counted in report. A file that is no
// regular file or is over MaxLayoutFileBytes gives none, counted in report.
std::vector<std::string> ReadActiveWindows(const std::string& file, TLayoutReport& report);
// A WindowsInfo.txt read by LoadWindowsInfo; a missing file gives an empty one. Throws
// when it cannot be read, lies beyond WindowsInfoBounds or is no regular file.
std::shared_ptr<const IniFile> ReadWindowsInfo(const std::string& file);

// The description SaveProfile writes of one chart window.
TInfoForm DescribeWindow(TfrmContainer& window);
// Reopens the window of Key from info (nullptr: the current profile's WindowsInfo.txt);
// throws when it cannot be built (no window stays behind). Its placement is kept inside
// the MDI area (or the screen); what was refused or moved is counted in report (nullptr:
// traced at once). A comparison chart saved before it had any instrument (its picker
// cancelled) is not reopened: nullptr, counted in report, and gone at the next save.
TfrmContainer* RestoreWindow(const std::string& Key, const IniFile* info = nullptr, TLayoutReport* report = nullptr);
// The window part of LoadProfile: the restore of ActiveWindows.txt starts. A description
// file that is refused reopens no window: right after, the file is kept aside
// (KeepRefusedWindowsInfo) before a save can replace it, and a box over the main window
// says so.
void RestoreProfileWindows();
inline constexpr const char* LayoutNotRestoredText = "Le finestre del profilo non sono state riaperte";
// The box of the last refused restore while it is open; nullptr otherwise.
QMessageBox* LayoutRefusedBox();

// The placement of a chart window (its MDI frame's inside the main window).
struct TWindowPlacement {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};
TWindowPlacement WindowPlacement(const TfrmContainer& window);
void SetWindowPlacement(TfrmContainer& window, const TWindowPlacement& p);
// p moved and sized to lie wholly inside area, at least Least (but no larger than the
// area).
TWindowPlacement PlacementInside(const TWindowPlacement& p, const QRect& area,
                                 QSize Least = QSize(MinRestoredWidth, MinRestoredHeight));
// Where a restored window may stand: the visible part of its MDI area (as large as it
// grows when the main window is maximised), or the screen's available area for a window
// of its own.
QRect PlacementArea(const TfrmContainer& window);

// The profile operations' window part (TProfileOperations): the whole save, the copy of
// the layout into the profile Name's folder, the close of every chart window. A save
// replaces WindowsInfo.txt and ActiveWindows.txt together, only once both are written: one
// that fails leaves the last layout saved as it was. At most MaxRestoredWindows windows
// are saved. A description file a read refuses is kept aside before the save replaces it
// (KeepRefusedWindowsInfo); a layout past the file's bounds is not written, its failure
// naming the window of the most lines, to trim first; so is a window of more trend lines
// than MaxTrendLines. A save's outcome goes to the status line, a failure to the trace too;
// SaveProfileLayout returns the failure as the status line shows it, empty when saved.
std::string SaveProfileLayout();
// The copy under Name is whole or not made: a failure at any step leaves the profiles file
// as it was and no folder of its own; true when made. Its outcome is told once.
bool SaveProfileLayoutAs(const std::string& Name);
// Tests: asked before each write and each replace of a save's layout files, with the
// step's name ("WindowsInfo.txt scritto a parte", ...); false fails that step as a full
// disk would. nullptr: no step fails.
void SetLayoutSaveFaults(std::function<bool(std::string_view step)> allow);
const std::function<bool(std::string_view step)>& InstalledLayoutSaveFaults();
void CloseChartWindows();

// The chooser's "RIPARA": ActiveWindows.txt rebuilt from the sections of WindowsInfo.txt
// of the current profile; returns the text the chooser shows.
std::string RepairActiveWindowsFile();

}  // namespace qv
