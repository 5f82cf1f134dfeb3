#pragma once
// The windows a chart frame opens that belong to the program's shell: a new chart
// window, the alarm editor, the information and list windows, and the window keys of
// the profile layout. The shell installs its own at start-up; tests install a fake.
// With none installed these steps do nothing (a frame on its own). GUI thread only.

#include <functional>
#include <string>
#include <vector>

#include "ChartRecords.h"

class QWidget;

namespace qv {

class IChartWindow;
class TfraGBase;

class IFrameShell {
 public:
  virtual ~IFrameShell() = default;
  // A new unique key of a window of this chart style (its section in WindowsInfo.txt).
  virtual std::string MakeWindowKey(std::int32_t Style) = 0;
  // The alarm editor over the section Key, modal; Saved runs once it closed with OK.
  virtual void EditChartAlarms(const std::string& Key, std::function<void()> Saved) = 0;
  // A new chart window built from Request; Place runs after the build and before the
  // window shows and starts its load, with the window and its first frame (or null).
  virtual void OpenChartWindow(const TSelectedGraph& Request,
                               const std::function<void(IChartWindow&, TfraGBase*)>& Place) = 0;
  // The additional-information window with these lines, modeless.
  virtual void ShowAdditionalInfo(const std::string& Caption, const std::vector<std::string>& Lines) = 0;
  // The list window, modeless.
  virtual void ShowList(const std::vector<std::string>& Lines, const std::string& Caption, int Width) = 0;
  // The help window with topic Id (Document: what a double click on its text opens).
  virtual void ShowHelp(std::int32_t Id, const std::string& Document) {
    (void)Id;
    (void)Document;
  }
  // The Market Navigator report with these lines and no values, modeless.
  virtual void ShowMarketNavigator(const std::string& /*Caption*/, const std::vector<std::string>& /*Lines*/) {}
  // The Market Navigator report with its value rows (sorted there) in Format, modeless.
  virtual void ShowMarketNavigatorRows(const std::string& /*Caption*/, const std::vector<std::string>& /*Lines*/,
                                       const std::string& /*Format*/, RecValues& /*Values*/) {}
  // The single data window, created on first use: the names and the values one a line.
  virtual void ShowData(const std::string& /*Caption*/, const std::string& /*Names*/, const std::string& /*Values*/) {}
};

// Null: none (the steps above do nothing).
void InstallFrameShell(IFrameShell* shell);
IFrameShell* InstalledFrameShell();

// The widget that carries a chart window's placement: its MDI frame inside the main
// window, else the window itself.
QWidget* OuterWindow(IChartWindow& window);

}  // namespace qv
