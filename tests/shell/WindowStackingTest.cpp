// Stacking, activation, maximising and layouts as the desktop sees them: real windows on
// the tests' X display under its window manager (the offscreen platform has no window
// manager to hand the activation back after a dialog, nor frames around the windows).

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "AxisChecks.h"
#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "DialogPlacement.h"
#include "FrameServices.h"
#include "ProfileKeys.h"
#include "ProfileLayout.h"
#include "ProfileOperations.h"
#include "RecordingFrame.h"
#include "ServerListFiles.h"
#include "ShellTestKit.h"
#include "TAppServices.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TfraGFiltri1Minuto.h"
#include "TfraGQorv.h"
#include "TfrmContainer.h"
#include "TfrmMain.h"
#include "TfrmSelectGraph.h"
#include "TfrmSelectGraphServer.h"
#include "TChartServices.h"
#include "TQtSoundPlayer.h"
#include "TraceFailureBox.h"
#include "tradestep/TradeStep.h"
#include "tradestep/TradeStepMemory.h"
#include "WavFixtures.h"
#include "TfraGDailyPercSinottico.h"
#include "TfraGDailySpread.h"
#include "TfrmAbout.h"
#include "TfrmAlerts.h"
#include "TfrmCliMax.h"
#include "TfrmListDailySpread.h"
#include "TfrmListPercSinottico.h"
#include "TfrmLogs.h"
#include "TfrmMedieMobili.h"
#include "TfrmSettings.h"
#include "TfrmSpecialSettings.h"
#include "LayoutReport.h"
#include "TfrmShowData.h"
#include "TfrmTelecomando.h"
#include "X11Click.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "peers/http/HttpTestServer.h"
#include "store/ReplayTimer.h"
#include "store/TReplay.h"
#include "support/EventLoop.h"
#include "util/Trace.h"
#include "support/GuiApp.h"
#include "support/PaintedPixels.h"
#include "support/RequireServers.h"
#include "support/TimeBudget.h"
#include "util/Ini.h"

namespace qv {
namespace {

std::string Where(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height());
}

QString Display() { return qEnvironmentVariable("QV_TEST_X_DISPLAY"); }

// Before the first application object (the tests' main may make one): this program's
// windows are real ones on the tests' X display.
const bool OnTheXDisplay = [] {
  if (Display().isEmpty()) return false;
  qputenv("QT_QPA_PLATFORM", "xcb");
  qputenv("DISPLAY", Display().toLocal8Bit());
  return true;
}();

// What xprop prints on the test display for these arguments; empty when it fails.
QString Xprop(QStringList args) {
  QProcess p;
  p.start("xprop", QStringList{"-display", Display()} + args);
  if (!p.waitForFinished(static_cast<int>(qvtest::Budget(std::chrono::milliseconds(5000)).count()))) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

// One property of the root window as xprop prints it; empty when xprop fails.
QString RootProperty(const char* name) { return Xprop({"-root", name}); }

// The desktop's _NET_WM_STATE of one window as xprop prints it; empty when xprop fails.
QString WindowStateProperty(WId id) { return Xprop({"-id", QString::number(id), "_NET_WM_STATE"}); }

// The X window named by a WINDOW property ("... window id # 0x1a00007"), 0 when none.
WId WindowProperty(const char* name) {
  const QString out = RootProperty(name);
  const qsizetype at = out.indexOf("# 0x");
  if (at < 0) return 0;
  bool ok = false;
  const WId id = out.mid(at + 2).section(',', 0, 0).trimmed().toULongLong(&ok, 16);
  return ok ? id : 0;
}

// The desktop's stacking order of its managed windows, bottom first.
std::vector<WId> StackingOrder() {
  std::vector<WId> ids;
  const QString out = RootProperty("_NET_CLIENT_LIST_STACKING");
  const qsizetype at = out.indexOf('#');
  if (at < 0) return ids;
  for (const QString& id : out.mid(at + 1).split(',', Qt::SkipEmptyParts)) {
    bool ok = false;
    const WId w = id.trimmed().toULongLong(&ok, 16);
    if (ok) ids.push_back(w);
  }
  return ids;
}

// The text of a window's name property (_NET_WM_NAME, WM_NAME) as the desktop reads it;
// "-" when xprop fails or the window lacks the property.
QString WindowName(WId id, const char* name) {
  const QString out = Xprop({"-id", QString::number(id), name});
  const qsizetype at = out.indexOf(" = ");
  if (at < 0) return "-";
  QString text = out.mid(at + 3).trimmed();
  if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"')) text = text.mid(1, text.size() - 2);
  return text;
}

// The desktop stacks window a over window b.
bool StackedOver(WId a, WId b) {
  const std::vector<WId> order = StackingOrder();
  const auto ia = std::find(order.begin(), order.end(), a), ib = std::find(order.begin(), order.end(), b);
  return ia != order.end() && ib != order.end() && ia > ib;
}

class WindowStacking : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Display().isEmpty()) QV_SKIP_OR_FAIL("QV_TEST_X_DISPLAY not set");
    if (WindowProperty("_NET_SUPPORTING_WM_CHECK") == 0)
      QV_SKIP_OR_FAIL("no window manager on " << Display().toStdString());
    ASSERT_TRUE(OnTheXDisplay);
    qvtest::GuiApp();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    dir_.SetDefaults();
    CurProfile = TProfileRec{};
    CurProfile.Nome = "Prova";
    CurProfile.ProfileDir = ProfilesDir + "Prova";
    CurProfile.DelayDB = 5000;
    CurProfile.BaseUrl = http_.Url("/");
    qvtest::TempAppPath::WriteFile(CliProfilesIni, "[Profiles]\r\nProva=1\r\n[Prova]\r\nDelayDB=5000\r\nFormStyle=MDI\r\n");
    qvtest::HttpRoute list;
    list.body = "==FUTURES==\r\nFDAX\r\n";
    http_.Serve("/Analisi1minuto/settings/" + std::string(AnalysisListFile), list);
    SetReportSink(&status_);
    ClearSymbolMaster();
    SymbolMaster.push_back(qvtest::Instrument("FDAX", 2));
    SymbolMaster.push_back(qvtest::Instrument("FESX", 2));
    ActiveSource = TActiveSource::None;
    ResetRTItems();
    ResetOfflineItems();
  }
  void TearDown() override {
    main_.reset();
    for (QWidgetList left = QApplication::topLevelWidgets(); !left.isEmpty(); left = QApplication::topLevelWidgets())
      delete left.first();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CurProfile = TProfileRec{};
  }

  // The main window on the desktop, active, with its MDI area laid out.
  TfrmMain& ShowMain(bool maximised) {
    main_ = std::make_unique<TfrmMain>();
    main_->resize(1100, 800);
    if (maximised)
      main_->showMaximized();
    else
      main_->show();
    main_->Services()->tmrShowProfile().stop();  // no profile chooser: the test plays the session
    EXPECT_TRUE(qvtest::WaitFor([&] { return Active(*main_); }));
    if (maximised) {
      EXPECT_TRUE(qvtest::WaitFor([&] { return main_->width() > 1100; }));
    }
    return *main_;
  }

  // The desktop holds this top-level window active.
  static bool Active(QWidget& top) { return WindowProperty("_NET_ACTIVE_WINDOW") == top.winId(); }

  // The room the desktop leaves the program's windows (its work area): the whole screen,
  // or `height` pixels when a panel of the desktop takes the screen's bottom (a window
  // that reserves it, as a task bar does). The tests' screen is 1280 pixels wide.
  class TWorkArea {
   public:
    explicit TWorkArea(int height) {
      const QRect screen = QGuiApplication::primaryScreen()->geometry();
      if (height >= screen.height()) return;
      panel_ = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
      panel_->setGeometry(screen.left(), screen.bottom() - 9, 10, 10);
      panel_->show();
      EXPECT_TRUE(qvtest::WaitFor([&] { return panel_->isVisible() && panel_->windowHandle()->isExposed(); }));
      const QString strut = QString("0,0,0,%1,0,0,0,0,0,0,%2,%3")
                                .arg(screen.height() - height)
                                .arg(screen.left())
                                .arg(screen.right());
      Xprop({"-id", QString::number(panel_->winId()), "-f", "_NET_WM_STRUT_PARTIAL", "32c", "-set",
             "_NET_WM_STRUT_PARTIAL", strut});
      EXPECT_TRUE(qvtest::WaitFor([&] { return Room().height() == height; })) << Where(Room());
    }
    ~TWorkArea() {
      if (!panel_) return;
      panel_.reset();
      EXPECT_TRUE(qvtest::WaitFor([&] { return Room() == QGuiApplication::primaryScreen()->geometry(); }));
    }
    static QRect Room() { return QGuiApplication::primaryScreen()->availableGeometry(); }

   private:
    std::unique_ptr<QWidget> panel_;
  };

  // A dialog on the desktop: shown, framed by the desktop and settled where it was put.
  // It is placed again once framed, and the desktop may take a moment on a loaded machine:
  // its frame is read once it has stood still for a while.
  static QRect Framed(QWidget& w) {
    EXPECT_TRUE(qvtest::WaitFor([&] { return w.isVisible() && FrameOf(w).height() > w.height(); }));
    QRect last = FrameOf(w);
    int still = 0;
    EXPECT_TRUE(qvtest::WaitFor([&] {
      qvtest::Pump(std::chrono::milliseconds(40));
      const QRect now = FrameOf(w);
      still = now == last ? still + 1 : 0;
      last = now;
      return still >= 4;
    }));
    return last;
  }

  static std::vector<TfrmContainer*> Charts() { return TfrmContainer::OpenChartWindows(); }
  static QMdiSubWindow* Frame(TfrmContainer* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }

  // A patch of one colour in the middle of the chart window: on the screen it shows only
  // while no other window covers the chart.
  static QWidget* Marker(TfrmContainer* w) {
    auto* m = new QWidget(w);
    m->setAutoFillBackground(true);
    QPalette p = m->palette();
    p.setColor(QPalette::Window, QColor(255, 0, 255));
    m->setPalette(p);
    m->setGeometry(QRect(w->rect().center() - QPoint(12, 12), QSize(24, 24)));
    m->show();
    m->raise();
    return m;
  }
  // Nearly every pixel of the widget's place on the screen is the marker's colour.
  static bool OnScreen(QWidget* marker) {
    const QRect r(marker->mapToGlobal(QPoint(0, 0)), marker->size());
    const QImage shot = marker->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    int hits = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) hits += shot.pixelColor(x, y) == QColor(255, 0, 255);
    return hits * 10 >= r.width() * r.height() * 9;
  }

  // Nearly every pixel of the widget as it paints itself shows on the screen where it stands.
  static bool SeenAsPainted(QWidget& w) {
    const QImage own = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = w.mapToGlobal(QPoint(0, 0));
    const QImage seen =
        w.screen()->grabWindow(0, at.x(), at.y(), w.width(), w.height()).toImage().convertToFormat(QImage::Format_RGB32);
    if (own.size() != seen.size()) return false;
    int same = 0;
    for (int y = 0; y < own.height(); ++y)
      for (int x = 0; x < own.width(); ++x) same += own.pixel(x, y) == seen.pixel(x, y);
    return same * 10 >= own.width() * own.height() * 9;
  }
  // Every text a box says shows whole on the screen: its label as tall as its lines need, the
  // box wholly on the screen and nothing over it.
  static void ExpectReadable(QMessageBox& box, const std::string& what) {
    SCOPED_TRACE(what);
    const auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << box.text().toStdString();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(FrameOf(box))) << Where(FrameOf(box));
    EXPECT_TRUE(qvtest::WaitFor([&] { return SeenAsPainted(box); })) << "painted whole on the screen";
  }
  // A trader's click at a point of the screen, and on the middle of a widget as it shows.
  static void ClickAt(QPoint at) { ASSERT_TRUE(ClickOnScreen(Display().toLocal8Bit().constData(), at.x(), at.y())); }
  static void ClickOn(QWidget& w) { ClickAt(w.mapToGlobal(w.rect().center())); }
  // A click on a menu of a menu bar, or on an item of a menu once the menu shows.
  static void ClickMenu(QMenuBar& bar, QAction* menu) {
    ASSERT_NE(menu, nullptr);
    Framed(*bar.window());  // where the desktop has put it
    ClickAt(bar.mapToGlobal(bar.actionGeometry(menu).center()));
  }
  static void ClickItem(QMenu& menu, const QString& text) {
    ASSERT_TRUE(qvtest::WaitFor([&] { return menu.isVisible(); })) << menu.title().toStdString();
    qvtest::Pump(std::chrono::milliseconds(50));
    QAction* item = nullptr;
    for (QAction* a : menu.actions())
      if (a->text() == text) item = a;
    ASSERT_NE(item, nullptr) << text.toStdString();
    ClickAt(menu.mapToGlobal(menu.actionGeometry(item).center()));
  }

  template <class T>
  static T* Visible() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* c = qobject_cast<T*>(w); c && c->isVisible()) return c;
    return nullptr;
  }

  // The boxes that say what failed, each with the failure that opens it and what it must
  // say: the alarm sounds that cannot play (a float, an A-law and a cut WAV file firing
  // together), the trace file that cannot be written and the trade step's memory that cannot
  // be written. Shown from its making to its end.
  class TFailureBoxes {
   public:
    struct TKind {
      const char* name;
      std::function<void()> fail;
      std::function<QMessageBox*()> box;
      std::function<bool(QMessageBox*)> told;  // the box says all of it

      // Makes it fail and waits for its box to say all of it: nullptr when none does.
      QMessageBox* Open() const {
        fail();
        QMessageBox* b = nullptr;
        return qvtest::WaitFor([&] { return (b = box()) != nullptr && told(b); }, 10000) ? b : nullptr;
      }
    };

    explicit TFailureBoxes(const std::string& folder) {
      auto* player = dynamic_cast<TQtSoundPlayer*>(InstalledEngineServices().Sound);
      EXPECT_NE(player, nullptr);
      SoundsEnabled = true;
      qvtest::TempAppPath::WriteFile(folder + "virgola.wav",
                                     qvtest::MakeWav({.tag = qvtest::WavFloat, .bits = 32, .fmtBytes = 18}, 8000));
      qvtest::TempAppPath::WriteFile(folder + "alaw.wav",
                                     qvtest::MakeWav({.tag = qvtest::WavALaw, .bits = 8, .fmtBytes = 18}, 8000));
      const std::string whole = qvtest::MakeWav(qvtest::TWavFormat{}, 30000);
      qvtest::TempAppPath::WriteFile(folder + "tronco.wav", whole.substr(0, whole.size() / 2));
      InstallTraceFailureBox();
      const std::string traceFile = TraceFilePath();
      const auto named = [](const char* name) {
        return [name]() -> QMessageBox* {
          for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible()) return qobject_cast<QMessageBox*>(w);
          return nullptr;
        };
      };
      kinds_ = {
          {"alarm sounds",
           [player, folder] {
             if (player)
               for (const char* name : {"virgola.wav", "alaw.wav", "tronco.wav"}) player->PlayAsync(folder + name);
           },
           [this] { return services_.SoundlessAlarmsBox(); },
           [](QMessageBox* b) {
             return b->text().contains("virgola.wav : ") && b->text().contains("alaw.wav : ") &&
                    b->text().contains("tronco.wav : ");
           }},
          {"trace file",
           [traceFile] {
             std::filesystem::remove(traceFile);
             std::filesystem::create_directory(traceFile);
             WriteTrace("riga persa");
             std::filesystem::remove(traceFile);
           },
           named("TraceFailureBox"),
           [](QMessageBox* b) { return b->text().startsWith("Il file di traccia non può essere scritto:"); }},
          {"trade step memory",
           [folder] {
             // A folder where the memory's file should be: no file can be renamed over it.
             std::filesystem::create_directories(folder + "QVSettings/QVTradeStep.ini/x");
             TTradeStep step;
             step.Day = 46083;
             step.DayVolume = step.Level.Source = 1000;
             SaveTradeStep("FDAX", step);
             WaitTradeStepMemory();
             ReportTradeStepMemoryFailures();  // the source's watchdog, a second later
           },
           named("StepMemoryFailureBox"),
           // Before it, that the file there cannot be read.
           [](QMessageBox* b) { return b->text().contains("La memoria degli scambi non può essere scritta"); }},
      };
    }
    ~TFailureBoxes() { RemoveTraceFailureBox(); }
    TFailureBoxes(const TFailureBoxes&) = delete;
    TFailureBoxes& operator=(const TFailureBoxes&) = delete;

    const std::vector<TKind>& Kinds() const { return kinds_; }

   private:
    TChartServices services_;
    std::vector<TKind> kinds_;
  };

  // First: the test server would make a window-less application object, whose event
  // dispatcher never reads the X display's events.
  QApplication& app_ = qvtest::GuiApp();
  qvtest::TempAppPath dir_;
  qvtest::HttpTestServer http_;
  qvtest::StatusLog status_;
  qvtest::RecordingFrames frames_;
  std::unique_ptr<TfrmMain> main_;
};

// A chart a chooser opens is in front of a maximised chart and stays the active one after
// the desktop handed the activation back to the main window.
TEST_F(WindowStacking, AChartAChooserOpensStaysInFrontOfAMaximisedChart) {
  TfrmMain& main = ShowMain(false);
  TfrmContainer* first = TfrmContainer::Open(qvtest::ChartRequest(LINEARE, 0), &main);
  first->tmrStartThread->stop();
  Frame(first)->showMaximized();
  ASSERT_TRUE(qvtest::WaitFor([&] { return OnScreen(Marker(first)); }));

  auto newChart = [&](GStyle style, const char* symbol) {
    return [&main, style, symbol] {
      main.findChild<QAction*>("mnuNuovoGrafico")->trigger();
      TfrmSelectGraph* c = nullptr;
      ASSERT_TRUE(qvtest::WaitFor([&] { return (c = Visible<TfrmSelectGraph>()) && Active(*c); }));
      c->TreeViewGStyle->setCurrentItem(c->NodeOf(style));
      if (symbol) c->lstTitolo->setCurrentItem(c->lstTitolo->findItems(symbol, Qt::MatchExactly).value(0));
      ASSERT_TRUE(c->cmdOk->isEnabled());
      c->cmdOk->click();
    };
  };
  auto serverAnalyses = [&main](std::vector<int> kinds) {
    return [&main, kinds] {
      main.mnu_GraficiClick();
      TfrmSelectGraphServer* c = nullptr;
      ASSERT_TRUE(qvtest::WaitFor([&] {
        return (c = Visible<TfrmSelectGraphServer>()) && Active(*c) && c->CheckListTitoli->count() == 2;
      }));
      c->CheckListTitoli->item(1)->setCheckState(Qt::Checked);
      for (int k : kinds) c->CheckListTipoAnalisi->item(k - 1)->setCheckState(Qt::Checked);
      ASSERT_TRUE(c->cmdOk->isEnabled());
      c->cmdOk->click();
    };
  };
  const struct {
    const char* name;
    std::function<void()> run;
    std::size_t opens;
  } commands[] = {
      {"Volume Tendenziale", newChart(VOL_TEND, "FESX"), 1},
      {"Sinottico Vol. Tend.", newChart(SIN_QORVEND, nullptr), 1},
      {"Accelerazione Tick By Tick", newChart(ACCTBT, nullptr), 1},
      {"percentiles, radar, heat maps, ten sessions", serverAnalyses({1, 3, 4, 5, 6, 7, 8, 11}), 8},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.name);
    const std::vector<TfrmContainer*> before = Charts();
    c.run();
    if (HasFatalFailure()) return;
    const std::vector<TfrmContainer*> after = Charts();
    ASSERT_EQ(after.size(), before.size() + c.opens);
    for (TfrmContainer* w : after) w->tmrStartThread->stop();
    // The newest window is the last one the command created (the list of charts has no order).
    const QList<QMdiSubWindow*> created = main.MdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(static_cast<std::size_t>(created.size()), after.size());
    auto* opened = qobject_cast<TfrmContainer*>(created.back()->widget());
    ASSERT_NE(opened, nullptr);
    QWidget* marker = Marker(opened);
    // The chooser has gone and the desktop gave the main window its activation back.
    ASSERT_TRUE(qvtest::WaitFor([&] { return Active(main); }));
    qvtest::Pump(std::chrono::milliseconds(100));
    EXPECT_EQ(main.MdiArea()->activeSubWindow(), Frame(opened));
    EXPECT_TRUE(Frame(opened)->isAncestorOf(QApplication::focusWidget()));
    // Every window the command opened stands above every chart open before, the newest on top.
    const QList<QMdiSubWindow*> stacked = main.MdiArea()->subWindowList(QMdiArea::StackingOrder);
    EXPECT_EQ(stacked.back(), Frame(opened));
    for (TfrmContainer* old : before)
      for (qsizetype n = created.size() - static_cast<qsizetype>(c.opens); n < created.size(); ++n)
        EXPECT_GT(stacked.indexOf(created[n]), stacked.indexOf(Frame(old))) << created[n]->windowTitle().toStdString();
    EXPECT_TRUE(qvtest::WaitFor([&] { return OnScreen(marker); })) << "covered on the screen";
    Frame(opened)->showMaximized();  // the next command opens over a maximised chart again
  }
}

// A layout saved with the main window maximised comes back at that size, each chart where
// it was, and stays there when the main window is maximised again.
TEST_F(WindowStacking, ALayoutSavedMaximisedComesBackWithEveryChartInPlace) {
  TfrmMain& main = ShowMain(true);
  const QSize room = main.MdiArea()->viewport()->size();
  std::map<std::string, TWindowPlacement> saved;
  for (int i = 0; i < 6; ++i) {
    TfrmContainer* w = TfrmContainer::Open(qvtest::ChartRequest(LINEARE, i % 2), &main, false);
    w->tmrStartThread->stop();
    const int width = room.width() / 3, height = room.height() / 2;
    SetWindowPlacement(*w, {i % 3 * width, i / 3 * height, width, height});
  }
  SaveProfileLayout();
  for (TfrmContainer* w : Charts()) saved[w->WindowKey] = WindowPlacement(*w);
  ASSERT_EQ(saved.size(), 6u);
  const QSize mainSize = main.size();
  IniFile ini;
  ini.Load(CliProfilesIni);
  EXPECT_EQ(ini.Get("Prova", "MainWindowState", ""), "2");
  EXPECT_EQ(ini.Get("Prova", "MainWidth", ""), std::to_string(mainSize.width()));
  EXPECT_EQ(ini.Get("Prova", "MainHeight", ""), std::to_string(mainSize.height()));

  CloseChartWindows();
  main_.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(Charts().empty());

  // The start of the next session: the main window at its default place, then the profile.
  TfrmMain& again = ShowMain(false);
  CurProfile = TProfileRec{};
  CurProfile.Nome = "Prova";
  CurProfile.ProfileDir = ProfilesDir + "Prova";
  LoadProfileKeys();
  // The main window's placement as the profile chooser reads it.
  CurProfile.MainWindowState = static_cast<std::uint8_t>(std::stoi(ini.Get("Prova", "MainWindowState", "0")));
  CurProfile.MainLeft = std::stoi(ini.Get("Prova", "MainLeft", "0"));
  CurProfile.MainTop = std::stoi(ini.Get("Prova", "MainTop", "0"));
  CurProfile.MainWidth = std::stoi(ini.Get("Prova", "MainWidth", "0"));
  CurProfile.MainHeight = std::stoi(ini.Get("Prova", "MainHeight", "0"));
  again.ApplyFormStyle();
  again.ApplyProfileWindowState();
  // Maximised again on the screen it was saved on: nothing was moved into view.
  EXPECT_EQ(qvtest::TempAppPath::ReadFile(TraceFilePath()).find(MovedWindowsText), std::string::npos);
  std::vector<std::string> keys;
  for (const auto& [key, p] : saved) keys.push_back(key);
  for (const std::string& key : keys) RestoreWindow(key)->tmrStartThread->stop();
  EXPECT_TRUE(qvtest::WaitFor([&] { return again.size() == mainSize; })) << again.width() << "x" << again.height();
  EXPECT_TRUE(again.isMaximized());
  // Maximised as the desktop sees it, not only as the window asked for.
  EXPECT_TRUE(qvtest::WaitFor([&] { return WindowStateProperty(again.winId()).contains("_NET_WM_STATE_MAXIMIZED_VERT"); }));
  auto inPlace = [&] {
    for (TfrmContainer* w : Charts()) {
      const TWindowPlacement p = WindowPlacement(*w), s = saved.at(w->WindowKey);
      if (p.Left != s.Left || p.Top != s.Top || p.Width != s.Width || p.Height != s.Height) return false;
    }
    return Charts().size() == 6;
  };
  auto text = [&] {
    std::string t;
    for (TfrmContainer* w : Charts()) {
      const TWindowPlacement p = WindowPlacement(*w), s = saved.at(w->WindowKey);
      t += std::to_string(p.Left) + "," + std::to_string(p.Top) + " " + std::to_string(p.Width) + "x" +
           std::to_string(p.Height) + " (saved " + std::to_string(s.Left) + "," + std::to_string(s.Top) + " " +
           std::to_string(s.Width) + "x" + std::to_string(s.Height) + ") ";
    }
    return t;
  };
  EXPECT_TRUE(qvtest::WaitFor(inPlace)) << text();
  again.showMaximized();
  ASSERT_TRUE(qvtest::WaitFor([&] { return again.isMaximized(); }));
  qvtest::Pump(std::chrono::milliseconds(100));
  EXPECT_TRUE(inPlace()) << text();
}

// A layout saved maximised on a larger screen (1920x1200, the charts cascaded down to the
// bottom of its chart area, one larger than that area) comes back on the tests' smaller
// screen with every chart wholly inside the chart area the desktop shows: moved up and left,
// shrunk where larger, none under the status bar.
TEST_F(WindowStacking, ALayoutFromALargerScreenComesBackWhollyInsideTheChartArea) {
  std::string info, active;
  for (int i = 0; i < 13; ++i) {
    const std::string key = std::to_string(700 + i);
    info += "[" + key + "]\r\nType=0\r\nDBCode=FDAX\r\nLeft=" + std::to_string(24 * i) + "\r\nTop=" +
            std::to_string(24 * i) + "\r\nWidth=1574\r\nHeight=830\r\n";
    active += key + "\r\n";
  }
  info += "[799]\r\nType=0\r\nDBCode=FESX\r\nLeft=100\r\nTop=50\r\nWidth=2400\r\nHeight=1500\r\n";
  active += "799\r\n";
  qvtest::TempAppPath::WriteFile(CurProfile.ProfileDir + "/" + WindowsInfoName, info);
  qvtest::TempAppPath::WriteFile(CurProfile.ProfileDir + "/" + ActiveWindowsName, active);

  // The start of a session: the main window at its default place, then the profile, saved
  // maximised at 1920x1181; the first chart opens while the desktop still maximises it.
  TfrmMain& main = ShowMain(false);
  CurProfile.MainWindowState = 2;
  CurProfile.MainWidth = 1920;
  CurProfile.MainHeight = 1181;
  main.ApplyFormStyle();
  // Framed, as the program's main window is once the trader chose the profile.
  ASSERT_TRUE(qvtest::WaitFor([&] { return FrameOf(main).height() > main.height(); }));
  main.ApplyProfileWindowState();
  // The restorer made here goes with the test.
  const std::unique_ptr<TTimerClass> restorer(ProfileRestoreTimer ? nullptr : (CreateTimerClass(), ProfileRestoreTimer));
  RestoreProfileWindows();
  TTimerClass& t = *ProfileRestoreTimer;
  while (t.NextIndex < t.Keys.size()) t.RestoreNext(&t);
  for (TfrmContainer* w : Charts()) w->tmrStartThread->stop();
  ASSERT_EQ(Charts().size(), 14u);
  ASSERT_TRUE(qvtest::WaitFor([&] { return WindowStateProperty(main.winId()).contains("_NET_WM_STATE_MAXIMIZED_VERT"); }));
  qvtest::Pump(std::chrono::milliseconds(200));

  const QRect area = main.MdiArea()->viewport()->rect();
  ASSERT_LT(area.height(), 24 * 12 + 830);  // the saved cascade is taller than this area
  for (TfrmContainer* w : Charts()) {
    SCOPED_TRACE(w->WindowKey);
    const QRect r = Frame(w)->geometry();
    EXPECT_TRUE(area.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " in "
                                  << area.width() << "x" << area.height();
  }
  for (TfrmContainer* w : Charts()) {
    if (w->WindowKey == "799") {  // the larger one shrunk to the area (as it was when restored)
      EXPECT_GE(Frame(w)->width() * 10, area.width() * 9);
      EXPECT_GE(Frame(w)->height() * 10, area.height() * 9);
    }
  }
}

// The trend chart's scale labels as they stand after its own paints: none cut, none over the
// next (the chart shows only with room for them).
void ExpectTrendLabelsApart(TfrmContainer& w) {
  auto* f = dynamic_cast<TfraGQorv*>(w.Frames.at(0));
  ASSERT_NE(f, nullptr);
  TChart& chart = *f->Chart();
  if (!chart.isVisibleTo(&w)) return;
  for (QCPAxis* axis : {chart.yAxis, chart.yAxis2}) {
    std::vector<QRect> labels = qvtest::TickLabelRects(axis);
    std::sort(labels.begin(), labels.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    for (std::size_t k = 0; k < labels.size(); ++k) {
      EXPECT_TRUE(chart.rect().contains(labels[k])) << "axis " << axis->axisType() << " label " << k << " cut";
      if (k > 0) {
        EXPECT_GT(labels[k].top(), labels[k - 1].bottom()) << "axis " << axis->axisType() << " labels " << k - 1
                                                           << " and " << k << " overlap";
      }
    }
  }
}

// "Volume Tendenziale" saved without its tool bar comes back without it, at the size saved and
// with its scale labels apart; maximised and restored it comes back to that size as it was.
TEST_F(WindowStacking, AVolumeTrendChartComesBackAsItWasSavedAndAsItWasBeforeMaximised) {
  // The real trend frame (no load: each window's start timer is stopped).
  const auto recording = OverrideFrameFactories(VOL_TEND, &FrameFactoryOf<TfraGQorv>, nullptr);
  const std::unique_ptr<const void, std::function<void(const void*)>> back(
      &recording, [&](const void*) { OverrideFrameFactories(VOL_TEND, recording.first, recording.second); });
  TfrmMain& main = ShowMain(true);
  TfrmContainer* opened = TfrmContainer::Open(qvtest::ChartRequest(VOL_TEND, 0), &main);
  opened->tmrStartThread->stop();
  EXPECT_FALSE(opened->ToolBarVisible()) << "a new trend chart opens without its tool bar";
  const QSize opening = Frame(opened)->size();
  const struct {
    const char* name;
    QSize size;
  } cases[] = {{"opening size", opening}, {"a low chart", QSize(700, 190)}, {"with its chart", QSize(700, 320)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (TfrmContainer* w : Charts()) {
      if (w->ToolBarVisible()) w->Frames.at(0)->ImgHideToolBClick(nullptr);
      SetWindowPlacement(*w, {10, 10, c.size.width(), c.size.height()});
    }
    qvtest::Pump(std::chrono::milliseconds(50));
    ASSERT_EQ(Charts().size(), 1u);
    SaveProfileLayout();
    const std::string key = Charts().front()->WindowKey;
    ASSERT_FALSE(key.empty());
    IniFile ini;
    ini.Load(ProfileWindowsInfoFile());
    EXPECT_EQ(ini.Get(key, "ToolBarVisible", ""), "0");
    EXPECT_EQ(ini.Get(key, "Height", ""), std::to_string(c.size.height()));
    CloseChartWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(Charts().empty());

    TfrmContainer* w = RestoreWindow(key);
    w->tmrStartThread->stop();
    // What the frame says before the first live trade (the wait takes the status bar's width).
    w->Frames.at(0)->StatusBar()->SetText(1, TfraGQorv::NoLiveTradeText);
    qvtest::Pump(std::chrono::milliseconds(100));
    EXPECT_FALSE(w->ToolBarVisible()) << "saved without its tool bar";
    EXPECT_EQ(Frame(w)->size(), c.size) << "restored";
    ExpectTrendLabelsApart(*w);
    // What the trader sees of the chart at this size, again after each maximise and restore.
    TChart& chart = *w->Frames.at(0)->Chart();
    const bool chartShown = chart.isVisibleTo(w);
    const int chartHeight = chart.height();
    EXPECT_EQ(chartShown, c.size.height() > opening.height()) << "a chart only with room for it";
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      Frame(w)->showMaximized();
      ASSERT_TRUE(qvtest::WaitFor([&] { return Frame(w)->isMaximized(); }));
      qvtest::Pump(std::chrono::milliseconds(100));
      ExpectTrendLabelsApart(*w);
      Frame(w)->showNormal();
      ASSERT_TRUE(qvtest::WaitFor([&] { return !Frame(w)->isMaximized(); }));
      qvtest::Pump(std::chrono::milliseconds(100));
      EXPECT_EQ(Frame(w)->size(), c.size) << "back from maximised";
      EXPECT_FALSE(w->ToolBarVisible());
      EXPECT_EQ(chart.isVisibleTo(w), chartShown) << "back from maximised";
      if (chartShown) {
        EXPECT_NEAR(chart.height(), chartHeight, 2) << "back from maximised";
      }
      ExpectTrendLabelsApart(*w);
    }
  }
}

// "Sovrapponi" cascades the charts at a size to work in: each at least two thirds of the
// area, inside it, one title bar apart, the last one on top.
TEST_F(WindowStacking, CascadeKeepsEveryChartLargeEnoughToWorkIn) {
  TfrmMain& main = ShowMain(true);
  for (int i = 0; i < 6; ++i) TfrmContainer::Open(qvtest::ChartRequest(LINEARE, i % 2), &main)->tmrStartThread->stop();
  Frame(Charts()[2])->showMaximized();
  main.findChild<QAction*>("WindowCascade1")->trigger();
  const QRect area = main.MdiArea()->viewport()->rect();
  const QList<QMdiSubWindow*> frames = main.MdiArea()->subWindowList(QMdiArea::CreationOrder);
  ASSERT_EQ(frames.size(), 6);
  for (qsizetype i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const QRect r = frames[i]->geometry();
    EXPECT_FALSE(frames[i]->isMaximized());
    EXPECT_GE(r.width() * 3, area.width() * 2);
    EXPECT_GE(r.height() * 3, area.height() * 2);
    EXPECT_TRUE(area.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    if (i > 0) {
      EXPECT_GT(r.topLeft().manhattanLength(), frames[i - 1]->geometry().topLeft().manhattanLength());
    }
  }
  auto* last = qobject_cast<TfrmContainer*>(frames.last()->widget());
  EXPECT_EQ(main.MdiArea()->activeSubWindow(), frames.last());
  QWidget* marker = Marker(last);
  EXPECT_TRUE(qvtest::WaitFor([&] { return OnScreen(marker); }));
}

// Every dialog opens where a trader can use it, wholly on the screen (frame included, inside
// the room the desktop leaves, also with a panel taking the screen's bottom): the choosers,
// the pickers, the settings, the chart dialogs, the log, the data window, the questions
// centred over the main window as the desktop frames them ("Informazioni" on the screen),
// none over the tool bar of the maximised chart.
TEST_F(WindowStacking, EveryDialogOpensWhollyOnTheScreenOverTheMainWindowAndOffTheChartsToolBar) {
  for (const int height : {1024, 800}) {
    SCOPED_TRACE("work area " + std::to_string(height) + " high");
    TWorkArea area(height);
    TfrmMain& main = ShowMain(true);
    ASSERT_TRUE(qvtest::WaitFor([&] { return TWorkArea::Room().contains(FrameOf(main)); })) << Where(FrameOf(main));
    TfrmContainer* chart = TfrmContainer::Open(qvtest::ChartRequest(LINEARE, 0), &main);
    chart->tmrStartThread->stop();
    Frame(chart)->showMaximized();
    QWidget* strip = chart->findChild<QWidget*>("PageScroller1");
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(qvtest::WaitFor([&] { return strip->isVisible() && Frame(chart)->isMaximized(); }));
    qvtest::Pump(std::chrono::milliseconds(50));
    const QRect toolBar(strip->mapToGlobal(QPoint(0, 0)), strip->size());
    TfrmLogs logs;
    frmLogs = &logs;
    // A failed step ends the test early: the global must not outlive the window it names.
    const std::unique_ptr<TfrmLogs*, void (*)(TfrmLogs**)> logsGone(&frmLogs, [](TfrmLogs** p) { *p = nullptr; });
    TDailyPercInfo pickerInfo;
    enum class Centre { MainWindow, Screen };
    const struct {
      const char* name;
      std::function<QWidget*()> open;
      Centre centre;
    } dialogs[] = {
        {"Nuovo Grafico", [&]() -> QWidget* {
           main.findChild<QAction*>("mnuNuovoGrafico")->trigger();
           return Visible<TfrmSelectGraph>();
         }, Centre::MainWindow},
        {"Grafici", [&]() -> QWidget* {
           main.mnu_GraficiClick();
           return Visible<TfrmSelectGraphServer>();
         }, Centre::MainWindow},
        {"Logs", [&]() -> QWidget* {
           main.mnuLogClick();
           return &logs;
         }, Centre::MainWindow},
        {"data window", [&]() -> QWidget* {
           DataWindow()->show();
           return DataWindow();
         }, Centre::MainWindow},
        // The comparison pickers, as a new comparison chart asks from its corner.
        {"Selezione Titoli per grafico Daily % Sinottico...", [&]() -> QWidget* {
           return TfrmListPercSinottico::Execute(pickerInfo, 0, 0, chart->Frames[0], nullptr);
         }, Centre::MainWindow},
        {"Selezione Titoli per grafico Daily Spread...", [&]() -> QWidget* {
           return TfrmListDailySpread::Execute(pickerInfo, 0, 0, chart->Frames[0], nullptr);
         }, Centre::MainWindow},
        {"Settings", [&]() -> QWidget* {
           main.findChild<QAction*>("mnuSettings")->trigger();
           return Visible<TfrmSettings>();
         }, Centre::MainWindow},
        {"Informazioni ....", [&]() -> QWidget* {
           main.mnuAboutClick();
           return Visible<TfrmAbout>();
         }, Centre::Screen},
        {"Gestione Medie Mobili", [&]() -> QWidget* { return TfrmMedieMobili::Execute(TMedieMobiliRec{}, nullptr); },
         Centre::MainWindow},
        {"Peak Monitor Settings", [&]() -> QWidget* {
           return TfrmSpecialSettings::Execute(0, TPeakMonitorSettings{}, nullptr);
         }, Centre::MainWindow},
        {"Info Block Trade", [&]() -> QWidget* { return TfrmAlerts::Execute("Blocco\nFDAX", "Info Block Trade"); },
         Centre::MainWindow},
        {"Vuoi salvare il profilo?", [&]() -> QWidget* {
           main.close();
           return main.CloseQuestion();
         }, Centre::MainWindow},
        {"Salva come ...", [&]() -> QWidget* {
           emit main.findChild<QMenu*>("mnuAdmin")->aboutToShow();
           main.findChild<QMenu*>("mnuSaveProfileAs")->actions().at(0)->trigger();
           return main.findChild<QInputDialog*>();
         }, Centre::MainWindow},
    };
    for (const auto& d : dialogs) {
      SCOPED_TRACE(d.name);
      QWidget* w = d.open();
      ASSERT_NE(w, nullptr);
      // Framed by the desktop: its frame is what the trader sees.
      const QRect seen = Framed(*w);
      const QPoint centre = d.centre == Centre::Screen ? TWorkArea::Room().center() : FrameOf(main).center();
      EXPECT_TRUE(TWorkArea::Room().contains(seen)) << Where(seen) << " in " << Where(TWorkArea::Room());
      EXPECT_FALSE(seen.intersects(toolBar)) << Where(seen) << " over " << Where(toolBar);
      EXPECT_LE(std::abs(seen.center().x() - centre.x()), 2) << Where(seen) << " " << Where(FrameOf(main));
      EXPECT_LE(std::abs(seen.center().y() - centre.y()), 2) << Where(seen) << " " << Where(FrameOf(main));
      w->close();
      qvtest::Pump(std::chrono::milliseconds(20));
    }
    frmLogs = nullptr;
    CloseDataWindow();
    main_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A new comparison chart the area opened across the middle of the main window (the third
// chart on a 1600x1000 desktop): its pickers hold every window while they are open, so they
// open centred over the main window, never pushed aside onto the chart's next rows, and so
// does the chart chooser opened over that chart. A tool window that leaves the charts in
// use keeps clear of that chart's tool bar.
TEST_F(WindowStacking, ThePickersOpenCentredOverTheMainWindowWhereverTheNewChartStands) {
  for (const int height : {1024, 800}) {
    SCOPED_TRACE("work area " + std::to_string(height) + " high");
    TWorkArea area(height);
    TfrmMain& main = ShowMain(true);
    ASSERT_TRUE(qvtest::WaitFor([&] { return TWorkArea::Room().contains(FrameOf(main)); })) << Where(FrameOf(main));
    TfrmContainer* chart = TfrmContainer::Open(qvtest::ChartRequest(DAILY_SPREAD, 0), &main);
    chart->tmrStartThread->stop();
    QWidget* strip = chart->findChild<QWidget*>("PageScroller1");
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(qvtest::WaitFor([&] { return strip->isVisible() && Frame(chart)->isVisible(); }));
    const auto stripOnScreen = [&] { return QRect(strip->mapToGlobal(QPoint(0, 0)), strip->size()); };
    const int target = FrameOf(main).center().y() - 20;  // across the middle
    Frame(chart)->move(0, Frame(chart)->y() + target - stripOnScreen().top());
    ASSERT_TRUE(qvtest::WaitFor([&] { return stripOnScreen().top() == target; })) << Where(stripOnScreen());
    const QRect toolBar = stripOnScreen();
    TDailyPercInfo info;
    TfrmLogs logs;
    frmLogs = &logs;
    const std::unique_ptr<TfrmLogs*, void (*)(TfrmLogs**)> logsGone(&frmLogs, [](TfrmLogs** p) { *p = nullptr; });
    const struct {
      const char* name;
      std::function<QWidget*()> open;
      bool modal;
    } dialogs[] = {
        {"Selezione Titoli per grafico Daily % Sinottico...",
         [&]() -> QWidget* { return TfrmListPercSinottico::Execute(info, 0, 0, chart->Frames[0], nullptr); }, true},
        {"Selezione Titoli per grafico Daily Spread...",
         [&]() -> QWidget* { return TfrmListDailySpread::Execute(info, 0, 0, chart->Frames[0], nullptr); }, true},
        {"Nuovo Grafico", [&]() -> QWidget* {
           main.findChild<QAction*>("mnuNuovoGrafico")->trigger();
           return Visible<TfrmSelectGraph>();
         }, true},
        {"Logs", [&]() -> QWidget* {
           main.mnuLogClick();
           return &logs;
         }, false},
    };
    for (const auto& d : dialogs) {
      SCOPED_TRACE(d.name);
      QWidget* w = d.open();
      ASSERT_NE(w, nullptr);
      const QRect seen = Framed(*w);
      const QRect room = TWorkArea::Room();
      EXPECT_TRUE(room.contains(seen)) << Where(seen) << " in " << Where(room);
      if (d.modal) {
        EXPECT_LE(std::abs(seen.center().x() - FrameOf(main).center().x()), 2) << Where(seen);
        EXPECT_LE(std::abs(seen.center().y() - FrameOf(main).center().y()), 2) << Where(seen) << " " << Where(FrameOf(main));
      } else if (toolBar.bottom() + seen.height() < room.bottom() || toolBar.top() - seen.height() > room.top()) {
        EXPECT_FALSE(seen.intersects(toolBar)) << Where(seen) << " over the tool bar " << Where(toolBar);
      }
      w->close();
      qvtest::Pump(std::chrono::milliseconds(20));
    }
    frmLogs = nullptr;
    main_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Where the main window stands at the room's bottom edge, a dialog centred over it would
// reach past the screen: it is moved up until its whole frame, as the desktop drew it, is on
// the screen, its OK row too.
TEST_F(WindowStacking, ADialogAtTheScreensEdgeShowsItsWholeFrame) {
  for (const int height : {1024, 800}) {
    SCOPED_TRACE("work area " + std::to_string(height) + " high");
    TWorkArea area(height);
    TfrmMain& main = ShowMain(false);
    main.resize(700, 300);
    const QRect room = TWorkArea::Room();
    main.move(room.right() - 720, room.bottom() - 360);
    ASSERT_TRUE(qvtest::WaitFor([&] { return FrameOf(main).bottom() > room.bottom() - 80; })) << Where(FrameOf(main));
    TDailyPercInfo info;
    const struct {
      const char* name;
      std::function<QWidget*()> open;
      std::function<QWidget*(QWidget*)> ok;
    } dialogs[] = {
        {"Nuovo Grafico", [&]() -> QWidget* {
           main.findChild<QAction*>("mnuNuovoGrafico")->trigger();
           return Visible<TfrmSelectGraph>();
         }, [](QWidget* w) -> QWidget* { return static_cast<TfrmSelectGraph*>(w)->cmdOk; }},
        {"Selezione Titoli per grafico Daily Spread...",
         [&]() -> QWidget* { return TfrmListDailySpread::Execute(info, 0, 0, &main, nullptr); },
         [](QWidget* w) -> QWidget* { return static_cast<TfrmListDailyBase*>(w)->btnOk; }},
    };
    for (const auto& d : dialogs) {
      SCOPED_TRACE(d.name);
      QWidget* w = d.open();
      ASSERT_NE(w, nullptr);
      const QRect seen = Framed(*w);
      EXPECT_TRUE(room.contains(seen)) << Where(seen) << " in " << Where(room);
      QWidget* ok = d.ok(w);
      const QRect okOnScreen(ok->mapToGlobal(QPoint(0, 0)), ok->size());
      EXPECT_TRUE(room.contains(okOnScreen)) << Where(okOnScreen);
      w->close();
      qvtest::Pump(std::chrono::milliseconds(20));
    }
    main_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// "Nuovo Grafico" > a comparison chart > OK > "Annulla" in its picker: the window opened for
// the picker goes with it, from the desktop too; nothing is left to save or to ask again
// at the next start.
TEST_F(WindowStacking, ACancelledPickerClosesTheChartItWasOpenedFor) {
  TfrmMain& main = ShowMain(false);
  TChartServices services;  // the program's pickers
  struct RealFrames {
    std::pair<FrameFactory, FrameFactory> spread =
        OverrideFrameFactories(DAILY_SPREAD, &FrameFactoryOf<TfraGDailySpread>, nullptr);
    std::pair<FrameFactory, FrameFactory> percent =
        OverrideFrameFactories(DAILY_PERCSINOTTICO, &FrameFactoryOf<TfraGDailyPercSinottico>, nullptr);
    ~RealFrames() {
      OverrideFrameFactories(DAILY_SPREAD, spread.first, spread.second);
      OverrideFrameFactories(DAILY_PERCSINOTTICO, percent.first, percent.second);
    }
  } real;
  for (const GStyle style : {DAILY_SPREAD, DAILY_PERCSINOTTICO}) {
    SCOPED_TRACE(style);
    main.findChild<QAction*>("mnuNuovoGrafico")->trigger();
    TfrmSelectGraph* chooser = nullptr;
    ASSERT_TRUE(qvtest::WaitFor([&] { return (chooser = Visible<TfrmSelectGraph>()) && Active(*chooser); }));
    chooser->TreeViewGStyle->setCurrentItem(chooser->NodeOf(style));
    ASSERT_TRUE(chooser->cmdOk->isEnabled());
    Framed(*chooser);
    const QPoint ok = chooser->cmdOk->mapToGlobal(chooser->cmdOk->rect().center());
    ASSERT_TRUE(ClickOnScreen(Display().toLocal8Bit().constData(), ok.x(), ok.y()));
    // The new window asks for its instruments.
    TfrmListDailyBase* picker = nullptr;
    ASSERT_TRUE(qvtest::WaitFor([&] { return (picker = Visible<TfrmListDailyBase>()) && Active(*picker); }));
    ASSERT_EQ(Charts().size(), 1u);
    ASSERT_EQ(picker->btnSave->text(), "Annulla");
    Framed(*picker);
    const QPoint cancel = picker->btnSave->mapToGlobal(picker->btnSave->rect().center());
    ASSERT_TRUE(ClickOnScreen(Display().toLocal8Bit().constData(), cancel.x(), cancel.y()));
    EXPECT_TRUE(qvtest::WaitFor([&] { return Charts().empty() && main.MdiArea()->subWindowList().isEmpty(); }))
        << Charts().size() << " chart windows left";
    EXPECT_TRUE(qvtest::WaitFor([&] { return !Visible<TfrmListDailyBase>(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Nothing to keep: the profile saves no window.
    EXPECT_EQ(ProfileOperations().SaveProfile(), "");
    EXPECT_FALSE(std::filesystem::exists(ProfileActiveWindowsFile()));
  }
}

// The replay control's title bar names the program and the profile in use as the main
// window's does, from its opening, before any profile is saved or chosen from it.
TEST_F(WindowStacking, TheReplayControlsTitleBarNamesTheProfileInUseFromItsOpening) {
  TfrmMain& main = ShowMain(false);
  CurProfile.Nome = "Prova";
  main.setWindowTitle("Qorv Client [Prova]");  // as the profile chooser leaves it
  TQtReplayTimer timer;
  TReplay replay(timer);
  auto* control = new TfrmTelecomando(replay, [] { return db::ConnectionSettings{}; });
  control->show();
  const bool framed = qvtest::WaitFor([&] { return control->isVisible() && FrameOf(*control).height() > control->height(); });
  const QString net = WindowName(control->winId(), "_NET_WM_NAME"), plain = WindowName(control->winId(), "WM_NAME");
  control->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // before its replay goes
  ASSERT_TRUE(framed);
  EXPECT_EQ(net.toStdString(), "Qorv Client [Prova]");
  EXPECT_EQ(plain.toStdString(), "Qorv Client [Prova]");
}

// "Vuoi salvare il profilo in uso?" asked from the replay control's menu carries the
// program's title in its title bar, as the main window's questions do.
TEST_F(WindowStacking, TheProfileChangeQuestionFromTheReplayControlCarriesTheProgramsTitle) {
  qvtest::TempAppPath::WriteFile(CliProfilesIni,
                                 "[Profiles]\r\nProva=1\r\nAltro=1\r\n[Prova]\r\nDelayDB=5000\r\nFormStyle=MDI\r\n");
  TfrmMain& main = ShowMain(false);
  ASSERT_FALSE(main.windowTitle().isEmpty());
  TQtReplayTimer timer;
  TReplay replay(timer);
  auto* control = new TfrmTelecomando(replay, [] { return db::ConnectionSettings{}; });
  control->show();
  ASSERT_TRUE(qvtest::WaitFor([&] { return control->isVisible() && FrameOf(*control).height() > control->height(); }));
  auto* admin = control->findChild<QMenu*>("mnuAdmin");
  ASSERT_NE(admin, nullptr);
  emit admin->aboutToShow();
  const QList<QAction*> others = control->findChild<QMenu*>("mnuChangeProfile")->actions();
  ASSERT_EQ(others.size(), 1);
  others.front()->trigger();
  QMessageBox* box = nullptr;
  ASSERT_TRUE(qvtest::WaitFor([&] {
    box = control->findChild<QMessageBox*>();
    return box && box->isVisible() && FrameOf(*box).height() > box->height();
  }));
  EXPECT_EQ(box->text(), "Vuoi salvare il profilo in uso?");
  EXPECT_EQ(WindowName(box->winId(), "_NET_WM_NAME").toStdString(), main.windowTitle().toStdString());
  // Closed without changing the profile: the answer is not the test's.
  QObject::disconnect(box, &QMessageBox::finished, nullptr, nullptr);
  box->close();
  control->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // before its replay goes
}

// A question the program asks is never under its own windows: the close's "Vuoi salvare il
// profilo?" comes up over the replay control, which stays over the main window, and shows
// on the screen where the two meet; so does a question that comes up while the trader works
// in the control, and one the trader clicks after the control.
TEST_F(WindowStacking, TheCloseQuestionShowsOverTheReplayControl) {
  TfrmMain& main = ShowMain(false);
  TQtReplayTimer timer;
  TReplay replay(timer);
  auto* control = new TfrmTelecomando(replay, [] { return db::ConnectionSettings{}; });
  control->show();
  ASSERT_TRUE(qvtest::WaitFor([&] { return control->isVisible() && FrameOf(*control).height() > control->height(); }));
  EXPECT_TRUE(qvtest::WaitFor([&] { return StackedOver(control->winId(), main.winId()); }));
  // Over the main window's middle, where the question comes up (the desktop may still have
  // been placing the main window when the control took its place).
  control->move(FrameOf(main).center() - QPoint(control->width() / 2, control->height() / 2));
  ASSERT_TRUE(qvtest::WaitFor([&] { return FrameOf(*control).contains(FrameOf(main).center()); }))
      << Where(FrameOf(*control)) << " " << Where(FrameOf(main));

  const auto seenWhole = [](QMessageBox* box) {
    ASSERT_TRUE(qvtest::WaitFor([&] { return box->isVisible() && FrameOf(*box).height() > box->height(); }));
    qvtest::Pump(std::chrono::milliseconds(100));
    for (QAbstractButton* b : box->buttons()) {
      SCOPED_TRACE(b->text().toStdString());
      const QImage own = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
      const QPoint at = b->mapToGlobal(QPoint(0, 0));
      const QImage seen = b->screen()->grabWindow(0, at.x(), at.y(), b->width(), b->height()).toImage().convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(own.size(), seen.size());
      int same = 0;
      for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) same += own.pixel(x, y) == seen.pixel(x, y);
      EXPECT_GE(same * 10, own.width() * own.height() * 9);
    }
  };
  // Closed as a trader closes it (the main window's close button makes it the active one),
  // then while the control has the focus.
  for (QWidget* focused : {static_cast<QWidget*>(&main), static_cast<QWidget*>(control)}) {
    SCOPED_TRACE(focused == control ? "control" : "main window");
    focused->activateWindow();
    ASSERT_TRUE(qvtest::WaitFor([&] { return Active(*focused); }));
    qvtest::Pump(std::chrono::milliseconds(50));
    main.close();
    QMessageBox* box = main.CloseQuestion();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(qvtest::WaitFor([&] { return box->isVisible() && FrameOf(*box).height() > box->height(); }));
    // Both over the main window's middle, once the desktop has placed them.
    ASSERT_TRUE(qvtest::WaitFor([&] { return FrameOf(*box).intersects(FrameOf(*control)); }))
        << Where(FrameOf(*box)) << " " << Where(FrameOf(*control));
    EXPECT_TRUE(qvtest::WaitFor([&] { return StackedOver(box->winId(), control->winId()); }));
    // Painted: where the question's buttons stand the screen shows them.
    seenWhole(box);
    if (focused == control) {
      // The trader clicks the control, then the question: it comes back over the control;
      // so it does with a click on the main window it holds (the control may hide it whole).
      for (QWidget* clicked : {static_cast<QWidget*>(box), static_cast<QWidget*>(&main)}) {
        SCOPED_TRACE(clicked == box ? "question clicked" : "main window clicked");
        control->activateWindow();
        ASSERT_TRUE(qvtest::WaitFor([&] { return Active(*control) && StackedOver(control->winId(), box->winId()); }));
        if (clicked == box) {
          clicked->activateWindow();
        } else {  // a real click beside the two: Qt activates no window the question holds
          const QPoint at = main.mapToGlobal(QPoint(40, main.height() - 40));
          ASSERT_FALSE(FrameOf(*control).contains(at) || FrameOf(*box).contains(at));
          ASSERT_TRUE(ClickOnScreen(Display().toLocal8Bit().constData(), at.x(), at.y()));
        }
        EXPECT_TRUE(qvtest::WaitFor([&] { return Active(*box) && StackedOver(box->winId(), control->winId()); }));
        seenWhole(box);
      }
    }
    box->button(QMessageBox::Cancel)->click();  // the program goes on
    qvtest::Pump(std::chrono::milliseconds(20));
    EXPECT_TRUE(main.isVisible());
    ASSERT_TRUE(qvtest::WaitFor([&] { return main.CloseQuestion() == nullptr; }));
  }
  control->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // before its replay goes
}

// A box that says what failed is seen and stays until read: it opens over the maximised
// main window and over every stay-on-top window of the program ("ANALISI CLIMAX", the replay
// control, the log), each standing where the box comes up; the trader's click on one of
// those and then the box picked again brings it back in front, and it stays until its OK is
// clicked.
// The box of the alarm sounds that cannot play (a float, an A-law and a cut WAV file firing
// together), the box of the trace file that cannot be written and the box of the trade step's
// memory that cannot be written.
TEST_F(WindowStacking, ABoxThatSaysWhatFailedOpensOverEveryWindowAndStaysUntilRead) {
  TfrmMain& main = ShowMain(true);
  main.setWindowTitle("Qorv Client [Prova]");  // as the profile chooser leaves it
  main.findChild<QAction*>("mnuVisClimax")->trigger();
  TfrmCliMax* report = Visible<TfrmCliMax>();
  ASSERT_NE(report, nullptr);
  TQtReplayTimer timer;
  TReplay replay(timer);
  auto* control = new TfrmTelecomando(replay, [] { return db::ConnectionSettings{}; });
  control->show();
  TfrmLogs logs;
  frmLogs = &logs;
  const std::unique_ptr<TfrmLogs*, void (*)(TfrmLogs**)> logsGone(&frmLogs, [](TfrmLogs** p) { *p = nullptr; });
  main.mnuLogClick();
  const std::vector<QWidget*> onTop{report, control, &logs};
  for (QWidget* w : onTop) Framed(*w);

  const TFailureBoxes failures(dir_.Path());
  for (const auto& f : failures.Kinds()) {
    SCOPED_TRACE(f.name);
    QMessageBox* box = f.Open();
    ASSERT_NE(box, nullptr);
    const QRect framed = Framed(*box);
    EXPECT_TRUE(FrameOf(main).contains(framed.center())) << "over the main window";
    EXPECT_EQ(box->windowTitle(), "Qorv Client [Prova]");
    // Each stay-on-top window where the box stands: a box under it would be hidden.
    for (QWidget* w : onTop) {
      w->move(framed.center() - QPoint(w->width() / 2, w->height() / 2));
      ASSERT_TRUE(qvtest::WaitFor([&] { return FrameOf(*w).contains(framed.center()); })) << Where(FrameOf(*w));
    }
    for (QWidget* w : onTop)
      EXPECT_TRUE(qvtest::WaitFor([&] { return StackedOver(box->winId(), w->winId()); }, 3000))
          << w->metaObject()->className() << " " << RootProperty("_NET_CLIENT_LIST_STACKING").toStdString();
    EXPECT_TRUE(StackedOver(box->winId(), main.winId()));
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(qvtest::WaitFor([&] { return SeenAsPainted(*ok); })) << "its OK button on the screen";
    // The trader clicks the report, then picks the box from the desktop's list of windows:
    // the box comes back in front, still open.
    ClickAt(FrameOf(*report).topLeft() + QPoint(FrameOf(*report).width() / 2, 8));  // the report's title bar
    ASSERT_TRUE(qvtest::WaitFor([&] { return Active(*report); }));
    qvtest::Pump(std::chrono::milliseconds(100));
    EXPECT_TRUE(box->isVisible()) << "it stays until read";
    box->activateWindow();
    EXPECT_TRUE(qvtest::WaitFor([&] { return Active(*box) && StackedOver(box->winId(), report->winId()); }))
        << RootProperty("_NET_CLIENT_LIST_STACKING").toStdString();
    EXPECT_TRUE(qvtest::WaitFor([&] { return SeenAsPainted(*ok); })) << "its OK button on the screen";
    QPointer<QMessageBox> read = box;
    ClickOn(*ok);
    EXPECT_TRUE(qvtest::WaitFor([&] { return read.isNull() || !read->isVisible(); })) << "closed by its OK";
  }
  control->close();
  report->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // before its replay goes
}

// A box that says what failed stays in front of the stay-on-top windows opened after it,
// until read: with the box open, the trader goes back to the main window and opens the replay
// control ("Grafici RT > Simulazione Offline") or "ANALISI CLIMAX", which come up where the
// box stands; the box stays over them, its OK button on the screen, for each kind of box.
TEST_F(WindowStacking, ABoxThatSaysWhatFailedStaysOverTheStayOnTopWindowsOpenedAfterIt) {
  TfrmMain& main = ShowMain(true);
  TQtReplayTimer timer;
  TReplay replay(timer);
  const TFailureBoxes failures(dir_.Path());
  const struct {
    const char* name;
    std::function<QWidget*()> open;
  } laterWindows[] = {
      {"replay control",
       [&]() -> QWidget* {
         auto* control = new TfrmTelecomando(replay, [] { return db::ConnectionSettings{}; });
         control->show();
         return control;
       }},
      {"ANALISI CLIMAX",
       [&]() -> QWidget* {
         main.findChild<QAction*>("mnuVisClimax")->trigger();
         return Visible<TfrmCliMax>();
       }},
  };
  for (const auto& f : failures.Kinds()) {
    SCOPED_TRACE(f.name);
    QMessageBox* box = f.Open();
    ASSERT_NE(box, nullptr);
    const QRect framed = Framed(*box);
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    for (const auto& later : laterWindows) {
      SCOPED_TRACE(later.name);
      // The trader's menu is the main window's: it has the focus as the window opens.
      main.activateWindow();
      ASSERT_TRUE(qvtest::WaitFor([&] { return Active(main); }));
      QWidget* w = later.open();
      ASSERT_NE(w, nullptr);
      ASSERT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
      Framed(*w);
      w->move(framed.center() - QPoint(w->width() / 2, w->height() / 2));
      ASSERT_TRUE(qvtest::WaitFor([&] { return FrameOf(*w).contains(framed.center()); })) << Where(FrameOf(*w));
      EXPECT_TRUE(qvtest::WaitFor([&] { return StackedOver(box->winId(), w->winId()); }, 3000))
          << RootProperty("_NET_CLIENT_LIST_STACKING").toStdString() << " box " << box->winId() << " window "
          << w->winId();
      EXPECT_TRUE(qvtest::WaitFor([&] { return SeenAsPainted(*ok); })) << "its OK button on the screen";
      // Still over it a moment later: nothing the desktop does at the window's opening puts
      // the window back in front.
      qvtest::Pump(std::chrono::milliseconds(300));
      EXPECT_TRUE(StackedOver(box->winId(), w->winId())) << RootProperty("_NET_CLIENT_LIST_STACKING").toStdString();
      EXPECT_TRUE(box->isVisible()) << "it stays until read";
      w->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      ASSERT_TRUE(qvtest::WaitFor([&] { return Visible<TfrmCliMax>() == nullptr && Visible<TfrmTelecomando>() == nullptr; }));
    }
    QPointer<QMessageBox> read = box;
    ClickOn(*ok);
    EXPECT_TRUE(qvtest::WaitFor([&] { return read.isNull() || !read->isVisible(); })) << "closed by its OK";
  }
}

// The trade step's memory file is a folder at a stop and stays one: the next start says,
// within one report, that the stop's write failed, that the file was not read (the first
// trades judged as at a first start) and that it cannot be written. The box lists every one
// of them, each readable on the screen, with what the trader can do, until its OK.
TEST_F(WindowStacking, EveryThingTheMemorySaysAtOnceIsReadableUntilItsOK) {
  TfrmMain& main = ShowMain(true);
  main.setWindowTitle("Qorv Client [Prova]");
  InstallTraceFailureBox();
  struct TRemoved {
    ~TRemoved() { RemoveTraceFailureBox(); }
  } removed;
  std::vector<std::string> said;
  const TStepMemoryFailureHandler box = InstalledStepMemoryFailureHandler();
  SetStepMemoryFailureHandler([&said, box](const std::string& text) {
    said.push_back(text);
    box(text);
  });
  const std::filesystem::path file = std::filesystem::path(dir_.Path()) / "QVSettings" / "QVTradeStep.ini";
  TTradeStep step;
  step.Day = 46083;
  step.DayVolume = step.Level.Source = 1000;
  SaveTradeStep("FDAX", step);
  WaitTradeStepMemory();
  ASSERT_TRUE(std::filesystem::is_regular_file(file));
  // A folder where the file is: the stop's write cannot be renamed over it.
  std::filesystem::remove(file);
  std::filesystem::create_directories(file / "x");
  step.DayVolume = step.Level.Source = 1010;
  SaveTradeStep("FDAX", step);
  ResetTradeStepMemory();  // the stop
  // The start: the memory read, and the first change written.
  TTradeStep restored;
  RestoreTradeStep(SymbolMaster[0], restored);
  step.DayVolume = step.Level.Source = 1020;
  SaveTradeStep("FDAX", step);
  WaitTradeStepMemory();
  ReportTradeStepMemoryFailures();
  ASSERT_GE(said.size(), 3u) << "the stop's write, the read, the write";
  QMessageBox* shown = nullptr;
  ASSERT_TRUE(qvtest::WaitFor([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "StepMemoryFailureBox" && w->isVisible()) shown = qobject_cast<QMessageBox*>(w);
    return shown && std::all_of(said.begin(), said.end(), [&](const std::string& t) {
             return shown->text().contains(QString::fromStdString(t));
           });
  })) << (shown ? shown->text().toStdString() : "no box");
  int boxes = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) boxes += qobject_cast<QMessageBox*>(w) && w->isVisible();
  EXPECT_EQ(boxes, 1) << "one box lists them";
  // What the trader can do about it.
  EXPECT_TRUE(shown->text().contains("spazio su disco") && shown->text().contains("permessi")) << shown->text().toStdString();
  Framed(*shown);
  ExpectReadable(*shown, "the memory's box");
  // A later report of the same causes repeats none of them.
  const QString before = shown->text();
  for (const std::string& t : said) box(t);
  qvtest::Pump(std::chrono::milliseconds(100));
  EXPECT_EQ(shown->text(), before);
  QPointer<QMessageBox> read = shown;
  ClickOn(*shown->button(QMessageBox::Ok));
  EXPECT_TRUE(qvtest::WaitFor([&] { return read.isNull() || !read->isVisible(); })) << "closed by its OK";
}

// Boxes that say what failed open at once (the alarm sounds, the trace file and the memory
// made folders): none opens over another, and after the replay control and "ANALISI CLIMAX"
// open over them each is still in front of those, painted whole. Where the trader dragged an
// older box over a newer one, the windows opened later leave the newer one in front.
TEST_F(WindowStacking, FailureBoxesOpenAtOnceStandApartAndStayReadableOverLaterWindows) {
  TfrmMain& main = ShowMain(true);
  TQtReplayTimer timer;
  TReplay replay(timer);
  const TFailureBoxes failures(dir_.Path());
  std::vector<QMessageBox*> boxes;  // oldest first
  for (const auto& f : failures.Kinds()) {
    QMessageBox* box = f.Open();
    ASSERT_NE(box, nullptr) << f.name;
    Framed(*box);
    boxes.push_back(box);
  }
  const auto apart = [&] {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      SCOPED_TRACE(failures.Kinds()[i].name);
      ExpectReadable(*boxes[i], "open at once");
      for (std::size_t j = i + 1; j < boxes.size(); ++j)
        EXPECT_FALSE(FrameOf(*boxes[i]).intersects(FrameOf(*boxes[j])))
            << Where(FrameOf(*boxes[i])) << " and " << failures.Kinds()[j].name << " " << Where(FrameOf(*boxes[j]));
    }
  };
  apart();
  QRect all;
  for (QMessageBox* b : boxes) all |= FrameOf(*b);
  const std::function<QWidget*()> laterWindows[] = {
      [&]() -> QWidget* {
        auto* control = new TfrmTelecomando(replay, [] { return db::ConnectionSettings{}; });
        control->show();
        return control;
      },
      [&]() -> QWidget* {
        main.findChild<QAction*>("mnuVisClimax")->trigger();
        return Visible<TfrmCliMax>();
      },
  };
  for (const auto& open : laterWindows) {
    main.activateWindow();
    ASSERT_TRUE(qvtest::WaitFor([&] { return Active(main); }));
    QWidget* w = open();
    ASSERT_NE(w, nullptr);
    SCOPED_TRACE(w->metaObject()->className());
    Framed(*w);
    w->move(all.center() - QPoint(w->width() / 2, w->height() / 2));
    ASSERT_TRUE(qvtest::WaitFor([&] { return FrameOf(*w).contains(all.center()); })) << Where(FrameOf(*w));
    for (QMessageBox* b : boxes)
      EXPECT_TRUE(qvtest::WaitFor([&] { return StackedOver(b->winId(), w->winId()); }, 3000))
          << b->objectName().toStdString() << " " << RootProperty("_NET_CLIENT_LIST_STACKING").toStdString();
    qvtest::Pump(std::chrono::milliseconds(300));
    apart();
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(qvtest::WaitFor([&] { return Visible<TfrmCliMax>() == nullptr && Visible<TfrmTelecomando>() == nullptr; }));
  }
  // The later windows left each box in front of those opened before it.
  for (std::size_t i = 1; i < boxes.size(); ++i)
    EXPECT_TRUE(StackedOver(boxes[i]->winId(), boxes[i - 1]->winId()))
        << failures.Kinds()[i].name << " " << RootProperty("_NET_CLIENT_LIST_STACKING").toStdString();
  // The trace box dragged over the memory's, opened after it; then the replay control opens.
  QMessageBox& older = *boxes[1];
  QMessageBox& newer = *boxes[2];
  older.windowHandle()->setFramePosition(FrameOf(newer).topLeft());
  ASSERT_TRUE(qvtest::WaitFor([&] { return FrameOf(older).topLeft() == FrameOf(newer).topLeft(); })) << Where(FrameOf(older));
  main.activateWindow();
  ASSERT_TRUE(qvtest::WaitFor([&] { return Active(main); }));
  QWidget* control = laterWindows[0]();
  Framed(*control);
  EXPECT_TRUE(qvtest::WaitFor([&] { return StackedOver(older.winId(), control->winId()); }, 3000));
  qvtest::Pump(std::chrono::milliseconds(300));
  EXPECT_TRUE(StackedOver(newer.winId(), older.winId())) << RootProperty("_NET_CLIENT_LIST_STACKING").toStdString();
  EXPECT_TRUE(qvtest::WaitFor([&] { return SeenAsPainted(newer); })) << "the newer box painted whole";
  control->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The title bar of a top-level window as the desktop paints it: the frame's strip above the
// window.
QImage TitleBar(QWidget& w) {
  const QRect frame = FrameOf(w);
  const int top = w.mapToGlobal(QPoint(0, 0)).y();
  return w.screen()->grabWindow(0, frame.left(), frame.top(), frame.width(), top - frame.top()).toImage();
}

// How wide the title's text is painted on a title bar: the columns between the window's
// icon and its buttons where a pixel stands out of the bar's ground (ground: one column of
// a bar of the same look, rows top to bottom).
int TitleTextWidth(const QImage& bar, const std::vector<QColor>& ground) {
  constexpr int Icon = 24, Buttons = 64;
  int first = -1, last = -1;
  for (int x = Icon; x < bar.width() - Buttons; ++x)
    for (int y = 0; y < bar.height() && y < static_cast<int>(ground.size()); ++y)
      if (qvtest::ColourDistance(bar.pixelColor(x, y), ground[static_cast<std::size_t>(y)]) > 60) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return first < 0 ? 0 : last - first + 1;
}

// With a chart maximised in the main area the desktop shows the chart's caption in the main
// window's title. The close question carries the main window's own title, which names the
// profile, and the desktop paints it whole on the question's title bar: as on a window wide
// enough for any title.
TEST_F(WindowStacking, TheCloseQuestionOverAMaximisedChartCarriesTheProgramsTitleWhole) {
  TfrmMain& main = ShowMain(false);
  main.setWindowTitle("Qorv Client [Prova]");  // as the profile chooser leaves it
  TfrmContainer* chart = TfrmContainer::Open(qvtest::ChartRequest(LINEARE, 0), &main);
  chart->tmrStartThread->stop();
  const QString caption = "FDAX Boundary Acc Cumulate 9 prodotti Settimana Corrente Analisi Volumi Profilo Completo";
  chart->setWindowTitle(caption);
  Frame(chart)->showMaximized();
  ASSERT_TRUE(qvtest::WaitFor([&] { return WindowName(main.winId(), "_NET_WM_NAME").contains(caption); }))
      << WindowName(main.winId(), "_NET_WM_NAME").toStdString();
  main.close();
  QMessageBox* box = main.CloseQuestion();
  ASSERT_NE(box, nullptr);
  Framed(*box);
  EXPECT_EQ(WindowName(box->winId(), "_NET_WM_NAME").toStdString(), "Qorv Client [Prova]");
  ASSERT_TRUE(qvtest::WaitFor([&] { return Active(*box); }));
  qvtest::Pump(std::chrono::milliseconds(200));
  const QImage asked = TitleBar(*box);
  // The same title on a window of nearly the screen's width, active as the question was.
  QWidget wide;
  wide.setWindowTitle(box->windowTitle());
  wide.setGeometry(60, 300, 1100, 100);
  wide.show();
  Framed(wide);
  wide.activateWindow();
  ASSERT_TRUE(qvtest::WaitFor([&] { return Active(wide); }));
  qvtest::Pump(std::chrono::milliseconds(200));
  const QImage whole = TitleBar(wide);
  std::vector<QColor> ground;  // a column of the wide bar right of its text
  for (int y = 0; y < whole.height(); ++y) ground.push_back(whole.pixelColor(whole.width() - 80, y));
  const int wholeWidth = TitleTextWidth(whole, ground);
  ASSERT_GT(wholeWidth, 60) << "the title painted";
  EXPECT_NEAR(TitleTextWidth(asked, ground), wholeWidth, 2) << "the question's title painted whole";
  wide.close();
  box->button(QMessageBox::Cancel)->click();
  ASSERT_TRUE(qvtest::WaitFor([&] { return main.CloseQuestion() == nullptr; }));
}

// "ANALISI CLIMAX" stays over the program's windows. A chooser it would hide ("Selezione
// Grafico" from "Grafici", "Nuovo Grafico" from "Grafici RT") comes up over it, and the
// trader's click on its OK, where the report stood, reaches the chooser.
TEST_F(WindowStacking, AChooserOpensOverTheStayOnTopReportWindowAndTakesTheClick) {
  TfrmMain& main = ShowMain(false);
  main.findChild<QAction*>("mnuVisClimax")->trigger();
  TfrmCliMax* report = Visible<TfrmCliMax>();
  ASSERT_NE(report, nullptr);
  ASSERT_TRUE(report->windowFlags() & Qt::WindowStaysOnTopHint);
  Framed(*report);
  QMenuBar& bar = *main.menuBar();
  const struct {
    const char* name;
    std::function<void()> open;  // by the trader's clicks
    std::function<QWidget*()> chooser;
    std::function<QPushButton*(QWidget*)> choose;  // the choices made; the OK button
  } choosers[] = {
      {"Grafici",
       [&] { ClickMenu(bar, main.findChild<QAction*>("mnu_Grafici")); },
       [] { return Visible<TfrmSelectGraphServer>(); },
       [](QWidget* w) {
         auto* c = static_cast<TfrmSelectGraphServer*>(w);
         EXPECT_TRUE(qvtest::WaitFor([&] { return c->CheckListTitoli->count() == 2; }));
         c->CheckListTitoli->item(1)->setCheckState(Qt::Checked);
         c->CheckListTipoAnalisi->item(0)->setCheckState(Qt::Checked);
         return c->cmdOk;
       }},
      {"Nuovo Grafico",
       [&] {
         auto* charts = main.findChild<QMenu*>("mnuGrafici");
         ClickMenu(bar, charts->menuAction());
         ClickItem(*charts, "Nuovo Grafico");
       },
       [] { return Visible<TfrmSelectGraph>(); },
       [](QWidget* w) {
         auto* c = static_cast<TfrmSelectGraph*>(w);
         c->TreeViewGStyle->setCurrentItem(c->NodeOf(VOL_TEND));
         c->lstTitolo->setCurrentItem(c->lstTitolo->findItems("FESX", Qt::MatchExactly).value(0));
         return c->cmdOk;
       }},
  };
  for (const auto& c : choosers) {
    SCOPED_TRACE(c.name);
    const std::size_t before = Charts().size();
    c.open();
    if (HasFatalFailure()) return;
    QWidget* chooser = nullptr;
    ASSERT_TRUE(qvtest::WaitFor([&] { return (chooser = c.chooser()) != nullptr; }));
    const QRect seen = Framed(*chooser);
    QPushButton* ok = c.choose(chooser);
    ASSERT_TRUE(ok->isEnabled());
    const QPoint okAt = ok->mapToGlobal(ok->rect().center());
    ASSERT_TRUE(FrameOf(*report).contains(okAt)) << "the report stands where the OK button is: "
                                                 << Where(FrameOf(*report)) << " " << Where(seen);
    EXPECT_TRUE(qvtest::WaitFor([&] { return StackedOver(chooser->winId(), report->winId()); }, 3000))
        << RootProperty("_NET_CLIENT_LIST_STACKING").toStdString() << " chooser " << chooser->winId() << " report "
        << report->winId();
    ClickAt(okAt);
    EXPECT_TRUE(qvtest::WaitFor([&] { return !c.chooser() && Charts().size() > before; }))
        << "the click did not reach the chooser";
    if (QWidget* left = c.chooser()) left->close();
    for (TfrmContainer* w : Charts()) w->tmrStartThread->stop();
    EXPECT_TRUE(report->isVisible());
  }
  report->close();
}

// "Filtri 1 Minuto" draws its list as it opens, not black until the check of the server at
// second 12 of a minute: opened from "Grafici" by the trader's clicks, with the list its
// first answer; restored at a start while the server fails, with its last good copy.
TEST_F(WindowStacking, TheSignalListDrawsItsListAsItOpens) {
  const auto recording = OverrideFrameFactories(FILTRI_VOL_1_MINUTO, &FrameFactoryOf<TfraGFiltri1Minuto>, nullptr);
  const std::unique_ptr<const void, std::function<void(const void*)>> back(&recording, [&](const void*) {
    OverrideFrameFactories(FILTRI_VOL_1_MINUTO, recording.first, recording.second);
  });
  // Far from second 12: the minute's check does not come within the test.
  qvtest::TTestClock clock;
  clock.now = EncodeDateTime(2026, 12, 15, 10, 30, 30, 0);
  InstallEngineServices({&clock, nullptr, nullptr, nullptr});
  const std::string path = std::string("/Analisi1minuto/") + TfraGFiltri1Minuto::FileName;
  const std::string signalLines = "15/1210:30:00|ES|3|segnale uno\r\n15/1210:30:10|GBL|6|segnale due\r\n";
  CurProfile.AL_FiltriVolumi1MinutoEnable = false;
  TfrmMain& main = ShowMain(false);
  // Its list on the screen: the coloured text over the black background.
  const auto listShown = [](TfrmContainer* w) {
    auto* f = dynamic_cast<TfraGFiltri1Minuto*>(w->Frames.at(0));
    if (!f || !f->RC->isVisible()) return false;
    QWidget* text = f->RC->viewport();
    const QPoint at = text->mapToGlobal(QPoint(0, 0));
    const QImage shot = text->screen()->grabWindow(0, at.x(), at.y(), std::min(text->width(), 300), 40).toImage();
    int lit = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) lit += qGray(shot.pixel(x, y)) > 100;
    return lit > 30;
  };
  qvtest::HttpRoute good, missing;
  good.body = signalLines;
  missing.status = 404;
  const struct {
    const char* name;
    const qvtest::HttpRoute& answer;
    std::function<TfrmContainer*()> open;
  } cases[] = {
      {"opened from Grafici", good,
       [&]() -> TfrmContainer* {
         ClickMenu(*main.menuBar(), main.findChild<QAction*>("mnu_Grafici"));
         TfrmSelectGraphServer* c = nullptr;
         EXPECT_TRUE(qvtest::WaitFor([&] { return (c = Visible<TfrmSelectGraphServer>()) && Active(*c); }));
         if (!c) return nullptr;
         Framed(*c);
         c->CheckListTipoAnalisi->item(12)->setCheckState(Qt::Checked);
         ClickOn(*c->cmdOk);
         EXPECT_TRUE(qvtest::WaitFor([&] { return Charts().size() == 1; }));
         return Charts().empty() ? nullptr : Charts().front();
       }},
      {"restored while the server fails", missing,
       [&]() -> TfrmContainer* {
         qvtest::TempAppPath::WriteFile(DownloadDir + TfraGFiltri1Minuto::FileName, signalLines);
         qvtest::TempAppPath::WriteFile(ProfileWindowsInfoFile(),
                                        "[900]\r\nType=" + std::to_string(FILTRI_VOL_1_MINUTO) +
                                            "\r\nLeft=10\r\nTop=10\r\nWidth=500\r\nHeight=400\r\n");
         return RestoreWindow("900");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    http_.Serve(path, c.answer);
    TfrmContainer* w = c.open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(qvtest::WaitFor([&] { return listShown(w); }, 5000)) << "black";
    CloseChartWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// "Save Profile As" and "Change Profile" used in the replay control, by the trader's clicks:
// the main window's title, which the questions carry, names the profile in use, a save goes
// to it, and the next start offers it.
TEST_F(WindowStacking, AProfileChosenInTheReplayControlIsTheOneTheTitlesAndTheNextStartName) {
  qvtest::TempAppPath::WriteFile(CliProfilesIni, "[Profiles]\r\nProva=1\r\nAltro=1\r\n[SEL_PROFILE]\r\nSELECTED=Prova\r\n"
                                                 "[Prova]\r\nDelayDB=5000\r\nFormStyle=MDI\r\n");
  struct SavedAs : qvtest::RecordedProfiles {
    std::string SaveProfile() override {
      calls.push_back("SaveProfile " + CurProfile.Nome);
      return {};
    }
  } profiles;
  SetProfileOperations(&profiles);
  const std::unique_ptr<const void, void (*)(const void*)> back(&profiles, [](const void*) { SetProfileOperations(nullptr); });
  TfrmMain& main = ShowMain(false);
  main.setWindowTitle("Qorv Client [Prova]");  // as the profile chooser leaves it
  TQtReplayTimer timer;
  TReplay replay(timer);
  auto* control = new TfrmTelecomando(replay, [] { return db::ConnectionSettings{}; });
  control->show();
  ASSERT_TRUE(qvtest::WaitFor([&] { return control->isVisible() && FrameOf(*control).height() > control->height(); }));
  const std::string display = Display().toStdString();
  auto selected = [] {
    IniFile ini;
    ini.Load(CliProfilesIni);
    return ini.Get("SEL_PROFILE", "SELECTED", "");
  };
  auto admin = [&](QMainWindow& form, const char* item) -> QMenu* {
    auto* menu = form.findChild<QMenu*>("mnuAdmin");
    ClickMenu(*form.menuBar(), menu->menuAction());
    ClickItem(*menu, item);
    return menu;
  };
  auto desktopTitle = [](QWidget& w) { return WindowName(w.winId(), "_NET_WM_NAME").toStdString(); };

  // Save Profile As > Nuovo Profilo > "Copia1" + Return.
  admin(*control, "Save Profile As ...");
  ClickItem(*control->findChild<QMenu*>("mnuSaveProfileAs"), "Nuovo Profilo");
  QInputDialog* input = nullptr;
  ASSERT_TRUE(qvtest::WaitFor([&] { return (input = control->findChild<QInputDialog*>()) && Active(*input); }));
  ASSERT_TRUE(TypeOnScreen(display.c_str(), "Copia1", "Return"));
  ASSERT_TRUE(qvtest::WaitFor([&] { return !profiles.calls.empty(); }));
  EXPECT_EQ(profiles.calls, std::vector<std::string>{"SaveProfileAs Copia1"});
  EXPECT_TRUE(qvtest::WaitFor([&] { return desktopTitle(main) == "Qorv Client [Copia1]"; })) << desktopTitle(main);
  EXPECT_EQ(selected(), "Copia1");
  // Save Profile from the main window: to Copia1.
  admin(main, "Save Profile ...");
  ASSERT_TRUE(qvtest::WaitFor([&] { return profiles.calls.size() == 2; }));
  EXPECT_EQ(profiles.calls.back(), "SaveProfile Copia1");
  // The close's question names it too ("Annulla": the program goes on).
  main.close();
  QMessageBox* question = main.CloseQuestion();
  ASSERT_NE(question, nullptr);
  Framed(*question);
  EXPECT_EQ(desktopTitle(*question), "Qorv Client [Copia1]");
  ClickOn(*question->button(QMessageBox::Cancel));
  ASSERT_TRUE(qvtest::WaitFor([&] { return main.CloseQuestion() == nullptr; }));

  // Change Profile > Altro, "Sì": Copia1 saved, then Altro in use and named.
  profiles.calls.clear();
  admin(*control, "Change Profile ...");
  ClickItem(*control->findChild<QMenu*>("mnuChangeProfile"), "Altro");
  QMessageBox* box = nullptr;
  ASSERT_TRUE(qvtest::WaitFor([&] { return (box = control->findChild<QMessageBox*>()) && box->isVisible(); }));
  Framed(*box);
  EXPECT_EQ(desktopTitle(*box), "Qorv Client [Copia1]");
  ClickOn(*box->button(QMessageBox::Yes));
  ASSERT_TRUE(qvtest::WaitFor([&] { return profiles.calls.size() == 3; }));
  EXPECT_EQ(profiles.calls, (std::vector<std::string>{"SaveProfile Copia1", "CloseAllGraphs", "LoadProfile Altro"}));
  EXPECT_TRUE(qvtest::WaitFor([&] { return desktopTitle(main) == "Qorv Client [Altro]"; })) << desktopTitle(main);
  EXPECT_EQ(selected(), "Altro");
  control->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // before its replay goes
}

}  // namespace
}  // namespace qv
