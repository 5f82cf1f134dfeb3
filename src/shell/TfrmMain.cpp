/*
 * The main window's behaviour: the constructor builds the four coloured status panels from
 * kPanels, adds the window's own menu items and creates the window list and timers before
 * FormCreate runs, then the source menus and services after it. The first show registers the
 * report targets and starts the profile timer. Closing is a small state machine: a "Sì/No/Annulla"
 * question, then for "Sì" a disconnection and a deferred profile save, then a second close() that
 * closeAnswered_ lets through to FormClose, which quits the program. ApplyProfileWindowState fits
 * the profile's saved placement onto the current screen, and each ReconnectAll of the workstation
 * adapter restarts a 2000 ms timer that re-subscribes the open charts.
 */
#include "TfrmMain.h"

#include <array>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "ColorRef.h"
#include "DialogPlacement.h"
#include "LayoutReport.h"
#include "OpenDocument.h"
#include "ProfileOperations.h"
#include "ProgramTitle.h"
#include "TAppServices.h"
#include "TApplication.h"
#include "TMainTimers.h"
#include "TReportTargets.h"
#include "TSourceMenus.h"
#include "TWindowList.h"
#include "TfrmAbout.h"
#include "TfrmHelp.h"
#include "TfrmContainer.h"
#include "TfrmLogs.h"
#include "app/Globals.h"
#include "sources/TCommonDataClass.h"
#include "sources/TIBClass.h"
#include "util/Reports.h"
#include "util/Trace.h"

namespace qv {

TfrmMain* frmMain = nullptr;
// Reset to false in the constructor's FormCreate block; the close path reads it to skip the
// question and to close even when the save fails.
bool CloseWithoutAsking = false;

namespace {

// Image indexes kept in the "mnuSuoni" action's ImageIndexProperty; mnuSuoniClick reads the
// property back to know whether sounds are on.
constexpr int SoundsOnImage = 11;
constexpr int SoundsOffImage = 12;
constexpr const char* ImageIndexProperty = "ImageIndex";

// Commands whose windows the program does not have yet: shown, but not to be chosen.
constexpr std::array<const char*, 0> UnbuiltItems{};

// The look of one status panel; a width of 0 makes the panel take stretch 1 in the status bar, the
// others stretch 0.
struct PanelLook {
  int width;  // 0: takes the room left
  TColor color;
  Qt::Alignment align;
  const char* text;
};
// The entries are in panel-index order, so entry i is the panel at the ...PanelIndex constant of
// value i.
constexpr PanelLook kPanels[TfrmMain::StatusPanelCount] = {
    {70, 0x808000, Qt::AlignLeft | Qt::AlignVCenter, ""},           // teal clock
    {0, clBtnFace, Qt::AlignLeft | Qt::AlignVCenter, ""},           // message
    {75, clWhite, Qt::AlignLeft | Qt::AlignVCenter, ""},            // database fill
    {140, clYellow, Qt::AlignCenter, "..."},                         // connection
};

// Any index other than SoundsOnImage gives the muted icon.
QIcon SoundsIcon(int image) {
  return QApplication::style()->standardIcon(image == SoundsOnImage ? QStyle::SP_MediaVolume
                                                                    : QStyle::SP_MediaVolumeMuted);
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : TDAV_BaseForm(parent), mdiArea_(new QMdiArea(this)), tmrReconnectAll_(new QTimer(this)) {
  tmrReconnectAll_->setObjectName("tmrReconnectAll");
  // Single shot, and start() on a running timer restarts it: three ReconnectAll signals 500 ms
  // apart give one re-subscription, 2000 ms after the last.
  tmrReconnectAll_->setInterval(2000);
  tmrReconnectAll_->setSingleShot(true);
  connect(tmrReconnectAll_, &QTimer::timeout, this, &TfrmMain::tmrReconnectAllTimer);
  setObjectName("frmMain");
  SetDialogMainWindow(this);
  KeepModalWindowsOnTop(*this);
  setWindowTitle("Qorv Client");
  mdiArea_->setBackground(Qt::black);
  setCentralWidget(mdiArea_);
  // Each panel's pointer is stored in panels_ at its own index so that StatusPanel(index) finds
  // it.
  for (int i = 0; i < StatusPanelCount; ++i) {
    const PanelLook& look = kPanels[i];
    auto* panel = new QLabel(QString::fromUtf8(look.text), this);
    panel->setObjectName(QString("StatusPanel%1").arg(i));
    panel->setMargin(2);
    panel->setAlignment(look.align);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, ColorFromRef(look.color));
    panel->setPalette(pal);
    if (look.width > 0) panel->setMinimumWidth(look.width);
    statusBar()->addWidget(panel, look.width == 0 ? 1 : 0);
    panels_[static_cast<size_t>(i)] = panel;
  }
  // The message panel stretches and is also kept at least 330 wide.
  panels_[MessagePanelIndex]->setMinimumWidth(330);
  resize(1024, 700);
  AddMenus();
  windowList_ = new TWindowList(*this);
  // Both must exist before the FormCreate block, which calls timers_->ArmCommandLineLogout().
  timers_ = new TMainTimers(*this);

  guarded("TfrmMain.FormCreate", [&] {
    Tag = 1;
    FormNumber = Tag;  // its own language file, 1.lng
    CloseWithoutAsking = false;
    timers_->ArmCommandLineLogout();
    FormCreate();
  });
  sourceMenus_ = new TSourceMenus(*this);
  services_ = new TAppServices(*this);
  if (QAction* a = findChild<QAction*>("mnuNuovoGrafico"))
    connect(a, &QAction::triggered, this, &TfrmMain::mnuNuovoGraficoClick);
  if (QAction* a = findChild<QAction*>("mnuSaveAllCharts"))
    connect(a, &QAction::triggered, this, &TfrmMain::mnuSaveAllChartsClick);
  ConnectReportMenus();
}

TfrmMain::~TfrmMain() {
  reports_.reset();  // unregisters the sink before the panels go
  // Cleared only when the global still points to this window.
  if (frmMain == this) frmMain = nullptr;
}

// The main window's own items around the common menu of the base form.
void TfrmMain::AddMenus() {
  QMenuBar* bar = menuBar();
  // These three menus of the base form are hidden, not removed.
  for (const char* hidden : {"mnuSaveProfileAs", "mnuChangeProfile", "mnuStudi"})
    if (auto* m = findChild<QMenu*>(hidden)) m->menuAction()->setVisible(false);

  if (QAction* sounds = findChild<QAction*>("mnuSuoni")) {
    // The property starts at "on", so the first click turns sounds off.
    sounds->setProperty(ImageIndexProperty, SoundsOnImage);
    sounds->setIcon(SoundsIcon(SoundsOnImage));
    connect(sounds, &QAction::triggered, this, &TfrmMain::mnuSuoniClick);
  }

  // The new menu goes just before the base form's "mnuAccelerazioni" when that exists, otherwise
  // at the end of the bar.
  QMenu* newAcc = AddMenu(bar, "mnuNewAccelerazioni", "Accelerazioni");
  AddItem(newAcc, "mnuanaCliMax", "ANALISI CLIMAX");
  AddItem(newAcc, "mnuAccTendenziale", "ACC 30 TENDENZIALE");
  QMenu* history = AddMenu(newAcc, "mnuAcc30ConfrontoStorico", "ACC 30 CONFRONTO STORICO");
  AddItem(history, "mnuAccTendenziale_Analisi_Default", "Default");
  connect(AddItem(history, "mnuAcc30PercentiliStorico", "Acc 30 Percentili Storico"), &QAction::triggered, this,
          &TfrmMain::mnuAcc30PercentiliStoricoClick);
  newAcc->addMenu(history);
  if (auto* acc = findChild<QMenu*>("mnuAccelerazioni"))
    bar->insertMenu(acc->menuAction(), newAcc);
  else
    bar->addMenu(newAcc);

  if (auto* charts = findChild<QMenu*>("mnuGrafici")) {
    charts->setTitle("Grafici RT");
    AddItem(charts, "mnuSaveAllCharts", "Salva tutti i grafici");
    // A plain action with no menu, placed on the bar right after "Grafici RT".
    QAction* analyses = new QAction("Grafici", bar);
    analyses->setObjectName("mnu_Grafici");
    const QList<QAction*> top = bar->actions();
    const qsizetype at = top.indexOf(charts->menuAction());
    // When the charts menu is the bar's last entry (5 actions, at = 4), there is no next action,
    // so the null argument appends it.
    bar->insertAction(at + 1 < top.size() ? top[at + 1] : nullptr, analyses);
    connect(analyses, &QAction::triggered, this, &TfrmMain::mnu_GraficiClick);
  }

  if (auto* help = findChild<QMenu*>("mnuHelp")) {
    AddItem(help, "mnuManualeQorv", "Manuale Qorv ...")->setShortcut(QKeySequence("Ctrl+M"));
    // Found again by name to connect it, since the shortcut call used the returned action.
    connect(findChild<QAction*>("mnuManualeQorv"), &QAction::triggered, this, &TfrmMain::mnuManualeQorvClick);
  }
  if (QAction* help0 = findChild<QAction*>("mnuHelp0")) {
    // Checkable because mnuHelp0Click reads its checked state.
    help0->setCheckable(true);
    connect(help0, &QAction::triggered, this, &TfrmMain::mnuHelp0Click);
  }
  if (QAction* log = findChild<QAction*>("mnuLog")) connect(log, &QAction::triggered, this, &TfrmMain::mnuLogClick);
  if (QAction* about = findChild<QAction*>("mnuAbout"))
    connect(about, &QAction::triggered, this, &TfrmMain::mnuAboutClick);

  for (const char* name : UnbuiltItems) {
    if (auto* m = findChild<QMenu*>(name))
      m->menuAction()->setEnabled(false);
    else if (auto* a = findChild<QAction*>(name))
      a->setEnabled(false);
  }
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show runs FormShow; later shows (after a minimise, say) do not.
  if (!firstShow_) return;
  firstShow_ = false;
  guarded("TfrmMain.FormShow", [&] { FormShow(); });
}

void TfrmMain::FormShow() {
  QFont bold = statusBar()->font();
  bold.setBold(true);
  statusBar()->setFont(bold);
  RegisterReportTargets();
  services_->tmrShowProfile().start();
  UpdateMenuWindows();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // ClosingDown is set by FormClose, so a close arriving while that runs is accepted at once.
  if (ClosingDown) {  // a second close while the first runs
    event->accept();
    return;
  }
  // Set by "No" or by a successful save; this is the second close() that those paths issue.
  if (closeAnswered_) {
    FormClose(event);
    return;
  }
  // From here on the window stays open until an answer or a save calls close() again.
  event->ignore();
  if (CloseWithoutAsking) {
    CloseSavingProfile();
    return;
  }
  // While the question or the save-failure note is open, another close request does nothing.
  if (closeQuestion_ || saveFailedBox_) return;
  // The main window's own title: a maximised chart's caption beside it would be cut.
  auto* box = new QMessageBox(QMessageBox::Question, ProgramQuestionTitle(), "Vuoi salvare il profilo?",
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
  box->button(QMessageBox::Yes)->setText("Sì");
  box->button(QMessageBox::No)->setText("No");
  box->button(QMessageBox::Cancel)->setText("Annulla");
  // Deleted when answered, and the QPointer then goes null, so a later close can ask again.
  box->setAttribute(Qt::WA_DeleteOnClose);
  closeQuestion_ = box;
  connect(box, &QMessageBox::finished, this, [this](int answer) {
    if (answer == QMessageBox::Yes) {
      CloseSavingProfile();
    } else if (answer == QMessageBox::No) {
      closeAnswered_ = true;
      // Re-enters closeEvent with closeAnswered_ set, which leads to FormClose.
      close();
    }  // Cancel: the program goes on
  });
  OpenOverOwnWindows(*box);
}

QMessageBox* TfrmMain::CloseQuestion() const { return closeQuestion_; }

QMessageBox* TfrmMain::SaveFailedBox() const { return saveFailedBox_; }

void TfrmMain::CloseSavingProfile() {
  // Kept so that a failed save can restore the connection as it was.
  const bool ibWasConnected = services_->IBConnected();
  services_->ConnectIBWithRetry(false);
  // The disconnection's events run before the profile is saved.
  QTimer::singleShot(0, this, [this, ibWasConnected] {
    // A close answered meanwhile has already ended the program's close path, so the save is
    // skipped.
    if (closeAnswered_) return;
    std::string failure;
    // An empty failure text means the profile was saved.
    GlobalGuard(this, [&] { failure = ProfileOperations().SaveProfile(); });
    // The trader answered "Sì" and the profile is not saved: the program stays as it was,
    // so that they can try again or close without saving knowingly. An unattended close
    // (a logout) ends all the same; the trace keeps the failure.
    if (!failure.empty() && !CloseWithoutAsking) {
      // Reconnects only when the workstation was connected before the close.
      if (ibWasConnected) services_->ConnectIBWithRetry(true);
      TellSaveFailed(failure);
      return;
    }
    closeAnswered_ = true;
    close();
  });
}

void TfrmMain::TellSaveFailed(const std::string& failure) {
  // Kept in a QPointer: while the note is open, closeEvent returns without asking.
  saveFailedBox_ = OpenSaveFailedBox(failure, "Il programma resta aperto: chiuderlo di nuovo per riprovare a salvare, "
                                              "oppure rispondere \"No\" per chiudere senza salvare.");
}

void TfrmMain::FormClose(QCloseEvent* event) {
  // Shown so that the closing messages that follow can be seen.
  if (frmLogs) frmLogs->show();
  AddRich(3, "******* CHIUSURA APPLICAZIONE IN CORSO *******");
  // Set before the services shut down, so a close they cause is accepted at the top of closeEvent.
  ClosingDown = true;
  services_->FormClose();
  WriteTrace(LanguageText("MsgTraceEnd", "Termine applicazione"));
  TDAV_BaseForm::closeEvent(event);
  // Ends the event loop whatever other windows are still open.
  QCoreApplication::quit();
}

void TfrmMain::WatchIBReconnect(TIBClass* ib) {
  // qOverload<> picks start() with no interval, so each signal restarts the 2000 ms wait.
  connect(ib, &TIBClass::ReconnectAll, tmrReconnectAll_, qOverload<>(&QTimer::start));
}

void TfrmMain::UpdateConnectionMenus() { sourceMenus_->UpdateConnectionMenus(); }

void TfrmMain::ShowLastDataTime(DateTime t) { qv::ShowLastDataTime(t); }

void TfrmMain::UpdateMenuWindows() { windowList_->UpdateMenuWindows(); }

void TfrmMain::CheckDBSize() { timers_->CheckDBSize(); }

void TfrmMain::ApplyProfileWindowState() {
  // Indexed by MainWindowState 0..2; 3 and above leave the state alone.
  static const Qt::WindowState states[] = {Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized};
  const bool maximised = CurProfile.MainWindowState == 2;
  // The size first, then the maximised state: the size stays the one to return to.
  if (CurProfile.SingleDocument && CurProfile.MainWindowState < 3 && !maximised)
    setWindowState(states[CurProfile.MainWindowState]);
  QRect placed(CurProfile.MainLeft, CurProfile.MainTop, CurProfile.MainWidth, CurProfile.MainHeight);
  // A profile without a placement (none chosen) keeps the window's size rather than a 0x0 one.
  if (placed.width() <= 0 || placed.height() <= 0) placed.setSize(size());
  // The whole window stays on the screen, status bar included (the default placement is
  // 1024 high).
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    // The extra size of the frame: a 1034x730 frame around a 1024x700 window gives 10x30.
    const QSize frame = FrameOf(*this).size() - geometry().size();
    const QRect read = placed;
    // On an area of 0,0 1920x1040 with a 10x30 frame, a saved 1800,100 400x1200 becomes 400x1010,
    // left clamp(1800, 0, 1510) = 1510, top clamp(100, 0, 0) = 0.
    placed.setSize(placed.size().boundedTo(area.size() - frame));
    placed.moveLeft(std::clamp(placed.left(), area.left(), area.right() + 1 - placed.width() - frame.width()));
    placed.moveTop(std::clamp(placed.top(), area.top(), area.bottom() + 1 - placed.height() - frame.height()));
    // Maximised, the window takes the screen whatever size it returns to: nothing the
    // trader sees was moved.
    if (placed != read && CurProfile.MainWidth > 0 && CurProfile.MainHeight > 0 && !maximised) {
      // Formats a rectangle as "left,top widthxheight".
      auto text = [](const QRect& r) {
        return std::to_string(r.left()) + "," + std::to_string(r.top()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
      };
      // Records the profile name with the old and new placement in the layout report of
      // CliProfilesIni.
      TLayoutReport(CliProfilesIni).Add(MovedWindowsText, "[" + CurProfile.Nome + "] " + text(read) + " -> " + text(placed));
    }
  }
  move(placed.topLeft());
  // The position goes first and the bounded size after it, both from the clamped rectangle.
  resize(placed.size());
  // Saved maximised: in either layout, so that the MDI area is as large as when its charts
  // were placed; the charts restored meanwhile are kept for the maximised area.
  if (maximised) setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmMain::mnuSuoniClick() {
  QAction* sounds = findChild<QAction*>("mnuSuoni");
  // Toggles on the stored image index; SoundsEnabled becomes true only when sounds were off.
  const bool wasOff = sounds->property(ImageIndexProperty).toInt() == SoundsOffImage;
  const int image = wasOff ? SoundsOnImage : SoundsOffImage;
  sounds->setProperty(ImageIndexProperty, image);
  sounds->setIcon(SoundsIcon(image));
  SoundsEnabled = wasOff;
}

void TfrmMain::mnuHelp0Click() {
  const bool on = findChild<QAction*>("mnuHelp0")->isChecked();
  ShowHelpPanels(on);
  // Unchecking also hides the help window when it exists.
  if (!on && frmHelp) frmHelp->hide();
}

void TfrmMain::mnuLogClick() {
  // Toggles the log window; closing it only hides it, so it can be shown again.
  if (frmLogs) frmLogs->setVisible(!frmLogs->isVisible());
}

void TfrmMain::mnuAboutClick() {
  // A new about window on each click, modal for the whole application.
  frmAbout = new TfrmAbout(this);
  frmAbout->setWindowModality(Qt::ApplicationModal);
  frmAbout->show();
}

void TfrmMain::mnuManualeQorvClick() { OpenDocument(CurProfile.BaseUrl + "daily_pdf/Manuale_Qorv_Lite.pdf"); }

void TfrmMain::tmrReconnectAllTimer() {
  guarded("Errore Timer: tmrReconnectAllTimer", [&] {
    tmrReconnectAll_->stop();
    // Runs under guarded with its timer name, like the other timer handlers.
    ReSubscribeOpenCharts();
  });
}

void TfrmMain::ReSubscribeOpenCharts() {
  // Each open chart window re-subscribes its own frames.
  for (TfrmContainer* window : TfrmContainer::OpenChartWindows()) window->ReSubscribeFrames();
}

void TfrmMain::RegisterReportTargets() {
  // Made on the first show only; the destructor resets it first so the sink is unregistered before
  // the panels are destroyed.
  reports_ = std::make_unique<TReportTargets>();
  reports_->SetMessagePanel(StatusPanel(MessagePanelIndex));
  reports_->SetConnectionPanel(StatusPanel(ConnectionPanelIndex));
  // Without the log window the targets receive a null log editor.
  reports_->SetLogRichEdit(frmLogs ? frmLogs->RichEdit() : nullptr);
  reports_->Register();
}

}  // namespace qv
