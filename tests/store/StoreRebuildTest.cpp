// Rebuilds of derived tables from stored rows: a day's ISTO rows, bars and daily bar from
// its trades, daily bars from ISTO rows; replaced in one transaction, never doubled, and
// left as they were when the connection dies in the middle.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "GStyle.h"
#include "StoreOpsTestKit.h"
#include "TCalcClass.h"
#include "TDailyClass.h"
#include "TradingDay.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "tradestep/TradeStepMemory.h"
#include "engine/EngineTestKit.h"
#include "dispatch/TDispatchData.h"
#include "engine/PrintFeeds.h"
#include "engine/PrintIntakes.h"
#include "sources/TradeIntake.h"
#include "store/FakeReplayTimer.h"
#include "store/TRecorder.h"
#include "store/TReplay.h"
#include "support/EventLoop.h"
#include "support/TradeStepRestart.h"

namespace qv {
namespace {

using test::At;
using test::BarRow;
using qvtest::Table;
using qvtest::Tick;

constexpr DateTime D = 46083;  // 2026-03-02

TRecSymbol Symbol() { return qvtest::TestSymbol(); }

// Day D, worked by hand below; bands 11:59-12:01, BlockTrade 50.
const std::vector<Tick> FixtureDay = {
    {D, 4500.00, 1000},                     // midnight belongs to D; first trade: volume 1
    {At(D, 9, 0), 4500.25, 1003},           // OP1 marker
    {At(D, 9, 10), 4500.00, 1005},          //
    {At(D, 9, 15), 4500.50, 0, 1},          // a quote
    {At(D, 9, 20), 4500.50, 1100},          // jump of 95 outside a band: no trade
    {At(D, 9, 30), 4500.50, 1104},          // measured from 1100
    {At(D, 10, 0), 4500.25, 1090},          // a fall: nothing, new reference
    {At(D, 10, 5), 4500.25, 1095},          //
    {At(D, 12, 0), 4499.75, 1195},          // jump of 100 inside a band: a trade
    {At(D, 12, 30), 4500.0000000005, 1197},  // within 1e-9 of 4500: that level
    {At(D, 13, 0), 4500.000000002, 1199},   // 2e-9 away: a level of its own
    {At(D, 15, 30), 4501.00006, 1200},      // OP2 marker, rounded to 4501.0001
    {At(D, 17, 30), 4502.00, 1210},         // CL1 marker
    {At(D, 17, 30), 4502.25, 1211},         // same time, recorded later; CL2 at the end
};
const std::vector<Tick> OtherDays = {
    {At(D - 1, 16, 0), 4490, 900},
    {D + 1, 9999, 5000},  // midnight of the next day is not D's
    {At(D + 2, 10, 0), 4510, 0, 0},
    {At(D + 2, 10, 1), 4511, 0, 1},  // D + 2: quotes only
    {At(D + 3, 9, 10), 4510, 2000},
    {At(D + 3, 10, 0), 4511, 2003},
    {At(D + 3, 11, 0), 4509.5, 2010},  // D + 3: all inside session 1
};

Table Marker(DateTime day, int column, double price) {
  std::vector<double> row{-1, day, -1, 0, 0, 0, 0};
  row[3 + column] = price;
  return {row};
}

Table Concat(std::initializer_list<Table> parts) {
  Table out;
  for (const Table& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class RebuildTest : public qvtest::StoreOpsTest {
 protected:
  void SetUp() override {
    StoreOpsTest::SetUp();
    if (!db_) return;
    InsertTicks("ES", FixtureDay);
    InsertTicks("ES", OtherDays);
    InsertTicks("NQ", {{At(D, 10, 0), 18000, 10}});
  }
  bool Rebuild(DateTime day, bool isto, bool a, bool b, bool tt, bool daily, bool& empty) {
    return store_->Methods.InsertIstoMySQL(Symbol(), isto, day, a, b, tt, daily, empty);
  }
  bool RebuildAll(DateTime day) {
    bool empty = true;
    const bool ok = Rebuild(day, true, true, true, true, true, empty);
    EXPECT_FALSE(empty);
    return ok;
  }
  Table Isto(DateTime day) {
    return Rows("SELECT Prezzo, Data, Volume, OP1, OP2, CL1, CL2 FROM ISTO WHERE CodIB = 'ES' AND Data >= " +
                std::to_string(day) + " AND Data < " + std::to_string(day + 1) + " ORDER BY Id");
  }
  // Every derived row of every table, without the ids.
  std::vector<Table> Everything() {
    return {Rows("SELECT CodIB = 'ES', Prezzo, Data, Volume, OP1, OP2, CL1, CL2 FROM ISTO ORDER BY Id"),
            Rows("SELECT CodIB = 'ES', OP, HI, LO, CL, Data, VSI FROM barreA ORDER BY Id"),
            Rows("SELECT CodIB = 'ES', OP, HI, LO, CL, Data, VSI FROM barreB ORDER BY Id"),
            Rows("SELECT CodIB = 'ES', OP, HI, LO, CL, Data, VSI FROM barrett ORDER BY Id"),
            Rows("SELECT CodIB = 'ES', OP, HI, LO, CL, Data, Volume, OP2, HI2, LO2, CL2, Volume2, vWap, vWap2 FROM "
                 "barreD ORDER BY Id")};
  }
};

// The day's trades as a fresh engine or builder takes them.
std::vector<TBlockRT> Trades(DateTime day) {
  std::vector<TBlockRT> out;
  for (const Tick& t : FixtureDay)
    if (t.Tipo == 2 && t.Data >= day && t.Data < day + 1)
      out.push_back(test::Trade(t.Data, t.Prezzo, t.Volume, InBlockTradeBand(t.Data) ? 1 : 0));
  return out;
}

// The bars a fresh engine builds from the fixture day after the seed, as table rows.
Table ExpectedBars(std::uint8_t chart, const std::optional<TBlockRT>& seed) {
  TCalcClass e(chart);
  e.SetSymbolParameters(Symbol());
  if (seed) e.AddBarRow(*seed);
  const std::int32_t first = e.BarCount;
  for (const TBlockRT& t : Trades(D)) e.AddBarTick(t);
  Table out;
  for (std::int32_t i = first; i < e.BarCount; ++i)
    out.push_back({e.BarOpen[i], e.BarHigh[i], e.BarLow[i], e.BarClose[i], e.BarTime[i], e.BarVSI[i]});
  return out;
}

TEST_F(RebuildTest, IstoLevelsAndMarkersOfADayAsWorkedByHand) {
  const Table fixture = Concat({Marker(D, 0, 4500.25), Marker(D, 1, 4501.0001), Marker(D, 2, 4502), Marker(D, 3, 4502.25),
                                {{4500, D, 5, 0, 0, 0, 0},
                                 {4500.25, D, 8, 0, 0, 0, 0},
                                 {4500.5, D, 4, 0, 0, 0, 0},
                                 {4499.75, D, 100, 0, 0, 0, 0},
                                 {4500.000000002, D, 2, 0, 0, 0, 0},
                                 {4501.00006, D, 1, 0, 0, 0, 0},
                                 {4502, D, 10, 0, 0, 0, 0},
                                 {4502.25, D, 1, 0, 0, 0, 0}}});
  const Table session1Only =
      Concat({Marker(D + 3, 0, 4510), Marker(D + 3, 2, 4509.5), Marker(D + 3, 3, 4509.5),
              {{4510, D + 3, 1, 0, 0, 0, 0}, {4511, D + 3, 3, 0, 0, 0, 0}, {4509.5, D + 3, 7, 0, 0, 0, 0}}});
  struct Case {
    const char* name;
    DateTime day;
    bool result, empty;
    Table isto;
  } cases[] = {
      {"fixture day", D + 0.7, true, false, fixture},  // any time of the day means the day
      {"all trades inside session 1", D + 3, true, false, session1Only},
      {"quotes only", D + 2, true, false, {}},
      {"no rows", D + 5, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool empty = !c.empty;
    EXPECT_EQ(Rebuild(c.day, true, false, false, false, false, empty), c.result);
    EXPECT_EQ(empty, c.empty);
    const Table got = Isto(std::floor(c.day));
    ASSERT_EQ(got.size(), c.isto.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      for (std::size_t k = 0; k < got[i].size(); ++k) EXPECT_NEAR(got[i][k], c.isto[i][k], 1e-9) << i << "," << k;
  }
  EXPECT_TRUE(Rows("SELECT * FROM barreA").empty());
  EXPECT_TRUE(Rows("SELECT * FROM barreD").empty());
  EXPECT_TRUE(Rows("SELECT * FROM ISTO WHERE CodIB <> 'ES'").empty());
}

TEST_F(RebuildTest, BarsAndDailyRowEqualFreshBuildersAndReplaceTheDaysOldRows) {
  // barreA: the newest bar before the day seeds; barrett: of two bars at the same time the
  // later recorded one; barreB: none, so the day's first bar is written too.
  const TBlockRT seedA = BarRow(At(D - 1, 21, 0), 4490, 4491, 4489, 4490.5, 7);
  const TBlockRT seedTT = BarRow(At(D - 1, 21, 0), 4480, 4482, 4479, 4481, -4);
  qvtest::InsertRows(db_->Admin(), "barreA", {"OP", "HI", "LO", "CL", "Data", "VSI"},
                     {{"ES", {1, 1, 1, 1, At(D - 2, 10, 0), 3}},
                      {"ES", {4490, 4491, 4489, 4490.5, seedA.Time, 7}},
                      {"ES", {9, 9, 9, 9, At(D, 10, 0), 99}},  // an old bar of the day: replaced
                      {"ES", {8, 8, 8, 8, D + 1, 98}},         // the next day's: kept
                      {"NQ", {7, 7, 7, 7, At(D, 10, 0), 97}}});
  qvtest::InsertRows(db_->Admin(), "barrett", {"OP", "HI", "LO", "CL", "Data", "VSI"},
                     {{"ES", {1, 2, 0.5, 1.5, seedTT.Time, 11}}, {"ES", {4480, 4482, 4479, 4481, seedTT.Time, -4}}});
  qvtest::InsertRows(db_->Admin(), "barreB", {"OP", "HI", "LO", "CL", "Data", "VSI"},
                     {{"ES", {6, 6, 6, 6, At(D, 11, 0), 5}}, {"ES", {5, 5, 5, 5, At(D + 1, 11, 0), 5}}});
  qvtest::InsertRows(db_->Admin(), "barreD", {"OP", "HI", "LO", "CL", "Data", "Volume"},
                     {{"ES", {1, 1, 1, 1, D, 1}}, {"ES", {2, 2, 2, 2, D - 1, 2}}});
  qvtest::InsertRows(db_->Admin(), "ISTO", {"Prezzo", "Data", "Volume"},
                     {{"ES", {1, D, 1}}, {"ES", {2, D + 1, 2}}});

  ASSERT_TRUE(RebuildAll(D));
  const std::string day = " AND Data >= " + std::to_string(D) + " AND Data < " + std::to_string(D + 1);
  const std::string bars = "SELECT OP, HI, LO, CL, Data, VSI FROM ";
  EXPECT_EQ(Rows(bars + "barreA WHERE CodIB = 'ES'" + day + " ORDER BY Id"), ExpectedBars(CVBARS_A, seedA));
  EXPECT_EQ(Rows(bars + "barrett WHERE CodIB = 'ES'" + day + " ORDER BY Id"), ExpectedBars(CVBARS_TT, seedTT));
  const Table b = Rows(bars + "barreB WHERE CodIB = 'ES'" + day + " ORDER BY Id");
  EXPECT_EQ(b, ExpectedBars(CVBARS_B, std::nullopt));
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(b[0][0], 4500);  // bar 0, opened by the midnight trade
  EXPECT_GT(Rows(bars + "barrett WHERE CodIB = 'ES'" + day).size(), 10u);

  TDailyClass daily(Symbol());
  for (const TBlockRT& t : Trades(D)) daily.AddTick(t);
  ASSERT_EQ(daily.DayCount, 1);
  const auto close = [&](double c) { return c == 0 ? daily.DayLastPrice[0] : c; };
  const Table expectedDaily = {{daily.Open1[0], daily.High1[0], daily.Low1[0], close(daily.Close1[0]), D,
                                static_cast<double>(daily.Volume1[0]), daily.Open2[0], daily.High2[0], daily.Low2[0],
                                close(daily.Close2[0]), static_cast<double>(daily.Volume2[0]), daily.VWAP1[0],
                                daily.VWAP2[0]}};
  EXPECT_EQ(Rows("SELECT OP, HI, LO, CL, Data, Volume, OP2, HI2, LO2, CL2, Volume2, vWap, vWap2 FROM barreD WHERE "
                 "CodIB = 'ES'" + day),
            expectedDaily);
  EXPECT_EQ(expectedDaily[0][3], 4502);      // session 1 closed at 17:30
  EXPECT_EQ(expectedDaily[0][9], 4502.25);   // session 2 never closed: the day's last price

  // Rows of other days and symbols are untouched.
  EXPECT_EQ(Rows("SELECT Data FROM barreA WHERE NOT (CodIB = 'ES'" + day + ") ORDER BY Id"),
            (Table{{At(D - 2, 10, 0)}, {seedA.Time}, {D + 1}, {At(D, 10, 0)}}));
  EXPECT_EQ(Rows("SELECT Data FROM barreB WHERE NOT (CodIB = 'ES'" + day + ")"), (Table{{At(D + 1, 11, 0)}}));
  EXPECT_EQ(Rows("SELECT Data FROM barreD WHERE NOT (CodIB = 'ES'" + day + ")"), (Table{{D - 1}}));
  EXPECT_EQ(Rows("SELECT Data FROM ISTO WHERE NOT (CodIB = 'ES'" + day + ")"), (Table{{D + 1}}));
  EXPECT_EQ(Isto(D).size(), 12u);

  const std::vector<std::pair<int, std::string>> done = {{1, "Inserimento Istogrammi completato"},
                                                         {1, "Inserimento Barre A completato"},
                                                         {1, "Inserimento Barre B completato"},
                                                         {1, "Inserimento Barre TT completato"},
                                                         {1, "Inserimento Barre Daily completato"}};
  EXPECT_EQ(report_->log, done);
  EXPECT_TRUE(report_->status.empty());

  // A second run gives the same rows, not twice as many.
  const std::vector<Table> first = Everything();
  ASSERT_TRUE(RebuildAll(D));
  EXPECT_EQ(Everything(), first);
}

TEST_F(RebuildTest, AKilledConnectionLeavesTheOldRowsAndTheNextRunSucceeds) {
  qvtest::InsertRows(db_->Admin(), "barreA", {"OP", "HI", "LO", "CL", "Data", "VSI"},
                     {{"ES", {4490, 4491, 4489, 4490.5, At(D - 1, 21, 0), 7}}});
  ASSERT_TRUE(RebuildAll(D));
  const std::vector<Table> built = Everything();
  std::uint64_t total = 0;
  store_->RebuildWriteHook = [&](db::Connection&, std::uint64_t n) { total = n; };
  ASSERT_TRUE(RebuildAll(D));
  ASSERT_GT(total, 40u);

  // Old rows that are not what the rebuild writes, so that a partial write would show.
  db_->Execute("UPDATE ISTO SET Volume = Volume + 1000 WHERE Volume > 0");
  db_->Execute("UPDATE barreA SET VSI = VSI + 1000 WHERE Data >= " + std::to_string(D));  // not the seed
  db_->Execute("UPDATE barreB SET VSI = VSI + 1000");
  db_->Execute("UPDATE barrett SET VSI = VSI + 1000");
  db_->Execute("UPDATE barreD SET Volume = Volume + 1000");
  const std::vector<Table> old = Everything();

  db::Connection killer;
  killer.Open(db_->Settings());
  for (std::uint64_t after : {std::uint64_t{1}, total / 2, total}) {
    SCOPED_TRACE("killed after " + std::to_string(after) + " of " + std::to_string(total) + " rows");
    report_->log.clear();
    report_->status.clear();
    bool killed = false;
    store_->RebuildWriteHook = [&](db::Connection& c, std::uint64_t n) {
      if (killed || n < after) return;
      db::Statement id = c.Prepare("SELECT CONNECTION_ID()");
      db::Result r = id.Query();
      ASSERT_TRUE(r.Next());
      const std::int64_t connectionId = r.Int(0);
      while (r.Next()) {
      }
      killer.Execute("KILL CONNECTION " + std::to_string(connectionId));
      killed = true;
    };
    bool empty = true;
    EXPECT_FALSE(Rebuild(D, true, true, true, true, true, empty));
    EXPECT_TRUE(killed);
    EXPECT_FALSE(empty);
    EXPECT_EQ(Everything(), old);
    EXPECT_EQ(report_->status.size(), 1u);
    for (const auto& line : report_->log) EXPECT_EQ(line.first, 0) << line.second;  // nothing "completato"
  }
  store_->RebuildWriteHook = nullptr;
  ASSERT_TRUE(RebuildAll(D));
  EXPECT_EQ(Everything(), built);
}

TEST_F(RebuildTest, DailyBarsFromIstoRows) {
  bool empty = false;
  // No ISTO rows in the range: nothing written.
  EXPECT_FALSE(store_->Methods.InsertDailyFromIsto(Symbol(), empty, D, D + 10));
  EXPECT_TRUE(empty);
  EXPECT_TRUE(Rows("SELECT * FROM barreD").empty());

  bool dayEmpty = true;
  ASSERT_TRUE(Rebuild(D, true, false, false, false, false, dayEmpty));
  ASSERT_TRUE(Rebuild(D + 3, true, false, false, false, false, dayEmpty));
  qvtest::InsertRows(db_->Admin(), "barreD", {"OP", "HI", "LO", "CL", "Data", "Volume"},
                     {{"ES", {1, 1, 1, 1, D, 1}}, {"ES", {2, 2, 2, 2, D + 1, 2}}});

  // The builder fed the same rows, markers of a day before its levels.
  TDailyClass daily(Symbol());
  for (const std::vector<double>& r :
       Rows("SELECT Prezzo, Data, Volume, OP1, OP2, CL1, CL2 FROM ISTO WHERE CodIB = 'ES' ORDER BY Data, Volume, Id")) {
    TBlockRT row;
    row.Last = r[0];
    row.Time = r[1];
    row.CumVolume = static_cast<Volume>(r[2]);
    row.OpenEx = r[3];
    row.OpenEx2 = r[4];
    row.CloseEx = r[5];
    row.CloseEx2 = r[6];
    daily.AddIstoRow(row);
  }
  ASSERT_EQ(daily.DayCount, 2);
  Table expected = {{2, 2, 2, 2, D + 1, 2}};  // a day without ISTO rows keeps its row
  for (std::size_t i = 0; i < 2; ++i)
    expected.push_back({daily.Open1[i], daily.High1[i], daily.Low1[i], daily.Close1[i], daily.Dates[i],
                        static_cast<double>(daily.Volume1[i])});
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(store_->Methods.InsertDailyFromIsto(Symbol(), empty, D, D + 3));
    EXPECT_FALSE(empty);
    EXPECT_EQ(Rows("SELECT OP, HI, LO, CL, Data, Volume FROM barreD ORDER BY Id"), expected);
  }
  EXPECT_EQ(expected[1][3], 4502);  // CL1 marker
  EXPECT_EQ(expected[1][5], 131);   // the day's level volumes
}

// A print the feed corrected, stored as the recorder stores what it was dispatched: the
// rebuild of the day's profile, bars and daily bar leaves it out, and a trade after the fall
// back counts from the level before it, so that every row equals the rebuild of the same
// day without the print, and the figures worked out from that feed. A refused jump the feed
// goes on from stays refused. Inside the block-trade band (12:00) and outside it (10:00),
// where the print is a block jump.
TEST_F(RebuildTest, APrintTheFeedCorrectedLeavesNoTraceInTheRebuiltRows) {
  const DateTime day = D + 7;
  auto symbol = [](const char* code) {
    TRecSymbol s = test::PrintInstrument();
    s.CodDB = code;
    return s;
  };
  auto store = [&](const char* code, const test::PrintFeed& feed, int hour) {
    const std::vector<DateTime> times = test::PrintTimes(feed, At(day, hour, 0));
    std::vector<Tick> ticks;
    for (std::size_t i = 0; i < feed.size(); ++i) ticks.push_back({times[i], feed[i].Price, feed[i].Cum});
    InsertTicks(code, ticks);
    bool empty = true;
    EXPECT_TRUE(store_->Methods.InsertIstoMySQL(symbol(code), true, day, true, true, true, true, empty));
  };
  auto rows = [&](const char* code) {
    const std::string of = " WHERE CodIB = '" + std::string(code) + "'";
    const std::string bars = "SELECT OP, HI, LO, CL, Data, VSI FROM ";
    return std::vector<Table>{
        Rows("SELECT Prezzo, Volume FROM ISTO" + of + " AND Volume >= 0 ORDER BY Prezzo"),
        Rows(bars + "barreA" + of + " ORDER BY Id"), Rows(bars + "barreB" + of + " ORDER BY Id"),
        Rows(bars + "barrett" + of + " ORDER BY Id"),
        Rows("SELECT OP, HI, LO, CL, Volume, OP2, HI2, LO2, CL2, Volume2, vWap, vWap2 FROM barreD" + of)};
  };
  for (const int hour : {12, 10}) {
    SCOPED_TRACE(hour == 12 ? "inside the band" : "outside the band");
    for (const test::PrintCase& c : test::PrintCases()) {
      SCOPED_TRACE(c.Name);
      db_->Execute("DELETE FROM REALTIME WHERE CodIB IN ('PRT', 'FRE')");
      store("PRT", c.WithPrint, hour);
      store("FRE", c.Without, hour);
      const std::vector<Table> without = rows("FRE");
      EXPECT_EQ(rows("PRT"), without);
      // The day's first trade one contract, every later one its rise, each at its own price.
      Table levels;
      for (std::size_t i = 0; i < c.Without.size(); ++i)
        levels.push_back({c.Without[i].Price,
                          static_cast<double>(i == 0 ? 1 : c.Without[i].Cum - c.Without[i - 1].Cum)});
      std::sort(levels.begin(), levels.end());
      EXPECT_EQ(without[0], levels);
      const Volume first = c.Without.front().Cum, last = c.Without.back().Cum;
      for (const auto& [table, size] : {std::pair{1, Volume{100}}, {2, Volume{1000}}, {3, Volume{10}}}) {
        const Volume counted = last - first / size * size;
        EXPECT_EQ(without[table].size(), static_cast<std::size_t>(std::max<Volume>(1, (counted + size - 1) / size)))
            << "bars of " << size;
      }
      ASSERT_EQ(without[4].size(), 1u);
      EXPECT_EQ(without[4][0][4], static_cast<double>(1 + last - first));
      EXPECT_EQ(without[4][0][9], static_cast<double>(1 + last - first));
    }
  }
}

// A print as a session's or a day's first record, judged against the trade before it (before
// the open, in the pause, the evening before of a source that carries its volume over the
// night): the day's rebuilt rows equal those of the same day without the print, and the
// daily row opens the session at its first true trade. A jump held from a day before the
// rebuilt one is not known to the rebuild of one day: those feeds are the builder's own.
TEST_F(RebuildTest, APrintAtASessionOrDayEdgeLeavesNoTraceInTheRebuiltRows) {
  const DateTime day0 = D + 14;
  auto symbol = [](const char* code) {
    TRecSymbol s = test::SessionsInstrument();
    s.CodDB = code;
    return s;
  };
  auto store = [&](const char* code, const test::EdgeFeed& feed, DateTime day) {
    std::vector<Tick> ticks;
    for (const test::EdgeRec& r : feed) ticks.push_back({test::EdgeTime(r, day0), r.Price, r.Cum});
    InsertTicks(code, ticks);
    bool empty = true;
    EXPECT_TRUE(store_->Methods.InsertIstoMySQL(symbol(code), true, day, true, true, true, true, empty));
  };
  auto rows = [&](const char* code) {
    const std::string of = " WHERE CodIB = '" + std::string(code) + "'";
    const std::string bars = "SELECT OP, HI, LO, CL, Data, VSI FROM ";
    return std::vector<Table>{
        Rows("SELECT Prezzo, Volume, OP1, OP2, CL1, CL2 FROM ISTO" + of + " ORDER BY Id"),
        Rows(bars + "barreA" + of + " ORDER BY Id"), Rows(bars + "barreB" + of + " ORDER BY Id"),
        Rows(bars + "barrett" + of + " ORDER BY Id"),
        Rows("SELECT OP, HI, LO, CL, Volume, OP2, HI2, LO2, CL2, Volume2, vWap, vWap2 FROM barreD" + of)};
  };
  for (const test::EdgePrintCase& c : test::EdgePrintCases()) {
    if (c.HeldOverTheNight) continue;
    SCOPED_TRACE(c.Name);
    const test::EdgeSession& x = c.Session;
    for (const char* table : {"REALTIME", "ISTO", "barreA", "barreB", "barrett", "barreD"})
      db_->Execute(std::string("DELETE FROM ") + table + " WHERE CodIB IN ('PRT', 'FRE')");
    const DateTime day = day0 + x.Day;
    store("PRT", c.WithPrint, day);
    store("FRE", c.Without, day);
    const std::vector<Table> without = rows("FRE");
    EXPECT_EQ(rows("PRT"), without);
    ASSERT_EQ(without[4].size(), 1u);
    const std::size_t at = x.Session == 1 ? 0 : 5;
    EXPECT_EQ(without[4][0][at], x.Open);
    EXPECT_EQ(without[4][0][at + 1], x.High);
    EXPECT_EQ(without[4][0][at + 2], x.Low);
    EXPECT_EQ(without[4][0][at + 4], static_cast<double>(x.Vol));
  }
}

// The day's first trade is judged against the last trade stored before the day, not against
// a quote after it: a source that carries 2,000,000 contracts over the night opens the day
// with an ordinary trade.
TEST_F(RebuildTest, TheDaysFirstTradeIsJudgedAgainstTheLastTradeBeforeIt) {
  const DateTime day = D + 21;
  InsertTicks("ES", {{At(day - 1, 17, 0), 4500, 1'999'990},
                     {At(day - 1, 17, 45), 4499.75, 0, 0},
                     {At(day, 9, 0, 30), 4500.25, 2'000'000},
                     {At(day, 9, 1), 4500.5, 2'000'010}});
  ASSERT_TRUE(RebuildAll(day));
  EXPECT_EQ(Rows("SELECT Prezzo, Volume FROM ISTO WHERE CodIB = 'ES' AND Volume >= 0 AND Data = " +
                 std::to_string(day) + " ORDER BY Prezzo"),
            (Table{{4500.25, 1}, {4500.5, 10}}));
  EXPECT_EQ(Rows("SELECT OP, Volume FROM barreD WHERE CodIB = 'ES' AND Data = " + std::to_string(day)),
            (Table{{4500.25, 11}}));
}

// ---- what the source step judged, stored by the recorder and read back

// One record of a live feed: a day after the first, a volume and a price; a bad record (a
// print, a second bad record under a print) is none of the feed without them. Restart: the
// program restarted before it. True: the record's volume in the feed without the bad records,
// where it differs (a trade the feed went on with from a print stands without it). LastSize:
// the size the source gives the record's own trade.
struct LiveRec {
  int Day;
  Volume Cum;
  double Price;
  bool Bad = false;
  bool Restart = false;
  Volume True = -1;
  Volume LastSize = 0;
};

struct JudgedFeed {
  const char* Code;
  Volume BarreA, BlockTrade;
  std::vector<LiveRec> Recs;
};

// Trades of 10 contracts from `from` to `to`, a tick up every trade from `price`.
std::vector<LiveRec> Run(int day, Volume from, Volume to, double price, Volume step = 10) {
  std::vector<LiveRec> out;
  for (Volume v = from; v <= to; v += step, price += 0.25) out.push_back({day, v, price, false, false, -1, step});
  return out;
}

std::vector<LiveRec> Cat(std::initializer_list<std::vector<LiveRec>> parts) {
  std::vector<LiveRec> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

constexpr double kBad = 777.75;

// TT 10, A 100 (one trade at most 500,000 contracts), B 1000, BlockTrade 500; the third feed
// A 250 with no block trade (one trade 1,250,000).
const std::vector<JudgedFeed>& JudgedFeeds() {
  static const std::vector<JudgedFeed> feeds = {
      // A print right after a real fall of 5, corrected by a trade of 10.
      {"FALL", 100, 500,
       Cat({Run(0, 1000, 1050, 100), {{0, 1045, 101}, {0, 501'046, kBad, true}}, Run(0, 1055, 1105, 100.5)})},
      // The next morning from 0: a print on 7 true contracts, corrected; the same from 7.
      {"ZERO", 100, 500, Cat({Run(0, 1000, 1050, 100), {{1, 0, 101}, {1, 500'008, kBad, true}}, Run(1, 17, 57, 101.5)})},
      {"SEVEN", 100, 500, Cat({Run(0, 1000, 1050, 100), {{1, 7, 101}, {1, 500'008, kBad, true}}, Run(1, 17, 57, 101.5)})},
      {"A250", 250, 1'000'000'000,
       Cat({{{0, 13, 100}, {0, 23, 100.25}, {0, 0, 100.25}, {0, 1'250'001, kBad, true}}, Run(0, 10, 109, 100.5, 33)})},
      // A trade on top of a first print, the day's first trade: it stands under the record
      // that undoes the print by that record's own trade (27 - 10 = 17); two prints in a row.
      {"ONTOP", 100, 500,
       Cat({Run(0, 1000, 1050, 100), {{1, 0, 101}, {1, 500'008, kBad, true}, {1, 500'018, 100.75, false, false, 17, 10}},
            Run(1, 27, 67, 101.5)})},
      {"TWOFIRST", 100, 500,
       Cat({Run(0, 1000, 1050, 100), {{1, 0, 101}, {1, 500'008, kBad, true}, {1, 1'000'010, kBad, true}},
            Run(1, 17, 57, 101.5)})},
      // A second bad record under a first print: it falls back from the print by more than
      // half of one trade, but stands past half of one trade itself.
      {"FIRSTUNDER", 100, 500,
       Cat({Run(0, 1000, 1050, 100), {{1, 0, 101}, {1, 600'000, kBad, true}, {1, 349'000, 555, true}},
            Run(1, 17, 57, 101.5)})},
      // A second bad record between a print and its correction: below the print, a second
      // lower print, a fall past the day's volume.
      {"UNDER", 100, 500,
       Cat({Run(0, 1000, 1050, 100), {{0, 501'051, kBad, true}, {0, 300'000, kBad, true}}, Run(0, 1060, 1100, 101)})},
      {"LOWER", 100, 500,
       Cat({Run(0, 1000, 1050, 100), {{0, 1'001'052, kBad, true}, {0, 751'051, kBad, true}},
            Run(0, 1060, 1100, 101)})},
      {"PAST", 100, 500,
       Cat({Run(0, 1000, 1050, 100), {{0, 501'051, kBad, true}, {0, 499'051, kBad, true}}, Run(0, 1060, 1100, 101)})},
      // A program restart mid-day: its first record a print on the day's 1,060, trades on top
      // (the day's trades from 1,070), the record that undoes the print at 1,090.
      {"RESTART", 100, 500,
       Cat({Run(0, 1000, 1050, 100),
            {{0, 501'061, kBad, true, true}, {0, 501'071, 100.75, false, false, 1070, 10}, {0, 501'081, 100.5, false, false, 1080, 10}},
            Run(0, 1090, 1120, 101)})},
      // A program restart while a print is held: the feed goes on from it (1,060 true), and
      // the restarted step still leaves it out.
      {"HELD", 100, 500,
       Cat({Run(0, 1000, 1050, 100), {{0, 501'051, kBad, true}, {0, 501'061, 101, false, true, 1060, 10}},
            {{0, 501'071, 101.25, false, false, 1070, 10}, {0, 501'081, 101.5, false, false, 1080, 10}}})},
      // A first trade taken whole (A 1: one trade 5,000): the next morning from 0 an opening
      // trade at 6,000, and a program restart mid-session at 12,000 after 2,000 by 09:20.
      {"WHOLE", 1, 1'000'000'000, Cat({Run(0, 10, 100, 99), {{1, 0, 99}}, Run(1, 6000, 6040, 100)})},
      {"RESUMED", 1, 1'000'000'000,
       Cat({Run(0, 100, 2000, 100, 100), {{0, 12'000, 101, false, true, -1, 100}}, Run(0, 12'100, 12'400, 101.25, 100)})},
  };
  return feeds;
}

// The feed through the real source step into the recorder and the store; without the bad
// records when `clean`. Each true record a second after the one before, a bad one a quarter
// of a second after it: the true records have the same times in both feeds.
void RecordFeed(std::int32_t slot, const JudgedFeed& f, DateTime day0, bool clean) {
  double t = 0;
  int day = -1;
  bool restart = false;
  for (const LiveRec& r : f.Recs) {
    if (r.Day != day) {
      day = r.Day;
      t = day0 + r.Day + 10.0 / 24;
    }
    restart = restart || r.Restart;
    if (clean && r.Bad) continue;
    if (restart) {
      qvtest::RestartTheProgram(RTItems, slot);
      restart = false;
    }
    TBlockRT& b = RTItems.BlockRT[slot];
    b.Last = r.Price;
    b.LastSize = r.LastSize;
    b.Time = r.Bad ? t + 0.25 / 86400 : (t += 1.0 / 86400);
    ApplyTradeVolume(RTItems, slot, clean && r.True >= 0 ? r.True : r.Cum, false);
  }
}

// Every feed with its bad records and without them, through the real source step and the
// recorder into the database, then each day rebuilt from what was stored: the ticks stored,
// the recorder's bars and every rebuilt row are those of the feed without the bad records.
TEST_F(RebuildTest, WhatTheSourceStepJudgedIsWhatTheStoreReadsBack) {
  const DateTime day0 = D + 35;
  ClearSymbolMaster();
  for (const JudgedFeed& f : JudgedFeeds())
    for (const char* twin : {"P", "C"}) {
      TRecSymbol s = test::PrintInstrument();
      s.CodDB = std::string(twin) + f.Code;
      s.BarreA = f.BarreA;
      s.BlockTrade = f.BlockTrade;
      SymbolMaster.push_back(s);
    }
  ActiveSource = TActiveSource::None;
  {
    TRecorder rec(db_->Settings());
    RebuildSubscriptions();
    rec.RegisterStore();
    for (std::size_t i = 0; i < JudgedFeeds().size(); ++i) {
      RecordFeed(static_cast<std::int32_t>(2 * i), JudgedFeeds()[i], day0, false);
      RecordFeed(static_cast<std::int32_t>(2 * i + 1), JudgedFeeds()[i], day0, true);
    }
    ASSERT_TRUE(rec.Queue().WaitIdle(std::chrono::seconds(20)));
  }
  ResetRTItems();
  const auto rows = [&](const std::string& code) {
    const std::string of = " WHERE CodIB = '" + code + "'";
    const std::string bars = "SELECT OP, HI, LO, CL, Data, VSI FROM ";
    return std::vector<Table>{
        Rows("SELECT Tipo, Data, Prezzo, Volume FROM REALTIME" + of + " ORDER BY Id"),
        Rows("SELECT Prezzo, Data, Volume, OP1, OP2, CL1, CL2 FROM ISTO" + of + " ORDER BY Id"),
        Rows(bars + "barreA" + of + " ORDER BY Id"), Rows(bars + "barreB" + of + " ORDER BY Id"),
        Rows(bars + "barrett" + of + " ORDER BY Id"),
        Rows("SELECT OP, HI, LO, CL, Data, Volume, OP2, HI2, LO2, CL2, Volume2, vWap, vWap2 FROM barreD" + of +
             " ORDER BY Id")};
  };
  for (std::size_t i = 0; i < JudgedFeeds().size(); ++i) {
    const JudgedFeed& f = JudgedFeeds()[i];
    SCOPED_TRACE(f.Code);
    const std::string with = std::string("P") + f.Code, without = std::string("C") + f.Code;
    // The recorder's ticks and bars.
    EXPECT_EQ(rows(with), rows(without));
    for (const int day : {0, 1}) {
      if (f.Recs.back().Day < day) continue;
      bool empty = true;
      for (const std::string& code : {with, without})
        EXPECT_TRUE(store_->Methods.InsertIstoMySQL(SymbolMaster[2 * i + (code == with ? 0 : 1)], true, day0 + day,
                                                    true, true, true, true, empty));
    }
    const std::vector<Table> rebuilt = rows(without);
    EXPECT_EQ(rows(with), rebuilt);
    for (const std::vector<double>& level : rebuilt[1]) EXPECT_NE(level[0], kBad);
    ASSERT_FALSE(rebuilt[5].empty());
    for (const std::vector<double>& d : rebuilt[5]) EXPECT_LT(d[1], kBad);
  }
  // The day of the fall: the first trade takes the day's volume so far whole, every trade
  // counts its own size (the trade after the fall 10): 1,110. The next morning after the
  // print on 7: open 101.5, high 102.5, the first trade taking the day's 17 whole, then 40.
  EXPECT_EQ(Rows("SELECT Volume FROM barreD WHERE CodIB = 'PFALL'"), (Table{{1110}}));
  EXPECT_EQ(Rows("SELECT OP, HI, Volume FROM barreD WHERE CodIB = 'PZERO' ORDER BY Data"),
            (Table{{100, 101.25, 1050}, {101.5, 102.5, 57}}));
  // The trade on top of the first print opens the day at its price, at 17.
  EXPECT_EQ(Rows("SELECT OP, Volume FROM barreD WHERE CodIB = 'PONTOP' ORDER BY Data"),
            (Table{{100, 1050}, {100.75, 67}}));
  // A first trade taken whole is no print anywhere: the opening trade at 6,000 opens the day
  // with the day's 6,040; the restart's first record at 12,000 carries the volume traded
  // while the program was down.
  EXPECT_EQ(Rows("SELECT OP, Volume FROM barreD WHERE CodIB = 'PWHOLE' ORDER BY Data"),
            (Table{{99, 100}, {100, 6040}}));
  EXPECT_EQ(Rows("SELECT OP, HI, Volume FROM barreD WHERE CodIB = 'PRESUMED'"), (Table{{100, 104.75, 12'400}}));
  // The opening trade's level holds its own trade.
  EXPECT_EQ(Rows("SELECT Prezzo, Volume FROM ISTO WHERE CodIB = 'PWHOLE' AND Volume > 0 AND Data = " +
                 std::to_string(day0 + 1) + " ORDER BY Prezzo"),
            (Table{{100, 10}, {100.25, 10}, {100.5, 10}, {100.75, 10}, {101, 10}}));
}

// A user of the store with every right on its tables but ALTER, dropped with the test. The
// tests' own user may create users but not grant rights: the rights go into the server's
// table of them, by bound values, and the server reads that table again.
class UserWithoutAlter {
 public:
  explicit UserWithoutAlter(qvtest::TestDatabase& db) : db_(db), name_(db.Name() + "_noalter") {
    // The name goes into the statement as text: nothing but what a database name of the tests has.
    valid_ = name_.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
    if (!valid_) return;
    db.Execute("CREATE USER '" + name_ + "'@'%' IDENTIFIED BY 'noalter'");
    db::Statement grant = db.Admin().Prepare(
        "INSERT INTO mysql.db (Host, Db, User, Select_priv, Insert_priv, Update_priv, Delete_priv, "
        "Create_tmp_table_priv, Lock_tables_priv) VALUES ('%', ?, ?, 'Y', 'Y', 'Y', 'Y', 'Y', 'Y')");
    grant.BindText(0, db.Name()).BindText(1, name_).Execute();
    db.Execute("FLUSH PRIVILEGES");
    settings_ = db.Settings();
    settings_.user = name_;
    settings_.password = "noalter";
  }
  ~UserWithoutAlter() {
    if (valid_) db_.Execute("DROP USER IF EXISTS '" + name_ + "'@'%'");
  }
  bool Valid() const { return valid_; }
  const db::ConnectionSettings& Settings() const { return settings_; }

 private:
  qvtest::TestDatabase& db_;
  std::string name_;
  bool valid_ = false;
  db::ConnectionSettings settings_;
};

// A store of the previous version (REALTIME with VolPrima and Primo, no Giorno) used by a user
// without the ALTER right: Giorno cannot be added, and the step's verdicts still go into the
// columns there are. Two days of a feed whose first trades are taken whole (one trade 5,000):
// 4,960 then four trades of 10; the next morning from 0, 100 then five of 10. Rebuilt by that
// user from what was stored, the days are 5,000 and 150, not one contract for each first trade
// (41 and 51). Once another program adds Giorno, the recorder writes it from its next batch
// on, without a new connection.
TEST_F(RebuildTest, AStoreUserWithoutTheAlterRightKeepsTheVerdictsTheStoreHolds) {
  db_->Execute("ALTER TABLE REALTIME DROP COLUMN Giorno");
  UserWithoutAlter user(*db_);
  ASSERT_TRUE(user.Valid());
  const DateTime day0 = D + 40;
  TRecSymbol s = test::PrintInstrument();
  s.CodDB = "NOALT";
  s.BarreA = 1;
  s.BlockTrade = 1'000'000'000;
  ClearSymbolMaster();
  SymbolMaster.push_back(s);
  ActiveSource = TActiveSource::None;
  TQVDatabase store;
  store.UseConnectionSettings(user.Settings());
  InitStoreMethods(store, 0);
  ASSERT_TRUE(store.Connect());
  ASSERT_EQ(db_->Number("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                        "TABLE_NAME = 'REALTIME' AND COLUMN_NAME = 'Giorno'"),
            0)
      << "the user altered the table";
  TWriteQueue::Options options;
  options.ColumnsCheck = std::chrono::seconds(0);
  {
    TRecorder rec(user.Settings(), options);
    RebuildSubscriptions();
    rec.RegisterStore();
    const JudgedFeed feed{"NOALT", 1, 1'000'000'000,
                          Cat({{{0, 4960, 100, false, false, -1, 10}}, qv::Run(0, 4970, 5000, 100.25),
                               {{1, 0, 101}, {1, 100, 101.25, false, false, -1, 10}}, qv::Run(1, 110, 150, 101.5)})};
    RecordFeed(0, feed, day0, false);
    ASSERT_TRUE(rec.Queue().WaitIdle(std::chrono::seconds(20)));
    EXPECT_EQ(Rows("SELECT VolPrima, Primo FROM REALTIME WHERE CodIB = 'NOALT' AND Volume IN (4960, 100) ORDER BY Id"),
              (Table{{4950, 1}, {90, 1}}));
    bool empty = true;
    for (const int day : {0, 1}) EXPECT_TRUE(store.Methods.InsertIstoMySQL(s, true, day0 + day, true, true, true, true, empty));
    EXPECT_EQ(Rows("SELECT OP, Volume FROM barreD WHERE CodIB = 'NOALT' ORDER BY Data"),
              (Table{{100, 5000}, {101.25, 150}}));

    // Another program adds the day's column: the same recorder's next rows carry their day.
    db_->Execute("ALTER TABLE REALTIME ADD COLUMN Giorno INT NULL");
    TBlockRT& b = RTItems.BlockRT[0];
    for (const Volume v : {160, 170}) {
      b.Time += 1.0 / 86400;
      b.Last = 101.75;
      b.LastSize = 10;
      ApplyTradeVolume(RTItems, 0, v, false);
      ASSERT_TRUE(rec.Queue().WaitIdle(std::chrono::seconds(20)));
    }
  }
  ResetRTItems();
  ClearSymbolMaster();
  EXPECT_EQ(Rows("SELECT Volume, Giorno FROM REALTIME WHERE CodIB = 'NOALT' AND Giorno IS NOT NULL ORDER BY Id"),
            (Table{{160, day0 + 1}, {170, day0 + 1}}));
}

// A chart window fed live, behind the source step.
class LiveWindow final : public IDispatcher {
 public:
  LiveWindow(const char* name, const TRecSymbol& symbol) : in_(test::EngineIntakeNamed(name)), e_(in_.Style) {
    e_.SetSymbolParameters(symbol);
    e_.SetCapacity(1000, 250);
  }
  void DispatchData(TBlockRT& r) override { in_.Feed(e_, r); }
  void DispatchBidAsk(TBlockBA) override {}
  void DispatchOfflineData(TBlockRT) override {}
  const TCalcClass& Calc() const { return e_; }

 private:
  const test::EngineIntake& in_;
  TCalcClass e_;
};

// A first trade the source step took whole (the opening trade at 6,000 after the night's 0,
// the restart's first record at 12,000) is the day's volume in every window fed live: the
// trend reads the day's volume, the daily bar opens at the day's first price with the whole
// day, the five days' profile has a level at the first trade's price.
TEST(LiveBehindTheSourceStep, AFirstTradeTakenWholeIsTheDaysVolumeInEveryWindow) {
  struct Case {
    const char* Code;
    double Open, FirstPrice;
    Volume Day;
  };
  for (const Case& c : {Case{"WHOLE", 100, 100, 6040}, Case{"RESUMED", 100, 101, 12'400}}) {
    SCOPED_TRACE(c.Code);
    const auto f = std::find_if(JudgedFeeds().begin(), JudgedFeeds().end(),
                                [&](const JudgedFeed& j) { return std::string_view(j.Code) == c.Code; });
    ASSERT_NE(f, JudgedFeeds().end());
    qvtest::ForgetTheTradeStep();
    ClearSymbolMaster();
    TRecSymbol s = test::PrintInstrument();
    s.CodDB = c.Code;
    s.BarreA = f->BarreA;
    s.BlockTrade = f->BlockTrade;
    SymbolMaster.push_back(s);
    ActiveSource = TActiveSource::None;
    RebuildSubscriptions();
    LiveWindow trend("trend, live", s), daily("daily bars", s), five("five days, live", s);
    std::string token;
    for (LiveWindow* w : {&trend, &daily, &five}) ASSERT_TRUE(AddSubscriber(RTItems.DispatcherAt(0), w, token));
    RecordFeed(0, *f, D + 35, false);
    EXPECT_EQ(trend.Calc().Tendenziale.LiveCumVolume, static_cast<double>(c.Day));
    ASSERT_FALSE(daily.Calc().BarOpen.empty());
    EXPECT_EQ(daily.Calc().BarOpen.back(), c.Open);
    EXPECT_EQ(daily.Calc().BarVolume.back(), static_cast<double>(c.Day));
    bool level = false;
    for (const TArrIstOggiIeri& slot : five.Calc().Isto5)
      for (std::size_t i = 0; i < slot.Prezzi.size(); ++i) level = level || (slot.Prezzi[i] == c.FirstPrice && slot.Volumi[i] > 0);
    EXPECT_TRUE(level) << "no level at " << c.FirstPrice;
    ResetRTItems();
    ResetTradeStepMemory();  // the next case is a program of its own
  }
  qvtest::ForgetTheTradeStep();
  ClearSymbolMaster();
}

// ---- a session across midnight: one trading day everywhere

// One record at its own time: days after the first, hour, minute, second.
struct NightRec {
  int Day, H, M, S;
  Volume Cum;
  double Price;
};

// An instrument's sessions (hours) and a feed through the real source step, with what the
// feed's generator knows of each trading day: Days, its date (days after the first) and the
// volume it traded; Sessions, its date and the volume of each session, each from its first
// trade in it to its first at or after its close.
struct NightFeed {
  const char* Code;
  double Open1, Close1, Open2, Close2;
  std::vector<NightRec> Recs;
  Table Days;
  Table Sessions;
};

// Trades of 10 contracts from `from` to `to`, a second apart from h:00:01 of the day.
std::vector<NightRec> Morning(int day, int h, Volume from, Volume to) {
  std::vector<NightRec> out;
  int s = 1;
  for (Volume v = from; v <= to; v += 10, ++s) out.push_back({day, h, 0, s, v, 100 + 0.25 * s});
  return out;
}

std::vector<NightRec> Cat(std::initializer_list<std::vector<NightRec>> parts) {
  std::vector<NightRec> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const std::vector<NightFeed>& NightFeeds() {
  static const std::vector<NightFeed> feeds = {
      // The first session 18:00-17:00: the trading day that opens at 18:00 is the next one,
      // after midnight too; the day session's day keeps its 5,000.
      {"EVE", 18, 17, 18, 17,
       Cat({Morning(0, 10, 4960, 5000), {{0, 18, 0, 5, 100, 101}, {0, 18, 0, 6, 110, 101.25}},
            {{0, 18, 0, 7, 120, 101.5}, {1, 0, 0, 5, 130, 101.75}}}),
       {{0, 5000}, {1, 130}},
       {{0, 5000, 5000}, {1, 130, 130}}},
      // The same with a 0 at 18:00 and a first trade of 7,000.
      {"EVEZERO", 18, 17, 18, 17,
       Cat({Morning(0, 10, 4960, 5000), {{0, 18, 0, 0, 0, 101}, {0, 18, 0, 5, 7000, 101}},
            {{0, 18, 0, 6, 7010, 101.25}, {1, 0, 0, 5, 7020, 101.5}}}),
       {{0, 5000}, {1, 7020}},
       {{0, 5000, 5000}, {1, 7020, 7020}}},
      // A second session 18:00-01:00: until 01:00 the records belong to the day before; the
      // next morning a start without a 0 opens the day.
      {"LATE", 8, 17, 18, 1,
       Cat({Morning(0, 10, 160, 200), {{0, 18, 0, 5, 210, 101}, {1, 0, 30, 0, 220, 101.25}, {1, 0, 30, 1, 230, 101.5}},
            Morning(1, 9, 50, 80)}),
       {{0, 230}, {1, 80}},
       {{0, 210, 30}, {1, 80, 0}}},
      // The same, the next day from 0 at 01:00 sharp, its close: a trade a second before it is
      // still the day before's.
      {"LATEZERO", 8, 17, 18, 1,
       Cat({Morning(0, 10, 160, 200), {{0, 23, 59, 59, 210, 101}, {1, 0, 59, 59, 230, 101.25}, {1, 1, 0, 0, 0, 101.5}},
            Morning(1, 9, 40, 60)}),
       {{0, 230}, {1, 60}},
       {{0, 210, 30}, {1, 60, 0}}},
      // No session across midnight: an evening trade is the day's, as it always was.
      {"PLAIN", 9, 17.5, 9, 17.5,
       Cat({Morning(0, 10, 4960, 5000), {{0, 18, 0, 5, 5010, 101}, {1, 9, 0, 5, 100, 101.25}, {1, 9, 0, 6, 110, 101.5}}}),
       {{0, 5010}, {1, 110}},
       {{0, 5010, 5010}, {1, 110, 110}}},
  };
  return feeds;
}

TRecSymbol NightSymbol(const NightFeed& f) {
  TRecSymbol s = test::PrintInstrument();
  s.CodDB = f.Code;
  s.OraOpen1 = f.Open1 / 24;
  s.OraClose1 = f.Close1 / 24;
  s.OraOpen2 = f.Open2 / 24;
  s.OraClose2 = f.Close2 / 24;
  return s;
}

// The daily chart as the replay drives it: every replayed trade to its live intake. Days:
// each replayed row's trading day against the one its time belongs to.
class ReplayedDaily final : public IDispatcher {
 public:
  explicit ReplayedDaily(const TRecSymbol& symbol) : symbol_(symbol) { e.SetSymbolParameters(symbol); }
  void DispatchData(TBlockRT&) override {}
  void DispatchBidAsk(TBlockBA) override {}
  void DispatchOfflineData(TBlockRT r) override {
    Days.push_back({static_cast<double>(r.Day), static_cast<double>(TradingDay(symbol_, r.Time))});
    if (r.Tipo == 2) e.AddDailyLiveTick(r);
  }
  TCalcClass e{CVBARS_DAILY};
  Table Days;

 private:
  TRecSymbol symbol_;
};

Table DailyVolumes(const TCalcClass& e) {
  Table out;
  for (std::int32_t i = 0; i < e.BarCount; ++i) out.push_back({e.BarVolume[static_cast<std::size_t>(i)]});
  return out;
}

Table VolumesOf(const Table& days) {
  Table out;
  for (const std::vector<double>& d : days) out.push_back({d[1]});
  return out;
}

// Each feed through the real source step to a live daily chart and the recorder; then each
// trading day rebuilt from the store, and the store's day replayed into a daily chart: every
// one of them counts the trading day the step judged, and where no session crosses midnight,
// the calendar's. The same rows without their day (an earlier version's) replay and rebuild
// the same.
TEST_F(RebuildTest, ASessionAcrossMidnightHasOneTradingDayEverywhere) {
  const DateTime day0 = D + 35;
  qvtest::ForgetTheTradeStep();
  ClearSymbolMaster();
  for (const NightFeed& f : NightFeeds()) SymbolMaster.push_back(NightSymbol(f));
  ActiveSource = TActiveSource::None;
  std::vector<std::unique_ptr<LiveWindow>> live;
  {
    TRecorder rec(db_->Settings());
    RebuildSubscriptions();
    rec.RegisterStore();
    std::string token;
    for (std::size_t i = 0; i < NightFeeds().size(); ++i)
      for (const char* window : {"daily bars", "five days, live"}) {
        live.push_back(std::make_unique<LiveWindow>(window, SymbolMaster[i]));
        ASSERT_TRUE(AddSubscriber(RTItems.DispatcherAt(static_cast<std::int32_t>(i)), live.back().get(), token));
      }
    for (std::size_t i = 0; i < NightFeeds().size(); ++i)
      for (const NightRec& r : NightFeeds()[i].Recs) {
        TBlockRT& b = RTItems.BlockRT[i];
        b.Last = r.Price;
        b.Time = day0 + r.Day + ((r.H * 60.0 + r.M) * 60.0 + r.S) / 86400.0;
        ApplyTradeVolume(RTItems, static_cast<std::int32_t>(i), r.Cum, false);
      }
    ASSERT_TRUE(rec.Queue().WaitIdle(std::chrono::seconds(20)));
  }
  for (std::size_t i = 0; i < NightFeeds().size(); ++i) {
    const NightFeed& f = NightFeeds()[i];
    SCOPED_TRACE(f.Code);
    EXPECT_EQ(DailyVolumes(live[2 * i]->Calc()), VolumesOf(f.Days)) << "live";
    // One profile slot per trading day, dated by it.
    const TCalcClass& five = live[2 * i + 1]->Calc();
    Table daySlots;
    for (std::int32_t k = 0; k <= five.IstoCurrent; ++k) daySlots.push_back({five.Isto5[static_cast<std::size_t>(k)].Data - day0});
    Table dates;
    for (const std::vector<double>& d : f.Days) dates.push_back({d[0]});
    EXPECT_EQ(daySlots, dates) << "live profiles";
    for (const std::vector<double>& d : f.Days) {
      bool empty = true;
      EXPECT_TRUE(store_->Methods.InsertIstoMySQL(SymbolMaster[i], true, day0 + d[0], true, true, true, true, empty));
    }
    EXPECT_EQ(Rows("SELECT Data - " + std::to_string(day0) + ", Volume, Volume2 FROM barreD WHERE CodIB = '" + f.Code +
                   "' ORDER BY Data"),
              f.Sessions)
        << "rebuilt";
  }
  ResetRTItems();
  ResetTradeStepMemory();

  // The replay from 10:00 of the first day to 10:00 of the next; then the same rows as an
  // earlier version stored them, without a day: replayed and rebuilt, they take the trading
  // day of their time.
  for (const bool withDays : {true, false}) {
    SCOPED_TRACE(withDays ? "rows with their day" : "rows without a day");
    if (!withDays) {
      db_->Execute("UPDATE REALTIME SET Giorno = NULL");
      db_->Execute("DELETE FROM barreD");
      for (std::size_t i = 0; i < NightFeeds().size(); ++i) {
        const NightFeed& f = NightFeeds()[i];
        SCOPED_TRACE(f.Code);
        for (const std::vector<double>& d : f.Days) {
          bool empty = true;
          EXPECT_TRUE(store_->Methods.InsertIstoMySQL(SymbolMaster[i], true, day0 + d[0], true, true, true, true, empty));
        }
        EXPECT_EQ(Rows("SELECT Data - " + std::to_string(day0) + ", Volume, Volume2 FROM barreD WHERE CodIB = '" +
                       f.Code + "' ORDER BY Data"),
                  f.Sessions)
            << "rebuilt";
      }
    }
    qvtest::FakeReplayTimer timer;
    TReplay replay(timer);
    ResetOfflineItems();
    for (std::size_t i = 0; i < NightFeeds().size(); ++i) {
      const NightFeed& f = NightFeeds()[i];
      SCOPED_TRACE(f.Code);
      SubscribeSymbolOffline(static_cast<std::int32_t>(i));
      ReplayedDaily daily(SymbolMaster[i]);
      std::string token;
      ASSERT_TRUE(AddSubscriber(OfflineItems.DispatcherAt(static_cast<std::int32_t>(i)), &daily, token));
      replay.PlayOffline(static_cast<std::int32_t>(i), db_->Settings(), day0 + 10.0 / 24);
      ASSERT_TRUE(qvtest::WaitFor([&] { return !replay.Loading(); }));
      timer.Advance(10'000'000);
      EXPECT_FALSE(replay.Running());
      EXPECT_EQ(DailyVolumes(daily.e), VolumesOf(f.Days)) << "replay";
      // Every replayed row carries its trading day, as a live record does.
      for (const std::vector<double>& d : daily.Days) EXPECT_EQ(d[0], d[1]) << "replayed day";
      RemoveSubscriber(OfflineItems.DispatcherAt(static_cast<std::int32_t>(i)), token);
    }
    ResetOfflineItems();
  }
  qvtest::ForgetTheTradeStep();
  ClearSymbolMaster();
}

// A record stamped three days ahead by a wrong clock, while the machine's clock stands on
// the day: the step judges it in its day, and the rebuild counts it there, not in the day
// of its stamp; the bars, kept by their time, have it where its time lies. A second rebuild
// gives the same rows.
TEST_F(RebuildTest, ARecordStampedAheadIsRebuiltInTheDayTheStepJudged) {
  const DateTime day0 = D + 35;
  struct Rec {
    double Time, Now;
    Volume Cum;
    double Price;
  };
  const auto at = [&](int day, int h, int m, int s) { return day0 + day + ((h * 60.0 + m) * 60.0 + s) / 86400.0; };
  const std::vector<Rec> feed = {
      {at(0, 10, 0, 1), at(0, 10, 0, 1), 100, 100},
      {at(0, 10, 0, 2), at(0, 10, 0, 2), 110, 100.25},
      {at(3, 10, 0, 3), at(0, 10, 0, 3), 120, 100.5},  // stamped three days ahead
      {at(0, 10, 0, 4), at(0, 10, 0, 4), 130, 100.75},
      {at(3, 11, 0, 0), at(3, 11, 0, 0), 50, 101},  // three days on: a new day from its first trade
      {at(3, 11, 0, 1), at(3, 11, 0, 1), 60, 101.25},
  };
  qvtest::ForgetTheTradeStep();
  ClearSymbolMaster();
  for (const NightFeed& f : NightFeeds())
    if (std::string_view(f.Code) == "EVE" || std::string_view(f.Code) == "PLAIN") SymbolMaster.push_back(NightSymbol(f));
  ActiveSource = TActiveSource::None;
  {
    TRecorder rec(db_->Settings());
    RebuildSubscriptions();
    rec.RegisterStore();
    for (std::size_t i = 0; i < SymbolMaster.size(); ++i)
      for (const Rec& r : feed) {
        TBlockRT& b = RTItems.BlockRT[i];
        b.Last = r.Price;
        b.Time = r.Time;
        ApplyTradeVolume(RTItems, static_cast<std::int32_t>(i), r.Cum, false, r.Now);
      }
    ASSERT_TRUE(rec.Queue().WaitIdle(std::chrono::seconds(20)));
  }
  ResetRTItems();
  for (const TRecSymbol& s : SymbolMaster) {
    SCOPED_TRACE(s.CodDB);
    const std::string of = " WHERE CodIB = '" + s.CodDB + "'";
    EXPECT_EQ(Rows("SELECT Giorno - " + std::to_string(day0) + " FROM REALTIME" + of + " ORDER BY Id"),
              (Table{{0}, {0}, {0}, {0}, {3}, {3}}))
        << "the step's days";
    std::vector<Table> first;
    for (int run = 0; run < 2; ++run) {
      for (const int day : {0, 3}) {
        bool empty = true;
        EXPECT_TRUE(store_->Methods.InsertIstoMySQL(s, true, day0 + day, true, true, true, true, empty));
      }
      const std::vector<Table> rows = {
          Rows("SELECT Data - " + std::to_string(day0) + ", OP, HI, Volume FROM barreD" + of + " ORDER BY Data"),
          Rows("SELECT Data - " + std::to_string(day0) + ", Prezzo, Volume FROM ISTO" + of +
               " AND Volume > 0 ORDER BY Data, Prezzo"),
          Rows("SELECT FLOOR(Data) - " + std::to_string(day0) + ", OP FROM barrett" + of + " ORDER BY Data")};
      if (run == 1) {
        EXPECT_EQ(rows, first) << "a second rebuild";
        break;
      }
      first = rows;
      // The day's four trades, the first taken whole with its one contract; the later day's two.
      EXPECT_EQ(rows[0], (Table{{0, 100, 100.75, 130}, {3, 101, 101.25, 60}})) << "daily bars";
      EXPECT_EQ(rows[1], (Table{{0, 100, 1}, {0, 100.25, 10}, {0, 100.5, 10}, {0, 100.75, 10}, {3, 101, 1}, {3, 101.25, 10}}))
          << "profiles";
      // Bars are kept by their time: the stamped trade opens the first bar of the later day's
      // span, and the day's own bars end before it.
      EXPECT_EQ(rows[2], (Table{{0, 100}, {0, 100.75}, {3, 100.5}, {3, 101.25}})) << "bars";
    }
  }
  qvtest::ForgetTheTradeStep();
  ClearSymbolMaster();
}

}  // namespace
}  // namespace qv
