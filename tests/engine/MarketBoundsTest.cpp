// The bounds every intake of the engine applies to outside values: behind the store's tick
// reader no rise of the cumulative volume past one trade of any market is taken as a trade,
// and no value of the instrument master, stored row or server file that no market has
// reaches an array.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "EngineLimits.h"
#include "EngineTestKit.h"
#include "PrintFeeds.h"
#include "StoredTicks.h"
#include "TCalcClass.h"
#include "TDailyClass.h"

namespace qv::test {
namespace {

constexpr double kDay = 46363;  // a Monday

// One intake of trades and the volume it has taken so far.
struct TradeIntakeCase {
  const char* Name;
  std::uint8_t Style;
  std::function<void(TCalcClass&, const TBlockRT&)> Feed;
  std::function<double(const TCalcClass&)> Taken;
};

double Sum(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

const TArrIstOggiIeri& Slot0(const TCalcClass& e) { return e.UsesIsto5() ? e.Isto5[0] : e.Isto10[0]; }

std::vector<TradeIntakeCase> TradeIntakes() {
  using E = TCalcClass;
  auto feed = [](void (E::*f)(const TBlockRT&)) {
    return [f](TCalcClass& e, const TBlockRT& r) { (e.*f)(r); };
  };
  auto profile = [](const TCalcClass& e) { return Sum(Slot0(e).Volumi); };
  return {
      // Stored trades without quotes have no side: the bars' volume, not buyers and sellers.
      {"line stored", LINEARE, feed(&E::AddLineHistRow), [](const TCalcClass& e) { return Sum(e.LineTotVolume); }},
      {"line live", LINEARE, feed(&E::AddLineLiveTick),
       [](const TCalcClass& e) { return Sum(e.LineBuyVolume) + Sum(e.LineSellVolume); }},
      {"bars", CVBARS_A, feed(&E::AddBarTick), [](const TCalcClass& e) { return Sum(e.BarVolume); }},
      {"daily", CVBARS_DAILY, feed(&E::AddDailyLiveTick), [](const TCalcClass& e) { return Sum(e.BarVolume); }},
      {"weekly", CVBARS_WEEKLY, feed(&E::AddWeeklyLiveTick), [](const TCalcClass& e) { return Sum(e.BarVolume); }},
      {"overshoot", IST_OVERSHOOTING, feed(&E::AddOverShootTick),
       [](const TCalcClass& e) { return Sum(e.OverShootDays.at(0).Volumes); }},
      {"five days stored", IST_5, feed(&E::AddTickRowG5), profile},
      {"five days live", IST_5, feed(&E::AddLiveTickG5), profile},
      {"five weeks live", IST_5WEEKLY, feed(&E::AddLiveTickW5), profile},
      {"ten days live", IST_10, feed(&E::AddLiveTickG10), profile},
      {"ten weeks live", IST_10WEEKS, feed(&E::AddLiveTickW10), profile},
      {"ten months stored", IST_10MONTHS, feed(&E::AddTickRowM10), profile},
      {"ten hours", IST_10HOURS, feed(&E::AddTickH10), profile},
      {"swings", IST_10SWING, [](TCalcClass& e, const TBlockRT& r) { e.AddSwingLevel(r, false, false); }, profile},
      // A bid and an ask before the day's first trade: without them no stored trade has a side.
      {"bid/ask stored", BIDASK_H,
       [](TCalcClass& e, const TBlockRT& r) {
         if (!e.QuotesOfDay(r.Time))
           for (const bool ask : {false, true}) e.AddBidAskHistRow(Quote(r.Time - 1e-6, 100, ask));
         e.AddBidAskHistRow(r);
       },
       [](const TCalcClass& e) { return e.AskVolume + e.BidVolume; }},
  };
}

// 1000 (the first trade), 1010, then a rise inside a block-trade band and 10 more.
struct RiseCase {
  Volume Rise;
  bool Taken;
};

// What the intake takes of the last two trades, behind the store's tick reader (rows of an
// earlier version); *refused: the rows the reader refused.
double TakenOfRise(const TradeIntakeCase& in, TCalcClass& e, const TRecSymbol& s, Volume rise,
                   std::uint64_t* refused = nullptr) {
  double t = At(kDay, 10, 0);
  TStoredTicks ticks(OneTradeBound(s));
  auto trade = [&](Volume v) {
    TBlockRT r = Trade(t += 1e-5, 100, v, /*inBand*/ 1);
    if (ticks.Take(r)) in.Feed(e, r);
  };
  if (refused) *refused = 0;
  trade(1000);
  trade(1010);
  const double before = in.Taken(e);
  trade(1010 + rise);
  trade(1020 + rise);
  if (refused) *refused = ticks.Refused();
  return in.Taken(e) - before;
}

TEST(TradeBoundTest, NoIntakeTakesARisePastOneTrade) {
  const RiseCase rises[] = {{MaxTradeVolume, true},
                            {MaxTradeVolume + 1, false},
                            {MaxMarketVolume - 1020, false}};
  for (const TradeIntakeCase& in : TradeIntakes()) {
    for (const RiseCase& c : rises) {
      SCOPED_TRACE(::testing::Message() << in.Name << " rise " << c.Rise);
      TraceRecorder traces;
      TCalcClass e(in.Style, EngineServices{nullptr, &traces, nullptr});
      TRecSymbol s;
      s.CodDB = "FIB";
      s.BlockTrade = 500;
      s.BarreA = 10000000;  // a whole trade stays within the bound of bars
      s.PressBook = 100;
      s.SecIndVolumi = 60;
      s.OraOpen1 = s.OraOpen2 = 9.0 / 24;
      s.OraClose1 = s.OraClose2 = 17.5 / 24;
      e.SetSymbolParameters(s);
      std::uint64_t refused = 0;
      EXPECT_EQ(TakenOfRise(in, e, s, c.Rise, &refused), c.Taken ? static_cast<double>(c.Rise) + 10 : 10.0);
      // The reader refused it once, and the engine never saw it: no bad record either.
      EXPECT_EQ(refused, c.Taken ? 0u : 1u);
      EXPECT_TRUE(traces.Lines.empty());
    }
  }
}

// One trade is judged by one bound in every window: 5000 bars of the instrument's main
// series (BarreA 100 here), so that a garbled print inside a band, below the largest trade
// of any market, reaches no line, bar or profile intake, nor the daily builder.
TRecSymbol BoundInstrument() {
  TRecSymbol s = PrintInstrument();
  s.ReqToIB = TRecSymbol{}.ReqToIB;
  s.BarreTT = 0;  // no finer series
  return s;
}

const RiseCase kInstrumentRises[] = {{500'000, true}, {500'001, false}, {9'999'999'999, false}};

TEST(TradeBoundTest, EveryIntakeJudgesATradeByTheInstrumentsBound) {
  EXPECT_EQ(OneTradeBound(BoundInstrument()), 500'000);
  for (const TradeIntakeCase& in : TradeIntakes()) {
    SCOPED_TRACE(in.Name);
    for (const RiseCase& c : kInstrumentRises) {
      SCOPED_TRACE(c.Rise);
      TCalcClass e(in.Style);
      e.SetSymbolParameters(BoundInstrument());
      EXPECT_EQ(TakenOfRise(in, e, BoundInstrument(), c.Rise), c.Taken ? static_cast<double>(c.Rise) + 10 : 10.0);
    }
  }
}

// A finer series (BarreTT 1, BarreB 500 beside BarreA 100) does not bound the trade: an
// ordinary trade of 6,000 contracts (60 bars of A) reaches every window and the daily
// builder. Only the finer series' own chart leaves it out of its bars (6,000 bars of one
// contract, past 5000), traced once; a trade of 5,000 of its bars it takes.
TEST(TradeBoundTest, AFinerSeriesGuardsOnlyItsOwnBars) {
  TRecSymbol s = BoundInstrument();
  s.BarreTT = 1;
  s.BarreB = 500;
  EXPECT_EQ(OneTradeBound(s), 500'000);
  EXPECT_EQ(OneTradeBound(0), MaxTradeVolume);  // no main series: the largest trade of any market
  const RiseCase rises[] = {{6'000, true}, {500'000, true}, {500'001, false}};
  for (const TradeIntakeCase& in : TradeIntakes()) {
    SCOPED_TRACE(in.Name);
    for (const RiseCase& c : rises) {
      SCOPED_TRACE(c.Rise);
      TCalcClass e(in.Style);
      e.SetSymbolParameters(s);
      EXPECT_EQ(TakenOfRise(in, e, s, c.Rise), c.Taken ? static_cast<double>(c.Rise) + 10 : 10.0);
    }
  }
  for (const RiseCase& c : {RiseCase{5'000, true}, RiseCase{6'000, false}}) {
    SCOPED_TRACE(::testing::Message() << "the finer series' chart, rise " << c.Rise);
    TraceRecorder traces;
    TCalcClass e(CVBARS_TT, EngineServices{nullptr, &traces, nullptr});
    e.SetSymbolParameters(s);
    const TradeIntakeCase bars{"bars", CVBARS_TT, [](TCalcClass& x, const TBlockRT& r) { x.AddBarTick(r); },
                               [](const TCalcClass& x) { return Sum(x.BarVolume); }};
    EXPECT_EQ(TakenOfRise(bars, e, s, c.Rise), c.Taken ? static_cast<double>(c.Rise) + 10 : 10.0);
    ASSERT_EQ(traces.Lines.size(), c.Taken ? 0u : 1u);
    if (!c.Taken) {
      EXPECT_NE(traces.Lines[0].find("bars, taken as no trade"), std::string::npos) << traces.Lines[0];
    }
  }
  TDailyClass b(s);
  double t = At(kDay, 10, 0);
  for (const Volume v : {1000, 1010, 7010, 7020}) b.AddTick(Trade(t += 1e-5, 100, v, /*inBand*/ 1));
  EXPECT_EQ(b.Volume1[0], 1 + 10 + 6000 + 10);
}

// Behind the store's tick reader, a rise past one trade of the instrument (280,000 contracts:
// BarreA 56) is left out of the day's session volume whole and moves its base, so the trades after it count from it;
// when the feed takes the print back, the fall gives it back first. Each record counts
// what the table says: the opening trade one contract, an ordinary trade its rise.
struct BuilderRecord {
  Volume Cum;
  double Price;
  Volume Counts;
};

struct BuilderCase {
  const char* Name;
  std::vector<BuilderRecord> Records;
};

TEST(TradeBoundTest, TheDailyBuilderJudgesATradeByTheInstrumentsBound) {
  TRecSymbol s = BoundInstrument();
  s.BarreA = 56;
  ASSERT_EQ(OneTradeBound(s), 280'000);
  const BuilderCase cases[] = {
      {"a rise of one trade", {{1000, 100, 1}, {1010, 100, 10}, {281'010, 200, 280'000}, {281'020, 101, 10}}},
      {"a refused rise that persists",
       {{1000, 100, 1}, {1010, 100, 10}, {281'011, 200, 0}, {281'021, 101, 10}, {281'031, 102, 10}}},
      {"a print past any market that persists",
       {{1000, 100, 1}, {1010, 100, 10}, {10'000'001'010, 200, 0}, {10'000'001'020, 101, 10}}},
      {"a print, then back", {{1000, 100, 1}, {1010, 100, 10}, {281'011, 200, 0}, {1020, 101, 10}, {1030, 102, 10}}},
      {"a print, then back below its level",
       {{1000, 100, 1}, {1010, 100, 10}, {281'011, 200, 0}, {1005, 101, 0}, {1015, 102, 5}}},
      {"two prints, then back",
       {{1000, 100, 1}, {1010, 100, 10}, {281'011, 200, 0}, {562'012, 200, 0}, {1020, 101, 10}}},
  };
  for (const BuilderCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDailyClass b(s);
    TStoredTicks ticks(OneTradeBound(s));
    double t = At(kDay, 10, 0);
    Volume volume = 0;
    double priceVolume = 0;
    for (const BuilderRecord& r : c.Records) {
      TBlockRT row = Trade(t += 1e-5, r.Price, r.Cum, /*inBand*/ 1);
      if (ticks.Take(row)) b.AddTick(row);
      volume += r.Counts;
      priceVolume += static_cast<double>(r.Counts) * r.Price;
    }
    ASSERT_EQ(b.DayCount, 1);
    EXPECT_EQ(b.Volume1[0], volume);
    EXPECT_DOUBLE_EQ(b.VWAP1[0], priceVolume / static_cast<double>(volume));
    EXPECT_EQ(b.Volume2[0], volume);  // the sessions overlap all day
  }
}

// The trend chart's day volume behind the store's tick reader, as the other windows count it:
// a rise past one trade of
// the instrument (BarreA 100: 500,000) stays out of it while the source keeps it, and a
// fall after it gives it back first. Each record's day volume is what the table says.
struct TrendLiveCase {
  const char* Name;
  std::vector<std::pair<Volume, Volume>> CumAndCounted;
};

TEST(TradeBoundTest, TheTrendsDayVolumeLeavesOutARisePastOneTrade) {
  const TrendLiveCase cases[] = {
      {"a rise of one trade", {{1000, 1000}, {1010, 1010}, {501'010, 501'010}, {501'020, 501'020}}},
      {"a refused rise that persists", {{1000, 1000}, {1010, 1010}, {501'011, 1010}, {501'021, 1020}}},
      {"a print past any market that persists",
       {{1000, 1000}, {1010, 1010}, {10'000'001'010, 1010}, {10'000'001'020, 1020}}},
      {"a print, then back", {{1000, 1000}, {1010, 1010}, {501'011, 1010}, {1020, 1020}, {1030, 1030}}},
      {"two prints, then back", {{1000, 1000}, {1010, 1010}, {501'011, 1010}, {1'002'012, 1010}, {1020, 1020}}},
      {"a refused rise, then the next day", {{1000, 1000}, {501'001, 1000}, {501'011, 1010}, {40, 40}, {50, 50}}},
  };
  for (const TrendLiveCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TraceRecorder traces;
    TCalcClass single(VOL_TEND, EngineServices{nullptr, &traces, nullptr});
    single.SetSymbolParameters(BoundInstrument());
    TCalcClass synoptic(SIN_QORVEND);
    synoptic.SetSinSymbolList({TSinSymbol{"FIB", 100}});
    double t = At(kDay, 10, 0);
    TStoredTicks ticks(OneTradeBound(BoundInstrument()));
    for (const auto& [cum, counted] : c.CumAndCounted) {
      SCOPED_TRACE(cum);
      TBlockRT r = Trade(t += 1e-5, 100, cum, /*inBand*/ 1);
      if (!ticks.Take(r)) continue;
      single.AddTendenzialeLiveTick(r);
      synoptic.AddSinTendenzialeLiveTick(r);
      EXPECT_EQ(single.Tendenziale.LiveCumVolume, static_cast<double>(counted));
      EXPECT_EQ(synoptic.SinTendenziale.Entries[0].LiveCumVolume, static_cast<double>(counted));
    }
    EXPECT_LE(traces.Lines.size(), 1u);
  }
}

// The live trade size of the bid/ask chart comes from the source as it is.
TEST(TradeBoundTest, ALiveTradeSizeNoTradeHasCountsNothing) {
  const std::pair<Volume, double> sizes[] = {{7, 7}, {MaxTradeVolume, 1e10}, {MaxTradeVolume + 1, 0},
                                             {MaxMarketVolume, 0}, {-5, 0}};
  for (const auto& [size, counted] : sizes) {
    SCOPED_TRACE(size);
    TCalcClass e(BIDASK_R);
    TBlockRT r = Trade(At(kDay, 10, 0), 100, 1000);
    r.TradeSize = size;
    e.AddBidAskLiveTick(r);
    EXPECT_EQ(e.AskVolume + e.BidVolume, counted);
  }
}

TEST(TradeBoundTest, TheDailyBuilderLeavesOutARisePastOneTrade) {
  TRecSymbol s;
  s.OraOpen1 = s.OraOpen2 = 9.0 / 24;
  s.OraClose1 = s.OraClose2 = 17.5 / 24;
  // 1000 (the opening trade, one contract), 1010, the rise, 1020: after a rise taken 1020 is
  // a fall.
  const std::pair<Volume, Volume> cases[] = {{MaxTradeVolume, 1 + 10 + MaxTradeVolume},
                                             {MaxTradeVolume + 1, 1 + 10 + 10},
                                             {MaxMarketVolume - 1010, 1 + 10 + 10}};
  for (const auto& [rise, volume] : cases) {
    SCOPED_TRACE(rise);
    TDailyClass d(s);
    TStoredTicks ticks(OneTradeBound(s));
    double t = At(kDay, 10, 0);
    for (Volume v : {Volume{1000}, Volume{1010}, 1010 + rise, Volume{1020}}) {
      TBlockRT row = Trade(t += 1e-5, 100, v);
      if (ticks.Take(row)) d.AddTick(row);
    }
    ASSERT_EQ(d.DayCount, 1);
    EXPECT_EQ(d.Volume1[0], volume);
    EXPECT_DOUBLE_EQ(d.VWAP1[0], 100);
  }
}

// ------------------------------------------------------------------ master values

struct MasterCase {
  const char* Name;
  std::uint8_t Style;
  std::function<void(TRecSymbol&)> Set;
  std::function<void(const TCalcClass&)> Check;
};

TRecSymbol LineSymbol() {
  TRecSymbol s;
  s.CodDB = "FIB";
  s.BlockTrade = 500;
  s.BarreA = s.BarreB = s.BarreTT = 100;
  s.Overshooting = s.OvershootingB = 2;
  s.DecayMM = 0.1;
  s.BarreMM = 20;
  s.DecayPress = 0.6;
  s.SecIndVolumi = 60;
  s.PressBook = 200;
  return s;
}

void AllFinite(const TCalcClass& c) {
  TCalcClass& e = const_cast<TCalcClass&>(c);
  e.ForEachPointArray([](const auto& a) {
    for (auto x : a) ASSERT_TRUE(std::isfinite(static_cast<double>(x)));
  });
  for (const auto* a : {&e.BarClose, &e.CloseMM, &e.BoolUP, &e.BoolDOWN, &e.BarVSI, &e.RealBollingerUP})
    for (double x : *a) ASSERT_TRUE(std::isfinite(x));
  EXPECT_TRUE(std::isfinite(e.AlarmAcc));
  EXPECT_TRUE(std::isfinite(e.AlarmPBA));
}

TEST(MasterBoundsTest, ValuesNoMarketHasNeverReachTheStudies) {
  const MasterCase cases[] = {
      {"DecayPress 1e308", LINEARE, [](TRecSymbol& s) { s.DecayPress = 1e308; },
       [](const TCalcClass& e) { EXPECT_EQ(e.PressDecayRate, 0); }},
      {"DecayPress -1e308", LINEARE, [](TRecSymbol& s) { s.DecayPress = -1e308; },
       [](const TCalcClass& e) { EXPECT_EQ(e.PressDecayRate, 0); }},
      {"DecayPress of the demo", LINEARE, [](TRecSymbol& s) { s.DecayPress = 60; },
       [](const TCalcClass& e) { EXPECT_EQ(e.PressDecayRate, 1); }},
      {"DecayMM -1e308", CVBARS_A, [](TRecSymbol& s) { s.DecayMM = -1e308; },
       [](const TCalcClass& e) { EXPECT_EQ(e.DecayMM, 0); }},
      {"DecayMM 5", CVBARS_A, [](TRecSymbol& s) { s.DecayMM = 5; }, [](const TCalcClass& e) { EXPECT_EQ(e.DecayMM, 1); }},
      {"band width 1e308", LINEARE, [](TRecSymbol& s) { s.Overshooting = 1e308; },
       [](const TCalcClass& e) { EXPECT_EQ(e.Overshooting, 0); }},
      {"bar size of the largest volume type", LINEARE,
       [](TRecSymbol& s) { s.BarreA = std::numeric_limits<Volume>::max(); },
       [](const TCalcClass& e) { EXPECT_EQ(e.BarSize, MaxMarketVolume); }},
      {"negative bar size", CVBARS_B, [](TRecSymbol& s) { s.BarreB = -100; },
       [](const TCalcClass& e) { EXPECT_EQ(e.BarSize, 0); }},
      {"block-trade threshold past any day", LINEARE,
       [](TRecSymbol& s) { s.BlockTrade = std::numeric_limits<Volume>::max(); },
       [](const TCalcClass& e) { EXPECT_EQ(e.BlockTrade, MaxMarketVolume); }},
      {"book-pressure volume 1e18", LINEARE, [](TRecSymbol& s) { s.PressBook = 1000000000000000000; },
       [](const TCalcClass& e) { EXPECT_EQ(e.PressBook, MaxMarketVolume); }},
  };
  for (const MasterCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FixedClock clock(kDay + 2);
    TCalcClass e(c.Style, EngineServices{&clock, nullptr, nullptr});
    TRecSymbol s = LineSymbol();
    c.Set(s);
    e.SetSymbolParameters(s);
    c.Check(e);
    double t = At(kDay, 10, 0);
    for (int i = 0; i < 400; ++i) {
      const TBlockRT r = Trade(t += 2e-6, 100 + (i * 7 % 11) * 0.25, 1000 + 37 * i, 0, static_cast<std::uint8_t>(i % 2));
      if (c.Style == LINEARE)
        e.AddLineLiveTick(r);
      else
        e.AddBarTick(r);
    }
    AllFinite(e);
  }
}

// ------------------------------------------------------------------ stored rows and server files

TEST(StoredBoundsTest, AWeeklyVsiNoMarketHasIsNoRow) {
  for (double vsi : {-1e308, 1e300, static_cast<double>(MaxRunningVolume) * 2}) {
    SCOPED_TRACE(vsi);
    TCalcClass e(CVBARS_WEEKLY);
    TBlockRT row = BarRow(kDay, 100, 101, 99, 100, 5);
    row.CumVolume = 1000;
    e.AddWeeklyBarRow(row);
    row.Time = kDay + 1;
    row.VSI = vsi;
    e.AddWeeklyBarRow(row);
    ASSERT_EQ(e.BarCount, 1);
    EXPECT_EQ(e.BarVSI[0], 5);
    EXPECT_EQ(e.BarVolume[0], 1000);
    e.AddWeeklyLiveTick(Trade(kDay + 2 + 0.4, 100, 50));
    for (double x : e.BarVSI) EXPECT_TRUE(std::isfinite(x));
  }
  // A VSI at the bound is one.
  TCalcClass e(CVBARS_WEEKLY);
  TBlockRT row = BarRow(kDay, 100, 101, 99, 100, -static_cast<double>(MaxRunningVolume));
  e.AddWeeklyBarRow(row);
  EXPECT_EQ(e.BarCount, 1);
}

TEST(StoredBoundsTest, AStoredLevelVolumeNoDayHasIsNoRow) {
  using E = TCalcClass;
  const std::pair<std::uint8_t, void (E::*)(const TBlockRT&)> intakes[] = {
      {IST_5, &E::AddIstoRowG5}, {IST_5WEEKLY, &E::AddIstoRowW5}, {IST_10, &E::AddIstoRowG10},
      {IST_10WEEKS, &E::AddIstoRowW10}, {IST_10MONTHS, &E::AddIstoRowM10}};
  for (const auto& [style, intake] : intakes) {
    for (Volume v : {Volume{3000000000000000000}, MaxMarketVolume + 1}) {
      SCOPED_TRACE(::testing::Message() << int{style} << " volume " << v);
      TraceRecorder traces;
      TCalcClass e(style, EngineServices{nullptr, &traces, nullptr});
      TBlockRT level = Trade(kDay, 100, 10);
      (e.*intake)(level);
      level.Last = 101;
      level.CumVolume = v;
      (e.*intake)(level);
      level.Last = 102;
      level.CumVolume = MaxMarketVolume;  // a day's volume at one price is one
      (e.*intake)(level);
      const TArrIstOggiIeri& s = Slot0(e);
      EXPECT_EQ(Sum(s.Volumi), 10 + static_cast<double>(MaxMarketVolume));
      EXPECT_EQ(s.FindLevel(101), -1);
      EXPECT_EQ(traces.Lines.size(), 1u);
    }
  }
}

TEST(StoredBoundsTest, ASessionPriceOfTheServerFileNoMarketHasIsIgnored) {
  const double bad[] = {1e308, -1e308, 1e-310, MaxMarketPrice * 2};
  for (double p : bad) {
    SCOPED_TRACE(p);
    TraceRecorder traces;
    TCalcClass e(VOLUME_PROFILE_10_SESSIONS, EngineServices{nullptr, &traces, nullptr});
    e.SetIstoOpenClose10(4500, 0, 0, 0);  // opens slot 0
    e.SetIstoOpenClose10(0, p, 0, 0);
    e.SetIstoOpenClose10(0, 0, p, 0);
    e.SetIstoOpenClose10(p, 0, 0, 0);  // would open the next slot
    e.SetIstoOpenClose10(0, 0, 0, 4510);
    ASSERT_EQ(e.IstoCurrent, 0);
    EXPECT_EQ(e.Isto10[0].OP1, 4500);
    EXPECT_EQ(e.Isto10[0].OP2, 0);
    EXPECT_EQ(e.Isto10[0].CL1, 0);
    EXPECT_EQ(e.Isto10[0].CL2, 4510);
    EXPECT_EQ(traces.Lines.size(), 1u);
  }
}

// A bar size of the largest volume type: the day volumes are products of it with a bar's
// number within the day.
TEST(StoredBoundsTest, TrendBarsOfTheLargestBarSizeNeverOverflow) {
  TCalcClass e(VOL_TEND);
  e.BarSize = std::numeric_limits<Volume>::max();
  TCalcClass syn(SIN_QORVEND);
  syn.SetSinSymbolList({TSinSymbol{"FIB", std::numeric_limits<Volume>::max()}});
  EXPECT_EQ(syn.SinTendenziale.Entries[0].BarSize, MaxMarketVolume);
  for (int d = 0; d < 5; ++d)
    for (int b = 0; b < 4; ++b) {
      TBlockRT row = BarRow(At(46000 + d, 9 + b, 0), 100, 100, 100, 100);
      row.CodDB = "FIB";
      e.AddTendenzialeRow(row);
      syn.AddSinTendenzialeRow(row);
    }
  EXPECT_EQ(e.Tendenziale.DayVolumes[3], 4 * static_cast<double>(std::numeric_limits<Volume>::max()));
  EXPECT_EQ(syn.SinTendenziale.Entries[0].DayVolumes[3], 4 * static_cast<double>(MaxMarketVolume));
  e.AddTendenzialeLiveTick(Trade(At(46010, 10, 30), 100, 5000));
  e.CalcolaVolumeTendenziale();
  syn.AddSinTendenzialeLiveTick(Trade(At(46010, 10, 30), 100, 5000));
  syn.CalcolaSinVolumeTendenziale();
  for (const TVolumeTendenziale* t : {&e.Tendenziale, &syn.SinTendenziale.Entries[0]}) {
    for (double v : t->VolAtTime) EXPECT_TRUE(std::isfinite(v) && v >= 0);
    for (double v : t->PointUp) EXPECT_TRUE(std::isfinite(v) && v >= 0);
  }
}

}  // namespace
}  // namespace qv::test
