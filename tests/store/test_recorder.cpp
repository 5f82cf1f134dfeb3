// The recorder against a real server: rows and their order, registration, the write
// queue's batches across a server restart, commits of unknown outcome, refused rows and
// the drain at shut-down.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "IntakeBounds.h"
#include "support/TestDatabase.h"
#include "core/TempAppPath.h"
#include "RecorderTestKit.h"
#include "app/Globals.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Result.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "tradestep/TradeStepMemory.h"
#include "sources/TradeIntake.h"
#include "store/StoredTradeQuestion.h"
#include "store/TQVDatabase.h"
#include "store/TRecorder.h"
#include "store/TReplay.h"
#include "support/EventLoop.h"
#include "support/TestFiles.h"
#include "util/Trace.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using qvtest::TestDatabase;
using namespace rectest;

constexpr unsigned CrServerLost = 2013;

std::string Bars(const TestDatabase& db, const char* table) {
  db::Connection c;
  c.Open(db.Settings());
  db::Statement st = c.Prepare(std::string("SELECT OP,HI,LO,CL,Data,VSI FROM ") + table + " ORDER BY Id");
  db::Result r = st.Query();
  std::string out;
  while (r.Next()) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%g/%g/%g/%g@%g;", r.Float(0), r.Float(1), r.Float(2), r.Float(3), r.Float(4));
    out += buf;
    EXPECT_EQ(r.Float(5), 0.0);
  }
  return out;
}

TEST(Recorder, WritesTicksQuotesAndBarsInTableOrder) {
  QV_REQUIRE_DB(db);
  {
    TRecorder rec(db->Settings(), FastRetry());
    TBlockRT b = Record("FIB", 10);
    Feed(rec, b, 8, 100, 46000.25);
    Feed(rec, b, 45, 101, 46000.5);
    Feed(rec, b, 52, 102, 46000.75);
    TBlockBA q;
    q.CodDB = "FIB";
    q.LastQuoteIsAsk = 1;
    q.LastQuotePrice = 102.5;
    q.LastQuoteTime = 46000.8;
    rec.DispatchBidAsk(q);
    q.LastQuoteIsAsk = 0;
    q.LastQuotePrice = 101.5;
    rec.DispatchBidAsk(q);
    ASSERT_TRUE(rec.Queue().WaitIdle(20s));
  }
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME WHERE Tipo = 2"), 3);
  EXPECT_EQ(db->Number("SELECT MAX(Volume) FROM REALTIME WHERE Tipo = 2"), 52);
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME WHERE Tipo = 1 AND Volume = 0 AND Prezzo = 102.5"), 1);
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME WHERE Tipo = 0 AND Volume = 0 AND Prezzo = 101.5"), 1);
  // Data is stored as the number itself.
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME WHERE Data = 46000.5 AND Prezzo = 101"), 1);
  // Bar 1, the three one-trade bars flat at the first closing, bar 5.
  EXPECT_EQ(Bars(*db, "barrett"),
            "100/101/100/101@46000.5;101/101/101/101@46000.5;101/101/101/101@46000.5;"
            "101/101/101/101@46000.5;101/102/101/102@46000.8;");
  EXPECT_EQ(Bars(*db, "barreA"), "");
}

TEST(Recorder, BlockTradeWritesOnlyItsTick) {
  QV_REQUIRE_DB(db);
  {
    TRecorder rec(db->Settings(), FastRetry());
    TBlockRT b = Record("FIB", 10);
    Feed(rec, b, 5, 100, 1);
    Trade(b, 500, 120, 2);
    b.IsBlockTrade = 1;
    b.BlockVolume += 495;
    b.TradeSize = 0;
    rec.DispatchData(b);
    ASSERT_TRUE(rec.Queue().WaitIdle(20s));
  }
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME"), 2);
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM barrett"), 0);
}

// A closed bar the server refuses is lost alone: the bar count has moved on, and the
// next closed bar is written once, as the next bar.
TEST(Recorder, RefusedBarLeavesTheNumberingAdvanced) {
  QV_REQUIRE_DB(db);
  {
    db::Connection c;
    c.Open(db->Settings());
    c.Execute(
        "CREATE TRIGGER refuse_bar BEFORE INSERT ON barrett FOR EACH ROW BEGIN "
        "IF NEW.CL = 101 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'bar refused'; END IF; END");
  }
  TBlockRT b = Record("FIB", 10);
  {
    TRecorder rec(db->Settings(), FastRetry());
    Feed(rec, b, 5, 100, 46000.25);
    Feed(rec, b, 12, 101, 46000.5);  // closes bar 1 at 101: refused
    ASSERT_TRUE(rec.Queue().WaitIdle(20s));
    Feed(rec, b, 25, 102, 46000.75);  // closes bar 2
    ASSERT_TRUE(rec.Queue().WaitIdle(20s));
    EXPECT_EQ(rec.Queue().Skipped(), 1u);
  }
  EXPECT_EQ(b.Bars[0].BarCount, 3);
  EXPECT_EQ(Bars(*db, "barrett"), "101/102/101/102@46000.8;");
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME"), 3);
}

// A refused row is traced and skipped; the rows around it are stored.
TEST(Recorder, RefusedRowIsSkippedAndTheRestStored) {
  QV_REQUIRE_DB(db);
  TWriteQueue q(db->Settings(), FastRetry());
  std::vector<TRecordRow> rows;
  for (int i = 0; i < 300; ++i) {
    TRecordRow r;
    r.CodIB = i == 137 ? std::string(200, 'X') : "FIB";  // too long for the column
    r.Tipo = 2;
    r.Data = 46000 + i / 1000.0;
    r.Prezzo = 100;
    r.Volume = i + 1;
    rows.push_back(r);
  }
  q.Push(rows);
  ASSERT_TRUE(q.WaitIdle(20s));
  EXPECT_EQ(q.Skipped(), 1u);
  EXPECT_EQ(q.Written(), 299u);
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME"), 299);
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME WHERE Volume = 138"), 0);
}

// The link breaks around COMMIT: stored or not, each row ends up stored exactly once.
TEST(Recorder, CommitOfUnknownOutcomeIsCheckedBeforeWritingAgain) {
  for (auto stage : {TRecordWriter::Stage::BeforeCommit, TRecordWriter::Stage::Commit,
                     TRecordWriter::Stage::AfterCommit}) {
    QV_REQUIRE_DB(db);
    std::atomic<int> failures{2};
    auto hook = [&](TRecordWriter::Stage s) {
      if (s == stage && failures.fetch_sub(1) > 0) throw db::DbError(CrServerLost, "Lost connection (test)");
    };
    std::int64_t bars = 0;
    {
      TRecorder rec(db->Settings(), FastRetry(hook));
      TBlockRT b = Record("FIB", 7);
      // Two halves, each written before the next comes: at least two batches however
      // fast or slow the writer is, so both injected failures are met.
      for (int i = 1; i <= 1000; ++i) {
        Feed(rec, b, i * 3, 100 + i % 5, 46000 + i / 100000.0);
        if (i == 500) { ASSERT_TRUE(rec.Queue().WaitIdle(30s)); }
      }
      ASSERT_TRUE(rec.Queue().WaitIdle(30s));
      EXPECT_EQ(rec.Queue().Written(), static_cast<std::uint64_t>(db->Number("SELECT COUNT(*) FROM REALTIME") +
                                                                   db->Number("SELECT COUNT(*) FROM barrett")));
      bars = b.Bars[0].BarCount - 1;  // each trade completes at most one bar: no one-trade bars
    }
    EXPECT_LE(failures.load(), 0);
    EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME"), 1000) << static_cast<int>(stage);
    EXPECT_EQ(db->Number("SELECT COUNT(DISTINCT Volume) FROM REALTIME"), 1000);
    EXPECT_GT(bars, 400);
    EXPECT_EQ(db->Number("SELECT COUNT(*) FROM barrett"), bars);
  }
}

// Shut-down writes everything queued before the writer ends.
TEST(Recorder, ShutdownDrainsTheQueue) {
  QV_REQUIRE_DB(db);
  {
    TRecorder rec(db->Settings(), FastRetry());
    TBlockRT b = Record("FIB", 1000000);
    for (int i = 1; i <= 5000; ++i) Feed(rec, b, i, 100, 46000 + i / 100000.0);
    rec.Shutdown();
    EXPECT_EQ(rec.Queue().Pending(), 0u);
  }
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME"), 5000);
}

// The store subscribes once per recorded symbol however often it is registered, and again
// after the subscription set was rebuilt.
TEST(Recorder, RegisteringTwiceRecordsEachTickOnce) {
  QV_REQUIRE_DB(db);
  ClearSymbolMaster();
  for (const char* code : {"FIB", "ENI", "MIB"}) {
    TRecSymbol s;
    s.CodDB = code;
    s.ReqToIB = std::string(code) == "ENI" ? 0 : 1;
    s.BarreTT = 10;
    s.BarreA = 20;
    s.BarreB = 30;
    SymbolMaster.push_back(s);
  }
  ActiveSource = TActiveSource::None;
  {
    TRecorder rec(db->Settings(), FastRetry());
    RebuildSubscriptions();
    ASSERT_EQ(RTItems.Count, 2);
    rec.RegisterStore();
    rec.RegisterStore();
    EXPECT_EQ(rec.Registrations().size(), 2u);
    auto trade = [&](int slot, Volume cum) {
      TBlockRT& b = RTItems.BlockRT[slot];
      Trade(b, cum, 100, 46000 + cum / 100000.0);
      DispatchBlockRT(RTItems.DispatcherAt(slot), b);
      b.PrevCumVolume = cum;
    };
    trade(0, 1);
    trade(1, 1);
    RebuildSubscriptions();  // a new connection: the old subscriptions are gone
    rec.RegisterStore();
    rec.RegisterStore();
    EXPECT_EQ(rec.Registrations().size(), 2u);
    trade(0, 2);
    ASSERT_TRUE(rec.Queue().WaitIdle(20s));
    EXPECT_EQ(RTItems.DispatcherAt(0)->SubscriberCount(), 1u);
  }
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME"), 3);
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME WHERE CodIB = 'FIB'"), 2);
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME WHERE CodIB = 'ENI'"), 0);
}

// Volumes in a block-trade band through the live intake into the recorder: a jump no
// trade makes, a trade the bar steps leave out, falls and a restart of the source's volume
// from 0 never stop the bars of the rest of the day nor flood them with one-trade bars.
// The fall after the jump gives it back: the record at 1,020 that does so is the trade of 10
// it reports, from 1,010, as after 1,000 / 1,010 / 1,020 / 1,030. The trade of 6,000 bars is one of the instrument, which the main series
// takes: the finer series leaves it out for good, as a block trade, and the fall after it
// stands, so its bars end 10 contracts later.
struct HostileVolumes {
  const char* Code;
  std::vector<Volume> Volumes;
  std::int64_t BarRows, Ticks;
  std::int32_t BarCount;
};

std::vector<Volume> Then(std::vector<Volume> head, Volume from, Volume to) {
  for (Volume v = from; v <= to; v += 10) head.push_back(v);
  return head;
}

TEST(Recorder, HostileVolumesNeverStopTheBars) {
  QV_REQUIRE_DB(db);
  const HostileVolumes cases[] = {
      // A jump to 10^15 inside the band (no tick: a print), the fall back, a restart from 0.
      {"JUMP", Then({1000, 1010, MaxMarketVolume, 1020, 1030, 0}, 1040, 1990), 95, 100, 97},
      // A trade of 6,000 bars left out of the finer bars, the fall back, a restart from 0.
      {"LEFT", Then({1000, 1010, 61010, 1020, 1030, 0}, 1040, 1990), 95, 100, 97},
      // The same trades as the jump's feed dispatches, without the print.
      {"CLEAN", Then({1000, 1010, 1020, 1030, 0}, 1040, 1990), 95, 100, 97},
      // A plain restart from 0: the open bar goes on.
      {"ZERO", Then(Then(Then({}, 1000, 1500), 0, 0), 40, 500), 95, 98, 97},
  };
  ClearSymbolMaster();
  for (const HostileVolumes& c : cases) {
    TRecSymbol s;
    s.CodDB = c.Code;
    s.ReqToIB = 1;
    s.BlockTrade = 1000;
    s.BarreTT = 10;
    s.BarreA = s.BarreB = 1000000;
    SymbolMaster.push_back(s);
  }
  ActiveSource = TActiveSource::None;
  {
    TRecorder rec(db->Settings(), FastRetry());
    RebuildSubscriptions();
    rec.RegisterStore();
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(cases)); ++i) {
      double t = 46000.4;
      for (Volume v : cases[i].Volumes) {
        TBlockRT& b = RTItems.BlockRT[i];
        b.Last = 100 + static_cast<double>(v % 7);
        b.Time = t += 1e-6;
        ApplyTradeVolume(RTItems, i, v, /*sourceInBand*/ true);
      }
    }
    ASSERT_TRUE(rec.Queue().WaitIdle(20s));
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(cases)); ++i) {
      SCOPED_TRACE(cases[i].Code);
      EXPECT_EQ(RTItems.BlockRT[i].Bars[0].BarCount, cases[i].BarCount);
    }
  }
  for (const HostileVolumes& c : cases) {
    SCOPED_TRACE(c.Code);
    const std::string code = std::string("'") + c.Code + "'";
    EXPECT_EQ(db->Number("SELECT COUNT(*) FROM barrett WHERE CodIB = " + code), c.BarRows);
    EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME WHERE CodIB = " + code), c.Ticks);
  }
}

// The trace of a trade left out of a series' bars names the bars it would have filled (TT
// 10: 6,000 bars, past 5,000); the series that take it say nothing. A print past one trade of
// the instrument never reaches the recorder: the source step refused it.
TEST(Recorder, TheRefusalTraceNamesTheBarsOfTheSeries) {
  QV_REQUIRE_DB(db);
  TraceDir = qvtest::OwnFolder() + "QVTrace";
  OpenTrace();
  {
    TRecorder rec(db->Settings(), FastRetry());
    TBlockRT c = Record("ENI", 10, 100, 1000);
    Feed(rec, c, 10, 100, 46000.25);  // the bar of 0-10, full
    Feed(rec, c, 60'010, 101, 46000.26);
    ASSERT_TRUE(rec.Queue().WaitIdle(20s));
  }
  const std::string trace = qvtest::ReadFile(TraceFilePath());
  EXPECT_NE(trace.find("TQVDatabase.OnTradeBlock : ENI serie 1 : scambio di 60000 contratti escluso dalle barre (6000 "
                       "barre, oltre 5000)"),
            std::string::npos)
      << trace;
  EXPECT_EQ(trace.find("ENI serie 2"), std::string::npos) << trace;
}

// A print the feed corrects, through the real source step and the recorder into the store:
// TT 20, A 100 (one trade at most 500,000 contracts), B 500, BlockTrade 500, the print one
// past the bound inside a band. The print is stored as no tick; the record that corrects it is
// a true trade, stored as a tick at its price; every bar of every series is the one the feed
// without the print writes, after a fall of 1, 5 or 40 that follows it, when the day ends on
// it and the volume starts again next morning, and when the print is the first record after
// the volume starts again from 0 (the bases belong to the level it fell to).
struct CorrectedPrint {
  const char* Code;
  std::vector<std::vector<Volume>> Days;  // the feed with the print, day by day
};

std::vector<Volume> Join(std::vector<Volume> a, const std::vector<Volume>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr Volume kPrint = 501'051;
constexpr Volume kFirstPrint = 500'008;  // 7 + 500,001 after the volume started again from 0
constexpr double kPrintPrice = 777.75;

std::vector<std::string> Rows(const TestDatabase& db, const std::string& sql, const std::string& code) {
  db::Connection c;
  c.Open(db.Settings());
  db::Statement st = c.Prepare(sql);
  st.BindText(0, code);
  db::Result r = st.Query();
  std::vector<std::string> out;
  while (r.Next()) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.10g/%.10g/%.10g/%.10g@%.10f", r.Float(0), r.Float(1), r.Float(2), r.Float(3),
                  r.Float(4));
    out.push_back(buf);
  }
  return out;
}

TEST(Recorder, ACorrectedPrintLeavesTheBarsOfTheFeedWithoutIt) {
  QV_REQUIRE_DB(db);
  const std::vector<Volume> day1 = Then({1000}, 1010, 1050);
  const CorrectedPrint cases[] = {
      {"FALL5", {Join(Join(day1, {kPrint, 1060, 1055}), Then({}, 1065, 1565))}},
      {"FALL1", {Join(Join(day1, {kPrint, 1060, 1059}), Then({}, 1069, 1569))}},
      {"FALL40", {Join(Join(day1, {kPrint, 1060, 1020}), Then({}, 1030, 1530))}},
      {"DAYEND", {Join(day1, {kPrint, 1060}), Then({}, 7, 617)}},
      {"ZERO", {day1, Join({0, kFirstPrint}, Then({}, 17, 617))}},
  };
  ClearSymbolMaster();
  for (const CorrectedPrint& c : cases)
    for (const char* twin : {"P", "C"}) {
      TRecSymbol s;
      s.CodDB = std::string(twin) + c.Code;
      s.ReqToIB = 1;
      s.BlockTrade = 500;
      s.BarreTT = 20;
      s.BarreA = 100;
      s.BarreB = 500;
      SymbolMaster.push_back(s);
    }
  ActiveSource = TActiveSource::None;
  {
    TRecorder rec(db->Settings(), FastRetry());
    RebuildSubscriptions();
    rec.RegisterStore();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      for (const std::int32_t slot : {static_cast<std::int32_t>(2 * i), static_cast<std::int32_t>(2 * i + 1)}) {
        const bool withPrint = slot % 2 == 0;
        for (std::size_t d = 0; d < cases[i].Days.size(); ++d) {
          // A true record a second, the print a quarter of a second after the one before it:
          // every true record has the same time and price in both feeds.
          double t = 46000 + static_cast<double>(d) + 10.0 / 24;
          int k = 0;
          for (const Volume v : cases[i].Days[d]) {
            const bool print = v == kPrint || v == kFirstPrint;
            if (print && !withPrint) continue;
            TBlockRT& b = RTItems.BlockRT[slot];
            b.Last = print ? kPrintPrice : 100 + 0.25 * (k % 9);
            b.Time = print ? t + 0.25 / 86400 : (t += 1.0 / 86400);
            if (!print) ++k;
            ApplyTradeVolume(RTItems, slot, v, /*sourceInBand*/ true);
          }
        }
      }
    }
    ASSERT_TRUE(rec.Queue().WaitIdle(20s));
  }
  const std::string ticks = "SELECT Prezzo, Prezzo, Prezzo, Volume, Data FROM REALTIME WHERE Tipo = 2 AND CodIB = ? ORDER BY Id";
  for (const CorrectedPrint& c : cases) {
    SCOPED_TRACE(c.Code);
    const std::string with = std::string("P") + c.Code, without = std::string("C") + c.Code;
    for (const char* table : {"barrett", "barreA", "barreB"}) {
      SCOPED_TRACE(table);
      const std::string sql = std::string("SELECT OP, HI, LO, CL, Data FROM ") + table + " WHERE CodIB = ? ORDER BY Id";
      const std::vector<std::string> bars = Rows(*db, sql, without);
      EXPECT_FALSE(bars.empty());
      EXPECT_EQ(Rows(*db, sql, with), bars);
    }
    // The ticks stored are those of the feed without the print: the print is none.
    EXPECT_EQ(Rows(*db, ticks, with), Rows(*db, ticks, without));
  }
  // The correcting record's trade of 10 at its price.
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME WHERE CodIB = 'PFALL5' AND Volume = 1060 AND Prezzo = 101.5"), 1);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The store's own entries reach the recorder: operations 15 to 18, RegisterStore, and the
// replay bound to the store's flags.
TEST(StoreRecording, OperationTableEntriesWriteThroughTheQueue) {
  QV_REQUIRE_DB(db);
  {
    TQVDatabase store;
    store.UseConnectionSettings(db->Settings());
    store.InitMethods(0);
    TBlockRT b = rectest::Record("FIB", 10);
    b.CumVolume = 7;
    b.Last = 101;
    b.Time = 46000.5;
    b.Bars[0].Open = 100;
    b.Bars[0].High = 102;
    b.Bars[0].Low = 99;
    b.Bars[0].Close = 101;
    b.Bars[0].Time = 46000.4;
    b.Bars[1].StartPrice = 98;
    b.Bars[1].StartTime = 46000.3;
    store.Methods.RecordTick(b);
    store.Methods.RecordBars(b, 1);
    store.Methods.RecordExtraBar(b, 2);
    store.Methods.RecordBars(b, 4);  // no such series: nothing
    TBlockBA q;
    q.CodDB = "FIB";
    q.LastQuoteIsAsk = 1;
    q.LastQuotePrice = 101.5;
    q.LastQuoteTime = 46000.6;
    store.Methods.RecordBidAsk(q);
    ASSERT_NE(store.Recorder(), nullptr);
    store.ShutdownRecorder();
  }
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME WHERE Tipo = 2 AND Volume = 7"), 1);
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME WHERE Tipo = 1 AND Volume = 0"), 1);
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM barrett WHERE OP = 100 AND HI = 102 AND LO = 99 AND CL = 101"), 1);
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM barreA WHERE OP = 98 AND CL = 98 AND Data = 46000.3"), 1);
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM barreB"), 0);
}

TEST(StoreRecording, ReplayUsesTheStoresFlags) {
  static int argc = 1;
  static char name[] = "test_recorder";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  TQVDatabase store;
  store.SetPlaySpeed(5);
  EXPECT_EQ(store.ReplayDelay, 40);
  TBlockRT row;
  ASSERT_TRUE(store.Replay().Play(0, {row, row}));
  EXPECT_TRUE(store.Running);
  EXPECT_EQ(store.ReplayDelay, 500);
  store.Paused = true;  // the remote control's flag
  EXPECT_TRUE(store.Replay().Paused());
  store.Replay().Stop();
  EXPECT_FALSE(store.Running);
  EXPECT_TRUE(store.Stopped);
}

// A program of the trade step's tests (StepKillChild.cpp) in a folder of its own, recording
// into the test database, ended with SIGKILL.
class StepChild {
 public:
  StepChild(const std::string& folder, const std::string& database, const char* mode) {
    // Forked and executed by hand: Qt's own start clones this process outside the thread
    // checker's sight, which then loses the locks this thread takes after it.
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      ::execl(QV_STEP_KILL_CHILD, QV_STEP_KILL_CHILD, folder.c_str(), database.c_str(), mode, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
  }
  ~StepChild() { Kill(); }

  // What the child said, up to and including `line`; false when it never said it.
  bool WaitFor(const std::string& line) {
    for (int i = 0; i < 600 && said_.find(line + "\n") == std::string::npos; ++i) {
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[512];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) break;
      said_.append(buf, static_cast<std::size_t>(n));
    }
    return said_.find(line + "\n") != std::string::npos;
  }
  const std::string& Said() const { return said_; }

  // SIGKILL: nothing of the child's own runs any more.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (out_ >= 0) ::close(out_);
    out_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string said_;
};

// The next start of the child's program, in this process: its folder, its instrument, its
// memory read again; the store's check installed as the program's store installs it.
void StartAgain(const std::string& folder) {
  AppPath = folder;
  ResetTradeStepMemory();
  TRecSymbol s;
  s.CodDB = "KILL";
  s.ReqToIB = 1;
  s.BarreA = 100;
  s.BlockTrade = 1'000'000'000;
  ClearSymbolMaster();
  SymbolMaster.push_back(s);
  ActiveSource = TActiveSource::None;
  RebuildSubscriptions();
}

void FeedKill(const std::vector<std::tuple<DateTime, double, Volume>>& feed) {
  for (const auto& [t, price, cum] : feed) {
    TBlockRT& rt = RTItems.BlockRT[0];
    rt.Time = t;
    rt.Last = price;
    rt.LastSize = 10;
    ApplyTradeVolume(RTItems, 0, cum, false);
  }
}

std::vector<std::vector<std::string>> Rows(const TestDatabase& db, const std::string& sql) {
  db::Connection c;
  c.Open(db.Settings());
  db::Statement st = c.Prepare(sql);
  db::Result r = st.Query();
  std::vector<std::vector<std::string>> out;
  while (r.Next()) {
    out.emplace_back();
    for (int i = 0; i < r.ColumnCount(); ++i) out.back().push_back(r.IsNull(i) ? "NULL" : r.Text(i));
  }
  return out;
}

const char* KillRows = "SELECT Volume, Prezzo, VolPrima, Primo FROM REALTIME WHERE CodIB = 'KILL' ORDER BY Id";

// A folder of its own for each child program.
std::string ChildFolder() { return qvtest::OwnFolder(); }

// The store's question from the start of a program: each answer counted as it comes back.
class TAnswers {
 public:
  // Wraps the question installed (the store's).
  TAnswers() : question_(InstalledStoredTradeQuestion()) {
    SetStoredTradeQuestion([this](const std::string& code, std::vector<TStoredTradeKey> records,
                                  std::function<void(TStoreAnswer)> answer) {
      ++asked_;
      question_(code, std::move(records), [this, answer = std::move(answer)](TStoreAnswer a) {
        answers_.push_back(a);
        answer(a);
      });
    });
  }
  ~TAnswers() { SetStoredTradeQuestion(question_); }
  // Every question asked has its answer.
  bool AllIn() { return qvtest::WaitUntil([&] { return answers_.size() >= asked_; }); }
  std::size_t Asked() const { return asked_; }
  const std::vector<TStoreAnswer>& Answers() const { return answers_; }

 private:
  TStoredTradeQuestion question_;
  std::size_t asked_ = 0;
  std::vector<TStoreAnswer> answers_;
};

// A loopback port nothing listens on: a connection there is refused at once.
unsigned ClosedPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(s);
  return ntohs(addr.sin_port);
}

// What another program stored of KILL into the same store: trades of its own, later the
// same day, at a price of their own.
void AnotherProgramStores(const TestDatabase& db, const std::vector<std::pair<DateTime, Volume>>& trades) {
  db::Connection c;
  c.Open(db.Settings());
  for (const auto& [t, v] : trades) {
    db::Statement st = c.Prepare("INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) VALUES ('KILL', 2, ?, 200.5, ?)");
    st.BindFloat(0, t);
    st.BindInt(1, v);
    st.Execute();
  }
}

const char* OwnKillRows =
    "SELECT Volume, Prezzo, VolPrima, Primo FROM REALTIME WHERE CodIB = 'KILL' AND Prezzo <> 200.5 ORDER BY Id";

// A program killed (SIGKILL) while its trade step holds a first trade that a later record may
// show a print, with a trade on top of it, loses none of them: the next start takes them back
// from the step's file, the record that undoes the print judges them, and the store ends with
// every true trade once, the trade on top as the day's first, no print. Its memory was written
// whole, so the store is asked nothing: another program's later trades of the same code in
// the same store change nothing.
TEST(Recorder, AKillWhileRecordsAreHeldLosesNothing) {
  qvtest::CoreApp();
  for (const bool another : {false, true}) {
    SCOPED_TRACE(another ? "another program's trades stored" : "nothing else stored");
    QV_REQUIRE_DB(db);
    const std::string folder = ChildFolder();
    StepChild child(folder, db->Settings().database, "hold");
    ASSERT_TRUE(child.WaitFor("held")) << "the child did not get to hold its records: " << child.Said();
    child.Kill();
    EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME WHERE CodIB = 'KILL'"), 3);  // the day before
    const DateTime day = 46084;  // 2026-03-03, the child's next day
    if (another) AnotherProgramStores(*db, {{day + 9.0 / 24 + 3.0 / 86400, 1030}, {day + 9.0 / 24 + 4.0 / 86400, 1040}});

    TQVDatabase store;
    store.UseConnectionSettings(db->Settings());
    ASSERT_TRUE(store.Connect());
    TAnswers answers;
    StartAgain(folder);
    ASSERT_FALSE(RTItems.Steps[0].Held.empty()) << "the held records did not come back";
    EXPECT_EQ(answers.Asked(), 0u) << "a memory written whole asks the store nothing";
    {
      TRecorder rec(db->Settings(), FastRetry());
      std::string token;
      ASSERT_TRUE(AddSubscriber(RTItems.DispatcherAt(0), &rec, token));
      FeedKill({{day + 9.1 / 24, 101.0, 27}, {day + 9.2 / 24, 101.25, 37}});
      ASSERT_TRUE(rec.Queue().WaitIdle(20s));
    }
    ResetRTItems();
    ClearSymbolMaster();
    ResetTradeStepMemory();
    EXPECT_EQ(Rows(*db, OwnKillRows), (std::vector<std::vector<std::string>>{{"1000", "100", "990", "1"},
                                                                            {"1010", "100.25", "1000", "0"},
                                                                            {"1020", "100.5", "1010", "0"},
                                                                            {"17", "100.75", "7", "1"},
                                                                            {"27", "101", "17", "0"},
                                                                            {"37", "101.25", "27", "0"}}));
  }
}

// The program's memory could not be written while the records it held were released and
// stored: its file still holds them, and the word its writer left in the lock file says the
// file was not written. The next start asks the store for those records (off the GUI thread):
// it holds them, and none is taken back; a store that cannot be reached says nothing, and they
// are set aside rather than released. None is stored twice either way; the program said on
// screen that the memory was not written, with the system's cause, and the next start says it
// again. The same where the memory's lock file cannot be opened (a folder in its place, which
// no account can open, root included), from the start or from the next start on: no word can
// be left or read there, and the next start asks the store as after a failed write; each
// program that cannot take the lock says so.
TEST(Recorder, AMemoryThatCouldNotBeWrittenNeverStoresATradeTwice) {
  qvtest::CoreApp();
  struct Case {
    const char* Name;
    bool Reachable, NoLockBefore, NoLock;  // no lock for the killed program, for the next start
  };
  const Case cases[] = {{"the store answers", true, false, false},
                        {"the store cannot be reached", false, false, false},
                        {"no lock, the store answers", true, true, true},
                        {"no lock at the next start, the store answers", true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool reachable = c.Reachable;
    QV_REQUIRE_DB(db);
    const std::string folder = ChildFolder();
    const std::string lock = folder + "QVSettings/QVTradeStep.lock";
    if (c.NoLockBefore) std::filesystem::create_directories(lock);
    StepChild child(folder, db->Settings().database, "nowrite");
    ASSERT_TRUE(child.WaitFor("released")) << child.Said();
    child.Kill();
    EXPECT_NE(child.Said().find("said: La memoria degli scambi non può essere scritta"), std::string::npos)
        << child.Said();
    EXPECT_NE(child.Said().find("File too large"), std::string::npos) << child.Said();
    EXPECT_EQ(child.Said().find("non può essere riservata a questo programma: il blocco") != std::string::npos,
              c.NoLockBefore)
        << child.Said();
    if (c.NoLock && !c.NoLockBefore) {
      std::filesystem::remove(lock);
      std::filesystem::create_directories(lock);
    }
    const std::string file = qvtest::ReadFile(folder + "QVSettings/QVTradeStep.ini");
    ASSERT_NE(file.find("Tenuto=2"), std::string::npos) << "the file should still hold the records: " << file;

    std::vector<std::string> said;
    SetStepMemoryFailureHandler([&](const std::string& text) { said.push_back(text); });
    TQVDatabase store;
    QObject receiver;
    std::optional<TAnswers> answers;
    if (reachable) {
      store.UseConnectionSettings(db->Settings());
      ASSERT_TRUE(store.Connect());
      answers.emplace();
    } else {
      db::ConnectionSettings nowhere = db->Settings();
      nowhere.host = "127.0.0.1";
      nowhere.port = ClosedPort();
      SetStoredTradeQuestion(StoredTradeQuestion(nowhere, &receiver));
      answers.emplace();
    }
    StartAgain(folder);
    ASSERT_TRUE(answers->AllIn());
    ASSERT_EQ(answers->Answers().size(), 1u);
    EXPECT_EQ(answers->Answers()[0], reachable ? TStoreAnswer::Holds : TStoreAnswer::Unknown);
    ReportTradeStepMemoryFailures();
    ASSERT_FALSE(said.empty());
    EXPECT_NE(said[0].find(c.NoLock ? "non può essere riservata a questo programma"
                                    : "non era stata scritta per intero prima della chiusura precedente"),
              std::string::npos)
        << said[0];
    if (c.NoLock) {
      EXPECT_NE(said[0].find("(Is a directory)"), std::string::npos) << said[0];
    }
    {
      TRecorder rec(db->Settings(), FastRetry());
      std::string token;
      ASSERT_TRUE(AddSubscriber(RTItems.DispatcherAt(0), &rec, token));
      FeedKill({{46084 + 9.5 / 24, 101.5, 47}});
      ASSERT_TRUE(rec.Queue().WaitIdle(20s));
    }
    EXPECT_TRUE(RTItems.Steps[0].Held.empty()) << "records the store holds, or may, were held again";
    answers.reset();
    SetStoredTradeQuestion(nullptr);
    SetStepMemoryFailureHandler(nullptr);
    ResetRTItems();
    ClearSymbolMaster();
    ResetTradeStepMemory();
    std::vector<std::string> volumes;
    for (const auto& r : Rows(*db, KillRows)) volumes.push_back(r[0]);
    EXPECT_EQ(volumes, (std::vector<std::string>{"1000", "1010", "1020", "17", "27", "37", "47"}));
  }
}

// A memory whose last write failed brings back records held that the store does not hold:
// the day's first trade past half of one trade (1,060,000 @ 101) with a trade on top. The store
// holds another record of the code at their very time (one read of the source stamps all its
// lines with one time: a trade of 60,000 before the volume started again from 0). Asked for the
// records as the file holds them, at their time and day's volume, the store says it does not
// hold them; they stay held and are judged as they would have been: every trade stored once.
// The store may say so after the first record of the start came (held by another session's
// lock on the table): that record waits for it, unheard, and goes out in its turn.
TEST(Recorder, HeldRecordsTheStoreDoesNotHoldAreStoredOnce) {
  qvtest::CoreApp();
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "the answer after the first record" : "the answer at once");
    QV_REQUIRE_DB(db);
    const std::string folder = ChildFolder();
    StepChild child(folder, db->Settings().database, "oneread");
    ASSERT_TRUE(child.WaitFor("held")) << child.Said();
    child.Kill();
    ASSERT_NE(qvtest::ReadFile(folder + "QVSettings/QVTradeStep.ini").find("Tenuto=2"), std::string::npos);
    ASSERT_EQ(Rows(*db, KillRows), (std::vector<std::vector<std::string>>{{"60000", "100", "59990", "1"}}));

    TQVDatabase store;
    store.UseConnectionSettings(db->Settings());
    ASSERT_TRUE(store.Connect());
    std::optional<TAnswers> answers(std::in_place);
    std::optional<db::Connection> lock;
    if (late) {
      lock.emplace();
      lock->Open(db->Settings());
      lock->Prepare("LOCK TABLES REALTIME WRITE").Execute();
    }
    StartAgain(folder);
    std::vector<std::tuple<DateTime, double, Volume>> feed;
    for (Volume v = 1'060'020; v <= 1'060'060; v += 10)
      feed.emplace_back(46083 + 10.5 / 24 + static_cast<double>(v - 1'060'020) / 86400, 101.5, v);
    {
      TRecorder rec(db->Settings(), FastRetry());
      std::string token;
      ASSERT_TRUE(AddSubscriber(RTItems.DispatcherAt(0), &rec, token));
      if (late) {
        FeedKill({feed.front()});
        feed.erase(feed.begin());
        qvtest::Pump(100ms);
        EXPECT_TRUE(answers->Answers().empty()) << "the store answered through its lock";
        EXPECT_EQ(RTItems.Steps[0].Waiting.size(), 1u) << "the first record did not wait for the answer";
        lock.reset();  // the other session ends: its lock goes
      }
      ASSERT_TRUE(answers->AllIn());
      EXPECT_EQ(answers->Answers(), std::vector<TStoreAnswer>{TStoreAnswer::HoldsNot});
      FeedKill(feed);
      ASSERT_TRUE(rec.Queue().WaitIdle(20s));
    }
    answers.reset();
    ResetRTItems();
    ClearSymbolMaster();
    ResetTradeStepMemory();
    std::vector<std::string> volumes;
    for (const auto& r : Rows(*db, KillRows)) volumes.push_back(r[0]);
    EXPECT_EQ(volumes, (std::vector<std::string>{"60000", "1060000", "1060010", "1060020", "1060030", "1060040",
                                                 "1060050", "1060060"}));
  }
}

// The store's question asks for the records themselves: a trade of the code at one of the
// times given, to the last bit, at the day's volume given, or, for a record that may have gone
// out lower, at its price and a lower volume; a quote there, a trade a millisecond off, another
// record of the same time at another volume or price, or another code's trade is no answer. It runs off the GUI thread: asking returns at once, a store that
// accepts and never answers holds no window, and says nothing (Unknown) when it goes away.
TEST(StoredTradeQuestion, AsksTheStoreForTheRecordsThemselvesOffTheGuiThread) {
  QV_REQUIRE_DB(db);
  qvtest::CoreApp();
  const DateTime t = 46084 + 9.0 / 24 + 0.123 / 86400;
  const DateTime ms = 0.001 / 86400;
  {
    db::Connection c;
    c.Open(db->Settings());
    for (const auto& [code, tipo, at] : std::vector<std::tuple<const char*, int, DateTime>>{
             {"Q1", 2, t}, {"Q1", 0, t + 5 * ms}, {"Q2", 2, t + 9 * ms}}) {
      db::Statement st = c.Prepare("INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) VALUES (?, ?, ?, 100, 10)");
      st.BindText(0, code);
      st.BindInt(1, tipo);
      st.BindFloat(2, at);
      st.Execute();
    }
  }
  struct Case {
    const char* Name;
    std::vector<TStoredTradeKey> Records;
    TStoreAnswer Answer;
  };
  const Case cases[] = {
      {"its own time and volume", {{t, 100, 10, false}}, TStoreAnswer::Holds},
      {"among others", {{t - ms, 100, 10, false}, {t, 100, 10, false}, {t + ms, 100, 10, true}}, TStoreAnswer::Holds},
      {"a millisecond later", {{t + ms, 100, 10, true}}, TStoreAnswer::HoldsNot},
      {"a millisecond earlier", {{t - ms, 100, 10, true}}, TStoreAnswer::HoldsNot},
      {"another volume at its time", {{t, 100, 20, false}}, TStoreAnswer::HoldsNot},
      {"gone out lower, at its price", {{t, 100, 20, true}}, TStoreAnswer::Holds},
      {"lower at another price", {{t, 100.25, 20, true}}, TStoreAnswer::HoldsNot},
      {"higher, at its price", {{t, 100, 5, true}}, TStoreAnswer::HoldsNot},
      {"a quote there", {{t + 5 * ms, 100, 10, true}}, TStoreAnswer::HoldsNot},
      {"another code's trade there", {{t + 9 * ms, 100, 10, true}}, TStoreAnswer::HoldsNot},
  };
  QObject receiver;
  const TStoredTradeQuestion question = StoredTradeQuestion(db->Settings(), &receiver);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::optional<TStoreAnswer> answer;
    question("Q1", c.Records, [&](TStoreAnswer a) { answer = a; });
    ASSERT_TRUE(qvtest::WaitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, c.Answer);
  }

  // A store that accepts and never answers: the question is posted, not waited for.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  db::ConnectionSettings hanging = db->Settings();
  hanging.host = "127.0.0.1";
  hanging.port = ntohs(addr.sin_port);
  std::optional<TStoreAnswer> answer;
  const auto asked = std::chrono::steady_clock::now();
  StoredTradeQuestion(hanging, &receiver)("Q1", {{t, 100, 10, false}}, [&](TStoreAnswer a) { answer = a; });
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 50ms) << "the question held the GUI thread";
  qvtest::Pump(300ms);
  EXPECT_FALSE(answer.has_value()) << "a store that never answered gave an answer";
  ::close(listener);  // the server goes away: its connections are refused
  ASSERT_TRUE(qvtest::WaitUntil([&] { return answer.has_value(); }, 30s));
  EXPECT_EQ(*answer, TStoreAnswer::Unknown);
}

// Two programs started from one folder: the second neither takes the first's memory nor
// writes over it (it is told so), and when the first starts again its refused print is still
// refused: the store holds the day without it, and the trade that corrects it.
TEST(Recorder, ASecondProgramOnTheFolderLeavesTheFirstsMemoryAlone) {
  QV_REQUIRE_DB(db);
  const std::string folder = ChildFolder();
  StepChild first(folder, db->Settings().database, "refuse");
  ASSERT_TRUE(first.WaitFor("held")) << first.Said();
  const std::string written = qvtest::ReadFile(folder + "QVSettings/QVTradeStep.ini");
  ASSERT_NE(written.find("Salti=500001"), std::string::npos) << written;

  // The second program, this one, while the first runs: its own view of the feed.
  std::vector<std::string> said;
  SetStepMemoryFailureHandler([&](const std::string& text) { said.push_back(text); });
  StartAgain(folder);
  EXPECT_TRUE(RTItems.Steps[0].Held.empty());
  EXPECT_EQ(RTItems.Steps[0].Level.Refused.Held, 0);
  FeedKill({{46083 + 10.1 / 24, 101, 560'021}, {46083 + 10.2 / 24, 101, 560'031}});
  FlushTradeSteps(RTItems);
  WaitTradeStepMemory();
  EXPECT_EQ(qvtest::ReadFile(folder + "QVSettings/QVTradeStep.ini"), written);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("è usata da un altro programma"), std::string::npos) << said[0];
  SetStepMemoryFailureHandler(nullptr);
  ResetRTItems();
  first.Kill();

  // The first program starts again: the print it refused stays out of the day.
  StartAgain(folder);
  EXPECT_EQ(RTItems.Steps[0].Level.Refused.Held, 500'001);
  {
    TRecorder rec(db->Settings(), FastRetry());
    std::string token;
    ASSERT_TRUE(AddSubscriber(RTItems.DispatcherAt(0), &rec, token));
    FeedKill({{46083 + 10.3 / 24, 100.5, 560'021},
              {46083 + 10.4 / 24, 100.5, 560'031},
              {46083 + 10.5 / 24, 100.5, 560'041},
              {46083 + 10.6 / 24, 100.5, 560'051},
              {46083 + 10.7 / 24, 100.75, 60'061}});
    ASSERT_TRUE(rec.Queue().WaitIdle(20s));
  }
  ResetRTItems();
  ClearSymbolMaster();
  ResetTradeStepMemory();
  std::vector<std::string> volumes;
  for (const auto& r : Rows(*db, KillRows)) volumes.push_back(r[0]);
  EXPECT_EQ(volumes, (std::vector<std::string>{"60000", "60010", "60020", "60030", "60040", "60050", "60061"}));
}

}  // namespace
}  // namespace qv
