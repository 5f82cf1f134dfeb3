#pragma once
// The slim tick line chart: the line chart without the volume-at-price histograms and the
// debug log, with the price pane across the whole width, a visible last-price line and
// the peak-monitor levels shown from the start. Everything else is the line chart's.

#include "TfraGLineare.h"

namespace qv {

class TfraGLineareSlim : public TfraGLineare {
  Q_OBJECT

 public:
  static constexpr int MinPeakPanelWidth = 100;

  explicit TfraGLineareSlim(QWidget* owner, GStyle style, const TFrameContext& context);

  void LoadHistory(const TRecSymbol& Symbol) override;
  void SendDataDone() override;
  void SaveSettings() override;
  void ToggleAcc10() override;
  void LayoutPanes() override;
  std::string TitleText(const char* routine) override;
  // The slim chart has no volume-at-price histograms: these do nothing.
  void SetSameHistAxis(bool) override {}
  void ShowHistToday() override {}
  void ShowHistTwoDays() override {}
  void DrawTimeHistograms() override {}
  void StartHistRange() override {}
  void StartHistFromPoint() override {}
  void PrepareTimeHistograms() override {}
  // The width the peak-monitor panel may take: never under MinPeakPanelWidth.
  static int Splitter1CanResize(int NewSize);
};

}  // namespace qv
