// The intraday bar chart's files from the analysis server against the scripted HTTP
// server: the acceleration overlays (files as a table of cases, display cycle, cancel,
// restore from the window's settings, level lines), the broken lines, the bar colours
// and the bar files of styles 36/39 with the server's faults.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>

#include <clocale>
#include <algorithm>
#include <functional>
#include <memory>

#include "BarFiles.h"
#include "TestFrameContext.h"
#include "ChartTestKit.h"
#include "ServerTestKit.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TMarkedSeries.h"
#include "TBarMarks.h"
#include "TBarOverlays.h"
#include "TBarServerFiles.h"
#include "TfraGHLOC.h"
#include "EngineFormat.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "util/Reports.h"
#include "util/Text.h"
#include "support/TestFiles.h"
#include "util/Trace.h"
#include "support/TimeBudget.h"
#include "util/DateTimeSerial.h"

namespace {

using namespace qv;
using qvtest::HttpRoute;
using qvtest::WaitFor;
using Fault = HttpRoute::Fault;

// Drives the intraday bar chart frame, through a subclass that counts trend-line saves and
// restores, against a scripted HTTP server and local files, covering acceleration overlays, broken
// lines, bar colours and the server bar files of the two level-bar styles. The fixture's MakeFrame
// builds and shows a frame and, unless told otherwise, feeds ten rising one-minute bars from T0
// and draws them, so bar times map onto chart keys by the minute. Downloads and reads finish
// asynchronously, so each check first waits on Settled or ReadsDone, which poll the frame's server
// step and read state. File contents are built as pipe-separated lines joined with CRLF, and what
// the frame reports lands in the fixture's status sink and trace file, which the assertions
// search.
const DateTime T0 = EncodeDateTime(2026, 3, 2, 9, 0, 0, 0);
// A minute as a fraction of a day, since DateTime values are shifted by i * Minute; BarAt(2) + 30
// * Second is half a minute into the third bar.
constexpr double Minute = 1.0 / 1440, Second = Minute / 60;
// The default number of bars MakeFrame feeds; the last bar's key is Bars - 1 = 9, which the
// level-line checks expect as the line end.
constexpr int Bars = 10;
// T0 plus i whole minutes, so BarAt(3) is three minutes after T0.
DateTime BarAt(int i) { return T0 + i * Minute; }
// Both prices and date-times go into file lines through this one formatter.
std::string S(double v) { return FloatToText(v); }

// One overlay line: time, price, colour code, line type, width, number, label.
std::string AccLine(DateTime t, double price, const std::string& colour = "2", int type = 1, int width = 1,
                    int number = 5, const std::string& label = "L") {
  // Gives "x|t|price|colour|type|width|number|label"; the leading "x" field is never varied, and
  // the defaults (colour "2", type 1, width 1, number 5, label "L") are what the cases' expected
  // colours and labels assume.
  return "x|" + S(t) + "|" + S(price) + "|" + colour + "|" + std::to_string(type) + "|" + std::to_string(width) +
         "|" + std::to_string(number) + "|" + label;
}

// Every line, the last one included, ends with CRLF, so an empty list gives an empty text, which
// is what the EmptyFile case writes.
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// Keeps only status texts, so StatusHas can search them; log lines and connection state are
// dropped.
class TStatusSink final : public IReportSink {
 public:
  std::vector<std::string> messages;
  void StatusMessage(int, const std::string& text) override { messages.push_back(text); }
  void LogLine(int, const std::string&, bool, bool) override {}
  void ConnectionState(std::uint32_t, const std::string&) override {}
};

// Counts the trend-line saves and restores around a bar-file rebuild.
class TCountingHLOC : public TfraGHLOC {
 public:
  using TfraGHLOC::TfraGHLOC;
  // Counters read by BarFileDownloadsKeepTheUsersLines: the first download leaves saves at 0 and
  // restores at 1, and each later refresh adds one of each.
  int saves = 0, restores = 0;
  void SaveTrendLines() override { ++saves; }
  void RestoreTrendLines() override { ++restores; }
};

// Base for every case here: ServerTest supplies the scripted server http_ and the app root; frames
// made here live until TearDown.
class BarsServerTest : public qvtest::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // Status messages go to the sink and the trace file under the app root, so tests can read back
    // what the frame reported.
    SetReportSink(&sink);
    OpenTrace((app_.Root() / "trace").string(), 1);
  }
  // Destroys every frame made by the test, so a frame's pending work ends together with the test
  // that made it.
  void TearDown() override { frames.clear(); }

  // SymbolIndex -1 and Acc1/Acc2 -1 make a window with no saved overlays; with bars > 0 the bars
  // go in during load phase 1 and one full draw follows, while bars = 0 leaves an empty frame for
  // the tests that load from server files or feed live data themselves.
  TCountingHLOC& MakeFrame(GStyle style = CVBARS_A, int bars = Bars) {
    std::unique_ptr<TCountingHLOC> f(CreateFrame<TCountingHLOC>(nullptr, style, qvtest::TestContext()));
    TSelectedGraph request;
    request.Style = style;
    request.SymbolIndex = -1;
    request.Symbol = qvtest::Instrument("FDAX");
    request.Info.Acc1 = request.Info.Acc2 = -1;  // a new window's
    f->SetSelectedGraph(request);
    f->SetSymbolCode("FDAX");
    f->resize(1000, 520);
    f->show();
    if (bars > 0) {
      f->SetLoadPhase(1);
      for (int i = 0; i < bars; ++i) f->SendData(Bar(i));
      f->DisegnaGraficoDaStorico();
    }
    // The vector holds unique_ptrs, so the returned reference stays valid when later MakeFrame
    // calls grow the vector; it dies with TearDown or frames.clear().
    frames.push_back(std::move(f));
    return *frames.back();
  }
  // Bar i is a rising bar timed at BarAt(i), so its key on the chart is i.
  static TBlockRT Bar(int i) { return qvtest::RisingBar("FDAX", i, BarAt(i)); }
  // The download of a kind has ended and its file has been read and shown.
  static bool Settled(TfraGHLOC& f, int kind) {
    // Both conditions are needed: a finished download still hands its file to a read, and only
    // when that read is done are the marks in place. kind is the frame's server step as the tests
    // use it: 0 for the first overlay, 4 and 5 for the red and blue broken lines, 7 for bar
    // colours, 8 for the bar file.
    return WaitFor([&] { return !f.ServerStep(kind)->Busy() && !f.ReadsBusy(); }, 15000);
  }
  // For reads of files already in the local folder, where no server step is involved.
  static bool ReadsDone(TfraGHLOC& f) { return WaitFor([&] { return !f.ReadsBusy(); }, 15000); }
  // Only the keys, so whole vectors can be compared against the expected bar positions.
  static std::vector<double> Keys(const std::vector<TMark>& marks) {
    std::vector<double> k;
    for (const TMark& m : marks) k.push_back(m.Key);
    return k;
  }
  // Substring match over every message since the last clear of the sink.
  bool StatusHas(const std::string& text) const {
    for (const std::string& m : sink.messages)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
  // The whole trace file; tests search it or take the part written after a snapshot of its text.
  static std::string Trace() { return qvtest::ReadFile(TraceFilePath()); }

  TStatusSink sink;
  std::vector<std::unique_ptr<TCountingHLOC>> frames;
};

// ---------------------------------------------------------------- overlay files

struct OverlayCase {
  // Case label, shown through SCOPED_TRACE.
  const char* name;
  // The file's lines, joined with CRLF before writing.
  std::vector<std::string> lines;
  // Expected mark keys in file order; as the cases show, a point inside bar i lands on key i + 1,
  // and one before bar 0 or inside the last bar, whose key would be past 9, is dropped.
  std::vector<double> keys;
  std::vector<TColor> colours;
  std::vector<std::string> labels;
  // How many horizontal level lines follow; a line type of 0 draws none.
  int levelLines;
  const char* status;  // a status text expected, or null for none
  // Whether the reload timer is running after the read; only the unreadable-number case leaves it
  // off.
  bool rearmed;
};

TEST_F(BarsServerTest, OverlayFiles) {
  // The cases run in order on one frame; each read replaces the previous marks, which the
  // EmptyFile case checks by expecting no keys after earlier cases filled the overlay.
  const std::vector<OverlayCase> cases = {
      {"FinalBar", {AccLine(BarAt(2) + 30 * Second, 101.5, "2", 1, 2, 7, "lbl") + "|"}, {3}, {0x0000FF}, {"lbl"}, 1,
       nullptr, true},
      {"LineTypeZero", {AccLine(BarAt(2) + 30 * Second, 101.5, "1", 0)}, {3}, {0x00FFFF}, {"L"}, 0, nullptr, true},
      {"ColoursAndUnknown",
       {AccLine(BarAt(1) + 30 * Second, 101, "1"), AccLine(BarAt(2) + 30 * Second, 101, "2"),
        AccLine(BarAt(3) + 30 * Second, 101, "3"), AccLine(BarAt(4) + 30 * Second, 101, "4"),
        AccLine(BarAt(5) + 30 * Second, 101, "5"), AccLine(BarAt(6) + 30 * Second, 101, "6"),
        AccLine(BarAt(7) + 30 * Second, 101, "9")},
       {2, 3, 4, 5, 6, 7, 8},
       {0x00FFFF, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x40FF00, 0xD1D1D1, 0xD1D1D1},
       {"L", "L", "L", "L", "L", "L", "L"},
       7,
       nullptr,
       true},
      {"TwoMarksInOneInterval",
       {AccLine(BarAt(4) + 10 * Second, 105, "1", 1, 1, 5, "a"), AccLine(BarAt(4) + 40 * Second, 106, "2", 1, 1, 6, "b")},
       {5, 5},
       {0x00FFFF, 0x0000FF},
       {"a", "b"},
       2,
       nullptr,
       true},
      {"BeforeTheFirstAndAtTheLastBar",
       {AccLine(BarAt(0) - Minute, 99), AccLine(BarAt(3) + 30 * Second, 104), AccLine(BarAt(Bars - 1), 110)},
       {4},
       {0x0000FF},
       {"L"},
       1,
       nullptr,
       true},
      {"NoLabelField", {"x|" + S(BarAt(5) + Second) + "|106|3|2|1|9"}, {6}, {0xFFFF00}, {""}, 1, nullptr, true},
      {"BadNumberKeepsTheEarlierMarks",
       {AccLine(BarAt(2) + 30 * Second, 101.5), "x|abc|101|1|1|1|1|L", AccLine(BarAt(6) + 30 * Second, 101)},
       {3},
       {0x0000FF},
       {"L"},
       1,
       "Errore lettura file FDAX_AccBarre1.txt : 'abc'",
       false},
      {"CommaDecimals", {"x|" + S(BarAt(1) + Second) + "|101,25|4|1|1|3|L"}, {2}, {0xFF00FF}, {"L"}, 1, nullptr, true},
      {"EmptyFile", {}, {}, {}, {}, 0, "File : FDAX_AccBarre1.txt vuoto!", true},
  };
  // One frame for all cases, so each read must clear what the case before it drew.
  TfraGHLOC& f = MakeFrame();
  for (const OverlayCase& c : cases) {
    SCOPED_TRACE(c.name);
    sink.messages.clear();
    // Stopped first so that the timer's state afterwards reflects this read alone.
    f.Overlays().AccTimer(1)->stop();
    WriteLocal("FDAX_AccBarre1.txt", Join(c.lines));
    // Reads the local copy written just above; no request reaches the server.
    f.Overlays().ReadAccBarreFile(1, false);
    ASSERT_TRUE(ReadsDone(f));
    const std::vector<TMark> points = f.Overlays().AccPoints(1)->Marks();
    EXPECT_EQ(Keys(points), c.keys);
    std::vector<TColor> colours;
    std::vector<std::string> labels;
    for (const TMark& m : points) {
      colours.push_back(m.Colour);
      labels.push_back(m.Label.toStdString());
    }
    EXPECT_EQ(colours, c.colours);
    EXPECT_EQ(labels, c.labels);
    // The lower pane gets one bar per point, at the same keys.
    EXPECT_EQ(Keys(f.Overlays().AccBars(1)->Marks()), c.keys) << "a bar in the lower pane for every point";
    EXPECT_EQ(f.Overlays().AccLevelLines(1).size(), static_cast<std::size_t>(c.levelLines));
    // Every level line is drawn on to the last bar, key 9, whatever bar its point sits on.
    for (QCPItemLine* l : f.Overlays().AccLevelLines(1)) EXPECT_EQ(l->end->coords().x(), Bars - 1) << "to the last bar";
    if (c.status) {
      EXPECT_TRUE(StatusHas(c.status)) << (sink.messages.empty() ? "" : sink.messages.back());
    } else {
      // The streamed front() is evaluated only when the assertion fails, that is when the list is
      // not empty, so it never reads an empty vector.
      EXPECT_TRUE(sink.messages.empty()) << sink.messages.front();
    }
    EXPECT_EQ(f.Overlays().AccTimer(1)->isActive(), c.rearmed);
    EXPECT_FALSE(f.Overlays().AccPoints(1)->MarksVisible()) << "a manual read hides the marks until the display switch";
  }
  // The bar numbers and their labels.
  WriteLocal("FDAX_AccBarre1.txt", Join({AccLine(BarAt(2) + Second, 101, "2", 1, 1, 42)}));
  f.Overlays().ReadAccBarreFile(1, false);
  ASSERT_TRUE(ReadsDone(f));
  ASSERT_EQ(f.Overlays().AccBars(1)->Marks().size(), 1u);
  EXPECT_EQ(f.Overlays().AccBars(1)->Marks()[0].Value, 42);
  EXPECT_EQ(f.Overlays().AccBars(1)->Marks()[0].Label, "42");
  EXPECT_EQ(f.Overlays().AccPoints(1)->Marks()[0].Value, 101);

  // With the file gone the read reports it as not found and leaves no points.
  std::filesystem::remove(Local("FDAX_AccBarre1.txt"));
  sink.messages.clear();
  f.Overlays().ReadAccBarreFile(1, false);
  ASSERT_TRUE(ReadsDone(f));
  EXPECT_TRUE(StatusHas("File : FDAX_AccBarre1.txt non trovato!"));
  EXPECT_TRUE(f.Overlays().AccPoints(1)->Marks().empty());
}

TEST_F(BarsServerTest, OverlayDisplayCycleReloadAndCancel) {
  TfraGHLOC& f = MakeFrame();
  // The overlay download path is built from the symbol code and the overlay number under
  // /ita/AccCum.
  http_.Serve("/ita/AccCum/FDAX_AccBarre1.txt",
              {.body = Join({AccLine(BarAt(2) + Second, 103), AccLine(BarAt(5) + Second, 107, "3", 2)})});
  f.Overlays().ImgAcClick(1);
  // The load button is disabled while its transfer runs and enabled again once the file is read.
  EXPECT_FALSE(f.Overlays().AccLoadImage(1)->isEnabled()) << "one transfer at a time";
  ASSERT_TRUE(Settled(f, 0));
  EXPECT_TRUE(f.Overlays().AccLoadImage(1)->isEnabled());
  EXPECT_EQ(http_.Hits("/ita/AccCum/FDAX_AccBarre1.txt"), 1);

  // One display state: the overlay state number, whether lower bars and point marks show, which
  // mark text shows, and where the price axes end.
  struct Step {
    int state;
    bool barsShown, marksShown;
    TMarkText text;
    int axesEnd;
  };
  // The display switch cycles 1, 2, 0 and back to 1: state 1 shows values, 2 shows labels, 0 hides
  // bars and marks and gives the price pane its full height (axes end 100 instead of 80).
  const Step cycle[] = {
      {1, true, true, TMarkText::Value, 80},
      {2, true, true, TMarkText::Label, 80},
      {0, false, false, TMarkText::Label, 100},
      {1, true, true, TMarkText::Value, 80},
  };
  for (std::size_t i = 0; i < std::size(cycle); ++i) {
    SCOPED_TRACE(i);
    // The first step is the state the download left; each later one is one click on the display
    // image.
    if (i > 0) f.Overlays().ImgRotateAcc1Click(f.Overlays().AccDisplayImage(1));
    const Step& s = cycle[i];
    EXPECT_EQ(f.Overlays().AccState(1), s.state);
    EXPECT_EQ(f.AccBars(1)->visible(), s.barsShown);
    EXPECT_TRUE(f.AccPoints(1)->visible());
    EXPECT_EQ(f.Overlays().AccPoints(1)->MarksVisible(), s.marksShown);
    if (s.marksShown) {
      EXPECT_EQ(f.Overlays().AccPoints(1)->MarkText(), s.text);
    }
    EXPECT_EQ(f.PriceAxesEnd(), s.axesEnd);
    ASSERT_EQ(f.Overlays().AccLevelLines(1).size(), 2u);
    // Level lines stay visible in every state, including 0.
    for (QCPItemLine* l : f.Overlays().AccLevelLines(1)) EXPECT_TRUE(l->visible()) << "level lines stay in every state";
  }
  // The second line has type 2, which draws a dashed level line; the first, of type 1, does not.
  EXPECT_EQ(f.Overlays().AccLevelLines(1)[1]->pen().style(), Qt::DashLine);
  EXPECT_TRUE(f.Overlays().AccTimer(1)->isActive());
  // The first overlay reloads every 120 s once its file is shown.
  EXPECT_EQ(f.Overlays().AccTimer(1)->interval(), 120000);

  // A timed reload keeps the state, also when it fails (then the timer stays off).
  f.Overlays().TmrAccTimer(1);
  ASSERT_TRUE(Settled(f, 0));
  EXPECT_EQ(http_.Hits("/ita/AccCum/FDAX_AccBarre1.txt"), 2);
  EXPECT_EQ(f.Overlays().AccState(1), 1);
  EXPECT_TRUE(f.Overlays().AccPoints(1)->MarksVisible());
  EXPECT_TRUE(f.Overlays().AccTimer(1)->isActive());
  // From now on the server answers 404, so the next reload fails.
  http_.Serve("/ita/AccCum/FDAX_AccBarre1.txt", {.status = 404, .body = "no"});
  f.Overlays().TmrAccTimer(1);
  ASSERT_TRUE(Settled(f, 0));
  EXPECT_EQ(f.Overlays().AccState(1), 1);
  // A failed reload leaves the state and the points as they were but stops the timer.
  EXPECT_FALSE(f.Overlays().AccTimer(1)->isActive());
  EXPECT_EQ(f.Overlays().AccPoints(1)->Marks().size(), 2u) << "a failed download reads nothing";

  // Cancel clears points, lower bars and level lines, hides the lower pane, sets state -1, stops
  // the timer and gives the price pane its full height back.
  f.Overlays().ImgCanAcc1Click(f.Overlays().AccCancelImage(1));
  EXPECT_EQ(f.Overlays().AccState(1), -1);
  EXPECT_TRUE(f.Overlays().AccPoints(1)->Marks().empty());
  EXPECT_TRUE(f.Overlays().AccBars(1)->Marks().empty());
  EXPECT_FALSE(f.AccBars(1)->visible());
  EXPECT_TRUE(f.Overlays().AccLevelLines(1).empty());
  EXPECT_FALSE(f.Overlays().AccTimer(1)->isActive());
  EXPECT_EQ(f.PriceAxesEnd(), 100);

  // The second and third overlays reload every 18 s.
  EXPECT_EQ(f.Overlays().AccTimer(2)->interval(), 18000);
  EXPECT_EQ(f.Overlays().AccTimer(3)->interval(), 18000);
}

TEST_F(BarsServerTest, FourthOverlayIsLocalAndLeavesThePricePaneWhole) {
  // The fourth overlay reads only the local file: no request reaches the server and the price pane
  // keeps its full height.
  TfraGHLOC& f = MakeFrame();
  WriteLocal("FDAX_AccBarre4.txt", Join({AccLine(BarAt(2) + Second, 103)}));
  f.Overlays().ImgAc4Click();
  ASSERT_TRUE(ReadsDone(f));
  EXPECT_TRUE(f.AccBars(4)->visible());
  EXPECT_EQ(f.Overlays().AccBars(4)->Marks().size(), 1u);
  EXPECT_EQ(f.PriceAxesEnd(), 100) << "the fourth overlay's bars take no room from the price pane";
  EXPECT_TRUE(http_.Requests().empty());
  // The same cancel handler serves the fourth overlay when given that overlay's cancel image.
  f.Overlays().ImgCanAcc1Click(f.Overlays().AccCancelImage(4));
  EXPECT_TRUE(f.Overlays().AccBars(4)->Marks().empty());
}

TEST_F(BarsServerTest, RestoreAccOverlaysFromTheWindowSettings) {
  http_.Serve("/ita/AccCum/FDAX_AccBarre1.txt", {.body = Join({AccLine(BarAt(2) + Second, 103)})});
  // Pairs of saved state and the state shown after restore: -1 restores nothing, a saved 0 comes
  // back as 1, while 1 and 2 come back as they were.
  const std::pair<int, int> cases[] = {{-1, -1}, {0, 1}, {1, 1}, {2, 2}};
  // The server's hit counter runs across frames, so the expected count grows by one for each case
  // that downloads.
  int hits = 0;
  for (const auto& [saved, shown] : cases) {
    SCOPED_TRACE(saved);
    TfraGHLOC& f = MakeFrame();
    TSelectedGraph request = f.SelectedGraph();
    request.Info.Acc1 = saved;
    // The second overlay is never saved here, so its file must never be requested.
    request.Info.Acc2 = -1;
    f.SetSelectedGraph(request);
    f.Overlays().RestoreAccOverlays();
    if (saved >= 0) {
      ASSERT_TRUE(Settled(f, 0));
      ++hits;
    }
    EXPECT_EQ(http_.Hits("/ita/AccCum/FDAX_AccBarre1.txt"), hits);
    EXPECT_EQ(f.Overlays().AccState(1), shown);
    EXPECT_EQ(f.Overlays().AccState(2), -1);
    EXPECT_EQ(f.Overlays().AccPoints(1)->Marks().size(), saved >= 0 ? 1u : 0u);
    if (saved >= 0) {
      EXPECT_TRUE(f.Overlays().AccPoints(1)->MarksVisible());
      // State 2 comes back showing labels, the others showing values.
      EXPECT_EQ(f.Overlays().AccPoints(1)->MarkText(), shown == 2 ? TMarkText::Label : TMarkText::Value);
    }
  }
  EXPECT_EQ(http_.Hits("/ita/AccCum/FDAX_AccBarre2.txt"), 0);
}

TEST_F(BarsServerTest, LevelLineFollowsABarClosedLive) {
  TfraGHLOC& f = MakeFrame();
  // The point at BarAt(2) plus a second lands on key 3, where its level line starts.
  WriteLocal("FDAX_AccBarre1.txt", Join({AccLine(BarAt(2) + Second, 103)}));
  f.Overlays().ReadAccBarreFile(1, false);
  ASSERT_TRUE(ReadsDone(f));
  ASSERT_EQ(f.Overlays().AccLevelLines(1).size(), 1u);
  EXPECT_EQ(f.Overlays().AccLevelLines(1)[0]->end->coords().x(), Bars - 1);
  // A new closed bar at key 10; the redraw must carry the level line's end on to it at the same
  // price.
  f.Engine()->AddBarRow(Bar(Bars));
  f.Engine()->BarClosed = true;
  f.RidisegnaGrafico();
  EXPECT_EQ(f.Overlays().AccLevelLines(1)[0]->end->coords().x(), Bars);
  EXPECT_EQ(f.Overlays().AccLevelLines(1)[0]->end->coords().y(), 103);
  EXPECT_EQ(f.Overlays().AccLevelLines(1)[0]->start->coords().x(), 3);
}

TEST_F(BarsServerTest, BrokenLinesOnOffOn) {
  TfraGHLOC& f = MakeFrame();
  // The blue line reads the file with the "2" suffix; the red line reads the one without a suffix.
  const std::string path = "/ita/AccCum/FDAX_AccBarre1_Spezzata2.txt";
  http_.Serve(path, {.body = Join({"x|" + S(BarAt(1) + Second) + "|101", "x|" + S(BarAt(4) + Second) + "|104,5",
                                   "x|" + S(BarAt(7) + Second) + "|103"})});
  EXPECT_FALSE(f.BlueBrokenLine()->visible());
  // BrokenLineImage(suffix, on) picks the switch-on or switch-off image of one line; a click swaps
  // which of the two is visible.
  EXPECT_TRUE(f.Overlays().BrokenLineImage("2", false)->isVisible());
  f.Overlays().SPBlueONClick(f.Overlays().BrokenLineImage("2", false));
  EXPECT_TRUE(f.Overlays().BrokenLineImage("2", true)->isVisible());
  EXPECT_FALSE(f.Overlays().BrokenLineImage("2", false)->isVisible());
  ASSERT_TRUE(Settled(f, 5));
  EXPECT_TRUE(f.Overlays().BrokenLineImage("2", true)->isEnabled());
  EXPECT_TRUE(f.BlueBrokenLine()->visible());
  ASSERT_EQ(f.BlueBrokenLine()->data()->size(), 3);
  EXPECT_EQ(f.BlueBrokenLine()->data()->at(1)->key, 5);
  EXPECT_EQ(f.BlueBrokenLine()->data()->at(1)->value, 104.5);
  EXPECT_EQ(f.BlueBrokenLine()->pen().color(), QColor(0x00, 0xFF, 0xFF)) << "aqua once switched on";

  // Switching off only hides the line; its points stay until it is switched on again.
  f.Overlays().SPBlueONClick(f.Overlays().BrokenLineImage("2", true));
  EXPECT_FALSE(f.BlueBrokenLine()->visible());
  EXPECT_EQ(f.BlueBrokenLine()->data()->size(), 3) << "the points stay until the next switch-on";
  EXPECT_TRUE(f.Overlays().BrokenLineImage("2", false)->isVisible());

  // Switching on again downloads the file again and replaces the points, so there are still three.
  f.Overlays().SPBlueONClick(f.Overlays().BrokenLineImage("2", false));
  ASSERT_TRUE(Settled(f, 5));
  EXPECT_EQ(http_.Hits(path), 2);
  EXPECT_EQ(f.BlueBrokenLine()->data()->size(), 3) << "drawn again, not added twice";
  EXPECT_TRUE(f.BlueBrokenLine()->visible());

  // The red line's file is missing on the server: nothing is drawn.
  f.Overlays().SPRedONClick(f.Overlays().BrokenLineImage("", false));
  ASSERT_TRUE(Settled(f, 4));
  EXPECT_FALSE(f.RedBrokenLine()->visible());
  EXPECT_EQ(f.RedBrokenLine()->data()->size(), 0);
}

TEST_F(BarsServerTest, BarColoursNeverPastTheLastCandle) {
  struct ColourCase {
    const char* name;
    std::vector<std::string> lines;
    // Candle indices expected to carry the file's colour, from 0 up to Bars inclusive.
    std::vector<int> coloured;
  };
  // Each line gives two times, the later first; RangesInOrder also checks that quotes and spaces
  // around fields are accepted. In the traced cases BarAt(2) to BarAt(3) colours candles 3 and 4,
  // and BarAt(6) to BarAt(6) plus a second colours 7.
  const ColourCase cases[] = {
      {"RangesInOrder",
       {"x|" + S(BarAt(3)) + "|" + S(BarAt(2)), " \"x\" | \"" + S(BarAt(6) + Second) + "\" | " + S(BarAt(6))},
       {3, 4, 7}},
      {"RangePastTheLastBarStops", {"x|" + S(BarAt(1)) + "|" + S(BarAt(1)), "x|" + S(BarAt(9) + Minute) + "|" + S(BarAt(8)),
                                     "x|" + S(BarAt(5)) + "|" + S(BarAt(5))},
       {2}},
      {"RangeEndingAtTheLastBar", {"x|" + S(BarAt(9)) + "|" + S(BarAt(8))}, {9}},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh frame per case, so colours from one case cannot carry into the next.
    TfraGHLOC& f = MakeFrame();
    http_.Serve("/ita/AccCum/FDAX_Acc30barrecolorate.txt", {.body = Join(c.lines)});
    f.Overlays().Image6Click();
    ASSERT_TRUE(Settled(f, 7));
    std::vector<int> coloured;
    // The loop runs to index Bars so that a colour placed past the last candle would show up.
    for (int i = 0; i <= Bars; ++i)
      if (f.Candles()->HasCandleColour(i)) coloured.push_back(i);
    EXPECT_EQ(coloured, c.coloured);
    // Every coloured candle takes the single colour this reading applies.
    for (int i : coloured) EXPECT_EQ(f.Candles()->ColourAt(i), 0xFFFF00u);
  }
  // A failed download is traced; nothing is coloured.
  TfraGHLOC& f = MakeFrame();
  http_.Serve("/ita/AccCum/FDAX_Acc30barrecolorate.txt", {.status = 404, .body = "no"});
  f.Overlays().Image6Click();
  ASSERT_TRUE(Settled(f, 7));
  // A failed colour download leaves its error in the trace, with no colour applied.
  EXPECT_NE(Trace().find("TfraGHLOC.DownloadBarColorsFromServer : Errore HTTP --> "), std::string::npos);
  // A full draw gives the candles their own colours back.
  TfraGHLOC& g = MakeFrame();
  // A colour set by hand is cleared by the full draw that follows.
  g.Candles()->SetCandleColour(3, 0xFFFF00);
  g.DisegnaGraficoDaStorico();
  EXPECT_FALSE(g.Candles()->HasCandleColour(3));
}

TEST_F(BarsServerTest, ALiveCandleTakesItsBarFileColourAtOnce) {
  // No bars from MakeFrame: the bars are fed here and closed with SendDataDone, so the frame goes
  // on to take live trades.
  TfraGHLOC& f = MakeFrame(CVBARS_A, 0);
  TCalcClass& e = *f.Engine();
  e.SetSymbolParameters(qvtest::Instrument("FDAX"));
  f.SetLoadPhase(1);
  for (int i = 0; i < Bars; ++i) f.SendData(Bar(i));
  f.SendDataDone();  // drawn; live trades from now on
  ASSERT_TRUE(f.LoadEnded());
  // A range around the last stored bar that ends after it: the reading colours nothing.
  http_.Serve("/ita/AccCum/FDAX_Acc30barrecolorate.txt",
              {.body = Join({"x|" + S(BarAt(9) + 30 * Second) + "|" + S(BarAt(8) + 30 * Second)})});
  f.Overlays().Image6Click();
  ASSERT_TRUE(Settled(f, 7));
  auto coloured = [&] {
    std::vector<int> out;
    // Counts over the engine's current bar count, which grows as live trades open bars.
    for (int i = 0; i < e.BarCount; ++i)
      if (f.Candles()->HasCandleColour(i)) out.push_back(i);
    return out;
  };
  EXPECT_EQ(coloured(), std::vector<int>{});

  // A live trade opens the bar after it: that candle is drawn in the file's colour at
  // once, and keeps it while the bar grows.
  TBlockRT t;
  t.CodDB = "FDAX";
  t.Time = BarAt(10);
  t.Last = 111;
  t.CumVolume = 1000;
  t.InBand = 1;
  f.DispatchData(t);
  ASSERT_EQ(e.BarCount, Bars + 1);
  EXPECT_EQ(coloured(), std::vector<int>{Bars});
  EXPECT_EQ(f.Candles()->ColourAt(Bars), 0xFFFF00u);
  t.Time += Second;
  t.CumVolume += 5;
  // A lower last price would make the candle red in its own colours; the range colour must hold
  // while the bar grows.
  t.Last = 110;  // a falling candle would be red
  f.DispatchData(t);
  EXPECT_EQ(f.Candles()->ColourAt(Bars), 0xFFFF00u);
  // The bars after it lie outside every range: their own colours.
  t.Time += Second;
  // Adding more than BarSize to the cumulative volume makes the engine open at least one more bar,
  // and those lie outside every range.
  t.CumVolume += e.BarSize + 10;
  f.DispatchData(t);
  ASSERT_GT(e.BarCount, Bars + 1);
  EXPECT_EQ(coloured(), std::vector<int>{Bars});
  // A full draw gives every candle its own colour back, also to the bars live trades add.
  f.DisegnaGraficoDaStorico();
  t.Time += Second;
  t.CumVolume += 2 * e.BarSize;
  f.DispatchData(t);
  EXPECT_EQ(coloured(), std::vector<int>{});
}

// ---------------------------------------------------------------- bar files

TEST_F(BarsServerTest, BarFileLinesUnderTwoLocales) {
  // t2comma writes the second bar's time with a comma in place of the dot, as some server files
  // do.
  const std::string t1 = S(BarAt(1)), t2 = S(BarAt(2));
  std::string t2comma = t2;
  for (char& c : t2comma)
    if (c == '.') c = ',';
  // Fields are 0|open|high|low|close|time|VSI; the first line mixes spaces, quotes, commas and
  // dots, the second holds a doubled quote inside a quoted field and is skipped as bad, the third
  // gives its time with a comma and a negative VSI.
  const std::string file = Join({
      " 0 | \"100,5\" | 101.5 |99,25| 100.75 |" + S(BarAt(0)) + "| 3",
      "0|\"a \"\"quoted\"\" field\"|1|1|1|" + t1 + "|1",  // a bad line
      "0|102|103,5|101.25|102.5|\"" + t2comma + "\"|-2",
  });
  // The same file must read alike under the C locale and a locale whose decimal separator is a
  // comma.
  const char* locales[] = {"C", "de_DE.UTF-8"};
  for (const char* locale : locales) {
    SCOPED_TRACE(locale);
    // Copied into a std::string because the pointer setlocale returns may be overwritten by the
    // next setlocale call.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, locale);
    QLocale::setDefault(std::string(locale) == "C" ? QLocale::c() : QLocale(QLocale::German));
    TfraGHLOC& f = MakeFrame(BARRE_A_PIU_LIVELLI, 0);
    f.ServerFiles().SetBarFile("FDAXtxt");
    WriteLocal("FDAXtxt", file);
    f.ServerFiles().ReadBarreLiteFile();
    ASSERT_TRUE(ReadsDone(f));
    // Both locales are put back before any ASSERT can end the case, so a failure never leaves the
    // process in the changed locale.
    std::setlocale(LC_ALL, before.c_str());
    QLocale::setDefault(QLocale::c());
    const TCalcClass& e = *f.Engine();
    ASSERT_EQ(e.BarCount, 2) << "the bad line is skipped";
    EXPECT_EQ(e.BarOpen[0], 100.5);
    EXPECT_EQ(e.BarHigh[0], 101.5);
    EXPECT_EQ(e.BarLow[0], 99.25);
    EXPECT_EQ(e.BarClose[0], 100.75);
    EXPECT_EQ(e.BarVSI[0], 3);
    EXPECT_EQ(e.BarHigh[1], 103.5);
    EXPECT_DOUBLE_EQ(e.BarTime[1], BarAt(2));
    EXPECT_EQ(e.BarVSI[1], -2);
    EXPECT_EQ(f.DrawnCount(), 2);
    // Reading a bar file leaves the frame in load phase 1.
    EXPECT_EQ(f.LoadPhase(), 1);
  }
  // One summary line for the file's bad lines, not one line each.
  EXPECT_NE(Trace().find("TfraGHLOC.ReadBarreLiteFile : FDAXtxt : 1 righe scartate: [2] "), std::string::npos);

  // A file without a bar leaves the chart as it was.
  TfraGHLOC& f = MakeFrame(BARRE_A_PIU_LIVELLI, 4);
  f.ServerFiles().SetBarFile("FDAXtxt");
  WriteLocal("FDAXtxt", "rotta|x\r\n\r\n");
  f.ServerFiles().ReadBarreLiteFile();
  ASSERT_TRUE(ReadsDone(f));
  EXPECT_EQ(f.Engine()->BarCount, 4);
  EXPECT_EQ(f.DrawnCount(), 4);

  // An empty field reads as 0 and a comma decimal as 1.5, while a text with both a thousands dot
  // and a decimal comma throws.
  EXPECT_EQ(TfraGHLOC::ParseServerFloat(""), 0);
  EXPECT_EQ(TfraGHLOC::ParseServerFloat("1,5"), 1.5);
  EXPECT_THROW(TfraGHLOC::ParseServerFloat("1.000,5"), std::invalid_argument);
}

TEST_F(BarsServerTest, ServerBarFileNames) {
  struct NameCase {
    const char* code;
    std::vector<TNamedId> products;
    std::string file, symbol;
  };
  // With a listed product whose name extends the code, the file is "<product>.txt" and the symbol
  // becomes the product; a listed product equal to the code, or no product, gives "<code>txt", and
  // the symbol drops the dot from "FTSE.MIB".
  const NameCase cases[] = {
      {"FDAX", {{"FESX25", 2}, {"FDAX25", 1}}, "FDAX25.txt", "FDAX25"},
      {"FDAX", {{"FDAX", 1}}, "FDAXtxt", "FDAX"},
      {"FTSE.MIB", {}, "FTSE.MIBtxt", "FTSEMIB"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.code);
    // AccProductList is global and read when the file is chosen, so it is set before each frame is
    // made.
    AccProductList = c.products;
    TfraGHLOC& f = MakeFrame(BARRE_B_PIU_LIVELLI, 0);
    f.ServerFiles().ChooseServerBarFile(c.code);
    EXPECT_EQ(f.ServerFiles().BarFile(), c.file);
    EXPECT_EQ(f.SymbolCode(), c.symbol);
  }
}

// A window comes back on the product it was opened on, whatever the server's list holds
// when it comes back (the list may come after a restored window's first load, or list a
// product it did not list before): opened as "FDAX" while the list had no product of it,
// it stays on FDAX's file; opened on "FDAXZ6", it stays on FDAXZ6's.
TEST_F(BarsServerTest, ARestoredWindowComesBackOnTheProductItWasOpenedOn) {
  // Product lists at opening and at restoring: none, the current contract, and a later contract
  // only.
  const std::vector<TNamedId> none, contract = {{"FESXZ6", 2}, {"FDAXZ6", 1}}, later = {{"FDAXH7", 1}};
  const struct Case {
    const char* name;
    std::vector<TNamedId> opened, restored;
    std::string file, symbol;
  } cases[] = {
      {"opened before the list came", none, contract, "FDAXtxt", "FDAX"},
      {"opened on the contract, restored before the list came", contract, none, "FDAXZ6.txt", "FDAXZ6"},
      {"opened on the contract, the server lists the next", contract, later, "FDAXZ6.txt", "FDAXZ6"},
      {"opened and restored on the same list", contract, contract, "FDAXZ6.txt", "FDAXZ6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccProductList = c.opened;
    TfraGHLOC& opened = MakeFrame(BARRE_A_PIU_LIVELLI, 0);
    opened.ServerFiles().ChooseServerBarFile("FDAX");
    EXPECT_EQ(opened.ServerFiles().BarFile(), c.file);
    // Saving stores the product chosen at opening in the window's Info, which the restored request
    // copies.
    opened.SaveSettings();
    ASSERT_TRUE(opened.Info().ServerProduct.has_value());
    // As the profile restores it: the chosen code and the product, flagged restored.
    TSelectedGraph request = opened.SelectedGraph();
    request.Info = opened.Info();
    request.Restored = true;
    // The list is changed between saving and restoring, as a server may do.
    AccProductList = c.restored;
    TfraGHLOC& back = MakeFrame(BARRE_A_PIU_LIVELLI, 0);
    back.SetSelectedGraph(request);
    back.ServerFiles().ChooseServerBarFile("FDAX");
    EXPECT_EQ(back.ServerFiles().BarFile(), c.file);
    EXPECT_EQ(back.SymbolCode(), c.symbol);
    back.SaveSettings();
    // The restored window saves the same product again, so it survives a further restore.
    EXPECT_EQ(back.Info().ServerProduct, opened.Info().ServerProduct) << "saved again as it came back";
  }
  // A window of an older profile, which kept no product, finds it on the list as a new one.
  AccProductList = contract;
  TfraGHLOC& old = MakeFrame(BARRE_A_PIU_LIVELLI, 0);
  TSelectedGraph request = old.SelectedGraph();
  request.Restored = true;
  old.SetSelectedGraph(request);
  old.ServerFiles().ChooseServerBarFile("FDAX");
  EXPECT_EQ(old.ServerFiles().BarFile(), "FDAXZ6.txt");
}

TEST_F(BarsServerTest, BarFileDownloadsKeepTheUsersLines) {
  const std::string path = "/ita/AccCum/barreA_lite/FDAXtxt";
  http_.Serve(path, {.body = Join({"0|1|2|0,5|1,5|" + S(BarAt(0)) + "|1", "0|2|3|1|2|" + S(BarAt(1)) + "|2"})});
  TCountingHLOC& f = MakeFrame(BARRE_A_PIU_LIVELLI, 0);
  f.LoadHistory(qvtest::Instrument("FDAX"));
  // During the first load the refresh panel shows and the refresh timer runs at 200 ms; after it
  // the timer runs at LiteRefreshMs.
  EXPECT_TRUE(f.ServerFiles().RefreshPanel()->isVisibleTo(&f));
  EXPECT_TRUE(f.ServerFiles().RefreshTimer()->isActive());
  EXPECT_EQ(f.ServerFiles().RefreshTimer()->interval(), 200);
  ASSERT_TRUE(WaitFor([&] { return !f.ServerFiles().FirstLoad(); }, 15000));
  EXPECT_EQ(f.Engine()->BarCount, 2);
  // The first download has no user lines to keep, so it only restores; every later refresh saves
  // before reloading and restores after.
  EXPECT_EQ(f.saves, 0) << "the first download saves no lines";
  EXPECT_EQ(f.restores, 1);
  EXPECT_FALSE(f.ServerFiles().Busy());
  EXPECT_TRUE(f.ServerFiles().RefreshTimer()->isActive());
  EXPECT_EQ(f.ServerFiles().RefreshTimer()->interval(), TfraGHLOC::LiteRefreshMs);
  // A server bar file gets no live data, so the load never reaches its ended state.
  EXPECT_FALSE(f.LoadEnded()) << "no live data for a server bar file";

  http_.Serve(path, {.body = Join({"0|1|2|0,5|1,5|" + S(BarAt(0)) + "|1", "0|2|3|1|2|" + S(BarAt(1)) + "|2",
                                   "0|2|4|1|3|" + S(BarAt(2)) + "|2"})});
  // A manual refresh downloads the three-bar file and redraws with the trend lines saved and
  // restored around it.
  f.ServerFiles().BitBtn1Click();
  ASSERT_TRUE(Settled(f, 8));
  EXPECT_EQ(f.Engine()->BarCount, 3);
  EXPECT_EQ(f.saves, 1);
  EXPECT_EQ(f.restores, 2);
  EXPECT_EQ(http_.Hits(path), 2);

  // Style 39 reads its own folder into a copy of its own: a failed download of it shows
  // its own last bars, never the A bars of the same product.
  TCountingHLOC& b = MakeFrame(BARRE_B_PIU_LIVELLI, 0);
  http_.Serve("/ita/AccCum/barreB_lite/FDAXtxt", {.body = Join({"0|1|2|0,5|1,5|" + S(BarAt(0)) + "|1"})});
  b.LoadHistory(qvtest::Instrument("FDAX"));
  ASSERT_TRUE(WaitFor([&] { return !b.ServerFiles().FirstLoad(); }, 15000));
  EXPECT_EQ(b.Engine()->BarCount, 1);
  // Style 39 keeps its downloaded copy under a "barreB_" name, separate from the A copy "FDAXtxt".
  EXPECT_EQ(b.ServerFiles().LocalBarFile(), "barreB_FDAXtxt");
  const std::string copyA = qvtest::ReadFile(Local("FDAXtxt").string());
  // Three line ends: the A copy still holds the three-bar file the A window downloaded last.
  EXPECT_EQ(std::count(copyA.begin(), copyA.end(), '\n'), 3) << "the A window's copy is its own";
  http_.Serve("/ita/AccCum/barreB_lite/FDAXtxt", {.status = 404, .body = "no"});
  b.ServerFiles().BitBtn1Click();
  // The failed download falls back to the B window's own copy of one bar, while the A window keeps
  // its three bars.
  ASSERT_TRUE(Settled(b, TfraGHLOC::LiteReadSlot));
  EXPECT_EQ(b.Engine()->BarCount, 1) << "its own last copy";
  EXPECT_EQ(f.Engine()->BarCount, 3);
}

// A server product opened from the chooser carries only its code: the band and the
// average of the header come from the master's instrument of that code or product name.
TEST_F(BarsServerTest, ServerProductTakesItsInstrumentsBand) {
  struct BandCase {
    const char* name;
    std::vector<std::string> master;
    // Expected distance of the upper and lower bands from the average.
    double band;  // Sup - MM expected
    // How many closes before the last bar the average spans; with 3 and closes 100 + 2i, bars 8 to
    // 10 give (116 + 118 + 120) / 3 = 118, and with 11, bars 0 to 10 give 110.
    int averaged;  // closes in the last average
  };
  const BandCase cases[] = {
      {"ChosenCodeInTheMaster", {"FESX", "FDAX"}, 10, 3},
      {"ProductNameInTheMaster", {"FDAXZ6"}, 10, 3},
      {"NoInstrument", {"FESX"}, 0, 11},
  };
  std::vector<std::string> lines;
  // Twelve bars whose closes rise by 2 per bar from 100.
  for (int i = 0; i < 12; ++i)
    lines.push_back("0|" + S(100 + i) + "|" + S(102 + i) + "|" + S(99 + i) + "|" + S(100 + 2 * i) + "|" + S(BarAt(i)) +
                    "|1");
  // The FDAX code maps through the product list to FDAXZ6's file, the only one served.
  http_.Serve("/ita/AccCum/barreA_lite/FDAXZ6.txt", {.body = Join(lines)});
  for (const BandCase& c : cases) {
    SCOPED_TRACE(c.name);
    SymbolMaster.clear();
    for (const std::string& code : c.master) {
      TRecSymbol s = qvtest::Instrument(code);
      // Each master instrument carries a band of 10, an average of 3 bars and 2 decimals; with no
      // matching instrument the band is 0 and the average spans 11 closes.
      s.Overshooting = 10;
      s.BarreMM = 3;
      s.NumDecimali = 2;
      SymbolMaster.push_back(s);
    }
    AccProductList = {{"FESXZ6", 11}, {"FDAXZ6", 10}};
    // Built by hand instead of through MakeFrame, so the request holds only the code, as the
    // server chooser opens it.
    std::unique_ptr<TCountingHLOC> f(CreateFrame<TCountingHLOC>(nullptr, BARRE_A_PIU_LIVELLI, qvtest::TestContext()));
    TSelectedGraph request;
    request.Style = BARRE_A_PIU_LIVELLI;
    request.SymbolIndex = -1;  // as the server chooser opens it: a code and nothing else
    request.Symbol.CodDB = "FDAX";
    request.Info.Acc1 = request.Info.Acc2 = -1;
    f->SetSelectedGraph(request);
    f->Engine()->SetSymbolParameters(request.Symbol);
    f->ApplyViewSettings();
    f->LoadHistory(request.Symbol);
    ASSERT_TRUE(WaitFor([&] { return !f->ServerFiles().FirstLoad(); }, 15000));
    const TCalcClass& e = *f->Engine();
    ASSERT_EQ(e.BarCount, 12);
    const auto last = static_cast<std::size_t>(e.BarCount - 1);
    EXPECT_DOUBLE_EQ(e.BoolUP[last] - e.CloseMM[last], c.band);
    EXPECT_DOUBLE_EQ(e.CloseMM[last] - e.BoolDOWN[last], c.band);
    double sum = 0;
    // Sums the closes from bar last - 1 backwards; the last bar itself is left out of its own
    // average.
    for (int k = 0; k < c.averaged; ++k) sum += e.BarClose[last - 1 - static_cast<std::size_t>(k)];
    EXPECT_NEAR(e.CloseMM[last], sum / c.averaged, 1e-9) << "the instrument's number of bars in the average";
    EXPECT_EQ(f->BandWidthEdit()->text().toStdString(), c.band == 0 ? "0" : "10");
    const std::string title = f->Chart()->Title()->text().toStdString();
    EXPECT_EQ(title.rfind("MM:", 0), 0u) << title;
    if (c.band != 0) {
      // Two decimals from the master give the price format "0.##".
      EXPECT_EQ(f->PriceFormat(), "0.##");
      // The title must not show the average's value after "Sup:", since the upper band sits 10
      // above it.
      EXPECT_EQ(title.find("Sup:" + calcfmt::FormatFloat("0.##", e.CloseMM[last])), std::string::npos) << title;
    }
    // Whatever instrument gave the band, the window keeps the code it was opened with.
    EXPECT_EQ(f->SelectedGraph().Symbol.CodDB, "FDAX") << "the window keeps its code";
  }
  SymbolMaster.clear();
}

struct BarFileFault {
  const char* name;
  HttpRoute route;
};

TEST_F(BarsServerTest, BarFileFaultsKeepTheChart) {
  const std::string path = "/ita/AccCum/barreA_lite/FDAXtxt";
  // Five bars, the last with VSI 12349.
  const std::vector<std::string> bars = {"0|1|2|0,5|1,5|" + S(BarAt(0)) + "|1", "0|2|3|1|2|" + S(BarAt(1)) + "|2",
                                         "0|3|4|2|3|" + S(BarAt(2)) + "|3", "0|4|5|3|4|" + S(BarAt(3)) + "|4",
                                         "0|5|6|4|5|" + S(BarAt(4)) + "|12349"};
  // The five good bars, served before each fault so the first load always gives all five.
  const std::string good = Join(bars);
  const BarFileFault cases[] = {
      // The file cut on the server: at a line end it reads as four bars, inside the last
      // field as five with VSI 12.
      {"CutAtALineEnd", {.body = Join({bars.begin(), bars.end() - 1})}},
      {"CutInsideTheLastField", {.body = good.substr(0, good.size() - 5)}},
      {"NotFound", {.status = 404, .body = "no"}},
      {"StallBeforeAnswer", {.body = good, .fault = Fault::StallBefore}},
      {"CutBody", {.body = good + std::string(4096, ' '), .fault = Fault::ShortBody}},
      {"HugeBody", {.generatedBytes = 8 << 20}},
      {"DroppedConnection", {.fault = Fault::Drop}},
  };
  for (const BarFileFault& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh frame loaded with the good file; only the refresh meets the
    // fault.
    http_.Serve(path, {.body = good});
    TCountingHLOC& f = MakeFrame(BARRE_A_PIU_LIVELLI, 0);
    f.LoadHistory(qvtest::Instrument("FDAX"));
    ASSERT_TRUE(WaitFor([&] { return !f.ServerFiles().FirstLoad(); }, 15000));
    ASSERT_EQ(f.Engine()->BarCount, 5);
    http_.Serve(path, c.route);
    int ticks = 0;
    // A 50 ms heartbeat that ticks only while the event loop turns, counting how long the window
    // kept answering during the transfer.
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] { ++ticks; });
    beat.start(50);
    f.ServerFiles().BitBtn1Click();
    // The refresh is running before the first event turn, so Busy is already true.
    EXPECT_TRUE(f.ServerFiles().Busy());
    ASSERT_TRUE(Settled(f, 8));
    EXPECT_EQ(f.Engine()->BarCount, 5) << "the chart keeps its bars";
    // VSI 12349 shows the last bar is the good file's, not the cut file's VSI 12.
    EXPECT_EQ(f.Engine()->BarVSI[4], 12349);
    EXPECT_EQ(f.DrawnCount(), 5);
    EXPECT_FALSE(f.ServerFiles().Busy());
    // Whatever the fault, the next refresh is scheduled one LiteRefreshMs period later.
    EXPECT_TRUE(f.ServerFiles().RefreshTimer()->isActive()) << "the next refresh a period later";
    EXPECT_EQ(f.ServerFiles().RefreshTimer()->interval(), TfraGHLOC::LiteRefreshMs);
    if (c.route.fault == Fault::StallBefore) {
      // More than five ticks means the stalled answer held no event loop turn for much of the
      // wait.
      EXPECT_GT(ticks, 5) << "the window kept answering";
    }
  }
  // At least one fault leaves this download error in the trace.
  EXPECT_NE(Trace().find("TfraGHLOC.DownloadAndReadFromHTTP : Errore Download File --> "), std::string::npos);
}

// "Barre A + Livelli" and "Barre B + Livelli" on a bar file the server refuses while their
// A1 overlay first fails and then comes good: the notice names every stale file with its
// own copy's time (B its own bar copy, A1 the shared overlay file), stays when the
// overlay's reload comes good (never "Downloading File ..." over old bars), is painted
// whole, and goes when the bar file comes.
TEST_F(BarsServerTest, TheNoticeSpeaksOfEveryFileDrawnAndStaysWhileAnyIsStale) {
  struct Case {
    const char* name;
    GStyle style;
    std::string path, local;
  };
  // Each style with its server path and the name of its local copy.
  const Case cases[] = {
      {"BarreA", BARRE_A_PIU_LIVELLI, "/ita/AccCum/barreA_lite/FDAXtxt", "FDAXtxt"},
      {"BarreB", BARRE_B_PIU_LIVELLI, "/ita/AccCum/barreB_lite/FDAXtxt", "barreB_FDAXtxt"},
  };
  const std::string overlay = "/ita/AccCum/FDAX_AccBarre1.txt";
  std::string good;
  // Five good bars with closes i + 1.5 and VSI i + 1.
  for (int i = 0; i < 5; ++i)
    good += "0|" + S(i + 1) + "|" + S(i + 2) + "|" + S(i) + "|" + S(i + 1.5) + "|" + S(BarAt(i)) + "|" + S(i + 1) + "\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteLocal(c.local, good);
    // Both copies are back-dated, bars 20 minutes and overlay 12 minutes, so the notice's "since"
    // times can be checked against known values.
    const auto barsWritten = qvtest::WrittenAgo(std::chrono::minutes(20));
    qvtest::SetWritten(Local(c.local), barsWritten);
    WriteLocal("FDAX_AccBarre1.txt", Join({AccLine(BarAt(2) + Second, 3)}));
    const auto overlayWritten = qvtest::WrittenAgo(std::chrono::minutes(12));
    qvtest::SetWritten(Local("FDAX_AccBarre1.txt"), overlayWritten);
    http_.Serve(c.path, {.body = good.substr(0, good.size() - 5)});  // cut inside its last line
    // The overlay file is refused at first, so the overlay comes from its local copy.
    http_.Serve(overlay, {.status = 404});
    TCountingHLOC& f = MakeFrame(c.style, 0);
    f.LoadHistory(qvtest::Instrument("FDAX"));
    ASSERT_TRUE(WaitFor([&] { return !f.ServerFiles().FirstLoad(); }, 15000));
    ASSERT_EQ(f.Engine()->BarCount, 5) << "the bars of the copy";
    // The bars came from the back-dated copy, so the notice names the copy's time and the reason
    // the server file could not be read.
    const std::string bars = "dalle " + qvtest::SinceText(barsWritten) + " (barre: file non leggibile)";
    EXPECT_EQ(f.StatusBar()->Text(1), "Dati non aggiornati " + bars);

    f.Overlays().ImgAcClick(1);
    ASSERT_TRUE(Settled(f, 0));
    EXPECT_EQ(f.AccPoints(1)->Marks().size(), 1u) << "the overlay's copy";
    // A second stale file adds its own clause, with its own copy's time and the HTTP status.
    EXPECT_EQ(f.StatusBar()->Text(1), "Dati non aggiornati " + bars + ", dalle " + qvtest::SinceText(overlayWritten) +
                                          " (A1: file non disponibile sul server, HTTP 404)");
    f.window()->show();
    // The notice must be painted whole in the status panel at both widths.
    for (int width : {1280, 800}) qvtest::ExpectStatusPaintedWhole(f, *f.StatusBar()->Panel(1), width);

    // The overlay's own reload comes good: the bars are as old as before.
    http_.Serve(overlay, {.body = Join({AccLine(BarAt(3) + Second, 4)})});
    // A good overlay reload removes the overlay's clause, but the bars are still stale, so the
    // notice stays.
    f.Overlays().TmrAccTimer(1);
    ASSERT_TRUE(Settled(f, 0));
    EXPECT_EQ(f.StatusBar()->Text(1), "Dati non aggiornati " + bars);

    // The bar file comes: nothing is stale any more.
    http_.Serve(c.path, {.body = good});
    // Once the bar file comes whole nothing is stale and the notice is gone.
    f.ServerFiles().BitBtn1Click();
    ASSERT_TRUE(Settled(f, TfraGHLOC::LiteReadSlot));
    EXPECT_EQ(f.StatusBar()->Text(1).find("Dati non aggiornati"), std::string::npos) << f.StatusBar()->Text(1);
  }
}

// ---------------------------------------------------------------- hostile files

// Every file reader of the bar chart against the answers a misbehaving server or a damaged
// file gives: the GUI thread is never held long, what is shown stays within the chart's
// limits, the bad lines make at most one bounded trace line per read (or, for a download
// its reader's verdict refuses, the step's one line), and a bar file without a bar leaves
// the chart as it was.
struct HostileReader {
  // Reader label, used in case names and to pick the bar-file path.
  const char* name;
  const char* trace;                            // the reader's trace prefix
  std::function<std::string(int)> good;         // a good line of the file (no line break)
  std::function<std::string()> bad;             // lines whose numbers no market has
  std::function<void(TCountingHLOC&, const std::string&)> run;  // the file given, read and shown
  // How many items the reader put on the chart, checked against limit.
  std::function<std::size_t(TCountingHLOC&)> shown;
  std::size_t limit;
  // What the download step traces when the reader's verdict refuses the answer (a file cut
  // or one its reader cannot use goes no further); none for a file read from the folder.
  const char* refusal = nullptr;
};

TEST_F(BarsServerTest, HostileFilesAreBoundedTracedOnceAndKeepTheChart) {
  // Short server limits keep the stall and drop faults quick; maxBytes is raised so the 8 MiB
  // bodies are not refused by size.
  net::NetLimits limits = qvtest::ShortServerLimits();
  limits.maxBytes = 32 << 20;  // the program's own cap
  SetServerDownloadLimits(limits);
  const std::string inf = "inf", nan = "nan";
  // A time half a minute into one of the first nine bars; k wraps by 9, so any k gives a time on
  // the chart.
  auto at = [](int k) { return S(BarAt(k % (Bars - 1)) + 30 * Second); };
  // Serves the body, starts the reader's download and waits for its step; an ASSERT inside the
  // lambda only leaves the lambda, but its failure is still recorded.
  auto serve = [this](TCountingHLOC& f, const std::string& path, const std::string& body, int kind,
                       const std::function<void()>& start) {
    http_.Serve(path, {.body = body});
    start();
    ASSERT_TRUE(Settled(f, kind));
  };
  // Writes the body into the local folder and waits for the read, for readers that take no
  // download.
  auto local = [this](TCountingHLOC& f, const std::string& name, const std::string& body,
                      const std::function<void()>& start) {
    WriteLocal(name, body);
    start();
    ASSERT_TRUE(ReadsDone(f));
  };
  const std::vector<HostileReader> readers = {
      {"bar file", "TfraGHLOC.ReadBarreLiteFile",
       [](int k) {
         // Good bar-file line k: its time moves by k seconds, so 40000 lines span about eleven
         // hours; VSI is k % 50.
         return "0|100,5|102|99.5|101|" + S(BarAt(0) + k * Second) + "|" + std::to_string(k % 50);
       },
       [&] {
         // Each line holds one value out of range: huge or negative times, inf, nan, denormal or
         // huge prices, or a huge VSI.
         return Join({"0|100|101|99|100|1e308|1", "0|100|101|99|100|-1e308|1", "0|" + inf + "|101|99|100|" + at(1) + "|1",
                      "0|9e249|101|99|100|" + at(2) + "|1", "0|100|101|1e-320|100|" + at(3) + "|1",
                      "0|100|101|99|" + nan + "|" + at(4) + "|1", "0|100|101|99|100|" + at(5) + "|1e99"});
       },
       [&](TCountingHLOC& f, const std::string& body) {
         serve(f, "/ita/AccCum/barreA_lite/FDAXtxt", body, TfraGHLOC::LiteReadSlot, [&] { f.ServerFiles().BitBtn1Click(); });
       },
       [](TCountingHLOC& f) { return static_cast<std::size_t>(f.Engine()->BarCount); }, MaxServerBars,
       "TfraGHLOC.DownloadAndReadFromHTTP : Errore Download File --> file non leggibile"},
      {"acceleration overlay", "TfraGHLOC.ReadAccBarreFile",
       [&](int k) { return AccLine(BarAt(k % (Bars - 1)) + 30 * Second, 100 + k % 7, "2", 1 + k % 3, 1, k % 9, "L"); },
       [&] {
         return Join({AccLine(1e308, 100), "x|" + at(1) + "|" + inf + "|1|1|1|1|L", AccLine(BarAt(2), 9e249),
                      AccLine(BarAt(3), 1e-320), AccLine(BarAt(4), 100, "1", 1, 1000000000)});
       },
       [&](TCountingHLOC& f, const std::string& body) {
         serve(f, "/ita/AccCum/FDAX_AccBarre1.txt", body, 0, [&] { f.Overlays().ImgAcClick(1); });
       },
       [](TCountingHLOC& f) { return std::max(f.Overlays().AccPoints(1)->Marks().size(), f.Overlays().AccLevelLines(1).size()); },
       MaxFileMarks, "TfraGHLOC.DownloadAcFromServer : Errore Download File --> file non leggibile"},
      {"broken line", "TfraGHLOC.ReadAccSpezzataFile", [&](int k) { return "x|" + at(k) + "|" + S(100 + k % 5); },
       [&] { return Join({"x|1e308|100", "x|" + at(1) + "|" + inf, "x|" + at(2) + "|9e249", "x|" + at(3) + "|1e-320"}); },
       [&](TCountingHLOC& f, const std::string& body) {
         serve(f, "/ita/AccCum/FDAX_AccBarre1_Spezzata.txt", body, TfraGHLOC::FirstSpezzataSlot, [&] {
           // If the red line is on, it is switched off first, so the following click always starts
           // a fresh download.
           if (f.Overlays().BrokenLineImage("", true)->isVisible()) f.Overlays().SPRedONClick(f.Overlays().BrokenLineImage("", true));
           f.Overlays().SPRedONClick(f.Overlays().BrokenLineImage("", false));
         });
       },
       [](TCountingHLOC& f) { return static_cast<std::size_t>(f.RedBrokenLine()->data()->size()); }, MaxLinePoints,
       "TfraGHLOC.DownloadAcFromServer : Errore Download File --> file non leggibile"},
      {"bar colours", "TfraGHLOC.ReadBarColorsFile",
       [](int k) { return "x|" + S(BarAt(k % (Bars - 1)) + Second) + "|" + S(BarAt(k % (Bars - 1))); },
       [&] { return Join({"x|1e308|" + at(1), "x|" + at(2) + "|-1e308", "x|" + nan + "|" + at(3)}); },
       [&](TCountingHLOC& f, const std::string& body) {
         serve(f, "/ita/AccCum/FDAX_Acc30barrecolorate.txt", body, TfraGHLOC::BarColoursSlot, [&] { f.Overlays().Image6Click(); });
       },
       [](TCountingHLOC& f) {
         std::size_t n = 0;
         // Counts coloured candles up to index Bars, so a colour past the last candle counts
         // against the limit of Bars.
         for (int i = 0; i <= Bars; ++i) n += f.Candles()->HasCandleColour(i) ? 1 : 0;
         return n;
       },
       static_cast<std::size_t>(Bars), "TfraGHLOC.DownloadBarColorsFromServer : Errore HTTP --> file non leggibile"},
      {"trades", "TfraGHLOC.ReadTradesFile",
       [&](int k) { return "FDAX|" + at(k) + "|" + S(100 + k % 5) + "|" + (k % 2 ? "B" : "S") + "|a|b"; },
       [&] {
         return Join({"FDAX|1e308|100|B|a|b", "FDAX|" + at(1) + "|" + inf + "|B|a|b", "FDAX|" + at(2) + "|9e249|S|a|b",
                      "FDAX|" + at(3) + "|1e-320|S|a|b"});
       },
       [&](TCountingHLOC& f, const std::string& body) { local(f, "TRADES.txt", body, [&] { f.Marks().LoadTradesClick(); }); },
       [](TCountingHLOC& f) { return f.Marks().MarksOf(f.Marks().LongTrades()).size() + f.Marks().MarksOf(f.Marks().ShortTrades()).size(); },
       MaxFileMarks},
      {"events", "TfraGHLOC.ReadEventiFile", [&](int k) { return at(k) + "|evento#" + std::to_string(k); },
       [&] { return Join({"1e308|a", "-1e308|b", nan + "|c", "1e-320|d"}); },
       [&](TCountingHLOC& f, const std::string& body) { local(f, "EVENTI.txt", body, [&] { f.Marks().LoadEventiClick(); }); },
       [](TCountingHLOC& f) { return f.Marks().MarksOf(f.Marks().Events(1)).size(); }, MaxFileMarks},
  };
  struct Body {
    const char* name;
    std::function<std::string(const HostileReader&)> text;
    // Whether the body has a good line to show; for the bar file, a body without one must leave
    // the bar count unchanged.
    bool anyGood;  // holds a line to show
    // Whether the body has bad lines, which must produce exactly one trace line.
    bool anyBad;
  };
  const Body bodies[] = {
      {"empty body", [](const HostileReader&) { return std::string(); }, false, false},
      {"truncated file",
       [](const HostileReader& r) {
         const std::string cut = r.good(3);
         // Two good lines, then the first third of a third, with no line end after it.
         return r.good(1) + "\r\n" + r.good(2) + "\r\n" + cut.substr(0, cut.size() / 3);
       },
       true, true},
      {"1 MB line", [](const HostileReader& r) { return std::string(1 << 20, '7') + "\r\n" + r.good(1) + "\r\n"; },
       true, true},
      {"mixed decimal separators",
       [](const HostileReader& r) {
         // The fourth good line with its dots turned into commas, between two untouched lines; all
         // three count as good.
         std::string g = r.good(4);
         std::string comma = g;
         for (char& c : comma)
           if (c == '.') c = ',';
         return r.good(1) + "\r\n" + comma + "\r\n" + r.good(5) + "\r\n";
       },
       true, false},
      {"numbers no market has", [](const HostileReader& r) { return r.bad(); }, false, true},
      {"40000 lines",
       [](const HostileReader& r) {
         std::string t;
         for (int k = 0; k < 40000; ++k) t += r.good(k) + "\r\n";
         return t;
       },
       true, false},
      {"8 MiB of bad lines",
       [](const HostileReader&) {
         std::string t;
         while (t.size() < (8u << 20)) t += "FDAX|zz|yy|B|no line of this file " + std::to_string(t.size()) + "\r\n";
         return t;
       },
       false, true},
  };
  for (const HostileReader& r : readers) {
    const bool barFile = std::string(r.name) == "bar file";
    // The bar file needs the level-bar style and no fed bars; every other reader works over the
    // ten bars fed by MakeFrame.
    TCountingHLOC& f = MakeFrame(barFile ? BARRE_A_PIU_LIVELLI : CVBARS_A, barFile ? 0 : Bars);
    if (barFile) {
      f.ServerFiles().SetBarFile("FDAXtxt");
      // Three good bars are downloaded first, so the later bodies have a chart to keep.
      r.run(f, Join({r.good(1), r.good(2), r.good(3)}));
      ASSERT_EQ(f.Engine()->BarCount, 3);
    }
    for (const Body& b : bodies) {
      SCOPED_TRACE(std::string(r.name) + ", " + b.name);
      const std::string text = b.text(r);
      const std::size_t barsBefore = static_cast<std::size_t>(f.Engine()->BarCount);
      // Snapshot of the trace, so only what this read adds is counted.
      const std::string traceBefore = Trace();
      // The longest time the GUI thread was away while the file was read and shown.
      QElapsedTimer beat;
      qint64 longest = 0;
      QTimer heart;
      // Each tick records the gap since the one before; a gap is only long when the GUI thread was
      // held.
      QObject::connect(&heart, &QTimer::timeout, [&] {
        longest = std::max(longest, beat.restart());
      });
      beat.start();
      heart.start(5);
      r.run(f, text);
      heart.stop();
      // Also counts the stretch after the last tick, up to the end of the read.
      longest = std::max(longest, beat.elapsed());
      EXPECT_LT(longest, qvtest::BudgetMs(750)) << "ms the GUI thread was held";
      EXPECT_LE(r.shown(f), r.limit);
      // Only a bar-file body without a good line must leave the bar count as it was.
      if (barFile && !b.anyGood) { EXPECT_EQ(static_cast<std::size_t>(f.Engine()->BarCount), barsBefore) << "the chart is kept"; }
      // Whatever the body, the drawn candles match the engine's bar count.
      if (barFile) { EXPECT_EQ(static_cast<std::size_t>(f.DrawnCount()), static_cast<std::size_t>(f.Engine()->BarCount)); }
      // The summary may be written by the reader's thread a moment after the chart shows; a
      // downloaded file that its reader's verdict refuses is said by the step instead.
      auto said = [&](const std::string& text) {
        // Counts both the reader's own summary and, for downloads its verdict refuses, the step's
        // refusal line.
        return static_cast<std::size_t>(qvtest::Occurrences(text, r.trace) + (r.refusal ? qvtest::Occurrences(text, r.refusal) : 0));
      };
      // Waits up to 5 s for the summary written off the GUI thread; the result is not checked
      // here, since the counts below decide.
      if (b.anyBad) WaitFor([&] { return said(Trace().substr(traceBefore.size())) > 0; }, 5000);
      const std::string added = Trace().substr(traceBefore.size());
      const std::size_t lines = said(added);
      EXPECT_LE(lines, 1u) << added.substr(0, 600);
      // However many lines were bad, one read adds at most 4096 bytes of trace.
      EXPECT_LE(added.size(), 4096u) << "trace bytes of one read";
      if (b.anyBad) { EXPECT_EQ(lines, 1u) << "the bad lines said once"; }
    }
    // The same faults read again are not traced again.
    const std::string before = Trace();
    // bodies[6] is the 8 MiB body the loop read last, so the same faults come again and must add
    // no new trace line.
    r.run(f, bodies[6].text(r));
    EXPECT_EQ(Trace().substr(before.size()).find(r.trace), std::string::npos) << r.name;
    if (r.refusal) { EXPECT_EQ(Trace().substr(before.size()).find(r.refusal), std::string::npos) << r.name; }
  }
  // A bar whose time no date has never becomes a bar (the engine refuses the record);
  // the chart draws what it has, and its time labels stay defined.
  TfraGHLOC& g = MakeFrame();
  const int count = g.Engine()->BarCount;
  TBlockRT far = Bar(Bars);
  // A time of 1e308 fits no date; the engine refuses the bar, so the count stays the same.
  far.Time = 1e308;
  g.SendData(far);
  g.DisegnaGraficoDaStorico();
  g.Chart()->replot();
  EXPECT_FALSE(g.Chart()->toPixmap().isNull());
  EXPECT_EQ(g.Engine()->BarCount, count);
  // Such a time formats as "--" rather than a date.
  EXPECT_EQ(FormatDateTime("hh:nn", 1e308), "--");
}

TEST_F(BarsServerTest, WindowClosedDuringTransfers) {
  // Both routes stall before answering, so both transfers are still open when the window closes.
  http_.Serve("/ita/AccCum/barreA_lite/FDAXtxt", {.body = "x", .fault = Fault::StallBefore});
  http_.Serve("/ita/AccCum/FDAX_AccBarre1.txt", {.body = "x", .fault = Fault::StallBefore});
  TCountingHLOC& f = MakeFrame(BARRE_A_PIU_LIVELLI, 0);
  f.LoadHistory(qvtest::Instrument("FDAX"));
  // Waits until the bar-file download has started before starting the overlay download and
  // closing.
  ASSERT_TRUE(WaitFor([&] { return f.ServerFiles().Busy(); }, 5000));
  f.Overlays().ImgAcClick(1);
  f.Close();
  // Destroying the frames after Close must end both transfers.
  frames.clear();
  qvtest::Pump(std::chrono::milliseconds(300));
  // No connection may stay open on the server once the window is gone.
  EXPECT_TRUE(WaitFor([&] { return http_.OpenConnections() == 0; }, 5000)) << "the transfers were cancelled";
}

TEST_F(BarsServerTest, NamesLeavingTheDownloadFolderAreRefused) {
  // A listed product whose name climbs out of the folder makes the file name "../x25.txt".
  AccProductList = {{"../x25", 1}};
  TCountingHLOC& f = MakeFrame(BARRE_A_PIU_LIVELLI, 0);
  f.LoadHistory(qvtest::Instrument("../x"));
  // The name is still chosen as usual; only its use is refused.
  EXPECT_EQ(f.ServerFiles().BarFile(), "../x25.txt");
  ASSERT_TRUE(WaitFor([&] { return !f.ServerFiles().FirstLoad(); }, 15000));
  EXPECT_EQ(f.Engine()->BarCount, 0);
  // With nothing loaded the refresh timer still runs, so later refreshes are tried again.
  EXPECT_TRUE(f.ServerFiles().RefreshTimer()->isActive());
  TfraGHLOC& g = MakeFrame();
  g.SetSymbolCode("../x");
  g.Overlays().ImgAcClick(1);
  ASSERT_TRUE(Settled(g, 0));
  EXPECT_TRUE(http_.Requests().empty());
  // Both refused names are traced, the bar file and the overlay "../x_AccBarre1.txt".
  EXPECT_NE(Trace().find("nome file non valido --> ../x25.txt"), std::string::npos);
  EXPECT_NE(Trace().find("nome file non valido --> ../x_AccBarre1.txt"), std::string::npos);
  // Nothing is written in the folder above the download folder.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(DownloadDir) / ".." / "x25.txt"));
}

}  // namespace
