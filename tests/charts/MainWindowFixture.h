#pragma once
// Chart windows inside a real main window on the offscreen platform: the program's
// globals at their defaults, a test clock, no live source; every chart window and the
// main window go at the end of each test.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <memory>

#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "FrameServices.h"
#include "TAppServices.h"
#include "TfrmContainer.h"
#include "TfrmMain.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "support/GuiApp.h"

namespace qvtest {

class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiApp();
    dir_.SetDefaults();
    qv::ActiveSource = qv::TActiveSource::None;
  }
  void TearDown() override {
    for (qv::TfrmContainer* w : qv::TfrmContainer::OpenChartWindows()) delete w;
    main_.reset();
    qv::frmMain = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qv::InstallEngineServices({});
  }
  // The engines read the test clock.
  void UseTestClock() { qv::InstallEngineServices({&clock_, nullptr, nullptr, nullptr}); }
  // The main window shown at the given size, without its profile chooser.
  qv::TfrmMain& MakeMain(int width, int height) {
    main_ = std::make_unique<qv::TfrmMain>();
    qv::frmMain = main_.get();
    main_->resize(width, height);
    main_->show();
    main_->Services()->tmrShowProfile().stop();
    return *main_;
  }
  // The same over one session instrument, the engines reading the test clock.
  qv::TfrmMain& MakeMainFor(const char* code, int width, int height) {
    UseTestClock();
    OnlyInstrument(SessionInstrument(code));
    return MakeMain(width, height);
  }
  // A chart window of the style as the new-chart command opens it, without its load.
  qv::TfrmContainer* OpenUnloaded(qv::GStyle style) {
    qv::TfrmContainer* w = qv::TfrmContainer::Open(ChartRequest(style), main_.get());
    w->tmrStartThread->stop();
    return w;
  }

  TempAppPath dir_;
  TTestClock clock_;
  std::unique_ptr<qv::TfrmMain> main_;
};

}  // namespace qvtest
