// The volume trend and its synoptic: twelve days of stored bars and a table of live
// trades. The expected values are written by trend_fixture.py beside this file from the
// rules of the trend (with the walk over the bars the rules give), not from the engine.
// Regenerate: python3 tests/engine/trend_fixture.py > tests/engine/TrendFixtureData.inc

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EngineTestKit.h"
#include "TCalcClass.h"

namespace qv::test {
namespace {

struct TrendCase {
  const char* Name;
  double LiveTime, LiveVolume, LivePrice;
  std::vector<double> VolAtTime, DayTotals, Ratios, TrimmedRatios;
  double MeanRatio, RatioDev;
  bool Point;
  double Up, Middle, Down;
  std::int32_t AboveCount;
  double AboveVolume, AboveTotal;
  std::int32_t BelowCount;
  double BelowVolume, BelowTotal;
};

#include "TrendFixtureData.inc"

constexpr Volume kBarSize = 100;

TBlockRT Bar(const char* code, DateTime time) {
  TBlockRT r;
  r.CodDB = code;
  r.Time = time;
  r.Last = 4400;  // read by nothing
  return r;
}

TBlockRT Live(const char* code, DateTime time, double volume, double price) {
  TBlockRT r = Trade(time, price, static_cast<Volume>(volume));
  r.CodDB = code;
  return r;
}

std::unique_ptr<TCalcClass> TrendEngine(const EngineServices& services = {}) {
  auto e = std::make_unique<TCalcClass>(VOL_TEND, services);
  TRecSymbol s;
  s.CodDB = "FIB";
  s.BarreA = kBarSize;
  e->SetSymbolParameters(s);
  for (const auto& day : kTrendBarTimes)
    for (double t : day) e->AddTendenzialeRow(Bar("FIB", t));
  return e;
}

// The state after one computation that started from no point.
void ExpectComputation(const TVolumeTendenziale& t, const TrendCase& c) {
  EXPECT_EQ(t.VolAtTime, c.VolAtTime);
  EXPECT_EQ(t.DayTotals, c.DayTotals);
  ExpectNearAll(t.Ratios, c.Ratios, "Ratios");
  if (c.Ratios.size() > 2) {
    ExpectNearAll(t.TrimmedRatios, c.TrimmedRatios, "TrimmedRatios");
    Near(t.MeanRatio, c.MeanRatio, "MeanRatio");
    Near(t.RatioDev, c.RatioDev, "RatioDev");
  }
  ASSERT_EQ(t.PointCount, c.Point ? 1 : 0);
  for (const auto* a : {&t.PointTimes, &t.PointUp, &t.PointMiddle, &t.PointDown, &t.PointPrices})
    EXPECT_EQ(a->size(), static_cast<std::size_t>(t.PointCount));
  if (!c.Point) {
    EXPECT_EQ(t.AboveCount + t.BelowCount, 0);
    return;
  }
  EXPECT_EQ(t.PointTimes[0], c.LiveTime);
  EXPECT_EQ(t.PointPrices[0], c.LivePrice);
  Near(t.PointUp[0], c.Up, "PointUp");
  Near(t.PointMiddle[0], c.Middle, "PointMiddle");
  Near(t.PointDown[0], c.Down, "PointDown");
  EXPECT_EQ(t.AboveCount, c.AboveCount);
  Near(t.AboveVolume, c.AboveVolume, "AboveVolume");
  Near(t.AboveTotal, c.AboveTotal, "AboveTotal");
  EXPECT_EQ(t.BelowCount, c.BelowCount);
  Near(t.BelowVolume, c.BelowVolume, "BelowVolume");
  Near(t.BelowTotal, c.BelowTotal, "BelowTotal");
}

TEST(TrendTest, BarsAreNumberedWithinTheirDay) {
  auto e = TrendEngine();
  const TVolumeTendenziale& t = e->Tendenziale;
  std::size_t bars = 0;
  for (const auto& day : kTrendBarTimes) bars += day.size();
  EXPECT_EQ(e->BarCount, static_cast<std::int32_t>(bars));
  ASSERT_EQ(t.BarTimes.size(), bars);
  // The newest day is never closed.
  ASSERT_EQ(t.DayEnds.size(), kTrendBarTimes.size() - 1);
  std::size_t i = 0;
  for (std::size_t d = 0; d < kTrendBarTimes.size(); ++d) {
    for (std::size_t k = 0; k < kTrendBarTimes[d].size(); ++k, ++i) {
      EXPECT_EQ(t.BarTimes[i], kTrendBarTimes[d][k]);
      EXPECT_EQ(t.BarNumbers[i], static_cast<std::int32_t>(k + 1));
      EXPECT_EQ(t.DayVolumes[i], static_cast<double>((k + 1) * kBarSize));
    }
    if (d + 1 < kTrendBarTimes.size()) {
      EXPECT_EQ(t.DayEnds[d], static_cast<std::int32_t>(i - 1));
    }
  }
  // The bar arrays follow the engine's bar count.
  for (const auto* a : {&e->BarOpen, &e->BarClose, &e->BarTime, &e->BarVSI, &e->ResLev3})
    EXPECT_EQ(a->size(), bars);
  EXPECT_EQ(t.PointCount, 0);
}

TEST(TrendTest, LiveTradesAsATable) {
  for (const TrendCase& c : kTrendCases) {
    SCOPED_TRACE(c.Name);
    auto e = TrendEngine();
    // Only the last live trade counts.
    e->AddTendenzialeLiveTick(Live("FIB", c.LiveTime - 0.001, 5, 4000));
    e->AddTendenzialeLiveTick(Live("FIB", c.LiveTime, c.LiveVolume, c.LivePrice));
    e->CalcolaVolumeTendenziale();
    ExpectComputation(e->Tendenziale, c);
    // The live values survive the computation.
    EXPECT_EQ(e->Tendenziale.LiveCumVolume, c.LiveVolume);
    EXPECT_EQ(e->Tendenziale.LiveTime, c.LiveTime);
  }
}

// Bars that came out of order within a day are searched by walking them; on ordered bars
// the walk and the binary search agree.
TEST(TrendTest, WalkOverTheBarsGivesWhatTheSearchGives) {
  for (const TrendCase& c : kTrendCases) {
    SCOPED_TRACE(c.Name);
    auto e = TrendEngine();
    ASSERT_TRUE(e->Tendenziale.BarTimesOrdered);
    e->Tendenziale.BarTimesOrdered = false;
    e->AddTendenzialeLiveTick(Live("FIB", c.LiveTime, c.LiveVolume, c.LivePrice));
    e->CalcolaVolumeTendenziale();
    ExpectComputation(e->Tendenziale, c);
  }
  TCalcClass e(VOL_TEND);
  e.AddTendenzialeRow(Bar("FIB", At(46000, 10, 0)));
  e.AddTendenzialeRow(Bar("FIB", At(46000, 9, 59)));
  EXPECT_FALSE(e.Tendenziale.BarTimesOrdered);
}

TEST(TrendTest, PointsAccumulateAndAComputationWithoutOneKeepsTheLast) {
  auto e = TrendEngine();
  const TVolumeTendenziale& t = e->Tendenziale;
  e->CalcolaVolumeTendenziale();  // no live trade yet
  EXPECT_EQ(t.PointCount, 0);
  const TrendCase& three = kTrendCases[1];
  const TrendCase& two = kTrendCases[0];
  ASSERT_TRUE(three.Point);
  ASSERT_FALSE(two.Point);
  e->AddTendenzialeLiveTick(Live("FIB", three.LiveTime, three.LiveVolume, three.LivePrice));
  e->CalcolaVolumeTendenziale();
  e->CalcolaVolumeTendenziale();
  EXPECT_EQ(t.PointCount, 2);
  e->AddTendenzialeLiveTick(Live("FIB", two.LiveTime, two.LiveVolume, two.LivePrice));
  e->CalcolaVolumeTendenziale();
  EXPECT_EQ(t.PointCount, 2);
  EXPECT_EQ(t.PointTimes.back(), three.LiveTime);
  EXPECT_EQ(t.AboveCount, three.AboveCount);
  EXPECT_EQ(t.VolAtTime, two.VolAtTime);  // the working arrays are those of the last run
}

TEST(TrendTest, NoLiveVolumeGivesNoPoint) {
  auto e = TrendEngine();
  const TrendCase& c = kTrendCases[2];
  e->AddTendenzialeLiveTick(Live("FIB", c.LiveTime, 0, c.LivePrice));
  e->CalcolaVolumeTendenziale();
  EXPECT_EQ(e->Tendenziale.PointCount, 0);
  EXPECT_TRUE(e->Tendenziale.VolAtTime.empty());
}

// Every past day traded exactly nothing by the time: the mean ratio is 0, no point.
TEST(TrendTest, MeanRatioOfZeroGivesNoPoint) {
  TCalcClass e(VOL_TEND);
  e.BarSize = 100;
  for (int d = 0; d < 4; ++d) {
    e.AddTendenzialeRow(Bar("FIB", At(46000 + d, 9, 1, 40)));
    e.AddTendenzialeRow(Bar("FIB", At(46000 + d, 9, 3, 20)));
  }
  e.AddTendenzialeLiveTick(Live("FIB", At(46010, 9, 0), 50, 100));
  e.CalcolaVolumeTendenziale();
  EXPECT_EQ(e.Tendenziale.VolAtTime, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(e.Tendenziale.MeanRatio, 0);
  EXPECT_EQ(e.Tendenziale.PointCount, 0);
}

// No projection below 0: a day whose first bar completed up to 110 % of its span after the
// time of day has traded nothing by then, not less than nothing; and a set of ratios whose
// mean less half the deviation is 0 or below projects no day volume at all.
struct NoNegativeCase {
  const char* Name;
  std::vector<std::vector<double>> Days;  // bar times of the completed days, seconds after 09:00
  double LiveVolume;
  std::vector<double> VolAtTime;
  bool Point;
};

TEST(TrendTest, NoProjectionBelowZero) {
  const NoNegativeCase cases[] = {
      // First bars 65 s after 09:00 with a span of 60 s: 100 - trunc(100 x 65 / 60) would be -8.
      {"a first bar just after the time", {{65, 125}, {65, 125}, {65, 125}}, 50, {0, 0, 0}, false},
      {"a first bar at the limit", {{66, 126}, {60, 120}, {30, 90}}, 50, {0, 0, 50}, true},
      // Ratios 0, 0, 0, 0, 35: the upper band's share 7 - 15.65 / 2 lies below 0.
      {"a skewed set of ratios",
       {{60, 120}, {60, 120}, {60, 120}, {60, 120}, {-600, -500, -400, -300, -200, -100, 0, 100, 200, 300, 400,
                                                    500, 600, 700, 800, 900, 1000, 1100, 1200, 1300}},
       300, {0, 0, 0, 0, 700}, false},
      {"ratios of a share above 0", {{60, 120}, {-60, 60}, {-60, 60}, {-120, 0, 120}}, 300, {0, 150, 150, 200},
       true},
  };
  for (const NoNegativeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCalcClass e(VOL_TEND);
    e.BarSize = 100;
    double day = 46000;
    for (const auto& bars : c.Days) {
      for (double s : bars) e.AddTendenzialeRow(Bar("FIB", At(day, 9, 0) + s / 86400));
      day += 1;
    }
    e.AddTendenzialeRow(Bar("FIB", At(day, 9, 30)));  // the newest day never counts
    e.AddTendenzialeLiveTick(Live("FIB", At(day + 5, 9, 0), c.LiveVolume, 100));
    e.CalcolaVolumeTendenziale();
    const TVolumeTendenziale& t = e.Tendenziale;
    EXPECT_EQ(t.VolAtTime, c.VolAtTime);
    ASSERT_EQ(t.PointCount, c.Point ? 1 : 0);
    for (const auto* a : {&t.PointUp, &t.PointMiddle, &t.PointDown})
      for (double v : *a) EXPECT_GT(v, 0);
  }
}

// A day of one bar takes the span of its first bar from the next day's first bar: the
// whole seconds between them count the day between.
TEST(TrendTest, SpanOfAOneBarDayCountsTheWholeDays) {
  TCalcClass e(VOL_TEND);
  e.BarSize = 100;
  const double d = 46000;
  for (DateTime t : {At(d, 9, 5), At(d + 1, 9, 6, 40), At(d + 1, 10, 0), At(d + 2, 9, 2), At(d + 2, 10, 0),
                     At(d + 3, 9, 0)})
    e.AddTendenzialeRow(Bar("FIB", t));
  e.AddTendenzialeLiveTick(Live("FIB", At(d + 10, 9, 4), 50, 100));
  e.CalcolaVolumeTendenziale();
  // 100 - trunc(100 x 60 / 86500); 100 - trunc(100 x 160 / 3200); 100 + trunc(100 x 120 / 3480).
  EXPECT_EQ(e.Tendenziale.VolAtTime, (std::vector<double>{100, 95, 103}));
  EXPECT_EQ(e.Tendenziale.DayTotals, (std::vector<double>{100, 200, 200}));
  EXPECT_EQ(e.Tendenziale.PointCount, 1);
}

TEST(TrendTest, ReplayedTradesBuildBarsOnTheLoadedCount) {
  auto e = TrendEngine();
  const std::int32_t loaded = e->BarCount;
  for (int i = 0; i < 30; ++i) e->AddBarTick(Trade(At(46400, 10, 0, i), 4400 + i % 3, 10 + i * 40));
  EXPECT_GT(e->BarCount, loaded);
  for (const auto* a : {&e->BarOpen, &e->BarClose, &e->BarTime, &e->CloseMM, &e->BarVSI})
    EXPECT_EQ(a->size(), static_cast<std::size_t>(e->BarCount));
}

TEST(TrendTest, RowsAndTradesWithoutAValidTimeAreSkippedAndTracedOnce) {
  TraceRecorder traces;
  auto e = TrendEngine(EngineServices{nullptr, &traces});
  const std::int32_t bars = e->BarCount;
  e->AddTendenzialeRow(Bar("FIB", std::numeric_limits<double>::quiet_NaN()));
  e->AddTendenzialeLiveTick(Live("FIB", std::numeric_limits<double>::infinity(), 10, 1));
  e->AddTendenzialeLiveTick(Live("FIB", At(46400, 10, 0), 10, std::numeric_limits<double>::quiet_NaN()));
  e->AddTendenzialeLiveTick(Live("FIB", At(46400, 10, 0), 10, 1e308));
  TBlockRT volume = Live("FIB", At(46400, 10, 0), 10, 4400);
  volume.CumVolume = -1;
  e->AddTendenzialeLiveTick(volume);
  EXPECT_EQ(e->BarCount, bars);
  EXPECT_EQ(e->Tendenziale.LiveTime, 0);
  EXPECT_EQ(traces.Lines.size(), 1u);
}

// ---------------------------------------------------------------- synoptic

std::vector<TSinSymbol> SinSymbols() { return {{"FIB", 100}, {"fdax", 50}, {"MISSING", std::nullopt}}; }

// The instruments' histories one after the other; rows of a code outside the list are
// ignored, and a code is found whatever its letter case.
std::unique_ptr<TCalcClass> SinEngine(const EngineServices& services = {}) {
  auto e = std::make_unique<TCalcClass>(SIN_QORVEND, services);
  e->SetSinSymbolList(SinSymbols());
  for (const char* code : {"FIB", "XYZ", "FDAX", "MISSING"})
    for (const auto& day : kTrendBarTimes)
      for (double t : day) e->AddSinTendenzialeRow(Bar(code, t));
  return e;
}

TEST(TrendSynopticTest, EachEntryComputesWithItsOwnBarsAndBarSize) {
  auto e = SinEngine();
  const TSinQorv& sin = e->SinTendenziale;
  ASSERT_EQ(sin.Entries.size(), 3u);
  EXPECT_EQ(sin.Symbols, (std::vector<std::string>{"FIB", "fdax", "MISSING"}));
  EXPECT_EQ(sin.Entries[0].BarSize, 100);
  EXPECT_EQ(sin.Entries[1].BarSize, 50);
  EXPECT_EQ(sin.Entries[2].BarSize, 0);  // missing from the master
  std::size_t bars = 0;
  for (const auto& day : kTrendBarTimes) bars += day.size();
  for (const TVolumeTendenziale& t : sin.Entries) {
    EXPECT_EQ(t.BarCount, static_cast<std::int32_t>(bars));
    EXPECT_EQ(t.BarTimes.size(), bars);
  }
  EXPECT_EQ(sin.Entries[1].DayVolumes[1], 100);  // bar 2 of the day, 50 contracts each
  EXPECT_EQ(e->BarCount, 0);  // the engine's own count belongs to the single chart

  const char* rowCodes[] = {"FIB", "FDAX", "missing"};
  for (std::size_t i = 0; i < 3; ++i) {
    const TrendCase& c = kTrendSinCases[i];
    e->AddSinTendenzialeLiveTick(Live(rowCodes[i], c.LiveTime, c.LiveVolume, c.LivePrice));
  }
  e->AddSinTendenzialeLiveTick(Live("XYZ", At(46400, 10, 0), 999, 1));
  e->CalcolaSinVolumeTendenziale();
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(kTrendSinCases[i].Name);
    ExpectComputation(sin.Entries[i], kTrendSinCases[i]);
  }
  EXPECT_EQ(e->Tendenziale.PointCount, 0);
}

TEST(TrendSynopticTest, KeepsItsOwnCopyOfTheCodes) {
  TCalcClass e(SIN_QORVEND);
  std::vector<TSinSymbol> symbols = SinSymbols();
  e.SetSinSymbolList(symbols);
  symbols[0].Code = "CHANGED";
  e.AddSinTendenzialeLiveTick(Live("fib", At(46400, 10, 0), 10, 1));
  EXPECT_EQ(e.SinTendenziale.Entries[0].LiveCumVolume, 10);
}

// A code twice in the list: its rows and trades go to the first of them.
TEST(TrendSynopticTest, ACodeTwiceFeedsTheFirstEntry) {
  TCalcClass e(SIN_QORVEND);
  e.SetSinSymbolList({{"FIB", 100}, {"ENI", 10}, {"fib", 100}});
  e.AddSinTendenzialeRow(Bar("ENI", At(46400, 10, 0)));
  e.AddSinTendenzialeRow(Bar("Fib", At(46400, 10, 0)));
  e.AddSinTendenzialeRow(Bar("FIB", At(46400, 10, 1)));
  EXPECT_EQ(e.SinTendenziale.Entries[0].BarCount, 2);
  EXPECT_EQ(e.SinTendenziale.Entries[1].BarCount, 1);
  EXPECT_EQ(e.SinTendenziale.Entries[2].BarCount, 0);
}

// A new list keeps the entries in place: a code without a bar size keeps its entry's.
TEST(TrendSynopticTest, ANewListKeepsTheBarSizeOfACodeWithoutOne) {
  TCalcClass e(SIN_QORVEND);
  e.SetSinSymbolList(SinSymbols());
  e.SetSinSymbolList({{"FIB", std::nullopt}, {"fdax", 20}, {"MISSING", std::nullopt}, {"NEW", std::nullopt}});
  ASSERT_EQ(e.SinTendenziale.Entries.size(), 4u);
  EXPECT_EQ(e.SinTendenziale.Entries[0].BarSize, 100);
  EXPECT_EQ(e.SinTendenziale.Entries[1].BarSize, 20);
  EXPECT_EQ(e.SinTendenziale.Entries[3].BarSize, 0);
}

// An error stops the run: the entries before it keep their point, the later ones get
// none; it is traced and shown as a red status message.
TEST(TrendSynopticTest, AnErrorIsTracedAndShownAndStopsTheRun) {
  TraceRecorder traces;
  StatusRecorder status;
  EngineServices services;
  services.Trace = &traces;
  services.Status = &status;
  auto e = SinEngine(services);
  TSinQorv& sin = e->SinTendenziale;
  for (std::size_t i = 0; i < 3; ++i) {
    const TrendCase& c = kTrendSinCases[i];
    e->AddSinTendenzialeLiveTick(Live(sin.Symbols[i].c_str(), c.LiveTime, c.LiveVolume, c.LivePrice));
  }
  sin.Entries[2].BarSize = 100;  // would give a point
  sin.Entries[1].DayEnds.push_back(1 << 30);
  e->CalcolaSinVolumeTendenziale();
  EXPECT_EQ(sin.Entries[0].PointCount, 1);
  EXPECT_EQ(sin.Entries[1].PointCount, 0);
  EXPECT_EQ(sin.Entries[2].PointCount, 0);
  const std::string prefix = "GenMath -- Procedure : CalcolaSinVolumeTendenziale -- ";
  ASSERT_EQ(traces.Lines.size(), 1u);
  ASSERT_EQ(traces.Lines[0].rfind(prefix, 0), 0u);
  const std::string error = traces.Lines[0].substr(prefix.size());
  EXPECT_FALSE(error.empty());
  ASSERT_EQ(status.Lines.size(), 1u);
  EXPECT_EQ(status.Lines[0].first, 0);
  EXPECT_EQ(status.Lines[0].second, "CalcolaSinVolumeTendenziale " + error);
}

}  // namespace
}  // namespace qv::test
