// The five-day and two-day charts' diagnostics against the real MariaDB: "@" with its
// smoothed lines and dump files, the ">>" cycle and the level report.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <memory>
#include <qcustomplot.h>

#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "FrameServices.h"
#include "FrameShell.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TProfileBars.h"
#include "TfraGIst2Days.h"
#include "TfraGIst5.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/TestDatabase.h"
#include "util/DateTimeSerial.h"

namespace qv {
namespace {

using qvtest::Instrument;
using qvtest::TTestClock;
using qvtest::WaitFor;

// Thursday 26 Feb .. Thursday 5 Mar 2026. Day d: levels 4200 + d .. 4205 + d by 0.5,
// volumes Shape x 100 x (d + 1): one hump, its top at level 5 (4202.5 + d).
const int Days[] = {46079, 46080, 46083, 46084, 46085, 46086};
// The eleven weights sum to 72, so day d's total volume is 7200 x (d + 1); day 2 gives the 21600
// the dump file reports.
const double Shape[] = {1, 1, 2, 4, 8, 40, 8, 4, 2, 1, 1};

// A frame shell whose only working call is ShowMarketNavigator; the other calls return empty or do
// nothing, so a test sees just the level report the frame sends.
class RecordingShell final : public IFrameShell {
 public:
  std::string MakeWindowKey(std::int32_t) override { return {}; }
  void EditChartAlarms(const std::string&, std::function<void()>) override {}
  void OpenChartWindow(const TSelectedGraph&, const std::function<void(IChartWindow&, TfraGBase*)>&) override {}
  void ShowAdditionalInfo(const std::string&, const std::vector<std::string>&) override {}
  void ShowList(const std::vector<std::string>&, const std::string&, int) override {}
  void ShowMarketNavigator(const std::string& caption, const std::vector<std::string>& lines) override {
    Caption = caption;
    Lines = lines;
    ++Calls;
  }
  // Caption and Lines hold the latest report only, each call overwriting them; Calls counts the
  // reports so a test can tell one was sent at all.
  std::string Caption;
  std::vector<std::string> Lines;
  int Calls = 0;
};

class DiagnosticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::GuiApp();
    app.SetDefaults();
    // The dump files are written into DownloadDir, so it has to exist before any "@" click.
    std::filesystem::create_directories(DownloadDir);
    clock.now = EncodeDateTime(2026, 3, 6, 10, 0, 0, 0);  // Friday
    InstallEngineServices({&clock, nullptr, nullptr, nullptr});
    InstallFrameShell(&shell);
    ActiveSource = TActiveSource::None;
    qvtest::OnlyInstrument(qvtest::SessionInstrument("FDAX"));
    // The skip comes after the clock, shell and instrument are installed, so TearDown removes the
    // same shell and services whether or not the test runs.
    QV_SKIP_WITHOUT_TEST_DB();
    db = std::make_unique<qvtest::TestDatabase>();
    qvtest::OpenStore(*db);
    // Six days of 11 rows each, with OP1, OP2, CL1 and CL2 all 0; for example day 2 on 46083 holds
    // 4202 .. 4207, with 12000 (40 x 100 x 3) at its top, 4204.5.
    for (int d = 0; d < 6; ++d) {
      const double base = 4200 + d;
      std::string sql = "INSERT INTO ISTO (CodIB, Prezzo, Data, Volume, OP1, OP2, CL1, CL2) VALUES ";
      for (int i = 0; i < 11; ++i)
        sql += std::string(i ? ", " : "") + "('FDAX', " + std::to_string(base + i * 0.5) + ", " +
               std::to_string(Days[d]) + ", " + std::to_string(static_cast<long>(Shape[i] * 100 * (d + 1))) +
               ", 0, 0, 0, 0)";
      db->Execute(sql);
    }
  }
  // The frame is destroyed first, while the store, shell and services it was opened with are still
  // in place.
  void TearDown() override {
    frame.reset();
    qvtest::CloseStore();
    InstallFrameShell(nullptr);
    InstallEngineServices({});
  }

  template <class Frame>
  void Open(GStyle style, DateTime dateTo) {
    TSelectedGraph request = qvtest::FrameRequest(style);
    request.DateFrom = dateTo - 10;
    request.DateTo = dateTo;
    frame.reset(qvtest::NewFrame<Frame>(request, 1));
    // The level report's caption carries this title, "MN: FDAX G5:...", for both chart types.
    frame->setWindowTitle("FDAX G5");
    frame->resize(1000, 500);
    frame->show();
    frame->ApplyViewSettings();
    frame->LoadHistory(request.Symbol);
    // A failed ASSERT here returns from Open only, so the calling test keeps running after it.
    ASSERT_TRUE(qvtest::LoadedOrFailed(*frame)) << frame->StatusBar()->Text(1);
  }

  static std::string ReadFile(const std::filesystem::path& p) { return qvtest::TempAppPath::ReadFile(p); }

  qvtest::TempAppPath app;
  TTestClock clock;
  RecordingShell shell;
  std::unique_ptr<qvtest::TestDatabase> db;
  std::unique_ptr<TfraGIst5> frame;
};

// With DateTo on Thursday 5 Mar, column p shows stored day p + 1, so its smoothed line runs over
// 4201 + p .. 4206 + p.
TEST_F(DiagnosticsTest, SmoothingDrawsTheSmoothedProfilesAndWritesOneFilePerColumn) {
  Open<TfraGIst5>(IST_5, EncodeDateTime(2026, 3, 5, 18, 0, 0, 0));
  EXPECT_TRUE(frame->edtLoop->isReadOnly());
  EXPECT_EQ(frame->edtLoop->text(), "16");
  // One pass and fifty give the same prices and the same peak; only the volumes are smoothed, and
  // the drawn line takes them from the slot's Spezzata.
  for (int passes : {1, 50}) {
    SCOPED_TRACE(passes);
    frame->UpDown1->setValue(passes);
    frame->Button1->click();
    for (int p = 0; p < 5; ++p) {
      const TArrIstOggiIeri& s = frame->Slot(p);
      const QCPCurve* line = frame->Spezzata[static_cast<std::size_t>(p)];
      ASSERT_EQ(line->dataCount(), 11);
      ASSERT_EQ(s.Spezzata.size(), 11u);
      for (int j = 0; j < 11; ++j) {
        EXPECT_DOUBLE_EQ(line->data()->at(j)->key, s.Spezzata[static_cast<std::size_t>(j)]);
        EXPECT_DOUBLE_EQ(line->data()->at(j)->value, 4201 + p + j * 0.5);
      }
      // The hump's top is the strongest peak.
      ASSERT_FALSE(s.Flessi.PeakIndexes.empty());
      EXPECT_EQ(s.Flessi.PeakIndexes[0], 5);
      // The first support/resistance point sits at the hump top of day p + 1: 4202.5 + (p + 1) =
      // 4203.5 + p.
      EXPECT_DOUBLE_EQ(frame->ResSup[static_cast<std::size_t>(p)]->data()->at(0)->value, 4203.5 + p);
    }
  }
  // Column 1 shows day 2 (Monday 2 Mar): 7200 x 3 in all, 4202 .. 4207.
  const std::string text = ReadFile(std::filesystem::path(DownloadDir) / "FDAX1.txt");
  // Header lines, then the slot's Flessi lines, each ended by CRLF; 4207 and 4202 are day 2's
  // highest and lowest levels.
  std::string expected = "02-mar-2026\r\nVolume Totale del giorno: 21600\r\nHigh: 4207\r\nLow : 4202\r\n";
  for (const std::string& l : frame->Slot(1).Flessi.Lines) expected += l + "\r\n";
  EXPECT_EQ(text, expected);
  EXPECT_NE(text.find("Monte : "), std::string::npos);
  for (int p = 0; p < 5; ++p)
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(DownloadDir) / ("FDAX" + std::to_string(p) + ".txt")));
}

TEST_F(DiagnosticsTest, AOneLevelPeriodHasNoFileAndACodeNeverLeavesTheDownloadFolder) {
  // Day 46087 gets a single level, so column 4 has nothing to smooth.
  db->Execute("INSERT INTO ISTO (CodIB, Prezzo, Data, Volume, OP1, OP2, CL1, CL2) VALUES ('FDAX', 4300, 46087, 5, 0, 0, 0, 0)");
  // Friday 6 Mar is stored as one level; the range ends on it (not today: the clock is later).
  clock.now = EncodeDateTime(2026, 3, 9, 10, 0, 0, 0);
  Open<TfraGIst5>(IST_5, EncodeDateTime(2026, 3, 6, 18, 0, 0, 0));
  ASSERT_EQ(frame->Slot(4).LevelCount(), 1);
  // A code with a parent-folder step; the dump file names built from it must stay inside
  // DownloadDir.
  frame->SymbolCode = "../x";
  frame->Button1->click();
  EXPECT_EQ(frame->Spezzata[4]->dataCount(), 0);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(DownloadDir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // Only columns 0 .. 3 write files; the one-level column 4 writes none and draws an empty line.
  ASSERT_EQ(names.size(), 4u) << "four columns of several levels";
  for (const std::string& n : names) EXPECT_EQ(n.find('/'), std::string::npos);
  // A file named from the code's last part next to DownloadDir would mean the "../" had been
  // followed.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(DownloadDir).parent_path() / "x0.txt"));
}

TEST_F(DiagnosticsTest, TheSwitchCyclesThroughItsThreeStates) {
  Open<TfraGIst5>(IST_5, EncodeDateTime(2026, 3, 5, 18, 0, 0, 0));
  frame->Button1->click();
  auto labelShown = [&] { return frame->ResSupLabels[0].front()->visible(); };
  struct State {
    int tagAfter;
    bool profiles, analysis, labels;
  };
  // Each click moves the tag 0 -> 1 -> 2 -> 0: tag 0 hides the profiles, tag 1 the smoothed lines,
  // support/resistance and candles, tag 2 only the labels; the fourth click comes back to tag 0.
  const State states[] = {{0, false, true, true}, {1, true, false, true}, {2, true, true, false}, {0, false, true, true}};
  // The start looks like the tag 2 state, so the first click shows the tag 0 state.
  EXPECT_FALSE(labelShown()) << "the start: everything shown, no labels";
  for (const State& s : states) {
    frame->btnswitch->click();
    SCOPED_TRACE(s.tagAfter);
    EXPECT_EQ(frame->btnswitch->property("Tag").toInt(), s.tagAfter);
    EXPECT_EQ(frame->Columns[0].Series->visible(), s.profiles);
    EXPECT_EQ(frame->Marks1[0]->visible(), s.profiles);
    EXPECT_EQ(frame->Spezzata[0]->visible(), s.analysis);
    EXPECT_EQ(frame->ResSup[0]->visible(), s.analysis);
    EXPECT_EQ(frame->CandlesT[0]->visible(), s.analysis);
    EXPECT_EQ(labelShown(), s.labels);
  }
}

TEST_F(DiagnosticsTest, LevelReports) {
  Open<TfraGIst5>(IST_5, EncodeDateTime(2026, 3, 5, 18, 0, 0, 0));
  // The Time line shows the range's date at 00.00 although DateTo is 18:00, and Last is 4210,
  // equal to day 5's highest level (4205 + 5).
  const std::vector<std::string> head = {"Title: FDAX", "Time: 05/03 00.00", "Last: 4210", ""};
  // Per period, newest first: a rule, "dd/mm/yy high low" with high 4205 + d and low 4200 + d, and
  // an empty line; periods(5, 5) lists days 5 down to 1.
  auto periods = [&](int newest, int count) {
    std::vector<std::string> l;
    for (int d = newest; d > newest - count; --d)
      for (const std::string& x : {std::string("_____"),
                                   FormatDateTime("dd/mm/yy", Days[d]) + " " + std::to_string(4205 + d) + " " +
                                       std::to_string(4200 + d),
                                   std::string()})
        l.push_back(x);
    return l;
  };
  std::vector<std::string> before = head;
  for (const std::string& l : periods(5, 5)) before.push_back(l);
  frame->MarketNavigator();
  ASSERT_EQ(shell.Calls, 1);
  EXPECT_EQ(shell.Lines, before) << "before \"@\": dates, highs and lows only";
  EXPECT_EQ(shell.Caption, "MN: FDAX G5:05/03 00.00");
  // The last price (4210) is above every turning point: nothing more after "@".
  frame->Button1->click();
  frame->MarketNavigator();
  EXPECT_EQ(shell.Lines, before);

  // With the last price below them, the newest period's peak is listed, older lower ones not.
  TArrIstOggiIeri& newest = frame->Engine()->Isto5[4];
  // Setting the slot's LastPrice directly changes what the next report reads, with no reload.
  newest.LastPrice = 4100;
  frame->MarketNavigator();
  std::vector<std::string> below = {"Title: FDAX", "Time: 05/03 00.00", "Last: 4100", ""};
  std::vector<std::string> p = periods(5, 5);
  // Index 3 falls just after the newest period's three lines; 4207.5 is day 5's hump top, 4202.5 +
  // 5.
  p.insert(p.begin() + 3, " 4207.5");
  for (const std::string& l : p) below.push_back(l);
  EXPECT_EQ(shell.Lines, below);

  // The two-day chart reports from its second slot.
  Open<TfraGIst2Days>(IST_2DAYS, EncodeDateTime(2026, 3, 5, 18, 0, 0, 0));
  frame->MarketNavigator();
  std::vector<std::string> two = head;
  for (const std::string& l : periods(5, 2)) two.push_back(l);
  // periods(5, 2) gives only days 5 and 4, under the same head as before "@".
  EXPECT_EQ(shell.Lines, two);
}

}  // namespace
}  // namespace qv
