// The window layout of a profile on the offscreen platform: chart windows of recording
// frames saved into WindowsInfo.txt and ActiveWindows.txt and reopened from them, the
// copy of a layout under a new name, "RIPARA", the window key, and the restore's order
// (each window after the previous one's end of load, at the latest after DelayDB).

#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "FrameServices.h"
#include "ProfileLayout.h"
#include "ProfileOperations.h"
#include "RecordingFrame.h"
#include "ShellTestKit.h"
#include "TfrmContainer.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "dispatch/ChartDefaults.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "ChartTestKit.h"
#include "support/EventLoop.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"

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
    SetLoadEndHook(nullptr);
    SetWindowKeySources(nullptr, nullptr);
    ProfileRestoreTimer->RestoreTimer->stop();
    for (TfrmContainer* w : AllWindows()) delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetReportSink(nullptr);
    CurProfile = TProfileRec{};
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
  lf.Info.NBTicks = 300;
  lf.Info.ColoreSfondo = clWhite;
  lf.Info.UsaCursore = true;
  lf.Info.PeakMonitor.Acc120 = 12.5;
  lf.Info.PeakMonitor.Secondi10 = 7;
  lf.TrendLines = {{EncodeDateTime(2026, 3, 2, 10, 0, 0, 0), 16123.5, -0.25}, {46083.5, 100, 2}};

  TfrmContainer* bars = OpenWindow(CVBARS_A, 1, {50, 60, 500, 300});
  Frame(bars).Info.BarStyle = 0;
  Frame(bars).Info.MedieMobili.Periodi[1] = 55;  // not a daily chart: not saved

  TfrmContainer* daily = OpenWindow(CVBARS_DAILY, 1, {70, 80, 520, 310});
  Frame(daily).Info.MedieMobili = {{true, false, true}, {10, 20, 30}, {clRed, clLime, 0x123456}};

  TfrmContainer* full = OpenWindow(CVBARS_B_FULL, 0, {5, 6, 700, 420});
  Frame(full, 1).Info.NBTicks = 1;  // frame 1 is not saved

  TfrmContainer* spread = OpenWindow(DAILY_SPREAD, 0, {1, 2, 400, 300});
  TDailyPercInfo& dp = Frame(spread).Info.DailyPerc;
  dp.Titles = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"FDAX", "FESX"});
  dp.Analyses = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"A1", ""});
  dp.DP_Ben = "FDAX";
  dp.DP_DTFrom = EncodeDate(2026, 1, 5);
  dp.DP_DateTo = EncodeDate(2026, 2, 6);
  dp.DB_LastToday = false;
  dp.DP_Operator = 3;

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
  ASSERT_EQ(back[0]->Frames[0]->TrendLines.size(), 2u);
  EXPECT_DOUBLE_EQ(back[0]->Frames[0]->TrendLines[0].y0, 16123.5);
  EXPECT_DOUBLE_EQ(back[0]->Frames[0]->TrendLines[0].incli, -0.25);
  EXPECT_DOUBLE_EQ(back[0]->Frames[0]->TrendLines[0].date, EncodeDateTime(2026, 3, 2, 10, 0, 0, 0));
  EXPECT_TRUE(back[1]->Frames[0]->TrendLines.empty());
  EXPECT_EQ(back[1]->SelGraph.Info.BarStyle, 0);
  EXPECT_EQ(back[1]->SelGraph.Info.MedieMobili.Periodi[1], 0);
  const TMedieMobiliRec& mm = back[2]->SelGraph.Info.MedieMobili;
  EXPECT_TRUE(mm.Visible[0]);
  EXPECT_FALSE(mm.Visible[1]);
  EXPECT_EQ(mm.Periodi[2], 30);
  EXPECT_EQ(mm.Colore[2], 0x123456u);
  EXPECT_EQ(back[3]->SelGraph.Info.NBTicks, Frame(back[3]).Info.NBTicks);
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

TEST_F(ProfileLayoutTest, SaveFailureShowsTheRedStatus) {
  // The profile folder cannot be made: a file stands in its place.
  qvtest::TempAppPath::WriteFile(CurProfile.ProfileDir, "x");
  OpenWindow(LINEARE, 0, {0, 0, 300, 200});
  ProfileOperations().SaveProfile();
  ASSERT_FALSE(status.messages.empty());
  EXPECT_EQ(status.messages.back().first, 0);
  EXPECT_EQ(status.messages.back().second.rfind(SaveFailedText, 0), 0u);
}

TEST_F(ProfileLayoutTest, SaveAsCopiesTheProfileWithPlacementsOnly) {
  TfrmContainer* a = OpenWindow(LINEARE, 0, {10, 20, 640, 400});
  a->WindowKey = "77";
  Frame(a).Info.NBTicks = 300;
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

qv::TfraGBase* NoFrame(QWidget*) { throw std::runtime_error("grafico non creato"); }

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
