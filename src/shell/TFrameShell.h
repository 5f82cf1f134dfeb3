#pragma once
// The program's side of what chart frames open: chart windows, the alarm editor, the
// information and list windows, and the layout's window keys. TChartServices installs it.

#include "FrameShell.h"

namespace qv {

class TFrameShell final : public IFrameShell {
 public:
  std::string MakeWindowKey(std::int32_t Style) override;
  void EditChartAlarms(const std::string& Key, std::function<void()> Saved) override;
  void OpenChartWindow(const TSelectedGraph& Request,
                       const std::function<void(IChartWindow&, TfraGBase*)>& Place) override;
  void ShowAdditionalInfo(const std::string& Caption, const std::vector<std::string>& Lines) override;
  void ShowList(const std::vector<std::string>& Lines, const std::string& Caption, int Width) override;
  void ShowHelp(std::int32_t Id, const std::string& Document) override;
  void ShowMarketNavigator(const std::string& Caption, const std::vector<std::string>& Lines) override;
  void ShowMarketNavigatorRows(const std::string& Caption, const std::vector<std::string>& Lines,
                               const std::string& Format, RecValues& Values) override;
  void ShowData(const std::string& Caption, const std::string& Names, const std::string& Values) override;
};

}  // namespace qv
