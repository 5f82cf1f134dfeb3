// The window layout of a profile on the offscreen platform: chart windows of recording
// frames saved into WindowsInfo.txt and ActiveWindows.txt and reopened from them, the
// copy of a layout under a new name, "RIPARA", the window key, and the restore's order
// (each window after the previous one's end of load, at the latest after DelayDB).

#include <gtest/gtest.h>

#include <QAction>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QImage>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "FrameServices.h"
#include "LayoutReport.h"
#include "ProfileLayout.h"
#include "ProfileOperations.h"
#include "ChartStyles.h"
#include "TfraGHLOC.h"
#include "app/ServerLists.h"
#include "RecordingFrame.h"
#include "ShellTestKit.h"
#include "TfrmContainer.h"
#include "TAppServices.h"
#include "TWindowList.h"
#include "TfrmMain.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "dispatch/ChartDefaults.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "engineio/ChartAlarmsFile.h"
#include "ChartTestKit.h"
#include "support/EventLoop.h"
#include "util/CheckedFile.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"
#include "util/Trace.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using qvtest::TRecordingFrame;

class ProfileLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::OffscreenApp();
    dir_.SetDefaults();
    CurProfile = TProfileRec{};
    CurProfile.Nome = "Prova";
    CurProfile.ProfileDir = ProfilesDir + "Prova";
    CurProfile.DelayDB = 5000;
    qvtest::TempAppPath::WriteFile(CliProfilesIni, "[Profiles]\r\nProva=1\r\n[Prova]\r\nDelayDB=5000\r\n");
    SetReportSink(&status);
    ClearSymbolMaster();
    SymbolMaster.push_back(qvtest::Instrument("FDAX", 2, 1));
    SymbolMaster.push_back(qvtest::Instrument("FESX", 2));
    ActiveSource = TActiveSource::None;
    ResetRTItems();
    ResetOfflineItems();
    CreateTimerClass();
    SetLoadEndHook([] {
      if (ProfileRestoreTimer) ProfileRestoreTimer->RestoreNext(ProfileRestoreTimer);
    });
  }
  void TearDown() override {
    delete LayoutRefusedBox();
    SetLoadEndHook(nullptr);
    ProfileRestoreTimer->RestoreTimer->stop();
    for (TfrmContainer* w : AllWindows()) delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CurProfile = TProfileRec{};
    // This test's own (SetUp made it): with it goes what its restores had still to tell,
    // which would otherwise come in the next test.
    delete ProfileRestoreTimer;
    ProfileRestoreTimer = nullptr;
  }

  static std::vector<TfrmContainer*> AllWindows() {
    std::vector<TfrmContainer*> out;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* c = qobject_cast<TfrmContainer*>(w)) out.push_back(c);
    return out;
  }

  TfrmContainer* OpenWindow(GStyle style, std::int32_t symbol, TWindowPlacement at) {
    TSelectedGraph r;
    r.Confirmed = true;
    r.Style = style;
    r.SymbolIndex = symbol;
    r.Symbol = SymbolMaster[static_cast<std::size_t>(symbol)];
    SetDefaultChartSettings(r);
    r.Info.ToolBarVisible = true;
    TfrmContainer* w = TfrmContainer::Open(r, nullptr, false);
    SetWindowPlacement(*w, at);
    return w;
  }

  static TRecordingFrame& Frame(TfrmContainer* w, std::size_t i = 0) {
    return *dynamic_cast<TRecordingFrame*>(w->Frames.at(i));
  }

  std::string InfoFile() const { return ProfileWindowsInfoFile(); }
  std::string ActiveFile() const { return ProfileActiveWindowsFile(); }
  static IniFile Load(const std::string& file) {
    IniFile ini;
    ini.Load(file);
    return ini;
  }
  static std::vector<std::string> Lines(const std::string& file) {
    std::vector<std::string> out;
    std::string text = qvtest::TempAppPath::ReadFile(file);
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      out.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return out;
  }

  // A file's bytes, read whole at once (files of megabytes).
  static std::string FileText(const fs::path& p) {
    std::string text(static_cast<std::size_t>(fs::file_size(p)), '\0');
    std::ifstream(p, std::ios::binary).read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
  }
  // The refused description files kept beside WindowsInfo.txt, oldest first (by their
  // names before ".txt", a second copy of a second "-002").
  std::vector<fs::path> KeptCopies() const {
    std::vector<fs::path> kept;
    if (fs::exists(CurProfile.ProfileDir))
      for (const auto& e : fs::directory_iterator(CurProfile.ProfileDir))
        if (e.path().filename().string().starts_with(KeptLayoutPrefix)) kept.push_back(e.path());
    std::sort(kept.begin(), kept.end(), [](const fs::path& a, const fs::path& b) { return a.stem() < b.stem(); });
    return kept;
  }
  // The main window shown, as the program restores a layout under it; status_ keeps the
  // status line.
  void ShowMain(TfrmMain& main) {
    ClosingDown = false;
    frmMain = &main;
    main.show();
    main.Services()->tmrShowProfile().stop();
    SetReportSink(&status);
  }

  qvtest::TempAppPath dir_;
  qvtest::StatusLog status;
  qvtest::RecordingFrames frames_;
};

// ---- the window key ----

TEST_F(ProfileLayoutTest, WindowKeyIsStyleDateTimeAndRandomTimesMillisecond) {
  struct Case {
    int style, h, m, s, ms, random;
    const char* key;
  } cases[] = {
      {6, 9, 7, 3, 45, 123, "6" "2024" "3" "5" "9" "7" "3" "45" "5535"},
      {0, 23, 59, 58, 0, 999, "0" "2024" "3" "5" "23" "59" "58" "0" "0"},
      {41, 0, 0, 0, 999, 0, "41" "2024" "3" "5" "0" "0" "0" "999" "0"},
  };
  for (const Case& c : cases) {
    SetWindowKeySources([&] { return EncodeDateTime(2024, 3, 5, c.h, c.m, c.s, c.ms); }, [&] { return c.random; });
    EXPECT_EQ(MakeWindowKey(c.style), c.key);
  }
}

TEST_F(ProfileLayoutTest, WindowKeyTakenBySectionOrOpenWindowIsMadeAgain) {
  SetWindowKeySources([] { return EncodeDateTime(2024, 3, 5, 9, 7, 3, 45); }, [] { return 123; });
  const std::string first = MakeWindowKey(6);
  qvtest::TempAppPath::WriteFile(InfoFile(), "[" + first + "]\r\nType=6\r\n");
  const std::string second = MakeWindowKey(6);
  EXPECT_NE(second, first);
  TfrmContainer* w = OpenWindow(LINEARE, 0, {0, 0, 300, 200});
  w->WindowKey = second;
  const std::string third = MakeWindowKey(6);
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);
  EXPECT_EQ(third.substr(0, 5), "62024");
}

// ---- save and restore ----

TEST_F(ProfileLayoutTest, SavedWindowsReopenWithStylesSymbolsPlacementSettingsAndTrendLines) {
  // Sections that were there before: alarms of a window still open, a closed window with
  // its trend lines, both alarm-free and untouched otherwise.
  qvtest::TempAppPath::WriteFile(InfoFile(),
                                 "[1000]\r\nType=0\r\nAlarmsCount=1\r\nAlarmSerie0=2\r\n"
                                 "[999]\r\nType=1\r\n[999_T]\r\nNTrendLines=1\r\nTrend0_y0=5\r\n");
  qvtest::TempAppPath::WriteFile(ActiveFile(), "999\r\n");

  TfrmContainer* line = OpenWindow(LINEARE, 0, {10, 20, 640, 400});
  line->WindowKey = "1000";
  TRecordingFrame& lf = Frame(line);
  TInfoForm lineInfo = lf.Info();
  lineInfo.NBTicks = 300;
  lineInfo.ColoreSfondo = clWhite;
  lineInfo.UsaCursore = true;
  lineInfo.PeakMonitor.Acc120 = 12.5;
  lineInfo.PeakMonitor.Secondi10 = 7;
  lf.SetInfo(lineInfo);
  lf.SetTrendLines({{EncodeDateTime(2026, 3, 2, 10, 0, 0, 0), 16123.5, -0.25}, {46083.5, 100, 2}});

  TfrmContainer* bars = OpenWindow(CVBARS_A, 1, {50, 60, 500, 300});
  TInfoForm bi = Frame(bars).Info();
  bi.BarStyle = 0;
  bi.MedieMobili.Periodi[1] = 55;  // not a daily chart: not saved
  Frame(bars).SetInfo(bi);

  TfrmContainer* daily = OpenWindow(CVBARS_DAILY, 1, {70, 80, 520, 310});
  TInfoForm di = Frame(daily).Info();
  di.MedieMobili = {{true, false, true}, {10, 20, 30}, {clRed, clLime, 0x123456}};
  Frame(daily).SetInfo(di);

  TfrmContainer* full = OpenWindow(CVBARS_B_FULL, 0, {5, 6, 700, 420});
  TInfoForm fi = Frame(full, 1).Info();
  fi.NBTicks = 1;  // frame 1 is not saved
  Frame(full, 1).SetInfo(fi);

  TfrmContainer* spread = OpenWindow(DAILY_SPREAD, 0, {1, 2, 400, 300});
  TInfoForm si = Frame(spread).Info();
  TDailyPercInfo& dp = si.DailyPerc;
  dp.Titles = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"FDAX", "FESX"});
  dp.Analyses = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"A1", ""});
  dp.DP_Ben = "FDAX";
  dp.DP_DTFrom = EncodeDate(2026, 1, 5);
  dp.DP_DateTo = EncodeDate(2026, 2, 6);
  dp.DB_LastToday = false;
  dp.DP_Operator = 3;
  Frame(spread).SetInfo(si);

  TfrmContainer* overshoot = OpenWindow(IST_OVERSHOOTING, 0, {0, 0, 300, 200});
  overshoot->WindowKey = "999";  // its old section goes as well

  ProfileOperations().SaveProfile();
  ASSERT_TRUE(status.HasMessage(SaveDoneText));

  const std::vector<std::string> keys = Lines(ActiveFile());
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_EQ(keys[0], "1000");
  for (TfrmContainer* w : {bars, daily, full, spread}) EXPECT_FALSE(w->WindowKey.empty());
  IniFile ini = Load(InfoFile());
  EXPECT_EQ(ini.Get("1000", "AlarmSerie0", ""), "2");
  EXPECT_EQ(ini.Get("1000", "AlarmsCount", ""), "1");
  EXPECT_FALSE(ini.HasSection("999"));
  EXPECT_FALSE(ini.HasSection("999_T"));
  EXPECT_EQ(ini.Get("1000", "ColoreSfondo", ""), "clWhite");
  EXPECT_EQ(ini.Get("1000", "PeakAcc120", ""), "12.5");
  EXPECT_EQ(ini.Get("1000_T", "Trend0_y0", ""), "16123.5");
  EXPECT_EQ(ini.Get(daily->WindowKey, "MMColori3", ""), "$00123456");
  EXPECT_EQ(ini.Get(spread->WindowKey, "DP_DTFrom", ""), "05/01/2026");
  EXPECT_FALSE(ini.HasKey(bars->WindowKey, "PeakAcc120"));
  EXPECT_FALSE(ini.HasKey(bars->WindowKey, "DP_NumTit"));

  ProfileOperations().CloseAllGraphs();
  EXPECT_TRUE(TfrmContainer::OpenChartWindows().empty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(AllWindows().empty());

  std::vector<TfrmContainer*> back;
  for (const std::string& k : keys) back.push_back(RestoreWindow(k));
  struct Expect {
    GStyle style;
    const char* code;
    TWindowPlacement at;
    std::size_t frames;
  } expect[] = {
      {LINEARE, "FDAX", {10, 20, 640, 400}, 1},  {CVBARS_A, "FESX", {50, 60, 500, 300}, 1},
      {CVBARS_DAILY, "FESX", {70, 80, 520, 310}, 1}, {CVBARS_B_FULL, "FDAX", {5, 6, 700, 420}, 2},
      {DAILY_SPREAD, "FDAX", {1, 2, 400, 300}, 1},
  };
  for (std::size_t i = 0; i < back.size(); ++i) {
    SCOPED_TRACE(i);
    TfrmContainer& w = *back[i];
    EXPECT_EQ(w.WindowKey, keys[i]);
    EXPECT_EQ(w.SelGraph.Style, expect[i].style);
    EXPECT_EQ(w.SelGraph.Symbol.CodDB, expect[i].code);
    EXPECT_EQ(w.SelGraph.SymbolIndex, FindSymbolIndex(expect[i].code));
    EXPECT_TRUE(w.SelGraph.Restored);
    EXPECT_EQ(w.Frames.size(), expect[i].frames);
    const TWindowPlacement p = WindowPlacement(w);
    EXPECT_EQ(p.Left, expect[i].at.Left);
    EXPECT_EQ(p.Top, expect[i].at.Top);
    EXPECT_EQ(p.Width, expect[i].at.Width);
    EXPECT_EQ(p.Height, expect[i].at.Height);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.ToolBarVisible());
  }
  const TInfoForm& li = back[0]->SelGraph.Info;
  EXPECT_EQ(li.NBTicks, 300);
  EXPECT_EQ(li.ColoreSfondo, clWhite);
  EXPECT_TRUE(li.UsaCursore);
  EXPECT_DOUBLE_EQ(li.PeakMonitor.Acc120, 12.5);
  EXPECT_EQ(li.PeakMonitor.Secondi10, 7);
  EXPECT_EQ(li.PeakMonitor.Confirmed, 1);
  ASSERT_EQ(back[0]->Frames[0]->TrendLines().size(), 2u);
  EXPECT_DOUBLE_EQ(back[0]->Frames[0]->TrendLines()[0].y0, 16123.5);
  EXPECT_DOUBLE_EQ(back[0]->Frames[0]->TrendLines()[0].incli, -0.25);
  EXPECT_DOUBLE_EQ(back[0]->Frames[0]->TrendLines()[0].date, EncodeDateTime(2026, 3, 2, 10, 0, 0, 0));
  EXPECT_TRUE(back[1]->Frames[0]->TrendLines().empty());
  EXPECT_EQ(back[1]->SelGraph.Info.BarStyle, 0);
  EXPECT_EQ(back[1]->SelGraph.Info.MedieMobili.Periodi[1], 0);
  const TMedieMobiliRec& mm = back[2]->SelGraph.Info.MedieMobili;
  EXPECT_TRUE(mm.Visible[0]);
  EXPECT_FALSE(mm.Visible[1]);
  EXPECT_EQ(mm.Periodi[2], 30);
  EXPECT_EQ(mm.Colore[2], 0x123456u);
  EXPECT_EQ(back[3]->SelGraph.Info.NBTicks, Frame(back[3]).Info().NBTicks);
  const TDailyPercInfo& rp = back[4]->SelGraph.Info.DailyPerc;
  ASSERT_TRUE(rp.Titles && rp.Analyses);
  EXPECT_EQ(*rp.Titles, (std::vector<std::string>{"FDAX", "FESX"}));
  EXPECT_EQ(*rp.Analyses, (std::vector<std::string>{"A1", ""}));
  EXPECT_EQ(rp.DP_DTFrom, EncodeDate(2026, 1, 5));
  EXPECT_EQ(rp.DP_DateTo, EncodeDate(2026, 2, 6));
  EXPECT_EQ(rp.DP_Operator, 3);
}

TEST_F(ProfileLayoutTest, SavingWithNoWindowDeletesTheListAndKeepsTheDescriptions) {
  const std::string before = "[1]\r\nType=0\r\n[1_T]\r\nNTrendLines=0\r\n";
  qvtest::TempAppPath::WriteFile(InfoFile(), before);
  qvtest::TempAppPath::WriteFile(ActiveFile(), "1\r\n");
  ProfileOperations().SaveProfile();
  EXPECT_FALSE(fs::exists(ActiveFile()));
  EXPECT_EQ(qvtest::TempAppPath::ReadFile(InfoFile()), before);
  EXPECT_TRUE(status.HasMessage(SaveDoneText));
}

// A failed save, by the menu or as a copy under a new name, shows on the red status line
// and leaves a line in the trace, which outlives the status line.
TEST_F(ProfileLayoutTest, SaveFailureShowsTheRedStatusAndIsTraced) {
  OpenTrace();
  // The profile folder cannot be made: a file stands in its place.
  qvtest::TempAppPath::WriteFile(CurProfile.ProfileDir, "x");
  OpenWindow(LINEARE, 0, {0, 0, 300, 200});
  const std::string failure = ProfileOperations().SaveProfile();
  ASSERT_FALSE(status.messages.empty());
  EXPECT_EQ(status.messages.back().first, 0);
  EXPECT_EQ(status.messages.back().second.rfind(SaveFailedText, 0), 0u);
  EXPECT_EQ(failure, status.messages.back().second);
  const std::vector<std::string> traced = qvtest::TempAppPath::TraceLinesWith("SaveProfile : " + failure);
  EXPECT_EQ(traced.size(), 1u);

  // The copy's folder takes no write.
  SetLayoutSaveFaults([](std::string_view step) { return step != "ActiveWindows.txt scritto a parte"; });
  EXPECT_FALSE(ProfileOperations().SaveProfileAs("Copia"));
  SetLayoutSaveFaults(nullptr);
  EXPECT_EQ(status.messages.back().first, 0);
  EXPECT_EQ(qvtest::TempAppPath::TraceLinesWith("SaveProfileAs : " + status.messages.back().second).size(), 1u);
}

TEST_F(ProfileLayoutTest, SaveAsCopiesTheProfileWithPlacementsOnly) {
  TfrmContainer* a = OpenWindow(LINEARE, 0, {10, 20, 640, 400});
  a->WindowKey = "77";
  TInfoForm ai = Frame(a).Info();
  ai.NBTicks = 300;
  Frame(a).SetInfo(ai);
  TfrmContainer* b = OpenWindow(IST_OVERSHOOTING, 1, {1, 2, 300, 200});
  ASSERT_TRUE(ProfileOperations().SaveProfileAs("Copia"));
  EXPECT_TRUE(Load(CliProfilesIni).HasKey("Profiles", "Copia"));
  const std::string folder = ProfilesDir + "Copia/";
  const std::vector<std::string> keys = Lines(folder + ActiveWindowsName);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], "77");
  EXPECT_EQ(keys[1], b->WindowKey);
  IniFile ini = Load(folder + WindowsInfoName);
  EXPECT_EQ(ini.Get("77", "Left", ""), "10");
  EXPECT_EQ(ini.Get("77", "DBCode", ""), "FDAX");
  EXPECT_FALSE(ini.HasKey("77", "NBTicks"));  // no chart settings in a copy
  EXPECT_EQ(ini.Get(b->WindowKey, "Type", ""), "12");
  EXPECT_EQ(ini.Get(b->WindowKey, "ToolBarVisible", ""), "1");
  EXPECT_FALSE(fs::exists(ActiveFile()));  // the current profile's files are not touched
  EXPECT_TRUE(status.HasMessage(SaveDoneText));
}

// A copy keeps every other section of the file it writes into: one past its bounds is not
// rewritten with the part of it that was read, it is left as it was.
TEST_F(ProfileLayoutTest, ACopyIntoAFilePastItsBoundsLeavesItAsItWas) {
  OpenWindow(LINEARE, 0, {10, 20, 640, 400})->WindowKey = "77";
  std::string past = "[1]\r\nType=0\r\n[2]\r\n";
  for (std::size_t i = 0; i <= MaxLayoutSectionLines; ++i) past += "k" + std::to_string(i) + "=1\r\n";
  const std::string file = ProfilesDir + "Copia/" + WindowsInfoName;
  qvtest::TempAppPath::WriteFile(file, past);
  EXPECT_FALSE(ProfileOperations().SaveProfileAs("Copia"));
  ASSERT_FALSE(status.messages.empty());
  EXPECT_EQ(status.messages.back().second.rfind(SaveFailedText, 0), 0u) << status.messages.back().second;
  EXPECT_EQ(qvtest::TempAppPath::ReadFile(file), past);
  EXPECT_FALSE(fs::exists(ProfilesDir + "Copia/" + ActiveWindowsName));
}

// "Salva come ..." as a trader types the name into its box: one outcome, told once; a copy
// that fails at any step leaves no half-made profile behind (the profiles file as it was,
// no folder of its own), the profile in use stays.
TEST_F(ProfileLayoutTest, ASaveAsTypedInItsBoxIsWholeOrNotMadeAndToldOnce) {
  OpenTrace();
  OpenWindow(LINEARE, 0, {10, 20, 640, 400});
  TfrmMain main;
  main.show();
  SetReportSink(&status);  // the shown main window took the status line
  const std::string copy = ProfilesDir + "Copia";
  const std::string profiles = "[Profiles]\r\nProva=1\r\n[Prova]\r\nDelayDB=5000\r\n";
  const struct Case {
    const char* name;
    std::string profiles;
    std::function<void()> fault;
    bool made;
  } cases[] = {
      {"a line of the profile's section the copy cannot take", profiles + "=senza chiave\r\n", [] {}, false},
      {"the new folder takes no write", profiles,
       [] { SetLayoutSaveFaults([](std::string_view step) { return step != "ActiveWindows.txt scritto a parte"; }); },
       false},
      {"a file stands where the folder goes", profiles, [&] { qvtest::TempAppPath::WriteFile(copy, "x"); }, false},
      {"saved", profiles, [] {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(copy);
    qvtest::TempAppPath::WriteFile(CliProfilesIni, c.profiles);
    c.fault();
    const std::string before = qvtest::TempAppPath::ReadFile(CliProfilesIni);
    const std::size_t told = status.messages.size();
    emit main.findChild<QMenu*>("mnuAdmin")->aboutToShow();
    QAction* nuovo = main.findChild<QMenu*>("mnuSaveProfileAs")->actions().at(0);
    ASSERT_EQ(nuovo->text(), "Nuovo Profilo");
    nuovo->trigger();
    auto* input = main.findChild<QInputDialog*>();
    ASSERT_NE(input, nullptr);
    auto* name = input->findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, "Copia");
    QTest::keyClick(name, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetLayoutSaveFaults(nullptr);
    ASSERT_EQ(status.messages.size(), told + 1) << "one outcome, told once";
    const auto& [kind, text] = status.messages.back();
    if (c.made) {
      EXPECT_EQ(kind, 2);
      EXPECT_EQ(text, SaveDoneText);
      EXPECT_TRUE(Load(CliProfilesIni).HasKey("Profiles", "Copia"));
      EXPECT_EQ(Lines(copy + "/" + ActiveWindowsName).size(), 1u);
      EXPECT_EQ(CurProfile.Nome, "Copia");
    } else {
      EXPECT_EQ(kind, 0);
      EXPECT_EQ(text.rfind(SaveFailedText, 0), 0u) << text;
      EXPECT_EQ(qvtest::TempAppPath::TraceLinesWith("SaveProfileAs : " + text).size(), 1u);
      EXPECT_EQ(qvtest::TempAppPath::ReadFile(CliProfilesIni), before);
      EXPECT_EQ(fs::is_regular_file(copy), std::string(c.name) == "a file stands where the folder goes");
      EXPECT_FALSE(fs::is_directory(copy));
      EXPECT_EQ(CurProfile.Nome, "Prova");
    }
  }
}

TEST_F(ProfileLayoutTest, MissingSectionReopensALineChartWithoutSymbolAndIst5EndsOnFriday) {
  IniFile empty;
  const TSelectedGraph g = ReadWindowInfo(empty, "42", EncodeDateTime(2026, 3, 2, 9, 0, 0, 0));
  EXPECT_EQ(g.Style, LINEARE);
  EXPECT_EQ(g.SymbolIndex, -1);
  EXPECT_TRUE(g.Symbol.CodDB.empty());
  EXPECT_EQ(g.Info.NBTicks, 1000);
  EXPECT_TRUE(g.Info.UsaCursore);
  EXPECT_EQ(g.Info.AccTbTDate, "20260302");
  EXPECT_TRUE(g.Info.ToolBarVisible);
  EXPECT_EQ(g.Info.MedieMobili.Periodi[0], 20);
  EXPECT_EQ(g.Info.MedieMobili.Colore[2], clYellow);

  IniFile ist;
  ist.Parse("[5]\r\nType=6\r\nDBCode=FDAX\r\nNBTicks=abc\r\nUsaCursore=True\r\n"
            "[22]\r\nType=22\r\nDP_NumTit=0\r\nDP_Ben=FDAX\r\nDP_Tit0=x\r\n");
  struct Case {
    DateTime today, dateTo;
  } cases[] = {
      {EncodeDate(2026, 3, 1), EncodeDate(2026, 2, 27)},  // Sunday
      {EncodeDate(2026, 2, 28), EncodeDate(2026, 2, 27)},  // Saturday
      {EncodeDate(2026, 3, 2), EncodeDate(2026, 3, 2)},  // Monday
  };
  for (const Case& c : cases) {
    const TSelectedGraph r = ReadWindowInfo(ist, "5", c.today + 0.5);
    EXPECT_EQ(r.DateTo, c.dateTo);
    EXPECT_EQ(r.Info.NBTicks, 200);  // a value that is no number takes the default
    EXPECT_TRUE(r.Info.UsaCursore);
  }
  const TSelectedGraph spread = ReadWindowInfo(ist, "22", EncodeDate(2026, 3, 2));
  EXPECT_FALSE(spread.Info.DailyPerc.Titles);
  EXPECT_TRUE(spread.Info.DailyPerc.DP_Ben.empty());
}

// ---- files edited by hand ----

// The trace lines that name file.
std::vector<std::string> TraceLinesOf(const std::string& file) {
  std::vector<std::string> out;
  std::istringstream in(qvtest::TempAppPath::ReadFile(TraceFilePath()));
  for (std::string line; std::getline(in, line);)
    if (line.find(" " + file + " :") != std::string::npos) out.push_back(line);
  return out;
}

TEST_F(ProfileLayoutTest, APlacementIsKeptWhollyInsideItsArea) {
  const QRect mdi(0, 0, 1000, 700);
  const QRect screen(100, 50, 800, 600);
  struct Case {
    QRect area;
    TWindowPlacement read, placed;
    QSize least = QSize(MinRestoredWidth, MinRestoredHeight);
  } cases[] = {
      {mdi, {10, 20, 640, 400}, {10, 20, 640, 400}},  // inside: as it was
      {mdi, {0, 0, 16000, 12000}, {0, 0, 1000, 700}},
      {mdi, {3, 4, 40000, 30000}, {0, 0, 1000, 700}},
      {mdi, {1000000000, -1000000000, 1000000000, 1000000000}, {0, 0, 1000, 700}},
      {mdi, {-500, -300, 300, 200}, {0, 0, 300, 200}},
      {mdi, {900, 650, 300, 200}, {700, 500, 300, 200}},
      {mdi, {10, 10, 0, -5}, {10, 10, MinRestoredWidth, MinRestoredHeight}},
      {mdi, {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN}, {0, 700 - MinRestoredHeight, 1000, MinRestoredHeight}},
      {screen, {0, 0, 300, 200}, {100, 50, 300, 200}},
      {screen, {2000, 2000, 300, 200}, {600, 450, 300, 200}},
      {QRect(0, 0, 100, 80), {5, 5, 300, 200}, {0, 0, 100, 80}},  // an area smaller than a window
      // A style that opens lower than the least (the trend chart's strip): as low as saved.
      {mdi, {10, 10, 700, 100}, {10, 10, 700, 100}, QSize(MinRestoredWidth, 100)},
      {mdi, {10, 10, 700, 40}, {10, 10, 700, 100}, QSize(MinRestoredWidth, 100)},
      {mdi, {10, 10, 700, 100}, {10, 10, 700, MinRestoredHeight}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.read.Left) + "," + std::to_string(c.read.Top) + " " + std::to_string(c.read.Width) +
                 "x" + std::to_string(c.read.Height));
    const TWindowPlacement p = PlacementInside(c.read, c.area, c.least);
    EXPECT_EQ(p.Left, c.placed.Left);
    EXPECT_EQ(p.Top, c.placed.Top);
    EXPECT_EQ(p.Width, c.placed.Width);
    EXPECT_EQ(p.Height, c.placed.Height);
  }
}

TEST_F(ProfileLayoutTest, HostilePlacementsReopenInsideTheMdiAreaWithOneTraceLine) {
  OpenTrace();
  TfrmMain main;
  main.resize(1000, 700);
  main.show();
  ASSERT_NE(main.FormMdiArea(), nullptr);
  const struct Case {
    const char* key;
    const char* placement;
  } cases[] = {
      {"1", "Left=0\r\nTop=0\r\nWidth=16000\r\nHeight=12000"},
      {"2", "Left=10\r\nTop=10\r\nWidth=40000\r\nHeight=30000"},
      {"3", "Left=1000000000\r\nTop=-1000000000\r\nWidth=1000000000\r\nHeight=1000000000"},
      {"4", "Left=-50\r\nTop=-60\r\nWidth=300\r\nHeight=200"},
      {"5", "Left=abc\r\nTop=99999999999999999999\r\nWidth=400\r\nHeight=300"},  // refused: the window's own
      {"6", "Left=20\r\nTop=30\r\nWidth=400\r\nHeight=300"},
  };
  std::string info, active;
  for (const Case& c : cases) {
    info += std::string("[") + c.key + "]\r\nType=0\r\nDBCode=FDAX\r\n" + c.placement + "\r\n";
    active += std::string(c.key) + "\r\n";
  }
  qvtest::TempAppPath::WriteFile(InfoFile(), info);
  qvtest::TempAppPath::WriteFile(ActiveFile(), active);

  RestoreProfileWindows();
  TTimerClass& t = *ProfileRestoreTimer;
  while (t.NextIndex < t.Keys.size()) t.RestoreNext(&t);

  std::map<std::string, TfrmContainer*> open;
  for (TfrmContainer* w : TfrmContainer::OpenChartWindows()) open[w->WindowKey] = w;
  ASSERT_EQ(open.size(), std::size(cases));
  const QRect area = main.FormMdiArea()->viewport()->rect();
  ASSERT_GE(area.width(), MinRestoredWidth);
  for (const auto& [key, w] : open) {
    SCOPED_TRACE(key);
    ASSERT_NE(qobject_cast<QMdiSubWindow*>(w->parentWidget()), nullptr);
    const TWindowPlacement p = WindowPlacement(*w);
    EXPECT_TRUE(area.contains(QRect(p.Left, p.Top, p.Width, p.Height))) << p.Left << "," << p.Top << " " << p.Width
                                                                        << "x" << p.Height;
  }
  const TWindowPlacement kept = WindowPlacement(*open.at("6"));
  EXPECT_EQ(QRect(kept.Left, kept.Top, kept.Width, kept.Height), QRect(20, 30, 400, 300));
  EXPECT_EQ(WindowPlacement(*open.at("1")).Width, area.width());

  // The whole restore leaves one summary of the file, with the first few examples only.
  const std::vector<std::string> lines = TraceLinesOf(WindowsInfoName);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("2 valori scartati ([5] Left=abc; [5] Top=99999999999999999999)"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find("4 finestre riportate nell'area visibile (1: 0,0 16000x12000 -> 0,0 "), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find("; ...)"), std::string::npos) << lines[0];  // the fourth is counted, not shown
  for (const auto& [key, w] : open) w->tmrStartThread->stop();
}

TEST_F(ProfileLayoutTest, HandEditedValuesOutsideTheirBoundsTakeTheDefaultAndAreCounted) {
  using Field = double (*)(const TInfoForm&);
  const struct Case {
    const char* key;
    const char* value;
    bool refused;
    Field field;
    double expected;
  } cases[] = {
      {"NBTicks", "300", false, [](const TInfoForm& f) { return double(f.NBTicks); }, 300},
      {"NBTicks", "-5", true, [](const TInfoForm& f) { return double(f.NBTicks); }, 1000},
      {"NBTicks", "99999999999", true, [](const TInfoForm& f) { return double(f.NBTicks); }, 1000},
      {"NBTicks", "dieci", true, [](const TInfoForm& f) { return double(f.NBTicks); }, 1000},
      {"BarStyle", "7", true, [](const TInfoForm& f) { return double(f.BarStyle); }, 1},
      {"HLOCOS", "300", true, [](const TInfoForm& f) { return double(f.HLOCOS); }, 29},
      {"HLOCOS", "255", false, [](const TInfoForm& f) { return double(f.HLOCOS); }, 255},
      {"Acc120Stile", "4", true, [](const TInfoForm& f) { return double(f.Acc120Stile); }, 0},
      {"MMPeriodi1", "0", false, [](const TInfoForm& f) { return double(f.MedieMobili.Periodi[0]); }, 0},
      {"MMPeriodi1", "100000", true, [](const TInfoForm& f) { return double(f.MedieMobili.Periodi[0]); }, 20},
      {"NIrregularDate", "2000000000", true, [](const TInfoForm& f) { return double(f.IrregDateFrom.size()); }, 0},
      {"PeakAcc120", "1e300", true, [](const TInfoForm& f) { return f.PeakMonitor.Acc120; }, 0},
      {"PeakAcc120", "-2,5", false, [](const TInfoForm& f) { return f.PeakMonitor.Acc120; }, -2.5},
      {"UsaCursore", "forse", true, [](const TInfoForm& f) { return double(f.UsaCursore); }, 1},
      {"ColoreSfondo", "clNessuno", true, [](const TInfoForm& f) { return double(f.ColoreSfondo); }, 0},
      {"DailyT1", "0", false, [](const TInfoForm& f) { return double(f.DailyT1); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    IniFile ini;
    ini.Parse(std::string("[k]\r\nType=0\r\n") + c.key + "=" + c.value + "\r\n");
    TLayoutReport report(WindowsInfoName);
    const TSelectedGraph g = ReadWindowInfo(ini, "k", EncodeDate(2026, 3, 2), &report);
    EXPECT_DOUBLE_EQ(c.field(g.Info), c.expected);
    EXPECT_EQ(report.Count(BadValuesText), c.refused ? 1u : 0u);
  }

  // Ranges of an irregular chart: a date that is no date, or none any calendar has.
  IniFile ranges;
  ranges.Parse("[k]\r\nType=13\r\nNIrregularDate=3\r\nIrregDateFrom0=02/03/2026\r\nIrregDateFrom1=31/02/2026\r\n"
               "IrregDateFrom2=1e300\r\nIrregDateTo2=-4\r\n");
  TLayoutReport report(WindowsInfoName);
  const TInfoForm f = ReadWindowInfo(ranges, "k", EncodeDate(2026, 3, 5), &report).Info;
  ASSERT_EQ(f.IrregDateFrom.size(), 3u);
  EXPECT_EQ(f.IrregDateFrom[0], EncodeDate(2026, 3, 2));
  EXPECT_EQ(f.IrregDateFrom[1], EncodeDate(2026, 3, 5));
  EXPECT_EQ(f.IrregDateFrom[2], EncodeDate(2026, 3, 5));
  EXPECT_EQ(f.IrregDateTo[2], EncodeDate(2026, 3, 5));
  EXPECT_EQ(report.Count(BadValuesText), 3u);

  // A trend line with a value out of range is left out, not drawn at a default.
  IniFile trends;
  trends.Parse("[k_T]\r\nNTrendLines=4\r\nTrend0_y0=100\r\nTrend0_incli=0,5\r\nTrend0_date=46083\r\n"
               "Trend1_y0=nan\r\nTrend2_date=1e300\r\nTrend3_incli=-1\r\n");
  TLayoutReport lines(WindowsInfoName);
  const std::vector<TTrendLineItem> kept = ReadTrendLines(trends, "k", &lines);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_DOUBLE_EQ(kept[0].y0, 100);
  EXPECT_DOUBLE_EQ(kept[0].incli, 0.5);
  EXPECT_DOUBLE_EQ(kept[1].incli, -1);
  EXPECT_EQ(lines.Count(BadValuesText), 2u);
  trends.Parse("[k_T]\r\nNTrendLines=2000000000\r\n");
  EXPECT_TRUE(ReadTrendLines(trends, "k", &lines).empty());
  EXPECT_EQ(lines.Count(BadValuesText), 3u);
}

// The server product a "Barre A + Livelli" window was opened on goes through its
// description, also when there was none; it names the file the window downloads, so a
// hand-edited value that is no plain file name is refused and counted.
TEST_F(ProfileLayoutTest, AServerBarsWindowKeepsItsProductThroughItsDescription) {
  const struct Case {
    std::optional<std::string> saved;
  } saved[] = {{"FDAXZ6"}, {""}, {std::nullopt}};
  for (const Case& c : saved) {
    SCOPED_TRACE(c.saved.value_or("(not known)"));
    TInfoForm info;
    info.WindowKey = "k";
    info.Type = BARRE_A_PIU_LIVELLI;
    info.DBCode = "FDAX";
    info.NBTicks = 200;
    info.ServerProduct = c.saved;
    IniFile ini;
    WriteWindowInfo(ini, info, true);
    EXPECT_EQ(ini.HasKey("k", "ServerProduct"), c.saved.has_value());
    TLayoutReport report(WindowsInfoName);
    EXPECT_EQ(ReadWindowInfo(ini, "k", EncodeDate(2026, 3, 2), &report).Info.ServerProduct, c.saved);
    EXPECT_EQ(report.Count(BadValuesText), 0u);
  }
  for (const std::string& hostile :
       std::vector<std::string>{"../../QVSettings/x", "a/b", ".nascosto", "FDAX Z6", std::string(65, 'F')}) {
    SCOPED_TRACE(hostile);
    IniFile ini;
    ini.Parse("[k]\r\nType=36\r\nDBCode=FDAX\r\nServerProduct=" + hostile + "\r\n");
    TLayoutReport report(WindowsInfoName);
    EXPECT_FALSE(ReadWindowInfo(ini, "k", EncodeDate(2026, 3, 2), &report).Info.ServerProduct.has_value());
    EXPECT_EQ(report.Count(BadValuesText), 1u);
  }
}

// A server bars window keeps the name of the product it was saved with ("FDAXZ6 Barre A +
// Livelli"), restored before the server's lists come and once they come (with the next
// contract or without it); a new window keeps the product it took from the list.
TEST_F(ProfileLayoutTest, AServerBarsWindowKeepsItsInstrumentNameWhateverTheListsSay) {
  const auto recording = OverrideFrameFactories(BARRE_A_PIU_LIVELLI, &FrameFactoryOf<TfraGHLOC>, nullptr);
  const std::unique_ptr<const void, std::function<void(const void*)>> back(&recording, [&](const void*) {
    OverrideFrameFactories(BARRE_A_PIU_LIVELLI, recording.first, recording.second);
  });
  TfrmMain main;
  ShowMain(main);
  const std::vector<TNamedId> contract = {{"FDAXZ6", 1}}, next = {{"FDAXH7", 1}}, none;
  const std::string name = "FDAXZ6 Barre A + Livelli";
  const auto item = [&](TfrmContainer* w) {
    main.UpdateMenuWindows();
    for (QAction* a : main.findChild<QMenu*>("mnuFinestre")->actions())
      if (a->property("qvWindow").value<QPointer<QWidget>>() == w) return a->text().toStdString();
    return std::string("-");
  };
  for (const std::vector<TNamedId>* later : {&contract, &next, &none}) {
    SCOPED_TRACE(later->empty() ? "no list" : later->front().Name);
    AccProductList = none;  // the lists have not come at the start
    qvtest::TempAppPath::WriteFile(InfoFile(), "[900]\r\nType=" + std::to_string(BARRE_A_PIU_LIVELLI) +
                                                   "\r\nDBCode=FDAX\r\nServerProduct=FDAXZ6\r\n");
    TfrmContainer* w = RestoreWindow("900");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle().toStdString(), name);
    AccProductList = *later;  // the lists come (good or not)
    TfrmContainer::RefreshCaptions();
    EXPECT_EQ(w->windowTitle().toStdString(), name);
    EXPECT_EQ(item(w), "1 " + name);  // its number in "Finestre" and its caption
    delete w;
  }
  // Opened on FDAX while the list names its contract.
  AccProductList = contract;
  TSelectedGraph r;
  r.Confirmed = true;
  r.Style = BARRE_A_PIU_LIVELLI;
  r.SymbolIndex = -1;
  r.Symbol.CodDB = "FDAX";
  SetDefaultChartSettings(r);
  TfrmContainer* opened = TfrmContainer::Open(r, &main, true);
  ASSERT_TRUE(qvtest::WaitFor([&] { return opened->windowTitle().toStdString() == name; }))
      << opened->windowTitle().toStdString();
  AccProductList = next;
  TfrmContainer::RefreshCaptions();
  EXPECT_EQ(opened->windowTitle().toStdString(), name);
  EXPECT_EQ(item(opened), "1 " + name);
  frmMain = nullptr;
}

TEST_F(ProfileLayoutTest, TheListOfOpenWindowsIsBoundedAndItsBadLinesCountedOnce) {
  OpenTrace();
  const std::string longLine(MaxLayoutFileBytes / 2, '7');
  std::string text = "1\r\n" + longLine + "\r\n\r\n  2  \r\n1\r\n[x]\r\n;3\r\n";
  for (int i = 0; i < 300; ++i) text += "k" + std::to_string(i) + "\r\n";
  qvtest::TempAppPath::WriteFile(ActiveFile(), text);
  std::vector<std::string> keys;
  {
    TLayoutReport report(ActiveWindowsName);
    keys = ReadActiveWindows(ActiveFile(), report);
    // The long line, 1 repeated, [x], ;3, and the keys past the limit.
    EXPECT_EQ(report.Count(BadLinesText), 4u + (300 + 2 - MaxRestoredWindows));
  }
  ASSERT_EQ(keys.size(), MaxRestoredWindows);
  EXPECT_EQ(keys[0], "1");
  EXPECT_EQ(keys[1], "2");
  EXPECT_EQ(keys[2], "k0");
  const std::vector<std::string> lines = TraceLinesOf(ActiveWindowsName);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_LT(lines[0].size(), 4 * TLayoutReport::ExampleChars);
  EXPECT_NE(lines[0].find("106 righe scartate (" + longLine.substr(0, TLayoutReport::ExampleChars) +
                          "...; 1 (ripetuta); [x]; ...)"),
            std::string::npos)
      << lines[0];

  // A file past the size limit is not read at all: said so, and no line counted.
  qvtest::TempAppPath::WriteFile(ActiveFile(), std::string(MaxLayoutFileBytes + 1, '1'));
  TLayoutReport report(ActiveWindowsName);
  EXPECT_TRUE(ReadActiveWindows(ActiveFile(), report).empty());
  EXPECT_EQ(report.Count(BadLinesText), 0u);
  report.Flush();
  const std::vector<std::string> whole = TraceLinesOf(ActiveWindowsName);
  ASSERT_EQ(whole.size(), 2u);
  EXPECT_NE(whole[1].find(std::string(ActiveWindowsName) + " : file non letto: file troppo grande ("),
            std::string::npos)
      << whole[1];
  EXPECT_EQ(whole[1].find("non letto)"), std::string::npos) << whole[1];
  EXPECT_EQ(whole[1].find("righe"), std::string::npos) << whole[1];

  // A control character of a bad line never reaches the trace: it stays one line.
  qvtest::TempAppPath::WriteFile(ActiveFile(), "1\r\n[x\x1b\ry]\r\n");
  {
    TLayoutReport escaped(ActiveWindowsName);
    EXPECT_EQ(ReadActiveWindows(ActiveFile(), escaped).size(), 1u);
  }
  const std::vector<std::string> traced = TraceLinesOf(ActiveWindowsName);
  ASSERT_FALSE(traced.empty());
  EXPECT_NE(traced.back().find("1 righe scartate ([x??y])"), std::string::npos) << traced.back();
}

// A comparison chart saved before it had any instrument (its picker cancelled) is not
// reopened: no picker asks before the layout comes back, the next window opens at once,
// one trace line says which were left; the next save drops them for good.
TEST_F(ProfileLayoutTest, AnEmptyComparisonWindowOfAProfileIsNotReopenedNorAskedAgain) {
  OpenTrace();
  TfrmMain main;
  main.show();
  qvtest::TempAppPath::WriteFile(InfoFile(),
                                 "[1]\r\nType=22\r\nDBCode=\r\nDP_NumTit=0\r\nDP_Caption=\r\n"
                                 "[2]\r\nType=19\r\nDBCode=\r\n"
                                 "[3]\r\nType=0\r\nDBCode=FDAX\r\n");
  qvtest::TempAppPath::WriteFile(ActiveFile(), "1\r\n2\r\n3\r\n");
  RestoreProfileWindows();
  // At once: the empty ones take no turn of the restore.
  const std::vector<TfrmContainer*> open = TfrmContainer::OpenChartWindows();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]->WindowKey, "3");
  EXPECT_EQ(open[0]->SelGraph.Style, LINEARE);
  open[0]->tmrStartThread->stop();
  const std::vector<std::string> lines = TraceLinesOf(WindowsInfoName);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("2 finestre senza titoli non riaperte (1; 2)"), std::string::npos) << lines[0];
  EXPECT_EQ(ProfileOperations().SaveProfile(), "");
  EXPECT_EQ(Lines(ActiveFile()), std::vector<std::string>{"3"});
  const IniFile saved = Load(InfoFile());
  EXPECT_FALSE(saved.HasSection("1"));
  EXPECT_FALSE(saved.HasSection("2"));
  EXPECT_TRUE(saved.HasSection("3"));
}

TEST_F(ProfileLayoutTest, AnOversizedDescriptionFileReopensNothing) {
  OpenTrace();
  qvtest::TempAppPath::WriteFile(ActiveFile(), "1\r\n");
  qvtest::TempAppPath::WriteFile(InfoFile(),
                                 "[1]\r\nType=0\r\n;" + std::string(MaxLayoutFileBytes, 'x') + "\r\n");
  RestoreProfileWindows();
  EXPECT_TRUE(TfrmContainer::OpenChartWindows().empty());
  EXPECT_FALSE(ProfileRestoreTimer->RestoreTimer->isActive());
  EXPECT_NE(qvtest::TempAppPath::ReadFile(TraceFilePath()).find("troppo grande"), std::string::npos);
}

// Window i's section with its trend lines' section after it, as a long-grown or damaged
// WindowsInfo.txt holds them (about 1,000 bytes).
std::string LayoutWindow(int i) {
  const std::string key = std::to_string(600000000 + i);
  std::string text = "[" + key + "]\r\nType=0\r\nDBCode=FDAX\r\nLeft=10\r\nTop=10\r\nWidth=400\r\nHeight=300\r\n";
  for (int k = 0; k < 45; ++k) text += "MMPeriodi" + std::to_string(k) + "=" + std::to_string(i) + "\r\n";
  return text + "[" + key + "_T]\r\nNTrendLines=0\r\n";
}

std::string LayoutSections(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += LayoutWindow(i);
  return text;
}

// A description file of more sections than the windows a restore reopens (each window its
// description and its trend lines) is refused whole at once, with one trace line: at the
// start, at a new window's key; the GUI loop's longest pause measured by a timer on it. A
// save then mends it.
TEST_F(ProfileLayoutTest, ADescriptionFileOfMoreSectionsThanCanBeRestoredIsRefusedAtOnce) {
  OpenTrace();
  {
    IniFile ini;
    ini.Parse(LayoutSections(static_cast<int>(MaxRestoredWindows)));
    ASSERT_EQ(ini.Sections().size(), MaxLayoutSections);
    qvtest::TempAppPath::WriteFile(InfoFile(), ini.Text());
    EXPECT_EQ(ReadWindowsInfo(InfoFile())->Sections().size(), MaxLayoutSections);
    qvtest::TempAppPath::WriteFile(InfoFile(), ini.Text() + "[1]\r\nType=0\r\n");
    EXPECT_THROW(ReadWindowsInfo(InfoFile()), std::runtime_error);
  }
  // As many windows as the bytes a read takes hold: thousands of sections.
  std::string big;
  std::size_t windows = 0;
  for (std::string next = LayoutWindow(0); big.size() + next.size() <= MaxLayoutFileBytes;
       next = LayoutWindow(static_cast<int>(++windows)))
    big += next;
  qvtest::TempAppPath::WriteFile(InfoFile(), big);
  qvtest::TempAppPath::WriteFile(ActiveFile(), "600000000\r\n600000001\r\n600000002\r\n");
  // The start, under the main window; its box says the layout was refused.
  TfrmMain main;
  ShowMain(main);
  qvtest::LongestPause pause;
  std::string key;
  QTimer::singleShot(0, [&] {
    RestoreProfileWindows();
    key = MakeWindowKey(6);
  });
  ASSERT_TRUE(qvtest::WaitFor([&] { return !key.empty() && LayoutRefusedBox(); }, 5000));
  qvtest::Pump(std::chrono::milliseconds(20));
  std::printf("[ pauses ] %zu bytes, %zu sections: GUI thread %lld ms for the start and a key\n", big.size(),
              2 * windows, static_cast<long long>(pause.Ms()));
  EXPECT_LT(pause.Ms(), qvtest::BudgetMs(50));
  EXPECT_TRUE(TfrmContainer::OpenChartWindows().empty());
  EXPECT_FALSE(ProfileRestoreTimer->RestoreTimer->isActive());
  EXPECT_EQ(key.rfind("6", 0), 0u);
  std::size_t said = 0;
  std::istringstream trace(qvtest::TempAppPath::ReadFile(TraceFilePath()));
  for (std::string line; std::getline(trace, line);)
    said += line.find("LoadWindowsInfo : " + InfoFile() + " : più di 400 sezioni, non letto") != std::string::npos;
  EXPECT_EQ(said, 1u);

  // The save keeps the open windows' sections only: the next start reopens them.
  TfrmContainer* w = OpenWindow(LINEARE, 1, {10, 20, 400, 300});
  ProfileOperations().SaveProfile();
  EXPECT_TRUE(status.HasMessage(SaveDoneText));
  EXPECT_EQ(ReadWindowsInfo(InfoFile())->Sections(), std::vector<std::string>{w->WindowKey});
  EXPECT_EQ(Lines(ActiveFile()), std::vector<std::string>{w->WindowKey});
}

// A save never writes a layout its restore refuses: windows past those a restore reopens
// are left out, with one trace line.
TEST_F(ProfileLayoutTest, AtMostTheWindowsARestoreReopensAreSaved) {
  OpenTrace();
  for (std::size_t i = 0; i < MaxRestoredWindows + 3; ++i) {
    TfrmContainer* w = OpenWindow(LINEARE, 0, {10, 10, 300, 200});
    Frame(w).SetTrendLines({{46083.5, 100, 2}});
  }
  ProfileOperations().SaveProfile();
  EXPECT_TRUE(status.HasMessage(SaveDoneText));
  EXPECT_EQ(Lines(ActiveFile()).size(), MaxRestoredWindows);
  EXPECT_EQ(ReadWindowsInfo(InfoFile())->Sections().size(), MaxLayoutSections);
  EXPECT_NE(qvtest::TempAppPath::ReadFile(TraceFilePath()).find("SaveProfile : 3 finestre oltre le 200 non salvate"),
            std::string::npos);
}

// A save that fails at any step leaves the last layout saved as it was, both files byte for
// byte, and nothing of its own beside them: files the reader refuses, and each write and
// replace failing as a full disk would make it fail.
TEST_F(ProfileLayoutTest, AFailedSaveKeepsTheLastLayoutByteForByte) {
  TfrmContainer* a = OpenWindow(LINEARE, 0, {10, 20, 640, 400});
  TfrmContainer* b = OpenWindow(IST_5, 1, {30, 40, 500, 300});
  ProfileOperations().SaveProfile();
  ASSERT_TRUE(status.HasMessage(SaveDoneText));
  // The layout changes after it was saved: a save now would write other files.
  SetWindowPlacement(*a, {50, 60, 300, 200});
  b->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  OpenWindow(IST_5, 0, {5, 5, 300, 200});
  const std::string info = qvtest::TempAppPath::ReadFile(InfoFile());
  const std::string active = qvtest::TempAppPath::ReadFile(ActiveFile());

  struct Case {
    std::string name;
    std::function<void()> make;
    std::function<bool()> infoAsMade;  // the refused description file is still the one made
  };
  std::vector<Case> cases = {
      {"WindowsInfo.txt a link to /dev/zero",
       [&] {
         fs::remove(InfoFile());
         fs::create_symlink("/dev/zero", InfoFile());
       },
       [&] { return fs::is_symlink(InfoFile()) && fs::read_symlink(InfoFile()) == "/dev/zero"; }},
      // One over its bound is kept aside, then replaced: ARefusedLayoutIsSaidOnScreenAndKeptAside...
  };
  const std::vector<std::string> steps = {"WindowsInfo.txt scritto a parte", "ActiveWindows.txt scritto a parte",
                                          "WindowsInfo.txt sostituito", "ActiveWindows.txt sostituito"};
  for (const std::string& step : steps)
    cases.push_back({std::string("fails: ") + step,
                     [step] { SetLayoutSaveFaults([step](std::string_view s) { return s != step; }); }, nullptr});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    status.messages.clear();
    c.make();
    ProfileOperations().SaveProfile();
    SetLayoutSaveFaults(nullptr);
    ASSERT_FALSE(status.messages.empty());
    EXPECT_EQ(status.messages.back().first, 0);
    EXPECT_EQ(status.messages.back().second.rfind(SaveFailedText, 0), 0u) << status.messages.back().second;
    if (c.infoAsMade) {
      EXPECT_TRUE(c.infoAsMade());
      fs::remove(InfoFile());
      qvtest::TempAppPath::WriteFile(InfoFile(), info);
    }
    EXPECT_EQ(qvtest::TempAppPath::ReadFile(InfoFile()), info);
    EXPECT_EQ(qvtest::TempAppPath::ReadFile(ActiveFile()), active);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(CurProfile.ProfileDir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{ActiveWindowsName, WindowsInfoName}));
  }

  // With no step failing the two are replaced together, by the steps failed above.
  std::vector<std::string> seen;
  SetLayoutSaveFaults([&](std::string_view s) {
    seen.emplace_back(s);
    return true;
  });
  ProfileOperations().SaveProfile();
  SetLayoutSaveFaults(nullptr);
  EXPECT_EQ(seen, steps);
  EXPECT_TRUE(status.HasMessage(SaveDoneText));
  EXPECT_NE(qvtest::TempAppPath::ReadFile(ActiveFile()), active);
  EXPECT_EQ(ReadWindowsInfo(InfoFile())->Get(a->WindowKey, "Left", ""), "50");
}

// Close -> "Vuoi salvare il profilo?" -> "Sì" with a disk that fails the write: the trader
// is told over the main window, the failure is in the trace, the program stays open with
// its charts and both layout files as they were. Closing again, they either answer "Sì"
// once the disk takes writes again (saved, the program ends) or "No" knowingly (the last
// layout kept, the program ends).
TEST_F(ProfileLayoutTest, ASaveThatFailsAtTheCloseIsToldAndTheProgramStaysOpen) {
  OpenTrace();
  const QMessageBox::StandardButton secondAnswers[] = {QMessageBox::Yes, QMessageBox::No};
  for (const QMessageBox::StandardButton second : secondAnswers) {
    SCOPED_TRACE(second == QMessageBox::Yes ? "Sì again" : "No");
    ClosingDown = false;
    TfrmMain main;
    frmMain = &main;
    main.show();
    main.Services()->tmrShowProfile().stop();
    const QLabel* message = main.StatusPanel(TfrmMain::MessagePanelIndex);
    TfrmContainer* chart = OpenWindow(LINEARE, 0, {10, 20, 640, 400});
    ProfileOperations().SaveProfile();
    SetWindowPlacement(*chart, {50, 60, 300, 200});  // to be saved at the close
    const std::string info = qvtest::TempAppPath::ReadFile(InfoFile());
    const std::string active = qvtest::TempAppPath::ReadFile(ActiveFile());
    const std::size_t tracedBefore = qvtest::TempAppPath::TraceLinesWith("SaveProfile : " + std::string(SaveFailedText)).size();

    SetLayoutSaveFaults([](std::string_view step) { return step != "WindowsInfo.txt scritto a parte"; });
    main.close();
    ASSERT_NE(main.CloseQuestion(), nullptr);
    QTest::mouseClick(main.CloseQuestion()->button(QMessageBox::Yes), Qt::LeftButton);
    ASSERT_TRUE(qvtest::WaitFor([&] { return main.SaveFailedBox() != nullptr; }, 3000));
    QMessageBox* told = main.SaveFailedBox();
    EXPECT_TRUE(told->isVisible());
    EXPECT_EQ(told->parentWidget(), &main);
    EXPECT_TRUE(told->text().startsWith("Il profilo non è stato salvato.\nSalvataggio non riuscito :scrittura di "))
        << told->text().toStdString();
    EXPECT_TRUE(told->text().contains("WindowsInfo.txt")) << told->text().toStdString();
    qvtest::Pump(std::chrono::milliseconds(50));
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(ClosingDown);
    EXPECT_TRUE(chart->isVisible());
    // The red status line says it too, while the program stays.
    EXPECT_TRUE(message->text().startsWith(SaveFailedText)) << message->text().toStdString();
    EXPECT_EQ(qvtest::TempAppPath::TraceLinesWith("SaveProfile : " + std::string(SaveFailedText)).size(), tracedBefore + 1);
    EXPECT_EQ(qvtest::TempAppPath::ReadFile(InfoFile()), info);
    EXPECT_EQ(qvtest::TempAppPath::ReadFile(ActiveFile()), active);
    QTest::mouseClick(told->button(QMessageBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(qvtest::WaitFor([&] { return main.SaveFailedBox() == nullptr; }, 3000));

    if (second == QMessageBox::Yes) SetLayoutSaveFaults(nullptr);
    main.close();
    ASSERT_NE(main.CloseQuestion(), nullptr) << "asked again";
    QTest::mouseClick(main.CloseQuestion()->button(second), Qt::LeftButton);
    ASSERT_TRUE(qvtest::WaitFor([&] { return ClosingDown && !main.isVisible(); }, 3000));
    EXPECT_EQ(main.SaveFailedBox(), nullptr);
    SetLayoutSaveFaults(nullptr);
    if (second == QMessageBox::Yes) {
      EXPECT_EQ(ReadWindowsInfo(InfoFile())->Get(chart->WindowKey, "Left", ""), "50");
    } else {
      EXPECT_EQ(qvtest::TempAppPath::ReadFile(InfoFile()), info);
      EXPECT_EQ(qvtest::TempAppPath::ReadFile(ActiveFile()), active);
    }
    chart->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Profile files that are no regular file (a FIFO waits for a writer for good, a link to
// /dev/zero never ends): the start, a new window's key and "RIPARA" go on at once, with
// the GUI loop's longest pause measured by a timer on it.
TEST_F(ProfileLayoutTest, ProfileFilesThatAreNoRegularFileHoldNothing) {
  OpenTrace();
  TfrmMain main;
  ShowMain(main);
  fs::create_directories(CurProfile.ProfileDir);
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
  } kinds[] = {{"FIFO", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
               {"/dev/zero", [](const std::string& f) { fs::create_symlink("/dev/zero", f); }}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    fs::remove(ActiveFile());
    fs::remove(InfoFile());
    k.make(ActiveFile());
    qvtest::TempAppPath::WriteFile(InfoFile(), "[1]\r\nType=0\r\n");
    qvtest::LongestPause pause;
    bool restored = false;
    QTimer::singleShot(0, [&] {
      RestoreProfileWindows();
      restored = true;
    });
    ASSERT_TRUE(qvtest::WaitFor([&] { return restored; }, 3000));
    qvtest::Pump(std::chrono::milliseconds(20));
    const qint64 start = pause.Ms();
    EXPECT_TRUE(TfrmContainer::OpenChartWindows().empty());
    EXPECT_FALSE(ProfileRestoreTimer->RestoreTimer->isActive());

    fs::remove(InfoFile());
    k.make(InfoFile());
    fs::remove(ActiveFile());  // a write to the FIFO left there would wait for a reader
    qvtest::TempAppPath::WriteFile(ActiveFile(), "1\r\n");
    qvtest::LongestPause later;
    std::string key, repaired;
    QTimer::singleShot(0, [&] {
      key = MakeWindowKey(6);
      repaired = RepairActiveWindowsFile();
      RestoreProfileWindows();
    });
    ASSERT_TRUE(qvtest::WaitFor([&] { return !repaired.empty(); }, 3000));
    qvtest::Pump(std::chrono::milliseconds(20));
    std::printf("[ pauses ] %s: GUI thread %lld ms at the start, %lld ms for a key, repair and start\n", k.name,
                static_cast<long long>(start), static_cast<long long>(later.Ms()));
    EXPECT_LT(start, qvtest::BudgetMs(50));
    EXPECT_LT(later.Ms(), qvtest::BudgetMs(50));
    EXPECT_EQ(key.rfind("6", 0), 0u);
    EXPECT_EQ(repaired, "File WindowsInfo.txt non leggibile per il profilo selezionato!");
    EXPECT_TRUE(TfrmContainer::OpenChartWindows().empty());
    const std::vector<std::string> said = TraceLinesOf(ActiveWindowsName);
    ASSERT_FALSE(said.empty());
    EXPECT_TRUE(said.back().ends_with(std::string(ActiveWindowsName) + " : file non letto: non è un file regolare"))
        << said.back();
  }
}

// ---- a description file at its bounds ----

constexpr const char* BoundKey = "600000000";

// A WindowsInfo.txt as a save writes it: `sections` chart windows of `lines` lines each,
// the first (BoundKey) a line chart of FDAX with one alarm; the filler lines are `width`
// bytes with their line end.
std::string BoundFile(std::size_t sections, std::size_t lines, std::size_t width) {
  std::string text;
  for (std::size_t s = 0; s < sections; ++s) {
    if (s > 0) text += "\r\n";
    text += "[" + std::to_string(600000000 + s) + "]\r\n";
    std::size_t n = 0;
    auto add = [&](const std::string& line) {
      text += line + "\r\n";
      ++n;
    };
    add("Type=0");
    if (s == 0)
      for (const char* line : {"DBCode=FDAX", "AlarmsCount=1", "AlarmSerie0=0", "AlarmType0=1", "AlarmValue0=2.5",
                               "AlarmSound0=a.wav", "AlarmReloadSound0=10", "AlarmEnable0=1"})
        add(line);
    while (n < lines) {
      std::string line = "F" + std::to_string(n) + "=";
      if (line.size() + 2 < width) line.append(width - 2 - line.size(), 'x');
      add(line);
    }
  }
  return text;
}

std::size_t LineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// text with empty lines after it up to `lines` lines.
std::string WithLines(std::string text, std::size_t lines) {
  for (std::size_t n = LineCount(text); n < lines; ++n) text += "\r\n";
  return text;
}

// text with a comment line after it up to `bytes` bytes.
std::string WithBytes(std::string text, std::size_t bytes) {
  text += ";";
  text.append(bytes - text.size() - 2, 'x');
  return text + "\r\n";
}

std::string HeadLines(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += "riga " + std::to_string(i) + "\r\n";
  return text;
}

double MsOf(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The least of three runs of f: what f costs, without a pause of the machine's own.
double LeastMsOf(const std::function<void()>& f) { return std::min({MsOf(f), MsOf(f), MsOf(f)}); }

// A description file at each of its bounds, and one line, section or byte past it, on the
// GUI thread as the program reads and writes it: the restore (the read and the window's
// keys), a new window's key, the chart window's alarms read and written, the window's own
// save and the profile's. Each read and each write of alarms or of a window is a short
// pause whatever the file holds; a file past a bound gives nothing, traced once; a write
// is made whole or not at all, never leaving a file a read refuses; a refused file is
// never rewritten, but by the profile's save, which keeps it aside first, then keeps only
// the open windows and mends a file past a count with the sections read whole before it.
TEST_F(ProfileLayoutTest, ADescriptionFileAtItsBoundsIsReadAndPastThemRefusedWithoutAPause) {
  OpenTrace();
  const std::string sectionsAt = BoundFile(MaxLayoutSections, 2, 0);
  const std::size_t linesASection = MaxLayoutSectionLines / 2;
  const std::string linesAt = WithLines(BoundFile(MaxLayoutLines / linesASection - 1, linesASection, 12), MaxLayoutLines);
  const std::string bytesAt =
      WithBytes(BoundFile(MaxLayoutSections, MaxLayoutFileBytes / MaxLayoutSections / 160 - 1, 160), MaxLayoutFileBytes);
  const std::string sectionAt = BoundFile(1, MaxLayoutSectionLines, 12);
  const std::string head = HeadLines(MaxLayoutSectionLines);
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> refused;  // the cause traced; nullopt: read whole
    bool written;                        // the alarms and the window's save are written into it
    bool saved;                          // the profile's save replaces it
  } cases[] = {
      {"sections at their bound", sectionsAt, std::nullopt, true, true},
      {"a section more", sectionsAt + "\r\n[1]\r\nType=0\r\n", "più di 400 sezioni, non letto", false, true},
      {"lines at their bound", linesAt, std::nullopt, true, true},  // its empty lines are not written again
      {"a line more", linesAt + "\r\n", "più di " + std::to_string(MaxLayoutLines) + " righe, non letto", false,
       true},
      // What is written would make the section too long: nothing is written.
      {"a section's lines at their bound", sectionAt, std::nullopt, false, false},
      {"a line more in a section", sectionAt + "F=1\r\n", "righe nella sezione [600000000], non letto", false,
       true},
      {"lines before the first section at their bound", head + BoundFile(1, 9, 0), std::nullopt, true, true},
      {"a line more before the first section", head + "riga\r\n" + BoundFile(1, 9, 0),
       "righe prima della prima sezione, non letto", false, true},
      // What is written would make the file too big; the profile's save leaves out the closed windows.
      {"bytes at their bound", bytesAt, std::nullopt, false, true},
      // Refused whole: the profile's save keeps it aside, then replaces it.
      {"a byte more", bytesAt + " ", "file troppo grande", false, true},
      {"16 MiB in 400 sections", BoundFile(400, 1046, 40), "file troppo grande", false, true},
      {"16 MiB in one section of short lines", BoundFile(1, 1398000, 12), "file troppo grande", false, true},
      {"64,000 small sections", BoundFile(64000, 1, 0), "più di 400 sezioni, non letto", false, true},
  };
  ASSERT_EQ(LineCount(linesAt), MaxLayoutLines);
  ASSERT_EQ(bytesAt.size(), MaxLayoutFileBytes);
  ASSERT_LE(LineCount(bytesAt), MaxLayoutLines);
  TAlarmSetting alarm;
  alarm.Serie = 0;
  alarm.AlarmType = 1;
  alarm.Value = 7.5;
  alarm.Sound = "b.wav";
  const std::vector<TAlarmSetting> written = {alarm, alarm};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetTraceFileOnce();
    for (TfrmContainer* w : AllWindows()) delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto traced = [&] { return qvtest::TempAppPath::TraceLinesWith("LoadWindowsInfo : " + InfoFile() + " : "); };
    const std::size_t tracedBefore = traced().size();
    qvtest::TempAppPath::WriteFile(InfoFile(), c.text);
    qvtest::TempAppPath::WriteFile(ActiveFile(), std::string(BoundKey) + "\r\n");

    // The restore: the file read once for the list, then the first window opened from it.
    const double restore = MsOf([] { RestoreProfileWindows(); });
    ProfileRestoreTimer->RestoreTimer->stop();
    ASSERT_EQ(TfrmContainer::OpenChartWindows().size(), c.refused ? 0u : 1u);
    TfrmContainer* w = c.refused ? OpenWindow(LINEARE, 0, {10, 20, 400, 300}) : TfrmContainer::OpenChartWindows()[0];
    w->WindowKey = BoundKey;
    const double layout = LeastMsOf([&] {
      quietly([&] {
        const std::shared_ptr<const IniFile> info = ReadWindowsInfo(InfoFile());
        TLayoutReport report(WindowsInfoName);
        ReadWindowInfo(*info, BoundKey, qv::Now(), &report);
        ReadTrendLines(*info, BoundKey, &report);
      });
    });
    std::string key;
    const double keyMs = LeastMsOf([&] { key = MakeWindowKey(6); });
    EXPECT_EQ(key.rfind("6", 0), 0u);
    std::size_t read = 0;
    const double alarms = LeastMsOf([&] { read = ReadChartAlarms(WindowsInfoFile(), BoundKey).size(); });
    EXPECT_EQ(read, c.refused ? 0u : 1u);
    // Every read above met a refused file: one trace line for them all.
    const std::vector<std::string> said = traced();
    ASSERT_EQ(said.size() - tracedBefore, c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_NE(said.back().find(*c.refused), std::string::npos) << said.back();
    }

    // A write is made whole, read back whole, or not made and the file left as it was; a
    // refused file is never rewritten. The least of three writes into the file as made.
    auto write = [&](const char* what, const std::function<void()>& f, const std::function<bool()>& holds) {
      SCOPED_TRACE(what);
      double ms = 1e9;
      bool made = false;
      for (int i = 0; i < 3; ++i) {
        qvtest::TempAppPath::WriteFile(InfoFile(), c.text);
        ms = std::min(ms, MsOf([&] { made = quietly(f); }));
      }
      if (made) {
        EXPECT_NO_THROW(ReadWindowsInfo(InfoFile()));
        EXPECT_TRUE(holds());
      } else {
        EXPECT_EQ(qvtest::TempAppPath::ReadFile(InfoFile()), c.text);
      }
      return std::pair(ms, made);
    };
    const auto [alarmWrite, alarmsWritten] =
        write("alarms", [&] { WriteChartAlarms(WindowsInfoFile(), BoundKey, written); },
              [&] { return ReadChartAlarms(WindowsInfoFile(), BoundKey).size() == 2; });
    const auto [save, saved] = write("the window's save", [&] { SaveWindowInfo(DescribeWindow(*w), true, ""); },
                                     [&] {
      return ReadWindowsInfo(InfoFile())->Get(BoundKey, "Width", "") == std::to_string(WindowPlacement(*w).Width);
    });
    status.messages.clear();
    const auto [profile, replaced] = write("the profile's save", [&] {
      ProfileOperations().SaveProfile();
      if (!status.HasMessage(SaveDoneText)) throw std::runtime_error("non salvato");
    }, [&] { return ReadWindowsInfo(InfoFile())->Sections() == std::vector<std::string>{BoundKey}; });
    EXPECT_EQ(alarmsWritten, c.written);
    EXPECT_EQ(saved, c.written);
    EXPECT_EQ(replaced, c.saved);
    // A refused file met by the restore and three saves is kept aside once, as it was.
    const std::vector<fs::path> kept = KeptCopies();
    ASSERT_EQ(kept.size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_TRUE(FileText(kept[0]) == c.text);
      fs::remove(kept[0]);
    }
    std::printf("[ figures ] %s: %zu bytes, %zu sections, %zu lines: restore %.0f ms, layout read and keys %.0f ms, "
                "new key %.0f ms, alarms read %.0f ms, alarms written %.0f ms (%s), window save %.0f ms (%s), "
                "profile save %.0f ms (%s)\n",
                c.name, c.text.size(), static_cast<std::size_t>(std::count(c.text.begin(), c.text.end(), '[')),
                LineCount(c.text), restore, layout, keyMs, alarms, alarmWrite, alarmsWritten ? "made" : "refused",
                save, saved ? "made" : "refused", profile, replaced ? "made" : "refused");
    for (const double ms : {layout, keyMs, alarms, alarmWrite, save}) EXPECT_LT(ms, qvtest::BudgetMs(50));
    if (c.refused) {  // no window to open: the restore is the read alone
      EXPECT_LT(restore, qvtest::BudgetMs(50));
    }
  }
}

// ---- a refused layout, a layout past the bounds, a heavy layout ----

// Description files the restore refuses, past each bound and one the earlier bound of
// 16 MiB took: no window reopens, and a box over the main window says so, with the cause
// and where the file is kept; the file is kept aside as it was, once however often it is
// met. A save then replaces it (with the open windows; with none only the list goes) and
// the copy stays. Of many refused files the newest MaxKeptLayouts are kept.
TEST_F(ProfileLayoutTest, ARefusedLayoutIsSaidOnScreenAndKeptAsideBeforeASaveReplacesIt) {
  OpenTrace();
  TfrmMain main;
  ShowMain(main);
  const std::string layout = LayoutSections(3);
  std::string sectionPast = layout + "[9]\r\n";
  for (std::size_t i = 0; i <= MaxLayoutSectionLines; ++i) sectionPast += "F" + std::to_string(i) + "=1\r\n";
  const struct {
    const char* name;
    std::string text;
    std::string cause;
  } cases[] = {
      {"past its lines", WithLines(layout, MaxLayoutLines + 1), "più di " + std::to_string(MaxLayoutLines) + " righe, non letto"},
      {"past its sections", LayoutSections(static_cast<int>(MaxRestoredWindows)) + "[1]\r\nType=0\r\n",
       "più di " + std::to_string(MaxLayoutSections) + " sezioni, non letto"},
      {"past its bytes", WithBytes(layout, MaxLayoutFileBytes + 1), "file troppo grande"},
      {"a section past its lines", sectionPast, "righe nella sezione [9]"},
      {"3 MiB, as the earlier bound of 16 MiB took", BoundFile(400, 190, 40), "file troppo grande"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const bool windowOpen = i % 2 == 0;
    SCOPED_TRACE(std::string(c.name) + (windowOpen ? ", saved with a window open" : ", saved with none"));
    qvtest::TempAppPath::WriteFile(InfoFile(), c.text);
    qvtest::TempAppPath::WriteFile(ActiveFile(), "600000000\r\n600000001\r\n");

    std::vector<fs::path> kept;
    for (int restore = 0; restore < 2; ++restore) {
      const QPointer<QMessageBox> before = LayoutRefusedBox();
      RestoreProfileWindows();
      EXPECT_TRUE(TfrmContainer::OpenChartWindows().empty());
      EXPECT_FALSE(ProfileRestoreTimer->RestoreTimer->isActive());
      // Right after the restore: the box of an earlier one goes.
      ASSERT_TRUE(qvtest::WaitFor([&] { return LayoutRefusedBox() && LayoutRefusedBox() != before.data(); }, 5000));
      QMessageBox* box = LayoutRefusedBox();
      EXPECT_TRUE(box->isVisible());
      EXPECT_TRUE(qvtest::WaitFor([&] { return before.isNull() || !before->isVisible(); }, 2000));
      EXPECT_EQ(box->parentWidget(), &main);
      const std::string said = box->text().toStdString();
      EXPECT_EQ(said.rfind(std::string(LayoutNotRestoredText) + " (profilo \"Prova\").\n" + InfoFile() + ": ", 0), 0u)
          << said;
      EXPECT_NE(said.find(c.cause), std::string::npos) << said;
      // Met again, the same copy.
      if (restore == 0) kept = KeptCopies();
      ASSERT_EQ(KeptCopies(), kept);
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_NE(said.find("Il file è conservato com'è in " + kept[0].string() + "."), std::string::npos) << said;
      EXPECT_TRUE(FileText(kept[0]) == c.text);
      EXPECT_TRUE(kept[0].filename().string().ends_with(".txt"));
    }

    TfrmContainer* w = windowOpen ? OpenWindow(LINEARE, 0, {10, 20, 400, 300}) : nullptr;
    status.messages.clear();
    ProfileOperations().SaveProfile();
    EXPECT_TRUE(status.HasMessage(SaveDoneText));
    if (w) {
      EXPECT_EQ(ReadWindowsInfo(InfoFile())->Sections(), std::vector<std::string>{w->WindowKey});
      EXPECT_EQ(Lines(ActiveFile()), std::vector<std::string>{w->WindowKey});
    } else {
      EXPECT_FALSE(fs::exists(ActiveFile()));
      EXPECT_TRUE(FileText(InfoFile()) == c.text);
    }
    EXPECT_EQ(KeptCopies(), kept);
    EXPECT_TRUE(FileText(kept[0]) == c.text);
    fs::remove(kept[0]);
    for (TfrmContainer* open : AllWindows()) delete open;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // A refused file met first by a save (written after the restore): kept aside, then replaced.
  {
    const std::string text = WithLines(layout + ";salvato\r\n", MaxLayoutLines + 1);
    qvtest::TempAppPath::WriteFile(InfoFile(), text);
    TfrmContainer* w = OpenWindow(LINEARE, 0, {10, 20, 400, 300});
    status.messages.clear();
    ProfileOperations().SaveProfile();
    EXPECT_TRUE(status.HasMessage(SaveDoneText));
    EXPECT_EQ(ReadWindowsInfo(InfoFile())->Sections(), std::vector<std::string>{w->WindowKey});
    const std::vector<fs::path> kept = KeptCopies();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(FileText(kept[0]) == text);
    fs::remove(kept[0]);
    delete w;
  }

  // Refused files one after another, each other than the last: the newest are kept.
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < MaxKeptLayouts + 2; ++i) {
    texts.push_back(WithLines(layout + ";" + std::to_string(i) + "\r\n", MaxLayoutLines + 1));
    qvtest::TempAppPath::WriteFile(InfoFile(), texts.back());
    qvtest::TempAppPath::WriteFile(ActiveFile(), "600000000\r\n");
    const QPointer<QMessageBox> before = LayoutRefusedBox();
    RestoreProfileWindows();
    ASSERT_TRUE(qvtest::WaitFor([&] { return LayoutRefusedBox() && LayoutRefusedBox() != before.data(); }, 5000));
  }
  const std::vector<fs::path> kept = KeptCopies();
  ASSERT_EQ(kept.size(), MaxKeptLayouts);
  for (std::size_t i = 0; i < kept.size(); ++i)
    EXPECT_TRUE(FileText(kept[i]) == texts[i + 2]) << kept[i];
  delete LayoutRefusedBox();
  frmMain = nullptr;
}

// Trend lines a trader drew, more than the file's bounds hold: the save writes nothing and
// names the window to trim first, the one of the most lines; trimmed, the layout is saved.
// A window of more trend lines than a restore takes is named as well.
TEST_F(ProfileLayoutTest, ALayoutPastTheFileBoundsIsNotSavedAndNamesTheWindowToTrim) {
  // Five windows of most trend lines are past the file's lines; four are not.
  std::vector<TfrmContainer*> windows;
  constexpr std::size_t Windows = 5, Heaviest = 2;
  static_assert((Windows - 1) * 3 * (MaxTrendLines - 100) + 3 * MaxTrendLines > MaxLayoutLines);
  static_assert((Windows - 1) * 3 * (MaxTrendLines - 100) + Windows * 80 < MaxLayoutLines);
  for (std::size_t i = 0; i < Windows; ++i) windows.push_back(OpenWindow(LINEARE, i == Heaviest ? 1 : 0, {10, 10, 300, 200}));
  ProfileOperations().SaveProfile();
  ASSERT_TRUE(status.HasMessage(SaveDoneText));
  const std::string info = qvtest::TempAppPath::ReadFile(InfoFile());
  const std::string active = qvtest::TempAppPath::ReadFile(ActiveFile());
  const auto lines = [](std::int32_t n) { return std::vector<TTrendLineItem>(static_cast<std::size_t>(n), {46083.5, 100, 0.5}); };
  for (std::size_t i = 0; i < windows.size(); ++i)
    Frame(windows[i]).SetTrendLines(lines(i == Heaviest ? MaxTrendLines : MaxTrendLines - 100));
  const auto failedWith = [&](const std::string& why) {
    status.messages.clear();
    const std::string failure = ProfileOperations().SaveProfile();
    EXPECT_EQ(failure, SaveFailedText + why);
    EXPECT_EQ(qvtest::TempAppPath::ReadFile(InfoFile()), info);
    EXPECT_EQ(qvtest::TempAppPath::ReadFile(ActiveFile()), active);
  };
  failedWith(std::string(WindowsInfoName) + " non scritto: più di " + std::to_string(MaxLayoutLines) +
             " righe. Togliere linee di tendenza o allarmi, prima di tutto dalla finestra \"" +
             windows[Heaviest]->windowTitle().toStdString() + "\" (n. 3 in \"Finestre\"): " +
             std::to_string(MaxTrendLines) + " linee di tendenza, 0 allarmi");

  Frame(windows[Heaviest]).SetTrendLines({});
  status.messages.clear();
  EXPECT_EQ(ProfileOperations().SaveProfile(), "");
  EXPECT_TRUE(status.HasMessage(SaveDoneText));
  EXPECT_EQ(ReadTrendLines(*ReadWindowsInfo(InfoFile()), windows[0]->WindowKey).size(),
            static_cast<std::size_t>(MaxTrendLines - 100));

  for (TfrmContainer* w : windows) Frame(w).SetTrendLines({});
  Frame(windows[3]).SetTrendLines(lines(MaxTrendLines + 1));
  ProfileOperations().SaveProfile();
  const std::string saved = qvtest::TempAppPath::ReadFile(InfoFile());
  status.messages.clear();
  EXPECT_EQ(ProfileOperations().SaveProfile(),
            SaveFailedText + ("la finestra \"" + windows[3]->windowTitle().toStdString() + "\" (n. 4 in \"Finestre\") ha " +
                              std::to_string(MaxTrendLines + 1) + " linee di tendenza, al massimo " +
                              std::to_string(MaxTrendLines) + ": eliminarne almeno 1"));
  EXPECT_EQ(qvtest::TempAppPath::ReadFile(InfoFile()), saved);
}

// "Save Profile ..." past the layout file's bounds, as a trader meets it: five windows of one
// caption, one of them of most trend lines. The failure is told in a box over the main
// window with its whole text (the status line fades and cuts it), and the window to trim is
// named by its number in "Finestre", whose item of that number brings it to the front.
TEST_F(ProfileLayoutTest, ASaveByTheMenuPastTheBoundsIsToldWholeAndNamesTheWindowByItsNumber) {
  TfrmMain main;
  ShowMain(main);
  std::vector<TfrmContainer*> windows;
  constexpr std::size_t Windows = 5, Heaviest = 3;
  for (std::size_t i = 0; i < Windows; ++i) windows.push_back(OpenWindow(LINEARE, 0, {10, 10, 300, 200}));
  for (std::size_t i = 1; i < Windows; ++i) ASSERT_EQ(windows[i]->windowTitle(), windows[0]->windowTitle());
  const auto lines = [](std::int32_t n) { return std::vector<TTrendLineItem>(static_cast<std::size_t>(n), {46083.5, 100, 0.5}); };
  for (std::size_t i = 0; i < windows.size(); ++i)
    Frame(windows[i]).SetTrendLines(lines(i == Heaviest ? MaxTrendLines : MaxTrendLines - 100));
  main.UpdateMenuWindows();
  main.findChild<QAction*>("mnuSaveProfile")->trigger();
  QPointer<QMessageBox> told = main.findChild<QMessageBox*>("SaveFailedMessage");
  ASSERT_NE(told, nullptr);
  EXPECT_TRUE(told->isVisible());
  EXPECT_FALSE(status.messages.empty());
  const std::string failure = status.messages.back().second;  // what the status line showed
  ASSERT_EQ(failure.rfind(SaveFailedText, 0), 0u) << failure;
  EXPECT_TRUE(told->text().toStdString().find(failure) != std::string::npos) << told->text().toStdString();
  const auto* label = told->findChild<QLabel*>("qt_msgbox_label");
  ASSERT_NE(label, nullptr);
  EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "the whole text";
  // The number it names is the item of "Finestre" that brings the heaviest window forward.
  const std::string named = "\" (n. ";
  const std::size_t at = failure.find(named);
  ASSERT_NE(at, std::string::npos) << failure;
  const int number = std::stoi(failure.substr(at + named.size()));
  const QList<QAction*> items = main.findChild<QMenu*>("mnuFinestre")->actions();
  ASSERT_EQ(items.size(), TWindowList::FixedItems + static_cast<qsizetype>(Windows));
  ASSERT_GE(number, 1);
  ASSERT_LE(number, static_cast<int>(Windows));
  QAction* item = items[TWindowList::FixedItems + number - 1];
  // The menu shows the number the message names: captions repeat, numbers do not.
  EXPECT_EQ(item->text(), QString::number(number) + " " + windows[Heaviest]->windowTitle());
  {
    QMenu* menu = main.findChild<QMenu*>("mnuFinestre");
    menu->popup(main.mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(qvtest::WaitFor([&] { return menu->isVisible(); }));
    const QImage shown = menu->grab().toImage();
    std::set<std::vector<QRgb>> painted;  // each window's item as the menu paints it
    for (std::size_t i = 0; i < Windows; ++i) {
      const QRect r = menu->actionGeometry(items[TWindowList::FixedItems + static_cast<qsizetype>(i)]);
      std::vector<QRgb> pixels;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) pixels.push_back(shown.pixel(x, y));
      painted.insert(pixels);
    }
    EXPECT_EQ(painted.size(), Windows) << "windows of one caption told apart in the menu";
    menu->hide();
  }
  item->trigger();
  ASSERT_NE(main.MdiArea()->activeSubWindow(), nullptr);
  EXPECT_EQ(main.MdiArea()->activeSubWindow()->widget(), windows[Heaviest]);
  told->button(QMessageBox::Ok)->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(told.isNull());
  frmMain = nullptr;
}

// A layout as a trader's grows: a hundred line charts, each with sixty trend lines and ten
// alarms, some 30,000 lines (beyond the 25,000 this file was held to before). It reopens
// whole, its read a short pause.
TEST_F(ProfileLayoutTest, AHeavyLayoutOfManyWindowsTrendLinesAndAlarmsReopens) {
  constexpr int Windows = 100, Trends = 60, Alarms = 10;
  std::string text, keys;
  for (int i = 0; i < Windows; ++i) {
    const std::string key = std::to_string(600000000 + i);
    keys += key + "\r\n";
    text += "[" + key + "]\r\nType=0\r\nDBCode=FDAX\r\nLeft=10\r\nTop=10\r\nWidth=400\r\nHeight=300\r\n";
    for (int k = 0; k < 45; ++k) text += "MMPeriodi" + std::to_string(k) + "=" + std::to_string(i) + "\r\n";
    text += "AlarmsCount=" + std::to_string(Alarms) + "\r\n";
    for (int a = 0; a < Alarms; ++a) {
      const std::string n = std::to_string(a);
      text += "AlarmSerie" + n + "=1\r\nAlarmType" + n + "=1\r\nAlarmValue" + n + "=-1500.5\r\nAlarmSound" + n +
              "=QVSounds\\OverShooting.wav\r\nAlarmReloadSound" + n + "=10\r\nAlarmEnable" + n + "=1\r\n";
    }
    text += "\r\n[" + key + "_T]\r\nNTrendLines=" + std::to_string(Trends) + "\r\n";
    for (int t = 0; t < Trends; ++t) {
      const std::string n = "Trend" + std::to_string(t);
      text += n + "_y0=15234.25\r\n" + n + "_incli=-0.0123456789012345\r\n" + n + "_date=46083.4123456789\r\n";
    }
    text += "\r\n";
  }
  ASSERT_GT(LineCount(text), 25000u);
  qvtest::TempAppPath::WriteFile(InfoFile(), text);
  qvtest::TempAppPath::WriteFile(ActiveFile(), keys);
  const double read = LeastMsOf([&] { ReadWindowsInfo(InfoFile()); });
  std::printf("[ figures ] %zu bytes, %zu lines: read %.1f ms\n", text.size(), LineCount(text), read);
  EXPECT_LT(read, qvtest::BudgetMs(50));

  std::vector<std::string> restored;
  ProfileRestoreTimer->Restore = [&](const std::string& key) { restored.push_back(key); };
  RestoreProfileWindows();
  while (ProfileRestoreTimer->NextIndex < ProfileRestoreTimer->Keys.size()) ProfileRestoreTimer->RestoreNext(ProfileRestoreTimer);
  ProfileRestoreTimer->Restore = nullptr;
  EXPECT_EQ(LayoutRefusedBox(), nullptr);
  EXPECT_EQ(restored.size(), static_cast<std::size_t>(Windows));
  const std::shared_ptr<const IniFile> info = ReadWindowsInfo(InfoFile());
  TfrmContainer* w = RestoreWindow("600000050", info.get());
  EXPECT_EQ(Frame(w).TrendLines().size(), static_cast<std::size_t>(Trends));
  EXPECT_EQ(ReadChartAlarms(WindowsInfoFile(), "600000050").size(), static_cast<std::size_t>(Alarms));
}

// ---- "RIPARA" ----

TEST_F(ProfileLayoutTest, RepairRebuildsTheListFromTheSections) {
  EXPECT_EQ(RepairActiveWindowsFile(), "File WindowsInfo.txt non presente per il profilo selezionato!");
  qvtest::TempAppPath::WriteFile(InfoFile(), "[11_T]\r\nNTrendLines=1\r\n");
  EXPECT_EQ(RepairActiveWindowsFile(), "Nessun grafico trovato per il profilo selezionato!");
  EXPECT_FALSE(fs::exists(ActiveFile()));
  qvtest::TempAppPath::WriteFile(InfoFile(), "[11]\r\nType=0\r\n[11_T]\r\nNTrendLines=1\r\n[22]\r\nType=1\r\n");
  qvtest::TempAppPath::WriteFile(ActiveFile(), "old\r\n");
  EXPECT_EQ(RepairActiveWindowsFile(), "Profilo Riparato!!");
  EXPECT_EQ(Lines(ActiveFile()), (std::vector<std::string>{"11", "22"}));

  // No further than the lines a read of the file takes, traced once.
  OpenTrace();
  qvtest::TempAppPath::WriteFile(InfoFile(), "[11]\r\n" + std::string(MaxLayoutLines - 1, '\n') + "[22]\r\n");
  EXPECT_EQ(RepairActiveWindowsFile(), "Profilo Riparato!!");
  EXPECT_EQ(Lines(ActiveFile()), std::vector<std::string>{"11"});
  EXPECT_EQ(RepairActiveWindowsFile(), "Profilo Riparato!!");
  EXPECT_EQ(qvtest::TempAppPath::TraceLinesWith("RepairActiveWindows : " + InfoFile() + " : più di " +
                                                 std::to_string(MaxLayoutLines) + " righe")
                .size(),
            1u);
}

// ---- the restore's order ----

TEST_F(ProfileLayoutTest, RestoreOrderFollowsLoadEndsAndTheDelayAndSkipsAFailingKey) {
  std::vector<std::string> opened;
  TTimerClass& t = *ProfileRestoreTimer;
  t.Restore = [&](const std::string& k) {
    opened.push_back(k);
    if (k == "bad") throw std::runtime_error("creazione non riuscita");
  };
  EXPECT_EQ(t.RestoreTimer->interval(), 5000);
  t.Start({"a", "bad", "b", "c"});
  EXPECT_EQ(opened, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(t.RestoreTimer->isActive());
  t.RestoreNext(&t);  // "a" ended its load; "bad" fails and "b" follows at once
  EXPECT_EQ(opened, (std::vector<std::string>{"a", "bad", "b"}));
  EXPECT_EQ(t.NextIndex, 3u);
  EXPECT_TRUE(t.RestoreTimer->isActive());
  t.OnRestoreTimer();  // "b" did not load within the delay
  EXPECT_EQ(opened.back(), "c");
  EXPECT_TRUE(t.RestoreTimer->isActive());
  t.OnRestoreTimer();  // the list is done
  EXPECT_FALSE(t.RestoreTimer->isActive());
  t.RestoreNext(&t);  // a later end of load changes nothing
  EXPECT_FALSE(t.RestoreTimer->isActive());
  EXPECT_EQ(opened, (std::vector<std::string>{"a", "bad", "b", "c"}));
}

qv::TfraGBase* NoFrame(QWidget*, qv::GStyle, const qv::TFrameContext&) { throw std::runtime_error("grafico non creato"); }

TEST_F(ProfileLayoutTest, EachRestoredWindowOpensAfterThePreviousOneLoaded) {
  qvtest::TempAppPath::WriteFile(InfoFile(),
                                 "[1]\r\nType=0\r\nDBCode=FDAX\r\n[2]\r\nType=3\r\nDBCode=FDAX\r\n"
                                 "[3]\r\nType=1\r\nDBCode=FESX\r\n[4]\r\nType=2\r\nDBCode=FDAX\r\n");
  qvtest::TempAppPath::WriteFile(ActiveFile(), "1\r\n2\r\n3\r\n4\r\n");
  const auto saved = OverrideFrameFactories(CVBARS_TT, &NoFrame, nullptr);  // key 2's chart fails
  // A delay far above a loaded machine's scheduling noise, so "at once" and "after the delay"
  // stay apart.
  ProfileRestoreTimer->RestoreTimer->setInterval(3000);
  QElapsedTimer clock;
  clock.start();
  RestoreProfileWindows();
  ASSERT_EQ(TfrmContainer::OpenChartWindows().size(), 1u);
  TfrmContainer* first = TfrmContainer::OpenChartWindows()[0];
  ASSERT_TRUE(qvtest::WaitFor([&] { return Frame(first).Loads == 1; }, 3000));
  EXPECT_GE(clock.elapsed(), TfrmContainer::StartDelayMs - 20);
  const qint64 loaded = clock.elapsed();
  Frame(first).EndLoad();
  // Key 2's window cannot be built: it is freed and the window of key 3 opens at once.
  ASSERT_TRUE(qvtest::WaitFor([&] { return TfrmContainer::OpenChartWindows().size() == 2; }, 3000));
  const qint64 second = clock.elapsed() - loaded;
  EXPECT_GE(second, TfraGBase::NotifyEndIntervalMs - 20);
  EXPECT_LT(second, 2000);
  EXPECT_EQ(ProfileRestoreTimer->NextIndex, 3u);
  // Window 3 never ends its load: window 4 opens when the delay has passed.
  const qint64 thirdAt = clock.elapsed();
  ASSERT_TRUE(qvtest::WaitFor([&] { return TfrmContainer::OpenChartWindows().size() == 3; }, 8000));
  EXPECT_GE(clock.elapsed() - thirdAt, 2800);
  std::vector<std::string> keys;
  for (TfrmContainer* w : TfrmContainer::OpenChartWindows()) keys.push_back(w->WindowKey);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"1", "3", "4"}));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(AllWindows().size(), 3u);  // the failed key left no window
  OverrideFrameFactories(CVBARS_TT, saved.first, saved.second);
}

}  // namespace
}  // namespace qv

