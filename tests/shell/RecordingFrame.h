#pragma once
// A chart frame for the shell's tests: the chart window's test frame that records every
// frame operation the window's commands reach (name and argument) and whose history
// load ends when the test says so. The window under test gets it for every style.

#include <QCoreApplication>

#include <array>
#include <string>

#include "ChartStyles.h"
#include "TTestFrame.h"

namespace qvtest {

class TRecordingFrame : public TTestFrame {
 public:
  TRecordingFrame(QWidget* owner, qv::GStyle style, const qv::TFrameContext& context)
      : TTestFrame(owner, style, context) {}

  int Loads = 0;
  std::int32_t LastPoint = 0;  // what LastPointIndex answers

  // The load started by the window ends now: the frame draws nothing and announces it.
  void EndLoad() { HistoryLoaded(); }
  bool HasCall(const std::string& name, int arg) const {
    for (const auto& c : Calls)
      if (c.first == name && c.second == arg) return true;
    return false;
  }
  int CountOf(const std::string& name) const {
    int n = 0;
    for (const auto& c : Calls) n += c.first == name;
    return n;
  }

  void LoadHistory(const qv::TRecSymbol&) override {
    ++Loads;
    Calls.emplace_back("LoadHistory", 0);
  }
  void PlayOffline(qv::DateTime ADate, qv::DateTime ATime) override {
    Calls.emplace_back("PlayOffline", static_cast<int>(ADate));
    PlayedAt = ADate + ATime;
  }
  qv::DateTime PlayedAt = 0;

  std::int32_t LastPointIndex() override { return LastPoint; }
  void SetVSIState(std::int32_t v) override { Calls.emplace_back("SetVSIState", v); }
  void SaveAsGif() override { Calls.emplace_back("SaveAsGif", 0); }
  void SaveSettings() override { Calls.emplace_back("SaveSettings", 0); }
  void SetAlarmSound(std::int32_t v) override { Calls.emplace_back("SetAlarmSound", v); }
  void SetLegendMode(std::int32_t v) override { Calls.emplace_back("SetLegendMode", v); }
  void TrendLineCommand(std::int32_t v) override { Calls.emplace_back("TrendLineCommand", v); }
  void HorizontalLineCommand(std::int32_t v) override { Calls.emplace_back("HorizontalLineCommand", v); }
  void SetSameHistAxis(bool v) override { Calls.emplace_back("SetSameHistAxis", v); }
  void StartRegressionTool() override { Calls.emplace_back("StartRegressionTool", 0); }
  void StartPercentTool() override { Calls.emplace_back("StartPercentTool", 0); }
  void AutoPercentTool() override { Calls.emplace_back("AutoPercentTool", 0); }
  void MarketNavigator() override { Calls.emplace_back("MarketNavigator", 0); }
  void StartForzaResSupTool() override { Calls.emplace_back("StartForzaResSupTool", 0); }
  void ShowHistToday() override { Calls.emplace_back("ShowHistToday", 0); }
  void ShowHistTwoDays() override { Calls.emplace_back("ShowHistTwoDays", 0); }
  void StartHistRange() override { Calls.emplace_back("StartHistRange", 0); }
  void StartHistFromPoint() override { Calls.emplace_back("StartHistFromPoint", 0); }
  void StartAccRange() override { Calls.emplace_back("StartAccRange", 0); }
  void PrepareTimeHistograms() override { Calls.emplace_back("PrepareTimeHistograms", 0); }
  void DrawTimeHistograms() override { Calls.emplace_back("DrawTimeHistograms", 0); }
  void ToggleAcc10() override { Calls.emplace_back("ToggleAcc10", 0); }
};

// Every chart style opens recording frames (two where the style has two) while it lives.
class RecordingFrames {
 public:
  RecordingFrames() {
    for (const qv::TChartStyleRow& row : qv::ChartStyleRows())
      saved_[row.Style] = qv::OverrideFrameFactories(
          row.Style, &qv::FrameFactoryOf<TRecordingFrame>,
          row.SideFrameClass ? &qv::FrameFactoryOf<TRecordingFrame> : nullptr);
  }
  ~RecordingFrames() {
    for (const qv::TChartStyleRow& row : qv::ChartStyleRows())
      qv::OverrideFrameFactories(row.Style, saved_[row.Style].first, saved_[row.Style].second);
  }

 private:
  std::array<std::pair<qv::FrameFactory, qv::FrameFactory>, qv::GStyleCount> saved_{};
};

}  // namespace qvtest
