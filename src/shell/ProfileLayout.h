#pragma once
// The window layout of a profile: the description of every chart window in the profile
// folder's WindowsInfo.txt, the list of open windows in ActiveWindows.txt, and their
// restore one window after another (TTimerClass). GUI thread only.

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ChartRecords.h"

class QTimer;

namespace qv {

class IniFile;
class TfrmContainer;

inline constexpr const char* WindowsInfoName = "WindowsInfo.txt";
inline constexpr const char* ActiveWindowsName = "ActiveWindows.txt";
inline constexpr const char* SaveFailedText = "Salvataggio non riuscito :";
inline constexpr const char* SaveDoneText = "Salvataggio andato a buon fine";

// The restore of a profile's chart windows: each next window opens when the previous
// one has ended its load (RestoreNext) and at the latest DelayDB ms after it
// (OnRestoreTimer).
class TTimerClass : public QObject {
  Q_OBJECT

 public:
  explicit TTimerClass(int intervalMs, QObject* parent = nullptr);

  std::vector<std::string> Keys;  // the window keys to reopen
  std::size_t NextIndex = 0;
  QTimer* RestoreTimer;

  // A new list: the first window opens now, the others follow.
  void Start(std::vector<std::string> keys);
  // Called 100 ms after a chart frame ended its history load.
  void RestoreNext(TTimerClass* Timer);
  void OnRestoreTimer();
  // Tests: the restore of one key in place of RestoreWindow.
  std::function<void(const std::string&)> Restore;

 private:
  // The key at NextIndex reopened and NextIndex advanced; a key that fails to reopen is
  // traced and the next one is tried at once: a broken section never blocks the others.
  void OpenNext(const char* where);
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
// placement keys are left to the caller. Missing or unreadable keys take their defaults.
TSelectedGraph ReadWindowInfo(const IniFile& ini, const std::string& Key, DateTime Today);
// The trend lines of Key's "_T" section.
std::vector<TTrendLineItem> ReadTrendLines(const IniFile& ini, const std::string& Key);

// The description SaveProfile writes of one chart window.
TInfoForm DescribeWindow(TfrmContainer& window);
// Reopens the window of Key; throws when it cannot be built (no window stays behind).
TfrmContainer* RestoreWindow(const std::string& Key);
// The window part of LoadProfile: the restore of ActiveWindows.txt starts.
void RestoreProfileWindows();

// The placement of a chart window (its MDI frame's inside the main window).
struct TWindowPlacement {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};
TWindowPlacement WindowPlacement(const TfrmContainer& window);
void SetWindowPlacement(TfrmContainer& window, const TWindowPlacement& p);

// The profile operations' window part (TProfileOperations): the whole save, the copy of
// the layout into the profile Name's folder, the close of every chart window.
void SaveProfileLayout();
bool SaveProfileLayoutAs(const std::string& Name);
void CloseChartWindows();

// The chooser's "RIPARA": ActiveWindows.txt rebuilt from the sections of WindowsInfo.txt
// of the current profile; returns the text the chooser shows.
std::string RepairActiveWindowsFile();

}  // namespace qv
