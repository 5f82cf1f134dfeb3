// The four history readers against a real server: which rows each request delivers,
// how they reach the receiver, cancelling, lost connections and time-outs.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "ReaderTestSupport.h"
#include "app/Globals.h"
#include "store/ReaderChannel.h"
#include "store/ReaderThreads.h"
#include "store/TBarDBThread.h"
#include "store/TBarDailyDBThread.h"
#include "store/TIstoDBThread.h"
#include "store/TLinDBThread.h"
#include "store/TNewestDBThread.h"
#include "support/EventLoop.h"
#include "support/TestDatabase.h"
#include "util/DateTimeSerial.h"
#include "support/TimeBudget.h"

namespace qv {
namespace {

using qvtest::GenRow;
using qvtest::RecordingReceiver;

// The first test asserts that EncodeDate gives this same value, which ties the literal to the
// calendar.
const DateTime Day0 = 46083;  // 2026-03-02, a Monday (a literal: no call during static initialisation)
// Offsets 5 and 6 have no rows, so the last stored day is Day0 + 7 and the day and week windows
// must bridge the gap.
const int DayOffsets[] = {0, 1, 2, 3, 4, 7};   // six stored days over two weeks
// A day after every other fixture day, so only the BIG ticks fall on it.
const DateTime BigDay = Day0 + 10;
// Enough rows to need many batches: later tests expect more than one batch and at most 60.
constexpr int BigRows = 60000;
// Times are fractions of a day, so 540 * Minute is 09:00.
const DateTime Minute = 1.0 / 1440;

// The generated fixture, kept in memory to state what each request must deliver.
struct Fixture {
  std::vector<GenRow> ticks, bars, daily, isto;
};

// Each stored day gets 12 ES ticks from 09:00, one a minute, and 4 NQ ticks. It also gets 5 ES
// bars from 10:00, one daily row, and three histogram rows plus a marker row. Three ticks of the
// quoted code fall on Day0. The BIG ticks all fall on BigDay.
Fixture MakeFixture() {
  Fixture f;
  for (int d : DayOffsets) {
    const DateTime day = Day0 + d;
    for (int i = 0; i < 12; ++i)
      f.ticks.push_back({"ES", {double(i % 3), day + (540 + i) * Minute, 100 + d * 10 + i * 0.25, 5e9 + d * 1000 + i}});
    for (int i = 0; i < 4; ++i) f.ticks.push_back({"NQ", {2, day + (540 + i) * Minute, 900.0 + i, 10.0 + i}});
    for (int j = 0; j < 5; ++j)
      f.bars.push_back({"ES", {100.0 + j, 101.0 + j, 99.0 + j, 100.5 + j, day + (600 + j) * Minute, j * 0.1}});
    f.daily.push_back({"ES", {1, 2, 0.5, 1.5, day, 7e9 + d, 3, 4, 2.5, 3.5, 8e9, 1.25, 3.25}});
    for (int k = 0; k < 3; ++k) f.isto.push_back({"ES", {100.0 + k, day, 10.0 + k, 0, 0, 0, 0}});
    // Marker row: -1 in Prezzo and Volume, and a value in OP1. The NoMarkers filter is expected to
    // drop it, because its Volume is -1.
    f.isto.push_back({"ES", {-1, day, -1, 100.25, 0, 0, 0}});
  }
  for (int i = 0; i < 3; ++i) f.ticks.push_back({"A'B", {2, Day0 + (600 + i) * Minute, 42.0 + i, 1.0 + i}});
  for (int k = 0; k < BigRows; ++k)
    f.ticks.push_back({"BIG", {2, BigDay + 0.375 + k / 864000.0, 200 + (k % 100) * 0.25, double(k)}});
  return f;
}

// Each GenRow's values follow these column lists, which is why a test's timeColumn is 1 for ticks
// and histogram rows and 4 for bars and daily rows.
const std::vector<std::string> TickColumns = {"Tipo", "Data", "Prezzo", "Volume"};
const std::vector<std::string> BarColumns = {"OP", "HI", "LO", "CL", "Data", "VSI"};
const std::vector<std::string> DailyColumns = {"OP", "HI", "LO", "CL", "Data", "Volume", "OP2", "HI2", "LO2", "CL2",
                                               "Volume2", "vWap", "vWap2"};
const std::vector<std::string> IstoColumns = {"Prezzo", "Data", "Volume", "OP1", "OP2", "CL1", "CL2"};

class HistoryReaders : public ::testing::Test {
 protected:
  // The data is generated and inserted once for the whole suite. Without a server nothing is
  // built, and each test's SetUp skip keeps the null pointers unused.
  static void SetUpTestSuite() {
    if (!qvtest::TestServer()) return;
    fixture_ = new Fixture(MakeFixture());
    db_ = new qvtest::TestDatabase();
    qvtest::InsertRows(db_->Admin(), "REALTIME", TickColumns, fixture_->ticks);
    qvtest::InsertRows(db_->Admin(), "barreA", BarColumns, fixture_->bars);
    qvtest::InsertRows(db_->Admin(), "barreD", DailyColumns, fixture_->daily);
    qvtest::InsertRows(db_->Admin(), "ISTO", IstoColumns, fixture_->isto);
  }
  // Deleting null pointers does nothing, so this also runs after a skipped suite.
  static void TearDownTestSuite() {
    delete db_;
    delete fixture_;
    db_ = nullptr;
    fixture_ = nullptr;
  }
  void SetUp() override {
    QV_SKIP_WITHOUT_TEST_DB();
    qvtest::CoreApp();
    // BlockTradeBands is a global that the readers consult for InBand. It is cleared on both sides
    // of each test, so the bands one test sets cannot reach another.
    BlockTradeBands.clear();
  }
  void TearDown() override {
    // Every reader thread is stopped and joined before the test's local receivers are destroyed.
    ReaderThreads::Instance().CancelAndJoinAll();
    BlockTradeBands.clear();
  }

  // Times of the fixture rows of a table that a request must deliver, in order.
  static std::vector<double> Expected(const std::vector<GenRow>& rows, int timeColumn,
                                      const std::function<bool(const GenRow&)>& keep) {
    // The times are kept in fixture order, which rises in time within each code. That is the order
    // the readers must deliver.
    std::vector<double> t;
    for (const GenRow& r : rows)
      if (keep(r)) t.push_back(r.values[timeColumn]);
    return t;
  }
  // Returns false if the receiver has neither finished nor failed when WaitUntil gives up.
  static bool Wait(const RecordingReceiver& r) { return qvtest::WaitUntil([&] { return r.Ended(); }); }

  static Fixture* fixture_;
  static qvtest::TestDatabase* db_;
};

Fixture* HistoryReaders::fixture_ = nullptr;
qvtest::TestDatabase* HistoryReaders::db_ = nullptr;

// The other HistoryRequest fields, such as lastDayFrom and fromNewest, keep their defaults.
HistoryRequest Req(HistoryTable t, const std::string& code, DateTime from, DateTime to,
                   HistoryFilter f = HistoryFilter::None) {
  return HistoryRequest{t, code, from, to, f};
}

TEST_F(HistoryReaders, EachRequestDeliversItsRowsInOrderThenDone) {
  ASSERT_EQ(EncodeDate(2026, 3, 2), Day0);
  struct Case {
    const char* name;
    char reader;  // 'L' ticks, 'B' bars, 'D' daily, 'I' histogram
    HistoryRequest request;
    IstoRequest isto;
    const std::vector<GenRow>* rows;
    int timeColumn;
    std::function<bool(const GenRow&)> keep;
  };
  const Fixture& f = *fixture_;
  // Whole days after Day0 of a row's time column. All fixture times lie at or after Day0, so
  // truncation acts as floor.
  auto day = [](const GenRow& r, int col) { return static_cast<int>(r.values[col] - Day0); };
  auto isto = [](GStyle code, DateTime from, DateTime to, DateTime ref, bool today, HistoryFilter flt) {
    IstoRequest q;
    q.range = Req(HistoryTable::Isto, "ES", from, to, flt);
    q.chartCode = code;
    q.refDate = ref;
    q.todayFromTicks = today;
    return q;
  };
  // The last day that has stored rows.
  const DateTime lastDay = Day0 + 7;
  std::vector<Case> cases = {
      {"ticks of a date window", 'L', Req(HistoryTable::Realtime, "ES", Day0 + 1, Day0 + 2.9999), {}, &f.ticks, 1,
       [&](const GenRow& r) { return r.code == "ES" && day(r, 1) >= 1 && day(r, 1) <= 2; }},
      {"trades only", 'L', Req(HistoryTable::Realtime, "ES", Day0, Day0 + 8, HistoryFilter::TradesOnly), {}, &f.ticks,
       1, [&](const GenRow& r) { return r.code == "ES" && r.values[0] == 2; }},
      {"trades before the last day, every row of it", 'L',
       Req(HistoryTable::Realtime, "ES", Day0 + 1, Day0 + 2 + 545 * Minute, HistoryFilter::TradesBeforeLastDay), {},
       &f.ticks, 1,
       [&](const GenRow& r) {
         if (r.code != "ES") return false;
         const DateTime t = r.values[1];
         // Before the last day, only trades (Tipo 2) count. On it, every row counts up to the
         // bound, and a tick exactly at 09:05 is expected to be left out.
         return (t >= Day0 + 1 && t < Day0 + 2 && r.values[0] == 2) || (t >= Day0 + 2 && t < Day0 + 2 + 545 * Minute);
       }},
      {"trades before a last day that began the day before, every row from its start", 'L',
       [] {
         HistoryRequest r = Req(HistoryTable::Realtime, "ES", Day0 + 1, Day0 + 2 + 545 * Minute,
                                HistoryFilter::TradesBeforeLastDay);
         // The last day now starts at 09:02 of day 1. From there every row counts, and before it
         // only trades do.
         r.lastDayFrom = Day0 + 1 + 542 * Minute;
         return r;
       }(),
       {}, &f.ticks, 1,
       [&](const GenRow& r) {
         if (r.code != "ES") return false;
         const DateTime t = r.values[1], from = Day0 + 1 + 542 * Minute;
         return (t >= Day0 + 1 && t < from && r.values[0] == 2) || (t >= from && t < Day0 + 2 + 545 * Minute);
       }},
      {"window before any data", 'L', Req(HistoryTable::Realtime, "ES", Day0 - 30, Day0 - 1), {}, &f.ticks, 1,
       [](const GenRow&) { return false; }},
      {"unknown code", 'L', Req(HistoryTable::Realtime, "ZZZ", Day0, Day0 + 30), {}, &f.ticks, 1,
       [](const GenRow&) { return false; }},
      {"a code with a quote", 'L', Req(HistoryTable::Realtime, "A'B", Day0, Day0 + 30), {}, &f.ticks, 1,
       [](const GenRow& r) { return r.code == "A'B"; }},
      {"a quote in the code is no way into the statement", 'L',
       Req(HistoryTable::Realtime, "ES' OR '1'='1", Day0, Day0 + 30), {}, &f.ticks, 1,
       [](const GenRow&) { return false; }},
      {"bars of one day", 'B', Req(HistoryTable::BarreA, "ES", Day0 + 3, Day0 + 3.9999), {}, &f.bars, 4,
       [&](const GenRow& r) { return day(r, 4) == 3; }},
      {"daily bars of all days", 'D', Req(HistoryTable::BarreD, "ES", Day0, lastDay), {}, &f.daily, 4,
       [](const GenRow&) { return true; }},
      {"five days with today from ticks: the last four stored", 'I', {},
       isto(IST_5, Day0, lastDay, lastDay, true, HistoryFilter::None), &f.isto, 1,
       [&](const GenRow& r) { return day(r, 1) >= 2; }},
      {"five days of a three-day range: all of it", 'I', {},
       isto(IST_5, Day0, Day0 + 2, Day0 + 2, false, HistoryFilter::None), &f.isto, 1,
       [&](const GenRow& r) { return day(r, 1) <= 2; }},
      {"two days with today from ticks: the last stored day", 'I', {},
       isto(IST_2DAYS, Day0, lastDay, lastDay, true, HistoryFilter::None), &f.isto, 1,
       [&](const GenRow& r) { return day(r, 1) == 7; }},
      {"irregular range: every row, markers left out", 'I', {},
       isto(IST_5IRREGULAR, Day0 + 1, Day0 + 4, Day0 + 4, false, HistoryFilter::NoMarkers), &f.isto, 1,
       [&](const GenRow& r) { return day(r, 1) >= 1 && day(r, 1) <= 4 && r.values[2] != -1; }},
      {"five weeks with today from ticks on a Monday: the stored weeks", 'I', {},
       isto(IST_5WEEKLY, Day0 - 60, Day0 + 6, Day0 + 6, true, HistoryFilter::None), &f.isto, 1,
       [&](const GenRow& r) { return day(r, 1) <= 6; }},
      {"two days without today: the last two stored", 'I', {},
       isto(IST_2DAYS, Day0, lastDay, lastDay, false, HistoryFilter::None), &f.isto, 1,
       [&](const GenRow& r) { return day(r, 1) >= 4; }},
      {"histogram rows of an unknown code", 'I', {},
       isto(IST_10, Day0, lastDay, lastDay, false, HistoryFilter::None), &f.isto, 1, [](const GenRow&) { return false; }},
  };
  // The isto helper always uses "ES", so the unknown code is set on the final case after the list
  // is built.
  cases.back().isto.range.code = "NOPE";
  for (const Case& c : cases) {
    RecordingReceiver rec;
    const db::ConnectionSettings& s = db_->Settings();
    switch (c.reader) {
      // The recording receiver fills both receiver parameters of Start.
      case 'L': TLinDBThread::Start(s, c.request, rec, rec); break;
      case 'B': TBarDBThread::Start(s, c.request, rec, rec); break;
      case 'D': TBarDailyDBThread::Start(s, c.request, rec, rec); break;
      case 'I': TIstoDBThread::Start(s, c.isto, rec, rec); break;
    }
    ASSERT_TRUE(Wait(rec)) << c.name;
    EXPECT_EQ(rec.done, 1) << c.name;
    EXPECT_TRUE(rec.errors.empty()) << c.name << ": " << (rec.errors.empty() ? "" : rec.errors[0]);
    EXPECT_EQ(rec.Times(), Expected(*c.rows, c.timeColumn, c.keep)) << c.name;
    // Pumping for a short while after the end lets a second end show up if one were sent.
    qvtest::Pump(std::chrono::milliseconds(20));
    EXPECT_EQ(rec.done, 1) << c.name << ": one end only";
  }
}

// A range counted back from the newest stored time: the reader asks for that time on its
// own connection before its SELECT; without one that is a market date the range stays.
TEST_F(HistoryReaders, ARangeFromTheNewestStoredTimeIsAskedForByTheReader) {
  // "FAR": bars on every fixture day, one tick at a time no market has.
  std::vector<GenRow> farBars;
  // One FAR bar at noon of every fixture day.
  for (int d : DayOffsets) farBars.push_back({"FAR", {1, 2, 0.5, 1.5, Day0 + d + 0.5, 0}});
  qvtest::InsertRows(db_->Admin(), "barreA", BarColumns, farBars);
  qvtest::InsertRows(db_->Admin(), "REALTIME", TickColumns, {{"FAR", {2, 1e308, 1, 1}}});
  const DateTime newestTick = Day0 + 7 + 551 * Minute;  // the last ES tick
  struct Case {
    const char* name;
    char reader;
    HistoryRequest request;
    NewestAnchor anchor;
    const std::vector<GenRow>* rows;
    int timeColumn;
    std::function<bool(const GenRow&)> keep;
  };
  const Fixture& f = *fixture_;
  // Anchored to the newest tick at day 7 09:11 and stepping back two days, the range starts after
  // day 5, so only day 7's bars remain. The newest daily row is day 7, so three days back gives
  // days 4 and 7. The BarreTT anchor finds no row of the code, and FAR's newest tick is no market
  // date. In both of those cases the request's own range stays.
  const std::vector<Case> cases = {
      {"bars from two days before the newest tick", 'B', Req(HistoryTable::BarreA, "ES", Day0 - 100, Day0 + 30),
       {HistoryTable::Realtime, 2}, &f.bars, 4,
       [&](const GenRow& r) { return r.values[4] >= newestTick - 2; }},
      {"daily bars from three days before the newest day", 'D', Req(HistoryTable::BarreD, "ES", Day0 - 100, Day0 + 30),
       {HistoryTable::BarreD, 3}, &f.daily, 4, [&](const GenRow& r) { return r.values[4] >= Day0 + 4; }},
      {"no stored row of the code: the range stays", 'B', Req(HistoryTable::BarreA, "ES", Day0 + 1, Day0 + 1.9999),
       {HistoryTable::BarreTT, 0}, &f.bars, 4,
       [&](const GenRow& r) { return r.values[4] >= Day0 + 1 && r.values[4] < Day0 + 2; }},
      {"a newest time that is no market date: the range stays", 'B',
       Req(HistoryTable::BarreA, "FAR", Day0 + 3, Day0 + 30), {HistoryTable::Realtime, 1}, &farBars, 4,
       [&](const GenRow& r) { return r.values[4] >= Day0 + 3; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HistoryRequest request = c.request;
    // fromNewest is set on a copy, leaving the const case list unchanged.
    request.fromNewest = c.anchor;
    RecordingReceiver rec;
    if (c.reader == 'B')
      TBarDBThread::Start(db_->Settings(), request, rec, rec);
    else
      TBarDailyDBThread::Start(db_->Settings(), request, rec, rec);
    ASSERT_TRUE(Wait(rec));
    EXPECT_EQ(rec.done, 1);
    EXPECT_TRUE(rec.errors.empty()) << (rec.errors.empty() ? "" : rec.errors[0]);
    EXPECT_EQ(rec.Times(), Expected(*c.rows, c.timeColumn, c.keep));
  }

  // The newest time alone, as one row: what a frame fills its controls from.
  struct NewestCase {
    HistoryTable table;
    std::string code;
    DateTime newest;
  };
  // A newest time that is no market date (FAR) or no stored row (NOPE) still comes as one row,
  // with Time 0.
  const NewestCase newest[] = {{HistoryTable::Isto, "ES", Day0 + 7},
                               {HistoryTable::Realtime, "ES", newestTick},
                               {HistoryTable::Realtime, "FAR", 0},
                               {HistoryTable::BarreD, "NOPE", 0}};
  for (const NewestCase& c : newest) {
    SCOPED_TRACE(c.code);
    RecordingReceiver rec;
    TNewestDBThread::Start(db_->Settings(), c.table, c.code, rec, rec);
    ASSERT_TRUE(Wait(rec));
    EXPECT_EQ(rec.done, 1);
    ASSERT_EQ(rec.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rec.rows[0].Time, c.newest);
  }
}

TEST_F(HistoryReaders, RowsCarryTheColumnsOfTheirTable) {
  // Bands: the tick at 09:02 lies on a band's start, the one at 09:04 on its end; the
  // midnight band catches the histogram and daily rows.
  BlockTradeBands = {542 * Minute, 544 * Minute, 0.0, 1 * Minute};
  RecordingReceiver ticks, bars, daily, isto;
  TLinDBThread::Start(db_->Settings(), Req(HistoryTable::Realtime, "ES", Day0, Day0 + 0.9999), ticks, ticks);
  TBarDBThread::Start(db_->Settings(), Req(HistoryTable::BarreA, "ES", Day0, Day0 + 0.9999), bars, bars);
  // A range whose ends are equal still yields that day's daily row.
  TBarDailyDBThread::Start(db_->Settings(), Req(HistoryTable::BarreD, "ES", Day0, Day0), daily, daily);
  IstoRequest iq;
  iq.range = Req(HistoryTable::Isto, "ES", Day0, Day0);
  iq.chartCode = IST_5IRREGULAR;
  TIstoDBThread::Start(db_->Settings(), iq, isto, isto);
  // All four readers run at once. Each one is waited for in turn.
  for (auto* r : {&ticks, &bars, &daily, &isto}) ASSERT_TRUE(Wait(*r));

  ASSERT_EQ(ticks.rows.size(), 12u);
  const TBlockRT& t2 = ticks.rows[2];
  EXPECT_EQ(t2.Tipo, 2);
  // 5e9 + 0 * 1000 + 2: day 0, tick 2.
  EXPECT_EQ(t2.CumVolume, 5'000'000'002LL);
  // 100 + 0 * 10 + 2 * 0.25.
  EXPECT_DOUBLE_EQ(t2.Last, 100.5);
  EXPECT_EQ(t2.Time, Day0 + 542 * Minute);
  std::vector<int> inBand;
  for (const TBlockRT& r : ticks.rows) inBand.push_back(r.InBand);
  EXPECT_EQ(inBand, (std::vector<int>{0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));

  ASSERT_EQ(bars.rows.size(), 5u);
  // Bar j = 1 of day 0: open 101, high 102, low 100, close 101.5 and VSI 0.1.
  const TBlockRT& b = bars.rows[1];
  EXPECT_EQ(b.CodDB, "ES");
  EXPECT_EQ(b.Open, 101);
  EXPECT_EQ(b.High, 102);
  EXPECT_EQ(b.Low, 100);
  EXPECT_EQ(b.Last, 101.5);  // the stored close
  EXPECT_DOUBLE_EQ(b.VSI, 0.1);
  // The bar at 10:01 lies outside both bands.
  EXPECT_EQ(b.InBand, 0);

  ASSERT_EQ(daily.rows.size(), 1u);
  const TBlockRT& d = daily.rows[0];
  EXPECT_EQ(d.CodDB, "ES");
  EXPECT_EQ(d.Open, 1);
  EXPECT_EQ(d.High, 2);
  EXPECT_EQ(d.Low, 0.5);
  EXPECT_EQ(d.Last, 1.5);
  EXPECT_EQ(d.OpenEx, 3);
  EXPECT_EQ(d.HighEx, 4);
  EXPECT_EQ(d.LowEx, 2.5);
  EXPECT_EQ(d.CloseEx, 3.5);
  EXPECT_EQ(d.CumVolume, 7'000'000'000LL);
  // vWap of the daily row reaches VWap.
  EXPECT_EQ(d.VWap, 1.25);
  EXPECT_EQ(d.InBand, 0);  // inside the midnight band, but daily rows are never in a band

  ASSERT_EQ(isto.rows.size(), 4u);
  EXPECT_EQ(isto.rows[0].Last, 100);
  EXPECT_EQ(isto.rows[0].CumVolume, 10);
  // A histogram row's time is midnight, inside the band that starts at 0.
  EXPECT_EQ(isto.rows[0].InBand, 1);
  EXPECT_EQ(isto.rows[3].Last, -1);
  EXPECT_EQ(isto.rows[3].CumVolume, -1);
  // The marker's OP1 value arrives as OpenEx.
  EXPECT_EQ(isto.rows[3].OpenEx, 100.25);
}

// A trade's stored trading day is the step's wherever the step can put one: up to a week
// before its time's date (a record stamped ahead by a wrong clock is judged in the step's
// day) and up to two dates after it (the day after a trading day that begins the evening
// before); a value beyond, no date at all or none is read as no day, and the row takes its
// time's trading day as a row of an earlier version does.
TEST_F(HistoryReaders, AStoredDayIsTheStepsWhereverTheStepCanPutOne) {
  const DateTime t = Day0 + 40 + 0.5;  // noon of a day no other row has
  // The serial number of the row's own date, as stored in Giorno.
  const std::int64_t date = static_cast<std::int64_t>(Day0) + 40;
  struct Case {
    const char* name;
    std::optional<std::int64_t> stored;
    std::int64_t read;
  };
  const Case cases[] = {
      {"its own date", date, date},
      {"the next date", date + 1, date + 1},
      {"two dates on", date + 2, date + 2},
      {"three dates on", date + 3, 0},
      {"the day before", date - 1, date - 1},
      {"three days before: stamped ahead", date - 3, date - 3},
      {"a week before", date - 7, date - 7},
      {"eight days before", date - 8, 0},
      {"none", std::nullopt, 0},
      {"0", 0, 0},
      {"below 0", -date, 0},
      {"the largest the column holds", 2147483647, 0},
  };
  // Plain SQL, because these rows need the VolPrima, Primo and Giorno columns, and a NULL Giorno,
  // which TickColumns does not cover.
  std::string sql = "INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume, VolPrima, Primo, Giorno) VALUES ";
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    // Row k lies k seconds after noon. to_string writes six decimals, so one second (about
    // 0.0000116 of a day) becomes a step of about 0.000012: 46123.500012 for k = 1. The rows stay
    // distinct and in k order. Volume is 10(k + 1) and VolPrima 10k.
    sql += std::string(k ? "," : "") + "('DAYS', 2, " + std::to_string(t + static_cast<double>(k) / 86400) + ", 100, " +
           std::to_string(10 * (k + 1)) + ", " + std::to_string(10 * k) + ", 0, " +
           (c.stored ? std::to_string(*c.stored) : std::string("NULL")) + ")";
  }
  db_->Execute(sql);
  RecordingReceiver rec;
  TLinDBThread::Start(db_->Settings(), Req(HistoryTable::Realtime, "DAYS", Day0 + 40, Day0 + 41), rec, rec);
  ASSERT_TRUE(Wait(rec));
  ASSERT_EQ(rec.rows.size(), std::size(cases));
  // The rows come back in k order because their times rise, so each one lines up with its case.
  for (std::size_t k = 0; k < std::size(cases); ++k) EXPECT_EQ(rec.rows[k].Day, cases[k].read) << cases[k].name;
}

TEST_F(HistoryReaders, ALongLoadArrivesInBatchesOnTheReceiversThread) {
  RecordingReceiver rec;
  bool onOwnThread = true;
  // Records whether every batch callback runs on the thread the receiver object belongs to.
  rec.onBatch = [&] { onOwnThread = onOwnThread && QThread::currentThread() == rec.thread(); };
  TLinDBThread::Start(db_->Settings(), Req(HistoryTable::Realtime, "BIG", BigDay, BigDay + 1), rec, rec);
  ASSERT_TRUE(Wait(rec));
  EXPECT_EQ(rec.done, 1);
  EXPECT_EQ(rec.rows.size(), static_cast<std::size_t>(BigRows));
  EXPECT_GT(rec.batches, 1);
  // With at most 60 batches for 60000 rows, a batch holds 1000 rows on average or more.
  EXPECT_LE(rec.batches, BigRows / 1000);
  EXPECT_TRUE(onOwnThread);
  // SetUp cleared BlockTradeBands, so no row may be flagged.
  EXPECT_TRUE(std::none_of(rec.rows.begin(), rec.rows.end(), [](const TBlockRT& r) { return r.InBand; }))
      << "no bands, no row in a band";
  EXPECT_TRUE(std::is_sorted(rec.rows.begin(), rec.rows.end(),
                             [](const TBlockRT& a, const TBlockRT& b) { return a.Time < b.Time; }));
}

// Batches that wait together reach the receiver one per turn of the event loop, and the
// end in a turn of its own: a timer of the receiver's thread ticks between any two. The
// receiver holds its first batch until the reader has filled its queue, and its last one
// until the end waits behind it.
TEST_F(HistoryReaders, BatchesThatWaitTogetherArriveOnePerTurnOfTheEventLoop) {
  RecordingReceiver rec;
  ReaderHandle h;
  // Counts the turns of the event loop through the zero-interval timer below.
  int ticks = 0;
  std::vector<int> ticksAtBatch;
  int ticksAtDone = -1;
  bool queueFull = false, endWaiting = false;
  rec.onBatch = [&] {
    ticksAtBatch.push_back(ticks);
    if (ticksAtBatch.size() == 1)
      queueFull = qvtest::WaitWithoutEvents([&] { return h.Waiting() >= ReaderChannel::MaxPendingBatches; });
    if (rec.rows.size() == static_cast<std::size_t>(BigRows))
      endWaiting = qvtest::WaitWithoutEvents([&] { return h.Waiting() >= 1; });
  };
  rec.onDone = [&] { ticksAtDone = ticks; };
  QEventLoop loop;
  QTimer ticker;
  ticker.setInterval(0);
  // Each tick marks one turn. The loop stops on the turn after the receiver has ended.
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    ++ticks;
    if (rec.Ended()) loop.quit();
  });
  // If the readers hang, this quits the loop, and the asserts below then fail instead of the test
  // blocking.
  QTimer::singleShot(qvtest::Budget(std::chrono::seconds(60)), &loop, &QEventLoop::quit);  // a hang
  ticker.start();
  // h is assigned before loop.exec runs, and batches arrive only inside the loop, so onBatch never
  // reads an empty handle.
  h = TLinDBThread::Start(db_->Settings(), Req(HistoryTable::Realtime, "BIG", BigDay, BigDay + 1), rec, rec);
  loop.exec();
  ticker.stop();
  ASSERT_EQ(rec.done, 1);
  ASSERT_EQ(rec.rows.size(), static_cast<std::size_t>(BigRows));
  ASSERT_TRUE(queueFull) << "the reader's queue never filled behind the first batch";
  ASSERT_TRUE(endWaiting) << "the end never waited behind the last batch";
  // More batches than the queue can hold plus one, so some batches really did wait together.
  ASSERT_GT(ticksAtBatch.size(), ReaderChannel::MaxPendingBatches + 1);
  // A strictly rising tick count means each batch came in a turn of its own.
  for (std::size_t k = 1; k < ticksAtBatch.size(); ++k)
    EXPECT_GT(ticksAtBatch[k], ticksAtBatch[k - 1]) << "batches " << k - 1 << " and " << k << " in one turn";
  EXPECT_GT(ticksAtDone, ticksAtBatch.back()) << "the last batch and the end in one turn";
}

TEST_F(HistoryReaders, ACancelledReaderDeliversNothingMoreAndStops) {
  RecordingReceiver rec;
  ReaderHandle h;
  // The first batch cancels the reader from inside the callback.
  rec.onBatch = [&] { h.Cancel(); };
  h = TLinDBThread::Start(db_->Settings(), Req(HistoryTable::Realtime, "BIG", BigDay, BigDay + 1), rec, rec);
  ASSERT_TRUE(qvtest::WaitUntil([&] { return rec.batches > 0; }));
  // The handle turns inactive at once, before the thread has ended.
  EXPECT_FALSE(h.Active());
  EXPECT_TRUE(qvtest::WaitUntil([] { return ReaderThreads::Instance().Running() == 0; }, std::chrono::seconds(5)));
  // Gives any batch or end already queued a chance to arrive, which would break the counts below.
  qvtest::Pump(std::chrono::milliseconds(200));
  EXPECT_EQ(rec.batches, 1);
  // Exactly the one batch that was in hand when the reader was cancelled.
  EXPECT_EQ(rec.rows.size(), TDBReaderThread::BatchRows);
  EXPECT_EQ(rec.done, 0);
  EXPECT_TRUE(rec.errors.empty());
}

TEST_F(HistoryReaders, AReceiverDestroyedMidwayGetsNothingMore) {
  auto rec = std::make_unique<RecordingReceiver>();
  int batchesSeen = 0;
  rec->onBatch = [&] { ++batchesSeen; };
  ReaderHandle h =
      TLinDBThread::Start(db_->Settings(), Req(HistoryTable::Realtime, "BIG", BigDay, BigDay + 1), *rec, *rec);
  ASSERT_TRUE(qvtest::WaitUntil([&] { return batchesSeen > 0; }));
  const int seenBefore = batchesSeen;
  rec.reset();  // a use after this shows up under the sanitizers
  // Destroying the receiver alone makes the handle inactive. Cancel is never called.
  EXPECT_FALSE(h.Active());
  EXPECT_TRUE(qvtest::WaitUntil([] { return ReaderThreads::Instance().Running() == 0; }, std::chrono::seconds(5)));
  qvtest::Pump(std::chrono::milliseconds(100));
  EXPECT_EQ(batchesSeen, seenBefore);
}

// A chart loads its stored histogram, then today's trades: the second reader starts from
// inside the first one's SendDataDone.
class TwoPhaseReceiver : public RecordingReceiver {
 public:
  // Must be set before the first load ends, since SendDataDone dereferences it.
  const db::ConnectionSettings* settings = nullptr;
  RecordingReceiver ticks;
  void SendDataDone() override {
    // The base class records the end before the second load starts on the same thread.
    RecordingReceiver::SendDataDone();
    TLinDBThread::Start(*settings,
                        HistoryRequest{HistoryTable::Realtime, "ES", Day0 + 7, Day0 + 8, HistoryFilter::TradesOnly},
                        ticks, ticks);
  }
};

TEST_F(HistoryReaders, AReceiverMayStartItsNextLoadFromSendDataDone) {
  TwoPhaseReceiver rec;
  rec.settings = &db_->Settings();
  IstoRequest iq;
  iq.range = Req(HistoryTable::Isto, "ES", Day0, Day0 + 6);
  iq.chartCode = IST_5;
  // Days 0 to 4 lie in the range. With today taken from ticks, IST_5 keeps four days, so days 1 to
  // 4.
  iq.refDate = Day0 + 6;
  iq.todayFromTicks = true;
  TIstoDBThread::Start(db_->Settings(), iq, rec, rec);
  // The second load starts only after the first has ended, so waiting on it covers both.
  ASSERT_TRUE(Wait(rec.ticks));
  EXPECT_EQ(rec.done, 1);
  EXPECT_EQ(rec.rows.size(), 16u);  // four stored days of four rows
  EXPECT_EQ(rec.ticks.done, 1);
  EXPECT_EQ(rec.ticks.rows.size(), 4u);  // the trades of the last day
}

TEST_F(HistoryReaders, AnSqlErrorIsShownAndReportedWithTheSameText) {
  qvtest::StatusRecorder status;
  // Dropping the table makes the BarreTT read fail, and the error must name the table.
  db_->Execute("DROP TABLE IF EXISTS barrett");
  RecordingReceiver rec;
  TBarDBThread::Start(db_->Settings(), Req(HistoryTable::BarreTT, "ES", Day0, Day0 + 8), rec, rec);
  ASSERT_TRUE(Wait(rec));
  EXPECT_EQ(rec.done, 0);
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_NE(rec.errors[0].find("barrett"), std::string::npos) << rec.errors[0];
  ASSERT_EQ(status.status.size(), 1u);
  // The status message is the pair (0, text), with the text the receiver got.
  EXPECT_EQ(status.status[0], std::make_pair(0, rec.errors[0]));
}

// A second connection on the test database, and the id of the reader's connection.
struct ServerSide {
  // A separate connection to the same database. The name restricts the PROCESSLIST searches to
  // statements run on it.
  explicit ServerSide(const qvtest::TestDatabase& db) : name(db.Name()) { c.Open(db.Settings()); }
  // Polls until a statement on this database whose text starts with statementStart shows up on
  // another connection. When several match, the last row's id wins. Returns -1 if none is found
  // before WaitUntil gives up.
  std::int64_t ReaderConnection(const char* statementStart) {
    std::int64_t id = -1;
    qvtest::WaitUntil([&] {
      db::Statement st = c.Prepare(
          "SELECT ID FROM information_schema.PROCESSLIST WHERE DB = ? AND INFO LIKE ? AND ID <> CONNECTION_ID()");
      st.BindText(0, name).BindText(1, std::string(statementStart) + "%");
      db::Result r = st.Query();
      while (r.Next()) id = r.AsInt("ID");
      return id >= 0;
    });
    return id;
  }
  // Drops the reader's link from the server side.
  void Kill(std::int64_t id) { c.Execute("KILL CONNECTION " + std::to_string(id)); }
  // Waits until at least n statements that start so run on the server at once.
  bool RunTogether(const char* statementStart, int n) {
    return qvtest::WaitUntil([&] {
      db::Statement st = c.Prepare(
          "SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE DB = ? AND INFO LIKE ? "
          "AND ID <> CONNECTION_ID()");
      st.BindText(0, name).BindText(1, std::string(statementStart) + "%");
      db::Result r = st.Query();
      return r.Next() && r.AsInt("n") >= n;
    });
  }
  std::string name;
  db::Connection c;
};

// Readers run side by side: while the two of the tick table wait together for its lock,
// the other two deliver all they read; then the two go on.
TEST_F(HistoryReaders, ReadersRunSideBySide) {
  db::Connection locker;
  locker.Open(db_->Settings());
  // A write lock on REALTIME blocks the two tick readers. The bar and histogram tables stay free.
  locker.Execute("LOCK TABLES REALTIME WRITE");
  RecordingReceiver big, bars, isto, quote;
  TLinDBThread::Start(db_->Settings(), Req(HistoryTable::Realtime, "BIG", BigDay, BigDay + 1), big, big);
  TBarDBThread::Start(db_->Settings(), Req(HistoryTable::BarreA, "ES", Day0, Day0 + 8), bars, bars);
  IstoRequest iq;
  iq.range = Req(HistoryTable::Isto, "ES", Day0, Day0 + 8);
  iq.chartCode = IST_10;
  TIstoDBThread::Start(db_->Settings(), iq, isto, isto);
  TLinDBThread::Start(db_->Settings(), Req(HistoryTable::Realtime, "A'B", Day0, Day0 + 1), quote, quote);
  ServerSide server(*db_);
  // Both tick SELECTs are seen waiting at once, which shows each reader runs on its own
  // connection.
  EXPECT_TRUE(server.RunTogether("SELECT Tipo, Volume, Data, Prezzo", 2));
  for (auto* r : {&bars, &isto}) {
    ASSERT_TRUE(Wait(*r));
    EXPECT_EQ(r->done, 1);
  }
  EXPECT_FALSE(big.Ended());
  EXPECT_FALSE(quote.Ended());
  // While the lock is held, the BIG reader has delivered nothing and has not ended.
  EXPECT_TRUE(big.rows.empty());
  locker.Execute("UNLOCK TABLES");
  for (auto* r : {&big, &quote}) {
    ASSERT_TRUE(Wait(*r));
    EXPECT_EQ(r->done, 1);
  }
  EXPECT_EQ(big.rows.size(), static_cast<std::size_t>(BigRows));
  EXPECT_EQ(bars.rows.size(), fixture_->bars.size());
  EXPECT_EQ(isto.rows.size(), fixture_->isto.size());
  // The three ticks of the quoted code.
  EXPECT_EQ(quote.rows.size(), 3u);
}

TEST_F(HistoryReaders, HistogramTimeOutIsReportedWithoutStatus) {
  qvtest::StatusRecorder status;
  db::Connection locker;
  locker.Open(db_->Settings());
  // With ISTO locked, the histogram SELECT waits longer than the one-second readTimeout set below.
  locker.Execute("LOCK TABLES ISTO WRITE");
  RecordingReceiver rec;
  IstoRequest iq;
  iq.range = Req(HistoryTable::Isto, "ES", Day0, Day0 + 8);
  iq.chartCode = IST_5;
  iq.readTimeout = std::chrono::seconds(1);
  TIstoDBThread::Start(db_->Settings(), iq, rec, rec);
  EXPECT_TRUE(Wait(rec));
  // The lock is released only after the reader has given up.
  locker.Execute("UNLOCK TABLES");
  EXPECT_EQ(rec.errors, std::vector<std::string>{"Timeout lettura tabella istogrammi"});
  EXPECT_EQ(rec.done, 0);
  EXPECT_TRUE(rec.rows.empty());
  // A time-out goes to the receiver as an error but, unlike an SQL error, posts no status message.
  EXPECT_TRUE(status.status.empty());
}

TEST_F(HistoryReaders, CancellingAReaderThatWaitsOnTheServerStopsItAtOnce) {
  db::Connection locker;
  locker.Open(db_->Settings());
  locker.Execute("LOCK TABLES ISTO WRITE");
  RecordingReceiver rec;
  IstoRequest iq;
  iq.range = Req(HistoryTable::Isto, "ES", Day0, Day0 + 8);
  ReaderHandle h = TIstoDBThread::Start(db_->Settings(), iq, rec, rec);
  ServerSide server(*db_);
  // The reader's SELECT is on the server, waiting for the lock.
  ASSERT_GE(server.ReaderConnection("SELECT Prezzo"), 0);
  const auto start = std::chrono::steady_clock::now();
  h.Cancel();
  EXPECT_TRUE(qvtest::WaitUntil([] { return ReaderThreads::Instance().Running() == 0; }, std::chrono::seconds(5)));
  // The thread ends within the budget although the lock is still held, so cancelling does not wait
  // for the statement.
  EXPECT_LT(std::chrono::steady_clock::now() - start, qvtest::Budget(std::chrono::seconds(3)));
  locker.Execute("UNLOCK TABLES");
  qvtest::Pump(std::chrono::milliseconds(50));
  // Nothing reaches the receiver even after the lock is released.
  EXPECT_FALSE(rec.Ended());
  EXPECT_TRUE(rec.rows.empty());
}

TEST_F(HistoryReaders, AConnectionLostBeforeTheFirstRowIsOpenedAgainOnce) {
  db::Connection locker;
  locker.Open(db_->Settings());
  locker.Execute("LOCK TABLES ISTO WRITE");
  RecordingReceiver rec;
  IstoRequest iq;
  iq.range = Req(HistoryTable::Isto, "ES", Day0, Day0 + 8);
  iq.chartCode = IST_5IRREGULAR;
  TIstoDBThread::Start(db_->Settings(), iq, rec, rec);
  ServerSide server(*db_);
  const std::int64_t id = server.ReaderConnection("SELECT Prezzo");
  ASSERT_GE(id, 0);
  // The link is killed while the SELECT waits for the lock, before any row has been sent. The
  // unlock then lets the reopened query run.
  server.Kill(id);
  locker.Execute("UNLOCK TABLES");
  ASSERT_TRUE(Wait(rec));
  // No error reaches the receiver, one end does, and every histogram row arrives exactly once.
  EXPECT_TRUE(rec.errors.empty()) << rec.errors[0];
  EXPECT_EQ(rec.done, 1);
  EXPECT_EQ(rec.rows.size(), fixture_->isto.size());  // every row, once
}

TEST_F(HistoryReaders, AConnectionLostAfterRowsWereDeliveredEndsWithAnError) {
  // A database of its own where REALTIME is a view that stalls in the middle of the
  // result, so that the link can be cut while the reader streams.
  qvtest::TestDatabase stall;
  // A database of its own, so the view replaces REALTIME without affecting the shared suite
  // database.
  stall.Execute("RENAME TABLE REALTIME TO rt_base");
  // SLEEP returns 0, so Prezzo keeps its value. Only the row with Id 20000 stalls the result, for
  // ten seconds.
  stall.Execute(
      "CREATE VIEW REALTIME AS SELECT Id, CodIB, Tipo, Data, Prezzo + SLEEP(IF(Id = 20000, 10, 0)) AS Prezzo, Volume "
      "FROM rt_base");
  std::vector<GenRow> rows;
  for (int k = 0; k < 30000; ++k) rows.push_back({"BIG", {2, BigDay + k / 864000.0, 1.0, double(k)}});
  qvtest::InsertRows(stall.Admin(), "rt_base", TickColumns, rows);

  ServerSide server(stall);
  RecordingReceiver rec;
  bool killed = false;
  rec.onBatch = [&] {
    if (killed) return;
    killed = true;
    // The reader's connection is killed on the first batch only.
    server.Kill(server.ReaderConnection("SELECT Tipo"));
  };
  TLinDBThread::Start(stall.Settings(), Req(HistoryTable::Realtime, "BIG", BigDay, BigDay + 1), rec, rec);
  ASSERT_TRUE(Wait(rec));
  EXPECT_TRUE(killed);
  EXPECT_EQ(rec.done, 0);
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_FALSE(rec.errors[0].empty());
  ASSERT_GT(rec.rows.size(), 0u);
  // The stall at Id 20000 keeps the reader from delivering that row before the link is cut.
  EXPECT_LT(rec.rows.size(), 20000u);
  // CumVolume equal to the row's index shows the rows came once each, in order, from the start.
  for (std::size_t k = 0; k < rec.rows.size(); ++k) ASSERT_EQ(rec.rows[k].CumVolume, std::int64_t(k));  // no row twice
}

}  // namespace
}  // namespace qv
