// The period-profile intake: the boundaries of each period kind (day, ISO week, month,
// hour, swing), gaps and empty periods, the cumulative-volume checks of trades, the live
// statistics, and the rules in which the kinds differ, as one table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "EngineDates.h"
#include "EngineTestKit.h"
#include "IntakeBounds.h"
#include "StoredTicks.h"
#include "TickFixture.h"

namespace qv::test {
namespace {

using calcdate::EncodeDate;

DateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

// A stored "Isto" row: one price of one period with its volume.
TBlockRT IstoRow(DateTime period, double price, Volume volume) {
  TBlockRT r;
  r.CodDB = "FIB";
  r.Time = period;
  r.Last = price;
  r.CumVolume = volume;
  return r;
}

// A stored row that carries only the period's session prices.
TBlockRT SessionRow(DateTime period, double op1, double op2, double cl1, double cl2) {
  TBlockRT r = IstoRow(period, 0, -1);
  r.OpenEx = op1;
  r.OpenEx2 = op2;
  r.CloseEx = cl1;
  r.CloseEx2 = cl2;
  return r;
}

std::unique_ptr<TCalcClass> Engine(std::uint8_t style) {
  auto e = std::make_unique<TCalcClass>(style);
  TRecSymbol s;
  s.BlockTrade = 50;
  s.OraOpen1 = calcdate::EncodeTime(9, 0, 0);
  s.OraOpen2 = calcdate::EncodeTime(9, 30, 0);
  s.OraClose1 = calcdate::EncodeTime(17, 30, 0);
  s.OraClose2 = calcdate::EncodeTime(17, 40, 0);
  e->SetSymbolParameters(s);
  return e;
}

const TArrIstOggiIeri& Slot(const TCalcClass& e, std::int32_t i) {
  return e.UsesIsto5() ? e.Isto5[i] : e.Isto10[i];
}

// The routines of one member of the family.
struct Member {
  const char* Name;
  std::uint8_t Style;
  void (TCalcClass::*Row)(const TBlockRT&);
  void (TCalcClass::*Stored)(const TBlockRT&);
  void (TCalcClass::*Live)(const TBlockRT&);
};

const Member kDay5{"five days", IST_5, &TCalcClass::AddIstoRowG5, &TCalcClass::AddTickRowG5,
                   &TCalcClass::AddLiveTickG5};
const Member kDay2{"two days", IST_2DAYS, &TCalcClass::AddIstoRowG5, &TCalcClass::AddTickRowG5,
                   &TCalcClass::AddLiveTickG5};
const Member kWeek5{"five weeks", IST_5WEEKLY, &TCalcClass::AddIstoRowW5, &TCalcClass::AddTickRowW5,
                    &TCalcClass::AddLiveTickW5};
const Member kDay10{"ten days", IST_10, &TCalcClass::AddIstoRowG10, &TCalcClass::AddTickRowG10,
                    &TCalcClass::AddLiveTickG10};
const Member kWeek10{"ten weeks", IST_10WEEKS, &TCalcClass::AddIstoRowW10, &TCalcClass::AddTickRowW10,
                     &TCalcClass::AddLiveTickW10};
const Member kMonth10{"ten months", IST_10MONTHS, &TCalcClass::AddIstoRowM10, &TCalcClass::AddTickRowM10,
                      &TCalcClass::AddLiveTickM10};

// ---------------------------------------------------------------- period boundaries

struct BoundaryCase {
  const Member* M;
  std::vector<DateTime> Periods;  // one row per entry, in arrival order
  std::vector<std::int32_t> SlotOfRow;  // slot the row must land in, -1 ignored
};

TEST(PeriodProfilesTest, StoredRowsFindTheirPeriod) {
  const BoundaryCase cases[] = {
      // Six days in five slots: the sixth is ignored; in two slots the third is.
      {&kDay5, {D(2026, 12, 1), D(2026, 12, 2), D(2026, 12, 3), D(2026, 12, 4), D(2026, 12, 7), D(2026, 12, 8)},
       {0, 1, 2, 3, 4, -1}},
      {&kDay2, {D(2026, 12, 1), D(2026, 12, 2), D(2026, 12, 3)}, {0, 1, -1}},
      // Days with a gap between them: one slot each, no slot for the days without rows.
      {&kDay10, {D(2026, 12, 1), D(2026, 12, 1) + 0.0, D(2026, 12, 9), D(2026, 12, 24)}, {0, 0, 1, 2}},
      // ISO weeks start on Monday; the last week of 2026 runs into 2027.
      {&kWeek5, {D(2026, 12, 6), D(2026, 12, 7), D(2026, 12, 13), D(2026, 12, 31), D(2027, 1, 3), D(2027, 1, 4)},
       {0, 1, 1, 2, 2, 3}},
      // Week numbers only: week 5 of 2026 and week 5 of 2027 are one slot.
      {&kWeek10, {D(2026, 1, 26), D(2027, 2, 1), D(2027, 2, 8)}, {0, 0, 1}},
      // Months by number only: March of two years is one slot.
      {&kMonth10, {D(2026, 1, 31), D(2026, 2, 1), D(2026, 2, 28), D(2026, 3, 1), D(2027, 3, 1), D(2027, 4, 30)},
       {0, 1, 1, 2, 2, 3}},
  };
  for (const BoundaryCase& c : cases) {
    SCOPED_TRACE(c.M->Name);
    auto e = Engine(c.M->Style);
    for (std::size_t i = 0; i < c.Periods.size(); ++i) {
      const double price = 100 + static_cast<double>(i);
      ((*e).*(c.M->Row))(IstoRow(c.Periods[i], price, 10 + static_cast<Volume>(i)));
      const std::int32_t want = c.SlotOfRow[i];
      if (want < 0) {
        for (std::int32_t s = 0; s <= e->IstoCurrent; ++s)
          EXPECT_EQ(Slot(*e, s).FindLevel(price), -1) << "row " << i << " was to be ignored";
        continue;
      }
      EXPECT_EQ(e->IstoCurrent, want) << "row " << i;
      EXPECT_GE(Slot(*e, want).FindLevel(price), 0) << "row " << i;
    }
  }
}

TEST(PeriodProfilesTest, TradesFindTheirPeriod) {
  struct TradeCase {
    const Member* M;
    std::vector<DateTime> Times;
    std::vector<std::int32_t> SlotOfTrade;
  };
  const TradeCase cases[] = {
      {&kDay5, {At(D(2026, 12, 7), 9, 0), At(D(2026, 12, 7), 23, 59, 59, 999), At(D(2026, 12, 8), 0, 0)}, {0, 0, 1}},
      {&kWeek5, {At(D(2027, 1, 3), 10, 0), At(D(2027, 1, 4), 10, 0), At(D(2027, 1, 10), 10, 0)}, {0, 1, 1}},
      {&kMonth10, {At(D(2026, 1, 31), 23, 59), At(D(2026, 2, 1), 0, 0), At(D(2026, 2, 28), 12, 0)}, {0, 1, 1}},
  };
  for (const TradeCase& c : cases) {
    SCOPED_TRACE(c.M->Name);
    auto e = Engine(c.M->Style);
    Volume cum = 1000;
    for (std::size_t i = 0; i < c.Times.size(); ++i) {
      ((*e).*(c.M->Live))(Trade(c.Times[i], 100 + static_cast<double>(i), cum += 5));
      EXPECT_EQ(e->IstoCurrent, c.SlotOfTrade[i]) << "trade " << i;
    }
    // The slot of a period opened by a trade holds its date.
    const auto opener = std::find(c.SlotOfTrade.begin(), c.SlotOfTrade.end(), 1) - c.SlotOfTrade.begin();
    EXPECT_EQ(Slot(*e, 1).Data, std::floor(c.Times[opener]));
  }
}

// ---------------------------------------------------------------- the kinds' own rules

struct KindRules {
  const Member* M;
  bool RowsMerged;           // a repeated price of one period joins its level
  double LastPriceAfterRows; // after rows 100 (10), 101 (5), 100 (7) of one period
  double OP1AfterTwoSessionRows;
  double CL1AfterTwoSessionRows;
  double CL1AfterTradesOfTwoDays;  // closing trades at 17:31 on the first and the second day
};

// A day member's period is one day: its "two days" are two periods.
TEST(PeriodProfilesTest, WhatEachKindDoesItsOwnWay) {
  const KindRules kinds[] = {
      {&kDay5, false, 100, 2, 4, 0},
      {&kWeek5, true, 101, 2, 4, 0},
      {&kDay10, false, 100, 2, 4, 0},
      {&kWeek10, true, 100, 1, 4, 102.5},
      {&kMonth10, true, 100, 1, 4, 102.5},
  };
  const DateTime day1 = D(2026, 12, 8);  // a Tuesday
  const DateTime day2 = D(2026, 12, 9);
  for (const KindRules& k : kinds) {
    SCOPED_TRACE(k.M->Name);
    {
      auto e = Engine(k.M->Style);
      ((*e).*(k.M->Row))(IstoRow(day1, 100, 10));
      ((*e).*(k.M->Row))(IstoRow(day1, 101, 5));
      ((*e).*(k.M->Row))(IstoRow(day1, 100, 7));
      const TArrIstOggiIeri& s = Slot(*e, 0);
      EXPECT_EQ(s.LevelCount(), k.RowsMerged ? 2 : 3);
      EXPECT_EQ(s.LastPrice, k.LastPriceAfterRows);
      EXPECT_EQ(s.LastVolume, k.RowsMerged ? 17 : 7);
      EXPECT_EQ(s.High, 101);
      EXPECT_EQ(s.Low, 100);
      if (e->UsesIsto5())
        e->CloseIsto5();
      else
        e->CloseIsto10();
      // Equal prices end side by side; the point of control is the larger level.
      EXPECT_TRUE(std::is_sorted(s.Prezzi.begin(), s.Prezzi.end()));
      EXPECT_EQ(s.TotVolume, 22);
    }
    {
      auto e = Engine(k.M->Style);
      ((*e).*(k.M->Row))(IstoRow(day1, 100, 10));
      ((*e).*(k.M->Row))(SessionRow(day1, 1, 0, 3, 0));
      ((*e).*(k.M->Row))(SessionRow(day1, 2, 0, 4, 0));
      EXPECT_EQ(Slot(*e, 0).OP1, k.OP1AfterTwoSessionRows);
      EXPECT_EQ(Slot(*e, 0).CL1, k.CL1AfterTwoSessionRows);
      EXPECT_EQ(Slot(*e, 0).LevelCount(), 1);
    }
    {
      // Trades of two days of one week or month; a day member opens a slot per day.
      auto e = Engine(k.M->Style);
      Volume cum = 100;
      auto trade = [&](DateTime t, double p) { ((*e).*(k.M->Live))(Trade(t, p, cum += 2)); };
      trade(At(day1, 9, 0), 100);    // OP1
      trade(At(day1, 9, 31), 100.5); // OP2
      trade(At(day1, 17, 31), 101);  // CL1 on the first day
      trade(At(day1, 17, 41), 101.5);
      trade(At(day2, 9, 1), 102);
      trade(At(day2, 17, 31), 102.5);
      const TArrIstOggiIeri& first = Slot(*e, 0);
      EXPECT_EQ(first.OP1, 100);
      EXPECT_EQ(first.OP2, 100.5);
      if (k.CL1AfterTradesOfTwoDays == 0) {
        // Day rule: the first day's closes stay; the second day has its own slot.
        EXPECT_EQ(first.CL1, 101);
        EXPECT_EQ(first.CL2, 101.5);
        EXPECT_EQ(e->IstoCurrent, k.M->Style == IST_5WEEKLY ? 0 : 1);
      } else {
        // Period rule: CL2 only on the first day, CL1 overwritten on the later days.
        EXPECT_EQ(e->IstoCurrent, 0);
        EXPECT_EQ(first.CL1, k.CL1AfterTradesOfTwoDays);
        EXPECT_EQ(first.CL2, 101.5);
      }
    }
  }
}

TEST(PeriodProfilesTest, FiveWeeksCaptureWithTheDayRuleAcrossItsDays) {
  // The five-week member takes the day rule: once CL2 is set the week's prices stay.
  auto e = Engine(IST_5WEEKLY);
  Volume cum = 100;
  e->AddLiveTickW5(Trade(At(D(2026, 12, 8), 9, 0), 100, cum += 1));
  e->AddLiveTickW5(Trade(At(D(2026, 12, 8), 9, 30), 101, cum += 1));
  e->AddLiveTickW5(Trade(At(D(2026, 12, 8), 17, 30), 102, cum += 1));
  e->AddLiveTickW5(Trade(At(D(2026, 12, 8), 17, 40), 103, cum += 1));
  e->AddLiveTickW5(Trade(At(D(2026, 12, 9), 17, 45), 104, cum += 1));
  const TArrIstOggiIeri& s = e->Isto5[0];
  EXPECT_EQ(s.OP1, 100);
  EXPECT_EQ(s.OP2, 101);
  EXPECT_EQ(s.CL1, 102);
  EXPECT_EQ(s.CL2, 103);
}

TEST(PeriodProfilesTest, ASessionPriceRowWithOnlyCL2ChangesCL2AndData) {
  auto e = Engine(IST_5);
  e->AddIstoRowG5(IstoRow(D(2026, 12, 8), 100, 10));
  const TArrIstOggiIeri before = e->Isto5[0];
  e->AddIstoRowG5(SessionRow(D(2026, 12, 8), 0, 0, 0, 77));
  const TArrIstOggiIeri& s = e->Isto5[0];
  EXPECT_EQ(s.CL2, 77);
  EXPECT_EQ(s.Data, D(2026, 12, 8));
  EXPECT_EQ(s.OP1, 0);
  EXPECT_EQ(s.OP2, 0);
  EXPECT_EQ(s.CL1, 0);
  EXPECT_EQ(s.Prezzi, before.Prezzi);
  EXPECT_EQ(s.Volumi, before.Volumi);
  EXPECT_EQ(s.LastPrice, before.LastPrice);
}

TEST(PeriodProfilesTest, APeriodWithOnlySessionPricesStaysEmptyAndIsSkippedAtClose) {
  auto e = Engine(IST_5);
  e->AddIstoRowG5(IstoRow(D(2026, 12, 7), 100, 10));
  e->AddIstoRowG5(SessionRow(D(2026, 12, 8), 1, 2, 3, 4));  // a day without levels
  e->AddIstoRowG5(IstoRow(D(2026, 12, 9), 101, 20));
  ASSERT_EQ(e->IstoCurrent, 2);
  EXPECT_TRUE(e->Isto5[1].Empty);
  EXPECT_EQ(e->Isto5[1].OP1, 1);
  EXPECT_EQ(e->Isto5[1].CL2, 4);
  e->CloseIsto5();
  EXPECT_TRUE(e->Isto5[1].Empty);
  EXPECT_EQ(e->Isto5[1].TotVolume, 0);
  EXPECT_EQ(e->Isto5[2].TotVolume, 20);
  EXPECT_EQ(e->Isto5[0].TotVolume, 10);
}

TEST(PeriodProfilesTest, TradesIntoADayWithOnlySessionPricesStartItsRange) {
  auto e = Engine(IST_5);
  const DateTime day = D(2026, 12, 8);
  e->AddIstoRowG5(IstoRow(D(2026, 12, 7), 90, 10));
  e->AddIstoRowG5(SessionRow(day, 1, 2, 3, 4));  // today: session prices, no levels yet
  ASSERT_EQ(e->IstoCurrent, 1);
  const TArrIstOggiIeri& s = e->Isto5[1];
  ASSERT_TRUE(s.Empty);
  e->AddTickRowG5(Trade(At(day, 10, 0), 100, 1000, 1));  // inside a band: the rise counts
  EXPECT_EQ(s.Prezzi, std::vector<double>{100});
  EXPECT_EQ(s.Volumi, std::vector<double>{1000});
  EXPECT_FALSE(s.Empty);
  EXPECT_EQ(s.High, 100);
  EXPECT_EQ(s.Low, 100);
  e->AddTickRowG5(Trade(At(day, 10, 1), 101, 1010));
  EXPECT_EQ(s.High, 101);
  EXPECT_EQ(s.Low, 100);
  e->CloseIsto5();
  e->AddLiveTickG5(Trade(At(day, 10, 2), 99.5, 1015));
  EXPECT_EQ(s.Prezzi, (std::vector<double>{99.5, 100, 101}));
  EXPECT_EQ(s.Volumi, (std::vector<double>{5, 1000, 10}));
  EXPECT_EQ(s.High, 101);
  EXPECT_EQ(s.Low, 99.5);
  EXPECT_EQ(s.POCIndex, 1);
  EXPECT_EQ(s.TotVolume, 1015);
  EXPECT_EQ(s.OP1, 1);  // the stored session prices stay
  EXPECT_EQ(s.CL2, 4);
}

TEST(PeriodProfilesTest, TenDaysTakeARowIntoASlotOpenedWithoutDate) {
  auto e = Engine(IST_10);
  e->IstoCurrent = 0;  // as the server-file mode leaves a slot: Data 0
  e->Isto10[0].Clear();
  e->AddIstoRowG10(IstoRow(D(2026, 12, 7), 100, 10));
  EXPECT_EQ(e->IstoCurrent, 0);
  EXPECT_EQ(e->Isto10[0].Data, D(2026, 12, 7));
  EXPECT_EQ(e->Isto10[0].LevelCount(), 1);
}

// ---------------------------------------------------------------- trades

TEST(PeriodProfilesTest, TradesOfTodayWithoutStoredProfile) {
  auto e = Engine(IST_5);
  const DateTime day = D(2026, 12, 8);
  e->AddTickRowG5(Trade(At(day, 9, 0), 100, 1234));
  ASSERT_EQ(e->IstoCurrent, 0);
  const TArrIstOggiIeri& s = e->Isto5[0];
  EXPECT_EQ(s.Volumi, std::vector<double>{1234});  // the whole day volume on the first price
  EXPECT_EQ(s.OpenPrice, 100);
  EXPECT_EQ(s.Data, day);
  EXPECT_EQ(s.OP1, 100);

  struct Step {
    double Price;
    Volume Cum;
    std::uint8_t InBand;
    std::vector<double> Prezzi, Volumi;
    double LastCumVolume;
  };
  const Step steps[] = {
      {101, 1240, 0, {100, 101}, {1234, 6}, 1240},            // a rise of 6
      {101, 1240, 0, {100, 101}, {1234, 6}, 1240},            // rise 0: a trade of volume 0
      {102, 1240, 0, {100, 101, 102}, {1234, 6, 0}, 1240},    // a new price with volume 0
      {100, 1290, 0, {100, 101, 102}, {1234, 6, 0}, 1290},    // exactly BlockTrade: only the base
      {100, 1200, 0, {100, 101, 102}, {1234, 6, 0}, 1200},    // a fall: only the base
      {100, 1300, 1, {100, 101, 102}, {1334, 6, 0}, 1300},    // inside a band any jump counts
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.Cum);
    e->AddTickRowG5(Trade(At(day, 10, 0), st.Price, st.Cum, st.InBand));
    EXPECT_EQ(e->IstoCurrent, 0);
    EXPECT_EQ(s.Prezzi, st.Prezzi);  // stored trades are not sorted until the close
    EXPECT_EQ(s.Volumi, st.Volumi);
    EXPECT_EQ(s.LastCumVolume, st.LastCumVolume);
  }
}

TEST(PeriodProfilesTest, TheFirstTradeOfANewPeriodCountsOne) {
  for (const Member* m : {&kDay5, &kWeek5, &kDay10, &kWeek10, &kMonth10}) {
    SCOPED_TRACE(m->Name);
    auto e = Engine(m->Style);
    ((*e).*(m->Row))(IstoRow(D(2026, 10, 5), 99, 500));
    ((*e).*(m->Stored))(Trade(At(D(2026, 12, 8), 10, 0), 100, 777));
    ASSERT_EQ(e->IstoCurrent, 1);
    const TArrIstOggiIeri& s = Slot(*e, 1);
    EXPECT_EQ(s.Volumi, std::vector<double>{1});
    EXPECT_EQ(s.LastCumVolume, 777);
    EXPECT_EQ(s.Data, D(2026, 12, 8));
    EXPECT_EQ(s.OpenPrice, 0);
    ((*e).*(m->Stored))(Trade(At(D(2026, 12, 8), 10, 1), 100.5, 780));
    EXPECT_EQ(s.Volumi, (std::vector<double>{1, 3}));
  }
}

// Independent statistics of a sorted profile.
void ExpectStatistics(const TArrIstOggiIeri& s) {
  ASSERT_TRUE(std::is_sorted(s.Prezzi.begin(), s.Prezzi.end()));
  double tot = 0;
  std::int32_t poc = 0;
  for (std::int32_t i = 0; i < s.LevelCount(); ++i) {
    tot += s.Volumi[i];
    if (s.Volumi[i] > s.Volumi[poc]) poc = i;
  }
  EXPECT_EQ(s.TotVolume, tot);
  EXPECT_EQ(s.POCIndex, poc);
  EXPECT_EQ(s.MaxVolume, s.Volumi[poc]);
  double below = 0;
  for (std::int32_t i = 0; i < s.LevelCount() && s.Prezzi[i] < s.LastPrice; ++i) below += s.Volumi[i];
  EXPECT_EQ(s.VolBelowLast, below);
}

TEST(PeriodProfilesTest, LiveTradesKeepTheNewestSlotSortedWithItsStatistics) {
  auto e = Engine(IST_10);
  const DateTime day = D(2026, 12, 8);
  e->AddIstoRowG10(IstoRow(day, 100, 10));
  e->AddIstoRowG10(IstoRow(day, 104, 30));
  e->CloseIsto10();
  e->Isto10[0].LastCumVolume = 1000;  // the source's volume at the end of the history
  const double prices[] = {102, 101, 103, 104, 100.5, 99, 102, 102, 105, 101};
  Volume cum = 1000;
  for (double p : prices) {
    e->AddLiveTickG10(Trade(At(day, 11, 0), p, cum += 7));
    ExpectStatistics(e->Isto10[0]);
  }
  EXPECT_EQ(e->Isto10[0].Prezzi, (std::vector<double>{99, 100, 100.5, 101, 102, 103, 104, 105}));
  EXPECT_EQ(e->Isto10[0].TotVolume, 40 + 70);
  EXPECT_EQ(e->Isto10[0].POCIndex, 6);  // 104: 30 + 7

  // A trade of the next day opens slot 1 with no statistics until its second trade.
  e->AddLiveTickG10(Trade(At(day + 1, 9, 0), 100, 5));
  EXPECT_EQ(e->IstoCurrent, 1);
  EXPECT_EQ(e->Isto10[1].TotVolume, 0);
  e->AddLiveTickG10(Trade(At(day + 1, 9, 1), 100, 9));
  EXPECT_EQ(e->Isto10[1].TotVolume, 5);
}

TEST(PeriodProfilesTest, ALiveTradeAfterTheLastDaySlotIsIgnored) {
  auto e = Engine(IST_5);
  for (int d = 0; d < 5; ++d) e->AddIstoRowG5(IstoRow(D(2026, 12, 1) + d, 100 + d, 10));
  e->CloseIsto5();
  const TArrIstOggiIeri before = e->Isto5[4];
  e->AddLiveTickG5(Trade(At(D(2026, 12, 6), 0, 0, 1), 120, 10));
  EXPECT_EQ(e->IstoCurrent, 4);
  EXPECT_EQ(e->Isto5[4].Prezzi, before.Prezzi);
  EXPECT_EQ(e->Isto5[4].Volumi, before.Volumi);
}

// ---------------------------------------------------------------- hours and swings

TEST(PeriodProfilesTest, TenHoursShiftAndCaptureNoSessionPrices) {
  auto e = Engine(IST_10HOURS);
  const DateTime day = D(2026, 12, 8);
  Volume cum = 100;
  e->AddTickH10(Trade(At(day, 9, 0), 100, cum));
  e->AddTickH10(Trade(At(day, 9, 59, 59, 999), 101, cum += 4));
  EXPECT_EQ(e->IstoCurrent, 0);
  EXPECT_EQ(e->Isto10[0].TotVolume, 104);  // stored trades get the statistics too
  e->AddTickH10(Trade(At(day, 10, 0), 102, cum += 3));
  EXPECT_EQ(e->IstoCurrent, 1);
  EXPECT_EQ(e->Isto10[1].Data, At(day, 10, 0));
  EXPECT_EQ(e->Isto10[1].OpenPrice, 102);
  // A gap: hours without trades take no slot.
  e->AddTickH10(Trade(At(day, 14, 30), 103, cum += 3));
  EXPECT_EQ(e->IstoCurrent, 2);
  for (int h = 15; h <= 21; ++h) e->AddTickH10(Trade(At(day, h, 5), 100 + h, cum += 2));
  ASSERT_EQ(e->IstoCurrent, 9);
  EXPECT_EQ(e->Isto10[0].Data, At(day, 9, 0));
  // The eleventh hour drops the oldest.
  e->AddTickH10(Trade(At(day, 23, 0), 130, cum += 2));
  EXPECT_EQ(e->IstoCurrent, 9);
  EXPECT_EQ(e->Isto10[0].Data, At(day, 10, 0));
  EXPECT_EQ(e->Isto10[0].OpenPrice, 102);
  EXPECT_EQ(e->Isto10[8].Data, At(day, 21, 5));
  EXPECT_EQ(e->Isto10[9].Data, At(day, 23, 0));
  EXPECT_EQ(e->Isto10[9].Volumi, std::vector<double>{1});
  for (const TArrIstOggiIeri& s : e->Isto10) {
    EXPECT_FALSE(s.Empty);
    EXPECT_EQ(s.OP1 + s.OP2 + s.CL1 + s.CL2, 0);  // trades after 9:00 and 17:30 set none
  }
  // The next midnight is a new hour too.
  e->AddTickH10(Trade(At(day + 1, 0, 0), 131, 5));
  EXPECT_EQ(e->Isto10[9].Data, At(day + 1, 0, 0));
}

// Within a day the source's volume goes on into the next hour: behind the store's tick reader
// a print past one trade opens no hour, and a print the hour before took is given back by the fall after it in the next.
TEST(PeriodProfilesTest, ThePrintsOfAnHourGoOnIntoTheNext) {
  const DateTime day = D(2026, 12, 8);
  constexpr Volume kPrint = 20'000'000'000;  // past one trade of an instrument without bars
  struct HourCase {
    const char* Name;
    std::vector<TBlockRT> Trades;
  };
  const HourCase cases[] = {
      {"a print opens the hour",
       {Trade(At(day, 10, 59, 50), 100, 1000), Trade(At(day, 10, 59, 55), 101, 1010),
        Trade(At(day, 11, 0, 1), 250, 1010 + kPrint), Trade(At(day, 11, 0, 5), 102, 1020),
        Trade(At(day, 11, 0, 10), 103, 1030)}},
      {"a print of the hour before, corrected in the next",
       {Trade(At(day, 10, 59, 50), 100, 1000), Trade(At(day, 10, 59, 55), 101, 1010),
        Trade(At(day, 10, 59, 58), 250, 1010 + kPrint), Trade(At(day, 11, 0, 5), 102, 1020 + kPrint),
        Trade(At(day, 11, 0, 10), 103, 1030)}},
  };
  for (const HourCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto e = Engine(IST_10HOURS);
    // As the store's tick reader gives the rows to the chart.
    TStoredTicks ticks(OneTradeBound(TRecSymbol{}));  // Engine()'s instrument: no main series
    for (TBlockRT t : c.Trades)
      if (ticks.Take(t)) e->AddTickH10(t);
    ASSERT_EQ(e->IstoCurrent, 1);
    std::vector<std::pair<double, double>> levels;
    for (std::size_t i = 0; i < e->Isto10[1].Prezzi.size(); ++i)
      levels.push_back({e->Isto10[1].Prezzi[i], e->Isto10[1].Volumi[i]});
    std::sort(levels.begin(), levels.end());
    // The hour opens with one contract, the trade after it counts its rise.
    EXPECT_EQ(levels, (std::vector<std::pair<double, double>>{{102, 1}, {103, 10}}));
    EXPECT_EQ(e->Isto10[1].OpenPrice, 102);
  }
}

TEST(PeriodProfilesTest, SwingsOpenShiftAndRebuildTheNewest) {
  auto e = Engine(IST_10SWING);
  const DateTime day = D(2026, 12, 8);
  auto level = [&](double price, Volume cum, int minute) { return Trade(At(day, 10, minute), price, cum); };
  e->AddSwingLevel(level(100, 300, 0), false, false);
  EXPECT_EQ(e->Isto10[0].Volumi, std::vector<double>{300});
  e->AddSwingLevel(level(100.25, 320, 0), false, false);
  EXPECT_EQ(e->Isto10[0].Volumi, (std::vector<double>{300, 20}));
  Volume cum = 320;
  for (int s = 1; s <= 9; ++s) {
    e->AddSwingLevel(level(100 + s, cum += 10, s), true, false);
    e->AddSwingLevel(level(100.5 + s, cum += 10, s), false, false);
  }
  ASSERT_EQ(e->IstoCurrent, 9);
  EXPECT_EQ(e->Isto10[9].Volumi, (std::vector<double>{1, 10}));
  EXPECT_EQ(e->Isto10[9].Data, At(day, 10, 9));
  EXPECT_EQ(e->Isto10[9].OpenPrice, 0);
  // An eleventh swing drops the first.
  e->AddSwingLevel(level(111, cum += 10, 10), true, false);
  EXPECT_EQ(e->IstoCurrent, 9);
  EXPECT_EQ(e->Isto10[0].Data, At(day, 10, 1));
  // Reset rebuilds the newest swing in its own slot.
  e->AddSwingLevel(level(120, cum += 10, 11), true, true);
  EXPECT_EQ(e->IstoCurrent, 9);
  EXPECT_EQ(e->Isto10[9].Prezzi, std::vector<double>{120});
  EXPECT_EQ(e->Isto10[8].Data, At(day, 10, 9));

  // With fewer swings than slots the newest is rebuilt where it was, without a gap.
  auto f = Engine(IST_10SWING);
  f->AddSwingLevel(level(100, 300, 0), false, false);
  f->AddSwingLevel(level(101, 310, 1), true, false);
  f->AddSwingLevel(level(102, 320, 2), true, false);
  f->AddSwingLevel(level(105, 330, 3), true, true);
  EXPECT_EQ(f->IstoCurrent, 2);
  EXPECT_EQ(f->Isto10[2].Prezzi, std::vector<double>{105});
  EXPECT_EQ(f->Isto10[1].Prezzi, std::vector<double>{101});
  EXPECT_TRUE(f->Isto10[3].Empty);

  // The only swing rebuilt: it opens again in slot 0 as a new swing.
  auto g = Engine(IST_10SWING);
  g->AddSwingLevel(level(100, 300, 0), false, false);
  g->AddSwingLevel(level(101, 900, 1), true, true);
  EXPECT_EQ(g->IstoCurrent, 0);
  EXPECT_EQ(g->Isto10[0].Prezzi, std::vector<double>{101});
  EXPECT_EQ(g->Isto10[0].Volumi, std::vector<double>{1});
  g->AddSwingLevel(level(101.25, 910, 1), false, false);
  EXPECT_EQ(g->Isto10[0].Volumi, (std::vector<double>{1, 10}));
}

// ---------------------------------------------------------------- irregular ranges

TEST(PeriodProfilesTest, IrregularRangesFillTheSlotsTheChartNames) {
  auto e = Engine(IST_5IRREGULAR);
  e->AddIstoRowIrregular(IstoRow(D(2026, 11, 2), 100, 10), 2);
  e->AddIstoRowIrregular(IstoRow(D(2026, 11, 9), 100, 5), 2);   // another day, same slot: merged
  e->AddIstoRowIrregular(IstoRow(D(2026, 11, 9), 101, 7), 2);
  e->AddIstoRowIrregular(IstoRow(D(2026, 10, 1), 90, 3), 0);
  e->AddIstoRowIrregular(IstoRow(D(2026, 10, 1), 91, 3), 5);    // no such range
  e->AddIstoRowIrregular(IstoRow(D(2026, 10, 1), 92, 3), -1);
  EXPECT_EQ(e->IstoCurrent, 0);
  EXPECT_EQ(e->Isto5[2].Prezzi, (std::vector<double>{100, 101}));
  EXPECT_EQ(e->Isto5[2].Volumi, (std::vector<double>{15, 7}));
  EXPECT_EQ(e->Isto5[2].LastPrice, 101);
  EXPECT_EQ(e->Isto5[0].Prezzi, std::vector<double>{90});
  EXPECT_TRUE(e->Isto5[1].Empty);
  e->ClearIsto5();
  EXPECT_EQ(e->IstoCurrent, 0);
  for (const TArrIstOggiIeri& s : e->Isto5) EXPECT_TRUE(s.Empty);
}

TEST(PeriodProfilesTest, RowsAndTradesWithoutAValidPriceOrTimeAreSkipped) {
  TraceRecorder traces;
  TCalcClass e(IST_10, EngineServices{nullptr, &traces, nullptr});
  e.AddIstoRowG10(IstoRow(NAN, 100, 10));
  e.AddIstoRowG10(IstoRow(D(2026, 12, 8), 1e308, 10));
  e.AddLiveTickG10(Trade(D(2026, 12, 8), INFINITY, 10));
  e.AddTickH10(Trade(NAN, 1, 1));
  EXPECT_EQ(e.IstoCurrent, -1);
  EXPECT_EQ(traces.Lines.size(), 1u);
  // A session-price row keeps its negative volume; its prices beyond any market are not taken.
  TBlockRT session = SessionRow(D(2026, 12, 8), 1e308, 101, 102, 1e-310);
  e.AddIstoRowG10(session);
  ASSERT_EQ(e.IstoCurrent, 0);
  EXPECT_EQ(e.Isto10[0].OP1, 0);
  EXPECT_EQ(e.Isto10[0].OP2, 101);
  EXPECT_EQ(e.Isto10[0].CL1, 102);
  EXPECT_EQ(e.Isto10[0].CL2, 0);
}

// Every trade routine of the family, after a first trade at volume 500.
TEST(PeriodProfilesTest, TradesAreRefusedOrTakenByTheRecordCheck) {
  using TradeIntake = void (TCalcClass::*)(const TBlockRT&);
  const std::pair<std::uint8_t, TradeIntake> routines[] = {
      {IST_5, &TCalcClass::AddTickRowG5},       {IST_5, &TCalcClass::AddLiveTickG5},
      {IST_10, &TCalcClass::AddLiveTickG10},    {IST_10WEEKS, &TCalcClass::AddLiveTickW10},
      {IST_10MONTHS, &TCalcClass::AddTickRowM10}, {IST_10HOURS, &TCalcClass::AddTickH10}};
  const DateTime day = D(2026, 12, 8) + 10.0 / 24;
  for (const RecordCase& c : kRecordCases) {
    for (const auto& [style, routine] : routines) {
      SCOPED_TRACE(::testing::Message() << c.Name << " style " << int{style});
      TraceRecorder traces;
      TCalcClass e(style, EngineServices{nullptr, &traces, nullptr});
      e.BlockTrade = 1000000;
      (e.*routine)(Trade(day, 100, 500));
      (e.*routine)(Trade(c.BadTime != 0 ? c.BadTime : day + 1e-5, c.Price, c.CumVolume));
      EXPECT_EQ(traces.Lines.size(), c.Taken ? 0u : 1u);
      const TArrIstOggiIeri& s = e.UsesIsto5() ? e.Isto5[0] : e.Isto10[0];
      for (double v : s.Volumi) EXPECT_TRUE(std::isfinite(v));
      if (!c.Taken) {
        EXPECT_EQ(s.LastCumVolume, 500);
        EXPECT_EQ(s.Prezzi, std::vector<double>{100});
      }
    }
  }
  // The swing levels carry a cumulative volume too.
  TraceRecorder traces;
  TCalcClass e(IST_10SWING, EngineServices{nullptr, &traces, nullptr});
  e.AddSwingLevel(Trade(day, 100, -5), false, false);
  e.AddSwingLevel(Trade(day, 100, kVolMax), false, false);
  EXPECT_EQ(e.IstoCurrent, -1);
  EXPECT_EQ(traces.Lines.size(), 1u);
}

}  // namespace
}  // namespace qv::test
