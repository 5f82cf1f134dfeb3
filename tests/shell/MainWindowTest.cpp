// The main window on the offscreen platform: the close question and the automatic
// logouts, the database fill panel, the window list, the help menu's windows and the
// application-wide exception handler.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <filesystem>

#include "ColorRef.h"
#include "LayoutReport.h"
#include "OpenDocument.h"
#include "ShellTestKit.h"
#include "TAppServices.h"
#include "TApplication.h"
#include "TMainTimers.h"
#include "TReportTargets.h"
#include "TWindowList.h"
#include "TfrmAbout.h"
#include "TfrmHelp.h"
#include "TfrmLogs.h"
#include "TfrmMain.h"
#include "TfrmSettings.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "support/TFakeDesktopWindows.h"
#include "sources/TIBClass.h"
#include "sources/WindowSearches.h"
#include "store/TQVDatabase.h"
#include "support/EventLoop.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace fs = std::filesystem;

namespace qvtest {

// A chart window as the main window recognises it (by its class name).
class TfrmContainer : public qv::TDAV_BaseForm {
  Q_OBJECT
 public:
  // The topLevel flag is stored in KeepFormStyle before FormCreate runs. The window list test
  // builds windows without it and finds each inside a QMdiSubWindow; the rearrange and settings
  // tests build them with it.
  explicit TfrmContainer(const QString& caption, bool topLevel = false) {
    KeepFormStyle = topLevel;
    setWindowTitle(caption);
    FormCreate();
  }
};

// A window of the program that is no chart window.
class TfrmAltro : public qv::TDAV_BaseForm {
  Q_OBJECT
 public:
  TfrmAltro() {
    setWindowTitle("Altro");
    FormCreate();
  }
};

// Throws from its event handler, as a faulty handler would.
class Thrower : public QObject {
  Q_OBJECT
 public:
  // Only QEvent::User throws. Every other event goes on to QObject::event, so the object is
  // created and destroyed normally and only the posted user event makes the handler fail.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("prova di errore");
    return QObject::event(e);
  }
};

}  // namespace qvtest

namespace {

using qvtest::WaitFor;

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // There is one application per process: the first test creates it and later tests reuse it.
    // argc and argv are static because QCoreApplication keeps referring to them for its whole
    // lifetime.
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "main_window_test";
      static char* argv[] = {name, nullptr};
      // The offscreen platform is set only when the environment names none, so a run can still
      // choose its own platform.
      if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
      new qv::TApplication(argc, argv);  // the program's own, with its exception handler
    }
    dir_.SetDefaults();
    // Profile operations are recorded in profiles_ and opened documents in opened_, so tests
    // compare calls and URLs instead of touching the desktop. The opener always reports success.
    qv::SetProfileOperations(&profiles_);
    qv::SetDocumentOpener([this](const QUrl& url) {
      opened_.push_back(url);
      return true;
    });
    // The command-line logout is off unless a test turns it on, so its timer cannot close a window
    // in the middle of another test.
    qv::CmdLogoutEnabled = false;
  }
  void TearDown() override {
    // The window is destroyed first and the deferred deletions are flushed after it, so widgets
    // scheduled with deleteLater are gone before the next test builds its own.
    main_.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The main window shown, without its profile chooser, reporting to status_.
  qv::TfrmMain& ShowMain() {
    // frmMain is pointed at the test's window because the program reaches the main window through
    // that global.
    main_ = std::make_unique<qv::TfrmMain>();
    qv::frmMain = main_.get();
    main_->show();
    // Stopping tmrShowProfile keeps the profile chooser from opening over the window.
    main_->Services()->tmrShowProfile().stop();
    qv::SetReportSink(&status_);
    return *main_;
  }
  QAction* Item(const char* name) const { return main_->findChild<QAction*>(name); }
  // Closed needs both conditions: ClosingDown is set and the window is hidden.
  bool MainClosed() const { return qv::ClosingDown && !main_->isVisible(); }
  std::string Trace() const { return qvtest::ReadFile(qv::TraceFilePath()); }

  qvtest::TempAppPath dir_;
  qvtest::RecordedProfiles profiles_;
  qvtest::StatusLog status_;
  std::vector<QUrl> opened_;
  std::unique_ptr<qv::TfrmMain> main_;
};

// One answer to the close question: the button clicked, whether the window must then close, and
// the calls expected on the recorded profile operations.
struct CloseCase {
  QMessageBox::StandardButton answer;
  bool closes;
  std::vector<std::string> calls;
};

// Cancel keeps the window open with ClosingDown off. No closes without saving. Yes closes and
// calls SaveProfile once. Each round builds a fresh main window and logs form.
TEST_F(MainWindow, TheCloseQuestionsThreeAnswers) {
  const CloseCase cases[] = {
      {QMessageBox::Cancel, false, {}},
      {QMessageBox::No, true, {}},
      {QMessageBox::Yes, true, {"SaveProfile"}},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.answer);
    dir_.SetDefaults();  // ClosingDown off again
    profiles_.calls.clear();
    qv::TfrmLogs logs;
    qv::frmLogs = &logs;
    qv::TfrmMain& main = ShowMain();
    main.close();
    // close() does not close at once: it opens the question and the window stays visible until a
    // button is clicked.
    ASSERT_NE(main.CloseQuestion(), nullptr);
    EXPECT_EQ(main.CloseQuestion()->text(), "Vuoi salvare il profilo?");
    EXPECT_TRUE(main.isVisible());
    main.CloseQuestion()->button(c.answer)->click();
    if (c.closes) {
      // After No or Yes the close finishes through the event loop, so the test waits up to three
      // seconds. Closing also shows the logs form and writes the shutdown line to both the trace
      // and the status log.
      ASSERT_TRUE(WaitFor([&] { return MainClosed(); }, 3000));
      EXPECT_TRUE(logs.isVisible());
      EXPECT_NE(Trace().find("Termine applicazione"), std::string::npos);
      EXPECT_NE(status_.lines.back().second.find("******* CHIUSURA APPLICAZIONE IN CORSO *******"), std::string::npos);
      // Flushing deferred deletions removes the answered question box, so the second close below
      // finds none.
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      main.close();  // a second close asks nothing more
      EXPECT_EQ(main.CloseQuestion(), nullptr);
    } else {
      // Cancel is checked only after events have been pumped for 50 ms, so a close queued by the
      // click would have had its chance to run.
      qvtest::Pump(std::chrono::milliseconds(50));
      EXPECT_TRUE(main.isVisible());
      EXPECT_FALSE(qv::ClosingDown);
    }
    EXPECT_EQ(profiles_.calls, c.calls);
    main_.reset();
    qv::frmLogs = nullptr;
  }
}

// Clock is replaced by a lambda returning now_, and At sets now_ to a time of day on a fixed day.
// The timers therefore see only the times the test sets.
class Logout : public MainWindow {
 protected:
  qv::TMainTimers& Timers() { return *main_->Timers(); }
  void At(int hour, int minute) { now_ = qv::EncodeDateTime(2024, 5, 6, hour, minute, 0, 0); }
  void UseFakeClock() {
    Timers().Clock = [this] { return now_; };
  }
  double now_ = 0;
};

// The logout time is 17:30. Arming at 18:00 leaves the timer off because that time has passed;
// arming at 17:00 starts it. The check runs every 60000 ms, one minute. At 17:29 nothing happens;
// at 17:31 the timer stops and the window closes, saving the profile without the question and
// setting CloseWithoutAsking.
TEST_F(Logout, CommandLineLogoutClosesSavingWithoutAsking) {
  qv::CmdLogoutEnabled = true;
  qv::CmdLogoutTime = qv::EncodeTime(17, 30, 0, 0);
  ShowMain();
  UseFakeClock();
  EXPECT_EQ(Timers().TmrLogout().interval(), 60000);
  // The timer is stopped so that only the explicit ArmCommandLineLogout and TmrLogoutTimer calls
  // below drive it.
  Timers().TmrLogout().stop();
  At(18, 0);
  Timers().ArmCommandLineLogout();
  EXPECT_FALSE(Timers().TmrLogout().isActive());
  At(17, 0);
  Timers().ArmCommandLineLogout();
  EXPECT_TRUE(Timers().TmrLogout().isActive());
  At(17, 29);
  Timers().TmrLogoutTimer();
  EXPECT_TRUE(main_->isVisible());
  At(17, 31);
  Timers().TmrLogoutTimer();
  EXPECT_FALSE(Timers().TmrLogout().isActive());
  ASSERT_TRUE(WaitFor([&] { return MainClosed(); }, 3000));
  EXPECT_EQ(main_->CloseQuestion(), nullptr);
  EXPECT_EQ(profiles_.calls, std::vector<std::string>{"SaveProfile"});
  EXPECT_TRUE(qv::CloseWithoutAsking);
}

// The profile logout arms only when LogoutEnable is set and the time is still ahead. At 18:00 it
// stays off, and a disabled profile at 17:00 stays off; an enabled one arms. Firing at exactly
// 17:30 leaves the window open, and 17:31 closes it and saves like the command-line logout.
TEST_F(Logout, ProfileLogoutClosesSavingWithoutAsking) {
  ShowMain();
  UseFakeClock();
  qv::CurProfile.LogoutEnable = true;
  qv::CurProfile.LogoutTime = 45000 + qv::EncodeTime(17, 30, 0, 0);  // only the time of day counts
  At(18, 0);
  Timers().ArmProfileLogout();
  EXPECT_FALSE(Timers().TimerLogout().isActive());
  qv::CurProfile.LogoutEnable = false;
  At(17, 0);
  Timers().ArmProfileLogout();
  EXPECT_FALSE(Timers().TimerLogout().isActive());
  qv::CurProfile.LogoutEnable = true;
  Timers().ArmProfileLogout();
  EXPECT_TRUE(Timers().TimerLogout().isActive());
  At(17, 30);
  // timeout is a private signal, so emitting it from outside takes its QPrivateSignal argument as
  // {}.
  emit Timers().TimerLogout().timeout({});
  EXPECT_TRUE(main_->isVisible());
  At(17, 31);
  emit Timers().TimerLogout().timeout({});
  ASSERT_TRUE(WaitFor([&] { return MainClosed(); }, 3000));
  EXPECT_EQ(main_->CloseQuestion(), nullptr);
  EXPECT_EQ(profiles_.calls, std::vector<std::string>{"SaveProfile"});
}

// The fake clock returns 9:05:07 and the panel shows "09:05:07", each field padded to two digits.
// The clock ticks every 1000 ms, while the database check runs every 30 * 60 * 1000 = 1,800,000
// ms, half an hour.
TEST_F(MainWindow, TheClockShowsTheTimeOfDay) {
  ShowMain();
  main_->Timers()->Clock = [] { return qv::EncodeDateTime(2024, 5, 6, 9, 5, 7, 0); };
  EXPECT_TRUE(main_->Timers()->tmrOrario().isActive());
  EXPECT_EQ(main_->Timers()->tmrOrario().interval(), 1000);
  main_->Timers()->tmrOrarioTimer();
  EXPECT_EQ(main_->StatusPanel(qv::TfrmMain::ClockPanelIndex)->text(), "09:05:07");
  EXPECT_EQ(main_->Timers()->TmrCheckDB().interval(), 30 * 60 * 1000);
}

// Bytes in the table file, and the text, tooltip and background colour the panel must then show.
struct FillCase {
  std::int64_t bytes;
  const char* text;
  std::uint32_t color;
  const char* hint;
};

// The percentages follow a full mark of 2,000,000,000 bytes: 500,000,000 gives 25% and
// 1,540,000,000 gives 77%. The colour changes between 25% and 26%, again by 55% and again by 77%.
// Only the 77% case adds the line asking to lighten the archives. A zero-size file gives 0% with
// the first colour.
TEST_F(MainWindow, DatabaseFillFromTheTableFile) {
  const FillCase cases[] = {
      {500000000, "DB: 25%", 0x00FF00, "Gli archivi di MySQL sono pieni al : DB: 25%"},
      {520000000, "DB: 26%", 0x00FFFF, "Gli archivi di MySQL sono pieni al : DB: 26%"},
      {1100000000, "DB: 55%", 0x0080FF, "Gli archivi di MySQL sono pieni al : DB: 55%"},
      {1540000000, "DB: 77%", 0x0000FF, "Gli archivi di MySQL sono pieni al : DB: 77%\nProvvedi ad allegerirli"},
      {2100000000, "DB: 105%", 0x0000FF, "Gli archivi di MySQL sono pieni al : DB: 105%"},  // colour kept
      {0, "DB: 0%", 0x00FF00, "Gli archivi di MySQL sono pieni al : DB: 0%"},
  };
  ShowMain();
  const fs::path folder = dir_.Root() / "mysql";
  fs::create_directories(folder);
  qv::CurProfile.PathDBMySQL = folder.string();
  QLabel* panel = main_->StatusPanel(qv::TfrmMain::DatabasePanelIndex);
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.text);
    { std::ofstream(folder / "realtime.MYD"); }
    fs::resize_file(folder / "realtime.MYD", static_cast<std::uintmax_t>(c.bytes));  // sparse: no disk used
    main_->CheckDBSize();
    EXPECT_EQ(panel->text().toStdString(), c.text);
    EXPECT_EQ(panel->toolTip().toStdString(), c.hint);
    EXPECT_EQ(qv::RefFromColor(panel->palette().color(QPalette::Window)), c.color);
  }
}

TEST_F(MainWindow, DatabaseFillFromTheServer) {
  ShowMain();
  QLabel* panel = main_->StatusPanel(qv::TfrmMain::DatabasePanelIndex);
  qv::CurProfile.PathDBMySQL = (dir_.Root() / "nessuna").string();
  main_->CheckDBSize();  // no file, no store: the panel keeps its text
  EXPECT_EQ(panel->text(), "");
  // The rest needs a reachable test database; without one the test ends here, after the check with
  // no file.
  QV_SKIP_WITHOUT_TEST_DB();
  qvtest::TestDatabase db;
  db.Execute("INSERT INTO REALTIME (CodIB, Data, Prezzo, Volume, Tipo) VALUES ('FDAX', 45000.5, 18000, 10, 2)");
  qv::TQVDatabase store;
  store.UseConnectionSettings(db.Settings());
  ASSERT_TRUE(store.Connect());
  qv::Store = &store;
  // TableDataLength gives the size the server reports for a table, and no value for a table that
  // does not exist, as the last check shows.
  const auto length = store.TableDataLength("REALTIME");
  ASSERT_TRUE(length.has_value());
  EXPECT_GT(*length, 0);
  // With no table file, CheckDBSize uses qv::Store. The single row inserted rounds to 0%, which
  // shows with the first colour.
  main_->CheckDBSize();
  EXPECT_EQ(panel->text(), "DB: 0%");
  EXPECT_EQ(qv::RefFromColor(panel->palette().color(QPalette::Window)), 0x00FF00u);
  EXPECT_FALSE(store.TableDataLength("NESSUNA").has_value());
  // Store is cleared before the local store is destroyed, so no later code reaches an object that
  // is gone.
  qv::Store = nullptr;
}

TEST_F(MainWindow, WindowListFollowsTheChartWindows) {
  ShowMain();
  QMenu* windows = main_->findChild<QMenu*>("mnuFinestre");
  // The texts of the entries after the menu's FixedItems fixed ones, which are the listed windows.
  auto listed = [&] {
    std::vector<std::string> names;
    const QList<QAction*> items = windows->actions();
    for (qsizetype i = qv::TWindowList::FixedItems; i < items.size(); ++i) names.push_back(items[i]->text().toStdString());
    return names;
  };
  ASSERT_GE(windows->actions().size(), qv::TWindowList::FixedItems);
  EXPECT_EQ(windows->actions().at(qv::TWindowList::FixedItems - 1)->text(), "SDI - Rearrange");
  EXPECT_TRUE(listed().empty());

  // Two chart windows and one other window all open in the main area, but only the TfrmContainer
  // ones are listed, numbered in order from 1.
  auto* first = new qvtest::TfrmContainer("FDAX Lineare");
  first->show();
  auto* other = new qvtest::TfrmAltro;
  other->show();
  auto* second = new qvtest::TfrmContainer("FESX Barre");
  second->show();
  // Windows coming forward in the main area update the list by themselves.
  main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
  // The list refreshes on activation through the event loop, so the test waits for it.
  ASSERT_TRUE(WaitFor([&] { return listed().size() == 2; }, 2000));
  EXPECT_EQ(listed(), (std::vector<std::string>{"1 FDAX Lineare", "2 FESX Barre"}));
  ASSERT_EQ(main_->MdiArea()->subWindowList().size(), 3);
  // A window its chart names later (a server product found once the chart loads) is
  // listed by the name it shows.
  second->setWindowTitle("FESXZ6 Barre");
  // A title change reaches the list at once, without waiting.
  EXPECT_EQ(listed(), (std::vector<std::string>{"1 FDAX Lineare", "2 FESXZ6 Barre"}));
  second->setWindowTitle("FESX Barre");

  // Choosing an item brings its window to the front.
  main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(second->parentWidget()));
  // second was made active just before, so the first entry must move activation to first rather
  // than leave it where it was.
  windows->actions().at(qv::TWindowList::FixedItems)->trigger();
  EXPECT_EQ(main_->MdiArea()->activeSubWindow()->widget(), first);
  EXPECT_EQ(listed().size(), 2u);

  // A closing window marks itself and leaves the list before it goes.
  first->Tag = qv::TWindowList::ClosingTag;
  // A window tagged ClosingTag is left out at the next UpdateMenuWindows, and the remaining window
  // is renumbered from 1.
  main_->UpdateMenuWindows();
  EXPECT_EQ(listed(), std::vector<std::string>{"1 FESX Barre"});
  delete first;
  delete second;
  // Once both chart windows are deleted and deferred deletions are flushed, the list is empty; the
  // other window is deleted last.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  main_->UpdateMenuWindows();
  EXPECT_TRUE(listed().empty());
  delete other;
}

// The main window's frame bottom sets the cascade's top. The first window goes to x 10, 30 pixels
// below it; the next goes 30 pixels right and down, at (40, top + 30). Which of a and b comes
// first is not fixed, so either order passes.
TEST_F(MainWindow, RearrangeCascadesTheOtherWindowsBelowTheMainOne) {
  ShowMain();
  main_->move(100, 50);
  main_->resize(600, 80);
  qvtest::TfrmContainer a("A", true), b("B", true);
  a.show();
  b.show();
  main_->findChild<QAction*>("mnuNew")->trigger();
  const int top = main_->frameGeometry().bottom() + 1 + 30;
  const std::vector<QPoint> placed = {a.pos(), b.pos()};
  EXPECT_TRUE((placed == std::vector<QPoint>{{10, top}, {40, top + 30}}) ||
              (placed == std::vector<QPoint>{{40, top + 30}, {10, top}}));
}

TEST_F(MainWindow, ProfilePlacementOfTheMainWindow) {
  ShowMain();
  main_->resize(600, 400);
  qv::CurProfile = qv::TProfileRec{};  // no profile chosen: no 0x0 window
  // With no profile chosen, ApplyProfileWindowState leaves the current size alone.
  main_->ApplyProfileWindowState();
  EXPECT_EQ(main_->size(), QSize(600, 400));
  qv::CurProfile.MainLeft = 20;
  qv::CurProfile.MainTop = 30;
  qv::CurProfile.MainWidth = 500;
  qv::CurProfile.MainHeight = 300;
  main_->ApplyProfileWindowState();
  EXPECT_EQ(main_->pos(), QPoint(20, 30));
  EXPECT_EQ(main_->size(), QSize(500, 300));
  // Larger than the screen (the default is 768 x 1024): the whole window stays on it.
  qv::CurProfile.MainWidth = 768;
  qv::CurProfile.MainHeight = 1024;
  // The frame must fit inside the available screen, and the width becomes the smaller of 768 and
  // the screen's width.
  main_->ApplyProfileWindowState();
  const QRect screen = main_->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(main_->frameGeometry())) << main_->frameGeometry().height();
  EXPECT_EQ(main_->width(), std::min(768, screen.width()));
}

// A placement larger than the screen is brought into view and said in the trace; a window
// the profile maximises takes the screen whatever size it returns to: nothing is said.
TEST_F(MainWindow, OnlyAPlacementMovedIntoViewIsTraced) {
  // Each case starts from a normal window with the profile name "Prova" placed at the origin.
  // State 2 is maximised and 0 is normal, as the isMaximized check shows. Only the normal window
  // 24 pixels taller than the screen writes MovedWindowsText. Only trace text written after
  // "before" is searched, so earlier rounds do not count.
  ShowMain();
  const QSize area = main_->screen()->availableGeometry().size();
  const struct {
    const char* name;
    std::uint8_t state;
    QSize size;
    bool traced;
  } cases[] = {
      {"maximised, the default placement taller than the screen", 2, QSize(768, area.height() + 24), false},
      {"maximised, a placement that fits", 2, QSize(500, 300), false},
      {"normal, taller than the screen", 0, QSize(768, area.height() + 24), true},
      {"normal, a placement that fits", 0, QSize(500, 300), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // showNormal undoes the previous round's maximising, so every case starts from the same state.
    main_->showNormal();
    qv::CurProfile.Nome = "Prova";
    qv::CurProfile.MainWindowState = c.state;
    qv::CurProfile.MainLeft = 0;
    qv::CurProfile.MainTop = 0;
    qv::CurProfile.MainWidth = c.size.width();
    qv::CurProfile.MainHeight = c.size.height();
    const std::size_t before = Trace().size();
    main_->ApplyProfileWindowState();
    EXPECT_EQ(Trace().find(qv::MovedWindowsText, before) != std::string::npos, c.traced) << Trace().substr(before);
    EXPECT_EQ(main_->isMaximized(), c.state == 2);
  }
  qv::CurProfile = qv::TProfileRec{};
}

TEST_F(MainWindow, HelpMenuCommands) {
  qv::TfrmLogs logs;
  qv::frmLogs = &logs;
  qv::TfrmHelp help;
  qv::frmHelp = &help;
  ShowMain();
  qv::CurProfile.BaseUrl = "http://www.esempio.it/";

  EXPECT_TRUE(qv::SoundsEnabled);
  // mnuSuoni flips SoundsEnabled each time it is triggered.
  Item("mnuSuoni")->trigger();
  EXPECT_FALSE(qv::SoundsEnabled);
  Item("mnuSuoni")->trigger();
  EXPECT_TRUE(qv::SoundsEnabled);

  Item("mnuLog")->trigger();
  EXPECT_TRUE(logs.isVisible());
  logs.close();  // its close button hides it; the next line still reaches it
  EXPECT_FALSE(logs.isVisible());
  // Reports now go to the main window's own targets, so a line added after the logs form was
  // closed still lands in its text.
  qv::SetReportSink(main_->ReportTargets());
  qv::AddRich(1, "riga dopo la chiusura");
  EXPECT_TRUE(logs.RichEdit()->toPlainText().contains("riga dopo la chiusura"));
  // mnuLog toggles the form: it shows it when hidden and hides it when visible.
  Item("mnuLog")->trigger();
  EXPECT_TRUE(logs.isVisible());
  Item("mnuLog")->trigger();
  EXPECT_FALSE(logs.isVisible());

  help.show();
  // help is already shown. The first trigger checks the item and keeps it shown; the second hides
  // it.
  Item("mnuHelp0")->trigger();
  EXPECT_TRUE(Item("mnuHelp0")->isChecked());
  EXPECT_TRUE(help.isVisible());
  Item("mnuHelp0")->trigger();
  EXPECT_FALSE(help.isVisible());

  // The manual opens through the document opener, at a path under the profile's BaseUrl.
  Item("mnuManualeQorv")->trigger();
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], QUrl("http://www.esempio.it/daily_pdf/Manuale_Qorv_Lite.pdf"));

  // Every command of the menu bar has its window now.
  for (const char* built : {"mnuNuovoGrafico", "mnuSettings", "mnuSaveAllCharts", "mnu_Grafici",
                            "mnuAcc30PercentiliStorico", "mnuanaCliMax", "mnuAccTendenziale"})
    EXPECT_TRUE(Item(built)->isEnabled()) << built;
  // Submenus are checked through their menuAction, which carries their enabled state.
  for (const char* built : {"mnuNewAccelerazioni", "mnuAccelerazioni"})
    EXPECT_TRUE(main_->findChild<QMenu*>(built)->menuAction()->isEnabled()) << built;
  // The profile-change menu exists but is hidden, and the real-time charts menu is titled "Grafici
  // RT".
  EXPECT_FALSE(main_->findChild<QMenu*>("mnuChangeProfile")->menuAction()->isVisible());
  EXPECT_EQ(main_->findChild<QMenu*>("mnuGrafici")->title(), "Grafici RT");
}

TEST_F(MainWindow, AboutBoxShowsTheBuildsVersion) {
  ShowMain();
  qv::CurProfile.BaseUrl = "http://www.esempio.it/";
  Item("mnuAbout")->trigger();
  ASSERT_NE(qv::frmAbout, nullptr);
  EXPECT_EQ(qv::frmAbout->windowTitle(), "Informazioni ....");
  EXPECT_EQ(qv::frmAbout->lblVersione()->text(), "1.0.0.0");
  EXPECT_TRUE(qv::frmAbout->Label1()->isVisible());
  QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(qv::frmAbout->Label1(), &click);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], QUrl("http://www.esempio.it/index.htm"));
  qv::frmAbout->findChild<QPushButton*>("cmdClose")->click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(qv::frmAbout, nullptr);

  qv::HideBrand = true;
  Item("mnuAbout")->trigger();
  EXPECT_FALSE(qv::frmAbout->Label1()->isVisible());
  qv::HideBrand = false;
}

TEST_F(MainWindow, ShowHelpLoadsTheTextOfItsId) {
  // The help text comes from HelpDir plus the id plus ".txt", and a double click opens the
  // document given with it. A relative path opens as a local file under AppPath, and a full URL
  // opens as it stands. An id with no file empties the memo, and a double click then opens
  // nothing.
  qvtest::TempAppPath::WriteFile(qv::HelpDir + "12.txt", "Aiuto numero dodici\nseconda riga\n");
  qv::TfrmHelp help;
  help.show();
  auto doubleClick = [&] {
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    // The event goes to the viewport because that widget receives a QPlainTextEdit's mouse events.
    QApplication::sendEvent(help.memoHelp()->viewport(), &dbl);
  };
  help.ShowHelp(12, "manuali/guida.pdf");
  EXPECT_EQ(help.memoHelp()->toPlainText(), "Aiuto numero dodici\nseconda riga\n");
  doubleClick();
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], QUrl::fromLocalFile(QString::fromStdString(qv::AppPath + "manuali/guida.pdf")));

  help.ShowHelp(12, "https://www.esempio.it/aiuto.htm");
  doubleClick();
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[1], QUrl("https://www.esempio.it/aiuto.htm"));

  help.ShowHelp(13, "");  // no such file, no document
  EXPECT_EQ(help.memoHelp()->toPlainText(), "");
  doubleClick();
  EXPECT_EQ(opened_.size(), 2u);
}

// Port 1 of the local host has nothing listening, so every attempt fails. The first counted
// attempt sets the count to 1 and a ClientID from 0 to 999. Forty more stop the count at
// CheckReconnectMaxTries. Neither a call with false nor a later one with true moves it.
TEST_F(MainWindow, AWorkstationConnectIsRetried35TimesInTheProgramsLife) {
  qv::SetDesktopWindows(std::make_shared<qv::TFakeDesktopWindows>());
  ShowMain();
  qv::CurProfile.IB_Ip = "127.0.0.1";
  qv::CurProfile.IB_Port = 1;  // nothing listens there
  qv::TIBClass ib;
  qv::IBSource = &ib;
  qv::TAppServices& services = *main_->Services();
  services.ConnectIBWithRetry(true);
  EXPECT_EQ(services.IBRetryCount(), 1);
  EXPECT_GE(ib.Socket().ClientID, 0);
  EXPECT_LT(ib.Socket().ClientID, 1000);
  for (int i = 0; i < 40; ++i) services.ConnectIBWithRetry(true);
  EXPECT_EQ(services.IBRetryCount(), qv::TAppServices::CheckReconnectMaxTries);
  services.ConnectIBWithRetry(false);
  services.ConnectIBWithRetry(true);  // still tried, but never counted again
  EXPECT_EQ(services.IBRetryCount(), qv::TAppServices::CheckReconnectMaxTries);
  services.ConnectIBWithRetry(false);
}

// The event posted to Thrower throws inside the event loop. TApplication's handler reports it at
// level 0 with the sender's class name and the error text, both to status_ and to the trace.
TEST_F(MainWindow, AnExceptionInAHandlerReachesTheGlobalHandler) {
  qv::SetReportSink(&status_);
  qvtest::Thrower thrower;
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
  ASSERT_TRUE(WaitFor([&] { return !status_.messages.empty(); }, 2000));
  const std::string text = "Global Handler -- Sender Class Name : Thrower - Errore : prova di errore";
  EXPECT_EQ(status_.messages.back(), std::make_pair(0, text));
  EXPECT_NE(Trace().find(text), std::string::npos);
}

// Each round opens the modal settings dialog from the menu, sets LogoutEnable, and closes the
// dialog. The profile logout timer then runs exactly when LogoutEnable was true. The on, off, on
// order shows both changes. A chart window's own mnuSettings behaves the same.
TEST_F(MainWindow, SettingsOpensTheDialogAndTheLogoutTimerFollowsItOnClose) {
  qv::TfrmMain& main = ShowMain();
  auto openDialog = []() -> qv::TfrmSettings* {
    // The dialog is looked up among the visible top-level widgets, since triggering the menu item
    // hands back no pointer to it.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<qv::TfrmSettings*>(w); d && d->isVisible()) return d;
    return nullptr;
  };
  for (bool on : {true, false, true}) {
    Item("mnuSettings")->trigger();
    qv::TfrmSettings* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isModal());
    qv::CurProfile.LogoutEnable = on;
    dialog->close();
    EXPECT_EQ(main.Timers()->TimerLogout().isActive(), on);
    // Flushing deferred deletions removes the closed dialog before the next round opens a new one.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The same item of a chart window.
  qvtest::TfrmContainer chart("Grafico", true);
  qv::CurProfile.LogoutEnable = false;
  chart.findChild<QAction*>("mnuSettings")->trigger();
  qv::TfrmSettings* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->close();
  EXPECT_FALSE(main.Timers()->TimerLogout().isActive());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

#include "MainWindowTest.moc"
