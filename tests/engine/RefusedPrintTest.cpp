// A print the feed corrects leaves no trace in any window behind the store's tick reader,
// which judges rows of earlier versions for every one of them. A rise of the cumulative
// volume past one trade of the instrument is refused; when the feed then falls back to its true
// level, the fall gives back the refused rises it undoes, so that every intake counts as the
// feed without the print did; a refused jump the feed goes on from stays refused, and a real
// fall after it is an ordinary fall. Each
// intake's volume figures after the feed with the print equal those worked out directly
// from the feed without it (and the intake's own figures of that feed).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "EngineTestKit.h"
#include "PrintFeeds.h"
#include "PrintIntakes.h"
#include "StoredTicks.h"
#include "TCalcClass.h"
#include "TDailyClass.h"

namespace qv::test {
namespace {

constexpr double kPrintDay = 46363;  // a Monday

// One record a second from 10:00 (a print between two); inBand 0 makes the print a block
// jump past the bound.
std::vector<TBlockRT> RecordsOf(const PrintFeed& feed, std::uint8_t inBand) {
  const std::vector<DateTime> times = PrintTimes(feed, At(kPrintDay, 10, 0));
  std::vector<TBlockRT> out;
  for (std::size_t i = 0; i < feed.size(); ++i) out.push_back(Trade(times[i], feed[i].Price, feed[i].Cum, inBand));
  return out;
}

using Figures = std::vector<double>;

// ---- the figures worked out directly from a feed of ordinary trades and falls ----

// The volume of each trade after the first: its rise; a fall is no trade.
std::vector<std::pair<double, Volume>> Rises(const PrintFeed& f) {
  std::vector<std::pair<double, Volume>> out;
  for (std::size_t i = 1; i < f.size(); ++i)
    if (f[i].Cum >= f[i - 1].Cum) out.push_back({f[i].Price, f[i].Cum - f[i - 1].Cum});
  return out;
}

double RiseTotal(const PrintFeed& f) {
  double total = 0;
  for (const auto& r : Rises(f)) total += static_cast<double>(r.second);
  return total;
}

// The two-session builder keeps its base through a fall: a trade counts past the highest
// volume before it.
double RisesPastTheHighest(const PrintFeed& f) {
  double total = 0;
  Volume highest = f[0].Cum;
  for (const PrintRec& r : f)
    if (r.Cum > highest) {
      total += static_cast<double>(r.Cum - highest);
      highest = r.Cum;
    }
  return total;
}

// The line chart: each point's volume (the first from the base of its bars), then its bars,
// whose first one starts from one contract.
Figures LinePoints(const PrintFeed& f) {
  Figures out{static_cast<double>(f[0].Cum - Base(f[0].Cum, 100))};
  for (const auto& r : Rises(f)) out.push_back(static_cast<double>(r.second));
  out.push_back(-1);
  for (double b : SplitBars(f, 100, 1, Base(f[0].Cum, 100))) out.push_back(b);
  return out;
}

// A profile's levels, price and volume by ascending price: the first trade carries the whole
// day so far.
Figures Levels(std::vector<std::pair<double, double>> levels) {
  std::sort(levels.begin(), levels.end());
  Figures out;
  for (const auto& [p, v] : levels) {
    out.push_back(p);
    out.push_back(v);
  }
  return out;
}

Figures ProfileLevels(const PrintFeed& f) {
  std::vector<std::pair<double, double>> levels{{f[0].Price, static_cast<double>(f[0].Cum)}};
  for (const auto& [p, v] : Rises(f)) {
    auto at = std::find_if(levels.begin(), levels.end(), [p = p](const auto& l) { return l.first == p; });
    if (at == levels.end())
      levels.push_back({p, static_cast<double>(v)});
    else
      at->second += static_cast<double>(v);
  }
  return Levels(levels);
}

// ---- the intakes ----

using Runner = std::function<Figures(const std::vector<TBlockRT>&, const TRecSymbol&)>;

struct PrintIntake {
  const char* Name;
  Runner Run;
  std::function<Figures(const PrintFeed&)> Direct;
};

// The records as the store's tick reader gives them to every intake: a print dropped, the
// volumes after it without it.
std::vector<TBlockRT> AsStored(const std::vector<TBlockRT>& records, const TRecSymbol& symbol) {
  TStoredTicks ticks(OneTradeBound(symbol));
  std::vector<TBlockRT> out;
  for (TBlockRT r : records)
    if (r.Tipo < 2 || ticks.Take(r)) out.push_back(std::move(r));
  return out;
}

// Runs a fresh engine of the intake behind the store's tick reader over the records and
// reads its figures; first, for a window that reads quotes, a bid and an ask far above the
// feed's trades and below its prints at session edges, so that a print taken as a trade
// shows on the other side.
Runner Engine(const char* name, std::function<Figures(const TCalcClass&)> figures, bool bidFirst = false) {
  const EngineIntake& in = EngineIntakeNamed(name);
  return [&in, figures, bidFirst](const std::vector<TBlockRT>& records, const TRecSymbol& symbol) {
    TCalcClass e(in.Style);
    e.SetSymbolParameters(symbol);
    if (bidFirst)
      for (const bool ask : {false, true}) in.Feed(e, Quote(records.front().Time - 1.0 / 86400, 500, ask));
    for (const TBlockRT& r : AsStored(records, symbol)) in.Feed(e, r);
    return figures(e);
  };
}

// The two-session builder's days: per session open, high, low, close and volume, then the
// day's last price.
Figures BuilderDays(const TDailyClass& d) {
  Figures out;
  for (std::size_t i = 0; i < static_cast<std::size_t>(d.DayCount); ++i) {
    for (const double v : {d.Open1[i], d.High1[i], d.Low1[i], d.Close1[i], static_cast<double>(d.Volume1[i]),
                           d.Open2[i], d.High2[i], d.Low2[i], d.Close2[i], static_cast<double>(d.Volume2[i])})
      out.push_back(v);
    out.push_back(d.DayLastPrice[i]);
  }
  return out;
}

// The same of a feed within one day whose sessions both run all day: each opens at the
// first trade with one contract, and a trade counts past the highest volume before it.
Figures BuilderDay(const PrintFeed& f) {
  double high = f[0].Price, low = f[0].Price;
  for (Volume highest = f[0].Cum; const PrintRec& r : f)
    if (r.Cum > highest) {
      high = std::max(high, r.Price);
      low = std::min(low, r.Price);
      highest = r.Cum;
    }
  const double vol = 1 + RisesPastTheHighest(f);
  return {f[0].Price, high, low, 0, vol, f[0].Price, high, low, 0, vol, f.back().Price};
}

Figures LineFigures(const TCalcClass& e) {
  Figures out(e.PointVolume.begin(), e.PointVolume.begin() + e.PointCount);
  out.push_back(-1);
  out.insert(out.end(), e.LineTotVolume.begin(), e.LineTotVolume.begin() + e.TickBarCount);
  return out;
}

Figures BarVolumes(const TCalcClass& e) { return Figures(e.BarVolume.begin(), e.BarVolume.begin() + e.BarCount); }

// The levels of every slot in use, -1 between two.
Figures SlotLevels(const TCalcClass& e) {
  Figures out;
  for (std::int32_t k = 0; k <= e.IstoCurrent; ++k) {
    const TArrIstOggiIeri& s = e.UsesIsto5() ? e.Isto5[k] : e.Isto10[k];
    std::vector<std::pair<double, double>> levels;
    for (std::size_t i = 0; i < s.Prezzi.size(); ++i) levels.push_back({s.Prezzi[i], s.Volumi[i]});
    if (k > 0) out.push_back(-1);
    for (double v : Levels(levels)) out.push_back(v);
  }
  return out;
}

std::vector<PrintIntake> PrintIntakes() {
  using E = TCalcClass;
  auto profile = [](const char* name) { return PrintIntake{name, Engine(name, SlotLevels), ProfileLevels}; };
  auto bars = [](const char* name, Volume size) {
    return PrintIntake{name, Engine(name, BarVolumes), [size](const PrintFeed& f) { return BarChart(f, size); }};
  };
  const auto dayVolume = [](const PrintFeed& f) { return Figures{static_cast<double>(f[0].Cum) + RiseTotal(f)}; };
  std::vector<PrintIntake> out = {
      {"line, stored", Engine("line, stored", LineFigures), LinePoints},
      {"line, live", Engine("line, live", LineFigures), LinePoints},
      bars("bars A", 100),
      bars("bars B", 1000),
      bars("bars TT", 10),
      {"daily bars", Engine("daily bars", BarVolumes), dayVolume},
      {"weekly bars", Engine("weekly bars", BarVolumes), dayVolume},
      // Each day's volumes, one after the other.
      {"overshoot", Engine("overshoot",
                           [](const E& e) {
                             Figures out;
                             for (const auto& d : e.OverShootDays) out.insert(out.end(), d.Volumes.begin(), d.Volumes.end());
                             return out;
                           }),
       [](const PrintFeed& f) {
         Figures out{static_cast<double>(f[0].Cum - Base(f[0].Cum, 100))};
         for (const auto& r : Rises(f)) out.push_back(static_cast<double>(r.second));
         return out;
       }},
      profile("five days, stored"),
      profile("five days, live"),
      profile("five weeks, stored"),
      profile("five weeks, live"),
      profile("ten days, stored"),
      profile("ten days, live"),
      profile("ten weeks, live"),
      profile("ten months, stored"),
      profile("ten months, live"),
      profile("ten hours"),
      profile("swings"),
      // The day's first stored trade counts one contract; every trade of the feeds lies at the
      // bid.
      {"bid/ask, stored", Engine("bid/ask, stored", [](const E& e) { return Figures{e.AskVolume, e.BidVolume}; }, true),
       [](const PrintFeed& f) { return Figures{0, 1 + RiseTotal(f)}; }},
      {"trend, live", Engine("trend, live", [](const E& e) { return Figures{e.Tendenziale.LiveCumVolume}; }),
       [](const PrintFeed& f) { return Figures{static_cast<double>(f.back().Cum)}; }},
      {"two-session daily builder",
       [](const std::vector<TBlockRT>& records, const TRecSymbol& symbol) {
         TDailyClass d(symbol);
         for (const TBlockRT& r : AsStored(records, symbol)) d.AddTick(r);
         return BuilderDays(d);
       },
       BuilderDay},
  };
  return out;
}

TEST(RefusedPrintTest, EveryIntakeCountsACorrectedPrintAsTheFeedWithoutIt) {
  ASSERT_EQ(OneTradeBound(PrintInstrument()), 500'000);
  for (const std::uint8_t inBand : {1, 0}) {
    SCOPED_TRACE(inBand ? "the print inside a band" : "the print a block jump outside a band");
    std::vector<PrintCase> cases = PrintCases();
    cases.push_back(kBackBelowItsLevel);
    cases.insert(cases.end(), RealFallsAroundAPersistingJump().begin(), RealFallsAroundAPersistingJump().end());
    for (const PrintCase& c : cases) {
      SCOPED_TRACE(c.Name);
      for (const PrintIntake& in : PrintIntakes()) {
        SCOPED_TRACE(in.Name);
        const Figures direct = in.Direct(c.Without);
        EXPECT_EQ(in.Run(RecordsOf(c.Without, inBand), PrintInstrument()), direct) << "the feed without the print";
        EXPECT_EQ(in.Run(RecordsOf(c.WithPrint, inBand), PrintInstrument()), direct) << "the feed with the print";
      }
    }
  }
}

std::vector<TBlockRT> RecordsOf(const EdgeFeed& feed, std::uint8_t inBand) {
  std::vector<TBlockRT> out;
  for (const EdgeRec& r : feed) out.push_back(Trade(EdgeTime(r, kPrintDay), r.Price, r.Cum, inBand));
  return out;
}

// A print as the first record of a session or of a day is judged against the source's
// volume before it, and a jump held over the night is given back by the fall that undoes it
// the next morning: every intake counts the feed as it counts the feed without the print,
// and the builder opens the session at its first true trade.
TEST(RefusedPrintTest, APrintAtASessionOrDayEdgeIsNoTradeOfAnyIntake) {
  const TRecSymbol symbol = SessionsInstrument();
  for (const std::uint8_t inBand : {1, 0}) {
    SCOPED_TRACE(inBand ? "the print inside a band" : "the print a block jump outside a band");
    for (const EdgePrintCase& c : EdgePrintCases()) {
      SCOPED_TRACE(c.Name);
      for (const PrintIntake& in : PrintIntakes()) {
        SCOPED_TRACE(in.Name);
        EXPECT_EQ(in.Run(RecordsOf(c.WithPrint, inBand), symbol), in.Run(RecordsOf(c.Without, inBand), symbol));
      }
      TDailyClass d(symbol);
      for (const TBlockRT& r : AsStored(RecordsOf(c.WithPrint, inBand), symbol)) d.AddTick(r);
      const EdgeSession& x = c.Session;
      const auto at = std::find(d.Dates.begin(), d.Dates.end(), kPrintDay + x.Day);
      ASSERT_NE(at, d.Dates.end());
      const auto day = static_cast<std::size_t>(at - d.Dates.begin());
      const bool first = x.Session == 1;
      EXPECT_EQ((first ? d.Open1 : d.Open2)[day], x.Open);
      EXPECT_EQ((first ? d.High1 : d.High2)[day], x.High);
      EXPECT_EQ((first ? d.Low1 : d.Low2)[day], x.Low);
      EXPECT_EQ((first ? d.Volume1 : d.Volume2)[day], x.Vol);
    }
  }
}

// The one rule every intake holds its refused rises by: a fall gives back the rises past one
// trade it undoes (more than half of the newest, then of the one before, as far as it
// reaches); a smaller fall is an ordinary one and the rises stay held. A trade the intake
// alone left out (too many of its bars) is no print: no fall gives it back.
struct GiveBackCase {
  const char* Name;
  std::vector<Volume> Rises;  // refused one after the other from 1,000, oldest first
  Volume Fall;                // from the base: 1,000, the rises and 10 contracts traded on top
  Volume Back;
  std::vector<bool> OnlyHere = {};  // per rise, left out by this intake alone (none: all past one trade)
  // What stays held after the fall (-1: all but what it gives back). A volume fallen below a
  // trade left out here no longer has it subtracted.
  Volume HeldAfter = -1;
};

TEST(RefusedRisesTest, AFallGivesBackTheRisesItUndoes) {
  const GiveBackCase cases[] = {
      {"no fall", {500'001}, 0, 0},
      {"a real fall", {500'001}, 5, 0},
      {"half the rise", {500'001}, 250'000, 0},
      {"more than half of it", {500'001}, 250'001, 500'001},
      {"back to the trades on top of it", {1'000'000}, 1'000'000, 1'000'000},
      {"below the level before it", {1'000'000}, 1'000'100, 1'000'000},
      {"two in a row, back", {1'000'000, 2'000'000}, 3'000'000, 3'000'000},
      {"the newer of two", {500'001, 2'000'000}, 2'000'000, 2'000'000},
      {"a real fall after two", {500'001, 2'000'000}, 20, 0},
      {"more than the depth, back", {1, 2, 3, 4, 5, 6}, 21, 21},
      {"more than the depth, the newest", {1, 2, 3, 4, 5, 6}, 6, 6},
      // R = 500,001: each rise is held on its own, so a fall that undoes the newest five with
      // a trade of 7 gives back those five and no more.
      {"six held, a fall that undoes the newest five",
       {500'001, 500'012, 500'004, 500'018, 500'006, 500'024},
       500'012 + 500'004 + 500'018 + 500'006 + 500'024 + 10 - 7,
       500'012 + 500'004 + 500'018 + 500'006 + 500'024},
      {"a trade left out here, a fall of its size", {60'000}, 59'990, 0, {true}, 0},
      {"a trade left out here, a small fall", {60'000}, 5, 0, {true}},
      {"a print over a trade left out here, back", {500'000, 1'000'000}, 999'997, 1'000'000, {true, false}},
      {"a trade left out here over a print, the print back", {1'000'000, 500'000}, 999'997, 1'000'000, {false, true}},
      {"a trade left out here over a print, a fall of both", {1'000'000, 500'000}, 1'500'000, 1'000'000, {false, true}, 0},
  };
  for (const GiveBackCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRefusedRises held;
    Volume base = 1000;
    for (std::size_t i = 0; i < c.Rises.size(); ++i) {
      base += c.Rises[i];
      i < c.OnlyHere.size() && c.OnlyHere[i] ? held.LeaveOut(c.Rises[i]) : held.Refuse(c.Rises[i]);
    }
    base += 10;
    const Volume all = held.Held;
    const Volume top = base;
    EXPECT_EQ(held.GiveBack(base, top - c.Fall), c.Back);
    EXPECT_EQ(base, top - c.Back);
    EXPECT_EQ(held.Held, c.HeldAfter >= 0 ? c.HeldAfter : all - c.Back);
  }
}

// Past a thousand days of the largest day volume no more rise is held: it counts.
TEST(RefusedRisesTest, RisesPastTheRunningBoundAreNotHeld) {
  TRefusedRises held;
  held.Refuse(4000);
  held.Refuse(MaxRunningVolume);
  EXPECT_EQ(held.Held, MaxRunningVolume);
  held.LeaveOut(5);
  EXPECT_EQ(held.Held, MaxRunningVolume);
  Volume base = MaxRunningVolume;
  EXPECT_EQ(held.GiveBack(base, 0), MaxRunningVolume);
  EXPECT_EQ(held.Held, 0);
  held.LeaveOut(MaxRunningVolume + 1);
  EXPECT_EQ(held.Held, MaxRunningVolume);
}

// Rises past the depth held one by one: the oldest stays refused for good, and no fall gives
// back more than it undoes; the holder is told, once, to trace it.
TEST(RefusedRisesTest, TheOldestRisePastTheDepthStaysRefused) {
  TRefusedRises held;
  Volume base = 1000;
  for (std::size_t i = 0; i <= TRefusedRises::Depth; ++i) {
    EXPECT_FALSE(held.Full) << i;
    base += 600'000 + static_cast<Volume>(i);
    held.Refuse(600'000 + static_cast<Volume>(i));
  }
  EXPECT_TRUE(held.Full);
  const Volume all = held.Held;
  // Back to where the feed stood before the newest two: those two only.
  EXPECT_EQ(held.GiveBack(base, base - 1'200'000 - 2 * static_cast<Volume>(TRefusedRises::Depth) + 1),
            1'200'000 + 2 * static_cast<Volume>(TRefusedRises::Depth) - 1);
  // Back to the start: every rise but the oldest, which is no longer subtracted from a volume
  // below it.
  EXPECT_EQ(held.GiveBack(base, 1000), all - 1'200'000 - 2 * static_cast<Volume>(TRefusedRises::Depth) + 1 - 600'000);
  EXPECT_EQ(held.Held, 0);
  EXPECT_EQ(base, 1000 + 600'000);
}

// A rise left out for good stays refused while the volume holds it, but is never subtracted
// from a volume that started again below it: after 1,025 persisting jumps the trend reads the
// next morning's volume from 0, and the line chart weighs its BPV by it.
TEST(RefusedRisesTest, ARiseLeftOutForGoodIsNeverSubtractedFromAVolumeThatStartedAgain) {
  TCalcClass trend(VOL_TEND);
  trend.SetSymbolParameters(PrintInstrument());
  TCalcClass line(LINEARE);
  line.SetSymbolParameters(PrintInstrument());
  line.SetCapacity(8192, 2048);
  Volume cum = 1000;
  TStoredTicks ticks(OneTradeBound(PrintInstrument()));
  const auto take = [&](DateTime t, double price, Volume v) {
    TBlockRT r = Trade(t, price, v);
    if (!ticks.Take(r)) return;
    trend.AddTendenzialeLiveTick(r);
    line.AddLineHistRow(r);
  };
  take(At(kPrintDay, 9, 0, 0), 100, cum);
  for (std::size_t i = 0; i < TRefusedRises::Depth + 1; ++i) {
    const DateTime t = At(kPrintDay, 9, 1, 0) + static_cast<double>(i) / 86400;
    take(t, 250, cum += 500'001);
    take(t, 100 + static_cast<double>(i % 4), cum += 4);
  }
  EXPECT_EQ(trend.Tendenziale.LiveCumVolume, 1000.0 + 4 * static_cast<double>(TRefusedRises::Depth + 1));
  take(At(kPrintDay + 1, 9, 0, 0), 101, 0);
  for (Volume v = 10; v <= 5192; v += 397) take(At(kPrintDay + 1, 9, 0, static_cast<int>(v / 397 + 1)), 101.5, v);
  take(At(kPrintDay + 1, 9, 1, 0), 102, 5192);
  EXPECT_EQ(trend.Tendenziale.LiveCumVolume, 5192.0);
  for (std::int32_t k = 0; k < line.PointCount; ++k) {
    EXPECT_GE(line.PointBPV[k], 100.0) << k;
    EXPECT_LE(line.PointBPV[k], 103.0) << k;
  }
}

// Past the depth of rises held the store's tick reader says so, once the oldest is left out
// for good (its reader traces it), and the bars behind it count the trades on top of them.
TEST(RefusedRisesTest, TheTickReaderTellsWhenItsHolderIsFull) {
  TCalcClass e(CVBARS_A);
  e.SetSymbolParameters(PrintInstrument());
  TStoredTicks ticks(OneTradeBound(PrintInstrument()));
  Volume cum = 1000;
  for (std::size_t i = 0; i < TRefusedRises::Depth + 10; ++i) {
    EXPECT_EQ(ticks.HeldFull(), i > TRefusedRises::Depth) << i;
    for (const Volume rise : {10, 600'000}) {
      TBlockRT r = Trade(At(kPrintDay, 10, 0, static_cast<int>(i % 3600)), 100, cum += rise, 1);
      if (ticks.Take(r)) e.AddBarTick(r);
    }
  }
  EXPECT_EQ(ticks.Refused(), TRefusedRises::Depth + 10);
  EXPECT_EQ(std::accumulate(e.BarVolume.begin(), e.BarVolume.begin() + e.BarCount, 0.0),
            10.0 * static_cast<double>(TRefusedRises::Depth + 10));
}

// A print past one trade that ends the day, or reaches the close, is no price of the day: the
// two-session builder's last price (the daily bar's close where none was seen) and the
// trend's live point stay at the last trade.
TEST(RefusedPrintTest, APrintIsNoPriceOfTheDay) {
  const std::vector<TBlockRT> trades = {Trade(At(kPrintDay, 17, 29, 50), 100, 1000),
                                        Trade(At(kPrintDay, 17, 30, 1), 250, 1'001'000)};
  TDailyClass daily(PrintInstrument());
  TCalcClass trend(VOL_TEND);
  trend.SetSymbolParameters(PrintInstrument());
  for (const TBlockRT& t : AsStored(trades, PrintInstrument())) {
    daily.AddTick(t);
    trend.AddTendenzialeLiveTick(t);
  }
  EXPECT_EQ(daily.DayLastPrice.at(0), 100);
  EXPECT_EQ(daily.Close1.at(0), 0);  // no trade at or after the close
  EXPECT_EQ(trend.Tendenziale.LivePrice, 100);
  EXPECT_EQ(trend.Tendenziale.LiveTime, trades[0].Time);
  EXPECT_EQ(trend.Tendenziale.LiveCumVolume, 1000);
}

// A rise of one trade of the instrument, however large, is a trade where a band takes it
// and a block jump outside one: a fall after it gives nothing back, as in the line chart.
TEST(RefusedPrintTest, AFallAfterARiseOfOneTradeGivesNothingBack) {
  const PrintFeed feed = {{1000, 100}, {1010, 101}, {501'010, 200}, {1020, 102}, {1030, 103}};
  for (const std::uint8_t inBand : {1, 0}) {
    SCOPED_TRACE(static_cast<int>(inBand));
    TCalcClass line(LINEARE), bars(CVBARS_A);
    line.SetSymbolParameters(PrintInstrument());
    bars.SetSymbolParameters(PrintInstrument());
    for (const TBlockRT& r : RecordsOf(feed, inBand)) {
      line.AddLineHistRow(r);
      bars.AddBarTick(r);
    }
    // 1,020 is a fall from 501,010: the next trade counts 10.
    const double points =
        std::accumulate(line.PointVolume.begin() + 1, line.PointVolume.begin() + line.PointCount, 0.0);
    const double taken = inBand ? 500'000 + 10 + 10 : 10 + 10;
    EXPECT_EQ(points, taken);
    EXPECT_EQ(std::accumulate(bars.BarVolume.begin(), bars.BarVolume.end(), 0.0), taken);
    EXPECT_EQ(bars.VolumeSkipTotal, inBand ? 0 : 500'000);
    EXPECT_EQ(bars.VolumeDropTotal, 501'010 - 1020);
  }
}

}  // namespace
}  // namespace qv::test
