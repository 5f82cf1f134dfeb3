// The peaks/valleys test of a profile and the session prices of the ten-session server
// file. The expected broken lines, turning points and texts are written by
// peaks_fixture.py beside this file from the rules of the test, not from the engine.
// Regenerate: python3 tests/engine/peaks_fixture.py > tests/engine/PeaksFixtureData.inc

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "EngineTestKit.h"
#include "TCalcClass.h"

namespace qv::test {
namespace {

struct PeaksCase {
  const char* Name;
  std::vector<double> Prices, Volumes;
  std::int32_t Iterations;
  const char* Format;
  std::vector<double> Spezzata;
  std::vector<double> Values;
  std::vector<std::int32_t> Indexes;
  std::vector<double> Importance;
  std::vector<bool> IsPeak;
  std::vector<double> PeakValues;
  std::vector<std::int32_t> PeakIndexes;
  std::vector<std::string> PeakTexts;
  std::vector<double> ValleyValues;
  std::vector<std::int32_t> ValleyIndexes;
  std::vector<std::string> ValleyTexts;
  std::vector<std::string> Lines;
};

#include "PeaksFixtureData.inc"

TArrIstOggiIeri Profile(std::vector<double> prices, std::vector<double> volumes) {
  TArrIstOggiIeri s;
  s.Prezzi = std::move(prices);
  s.Volumi = std::move(volumes);
  s.Empty = s.Prezzi.empty();
  return s;
}

// Each fixture case runs on a fresh engine, so no result from one case can leak into the next. The
// broken line and the turning-point values are compared within a tolerance; the indexes, flags,
// texts and lines must match exactly.
TEST(PeaksValleysTest, BrokenLineTurningPointsAndTexts) {
  for (const PeaksCase& c : kPeaksCases) {
    SCOPED_TRACE(c.Name);
    TCalcClass e(IST_5);
    TArrIstOggiIeri s = Profile(c.Prices, c.Volumes);
    // A stale line is seeded first, so an exact match with the case's Lines proves that a run
    // replaces the earlier list instead of appending to it.
    s.Flessi.Lines = {"from an earlier run"};
    e.FindPeaksValleys(s, c.Iterations, c.Format);
    ExpectNearAll(s.Spezzata, c.Spezzata, "Spezzata");
    const TFlessoPoints& f = s.Flessi;
    ExpectNearAll(f.Values, c.Values, "Values");
    EXPECT_EQ(f.Indexes, c.Indexes);
    ExpectNearAll(f.Importance, c.Importance, "Importance");
    EXPECT_EQ(f.IsPeak, c.IsPeak);
    ExpectNearAll(f.PeakValues, c.PeakValues, "PeakValues");
    EXPECT_EQ(f.PeakIndexes, c.PeakIndexes);
    EXPECT_EQ(f.PeakTexts, c.PeakTexts);
    ExpectNearAll(f.ValleyValues, c.ValleyValues, "ValleyValues");
    EXPECT_EQ(f.ValleyIndexes, c.ValleyIndexes);
    EXPECT_EQ(f.ValleyTexts, c.ValleyTexts);
    EXPECT_EQ(f.Lines, c.Lines);
    // The levels themselves are left alone.
    EXPECT_EQ(s.Prezzi, c.Prices);
    EXPECT_EQ(s.Volumi, c.Volumes);
  }
}

// With no level or with one level, the broken line is cleared but the turning points are left as
// they were. The seeded Lines and PeakIndexes come back unchanged.
TEST(PeaksValleysTest, OneLevelOnlyLosesItsBrokenLine) {
  TCalcClass e(IST_5);
  // Both the empty profile and the one-level profile go through the same engine, with a volume of
  // 7 on each level.
  for (std::vector<double> prices : {std::vector<double>{}, std::vector<double>{100.0}}) {
    TArrIstOggiIeri s = Profile(prices, std::vector<double>(prices.size(), 7.0));
    // A non-empty broken line is seeded, so its emptiness afterwards shows that the run cleared
    // it.
    s.Spezzata = {1, 2};
    s.Flessi.Lines = {"kept"};
    s.Flessi.PeakIndexes = {3};
    e.FindPeaksValleys(s, 16, "0.00");
    EXPECT_TRUE(s.Spezzata.empty());
    EXPECT_EQ(s.Flessi.Lines, std::vector<std::string>{"kept"});
    EXPECT_EQ(s.Flessi.PeakIndexes, std::vector<std::int32_t>{3});
  }
}

// A run with 3 iterations comes first. The second run, with the case's own iterations, must then
// give exactly what the fixture gives for that case run alone.
TEST(PeaksValleysTest, ARunAgainReplacesTheResult) {
  const PeaksCase& c = kPeaksCases[0];
  TCalcClass e(IST_5);
  TArrIstOggiIeri s = Profile(c.Prices, c.Volumes);
  e.FindPeaksValleys(s, 3, c.Format);
  e.FindPeaksValleys(s, c.Iterations, c.Format);
  ExpectNearAll(s.Spezzata, c.Spezzata, "Spezzata");
  EXPECT_EQ(s.Flessi.Lines, c.Lines);
}

// ---------------------------------------------------------------- server-file mode

struct SessionPrice {
  // These are the four arguments of one SetIstoOpenClose10 call, in call order.
  double OP1, OP2, CL1, CL2;
};

// These are the four session prices a slot is expected to hold after all the calls of a case.
struct SlotPrices {
  double OP1, OP2, CL1, CL2;
};

TEST(ServerFileTest, SessionPricesAsATable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* Name;
    std::vector<SessionPrice> Calls;
    std::int32_t IstoCurrent;
    std::vector<SlotPrices> Slots;  // slots 0 .. size - 1; the others stay 0
    std::size_t Traces;
  };
  // The rules traced by the cases: a call whose first non-zero argument is OP1 opens the next
  // slot. Otherwise only that first non-zero argument is written, into the open slot. A call made
  // while no slot is open changes nothing, and IstoCurrent stays -1. An all-zero call does
  // nothing. Once ten slots are open, a further open only lets its later prices land in slot 9.
  const Case cases[] = {
      {"an open opens slot 0", {{10, 0, 0, 0}}, 0, {{10, 0, 0, 0}}, 0},
      {"the others go to the open slot",
       {{10, 0, 0, 0}, {0, 11, 0, 0}, {0, 0, 12, 0}, {0, 0, 0, 13}},
       0,
       {{10, 11, 12, 13}},
       0},
      {"the first non-zero argument decides", {{10, 0, 0, 0}, {0, 11, 12, 13}}, 0, {{10, 11, 0, 0}}, 0},
      {"a later value overwrites", {{10, 0, 0, 0}, {0, 0, 12, 0}, {0, 0, 14, 0}}, 0, {{10, 0, 14, 0}}, 0},
      {"a close before any open is ignored", {{0, 0, 12, 0}, {0, 11, 0, 0}}, -1, {}, 0},
      {"all zero does nothing", {{10, 0, 0, 0}, {0, 0, 0, 0}}, 0, {{10, 0, 0, 0}}, 0},
      {"each open takes the next slot",
       {{10, 0, 0, 0}, {0, 0, 12, 0}, {20, 0, 0, 0}, {0, 21, 0, 0}},
       1,
       {{10, 0, 12, 0}, {20, 21, 0, 0}},
       0},
      {"an eleventh open is ignored",
       {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}, {5, 0, 0, 0}, {6, 0, 0, 0}, {7, 0, 0, 0},
        {8, 0, 0, 0}, {9, 0, 0, 0}, {10, 0, 0, 0}, {11, 0, 0, 0}, {0, 0, 99, 0}},
       9,
       {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}, {5, 0, 0, 0}, {6, 0, 0, 0}, {7, 0, 0, 0},
        {8, 0, 0, 0}, {9, 0, 0, 0}, {10, 0, 99, 0}},
       0},
      {"a value that is no number is ignored and traced once",
       {{10, 0, 0, 0}, {0, nan, 0, 0}, {0, 0, inf, 0}, {nan, 0, 0, 0}, {0, 0, 0, 13}},
       0,
       {{10, 0, 0, 13}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TraceRecorder traces;
    // Each case gets its own engine and its own trace recorder, so the trace count belongs to that
    // case alone.
    TCalcClass e(VOLUME_PROFILE_10_SESSIONS, EngineServices{nullptr, &traces});
    // ClearIsto10 leaves IstoCurrent at -1, the state the first call of each case starts from.
    e.ClearIsto10();
    for (const SessionPrice& p : c.Calls) e.SetIstoOpenClose10(p.OP1, p.OP2, p.CL1, p.CL2);
    EXPECT_EQ(e.IstoCurrent, c.IstoCurrent);
    // All slots are checked, not only the expected ones. A slot the case does not list must still
    // hold four zeros.
    for (std::size_t k = 0; k < e.Isto10.size(); ++k) {
      const SlotPrices x = k < c.Slots.size() ? c.Slots[k] : SlotPrices{0, 0, 0, 0};
      const TArrIstOggiIeri& s = e.Isto10[k];
      EXPECT_EQ(s.OP1, x.OP1) << "slot " << k;
      EXPECT_EQ(s.OP2, x.OP2) << "slot " << k;
      EXPECT_EQ(s.CL1, x.CL1) << "slot " << k;
      EXPECT_EQ(s.CL2, x.CL2) << "slot " << k;
      // Session prices never set a slot's date or add levels, so every slot stays Empty with Data
      // 0.
      EXPECT_EQ(s.Data, 0) << "slot " << k;
      EXPECT_TRUE(s.Empty) << "slot " << k;
    }
    EXPECT_EQ(traces.Lines.size(), c.Traces);
  }
}

// A level is first placed in slot 0. With IstoCurrent forced to -1, the ignored close call must
// still leave slot 0 Empty with no prices.
TEST(ServerFileTest, FirstSessionPriceEmptiesTheSlots) {
  TCalcClass e(VOLUME_PROFILE_10_SESSIONS);
  e.AddIstoRowG10(Trade(46000.4, 100, 5));
  e.IstoCurrent = -1;
  e.SetIstoOpenClose10(0, 0, 7, 0);  // ignored, but the slots are emptied first
  EXPECT_EQ(e.IstoCurrent, -1);
  EXPECT_TRUE(e.Isto10[0].Empty);
  EXPECT_TRUE(e.Isto10[0].Prezzi.empty());
}

// The chart's reading of a server file: session prices ahead of each period's price
// lines, a period without them opened by its first price line.
TEST(ServerFileTest, FileOfThreeSessionsFillsThreeSlots) {
  TCalcClass e(VOLUME_PROFILE_10_SESSIONS);
  e.AddIstoRowG10(Trade(45990.5, 1, 1));  // an earlier load
  // The clear removes the earlier load: no slot is open and every slot is Empty.
  e.ClearIsto10();
  EXPECT_EQ(e.IstoCurrent, -1);
  for (const TArrIstOggiIeri& s : e.Isto10) EXPECT_TRUE(s.Empty);

  const double d1 = 46001, d2 = 46002, d3 = 46005;
  // OP1 4500 opens slot 0 before its price lines. OP2 then joins the same slot, the two rows of d1
  // give it its levels and Data, and CL1 after them still lands in slot 0.
  e.SetIstoOpenClose10(4500, 0, 0, 0);
  e.SetIstoOpenClose10(0, 4502, 0, 0);
  e.AddIstoRowG10(Trade(d1 + 0.4, 4501.0, 30));
  e.AddIstoRowG10(Trade(d1 + 0.4, 4500.5, 10));
  e.SetIstoOpenClose10(0, 0, 4503, 0);
  // The next OP1 opens slot 1 before the rows of d2 arrive, so those rows and the later CL2 belong
  // to slot 1.
  e.SetIstoOpenClose10(4510, 0, 0, 0);
  e.AddIstoRowG10(Trade(d2 + 0.4, 4511.0, 5));
  e.AddIstoRowG10(Trade(d2 + 0.4, 4509.0, 25));
  e.SetIstoOpenClose10(0, 0, 0, 4508);
  // No session price comes ahead of this row, so its date alone opens slot 2, and every session
  // price of that slot stays 0.
  e.AddIstoRowG10(Trade(d3 + 0.4, 4520.0, 8));  // no session prices for this one
  // After the close, each slot's levels are sorted by price, with the volumes moving with them. In
  // slot 0, 4500.5 keeps 10 and 4501.0 keeps 30, for a total of 40.
  e.CloseIsto10();

  ASSERT_EQ(e.IstoCurrent, 2);
  const TArrIstOggiIeri& s0 = e.Isto10[0];
  EXPECT_EQ(s0.Data, d1 + 0.4);
  EXPECT_EQ(s0.Prezzi, (std::vector<double>{4500.5, 4501.0}));
  EXPECT_EQ(s0.Volumi, (std::vector<double>{10, 30}));
  EXPECT_EQ(s0.TotVolume, 40);
  EXPECT_EQ(s0.OP1, 4500);
  EXPECT_EQ(s0.OP2, 4502);
  EXPECT_EQ(s0.CL1, 4503);
  EXPECT_EQ(s0.CL2, 0);
  const TArrIstOggiIeri& s1 = e.Isto10[1];
  EXPECT_EQ(s1.Prezzi, (std::vector<double>{4509.0, 4511.0}));
  // The point of control is 4509 at index 0, because its 25 contracts beat the 5 at 4511.
  EXPECT_EQ(s1.POCIndex, 0);
  EXPECT_EQ(s1.OP1, 4510);
  EXPECT_EQ(s1.CL2, 4508);
  const TArrIstOggiIeri& s2 = e.Isto10[2];
  EXPECT_EQ(s2.Data, d3 + 0.4);
  EXPECT_EQ(s2.Prezzi, (std::vector<double>{4520.0}));
  EXPECT_EQ(s2.OP1, 0);
  EXPECT_TRUE(e.Isto10[3].Empty);
}

}  // namespace
}  // namespace qv::test
