// The bar arrays get their room ahead of the bars, moving into larger allocations a step
// per record: across those moves every bar keeps its values.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "BarsFixture.h"
#include "EngineTestKit.h"
#include "TCalcClass.h"

namespace qv::test {
namespace {

constexpr double kRoomDay = BarTestEngine::kDay;
constexpr std::int32_t kBars = 20000;  // past the moves from 1,024 to 32,768 elements

double RoomPrice(std::int64_t k) { return 4000 + static_cast<double>(k * 7919 % 1013) * 0.25; }
DateTime RoomTime(std::int64_t k) { return At(kRoomDay, 9, 0) + static_cast<double>(k) / 86400000.0; }

// The arrays whose values at a closed bar stay as they are (swing marks may be taken back).
std::vector<const std::vector<double>*> KeptArrays(const TCalcClass& e) {
  return {&e.BarOpen,     &e.BarHigh,       &e.BarLow,         &e.BarClose,        &e.BarTime,
          &e.BarVolume,   &e.BarCumVolume,  &e.HAOpen,         &e.HAHigh,          &e.HALow,
          &e.HAClose,     &e.BarOpen2,      &e.BarClose2,      &e.BarHigh2,        &e.BarLow2,
          &e.BarVWap,     &e.CloseMM,       &e.CloseMMToday,   &e.BoolUP,          &e.BoolDOWN,
          &e.RealBollingerM, &e.RealBollingerUP, &e.RealBollingerDOWN, &e.Volatility, &e.AccelerazioneBarre,
          &e.BarVSI,      &e.LineBuyVolume, &e.LineSellVolume, &e.LineDelta,       &e.LineCumDelta,
          &e.LineTotVolume};
}

struct RoomCase {
  const char* Name;
  std::uint8_t Style;
  std::function<void(TCalcClass&, std::int64_t)> Feed;  // record k
  std::function<std::int32_t(const TCalcClass&)> Bars;
  // Bar j holds record First + j alone (OHLC all its price, its time); -1: not checked.
  std::int64_t First;
  // CloseMM[j] averages the closes up to bar j - MMLag.
  std::int32_t MMLag;
};

// The weighted average of closes[0 .. last] over every close, in long double.
double AverageUpTo(const std::vector<double>& closes, std::int32_t last, double decay) {
  long double w = 1, sum = 0, weights = 0;
  for (std::int32_t i = last; i >= 0; --i) {
    sum += w * closes[static_cast<std::size_t>(i)];
    weights += w;
    w *= static_cast<long double>(1 - decay);
  }
  return static_cast<double>(sum / weights);
}

TEST(BarRoomTest, BarsKeepTheirValuesWhileTheArraysMove) {
  const RoomCase cases[] = {
      {"bar chart trades", CVBARS_A,
       [](TCalcClass& e, std::int64_t k) { e.AddBarTick(Trade(RoomTime(k), RoomPrice(k), 1000 + k, 0, 1)); },
       [](const TCalcClass& e) { return e.BarCount; }, 1, 1},
      {"stored bars", CVBARS_A,
       [](TCalcClass& e, std::int64_t k) {
         const double p = RoomPrice(k);
         e.AddBarRow(BarRow(RoomTime(k), p, p, p, p));
       },
       [](const TCalcClass& e) { return e.BarCount; }, 0, 1},
      {"daily rows", CVBARS_DAILY,
       [](TCalcClass& e, std::int64_t k) {
         const double p = RoomPrice(k);
         TBlockRT r = BarRow(kRoomDay + static_cast<double>(k), p, p, p, p);
         r.OpenEx = r.CloseEx = r.HighEx = r.LowEx = r.VWap = p;
         r.CumVolume = 1000;
         e.AddDailyBarRow(r);
       },
       [](const TCalcClass& e) { return e.BarCount; }, -1, 1},
      {"line chart trades", LINEARE,
       [](TCalcClass& e, std::int64_t k) { e.AddLineHistRow(Trade(RoomTime(k), RoomPrice(k), 1000 + 2 * k)); },
       [](const TCalcClass& e) { return e.TickBarCount; }, -1, 0},
  };
  constexpr double kDecay = 0.01;
  for (const RoomCase& c : cases) {
    SCOPED_TRACE(c.Name);
    BarTestEngine t(c.Style);
    TCalcClass& e = t.E;
    e.BarSize = c.Style == LINEARE ? 2 : 1;
    e.BarreMM = 0;  // every close: the running sums of the average move as well
    e.DecayMM = kDecay;
    // Snapshots of the closed bars at a few counts, compared with the arrays at the end.
    struct Snapshot {
      std::vector<std::vector<double>> Arrays;
    };
    std::vector<Snapshot> snapshots;
    std::size_t next = 0;
    const std::int32_t at[] = {1500, 9000, 17000};
    for (std::int64_t k = 0; c.Bars(e) < kBars; ++k) {
      ASSERT_LT(k, 2 * kBars) << "the records open no bars";
      c.Feed(e, k);
      if (next < std::size(at) && c.Bars(e) >= at[next]) {
        Snapshot s;
        for (const auto* a : KeptArrays(e)) s.Arrays.emplace_back(a->begin(), a->end() - std::min<std::size_t>(a->size(), 2));
        snapshots.push_back(std::move(s));
        ++next;
      }
    }
    ASSERT_EQ(snapshots.size(), std::size(at));
    const auto kept = KeptArrays(e);
    for (std::size_t s = 0; s < snapshots.size(); ++s) {
      for (std::size_t a = 0; a < kept.size(); ++a) {
        const std::vector<double>& then = snapshots[s].Arrays[a];
        ASSERT_LE(then.size(), kept[a]->size()) << "snapshot " << s << ", array " << a;
        for (std::size_t j = 0; j < then.size(); ++j)
          ASSERT_EQ(std::bit_cast<std::uint64_t>((*kept[a])[j]), std::bit_cast<std::uint64_t>(then[j]))
              << "snapshot " << s << ", array " << a << ", bar " << j;
      }
    }
    // Bars that a single record makes, against that record.
    if (c.First >= 0) {
      for (std::int32_t j = 1; j < kBars - 1; ++j) {
        const std::int64_t k = c.First + j;
        const double p = RoomPrice(k);
        ASSERT_EQ(e.BarOpen[j], p) << j;
        ASSERT_EQ(e.BarHigh[j], p) << j;
        ASSERT_EQ(e.BarLow[j], p) << j;
        ASSERT_EQ(e.BarClose[j], p) << j;
        ASSERT_EQ(e.BarTime[j], RoomTime(k)) << j;
      }
    }
    // The average over every close, from the running sums, along the series.
    for (std::int32_t j = 2000; j < kBars - 1; j += 997) {
      const double exact = AverageUpTo(e.BarClose, j - c.MMLag, kDecay);
      ASSERT_NEAR(e.CloseMM[static_cast<std::size_t>(j)], exact, 1e-12 * exact) << j;
    }
    EXPECT_TRUE(t.Traces.Lines.empty());
  }
}

}  // namespace
}  // namespace qv::test
