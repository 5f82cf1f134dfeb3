// Every reading of the engine that keys by day reads the instrument's trading day: one
// trading day across midnight, fed to three instruments (an evening opening, a second
// session that closes after midnight, sessions within the calendar day) as stored rows that
// carry the day the step judged, as rows of an earlier version that carry none, and as live
// records. Each instrument's trading days are written out with its trades here, never
// reckoned by the rule under test.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "EngineDates.h"
#include "EngineTestKit.h"
#include "TCalcClass.h"

namespace qv::test {
namespace {

// Sunday 10 March 2024; the day after is a Monday, the first day of an ISO week.
const double kSunday = calcdate::EncodeDate(2024, 3, 10);
const double kMonday = kSunday + 1;

DateTime Hm(int h, int m, int s = 0) { return calcdate::EncodeTime(h, m, s); }

// One trade of the feed, at `Day` (0 Sunday, 1 Monday) h:m:s.
struct FeedTrade {
  const char* Name;
  int Day, H, M, S;
  double Price;
  Volume Size;
};

// The feed across Sunday midnight: a day session, an evening, the small hours, the next day.
// A trading day's first trade has size 1, so that rows of an earlier version, which tell
// no size of it, read the same volumes as the judged ones.
constexpr FeedTrade kFeed[] = {
    {"P1", 0, 10, 0, 0, 100, 20},    {"P2", 0, 16, 0, 0, 100.5, 30}, {"E1", 0, 18, 0, 5, 101, 1},
    {"E2", 0, 18, 1, 0, 101.25, 10}, {"E3", 0, 23, 59, 50, 101.5, 10}, {"E4", 1, 0, 0, 10, 100, 1},
    {"M1", 1, 10, 0, 0, 102, 1},     {"M2", 1, 16, 59, 30, 102, 10},  {"M3", 1, 17, 0, 30, 102.5, 10},
};
constexpr std::size_t kE2 = 3, kE4 = 5, kM1 = 6;

DateTime FeedTime(const FeedTrade& t) { return kSunday + t.Day + Hm(t.H, t.M, t.S); }

// The book before midnight: bid 99.75, ask 100.
const DateTime kBidTime = kSunday + Hm(23, 59, 0), kAskTime = kSunday + Hm(23, 59, 1);

enum class Form { StoredWithDay, StoredWithoutDay, Live };

const char* FormName(Form f) {
  return f == Form::StoredWithDay ? "stored_with_day" : f == Form::StoredWithoutDay ? "stored_without_day" : "live";
}

void PrintTo(Form f, std::ostream* os) { *os << FormName(f); }

// What the line chart reads, loaded from the store at 10:30 on Monday (stored forms), or
// opened at 18:30 on Sunday with the store up to then and the rest live.
struct LineFigures {
  std::int32_t TodayFirstPoint;
  double VwapAtE4;  // today's average price at the trade after midnight
  std::vector<double> IeriPrezzi, OggiPrezzi, OggiVolumi;
  std::vector<double> SessionePrezzi, DopoPrezzi;  // today split at 15:30
  double Sum30AtE4;
  std::uint8_t SideAtE4;
  double AskVolume;  // the bid/ask chart's volume at the ask
};

struct ProfileFigures {
  std::vector<double> Data;  // the slots' dates
  std::size_t Slot;          // the slot of the trading day across midnight
  std::vector<double> Prezzi, Volumi;
  double OP1, OP2, CL1, CL2;
};

struct BarFigures {
  double Open, High, Low, Close;
};

struct TrendFigures {
  std::vector<double> BarHours;  // a trading day's bars, hours from the midnight that begins it
  double LiveHours;              // the live trade, the same way
  Volume LiveVolume;
  double Middle;
};

struct InstrumentCase {
  const char* Name;
  DateTime Open1, Close1, Open2, Close2;
  std::size_t LaterDayFrom;  // the feed's first trade of the later trading day
  double EarlierDay;         // the trading day of the trades before it
  LineFigures StoredLine, LiveLine;
  ProfileFigures Profile;
  std::vector<BarFigures> Bars;  // daily and weekly alike: Sunday and Monday are two weeks
  TrendFigures Trend;
};

const InstrumentCase kInstruments[] = {
    {"evening_18_to_17", Hm(18, 0), Hm(17, 0), 0, 0, 2, kSunday,
     {2,
      (51 * 101 + 10 * 101.25 + 10 * 101.5 + 1 * 100) / 72.0,
      {100, 100.5},
      {100, 101, 101.25, 101.5, 102},
      {1, 1, 10, 10, 1},
      {100, 101, 101.25, 101.5, 102},
      {},
      11,
      1,
      10 + 1 + 1},
     {2,
      (51 * 101 + 10 * 101.25 + 10 * 101.5 + 1 * 100) / 72.0,
      {100, 100.5},
      {100, 101, 101.25, 101.5, 102},
      {1, 1, 10, 10, 1},
      {100, 101, 101.25, 101.5, 102},
      {},
      11,
      1,
      10 + 1 + 1},
     {{kSunday, kMonday}, 1, {100, 101, 101.25, 101.5, 102, 102.5}, {1, 1, 10, 10, 11, 10}, 101, 100, 102.5, 0},
     {{100, 100.5, 100, 100.5}, {101, 102.5, 100, 102.5}},
     {{-5.5, -2, 9, 12, 16}, -4, 284, 1000}},
    {"second_session_to_01", Hm(8, 0), Hm(17, 0), Hm(18, 0), Hm(1, 0), 6, kSunday,
     {6,
      (20 * 100 + 30 * 100.5 + 1 * 101 + 10 * 101.25 + 10 * 101.5 + 1 * 100) / 72.0,
      {100, 100.5, 101, 101.25, 101.5},
      {102},
      {1},
      {102},
      {},
      11,
      1,
      10 + 1},
     // Opened on Sunday's trading day, the chart keeps it as today past its end.
     {0,
      (50 * 100.5 + 1 * 101 + 10 * 101.25 + 10 * 101.5 + 1 * 100) / 72.0,
      {},
      {100, 100.5, 101, 101.25, 101.5, 102},
      {21, 30, 1, 10, 10, 1},
      {100, 102},
      {100, 100.5, 101, 101.25, 101.5},
      11,
      1,
      10 + 1 + 1},
     {{kSunday, kMonday}, 0, {100, 100.5, 101, 101.25, 101.5}, {21, 30, 1, 10, 10}, 100, 101, 101.25, 0},
     {{100, 101.5, 100, 100}, {102, 102.5, 102, 102.5}},
     {{9, 12, 16, 20, 24.5}, 24.25, 494, 500}},
    {"within_the_day", Hm(9, 0), Hm(17, 30), 0, 0, 5, kSunday,
     {5, 100, {100, 100.5, 101, 101.25, 101.5}, {100, 102}, {1, 1}, {100, 102}, {}, 10,
      TCalcClass::SideUnknown, 10},
     {0,
      (50 * 100.5 + 1 * 101 + 10 * 101.25 + 10 * 101.5 + 1 * 100) / 72.0,
      {},
      {100, 100.5, 101, 101.25, 101.5, 102},
      {21, 30, 1, 10, 10, 1},
      {100, 102},
      {100.5, 101, 101.25, 101.5},
      10,
      1,
      10 + 1 + 1},
     {{kSunday, kMonday}, 1, {100, 102, 102.5}, {1, 11, 10}, 102, 102, 0, 0},
     {{100, 101.5, 100, 101.5}, {100, 102.5, 100, 102.5}},
     {{9.5, 11, 13, 15, 17}, 12, 250, 500}},
};

void PrintTo(const InstrumentCase& c, std::ostream* os) { *os << c.Name; }

TRecSymbol Instrument(const InstrumentCase& c) {
  TRecSymbol s;
  s.CodDB = "FUT";
  s.OraOpen1 = c.Open1;
  s.OraClose1 = c.Close1;
  s.OraOpen2 = c.Open2;
  s.OraClose2 = c.Close2;
  s.BlockTrade = 1000000;
  s.BarreA = 100;
  s.PressBook = 100;
  s.SecIndVolumi = 60;
  return s;
}

// The feed's trades as records of one form: the day's volume runs on through the day, and a
// trading day's first trade takes the day's volume before it whole, as the step judges it.
// A row of an earlier version carries neither verdict nor day.
std::vector<TBlockRT> Records(const InstrumentCase& c, Form form) {
  std::vector<TBlockRT> out;
  Volume cum = 0;
  for (std::size_t i = 0; i < std::size(kFeed); ++i) {
    const FeedTrade& f = kFeed[i];
    const Volume from = cum;
    cum += f.Size;
    TBlockRT r = Trade(FeedTime(f), f.Price, cum, 0, form == Form::Live ? 1 : 2);
    if (form != Form::StoredWithoutDay) {
      r.RiseFrom = from;
      r.Start = i == 0 || i == c.LaterDayFrom ? 1 : 0;
      r.Day = static_cast<std::int64_t>(i < c.LaterDayFrom ? c.EarlierDay : c.EarlierDay + 1);
      r.LastSize = f.Size;
      if (form == Form::Live) r.TradeSize = f.Size;
    }
    out.push_back(r);
  }
  return out;
}

class TradingDayReadersTest : public ::testing::TestWithParam<std::tuple<InstrumentCase, Form>> {
 protected:
  const InstrumentCase& C() const { return std::get<0>(GetParam()); }
  Form F() const { return std::get<1>(GetParam()); }

  std::unique_ptr<TCalcClass> Engine(std::uint8_t style) {
    auto e = std::make_unique<TCalcClass>(style, EngineServices{&clock_, &traces_, nullptr});
    e->SetSymbolParameters(Instrument(C()));
    return e;
  }

  FixedClock clock_;
  TraceRecorder traces_;
};

// The line chart and the bid/ask chart: stored rows with the book before midnight, loaded
// the next morning; or live from the evening on.
TEST_P(TradingDayReadersTest, LineChartsReadTodayAsTheTradingDay) {
  const bool live = F() == Form::Live;
  const LineFigures& x = live ? C().LiveLine : C().StoredLine;
  clock_.Set(live ? kSunday + Hm(18, 30) : kMonday + Hm(10, 30));
  auto line = Engine(LINEARE);
  auto bidAsk = Engine(BIDASK_H);
  line->SetCloseTime("15:30");
  const std::vector<TBlockRT> rows = Records(C(), F());
  const std::vector<TBlockRT> stored = Records(C(), Form::StoredWithDay);
  bool quoted = false;
  for (std::size_t i = 0; i <= kM1; ++i) {
    if (live && i <= kE2) {
      line->AddLineHistRow(stored[i]);
      bidAsk->AddBidAskHistRow(stored[i]);
      continue;
    }
    if (!live && !quoted && FeedTime(kFeed[i]) > kBidTime) {
      quoted = true;
      for (const TBlockRT& q : {Quote(kBidTime, 99.75, false), Quote(kAskTime, 100, true)}) {
        line->AddLineHistRow(q);
        bidAsk->AddBidAskHistRow(q);
      }
    }
    if (live) {
      line->AddLineLiveTick(rows[i]);
      bidAsk->AddBidAskLiveTick(rows[i]);
    } else {
      line->AddLineHistRow(rows[i]);
      bidAsk->AddBidAskHistRow(rows[i]);
    }
  }
  const TCalcClass& e = *line;
  ASSERT_EQ(e.PointCount, static_cast<std::int32_t>(kM1 + 1));
  EXPECT_EQ(e.TodayFirstPoint, x.TodayFirstPoint);
  EXPECT_NEAR(e.PointBPV[kE4], x.VwapAtE4, 1e-9);
  EXPECT_EQ(e.IstoIeri.Prezzi, x.IeriPrezzi);
  EXPECT_EQ(e.IstoOggi.Prezzi, x.OggiPrezzi);
  EXPECT_EQ(e.IstoOggi.Volumi, x.OggiVolumi);
  EXPECT_EQ(e.IstoSessione.Prezzi, x.SessionePrezzi);
  EXPECT_EQ(e.IstoDopoChiusura.Prezzi, x.DopoPrezzi);
  EXPECT_EQ(e.PointSomma30Minuti[kE4], x.Sum30AtE4);
  EXPECT_EQ(e.PointSide[kE4], x.SideAtE4);
  EXPECT_EQ(bidAsk->AskVolume, x.AskVolume);
}

// The day profile and the ten-week profile from the trades of the two days, with the
// session prices of the trading day across midnight.
TEST_P(TradingDayReadersTest, ProfilesTakeTheTradingDayAndItsSessionPrices) {
  const ProfileFigures& x = C().Profile;
  const std::vector<TBlockRT> rows = Records(C(), F());
  struct Member {
    std::uint8_t Style;
    void (TCalcClass::*Stored)(const TBlockRT&);
    void (TCalcClass::*Live)(const TBlockRT&);
  };
  for (const Member& m : {Member{IST_5, &TCalcClass::AddTickRowG5, &TCalcClass::AddLiveTickG5},
                          Member{IST_10WEEKS, &TCalcClass::AddTickRowW10, &TCalcClass::AddLiveTickW10}}) {
    SCOPED_TRACE(m.Style == IST_5 ? "five days" : "ten weeks");
    auto e = Engine(m.Style);
    for (const TBlockRT& r : rows) ((*e).*(F() == Form::Live ? m.Live : m.Stored))(r);
    if (m.Style == IST_5)
      e->CloseIsto5();
    else
      e->CloseIsto10();
    ASSERT_EQ(e->IstoCurrent + 1, static_cast<std::int32_t>(x.Data.size()));
    const auto slot = [&](std::size_t i) -> const TArrIstOggiIeri& {
      return m.Style == IST_5 ? e->Isto5[i] : e->Isto10[i];
    };
    for (std::size_t i = 0; i < x.Data.size(); ++i) EXPECT_EQ(slot(i).Data, x.Data[i]) << "slot " << i;
    const TArrIstOggiIeri& s = slot(x.Slot);
    EXPECT_EQ(s.Prezzi, x.Prezzi);
    EXPECT_EQ(s.Volumi, x.Volumi);
    EXPECT_EQ(s.OP1, x.OP1);
    EXPECT_EQ(s.OP2, x.OP2);
    EXPECT_EQ(s.CL1, x.CL1);
    EXPECT_EQ(s.CL2, x.CL2);
  }
}

// The daily and the weekly chart take the trades as live ones (a replay feeds stored rows the
// same way): one bar per trading day, and Monday's trading day in Monday's week.
TEST_P(TradingDayReadersTest, DailyAndWeeklyBarsPerTradingDay) {
  const std::vector<TBlockRT> rows = Records(C(), F());
  for (const bool weekly : {false, true}) {
    SCOPED_TRACE(weekly ? "weekly" : "daily");
    auto e = Engine(weekly ? CVBARS_WEEKLY : CVBARS_DAILY);
    for (const TBlockRT& r : rows) weekly ? e->AddWeeklyLiveTick(r) : e->AddDailyLiveTick(r);
    ASSERT_EQ(e->BarCount, static_cast<std::int32_t>(C().Bars.size()));
    for (std::size_t i = 0; i < C().Bars.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "bar " << i);
      const BarFigures& b = C().Bars[i];
      EXPECT_EQ(e->BarOpen[i], b.Open);
      EXPECT_EQ(e->BarHigh[i], b.High);
      EXPECT_EQ(e->BarLow[i], b.Low);
      EXPECT_EQ(e->BarClose[i], b.Close);
    }
  }
}

// The trend chart and the synoptic group stored bars, which carry no day, by the trading day
// their times belong to, and read past days at the live trade's place in its trading day.
TEST_P(TradingDayReadersTest, TrendGroupsStoredBarsByTradingDay) {
  const TrendFigures& x = C().Trend;
  const auto at = [](double day, double hours) { return day + hours / 24; };
  auto trend = Engine(VOL_TEND);  // bars of BarreA, 100
  auto synoptic = Engine(SIN_QORVEND);
  const TRecSymbol s = Instrument(C());
  synoptic->SetSinSymbolList({TSinSymbol{"FUT", 100, s.OraOpen1, s.OraClose1, s.OraOpen2, s.OraClose2}});
  // Four trading days before Monday's, Tuesday to Friday.
  for (int d = 0; d < 4; ++d) {
    for (const double h : x.BarHours) {
      TBlockRT bar = BarRow(at(kMonday - 6 + d, h), 100, 100, 100, 100);
      bar.CodDB = "FUT";
      trend->AddTendenzialeRow(bar);
      synoptic->AddSinTendenzialeRow(bar);
    }
  }
  TBlockRT live = Trade(at(kMonday, x.LiveHours), 101, x.LiveVolume, 0, 1);
  live.CodDB = "FUT";
  trend->AddTendenzialeLiveTick(live);
  synoptic->AddSinTendenzialeLiveTick(live);
  trend->CalcolaVolumeTendenziale();
  synoptic->CalcolaSinVolumeTendenziale();
  for (const TVolumeTendenziale* t : {&trend->Tendenziale, &synoptic->SinTendenziale.Entries[0]}) {
    SCOPED_TRACE(t == &trend->Tendenziale ? "trend" : "synoptic");
    EXPECT_EQ(t->DayEnds, (std::vector<std::int32_t>{4, 9, 14}));
    EXPECT_EQ(t->BarNumbers, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
    ASSERT_EQ(t->PointCount, 1);
    EXPECT_NEAR(t->PointMiddle[0], x.Middle, 1e-9);
  }
}

// A stored trade of an earlier version tells its size by the rise from the row before, but a
// trading day's first one counts one contract: the first after midnight is no day's first
// where the trading day goes on.
TEST(TradingDayStoredSizeTest, TheFirstTradeAfterMidnightOfAnEarlierVersion) {
  struct Case {
    const char* Name;
    DateTime Open1, Close1;
    double Ask;
  };
  for (const Case& c : {Case{"evening_18_to_17", Hm(18, 0), Hm(17, 0), 1 + 7},
                        Case{"within_the_day", Hm(9, 0), Hm(17, 30), 1 + 1}}) {
    SCOPED_TRACE(c.Name);
    TraceRecorder traces;
    TCalcClass e(BIDASK_H, EngineServices{nullptr, &traces});
    TRecSymbol s;
    s.BlockTrade = 1000;
    s.OraOpen1 = c.Open1;
    s.OraClose1 = c.Close1;
    e.SetSymbolParameters(s);
    e.AddBidAskHistRow(Quote(kSunday + Hm(23, 59, 0), 99.75, false));
    e.AddBidAskHistRow(Quote(kSunday + Hm(23, 59, 1), 100, true));
    e.AddBidAskHistRow(Trade(kSunday + Hm(23, 59, 50), 100, 500));
    e.AddBidAskHistRow(Quote(kMonday + Hm(0, 0, 1), 99.75, false));
    e.AddBidAskHistRow(Quote(kMonday + Hm(0, 0, 2), 100, true));
    e.AddBidAskHistRow(Trade(kMonday + Hm(0, 0, 10), 100, 507));
    EXPECT_EQ(e.AskVolume, c.Ask);
  }
}

// The overshoot distribution takes each trading day's trades within its sessions, both
// sessions set alike: a session from the evening takes the evening and the small hours into
// the next day's distribution.
struct OverShootCase {
  const char* Name;
  DateTime Open, Close;
  bool WithDay;
  std::vector<std::int64_t> TradeDays;  // per trade of kOverShootFeed, its trading day
  std::vector<double> Days;             // the distribution's days
  std::vector<std::size_t> Points;      // their points
};

void PrintTo(const OverShootCase& c, std::ostream* os) { *os << c.Name; }

struct OverShootFeedTrade {
  int Day, H, M, S;
};
// Sunday 16:30 and 17:30, the evening, the small hours, Monday morning.
constexpr OverShootFeedTrade kOverShootFeed[] = {{0, 16, 30, 0}, {0, 17, 30, 0}, {0, 18, 0, 5},
                                                 {0, 23, 59, 50}, {1, 0, 0, 10}, {1, 10, 0, 0}};

const std::int64_t kSun = static_cast<std::int64_t>(kSunday), kMon = kSun + 1;

class OverShootTradingDayTest : public ::testing::TestWithParam<OverShootCase> {};

TEST_P(OverShootTradingDayTest, DaysAreTradingDays) {
  const OverShootCase& c = GetParam();
  TraceRecorder traces;
  TCalcClass e(IST_OVERSHOOTING, EngineServices{nullptr, &traces});
  TRecSymbol s;
  s.BlockTrade = 1000;
  s.BarreA = 10;
  s.OraOpen1 = s.OraOpen2 = c.Open;
  s.OraClose1 = s.OraClose2 = c.Close;
  e.SetSymbolParameters(s);
  Volume cum = 0;
  for (std::size_t i = 0; i < std::size(kOverShootFeed); ++i) {
    const OverShootFeedTrade& f = kOverShootFeed[i];
    cum += 5;
    TBlockRT r = Trade(kSunday + f.Day + Hm(f.H, f.M, f.S), 100 + static_cast<double>(i), cum);
    if (c.WithDay) {
      r.RiseFrom = cum - 5;
      r.Day = c.TradeDays[i];
    }
    e.AddOverShootTick(r);
  }
  ASSERT_EQ(e.OverShootDays.size(), c.Days.size());
  for (std::size_t d = 0; d < c.Days.size(); ++d) {
    EXPECT_EQ(e.OverShootDays[d].Day, c.Days[d]) << "day " << d;
    EXPECT_EQ(e.OverShootDays[d].Values.size(), c.Points[d]) << "day " << d;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, OverShootTradingDayTest,
    ::testing::Values(
        OverShootCase{"evening_with_day", Hm(18, 0), Hm(17, 0), true, {kSun, kSun, kMon, kMon, kMon, kMon},
                      {kSunday, kMonday}, {1, 4}},
        OverShootCase{"evening_without_day", Hm(18, 0), Hm(17, 0), false, {}, {kSunday, kMonday}, {1, 4}},
        OverShootCase{"within_the_day_with_day", Hm(9, 0), Hm(17, 30), true, {kSun, kSun, kSun, kSun, kMon, kMon},
                      {kSunday, kMonday}, {2, 1}},
        OverShootCase{"within_the_day_without_day", Hm(9, 0), Hm(17, 30), false, {}, {kSunday, kMonday}, {2, 1}}),
    [](const auto& info) { return std::string(info.param.Name); });

INSTANTIATE_TEST_SUITE_P(Instruments, TradingDayReadersTest,
                         ::testing::Combine(::testing::ValuesIn(kInstruments),
                                            ::testing::Values(Form::StoredWithDay, Form::StoredWithoutDay, Form::Live)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) + "_" + FormName(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace qv::test
