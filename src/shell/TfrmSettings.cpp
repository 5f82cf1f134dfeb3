/*
 * Hosts one settings page at a time: choosing a tree node makes ShowPage delete the page on
 * display, create that node's page in pnlFrames and load its values, and "Salva" asks the page on
 * display to save itself. The dialog deletes itself on close. Closed is emitted at most once,
 * after the first close that is accepted. ShowSettingsDialog opens a dialog and ties the main
 * window's logout timer to that close.
 */
#include "TfrmSettings.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "DialogPlacement.h"
#include "TApplication.h"
#include "TMainTimers.h"
#include "TfraAllarmi.h"
#include "TfraListaQorv.h"
#include "TfraProf.h"
#include "TfraRollover.h"
#include "TfraSettGLineare.h"
#include "TfrmMain.h"
#include "app/Globals.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Indexed by page number: tree node p shows NodeTexts[p], so the order must follow the Page
// enumeration.
const char* const NodeTexts[TfrmSettings::PageCount] = {"Profilo ...",      "Allarmi ...",      "Lista Sinottico...",
                                                        "Grafici lineari", "Grafici a barre", "Rollover"};

// Returns a new page owned by owner, or null for a number without a page, which includes
// GraficiBarrePage.
TfraSettingsBase* CreatePage(int page, QWidget* owner) {
  switch (page) {
    case TfrmSettings::ProfiloPage: return new TfraProf(owner);
    case TfrmSettings::AllarmiPage: return new TfraAllarmi(owner);
    case TfrmSettings::ListaSinotticoPage: return new TfraListaQorv(owner);
    case TfrmSettings::GraficiLineariPage: return new TfraSettGLineare(owner);
    case TfrmSettings::RolloverPage: return new TfraRollover(owner);
    default: return nullptr;
  }
}

}  // namespace

TfrmSettings::TfrmSettings(QWidget* parent) : TDAV_BaseForm(parent) {
  setObjectName("frmSettings");
  PlaceWhenShown(*this, DialogPlace::Desktop);
  setWindowTitle("Settings");
  setWindowModality(Qt::ApplicationModal);
  setAttribute(Qt::WA_DeleteOnClose);
  resize(797, 466);

  auto* client = new QWidget(this);
  auto* columns = new QHBoxLayout(client);
  columns->setContentsMargins(0, 0, 0, 0);
  TreeView1 = new QTreeWidget(client);
  TreeView1->setObjectName("TreeView1");
  TreeView1->setHeaderHidden(true);
  TreeView1->setRootIsDecorated(false);
  TreeView1->setFixedWidth(161);
  for (int p = 0; p < PageCount; ++p) {
    auto* node = new QTreeWidgetItem(TreeView1, {QString::fromUtf8(NodeTexts[p])});
    node->setData(0, Qt::UserRole, p);  // the node's page number
  }
  columns->addWidget(TreeView1);

  auto* pnlRight = new QWidget(client);
  pnlRight->setObjectName("pnlRight");
  auto* right = new QVBoxLayout(pnlRight);
  right->setContentsMargins(0, 0, 0, 0);
  pnlFrames = new QWidget(pnlRight);
  pnlFrames->setObjectName("pnlFrames");
  auto* host = new QVBoxLayout(pnlFrames);
  host->setContentsMargins(0, 0, 0, 0);
  right->addWidget(pnlFrames, 1);
  auto* pnlDown = new QWidget(pnlRight);
  pnlDown->setObjectName("pnlDown");
  pnlDown->setFixedHeight(36);
  auto* down = new QHBoxLayout(pnlDown);
  down->addStretch(1);
  btnSave = new QPushButton("Salva", pnlDown);
  btnSave->setObjectName("btnSave");
  QFont bold("Tahoma");
  bold.setBold(true);
  btnSave->setFont(bold);
  down->addWidget(btnSave);
  right->addWidget(pnlDown);
  columns->addWidget(pnlRight, 1);
  setCentralWidget(client);

  connect(TreeView1, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* node) { GlobalGuard(this, [&] { TreeView1Change(node); }); });
  connect(btnSave, &QPushButton::clicked, this, [this] { GlobalGuard(this, [&] { btnSaveClick(); }); });

  // Set before FormCreate so it is in place when FormCreate runs; the menus hidden below are
  // looked up afterwards, and any that is not found is skipped.
  KeepFormStyle = true;  // always a dialog of its own, never an MDI child
  FormCreate();
  for (const char* hidden : {"mnuAdmin", "mnuRealtime", "mnuGrafici", "mnuFinestre", "mnuHelp", "mnuStudi"})
    if (auto* m = findChild<QMenu*>(hidden)) m->menuAction()->setVisible(false);
}

TfrmSettings::~TfrmSettings() = default;

void TfrmSettings::TreeView1Change(QTreeWidgetItem* Node) {
  if (Node) ShowPage(Node->data(0, Qt::UserRole).toInt());
}

void TfrmSettings::ShowPage(int PageNumber) {
  // GraficiBarrePage has a node but no page, so choosing it, like a number out of range, leaves
  // the page on display as it is.
  if (PageNumber == GraficiBarrePage || PageNumber < 0 || PageNumber >= PageCount) return;
  delete page_;  // unsaved edits go with it
  // Cleared before the new page is built so page_ never points at the deleted page while the new
  // one is being made.
  page_ = nullptr;
  TfraSettingsBase* page = CreatePage(PageNumber, pnlFrames);
  pnlFrames->layout()->addWidget(page);
  page_ = page;
  page->show();
  // A stored value that does not convert goes to the application's handler; the page
  // stays, its remaining controls as they were.
  page->LoadSettings();
}

void TfrmSettings::btnSaveClick() {
  // With no page shown yet, Salva does nothing.
  if (page_) page_->SaveSettings();
}

void TfrmSettings::closeEvent(QCloseEvent* event) {
  TDAV_BaseForm::closeEvent(event);
  // A close the base form refused leaves the dialog open and emits nothing; closed_ keeps a second
  // accepted close from emitting again.
  if (event->isAccepted() && !closed_) {
    closed_ = true;
    emit Closed();
  }
}

TfrmSettings* ShowSettingsDialog() {
  auto* dialog = new TfrmSettings();
  // Connected without a context object, so the handler runs whenever the dialog emits; the main
  // window may be gone by then, hence the check.
  QObject::connect(dialog, &TfrmSettings::Closed, [] {
    if (!frmMain) return;
    QTimer& logout = frmMain->Timers()->TimerLogout();
    if (CurProfile.LogoutEnable)
      logout.start();
    else
      logout.stop();
  });
  dialog->show();
  return dialog;
}

}  // namespace qv
