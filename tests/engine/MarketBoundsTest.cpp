// The bounds every intake of the engine applies to outside values: no rise of the
// cumulative volume past one trade of any market is taken as a trade, and no value of the
// instrument master, stored row or server file that no market has reaches an array.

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
      {"line stored", LINEARE, feed(&E::AddLineHistRow),
       [](const TCalcClass& e) { return Sum(e.LineBuyVolume) + Sum(e.LineSellVolume); }},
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
      {"bid/ask stored", BIDASK_H, feed(&E::AddBidAskHistRow),
       [](const TCalcClass& e) { return e.AskVolume + e.BidVolume; }},
  };
}

// 1000 (the first trade), 1010, then a rise inside a block-trade band and 10 more.
struct RiseCase {
  Volume Rise;
  bool Taken;
};

// What the intake takes of the last two trades.
double TakenOfRise(const TradeIntakeCase& in, TCalcClass& e, Volume rise) {
  double t = At(kDay, 10, 0);
  auto trade = [&](Volume v) { in.Feed(e, Trade(t += 1e-5, 100, v, /*inBand*/ 1)); };
  trade(1000);
  trade(1010);
  const double before = in.Taken(e);
  trade(1010 + rise);
  trade(1020 + rise);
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
      EXPECT_EQ(TakenOfRise(in, e, c.Rise), c.Taken ? static_cast<double>(c.Rise) + 10 : 10.0);
      // Traced once, as a rise and not as a bad record (a stored bid/ask row just counts 0).
      if (c.Taken || in.Style == BIDASK_H) {
        EXPECT_TRUE(traces.Lines.empty());
      } else {
        ASSERT_EQ(traces.Lines.size(), 1u);
        EXPECT_NE(traces.Lines[0].find("contracts, more than one trade of the instrument (at most 10000000000), taken as no trade"),
                  std::string::npos);
      }
    }
  }
}

// One trade is judged by one bound in every window: 5000 bars of the instrument's
// smallest bar size (here 100), so that a garbled print inside a band, below the largest
// trade of any market, reaches no line, bar or profile intake, nor the daily builder.
TRecSymbol BoundInstrument() {
  TRecSymbol s;
  s.CodDB = "FIB";
  s.BlockTrade = 500;
  s.BarreTT = 0;  // a series without bars does not bound the trade
  s.BarreA = 100;
  s.BarreB = 1000;
  s.PressBook = 100;
  s.SecIndVolumi = 60;
  s.OraOpen1 = s.OraOpen2 = 9.0 / 24;
  s.OraClose1 = s.OraClose2 = 17.5 / 24;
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
      EXPECT_EQ(TakenOfRise(in, e, c.Rise), c.Taken ? static_cast<double>(c.Rise) + 10 : 10.0);
    }
  }
}

TEST(TradeBoundTest, TheDailyBuilderJudgesATradeByTheInstrumentsBound) {
  for (const RiseCase& c : kInstrumentRises) {
    SCOPED_TRACE(c.Rise);
    TDailyClass b(BoundInstrument());
    double t = At(kDay, 10, 0);
    for (const Volume v : {Volume{1000}, Volume{1010}, 1010 + c.Rise, 1020 + c.Rise})
      b.AddTick(Trade(t += 1e-5, 100, v, /*inBand*/ 1));
    // The opening trade counts one contract; a refused rise is left out whole, and the
    // trade after it, counted from the volume before it, is past the bound too.
    ASSERT_EQ(b.DayCount, 1);
    EXPECT_EQ(b.Volume1[0], c.Taken ? 1 + 10 + c.Rise + 10 : 1 + 10);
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
    double t = At(kDay, 10, 0);
    for (Volume v : {Volume{1000}, Volume{1010}, 1010 + rise, Volume{1020}}) d.AddTick(Trade(t += 1e-5, 100, v));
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
