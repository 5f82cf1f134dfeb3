// A server chart's window inside a shown main window, as the chooser opens it.

#pragma once

#include <QCoreApplication>
#include <QMdiSubWindow>

#include <memory>

#include "ServerTestKit.h"
#include "TAppServices.h"
#include "TfrmContainer.h"
#include "TfrmMain.h"

namespace qvtest {

class ServerWindowTest : public ServerTest {
 protected:
  // What the server answers and the lists it gave, before the main window starts.
  virtual void ServeFirst() {}

  void SetUp() override {
    ServerTest::SetUp();
    ServeFirst();
    main_ = std::make_unique<qv::TfrmMain>();
    qv::frmMain = main_.get();
    main_->Services()->tmrShowProfile().stop();
    main_->show();
  }
  void TearDown() override {
    for (qv::TfrmContainer* w : qv::TfrmContainer::OpenChartWindows()) delete w;
    main_.reset();
    qv::frmMain = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QMdiSubWindow* Sub() const { return qobject_cast<QMdiSubWindow*>(window_->parentWidget()); }

  std::unique_ptr<qv::TfrmMain> main_;
  qv::TfrmContainer* window_ = nullptr;
};

}  // namespace qvtest
