// Constant-volume bar states advanced per trade: a table of trade sequences and the
// bars each sequence writes, plus the states they leave.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "MarketLimits.h"
#include "StoredTicks.h"
#include "TCalcClass.h"
#include "app/Globals.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TDispatchData.h"
#include "dispatch/TSubscribeItems.h"
#include "tradestep/TradeStepMemory.h"
#include "engine/PrintFeeds.h"
#include "sources/TradeIntake.h"
#include "store/BarSteps.h"
#include "storeengine/IstoDayBuilder.h"

namespace qv {
namespace {

struct Trade {
  Volume cum;
  double price;
  double time;
  bool block = false;
};

// Writes "F<s> price@time" for filler bars, "C<s> o/h/l/c@time" for closed bars and
// "N<s> count" for the new bar counter, in call order.
class RecordingSink : public IBarSink {
 public:
  std::vector<std::string> events;
  void FillerBar(const TBlockRT& b, int s) override {
    const TBarState& st = BarOf(b, s);
    events.push_back(Fmt("F%d %g@%g", s, st.StartPrice, st.StartTime));
  }
  void ClosedBar(const TBlockRT& b, int s) override {
    const TBarState& st = BarOf(b, s);
    events.push_back(Fmt("C%d %g/%g/%g/%g@%g", s, st.Open, st.High, st.Low, st.Close, st.Time));
  }
  void NewBars(const TBlockRT&, int s, std::int32_t n) override { events.push_back(Fmt("N%d %d", s, n)); }
  // "R<s> bars".
  void RefusedTrade(const TBlockRT&, int s, Volume n) override {
    events.push_back(Fmt("R%d %lld", s, static_cast<long long>(n)));
  }

 private:
  template <class... A>
  static std::string Fmt(const char* f, A... a) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a...);
    return buf;
  }
};

// What the live intake does around a dispatch: trade size from the cumulative volume,
// block volume for block trades, the volume base at the first trade, PrevCumVolume after.
void Feed(TBlockRT& rec, const Trade& t, IBarSink& sink, Volume correction = 0) {
  const bool first = rec.PrevCumVolume == 0;
  rec.VolumeCorrection += correction;
  rec.CumVolume = t.cum;
  rec.Last = t.price;
  rec.Time = t.time;
  rec.TradeSize = t.block ? 0 : t.cum - rec.PrevCumVolume;
  rec.RiseFrom = rec.PrevCumVolume;
  rec.IsBlockTrade = t.block ? 1 : 0;
  if (t.block) rec.BlockVolume += t.cum - rec.PrevCumVolume;
  if (first)
    for (TBarState& b : rec.Bars) b.VolumeBase = b.BarSize > 0 ? (t.cum / b.BarSize) * b.BarSize : 0;
  AdvanceBarStates(rec, sink);
  rec.PrevCumVolume = t.cum;
}

// Series 2 and 3 default to a bar size no volume here fills.
TBlockRT Record(Volume s1, Volume s2 = MaxMarketVolume, Volume s3 = MaxMarketVolume) {
  TBlockRT rec;
  rec.CodDB = "FIB";
  rec.Bars[0].BarSize = s1;
  rec.Bars[1].BarSize = s2;
  rec.Bars[2].BarSize = s3;
  return rec;
}

struct Case {
  const char* name;
  Volume barSize;
  std::vector<Trade> trades;
  std::vector<std::string> events;
  std::int32_t barCount;  // of series 1 at the end
};

class BarStepsTable : public ::testing::TestWithParam<Case> {};

TEST_P(BarStepsTable, WritesTheBarsInTableOrder) {
  const Case& c = GetParam();
  TBlockRT rec = Record(c.barSize);
  RecordingSink sink;
  for (const Trade& t : c.trades) Feed(rec, t, sink);
  EXPECT_EQ(sink.events, c.events);
  EXPECT_EQ(rec.Bars[0].BarCount, c.barCount);
}

INSTANTIATE_TEST_SUITE_P(
    Trades, BarStepsTable,
    ::testing::Values(
        // The worked example: 8 -> 45 closes bar 1 and completes four bars; 45 -> 52 writes
        // the three one-trade bars flat at the first closing's price and time, then bar 5.
        Case{"WorkedExample", 10,
             {{8, 100, 1}, {45, 101, 2}, {52, 102, 3}},
             {"N1 5", "C1 100/101/100/101@2", "N1 6", "F1 101@2", "F1 101@2", "F1 101@2",
              "C1 101/102/101/102@3"},
             6},
        Case{"FirstTradeWritesNoBar", 10, {{8, 100, 1}}, {}, 1},
        // Up to the end exactly: no closing; the next trade closes with carry -1 and its
        // price stays out of the closed bar.
        Case{"CarryBelowZero", 10,
             {{5, 100, 1}, {10, 101, 2}, {13, 99, 3}},
             {"N1 2", "C1 100/101/100/101@2"},
             2},
        // One contract inside the closing bar (carry 0): the price still stays out.
        Case{"CarryZero", 10,
             {{5, 100, 1}, {9, 101, 2}, {15, 99, 3}},
             {"N1 2", "C1 100/101/100/101@2"},
             2},
        Case{"CarryAboveZero", 10,
             {{5, 100, 1}, {8, 101, 2}, {15, 99, 3}},
             {"N1 2", "C1 100/101/99/99@3"},
             2},
        // A block trade moves the end of the bar up by its volume and touches nothing.
        Case{"BlockTradeMovesTheEnd", 10,
             {{5, 100, 1}, {25, 120, 2, true}, {28, 101, 3}, {31, 102, 4}},
             {"N1 2", "C1 100/102/100/102@4"},
             2},
        Case{"ZeroBarSizeNeverCloses", 0, {{5, 100, 1}, {500, 101, 2}}, {}, 1},
        // A trade that completes several bars leaves its one-trade bars for the next closing.
        Case{"FillerBarsWaitForTheNextClosing", 10,
             {{1, 100, 1}, {40, 101, 2}},
             {"N1 5", "C1 100/101/100/101@2"},
             5},
        // A trade completing more bars than any market's trade does is left out of the
        // bars: the end of the bar moves up by its size and its price is not taken.
        Case{"AJumpBeyondTheBoundIsLeftOut", 10,
             {{5, 100, 1}, {50015, 200, 2}, {50018, 101, 3}, {50025, 102, 4}},
             {"R1 5001", "N1 2", "C1 100/102/100/102@4"},
             2},
        Case{"AJumpOfExactlyTheBoundCloses", 10,
             {{5, 100, 1}, {50005, 101, 2}},
             {"N1 5001", "C1 100/101/100/101@2"},
             5001},
        // From the end of a full bar (Carry -1) the bar counter moves on by 5,001: the last
        // bar it opens holds none of the trade's contracts, which fill 5,000. One contract
        // more fills 5,001.
        Case{"AJumpOfTheBoundFromABarEndCloses", 10,
             {{5, 100, 1}, {10, 101, 2}, {50010, 102, 3}},
             {"N1 5002", "C1 100/101/100/101@2"},
             5002},
        Case{"OneContractMoreFromABarEndIsLeftOut", 10,
             {{5, 100, 1}, {10, 101, 2}, {50011, 102, 3}},
             {"R1 5001"},
             1},
        // Half a billion contracts at once: millions of bars of 56 refused as one.
        Case{"HalfABillionContracts", 56,
             {{1000, 100, 1}, {500001000, 101, 2}},
             {"R1 8928572"},
             1},
        // A bar size beyond any market's volume never completes a bar (and never
        // overflows the end of the bar).
        Case{"BarSizeBeyondAnyMarket", MaxMarketVolume + 1,
             {{5, 100, 1}, {MaxMarketVolume, 101, 2}},
             {},
             1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BarSteps, FirstTradeOpensAllThreeSeries) {
  TBlockRT rec = Record(10, 50, 100);
  RecordingSink sink;
  Feed(rec, {7, 99.5, 3.25}, sink);
  for (const TBarState& b : rec.Bars) {
    EXPECT_EQ(b.BarCount, 1);
    EXPECT_EQ(b.PrevNewBars, 1);
    EXPECT_EQ(b.Open, 99.5);
    EXPECT_EQ(b.High, 99.5);
    EXPECT_EQ(b.Low, 99.5);
    EXPECT_EQ(b.Close, 99.5);
    EXPECT_EQ(b.Time, 3.25);
  }
  EXPECT_TRUE(sink.events.empty());
}

TEST(BarSteps, BlockTradeLeavesEveryStateAsItWas) {
  TBlockRT rec = Record(10, 50, 100);
  RecordingSink sink;
  Feed(rec, {7, 100, 1}, sink);
  Feed(rec, {9, 101, 2}, sink);
  const TBlockRT before = rec;
  Feed(rec, {400, 150, 3, true}, sink);
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(rec.Bars[s].BarCount, before.Bars[s].BarCount);
    EXPECT_EQ(rec.Bars[s].High, before.Bars[s].High);
    EXPECT_EQ(rec.Bars[s].Close, before.Bars[s].Close);
    EXPECT_EQ(rec.Bars[s].Time, before.Bars[s].Time);
  }
  EXPECT_TRUE(sink.events.empty());
}

TEST(BarSteps, NextBarOpensAtTheClosedBarsClose) {
  TBlockRT rec = Record(10);
  RecordingSink sink;
  for (Trade t : {Trade{5, 100, 1}, Trade{10, 101, 2}, Trade{13, 99, 3}}) Feed(rec, t, sink);
  const TBarState& b = rec.Bars[0];
  EXPECT_EQ(b.Open, 101);
  EXPECT_EQ(b.High, 101);
  EXPECT_EQ(b.Low, 101);
  EXPECT_EQ(b.Close, 101);
  EXPECT_EQ(b.StartPrice, 101);
  EXPECT_EQ(b.Time, 3);
  EXPECT_EQ(b.StartTime, 3);
  EXPECT_EQ(b.Carry, -1);
}

TEST(BarSteps, VolumeCorrectionMovesTheEndDown) {
  TBlockRT rec = Record(10);
  RecordingSink sink;
  Feed(rec, {5, 100, 1}, sink);
  Feed(rec, {8, 101, 2}, sink);
  EXPECT_TRUE(sink.events.empty());
  // The end was 10; a correction of 3 brings it to 7, so 8 -> 9 closes the bar.
  Feed(rec, {9, 102, 3}, sink, 3);
  ASSERT_EQ(sink.events.size(), 2u);
  EXPECT_EQ(rec.Bars[0].Carry, 7 - 8 - 1);
}

TEST(BarSteps, SeriesCloseIndependently) {
  TBlockRT rec = Record(10, 20, 40);
  RecordingSink sink;
  Feed(rec, {1, 100, 1}, sink);
  Feed(rec, {25, 101, 2}, sink);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"N1 3", "C1 100/101/100/101@2", "N2 2",
                                                    "C2 100/101/100/101@2"}));
  EXPECT_EQ(rec.Bars[2].BarCount, 1);
  EXPECT_EQ(rec.Bars[2].Close, 101);
}

// The refused trade's one-trade bars are not written at the next closing either.
TEST(BarSteps, ARefusedJumpLeavesNoFillerBars) {
  TBlockRT rec = Record(10);
  RecordingSink sink;
  for (Trade t : {Trade{5, 100, 1}, Trade{10000000, 101, 2}, Trade{10000015, 102, 3}, Trade{10000030, 103, 4}})
    Feed(rec, t, sink);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"R1 999999", "N1 3", "C1 100/102/100/102@3", "N1 4",
                                                    "F1 102@3", "C1 102/103/102/103@4"}));
}

// A bar counter at the top of its range refuses the trade rather than wrap around.
TEST(BarSteps, TheBarCounterNeverWraps) {
  TBlockRT rec = Record(10);
  RecordingSink sink;
  Feed(rec, {1000, 100, 1}, sink);
  TBarState& b = rec.Bars[0];
  b.BarCount = std::numeric_limits<std::int32_t>::max() - 1;
  b.VolumeBase = 1005 - Volume(b.BarCount) * 10;  // the bar ends at 1005
  Feed(rec, {1030, 101, 2}, sink);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"R1 3"}));
  EXPECT_EQ(b.BarCount, std::numeric_limits<std::int32_t>::max() - 1);
}

TEST(BarSteps, VolumesBeyondThirtyTwoBits) {
  TBlockRT rec = Record(1000000000);
  RecordingSink sink;
  const Volume base = Volume(5) * 1000000000;  // past 2^32
  Feed(rec, {base + 10, 100, 1}, sink);
  Feed(rec, {base + 3000000005, 101, 2}, sink);
  EXPECT_EQ(rec.Bars[0].BarCount, 4);
  EXPECT_EQ(rec.Bars[0].VolumeBase, base);
}


// One trade is judged by one bound behind the source step, in the recorder's bars, and by
// the store's tick reader, in the rebuild of the day's profile: 5000 bars of the instrument's
// main series (series 2, 100 here, so 500000). A print past it, inside a band, enters no
// series and no level, and the trade after it counts from the volume it left. A finer series
// (50) only keeps its own bars from a trade that would complete more than 5000 of them
// (260000: 5200): the other series and the rebuild take that trade.
struct BoundCase {
  Volume rise;
  Volume from;     // where it starts: 1,010 inside a bar of every series, 1,100 on a bar end of series 2
  bool taken;      // by the instrument: series 2 and 3 and the rebuild
  bool takenFine;  // by series 1
};

// The recorder's bar steps behind the source step.
class BarsBehindTheStep : public IDispatcher {
 public:
  void DispatchData(TBlockRT& r) override { AdvanceBarStates(r, sink); }
  void DispatchBidAsk(TBlockBA) override {}
  void DispatchOfflineData(TBlockRT) override {}
  RecordingSink sink;
};

TRecSymbol BoundInstrument() {
  TRecSymbol symbol = test::PrintInstrument();
  symbol.BarreTT = 50;
  symbol.BarreA = 100;
  symbol.BarreB = 1000;
  symbol.BlockTrade = 500;
  return symbol;
}

TEST(OneTradeBound, TheBarsAndTheRebuildRefuseTheSamePrint) {
  EXPECT_EQ(OneTradeBound(100), 500000);
  // A rise up to the bound is one trade wherever it starts: from a bar end, where the bar
  // counter moves on by 5,001 (the last bar it opens holds none of its contracts), too.
  const BoundCase cases[] = {{250000, 1010, true, true},     {260000, 1010, true, false},
                             {500000, 1010, true, false},    {500001, 1010, false, false},
                             {9999999999, 1010, false, false}, {500000, 1100, true, false},
                             {499999, 1100, true, false},    {500001, 1100, false, false}};
  const TRecSymbol symbol = BoundInstrument();
  for (const BoundCase c : cases) {
    SCOPED_TRACE(std::to_string(c.rise) + " from " + std::to_string(c.from));
    ClearSymbolMaster();
    SymbolMaster.push_back(symbol);
    ActiveSource = TActiveSource::None;
    RebuildSubscriptions();
    BarsBehindTheStep bars;
    std::string token;
    ASSERT_TRUE(AddSubscriber(RTItems.DispatcherAt(0), &bars, token));
    const RecordingSink& sink = bars.sink;
    TBlockRT& rec = RTItems.BlockRT[0];
    std::int32_t before[3] = {};
    double time = 46363.4;
    for (const Volume cum : {Volume{1000}, c.from, c.from + c.rise}) {
      for (int s = 0; s < 3; ++s) before[s] = rec.Bars[s].BarCount;
      rec.Last = cum == c.from + c.rise ? 200 : 100;
      rec.Time = time += 1e-5;
      ApplyTradeVolume(RTItems, 0, cum, true);
    }
    for (int s = 0; s < 3; ++s) {
      const bool taken = s == 0 ? c.takenFine : c.taken;
      EXPECT_EQ(rec.Bars[s].BarCount > before[s], taken) << "series " << s + 1;
      // From the end of a full bar no contract of the trade falls into the bar it closes,
      // nor its price.
      const bool onTheEnd = s == 1 && c.from == 1100;
      EXPECT_EQ(rec.Bars[s].High, taken && !onTheEnd ? 200 : 100) << "series " << s + 1;
    }
    // A print reaches no series; a series that cannot take a trade of the instrument reports
    // it where it would have closed bars there.
    std::vector<std::string> refused;
    for (const std::string& ev : sink.events)
      if (ev[0] == 'R') refused.push_back(ev.substr(0, 2));
    EXPECT_EQ(refused, c.taken && !c.takenFine ? std::vector<std::string>{"R1"} : std::vector<std::string>{});
    ResetRTItems();
    ResetTradeStepMemory();  // the next case is a program of its own
    ClearSymbolMaster();

    // The rebuild, from rows of an earlier version, through the store's tick reader.
    TIstoDayBuilder isto(symbol);
    TStoredTicks ticks(OneTradeBound(symbol));
    TBlockRT trade;
    trade.Time = 46363.4;
    trade.InBand = 1;
    for (const Trade& t : {Trade{1000, 100, 0}, Trade{c.from, 100, 0}, Trade{c.from + c.rise, 200, 0},
                           Trade{c.from + 10 + c.rise, 100, 0}}) {
      trade.CumVolume = t.cum;
      trade.Last = t.price;
      trade.Time += 1e-5;
      if (ticks.Take(trade)) isto.AddTrade(trade);
    }
    ASSERT_EQ(isto.Levels.size(), c.taken ? 2u : 1u);
    EXPECT_EQ(isto.Levels[0].Vol, 1 + (c.from - 1000) + 10);
    if (c.taken) {
      EXPECT_EQ(isto.Levels[1].Vol, c.rise);
    }
  }
}

// The rebuild's closing markers take the last trade's price when no trade came at or after
// the close: a print past one trade there is none.
TEST(OneTradeBound, ThePrintAtTheCloseIsNoMarkerOfTheRebuild) {
  TIstoDayBuilder isto(test::PrintInstrument());
  TStoredTicks ticks(OneTradeBound(test::PrintInstrument()));
  for (const auto& [time, price, cum] : {std::tuple{46363 + 17.49 / 24, 100.0, Volume{1000}},
                                         std::tuple{46363 + 17.51 / 24, 250.0, Volume{1'001'000}}}) {
    TBlockRT t;
    t.Time = time;
    t.Last = price;
    t.CumVolume = cum;
    if (ticks.Take(t)) isto.AddTrade(t);
  }
  isto.Finish();
  ASSERT_EQ(isto.Markers.size(), 4u);
  for (const TIstoDayBuilder::Marker& m : isto.Markers) EXPECT_EQ(m.Price, 100) << static_cast<int>(m.Column);
  ASSERT_EQ(isto.Levels.size(), 1u);
  EXPECT_EQ(isto.Levels[0].Vol, 1);
}

// ---------------------------------------------------------------- a print the feed corrects

// The windows of the live path behind the one live intake, each given the dispatched
// record: the recorder's bar steps first, then a line, bar, bid/ask, daily and profile
// engine. The source dispatches no fall: the trade after it carries the fall in its size.
class LiveWindows : public IDispatcher {
 public:
  LiveWindows() {
    for (TCalcClass* e : {&line, &barsA, &barsTT, &bidAsk, &daily, &profile})
      e->SetSymbolParameters(test::PrintInstrument());
  }
  void DispatchData(TBlockRT& r) override {
    AdvanceBarStates(r, sink);
    line.AddLineLiveTick(r);
    barsA.AddBarTick(r);
    barsTT.AddBarTick(r);
    bidAsk.AddBidAskLiveTick(r);
    daily.AddDailyLiveTick(r);
    profile.AddLiveTickG5(r);
  }
  void DispatchBidAsk(TBlockBA) override {}
  void DispatchOfflineData(TBlockRT) override {}

  RecordingSink sink;
  TCalcClass line{LINEARE}, barsA{CVBARS_A}, barsTT{CVBARS_TT}, bidAsk{BIDASK_R}, daily{CVBARS_DAILY},
      profile{IST_5};
};

using Figures = std::vector<double>;

template <class T>
double Total(const std::vector<T>& v, std::size_t n) {
  return std::accumulate(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n), 0.0);
}

// A recorder series: the bars completed below the source's volume and the room left in
// the open one. A bar filled up to its end exactly is closed by the next trade: counted here
// as completed either way.
Figures SeriesFigures(const TBlockRT& r, int series) {
  const TBarState& b = BarOf(r, series);
  const Volume room = b.BarCount * b.BarSize + b.VolumeBase - r.VolumeCorrection + r.BlockVolume - r.CumVolume;
  return {static_cast<double>(b.BarCount - (room + b.BarSize - 1) / b.BarSize), static_cast<double>(room % b.BarSize)};
}

// The live record after the feed went through the live intake to the windows, in a band or
// outside one.
TBlockRT ThroughTheLiveIntake(const test::PrintFeed& feed, bool inBand, LiveWindows& w) {
  ClearSymbolMaster();
  SymbolMaster.push_back(test::PrintInstrument());
  ActiveSource = TActiveSource::None;
  RebuildSubscriptions();
  std::string token;
  EXPECT_TRUE(AddSubscriber(RTItems.DispatcherAt(0), &w, token));
  const std::vector<DateTime> times = test::PrintTimes(feed, 46363 + 10.0 / 24);
  for (std::size_t i = 0; i < feed.size(); ++i) {
    RTItems.BlockRT[0].Last = feed[i].Price;
    RTItems.BlockRT[0].Time = times[i];
    ApplyTradeVolume(RTItems, 0, feed[i].Cum, inBand);
  }
  const TBlockRT r = RTItems.BlockRT[0];
  ResetRTItems();
  ResetTradeStepMemory();  // the next feed is a program of its own
  ClearSymbolMaster();
  return r;
}

// Every figure of the windows, after the feed went through the live intake.
Figures LiveFigures(const test::PrintFeed& feed, bool inBand) {
  LiveWindows w;
  const TBlockRT r = ThroughTheLiveIntake(feed, inBand, w);
  Figures out;
  for (int s = 1; s <= BarSeriesCount; ++s)
    for (double f : SeriesFigures(r, s)) out.push_back(f);
  out.push_back(Total(w.line.PointVolume, static_cast<std::size_t>(w.line.PointCount)));
  out.insert(out.end(), w.line.LineTotVolume.begin(), w.line.LineTotVolume.begin() + w.line.TickBarCount);
  out.insert(out.end(), w.barsA.BarVolume.begin(), w.barsA.BarVolume.begin() + w.barsA.BarCount);
  out.insert(out.end(), w.barsTT.BarVolume.begin(), w.barsTT.BarVolume.begin() + w.barsTT.BarCount);
  out.push_back(w.bidAsk.AskVolume + w.bidAsk.BidVolume);
  out.insert(out.end(), w.daily.BarVolume.begin(), w.daily.BarVolume.begin() + w.daily.BarCount);
  out.push_back(Total(w.profile.Isto5[0].Volumi, w.profile.Isto5[0].Volumi.size()));
  return out;
}

// The recorder's series after the feed: the bars completed and the room in the open one.
Figures RecorderFigures(const test::PrintFeed& feed) {
  LiveWindows w;
  const TBlockRT r = ThroughTheLiveIntake(feed, false, w);
  Figures out;
  for (int s = 1; s <= BarSeriesCount; ++s)
    for (double f : SeriesFigures(r, s)) out.push_back(f);
  return out;
}

// The same figures worked out from a feed of ordinary trades: the first at `first`, the
// last at `last`.
Figures DirectFigures(Volume first, Volume last) {
  Figures out;
  for (Volume size : {Volume{10}, Volume{100}, Volume{1000}}) {
    const Volume counted = last - first / size * size;
    out.push_back(static_cast<double>(counted / size));
    out.push_back(static_cast<double>((size - counted % size) % size));
  }
  out.push_back(static_cast<double>(last - first / 100 * 100));
  // The line's bars start from one contract.
  const test::PrintFeed feed = {{first, 100}, {last, 100}};
  const Figures lineBars = test::SplitBars(feed, 100, 1, test::Base(first, 100));
  out.insert(out.end(), lineBars.begin(), lineBars.end());
  for (Volume size : {Volume{100}, Volume{10}}) {
    const Figures bars = test::BarChart(feed, size);
    out.insert(out.end(), bars.begin(), bars.end());
  }
  out.push_back(static_cast<double>(1 + last - first));  // the first live trade counts one
  out.push_back(static_cast<double>(last));               // the day so far, and its trades
  out.push_back(static_cast<double>(last));
  return out;
}

// Through the live intake, a print the feed corrects leaves every window behind it, the
// recorder's bars among them, as the feed without it would: the trade after the fall
// counts from the level before the print (the source dispatches no fall). A refused jump
// the feed goes on from stays refused.
TEST(PrintThroughTheLiveIntake, EveryWindowCountsAsTheFeedWithoutIt) {
  for (const bool inBand : {true, false}) {
    SCOPED_TRACE(inBand ? "inside a band" : "outside a band");
    for (const test::PrintCase& c : test::PrintCases()) {
      SCOPED_TRACE(c.Name);
      const Figures direct = DirectFigures(c.Without.front().Cum, c.Without.back().Cum);
      EXPECT_EQ(LiveFigures(c.Without, inBand), direct) << "without the print";
      EXPECT_EQ(LiveFigures(c.WithPrint, inBand), direct) << "with the print";
    }
  }
}

// The record that corrects a print one past the bound carries a true trade of 10 from the
// level the print rose from: every window behind the real source step, the recorder's bars
// among them, hears of it at its price, and the fall after it (of 1, 5 or 40 contracts) is an
// ordinary fall; each ends as with the feed without the print, inside a band or outside one.
TEST(PrintThroughTheLiveIntake, TheCorrectingRecordIsTheTradeItReports) {
  for (const bool inBand : {true, false}) {
    SCOPED_TRACE(inBand ? "inside a band" : "outside a band");
    for (const Volume fall : {1, 5, 40}) {
      SCOPED_TRACE(fall);
      test::PrintFeed with, without;
      for (Volume v = 1000; v <= 1050; v += 10) with.push_back({v, 100 + static_cast<double>(v % 70) / 10});
      with.push_back({501'051, 777.75, true});
      with.push_back({1060, 106});
      for (Volume v = 1060 - fall; v <= 1300; v += 10) with.push_back({v, 100 + static_cast<double>(v % 70) / 10});
      for (const test::PrintRec& r : with)
        if (!r.Print) without.push_back(r);
      LiveWindows w;
      ThroughTheLiveIntake(without, inBand, w);
      EXPECT_EQ(LiveFigures(with, inBand), LiveFigures(without, inBand));
      LiveWindows p;
      ThroughTheLiveIntake(with, inBand, p);
      EXPECT_EQ(p.barsTT.BarCount, w.barsTT.BarCount);
      EXPECT_EQ(p.line.PointCount, w.line.PointCount);
      // The bars written; the print's refusal is a trace.
      std::erase_if(p.sink.events, [](const std::string& e) { return e[0] == 'R'; });
      EXPECT_EQ(p.sink.events, w.sink.events);
    }
  }
}

// A print the feed went on from, then the volume from 0 (a new day at the source): the first
// trade after it counts its own size, as without the print, in every window behind the source
// step; the bid/ask window does not count it from the level before the print.
TEST(PrintThroughTheLiveIntake, AHeldPrintBeforeARestartFromZeroIsNoTradeAfterIt) {
  for (const bool inBand : {true, false}) {
    SCOPED_TRACE(inBand ? "inside a band" : "outside a band");
    const test::PrintFeed with = {{1000, 100}, {1050, 101}, {501'051, 250, true}, {501'061, 102},
                                  {0, 102},    {1200, 103}, {1210, 104}};
    const test::PrintFeed without = {{1000, 100}, {1050, 101}, {1060, 102}, {0, 102}, {1200, 103}, {1210, 104}};
    EXPECT_EQ(LiveFigures(with, inBand), LiveFigures(without, inBand));
    LiveWindows w;
    ThroughTheLiveIntake(with, inBand, w);
    // 1 for the first trade, 50 and 10 for the day's trades, 1 and 10 after the restart.
    EXPECT_EQ(w.bidAsk.AskVolume + w.bidAsk.BidVolume, 1 + 50 + 10 + 1 + 10);
  }
}

// Two real falls after a print the feed went on from, each of less than half of it (so the
// source step keeps it), then trades: the recorder's bars count none of the falls as traded,
// as without the print, though the two reach them together with the next trade.
TEST(PrintThroughTheLiveIntake, RealFallsAfterAHeldPrintStayFallsInTheRecorder) {
  const test::PrintFeed with = {{400'000, 100}, {400'050, 101}, {900'051, 250, true}, {700'051, 102},
                                {600'051, 103}, {600'061, 104},  {600'071, 105}};
  const test::PrintFeed without = {{400'000, 100}, {400'050, 101}, {200'050, 102},
                                   {100'050, 103}, {100'060, 104}, {100'070, 105}};
  EXPECT_EQ(RecorderFigures(with), RecorderFigures(without));
}

// A print the live intake takes as a block after a fall it did not dispatch (the source's
// volume fell from 1,014 to 1,008): the recorder holds the print's own jump, so that the fall
// back gives all of it back and the trades after it count from where the feed stands.
TEST(PrintThroughTheLiveIntake, APrintAfterAFallIsGivenBackWhole) {
  const test::PrintFeed with = {{1003, 100}, {1014, 101},       {1008, 102}, {20'000'001'008, 250, true},
                                {1011, 103}, {1036, 104}};
  const test::PrintFeed without = {{1003, 100}, {1014, 101}, {1008, 102}, {1011, 103}, {1036, 104}};
  EXPECT_EQ(RecorderFigures(with), RecorderFigures(without));
}

}  // namespace
}  // namespace qv
