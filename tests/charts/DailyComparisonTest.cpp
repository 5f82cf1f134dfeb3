// The daily comparison charts on the offscreen platform against MariaDB: the load chain
// (requests, progress, missing instruments, benchmark, pickers, period buttons, a new
// choice during a load, subscriptions), the spread chart's drawing, view window, today's
// candle, event marks, close lines and trend lines across periods, and the percentage
// synoptic's series, colours and sorted window.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>

#include <cmath>
#include <filesystem>
#include <memory>

#include "../core/TempAppPath.h"
#include "TestFrameContext.h"
#include "ClickPicture.h"
#include "AxisChecks.h"
#include "ChartStyles.h"
#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "DailyComparisonShell.h"
#include "EngineFormat.h"
#include "FrameServices.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TTestChartWindow.h"
#include "TTrendLineTool.h"
#include "TfraGDailyPercSinottico.h"
#include "T3ChartSource.h"
#include "TfraGDailySpread.h"
#include "app/Globals.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "peers/t3/T3LineServer.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/TestDatabase.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"

namespace qv {
namespace {

using qvtest::WaitFor;

// A frame that records the requests of its chain and the progress shown at each.
template <class Base>
class TRecording : public Base {
 public:
  using Base::Base;
  // Each request handed to StartSymbolRead, in call order; Progress holds, at the same index, the
  // progress bar's value when that request began.
  std::vector<HistoryRequest> Requests;
  std::vector<int> Progress;

 protected:
  // Records before delegating, so the progress stored is the one already set for this request when
  // the base read starts.
  void StartSymbolRead(const HistoryRequest& r) override {
    Requests.push_back(r);
    Progress.push_back(this->ProgBar->value());
    Base::StartSymbolRead(r);
  }
};
using TSpread = TRecording<TfraGDailySpread>;
using TSinottico = TRecording<TfraGDailyPercSinottico>;

// The shell's windows as the charts call them; the picker answers with Next.
class TFakeShell final : public IDailyComparisonShell {
 public:
  // Counts each call; when Accept is set it overwrites Info with Next, otherwise Info stays as it
  // was, and Done is called at once with Accept.
  void PickSymbols(GStyle, TDailyPercInfo& Info, int, int, QObject*, std::function<void(bool)> Done) override {
    ++Picks;
    if (Accept) Info = Next;
    Done(Accept);
  }
  // Keeps only the arguments of the latest sort window, so tests see what the last click sent.
  void ShowSortData(const std::string& Caption, const std::string& Names, const std::string& Values,
                    int Lines) override {
    SortCaption = Caption;
    SortNames = Names;
    SortValues = Values;
    SortLines = Lines;
  }
  void ShowData(const std::string&, const std::string&, const std::string& Values, int) override { Data = Values; }
  // The columns replace any earlier table, so only the latest call is kept.
  void ShowVolatilityTable(const std::vector<std::pair<std::string, std::vector<double>>>& Columns) override {
    Volatility = Columns;
  }
  bool Accept = true;
  TDailyPercInfo Next;
  int Picks = 0;
  std::string SortCaption, SortNames, SortValues, Data;
  int SortLines = 0;
  std::vector<std::pair<std::string, std::vector<double>>> Volatility;
};

// Keeps only messages of kind 0, the red ones the tests check; log lines and connection changes
// are dropped.
class TStatusSink final : public IReportSink {
 public:
  void StatusMessage(int kind, const std::string& text) override {
    if (kind == 0) Red.push_back(text);
  }
  void LogLine(int, const std::string&, bool, bool) override {}
  void ConnectionState(std::uint32_t, const std::string&) override {}
  std::vector<std::string> Red;
};

// Analyses starts as a copy of Titles in a shared vector of its own; op goes to DP_Operator
// unchanged, and the tests use 0 for the "/" title and 3 for the "-" title.
TDailyPercInfo Settings(std::vector<std::string> titles, std::string bench, DateTime from, DateTime to,
                        std::uint8_t op = 0) {
  TDailyPercInfo i;
  i.Titles = std::make_shared<std::vector<std::string>>(std::move(titles));
  i.Analyses = std::make_shared<std::vector<std::string>>(*i.Titles);
  i.DP_Ben = std::move(bench);
  i.DP_Caption = "Confronto";
  i.DP_DTFrom = from;
  i.DP_DateTo = to;
  i.DP_Operator = op;
  return i;
}

// Weekdays from `first` on, `count` of them.
std::vector<DateTime> Weekdays(DateTime first, int count) {
  std::vector<DateTime> out;
  // Stops on the count, not on a date: from kFirst (46055 mod 7 = 2, a Monday) a count of 5 gives
  // 46055 to 46059, and a count of 10 skips 46060 and 46061.
  for (DateTime d = first; static_cast<int>(out.size()) < count; d += 1) {
    // Flooring drops any time of day, so a date with a fraction falls on the weekday of its whole
    // day.
    const int dow = static_cast<int>(std::fmod(std::floor(d), 7.0));  // 0 Saturday, 1 Sunday
    if (dow != 0 && dow != 1) out.push_back(d);
  }
  return out;
}

// The opening of every test that reads the store: skipped (or failed, where servers are
// required) without a test server, else a fresh database opened as the store.
#define QV_OPEN_STORE_OR_SKIP() \
  QV_SKIP_WITHOUT_TEST_DB();    \
  OpenStore()

constexpr DateTime kFirst = 46055;  // Monday 2 February 2026

class DailyComparisonTest : public ::testing::Test {
 protected:
  // Every test starts from the same state: a test clock as engine service, the fake shell, the
  // red-message sink, a symbol master of exactly five instruments, no active source, empty live
  // and offline subscription sets, default paths, and the download folder the event files are read
  // from.
  void SetUp() override {
    qvtest::GuiApp();
    InstallEngineServices({&clock, nullptr, nullptr, nullptr});
    InstallDailyComparisonShell(&shell);
    SetReportSink(&status);
    ClearSymbolMaster();
    for (const char* code : {"FDAX", "FESX", "FIB", "FGBL", "BEN"}) SymbolMaster.push_back(qvtest::Instrument(code));
    ActiveSource = TActiveSource::None;
    ResetRTItems();
    ResetOfflineItems();
    app.SetDefaults();
    std::filesystem::create_directories(DownloadDir);
  }
  // Frames are destroyed first, while the store and the shell and services they were created under
  // are still installed.
  void TearDown() override {
    frames.clear();
    qvtest::CloseStore();
    InstallDailyComparisonShell(nullptr);
    InstallEngineServices({});
  }

  // A fresh database per test, so rows stored by one test never reach another.
  void OpenStore() {
    db = std::make_unique<qvtest::TestDatabase>();
    qvtest::OpenStore(*db);
  }

  // Daily rows: close(i) and open(i) of day i of `days`.
  void StoreDays(const std::string& code, const std::vector<DateTime>& days,
                 const std::function<double(int)>& close, const std::function<double(int)>& open) {
    // One multi-row INSERT per instrument; each row's high is the larger and low the smaller of
    // open and close, and the date goes in as its serial number.
    std::string sql = "INSERT INTO barreD (CodIB, OP, HI, LO, CL, Data) VALUES ";
    for (std::size_t i = 0; i < days.size(); ++i) {
      const int k = static_cast<int>(i);
      const double o = open(k), c = close(k);
      sql += std::string(i ? "," : "") + "('" + code + "'," + calcfmt::FloatToStr(o) + "," +
             calcfmt::FloatToStr(std::max(o, c)) + "," + calcfmt::FloatToStr(std::min(o, c)) + "," +
             calcfmt::FloatToStr(c) + "," + calcfmt::FloatToStr(days[i]) + ")";
    }
    db->Execute(sql);
  }
  void StoreLinear(const std::string& code, const std::vector<DateTime>& days, double base, double step) {
    // Close rises by step each day with the open one below it: base 100, step 1 gives day 0 open
    // 99, close 100, day 3 open 102, close 103.
    StoreDays(code, days, [=](int i) { return base + step * i; }, [=](int i) { return base + step * i - 1; });
  }

  // SymbolIndex -1 with the settings in DailyPerc; the frame is sized and shown so the chart has a
  // real plot area for pixel and tick-label checks, and frames owns it, so the returned reference
  // lives until TearDown.
  template <class F>
  F& Make(const TDailyPercInfo& info, GStyle style, bool offline = false) {
    F* f = CreateFrame<F>(nullptr, style, qvtest::TestContext());
    TSelectedGraph r;
    r.Style = style;
    r.SymbolIndex = -1;
    r.Info.DailyPerc = info;
    r.Offline = offline;
    f->SetSelectedGraph(r);
    f->resize(900, 500);
    f->show();
    frames.emplace_back(f);
    return *f;
  }
  TSpread& Spread(const TDailyPercInfo& info, bool offline = false) { return Make<TSpread>(info, DAILY_SPREAD, offline); }
  TSinottico& Sinottico(const TDailyPercInfo& info) { return Make<TSinottico>(info, DAILY_PERCSINOTTICO); }

  // A chain is over only when the daily reader has stopped and the status bar's second field is
  // cleared, as both are checked.
  static bool ChainEnded(const TfraGDailyComparison& f) {
    return !f.DailyReader().Active() && f.StatusBar()->Text(1).empty();
  }
  // Starts the chain with an empty symbol and waits for its end; on timeout the status text still
  // shown is printed.
  void Load(TfraGDailyComparison& f) {
    f.LoadHistory(TRecSymbol{});
    ASSERT_TRUE(WaitFor([&] { return ChainEnded(f); })) << f.StatusBar()->Text(1);
  }
  // The tag indexes PeriodImages with at(), so a tag past the last image throws instead of
  // clicking.
  void Period(TfraGDailyComparison& f, int tag) {
    f.CommonPeriodImagesClick(f.PeriodImages.at(static_cast<std::size_t>(tag)));
    ASSERT_TRUE(WaitFor([&] { return ChainEnded(f); })) << f.StatusBar()->Text(1);
  }
  static std::vector<std::string> Codes(const TfraGDailyComparison& f) {
    std::vector<std::string> out;
    for (const TPercDailySin& e : f.Entries()) out.push_back(e.Code);
    return out;
  }
  static std::vector<std::string> RequestCodes(const std::vector<HistoryRequest>& r) {
    std::vector<std::string> out;
    for (const HistoryRequest& q : r) out.push_back(q.code);
    return out;
  }

  qvtest::TTestClock clock;
  qvtest::TempAppPath app;
  TFakeShell shell;
  TStatusSink status;
  std::unique_ptr<qvtest::TestDatabase> db;
  std::vector<std::unique_ptr<TfraGDailyComparison>> frames;
};

// ---- the load chain ----

TEST_F(DailyComparisonTest, ThreeInstrumentsAreReadInListOrderWithProgress) {
  QV_OPEN_STORE_OR_SKIP();
  const auto days = Weekdays(kFirst, 10);
  for (const char* c : {"FDAX", "FESX", "FIB"}) StoreLinear(c, days, 100, 1);
  auto& f = Sinottico(Settings({"FDAX", "FESX", "FIB"}, "", kFirst, kFirst + 30));
  Load(f);
  EXPECT_EQ(RequestCodes(f.Requests), (std::vector<std::string>{"FDAX", "FESX", "FIB"}));
  // Progress shown as share of requests begun: one of three gives 33, two give 66, three 100.
  EXPECT_EQ(f.Progress, (std::vector<int>{33, 66, 100}));
  for (const HistoryRequest& r : f.Requests) {
    EXPECT_EQ(r.table, HistoryTable::BarreD);
    EXPECT_EQ(r.order, HistoryOrder::Data);
  }
  EXPECT_EQ(Codes(f), (std::vector<std::string>{"FDAX", "FESX", "FIB"}));
  // Ten stored weekdays align to slots 0 to 9, so the last aligned index is 9.
  EXPECT_EQ(f.LastAligned(), 9);
  EXPECT_FALSE(f.Busy);
  EXPECT_TRUE(f.ProgBar->isHidden());
}

// FESX has no rows in either case: it is still requested but leaves no entry.
TEST_F(DailyComparisonTest, InstrumentsWithoutRowsLeaveNoEntryAndTheBenchmarkComesLast) {
  QV_OPEN_STORE_OR_SKIP();
  const auto days = Weekdays(kFirst, 5);
  StoreLinear("FDAX", days, 100, 1);
  StoreLinear("FIB", days, 50, 1);
  StoreLinear("BEN", days, 10, 1);
  // The benchmark is always requested after the titles; with rows it adds an entry coded with "@B"
  // and flagged as benchmark, and without rows (FGBL) nothing.
  struct Case {
    const char* bench;
    std::vector<std::string> requests, entries;
  } cases[] = {
      {"FGBL", {"FDAX", "FESX", "FIB", "FGBL"}, {"FDAX", "FIB"}},
      {"BEN", {"FDAX", "FESX", "FIB", "BEN"}, {"FDAX", "FIB", "BEN@B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bench);
    auto& f = Sinottico(Settings({"FDAX", "FESX", "FIB"}, c.bench, kFirst, kFirst + 30));
    Load(f);
    EXPECT_EQ(RequestCodes(f.Requests), c.requests);
    EXPECT_EQ(Codes(f), c.entries);
    EXPECT_EQ(f.Entries().back().IsBenchmark, std::string(c.bench) == "BEN");
  }
}

// A year's start and end as whole days: 1 January 2020 is serial 43831, 31 December 2020 is 44196.
TEST_F(DailyComparisonTest, TheRequestBindsCodeAndWholeDayDates) {
  QV_OPEN_STORE_OR_SKIP();
  auto& f = Spread(Settings({"ABC"}, "", EncodeDate(2020, 1, 1), EncodeDate(2020, 12, 31)));
  Load(f);
  ASSERT_EQ(f.Requests.size(), 1u);
  const HistoryRequest& r = f.Requests[0];
  EXPECT_EQ(r.code, "ABC");
  EXPECT_EQ(r.from, 43831);
  EXPECT_EQ(r.to, 44196);
  const HistorySelect s = BuildHistorySelect(r, "CodIB");
  EXPECT_EQ(s.code, "ABC");
  EXPECT_EQ(s.dates, (std::vector<double>{43831, 44196}));
  // The code and the dates travel as bound values, so the code never appears in the SQL text,
  // which orders rows by Data.
  EXPECT_EQ(s.sql.find("ABC"), std::string::npos) << s.sql;
  EXPECT_NE(s.sql.find("ORDER BY Data"), std::string::npos) << s.sql;
}

// A window with no settings must ask the picker before reading anything.
TEST_F(DailyComparisonTest, PickersOnANewWindow) {
  QV_OPEN_STORE_OR_SKIP();
  StoreLinear("FDAX", Weekdays(kFirst, 5), 100, 1);
  StoreLinear("FESX", Weekdays(kFirst, 5), 50, 1);
  TDailyPercInfo none;  // a new window: no settings yet
  // The picker refuses, so the frame made next gets no titles and must not read.
  shell.Accept = false;
  auto& cancelled = Spread(none);
  qvtest::TTestChartWindow window;
  window.window.show();
  cancelled.SetChartWindow(&window);
  cancelled.LoadHistory(TRecSymbol{});
  // Nothing is loaded, so there is no end of chain to wait for; a short pump lets the frame's
  // queued work run.
  qvtest::Pump(std::chrono::milliseconds(50));
  EXPECT_EQ(shell.Picks, 1);
  EXPECT_TRUE(cancelled.Requests.empty());
  EXPECT_TRUE(cancelled.Entries().empty());
  // Its window, opened for the picker, has nothing to show: it goes.
  EXPECT_FALSE(window.window.isVisible());
  // The test window is local and the frame lives on in frames until TearDown, so the frame is
  // detached from it here.
  cancelled.SetChartWindow(nullptr);

  // The spread chart reads HistoryDays back from the end date; the synoptic keeps the
  // picker's start.
  shell.Accept = true;
  // The picker now answers with a start of kFirst - 3 and an end of kFirst + 10.
  shell.Next = Settings({"FDAX", "FESX"}, "", kFirst - 3, kFirst + 10);
  auto& spread = Spread(none);
  Load(spread);
  // Spread ignores the picker's start and goes back 5400 days from the end date.
  EXPECT_EQ(spread.DailyInfo.DP_DTFrom, kFirst + 10 - spread.HistoryDays());
  EXPECT_EQ(spread.HistoryDays(), 5400);
  auto& syn = Sinottico(none);
  Load(syn);
  EXPECT_EQ(syn.DailyInfo.DP_DTFrom, kFirst - 3);
  EXPECT_EQ(Codes(syn), (std::vector<std::string>{"FDAX", "FESX"}));
}

// Tags 0 to 2 go back one, two and three months, 3 to 5 one, two and three years, 6 starts at the
// first of the end's year and 7 at the first of the year before.
TEST_F(DailyComparisonTest, PeriodStartsByTag) {
  const DateTime to = EncodeDate(2021, 3, 15);
  struct Case {
    int tag;
    DateTime to, from;
  } cases[] = {
      {0, to, EncodeDate(2021, 2, 15)},
      {1, to, EncodeDate(2021, 1, 15)},
      {2, to, EncodeDate(2020, 12, 15)},
      {3, to, EncodeDate(2020, 3, 15)},
      {4, to, EncodeDate(2019, 3, 15)},
      {5, to, EncodeDate(2018, 3, 15)},
      {6, EncodeDate(2021, 1, 3), EncodeDate(2021, 1, 1)},
      {7, to, EncodeDate(2020, 1, 1)},
      {0, EncodeDate(2020, 3, 31), EncodeDate(2020, 2, 29)},  // the month's last day
  };
  // One month back from 31 March 2020 gives 29 February, the last day of the shorter month.
  for (const Case& c : cases)
    EXPECT_EQ(TfraGDailyComparison::PeriodStart(c.tag, c.to), c.from) << c.tag << " " << FormatDateTime("dd/mm/yyyy", c.to);
}

// Offline frame: a period click while the first load runs is dropped, and each later reload asks
// for both instruments again.
TEST_F(DailyComparisonTest, PeriodButtonsReloadAndAreIgnoredDuringALoad) {
  QV_OPEN_STORE_OR_SKIP();
  const auto days = Weekdays(kFirst - 400, 300);
  StoreLinear("FDAX", days, 100, 1);
  StoreLinear("FESX", days, 50, 1);
  const DateTime to = days.back();
  auto& f = Spread(Settings({"FDAX", "FESX"}, "", days.front(), to), true);
  f.LoadHistory(TRecSymbol{});
  EXPECT_TRUE(f.Busy);
  f.CommonPeriodImagesClick(f.PeriodImages[0]);  // during the load: nothing
  EXPECT_FALSE(f.PeriodChanged);
  ASSERT_TRUE(WaitFor([&] { return ChainEnded(f); }));
  EXPECT_EQ(f.Requests.size(), 2u);
  Period(f, 0);
  EXPECT_TRUE(f.PeriodChanged);
  EXPECT_EQ(f.Requests.size(), 4u);
  EXPECT_EQ(f.DailyInfo.DP_DTFrom, TfraGDailyComparison::IncMonth(to, -1));
  EXPECT_EQ(f.DailyInfo.DP_DateTo, to);
  // LastAligned is an index, so 23 allows at most 24 aligned weekdays in a month's window.
  EXPECT_LE(f.LastAligned(), 23);
  Period(f, 3);
  Period(f, 6);
  // One live subscription per listed code after every reload (the offline set here).
  for (const char* code : {"FDAX", "FESX"}) {
    TDispatchData* d = OfflineItems.DispatcherAt(FindSymbolIndex(code));
    ASSERT_NE(d, nullptr) << code;
    EXPECT_EQ(d->SubscriberCount(), 1u) << code;
  }
  EXPECT_EQ(f.TokenList().size(), 2u);
}

// A new list picked while the first chain is still reading must end with the new codes only and
// their full 200 days, nothing of the first choice mixed in.
TEST_F(DailyComparisonTest, ANewChoiceDuringALoadStartsOneCleanChain) {
  QV_OPEN_STORE_OR_SKIP();
  const auto days = Weekdays(kFirst, 200);
  for (const char* c : {"FDAX", "FESX", "FIB", "FGBL"}) StoreLinear(c, days, 100, 1);
  auto& f = Sinottico(Settings({"FDAX", "FESX"}, "", kFirst, kFirst + 400));
  f.LoadHistory(TRecSymbol{});
  shell.Next = Settings({"FIB", "FGBL"}, "", kFirst, kFirst + 400);
  f.lstTitoliClick();
  ASSERT_TRUE(WaitFor([&] { return ChainEnded(f); }));
  EXPECT_EQ(Codes(f), (std::vector<std::string>{"FIB", "FGBL"}));
  EXPECT_EQ(f.LastAligned(), 199);
  EXPECT_EQ(f.Entries()[0].Dates.size(), 200u);
}

// ---- the spread chart ----

struct SpreadCase {
  const char* name;
  std::uint8_t op;
  std::vector<std::string> titles;
  std::string bench;
  // pair2 is set only with four titles; benchLine only where a benchmark comes with two or four
  // titles, never with three.
  bool pair2, benchLine;
};

// One load per case; every case keeps FDAX and FESX as the first pair and reads the same four
// days.
TEST_F(DailyComparisonTest, SpreadDrawingByEntries) {
  QV_OPEN_STORE_OR_SKIP();
  const auto days = Weekdays(kFirst, 4);
  // A: close 105 open 100 on day 0; B: close 100 open 98, close 0 on day 2.
  StoreDays("FDAX", days, [](int i) { return 105.0 + i; }, [](int) { return 100.0; });
  StoreDays("FESX", days, [](int i) { return i == 2 ? 0.0 : 100.0; }, [](int) { return 98.0; });
  StoreLinear("FIB", days, 20, 1);
  StoreLinear("FGBL", days, 10, 1);
  StoreLinear("BEN", days, 1000, 10);
  const SpreadCase cases[] = {
      {"A/B", 0, {"FDAX", "FESX"}, "", false, false},
      {"A-B", 3, {"FDAX", "FESX"}, "", false, false},
      {"three without benchmark", 3, {"FDAX", "FESX", "FIB"}, "", false, false},
      {"A, B, C and benchmark", 3, {"FDAX", "FESX", "FIB"}, "BEN", false, false},
      {"five", 3, {"FDAX", "FESX", "FIB", "FGBL"}, "BEN", true, true},
      {"A, B and benchmark", 3, {"FDAX", "FESX"}, "BEN", false, true},
  };
  for (const SpreadCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto& f = Spread(Settings(c.titles, c.bench, kFirst, kFirst + 10, c.op));
    Load(f);
    ASSERT_EQ(f.Pair1.Close.size(), 4u);
    EXPECT_TRUE(f.SeriesActive(0));
    EXPECT_EQ(f.SeriesTitle(0), c.op == 0 ? "FDAX / FESX" : "FDAX - FESX");
    EXPECT_EQ(f.SeriesActive(1), c.pair2);
    EXPECT_EQ(f.SeriesActive(TfraGDailySpread::BenchMarkIndex), c.benchLine);
    EXPECT_EQ(f.SeriesActive(TfraGDailySpread::MarkBenchIndex), c.benchLine);
    EXPECT_EQ(f.BenchMark->dataCount(), c.benchLine ? 4 : 0);
    if (c.benchLine) { EXPECT_EQ(f.SeriesTitle(TfraGDailySpread::BenchMarkIndex), "BEN@B"); }
    if (c.pair2) { EXPECT_EQ(f.SeriesTitle(1), "FIB - FGBL"); }
    if (c.op == 0) {
      // Division of closes on day 0: 105 over 100.
      EXPECT_DOUBLE_EQ(f.Pair1.Close[0], 105.0 / 100);
      EXPECT_EQ(f.Pair1.Close[2], 0);  // division by a close of 0
    } else {
      // Difference on day 0: opens 100 - 98 = 2, closes 105 - 100 = 5, and the candle's high and
      // low are the larger and smaller of these.
      EXPECT_EQ(f.Pair1.Open[0], 2);
      EXPECT_EQ(f.Pair1.Close[0], 5);
      EXPECT_EQ(f.Pair1.High[0], 5);
      EXPECT_EQ(f.Pair1.Low[0], 2);
    }
    EXPECT_EQ(f.SpreadClose1->dataCount(), 4);
    // A single end mark for the first pair, its text the series title; with four days the axis
    // labels use day and month.
    EXPECT_EQ(f.Marks[0]->dataCount(), 1);
    EXPECT_EQ(f.SeriesMarks[TfraGDailySpread::Mark01Index].Text(0), f.SeriesTitle(0));
    EXPECT_EQ(f.Labels.front().toStdString(), FormatDateTime("dd/mm", days[0]));
    EXPECT_FALSE(f.Busy);
  }
}

// When A has no rows, B and C must not pair up in its place; the chart draws no candle and reports
// NoPairText in red.
TEST_F(DailyComparisonTest, SpreadFindsItsInstrumentsByCode) {
  QV_OPEN_STORE_OR_SKIP();
  const auto days = Weekdays(kFirst, 4);
  StoreLinear("FESX", days, 100, 1);
  StoreLinear("FIB", days, 50, 1);
  StoreLinear("FGBL", days, 10, 1);
  // A has no rows: neither "B op C" nor any candle, the red message instead.
  auto& f = Spread(Settings({"FDAX", "FESX", "FIB", "FGBL"}, "", kFirst, kFirst + 10, 3));
  Load(f);
  EXPECT_EQ(Codes(f), (std::vector<std::string>{"FESX", "FIB", "FGBL"}));
  EXPECT_TRUE(f.Pair1.Close.empty());
  EXPECT_FALSE(f.SeriesActive(0));
  ASSERT_FALSE(status.Red.empty());
  EXPECT_EQ(status.Red.back(), TfraGDailySpread::NoPairText);
  EXPECT_FALSE(f.Busy);
}

// 501 days: the view covers the latest slots, and the price scale fits only the candles inside it.
TEST_F(DailyComparisonTest, SpreadTitleLabelsAndViewWindow) {
  QV_OPEN_STORE_OR_SKIP();
  const auto days = Weekdays(kFirst - 800, 501);
  StoreDays("FDAX", days, [](int i) { return 1000.0 + i; }, [](int i) { return 1000.0 + i - 2; });
  StoreDays("FESX", days, [](int) { return 100.0; }, [](int) { return 100.0; });
  auto& f = Spread(Settings({"FDAX", "FESX"}, "", days.front(), days.back(), 3));
  f.SetDecimals(1);
  Load(f);
  ASSERT_EQ(f.LastAligned(), 500);
  EXPECT_EQ(f.Chart()->xAxis->range().lower, 299);
  // Slots 299..500 fill 98 % of the plot: the last candle stands whole inside it.
  EXPECT_DOUBLE_EQ(f.Chart()->xAxis->range().upper, 500 + 201 * 2.0 / 98);
  EXPECT_EQ(f.CustomAxis3->range(), f.Chart()->xAxis->range());
  TVisibleRange visible;
  f.GetVisibleRange(visible);
  EXPECT_TRUE(visible.Valid);
  EXPECT_EQ(visible.FromDate, days[299]);
  EXPECT_EQ(visible.ToDate, days[499]);
  // Candles 300 to 499: from the open of 300 to the close of 499.
  EXPECT_DOUBLE_EQ(f.Chart()->yAxis2->range().lower, 1198 - 1198 * 0.25 / 1000);
  EXPECT_DOUBLE_EQ(f.Chart()->yAxis2->range().upper, 1399 + 1399 * 0.25 / 1000);
  // Title: A's last close 1500, B's 100, and their difference 1400.
  EXPECT_EQ(f.Chart()->Title()->text().toStdString(),
            "FDAX " + calcfmt::FormatFloat(f.PriceFormat(), 1500) + " / FESX " + calcfmt::FormatFloat(f.PriceFormat(), 100) +
                " = 1400");
  // The candles are drawn in red inside the plot.
  const QImage picture = f.Chart()->toPixmap(f.Chart()->width(), f.Chart()->height()).toImage();
  const QRect plot = f.Chart()->axisRect()->rect();
  int red = 0;
  for (int y = plot.top(); y < plot.bottom(); ++y)
    for (int x = plot.left(); x < plot.right(); ++x) red += picture.pixelColor(x, y) == QColor(255, 0, 0);
  EXPECT_GT(red, 200);
  // The drawing labels by the day count, the view window by the visible count.
  EXPECT_EQ(DayLabelFormat(250), "dd/mm");
  // Up to 250 days labels show day and month; from 251 on month and year.
  EXPECT_EQ(DayLabelFormat(251), "mm/yy");
  EXPECT_EQ(f.DateFormat, "dd/mm");
  // Widening the view to 300 visible slots moves its start back to slot 199 and switches the
  // labels to month and year.
  f.SetVisibleCount(300);
  f.Rescale();
  EXPECT_EQ(f.DateFormat, "mm/yy");
  EXPECT_EQ(f.Labels[10].toStdString(), FormatDateTime("mm/yy", days[10]));
  EXPECT_EQ(f.Chart()->xAxis->range().lower, 199);
}

// Every drawn series has a labelled scale of its own; a scale without a series is not shown.
TEST_F(DailyComparisonTest, SpreadScalesCarryTheSeriesTheyShow) {
  QV_OPEN_STORE_OR_SKIP();
  const auto days = Weekdays(kFirst, 12);
  StoreLinear("FDAX", days, 15000, 37);
  StoreLinear("FESX", days, 5000, 3);
  StoreLinear("FIB", days, 30, 0.5);
  StoreLinear("FGBL", days, 130, 0.25);
  StoreLinear("BEN", days, 1000, 10);
  struct Case {
    const char* name;
    std::vector<std::string> titles;
    const char* bench;
    bool pair2, benchLine;
  } cases[] = {
      {"one pair", {"FDAX", "FESX"}, "", false, false},
      {"two pairs", {"FDAX", "FESX", "FIB", "FGBL"}, "", true, false},
      {"pair and benchmark", {"FDAX", "FESX"}, "BEN", false, true},
  };
  // The labels of an axis: shown, numbers of at most `decimals` decimals, spanning the
  // values the scale is fitted to (every day but the newest).
  auto expectScale = [](TfraGDailySpread& f, QCPAxis* axis, std::vector<double> values, int maxDecimals) {
    // The newest value is dropped because the scale is fitted to every day but the newest.
    values.pop_back();
    const QStringList labels = qvtest::ShownTickLabels(*f.Chart(), axis);
    ASSERT_GE(labels.size(), 2) << labels.join(' ').toStdString();
    for (const QString& l : labels) {
      double v = 0;
      int decimals = 0;
      EXPECT_TRUE(qvtest::LabelNumber(l, v, decimals)) << l.toStdString();
      EXPECT_LE(decimals, maxDecimals) << l.toStdString();
      EXPECT_TRUE(axis->range().contains(v)) << l.toStdString();
    }
    for (double v : values) EXPECT_TRUE(axis->range().contains(v)) << v;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& f = Spread(Settings(c.titles, c.bench, kFirst, kFirst + 20, 0));
    Load(f);
    ASSERT_EQ(f.LastAligned(), 11);
    // Pair labels may carry up to 10 decimals, the benchmark's up to 6.
    expectScale(f, f.Chart()->yAxis2, f.Pair1.Close, 10);
    if (c.pair2)
      expectScale(f, f.CustomAxis2, f.Pair2.Close, 10);
    else
      EXPECT_TRUE(qvtest::ShownTickLabels(*f.Chart(), f.CustomAxis2).isEmpty());
    if (c.benchLine) {
      std::vector<double> closes;
      for (int i = 0; i < f.BenchMark->dataCount(); ++i) closes.push_back(f.BenchMark->data()->at(i)->value);
      expectScale(f, f.Chart()->yAxis, closes, 6);
    } else {
      EXPECT_TRUE(qvtest::ShownTickLabels(*f.Chart(), f.Chart()->yAxis).isEmpty());
    }
    // The newest candle (3 pixels wide) stands whole left of the plot's right edge.
    EXPECT_GE(f.Chart()->axisRect()->rect().right() - f.Chart()->xAxis->coordToPixel(11), 2.0);
  }
}

// FESX falls while FDAX rises, so the percentages span both signs on the right scale.
TEST_F(DailyComparisonTest, SynopticPercentagesAndBenchmarkHaveTheirOwnLabelledScales) {
  QV_OPEN_STORE_OR_SKIP();
  const auto days = Weekdays(kFirst, 8);
  StoreLinear("FDAX", days, 15000, 150);
  StoreLinear("FESX", days, 5000, -20);
  StoreLinear("BEN", days, 1000, 10);
  for (const char* bench : {"", "BEN"}) {
    SCOPED_TRACE(bench);
    auto& f = Sinottico(Settings({"FDAX", "FESX"}, bench, kFirst, kFirst + 20));
    Load(f);
    const QStringList right = qvtest::ShownTickLabels(*f.Chart(), f.Chart()->yAxis2);
    ASSERT_GE(right.size(), 2);
    for (const QString& l : right) {
      double v = 0;
      int decimals = 0;
      EXPECT_TRUE(qvtest::LabelNumber(l, v, decimals)) << l.toStdString();
      // Percentage labels follow "#,##0.##": two decimals at most.
      EXPECT_LE(decimals, 2) << l.toStdString();  // "#,##0.##"
    }
    for (int line = 0; line < 2; ++line)
      for (int k = 0; k < f.Line(line)->dataCount(); ++k)
        EXPECT_TRUE(f.Chart()->yAxis2->range().contains(f.Line(line)->data()->at(k)->value));
    // The left scale carries the benchmark's closes, and shows only with a benchmark.
    const QStringList left = qvtest::ShownTickLabels(*f.Chart(), f.Chart()->yAxis);
    EXPECT_EQ(left.isEmpty(), std::string(bench).empty()) << left.join(' ').toStdString();
    if (!left.isEmpty()) {
      for (int k = 0; k < f.Line(f.BenchmarkSeries)->dataCount(); ++k)
        EXPECT_TRUE(f.Chart()->yAxis->range().contains(f.Line(f.BenchmarkSeries)->data()->at(k)->value));
    }
  }
}

// Today's candle from live records, after a load of two days.
TEST_F(DailyComparisonTest, TodaysCandle) {
  QV_OPEN_STORE_OR_SKIP();
  const auto days = Weekdays(kFirst, 2);
  StoreLinear("FDAX", days, 100, 1);
  StoreLinear("FESX", days, 50, 1);
  StoreLinear("BEN", days, 1000, 1);
  // Builds a live record with last and open prices at kFirst + 2.5.
  auto record = [](const char* code, double last, double open) {
    TBlockRT r;
    r.CodDB = code;
    r.Last = last;
    r.Open = open;
    r.Time = kFirst + 2.5;
    return r;
  };
  struct Step {
    TBlockRT r;
    int candles;       // candles after the record
    double open, close;
    bool failed;
  };
  struct Case {
    const char* name;
    std::uint8_t op;
    std::vector<Step> steps;
    int benchPoints;
  } cases[] = {
      {"A only", 2, {{record("FDAX", 110, 100), 2, 0, 0, false}}, 2},
      {"division of opens 0", 0,
       {{record("FDAX", 110, 0), 2, 0, 0, false}, {record("FESX", 55, 0), 2, 0, 0, true}}, 2},
      {"plus", 2,
       {{record("FDAX", 110, 0), 2, 0, 0, false},
        {record("FESX", 55, 0), 3, 0, 165, false},
        {record("FIB", 1, 1), 3, 0, 165, false},  // an unrelated record: the held ones again
        {record("FDAX", 111, 100), 3, 100, 166, false}},
       2},
      {"benchmark later", 3,
       {{record("FDAX", 110, 100), 2, 0, 0, false},
        {record("FESX", 55, 50), 3, 50, 55, false},
        {record("BEN", 1010, 1000), 3, 50, 55, false}},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& f = Spread(Settings({"FDAX", "FESX"}, "BEN", kFirst, kFirst + 10, c.op));
    Load(f);
    for (const Step& s : c.steps) {
      TBlockRT r = s.r;
      f.DispatchData(r);
      ASSERT_EQ(static_cast<int>(f.Pair1.Close.size()), s.candles);
      EXPECT_EQ(f.Candles[0]->Count(), s.candles);
      if (s.candles == 3) {
        EXPECT_EQ(f.Pair1.Open[2], s.open);
        EXPECT_EQ(f.Pair1.Close[2], s.close);
        // Today's candle also moves the end mark to its close and extends the close line to slot
        // 2.
        EXPECT_EQ(f.Marks[0]->data()->at(f.Marks[0]->dataCount() - 1)->value, s.close);
        EXPECT_EQ(f.SpreadClose1->data()->at(f.SpreadClose1->dataCount() - 1)->key, 2);
      }
      EXPECT_EQ(f.StatusBar()->Text(1).find("FALLITO") != std::string::npos, s.failed) << f.StatusBar()->Text(1);
    }
    EXPECT_EQ(f.BenchMark->dataCount(), c.benchPoints);
  }
  // A record while the store is empty: nothing happens.
  auto& empty = Spread(Settings({"FDAX", "FESX"}, "", kFirst + 100, kFirst + 110));
  Load(empty);
  for (TBlockRT r : {record("FDAX", 110, 100), record("FESX", 55, 50)}) empty.DispatchData(r);
  EXPECT_TRUE(empty.Pair1.Close.empty());
  EXPECT_EQ(empty.StatusBar()->Text(1), "");
}

// Trades of A and B from the T3 test peer make today's candle and then move it.
TEST_F(DailyComparisonTest, T3PeerTradesMoveTodaysSpreadCandle) {
  QV_OPEN_STORE_OR_SKIP();
  const auto days = Weekdays(kFirst, 3);
  StoreLinear("FDAX", days, 4400, 10);
  StoreLinear("FESX", days, 5000, 0);
  // Services are cleared here, so the trades keep their system-clock times instead of the test
  // clock's.
  InstallEngineServices({});  // the source stamps trades with the system clock
  peers::TT3LineServer server;
  auto source = qvtest::ConnectToT3Peer(server);
  ASSERT_TRUE(WaitFor([] { return ActiveSource == TActiveSource::IWT3Open; }));
  {
    auto& f = Spread(Settings({"FDAX", "FESX"}, "", kFirst, kFirst + 10, 3));
    Load(f);
    ASSERT_TRUE(server.WaitForSubscription("IW.FDAX", 5000));
    ASSERT_TRUE(server.WaitForSubscription("IW.FESX", 5000));
    // Trades of B alone come first: the candle count stays at the three stored days.
    ASSERT_TRUE(server.SendLines("IW.FESX", {"IW.FESX|5001|5000||1000", "IW.FESX|5001|5000|5000|1010"}));
    ASSERT_TRUE(WaitFor([&] { return f.LiveB.Last == 5000; }));
    EXPECT_EQ(f.Pair1.Close.size(), 3u);  // no candle before A has a price
    ASSERT_TRUE(server.SendLines("IW.FDAX", {"IW.FDAX|4501|4500||1000", "IW.FDAX|4511|4510|4510|1010"}));
    // With a price of A the fourth candle appears; the later trade of A only moves its close.
    ASSERT_TRUE(WaitFor([&] { return f.Pair1.Close.size() == 4 && f.Pair1.Close.back() == -490; }));
    ASSERT_TRUE(server.SendLines("IW.FDAX", {"IW.FDAX|4521|4520|4520|1020"}));
    ASSERT_TRUE(WaitFor([&] { return f.Pair1.Close.back() == -480; }));
    EXPECT_EQ(f.Pair1.Close.size(), 4u);
    EXPECT_EQ(f.Candles[0]->Count(), 4);
    // Three stored closes plus two points for the live day.
    EXPECT_EQ(f.SpreadClose1->dataCount(), 3 + 2);
    EXPECT_EQ(f.Chart()->Title()->text().toStdString().rfind("FDAX ", 0), 0u);
  }
  // The frame is destroyed while the peer is still connected, before the source is closed.
  frames.clear();
  qvtest::DisconnectT3Peer(source);
}

// Events are read from EVENTI.txt in the download folder as "date|text" lines, '#' in a text
// starting a new line.
TEST_F(DailyComparisonTest, EventMarksByDayAndTheRotateCycle) {
  QV_OPEN_STORE_OR_SKIP();
  const auto days = Weekdays(kFirst, 10);  // Mon 2 Feb .. Fri 13 Feb 2026
  StoreLinear("FDAX", days, 100, 1);
  StoreLinear("FESX", days, 100, 0);
  auto& f = Spread(Settings({"FDAX", "FESX"}, "", kFirst, kFirst + 20, 3));
  Load(f);
  // One event at 0.4 into day 1, one on a Saturday, one dated before a later line, one on the last
  // day.
  const std::string file = calcfmt::FloatToStr(days[1] + 0.4) + "|on day one#second line\r\n" +
                           calcfmt::FloatToStr(kFirst + 5.5) + "|saturday\r\n" +  // Sat 7 Feb
                           calcfmt::FloatToStr(days[2]) + "|earlier\r\n" +
                           calcfmt::FloatToStr(days[9]) + "|last day\r\n";
  qvtest::TempAppPath::WriteFile(std::filesystem::path(DownloadDir) / "EVENTI.txt", file);
  f.LoadEventiClick(f.LoadEventi);
  ASSERT_TRUE(qvtest::WaitFor([&] { return !f.ReadsBusy(); }));  // read off the GUI thread
  // The four lines give three points.
  ASSERT_EQ(f.Eventi->dataCount(), 3);
  // The event at 0.4 into day 1 sits on slot 1 at that day's spread close.
  EXPECT_EQ(f.Eventi->data()->at(0)->key, 1);
  EXPECT_EQ(f.Eventi->data()->at(0)->value, f.Pair1.Close[1]);
  EXPECT_EQ(f.Eventi->data()->at(1)->key, 4);  // Friday before the weekend
  EXPECT_EQ(f.Eventi->data()->at(2)->key, 4);  // an earlier day: at most one slot left of the last mark
  const TPointMarks& marks = f.SeriesMarks[TfraGDailySpread::EventiIndex];
  EXPECT_EQ(marks.Text(0), "on day one\nsecond line");
  // After the load: points without texts; then texts, hidden, points again.
  EXPECT_TRUE(f.SeriesActive(TfraGDailySpread::EventiIndex));
  EXPECT_FALSE(marks.Visible());
  // Each click steps the cycle: points with texts, nothing, points without texts.
  const std::pair<bool, bool> cycle[] = {{true, true}, {false, false}, {true, false}};
  for (const auto& [shown, texts] : cycle) {
    f.ImgRotateEventiClick(f.ImgRotateEventi);
    EXPECT_EQ(f.SeriesActive(TfraGDailySpread::EventiIndex), shown);
    EXPECT_EQ(marks.Visible(), texts);
  }
  f.LoadEventiClick(f.LoadEventi2);
  ASSERT_TRUE(qvtest::WaitFor([&] { return !f.ReadsBusy(); }));  // read off the GUI thread
  // A missing file is reported in red with its name.
  EXPECT_EQ(status.Red.back(), "File : EVENTI2.txt non trovato!");
  qvtest::TempAppPath::WriteFile(std::filesystem::path(DownloadDir) / "EVENTI2.txt", "x|bad\r\n");
  f.LoadEventiClick(f.LoadEventi2);
  ASSERT_TRUE(qvtest::WaitFor([&] { return !f.ReadsBusy(); }));  // read off the GUI thread
  // A date that cannot be read is reported in red with the message prefix checked here.
  EXPECT_EQ(status.Red.back().rfind("Errore lettura file EVENTI.txt:", 0), 0u) << status.Red.back();
}

// Three entries over seven days with changes of 5.2 %, -1.0 % and 3.4 %.
TEST_F(DailyComparisonTest, RankingText) {
  std::vector<TPercDailySin> e(3);
  const double pct[] = {5.2, -1.0, 3.4};
  const char* codes[] = {"A", "B", "C@B"};
  for (int i = 0; i < 3; ++i) {
    e[i].Code = codes[i];
    e[i].AlignedDates = {kFirst, kFirst + 7};
    e[i].AlignedCloses = {100, 100 + pct[i]};
    e[i].PercChange = {0, pct[i]};
  }
  auto [left, right] = TfraGDailyComparison::RankingTexts(e, true, "0.0");
  // Descending when the flag is true: the header lines "Data" and "Giorni", then codes by change.
  EXPECT_EQ(left, "Data\r\nGiorni\r\nA\r\nC@B\r\nB\r\n");
  // Right column: the first and last aligned dates, 7 days between them, then each change to two
  // decimals with the last close in the given format, 100 + 5.2 giving "105.2".
  EXPECT_EQ(right, "Dal : 02/02/26 Al : 09/02/26\r\n7\r\n%= 5.20 C= 105.2\r\n%= 3.40 C= 103.4\r\n%= -1.00 C= 99.0\r\n");
  std::tie(left, right) = TfraGDailyComparison::RankingTexts(e, false, "0.0");
  // With the flag false the order is ascending.
  EXPECT_EQ(left, "Data\r\nGiorni\r\nB\r\nC@B\r\nA\r\n");
  // No entries: no text at all, not even the header lines.
  EXPECT_TRUE(TfraGDailyComparison::RankingTexts({}, true, "0").first.empty());
}

// With DailySpreadShowLine set before the load, the spread opens as a close line with its candles
// hidden.
TEST_F(DailyComparisonTest, ShowLineSettingRankingAndStatisticTable) {
  QV_OPEN_STORE_OR_SKIP();
  const auto days = Weekdays(kFirst, 5);
  StoreLinear("FDAX", days, 100, 1);
  StoreLinear("FESX", days, 50, 1);
  TfraGDailySpread& f = Spread(Settings({"FDAX", "FESX"}, "", kFirst, kFirst + 10, 3));
  TSelectedGraph request = f.SelectedGraph();
  request.Info.DailySpreadShowLine = true;
  f.SetSelectedGraph(request);
  // Before the load there is nothing to sort, so no sort window is sent.
  f.Image12Click();  // nothing loaded: no window
  EXPECT_TRUE(shell.SortCaption.empty());
  Load(f);
  EXPECT_FALSE(f.SeriesActive(0));
  EXPECT_TRUE(f.SeriesActive(TfraGDailySpread::SpreadClose1Index));
  // The show/hide button swaps candles and close line.
  f.ImgShowHideCloseClick();
  EXPECT_TRUE(f.SeriesActive(0));
  EXPECT_FALSE(f.SeriesActive(TfraGDailySpread::SpreadClose1Index));
  f.Image12Click();
  EXPECT_EQ(shell.SortCaption, "Sort data");
  EXPECT_EQ(shell.SortLines, 3);
  EXPECT_EQ(shell.SortNames, "Data\r\nGiorni\r\nFESX\r\nFDAX\r\n");
  f.Image13Click();
  // The volatility table gets one column per entry, named by code, holding its aligned closes.
  ASSERT_EQ(shell.Volatility.size(), 2u);
  EXPECT_EQ(shell.Volatility[0].first, "FDAX");
  EXPECT_EQ(shell.Volatility[0].second, f.Entries()[0].AlignedCloses);
}

// A trend line whose start day falls outside a shorter period is set aside, then placed again when
// a longer period shows that day.
TEST_F(DailyComparisonTest, ATrendLineOutsideAShorterPeriodComesBackWithALongerOne) {
  QV_OPEN_STORE_OR_SKIP();
  const auto days = Weekdays(kFirst - 200, 130);
  StoreLinear("FDAX", days, 100, 1);
  StoreLinear("FESX", days, 100, 0);
  auto& f = Spread(Settings({"FDAX", "FESX"}, "", days.front(), days.back(), 3));
  Load(f);
  const int start = 20;  // months before the end
  // The line starts at slot 20 and rises by 1 per slot, from 10 to 20.
  f.TrendLineTool()->AddLine(f.Chart()->xAxis, f.Chart()->yAxis2, QPointF(start, 10), QPointF(start + 10, 20));
  Period(f, 0);  // one month: the start day is not shown
  EXPECT_EQ(f.TrendLineTool()->Count(), 0);
  // The removed line is kept pending with the date of its start slot.
  ASSERT_EQ(f.PendingTrendLines.size(), 1u);
  EXPECT_EQ(f.PendingTrendLines[0].date, days[start]);
  Period(f, 3);  // one year: back, extended to the last day with its slope
  ASSERT_EQ(f.TrendLineTool()->Count(), 1);
  EXPECT_EQ(f.TrendLineTool()->Start(0), QPointF(start, 10));
  // Put back from its start and extended to the last aligned slot with the same slope of 1.
  EXPECT_EQ(f.TrendLineTool()->End(0), QPointF(f.LastAligned(), 10 + (f.LastAligned() - start)));
  EXPECT_TRUE(f.PendingTrendLines[0].Placed);
  // Saved for the profile by day; a line without width is left out.
  f.TrendLineTool()->AddLine(f.Chart()->xAxis, f.Chart()->yAxis2, QPointF(5, 1), QPointF(5, 2));
  f.SaveTrendLines();
  ASSERT_EQ(f.TrendLines().size(), 1u);
  EXPECT_EQ(f.TrendLines()[0].date, days[start]);
  // Saved as start day and slope: 10 up over 10 slots gives 1.
  EXPECT_EQ(f.TrendLines()[0].incli, 1);
}

// Line commands, a new red line, the pass that stops at a line without width, the mouse.
TEST_F(DailyComparisonTest, SpreadLineCommandsAndMouse) {
  QV_OPEN_STORE_OR_SKIP();
  const auto days = Weekdays(kFirst, 30);
  StoreLinear("FDAX", days, 100, 1);
  StoreLinear("FESX", days, 100, 0);
  auto& f = Spread(Settings({"FDAX", "FESX"}, "", kFirst, kFirst + 60, 3));
  Load(f);
  const int n = f.LastAligned();
  // A red choice: the drawn line moves to the red tool in red.
  qvtest::ClickPicture(f, "ImgRossoOFF");
  EXPECT_EQ(f.TrendLineColour, TfraGDailyComparison::TrendRed);
  EXPECT_FALSE(qvtest::Picture(f, "ImgRossoON")->isHidden());
  EXPECT_TRUE(qvtest::Picture(f, "ImgRossoOFF")->isHidden());
  f.TrendLineTool()->AddLine(f.Chart()->xAxis, f.Chart()->yAxis2, QPointF(2, 5), QPointF(4, 7));
  // The new line leaves the plain tool for the red tool, drawn in red.
  f.NewTrendLine(f.TrendLineTool());
  EXPECT_EQ(f.TrendLineTool()->Count(), 0);
  ASSERT_EQ(f.ColourTools[1]->Count(), 1);
  EXPECT_EQ(f.ColourTools[1]->Line(0)->pen().color(), QColor(255, 0, 0));
  // Extended to the last day; a line without width ends the pass before the next one.
  f.TrendLineTool()->AddLine(f.Chart()->xAxis, f.Chart()->yAxis2, QPointF(3, 1), QPointF(3, 2));
  f.TrendLineTool()->AddLine(f.Chart()->xAxis, f.Chart()->yAxis2, QPointF(1, 1), QPointF(2, 2));
  f.RedrawTrendLines();
  EXPECT_EQ(f.TrendLineTool()->End(1), QPointF(2, 2));
  f.TrendLineTool()->RemoveLine(0);
  f.RedrawTrendLines();
  // With the vertical line gone, (1, 1)-(2, 2) is extended to slot n with slope 1: end value 1 +
  // (n - 1).
  EXPECT_EQ(f.TrendLineTool()->End(0), QPointF(n, 1 + (n - 1)));
  // The red line (2, 5)-(4, 7) extends the same way: 5 + (n - 2).
  EXPECT_EQ(f.ColourTools[1]->End(0), QPointF(n, 5 + (n - 2)));
  f.SavedTrendLines.push_back({});
  f.PendingTrendLines.push_back({});
  // Command 1 removes the red lines together with the saved and pending lists.
  f.TrendLineCommand(1);
  EXPECT_EQ(f.ColourTools[1]->Count(), 0);
  EXPECT_TRUE(f.SavedTrendLines.empty());
  EXPECT_TRUE(f.PendingTrendLines.empty());
  // A left press forgets the chart; a right press inside the plot shows the cursor.
  f.Chart()->Repaint();
  const QPointF inside = f.Chart()->axisRect()->rect().center();
  QMouseEvent right(QEvent::MouseButtonPress, inside, f.Chart()->mapToGlobal(inside), Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  f.GMouseDown(&right);
  EXPECT_EQ(f.MouseChart, f.Chart());
  EXPECT_TRUE(f.CursorTool()->Active());
  QMouseEvent left(QEvent::MouseButtonPress, inside, f.Chart()->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  f.GMouseDown(&left);
  EXPECT_EQ(f.MouseChart, nullptr);
  // The data window follows the mouse with every entry's values of the day.
  f.SetShowInfo(true);
  QMouseEvent move(QEvent::MouseMove, inside, f.Chart()->mapToGlobal(inside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  f.GMouseMove(&move);
  // The day under the mouse is the x coordinate truncated to a whole slot.
  const int day = static_cast<int>(std::trunc(f.Chart()->xAxis->pixelToCoord(inside.x())));
  EXPECT_EQ(shell.Data, f.DayValuesText(day));
  // The data window text starts with ':' and that day's date.
  EXPECT_EQ(shell.Data.rfind(":" + FormatDateTime("dd/mm/yy", days[static_cast<std::size_t>(day)]), 0), 0u) << shell.Data;
}

// ---- the percentage synoptic ----

TEST_F(DailyComparisonTest, SynopticSeriesForTwoInstruments) {
  QV_OPEN_STORE_OR_SKIP();
  const auto days = Weekdays(kFirst, 6);
  StoreLinear("FDAX", days, 100, 1);
  StoreLinear("FESX", days, 50, 2);
  // The benchmark misses day 3: that day leaves every line.
  std::vector<DateTime> benchDays = days;
  benchDays.erase(benchDays.begin() + 3);
  // Day 3 is missing for BEN, so all lines keep only the five days common to every entry.
  StoreLinear("BEN", benchDays, 1000, 10);
  auto& f = Sinottico(Settings({"FDAX", "FESX"}, "BEN", kFirst, kFirst + 10));
  Load(f);
  // Three lines, then one single-point marker for each at its last value.
  ASSERT_EQ(f.Chart()->plottableCount(), 6);
  EXPECT_EQ(f.BenchmarkSeries, 2);
  EXPECT_EQ(f.LastAligned(), 4);
  const std::string titles[] = {"FDAX", "FESX", "BEN@B", "", "", ""};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(f.Chart()->plottable(i)->visible());
    if (i < 3) { EXPECT_EQ(f.Chart()->plottable(i)->name().toStdString(), titles[i]); }
    EXPECT_EQ(f.Line(i)->dataCount(), i < 3 ? 5 : 1);
  }
  EXPECT_EQ(f.Line(0)->data()->at(0)->value, 0);
  // FESX on day 1: 52 over 50 is a rise of 2 / 50 * 100 = 4 %.
  EXPECT_DOUBLE_EQ(f.Line(1)->data()->at(1)->value, 2.0 / 50 * 100);
  EXPECT_EQ(f.Line(2)->valueAxis(), f.Chart()->yAxis);
  EXPECT_EQ(f.Line(2)->data()->at(0)->value, 1000);
  // The benchmark's marker holds its last aligned close.
  EXPECT_EQ(f.Line(5)->data()->at(0)->value, f.Entries()[2].AlignedCloses.back());
  EXPECT_EQ(f.Line(0)->pen().color(), QColor(255, 0, 0));
  // Sorted lowest first, the benchmark among them.
  f.Image12Click();
  // Names come lowest change first, then five lines follow.
  EXPECT_EQ(shell.SortNames, "Data\r\nGiorni\r\nBEN@B\r\nFDAX\r\nFESX\r\n");
  EXPECT_EQ(shell.SortLines, 5);
  // Showing the legend labels each marker with its line's name.
  f.ImgLegOffClick(f.ImgLegOff);
  EXPECT_TRUE(f.SeriesMarks[3].Visible());
  EXPECT_EQ(f.SeriesMarks[3].Text(0), "FDAX");
}

// Twenty codes with I1 left without rows.
TEST_F(DailyComparisonTest, SynopticWithoutRowsOfBAndWithTwentyInstruments) {
  QV_OPEN_STORE_OR_SKIP();
  const auto days = Weekdays(kFirst, 3);
  std::vector<std::string> codes;
  for (int i = 0; i < 20; ++i) {
    codes.push_back("I" + std::to_string(i));
    if (i != 1) StoreLinear(codes.back(), days, 10 + i, 1);
  }
  auto& f = Sinottico(Settings(codes, "", kFirst, kFirst + 10));
  Load(f);
  ASSERT_EQ(f.Chart()->plottableCount(), 42);
  EXPECT_EQ(f.Entries().size(), 19u);
  // B has no rows: the entries after it move up one line, the last line stays empty.
  EXPECT_EQ(f.Chart()->plottable(1)->name().toStdString(), "I2");
  EXPECT_FALSE(f.Chart()->plottable(19)->visible());
  EXPECT_TRUE(f.Chart()->plottable(19)->name().isEmpty());
  EXPECT_EQ(f.Line(19)->pen().color(), QColor(0, 0, 0x80));  // navy
  EXPECT_EQ(f.Line(40)->pen().color(), QColor(0, 0, 0x80));  // its marker
  EXPECT_EQ(f.LineColour(20), f.LineColour(0));
}

}  // namespace
}  // namespace qv
