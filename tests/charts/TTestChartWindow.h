#pragma once
// A chart window as a frame sees it: a plain widget that keeps its key and tool-bar state,
// and the visible-count box when a test gives it one.

#include <string>

#include <QSpinBox>
#include <QWidget>

#include "ChartWindow.h"

namespace qvtest {

class TTestChartWindow : public qv::IChartWindow {
 public:
  QWidget window;
  std::string key;
  bool toolBar = true;
  QSpinBox* count = nullptr;
  QWidget* Window() override { return &window; }
  const std::string& ChartWindowKey() const override { return key; }
  void SetChartWindowKey(const std::string& Key) override { key = Key; }
  void SetOfflinePanelEnabled(bool) override {}
  void SetToolBarVisible(bool visible) override { toolBar = visible; }
  bool ToolBarVisible() const override { return toolBar; }
  QSpinBox* VisibleCountControl() override { return count; }
};

}  // namespace qvtest
