#pragma once
// The main window: an MDI area for the chart windows, the menu bar and the status bar
// whose panel 1 shows the status message and panel 3 the feed connection.

#include <QMainWindow>
#include <array>
#include <memory>

#include "TDAV_BaseForm.h"

class QLabel;
class QMdiArea;

namespace qv {

class TReportTargets;

class TfrmMain : public TDAV_BaseForm {
  Q_OBJECT
 public:
  static constexpr int StatusPanelCount = 5;
  static constexpr int MessagePanelIndex = 1;
  static constexpr int ConnectionPanelIndex = 3;

  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  QMdiArea* MdiArea() const { return mdiArea_; }
  QLabel* StatusPanel(int index) const { return panels_.at(static_cast<size_t>(index)); }
  TReportTargets* ReportTargets() const { return reports_.get(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void RegisterReportTargets();

  QMdiArea* mdiArea_;
  std::array<QLabel*, StatusPanelCount> panels_{};
  std::unique_ptr<TReportTargets> reports_;
  bool shownOnce_ = false;
};

extern TfrmMain* frmMain;

}  // namespace qv
