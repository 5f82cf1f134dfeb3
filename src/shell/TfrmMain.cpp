#include "TfrmMain.h"

#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include "TAppServices.h"
#include "TReportTargets.h"
#include "TSourceMenus.h"
#include "TfrmLogs.h"
#include "app/Globals.h"
#include "sources/TCommonDataClass.h"
#include "sources/TIBClass.h"
#include "util/Trace.h"

namespace qv {

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(QWidget* parent)
    : TDAV_BaseForm(parent), mdiArea_(new QMdiArea(this)), tmrReconnectAll_(new QTimer(this)) {
  tmrReconnectAll_->setObjectName("tmrReconnectAll");
  tmrReconnectAll_->setInterval(2000);
  tmrReconnectAll_->setSingleShot(true);
  connect(tmrReconnectAll_, &QTimer::timeout, this, &TfrmMain::tmrReconnectAllTimer);
  setObjectName("frmMain");
  setWindowTitle("Qorv Client");
  setCentralWidget(mdiArea_);
  menuBar();  // created now; the menus are added by the base form and the windows' owners
  static const int widths[StatusPanelCount] = {120, 0, 120, 220, 0};
  for (int i = 0; i < StatusPanelCount; ++i) {
    auto* panel = new QLabel(this);
    panel->setObjectName(QString("StatusPanel%1").arg(i));
    panel->setMargin(2);
    if (widths[i] > 0) panel->setMinimumWidth(widths[i]);
    statusBar()->addWidget(panel, widths[i] == 0 ? 1 : 0);
    panels_[static_cast<size_t>(i)] = panel;
  }
  resize(1024, 700);
  Tag = 1;
  FormNumber = Tag;  // its own language file, 1.lng
  FormCreate();
  sourceMenus_ = new TSourceMenus(*this);
  services_ = new TAppServices(*this);
}

TfrmMain::~TfrmMain() {
  reports_.reset();  // unregisters the sink before the panels go
  if (frmMain == this) frmMain = nullptr;
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!shownOnce_) {
    shownOnce_ = true;
    RegisterReportTargets();
    // The services start once the loop runs, so the window is on screen meanwhile.
    QTimer::singleShot(0, services_, [s = services_] { s->InitApplication(); });
  }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (!ClosingDown) {
    ClosingDown = true;
    services_->FormClose();
  }
  TDAV_BaseForm::closeEvent(event);
}

void TfrmMain::WatchIBReconnect(TIBClass* ib) {
  connect(ib, &TIBClass::ReconnectAll, tmrReconnectAll_, qOverload<>(&QTimer::start));
}

void TfrmMain::UpdateConnectionMenus() { sourceMenus_->UpdateConnectionMenus(); }

void TfrmMain::ShowLastDataTime(DateTime t) { qv::ShowLastDataTime(t); }

void TfrmMain::tmrReconnectAllTimer() {
  guarded("Errore Timer: tmrReconnectAllTimer", [&] {
    tmrReconnectAll_->stop();
    ReSubscribeOpenCharts();
  });
}

void TfrmMain::ReSubscribeOpenCharts() {}

void TfrmMain::RegisterReportTargets() {
  reports_ = std::make_unique<TReportTargets>();
  reports_->SetMessagePanel(StatusPanel(MessagePanelIndex));
  reports_->SetConnectionPanel(StatusPanel(ConnectionPanelIndex));
  reports_->SetLogRichEdit(frmLogs ? frmLogs->RichEdit() : nullptr);
  reports_->Register();
}

}  // namespace qv
