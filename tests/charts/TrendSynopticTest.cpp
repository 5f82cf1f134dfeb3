// The trend-volume synoptic on the offscreen platform against the real MariaDB: the
// profile's list, the instruments loaded one after the other, the grid rows and the
// "Sinottico.txt" lines of the engine tests' synoptic cases.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ChartStyles.h"
#include "TestFrameContext.h"
#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "ChartWindow.h"
#include "EngineFormat.h"
#include "FrameServices.h"
#include "TCalcClass.h"
#include "TFrameStatusBar.h"
#include "TfraGQorvSin.h"
#include "TrendChartTestKit.h"
#include "TrendGrid.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/TestFiles.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"
#include "util/Trace.h"
#include "support/NamedChild.h"

namespace qv {
namespace {

using qvtest::TrendTrade;
using qvtest::Whole;

// Collects every status message as a kind and text pair in arrival order, and drops log lines and
// connection states, so a test can count exactly what the frame reported.
class TStatusSink final : public IReportSink {
 public:
  std::vector<std::pair<int, std::string>> messages;
  void StatusMessage(int kind, const std::string& text) override { messages.emplace_back(kind, text); }
  void LogLine(int, const std::string&, bool, bool) override {}
  void ConnectionState(std::uint32_t, const std::string&) override {}
};

// Records what the reader hands over, and in which load step.
class TRecordingSin : public TfraGQorvSin {
 public:
  using TfraGQorvSin::TfraGQorvSin;
  std::vector<std::string> rowCodes;   // the code of every row, in delivery order
  std::vector<std::string> doneTexts;  // the status text at each Done
  int readersAtDone = 0;               // the most readers running at a Done
  // Appends a code only when it differs from the last one stored, so the many rows of one
  // instrument count once: rows FDAX, FDAX, FESX give {FDAX, FESX}. The row still goes on to the
  // base frame unchanged.
  void SendData(const TBlockRT& Row) override {
    if (rowCodes.empty() || rowCodes.back() != Row.CodDB) rowCodes.push_back(Row.CodDB);
    TfraGQorvSin::SendData(Row);
  }
  // Reads status panel 1 before the base handles Done, so the text is still the one naming the
  // instrument whose load just ended. Codes without bars, like XXX, still get a Done and so a
  // text.
  void SendDataDone() override {
    doneTexts.push_back(SB->Text(1));
    TfraGQorvSin::SendDataDone();
  }
};

// The grid cells and the file line of a synoptic case under its code.
std::vector<std::string> ExpectedRow(const std::string& code, const qvtest::TrendCase& c) {
  // The last cell is the share of days below, in whole percent with "%", or "----" when there are
  // no days. For example, 3 below and 1 above give 100 * 3 / 4 = "75%".
  const int days = c.AboveCount + c.BelowCount;
  return {code,
          FormatDateTime("hh:nn:ss", c.LiveTime),
          calcfmt::FloatToStr(c.LiveVolume),
          Whole(c.Down),
          Whole(c.Middle),
          Whole(c.Up),
          std::to_string(c.BelowCount) + " " + Whole(c.BelowVolume) + " " + Whole(c.BelowTotal),
          std::to_string(c.AboveCount) + " " + Whole(c.AboveVolume) + " " + Whole(c.AboveTotal),
          days ? calcfmt::FormatFloat("0", 100.0 * c.BelowCount / days) + "%" : "----"};
}

// The file line keeps only seven '|' fields: code, time, volume, the three bands and the below
// share. The share has no "%" and falls back to "....", and the line ends in CRLF.
std::string ExpectedLine(const std::string& code, const qvtest::TrendCase& c) {
  const int days = c.AboveCount + c.BelowCount;
  return code + "|" + FormatDateTime("hh:nn:ss", c.LiveTime) + "|" + calcfmt::FloatToStr(c.LiveVolume) + "|" +
         Whole(c.Down) + "|" + Whole(c.Middle) + "|" + Whole(c.Up) + "|" +
         (days ? calcfmt::FloatToStr(100.0 * c.BelowCount / days) : "....") + "\r\n";
}

// All nine grid cells of a code without a live trade or without bars, matching what the file
// writes as NODATA.
std::vector<std::string> NoDataRow(const std::string& code) {
  return {code, "NODATA", "....", "....", "....", "....", "....", "....", "...."};
}

class TrendSynopticTest : public ::testing::Test {
 protected:
  // Every test starts from the same state: a fresh application path, the Prova profile, a test
  // clock, and a master of just FDAX (bar size 100) and FESX (bar size 50). No source is active,
  // and the subscription items are empty.
  void SetUp() override {
    qvtest::GuiApp();
    app.SetDefaults();
    std::filesystem::create_directories(DownloadDir);  // made at start-up by the program
    CurProfile.Nome = "Prova";
    // Late on TrendToday, so every fixture bar lies before now.
    clock.now = qvtest::TrendToday + 0.99;
    InstallEngineServices({&clock, nullptr, nullptr, nullptr});
    ClearSymbolMaster();
    for (const auto& [code, size] : {std::pair<const char*, Volume>{"FDAX", 100}, {"FESX", 50}}) {
      TRecSymbol s = qvtest::Instrument(code);
      s.BarreA = size;
      SymbolMaster.push_back(s);
    }
    ActiveSource = TActiveSource::None;
    ResetRTItems();
    ResetOfflineItems();
    SetReportSink(&sink);
  }
  // The frame goes first, so its reader stops before the readers are joined. All reader threads
  // are joined before Store is deleted, since a running reader reads through it.
  void TearDown() override {
    frame.reset();
    ReaderThreads::Instance().CancelAndJoinAll();
    delete Store;
    Store = nullptr;
    InstallEngineServices({});
    ActiveSource = TActiveSource::None;
    CurProfile.Nome.clear();
  }

  // The same fixture bars go under both codes. Only the bar size from the master tells the two
  // instruments apart.
  void Database() {
    db = std::make_unique<qvtest::TestDatabase>();
    qvtest::OpenStore(*db);
    qvtest::StoreTrendBars(*db, "FDAX");
    qvtest::StoreTrendBars(*db, "FESX");
  }

  // The profile file section must match CurProfile.Nome from SetUp, or the list is not found.
  void SetList(const std::string& list) {
    qvtest::TempAppPath::WriteFile(CliProfilesIni, "[Prova]\r\nQorvList=" + list + "\r\n");
  }

  // The chart window is set before the selected graph and the first history load. SymbolIndex -1
  // means the synoptic is bound to no single instrument; its codes come from the profile list.
  void Open() {
    frame.reset(CreateFrame<TRecordingSin>(&window.window, SIN_QORVEND, qvtest::TestContext()));
    frame->SetChartWindow(&window);
    TSelectedGraph request;
    request.Style = SIN_QORVEND;
    request.SymbolIndex = -1;
    frame->SetSelectedGraph(request);
    window.window.resize(400, 300);
    window.window.show();
    frame->resize(400, 300);
    frame->show();
    frame->ApplyViewSettings();
    frame->LoadHistory(request.Symbol);
  }

  // False when the load chain ended in an error rather than a completed load.
  bool Loaded() {
    return qvtest::LoadedOrFailed(*frame);
  }

  // Ticks the data timer as many times as Countdown shows, which ends with one computation pass
  // over every entry.
  void RunCycle() {
    qvtest::RunCountdown(*frame);
  }

  // Row 0 is the title row; row r above it is the list code at index r - 1.
  std::vector<std::string> Row(int r) const {
    std::vector<std::string> out;
    for (int c = 0; c < 9; ++c) out.push_back(CellText(*frame->SG, r, c));
    return out;
  }

  std::filesystem::path File() const { return std::filesystem::path(DownloadDir) / "Sinottico.txt"; }

  // The application before the window member.
  struct GuiFirst {
    // The first member is built first, so the application exists before the window member's
    // widgets are created.
    GuiFirst() { qvtest::GuiApp(); }
  } guiFirst;
  qvtest::TempAppPath app;
  qvtest::TTestClock clock;
  TStatusSink sink;
  qvtest::TTestChartWindow window;
  std::unique_ptr<qvtest::TestDatabase> db;
  std::unique_ptr<TRecordingSin> frame;
};

TEST_F(TrendSynopticTest, TheStyleIsOfferedAndBuiltByTheChartWindow) {
  const TChartStyleRow* row = FindChartStyle(SIN_QORVEND);
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->Enabled());
  bool offered = false;
  for (const TChartStyleRow* r : ChooserStyles())
    offered = offered || (r->Style == SIN_QORVEND && r->ChooserText == std::string("Sinottico Vol. Tend."));
  EXPECT_TRUE(offered);
}

TEST_F(TrendSynopticTest, WithoutAListNothingLoads) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  // Both an empty list and one of blanks alone count as no list.
  for (const char* list : {"", "   "}) {
    SCOPED_TRACE(std::string("list '") + list + "'");
    SetList(list);
    sink.messages.clear();
    Open();
    // One message only, so the frame does not report once per blank entry.
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0], (std::pair<int, std::string>{0, TfraGQorvSin::NoListText}));
    // The fading message goes; the frame's status keeps saying where the list is set.
    EXPECT_EQ(frame->StatusBar()->Text(1), TfraGQorvSin::NoListHint);
    EXPECT_FALSE(frame->StatusBar()->isHidden());
    EXPECT_FALSE(frame->BarReader().Active());
    EXPECT_FALSE(frame->TmrNextData->isActive());
    // Only the title row and one more row, since no code was parsed.
    EXPECT_EQ(frame->SG->rowCount(), 2);
    EXPECT_EQ(CellText(*frame->SG, 0, 0), "Titolo");
    EXPECT_FALSE(window.toolBar);
    // The button at the grid's bottom left, the countdown at its top right.
    EXPECT_TRUE(qvtest::WaitFor([&] {
      // Layout settles asynchronously, so this polls until the button sits flush with the panel's
      // bottom left and the countdown with its top right.
      const QRect b = frame->btnForceReconnect->geometry(), n = frame->stNextData->geometry();
      return b.left() == 0 && b.bottom() == frame->PnlTop->height() - 1 && n.top() == 0 &&
             n.right() == frame->PnlTop->width() - 1 && frame->PnlTop->height() > 100;
    }));
  }
}

TEST_F(TrendSynopticTest, TheListsCodesLoadOneAfterAnotherAndGiveRowsAndFileLines) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  SetList("FDAX;FESX;XXX");
  Open();
  ASSERT_TRUE(frame->SymbolList());
  EXPECT_EQ(*frame->SymbolList(), (std::vector<std::string>{"FDAX", "FESX", "XXX"}));
  // The window height follows the grid's four rows (title plus three codes) at 22 pixels each,
  // plus 50.
  EXPECT_EQ(window.window.height(), 4 * 22 + 50);
  EXPECT_EQ(frame->StatusBar()->Text(1), "Lettura storico in corso per titolo FDAX ...");
  // The loads run in threads; this waits for the last one or for a failure.
  ASSERT_TRUE(Loaded()) << frame->StatusBar()->Text(1);
  // One reader after another, each named while it loads.
  EXPECT_EQ(frame->rowCodes, (std::vector<std::string>{"FDAX", "FESX"}));
  // Each load step names its code before its reader runs, XXX included even though it yields no
  // rows.
  EXPECT_EQ(frame->doneTexts, (std::vector<std::string>{"Lettura storico in corso per titolo FDAX ...",
                                                        "Lettura storico in corso per titolo FESX ...",
                                                        "Lettura storico in corso per titolo XXX ..."}));
  // After the last load the status text is cleared.
  EXPECT_EQ(frame->StatusBar()->Text(1), "");
  EXPECT_EQ(frame->Countdown, 3);
  EXPECT_TRUE(frame->TmrNextData->isActive());
  EXPECT_EQ(frame->Engine()->SinTendenziale.Entries.at(0).BarSize, 100);
  EXPECT_EQ(frame->Engine()->SinTendenziale.Entries.at(1).BarSize, 50);
  // XXX is not in the master, so its entry has bar size 0.
  EXPECT_EQ(frame->Engine()->SinTendenziale.Entries.at(2).BarSize, 0);

  // The engine tests' synoptic cases: FIB's seven days at bar size 100, fdax's three days
  // at bar size 50.
  const qvtest::TrendCase& fdax = qvtest::kTrendSinCases[0];
  const qvtest::TrendCase& fesx = qvtest::kTrendSinCases[1];
  TBlockRT a = TrendTrade("FDAX", fdax.LiveTime, fdax.LiveVolume, fdax.LivePrice);
  TBlockRT b = TrendTrade("FESX", fesx.LiveTime, fesx.LiveVolume, fesx.LivePrice);
  // A trade for a code outside the list must change no row and no file line.
  TBlockRT other = TrendTrade("ENI", fesx.LiveTime, 5, 1);
  for (TBlockRT* t : {&a, &b, &other}) frame->DispatchData(*t);
  RunCycle();
  EXPECT_EQ(Row(1), ExpectedRow("FDAX", fdax));
  EXPECT_EQ(Row(2), ExpectedRow("FESX", fesx));
  EXPECT_EQ(Row(3), NoDataRow("XXX"));
  // Sinottico.txt is rewritten by the computation pass with one line per list code, in list order.
  EXPECT_EQ(qvtest::ReadFile(File().string()),
            ExpectedLine("FDAX", fdax) + ExpectedLine("FESX", fesx) + "XXX|NODATA|....|....|....|....|....\r\n");
  // The window as wide as the columns' texts + 150.
  int widest = 0;
  const QFontMetrics m(frame->SG->font());
  for (int c = 0; c < 9; ++c) {
    int w = 0;
    // The widest cell text of each column, title row included, sets that column's width.
    for (int r = 0; r < frame->SG->rowCount(); ++r) w = std::max(w, m.horizontalAdvance(frame->SG->item(r, c)->text()));
    widest += w;
    EXPECT_EQ(frame->SG->columnWidth(c), w + TrendCellRoom(*frame->SG));
  }
  // Beyond the columns, the window is exactly 150 pixels wider than the sum of the widest texts.
  EXPECT_EQ(window.window.width(), widest + 150);
  EXPECT_TRUE(frame->TmrNextData->isActive());
}

// The window's first day is each instrument's whole trading day: where the day opens at 18:00
// the evening before, that evening's bars are read, and the day before's are not.
TEST_F(TrendSynopticTest, EachInstrumentsFirstDayIsItsWholeTradingDay) {
  QV_SKIP_WITHOUT_TEST_DB();
  // EVE's trading day opens at 18:00 and closes at 17:00, so a day starts on the evening before
  // its date.
  TRecSymbol evening = qvtest::Instrument("EVE");
  evening.BarreA = 100;
  evening.OraOpen1 = evening.OraOpen2 = 18.0 / 24;
  evening.OraClose1 = evening.OraClose2 = 17.0 / 24;
  SymbolMaster.push_back(evening);
  Database();
  const DateTime first = qvtest::TrendToday - 80;  // the window's first day, 80 days back
  // The three bars fall at 10:00 the day before the first day (outside the first trading day), at
  // 19:00 the same evening (inside it), and at 10:00 twenty-two days later. Only the last two must
  // be read.
  const std::vector<DateTime> bars = {first - 1 + 10.0 / 24, first - 1 + 19.0 / 24, first + 22 + 10.0 / 24};
  for (const DateTime t : bars)
    db->Execute("INSERT INTO barreA (CodIB, OP, HI, LO, CL, Data) VALUES ('EVE', 4400, 4401, 4399, 4400, " +
                calcfmt::FloatToStr(t) + ")");
  SetList("EVE;FDAX");
  Open();
  ASSERT_TRUE(Loaded()) << frame->StatusBar()->Text(1);
  const std::vector<double>& eve = frame->Engine()->SinTendenziale.Entries.at(0).BarTimes;
  ASSERT_EQ(eve.size(), 2u);
  EXPECT_NEAR(eve[0], bars[1], 1e-9);
  EXPECT_NEAR(eve[1], bars[2], 1e-9);
  // An instrument within the calendar day reads from the first day's date, as before.
  const std::vector<double>& fdax = frame->Engine()->SinTendenziale.Entries.at(1).BarTimes;
  ASSERT_FALSE(fdax.empty());
  // FDAX's day stays within its date, so no bar before midnight of the first day is read.
  EXPECT_GE(fdax.front(), first);
}

TEST_F(TrendSynopticTest, HistoricalIsDroppedFromTheCodesAndUnknownCodesShowNoData) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  // A "Historical" suffix is dropped in any letter case, and spaces around codes are trimmed. A
  // lone "Historical" leaves an empty code that still takes a row.
  SetList("FDAX Historical;fesx HISTORICAL ; XXX;Historical");
  Open();
  ASSERT_TRUE(Loaded()) << frame->StatusBar()->Text(1);
  EXPECT_EQ(*frame->SymbolList(), (std::vector<std::string>{"FDAX", "fesx", "XXX", ""}));
  const qvtest::TrendCase& fdax = qvtest::kTrendSinCases[0];
  TBlockRT a = TrendTrade("FDAX", fdax.LiveTime, fdax.LiveVolume, fdax.LivePrice);
  frame->DispatchData(a);
  RunCycle();
  EXPECT_EQ(Row(1), ExpectedRow("FDAX", fdax));
  // "fesx" is no code of the master (case counts there): its rows come, its bar size is 0.
  EXPECT_EQ(Row(2), NoDataRow("fesx"));
  EXPECT_EQ(Row(3), NoDataRow("XXX"));
  EXPECT_EQ(Row(4), NoDataRow(""));
  // The title row plus one row per code, the empty code included.
  EXPECT_EQ(frame->SG->rowCount(), 5);
}

TEST_F(TrendSynopticTest, AFailedSaveIsTracedAndTheGridStillUpdates) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  // A trace file at level 1 in the temporary root, where the save error is looked for.
  OpenTrace((app.Root() / "trace").string(), 1);
  SetList("FDAX");
  // The download folder's place is taken by a file: nothing can be written there.
  std::filesystem::remove_all(DownloadDir);
  qvtest::TempAppPath::WriteFile(std::filesystem::path(DownloadDir).parent_path(), "x");
  Open();
  ASSERT_TRUE(Loaded());
  const qvtest::TrendCase& fdax = qvtest::kTrendSinCases[0];
  TBlockRT a = TrendTrade("FDAX", fdax.LiveTime, fdax.LiveVolume, fdax.LivePrice);
  frame->DispatchData(a);
  RunCycle();
  EXPECT_EQ(Row(1), ExpectedRow("FDAX", fdax));
  // The failed save is traced but changes no row, and the timer keeps running for the next cycle.
  EXPECT_NE(qvtest::ReadFile(TraceFilePath()).find("fraGQorvSin  error while saving file Sinottico."), std::string::npos);
  EXPECT_TRUE(frame->TmrNextData->isActive());
}

TEST_F(TrendSynopticTest, AReaderErrorStopsTheChain) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  SetList("FDAX;FESX");
  // A database name that does not exist, so the very first reader fails.
  db::ConnectionSettings wrong = db->Settings();
  wrong.database = "qv_no_such_database";
  Store->UseConnectionSettings(wrong);
  Open();
  ASSERT_FALSE(Loaded());
  EXPECT_EQ(frame->StatusBar()->Text(1).rfind("Errore: ", 0), 0u) << frame->StatusBar()->Text(1);
  EXPECT_TRUE(qvtest::WaitFor([] { return ReaderThreads::Instance().Running() == 0; }));
  // The chain does not advance after an error: no Done is called and no second reader starts.
  EXPECT_EQ(frame->LoadIndex, 0);
  EXPECT_TRUE(frame->doneTexts.empty());
  EXPECT_FALSE(frame->TmrNextData->isActive());
}

TEST_F(TrendSynopticTest, ForceReconnectSubscribesAgainOnceASourceIsActive) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  SetList("FDAX;XXX;FESX");
  // With a source active at load time, each master code gets a subscription token.
  ActiveSource = TActiveSource::IB;
  Open();
  ASSERT_TRUE(Loaded());
  ASSERT_EQ(frame->TokenList().size(), 3u);
  EXPECT_FALSE(frame->TokenList()[0].Empty());
  EXPECT_TRUE(frame->TokenList()[1].Empty());  // not in the master
  EXPECT_FALSE(frame->TokenList()[2].Empty());
  ActiveSource = TActiveSource::None;
  // With no source, the button drops the tokens and starts TmrReqToIB to retry later.
  frame->btnForceReconnect->click();
  EXPECT_TRUE(frame->TokenList()[0].Empty());
  EXPECT_TRUE(frame->TokenList()[2].Empty());
  EXPECT_TRUE(qvtest::Child<QTimer>(frame, "TmrReqToIB")->isActive());
  // A tick without an active source leaves the tokens empty and keeps the timer running.
  frame->TmrReqToIBTimer();  // still no source
  EXPECT_TRUE(frame->TokenList()[0].Empty());
  ActiveSource = TActiveSource::IB;
  // Once a source is active, one tick subscribes the master codes again and stops the retry timer.
  frame->TmrReqToIBTimer();
  EXPECT_FALSE(qvtest::Child<QTimer>(frame, "TmrReqToIB")->isActive());
  EXPECT_FALSE(frame->TokenList()[0].Empty());
  EXPECT_FALSE(frame->TokenList()[2].Empty());
}

TEST_F(TrendSynopticTest, AMaximisedWindowKeepsItsWidth) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  SetList("FDAX;FESX");
  Open();
  ASSERT_TRUE(Loaded());
  // The window's width is normally set from the columns on each cycle. Maximised, it must not
  // change.
  window.window.showMaximized();
  ASSERT_TRUE(qvtest::WaitFor([&] { return window.window.isMaximized(); }));
  const int width = window.window.width();
  RunCycle();
  EXPECT_EQ(window.window.width(), width);
  // No trade was dispatched, so FDAX shows no data after the cycle.
  EXPECT_EQ(Row(1), NoDataRow("FDAX"));
}

TEST_F(TrendSynopticTest, ClosingDuringTheLoadStartsNoFurtherReader) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  // With three codes, the chain still has readers to start after the first one.
  SetList("FDAX;FESX;FDAX");
  Open();
  // Closing while the first reader runs cancels it and must start none of the following ones.
  frame->Close();
  EXPECT_FALSE(frame->BarReader().Active());
  ASSERT_TRUE(qvtest::WaitFor([] { return ReaderThreads::Instance().Running() == 0; }));
  EXPECT_TRUE(frame->doneTexts.empty());
  EXPECT_EQ(frame->LoadIndex, 0);
  EXPECT_FALSE(frame->TmrNextData->isActive());
  // A frame destroyed in the middle of a load leaves nothing behind.
  Open();
  frame.reset();
  ASSERT_TRUE(qvtest::WaitFor([] { return ReaderThreads::Instance().Running() == 0; }));
}

}  // namespace
}  // namespace qv
