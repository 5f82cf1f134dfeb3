// Read-outs over picked ranges of the tick fixture, the from-point histogram, the anchored
// averages and the moving-average export line. Expected values: readouts_fixture.py.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineTestKit.h"
#include "TickFixture.h"

namespace qv::test {

// One row of kExpectedReadouts, checked in PickedRangesOfTheTickFixture against four read-outs
// taken from the same fed engine.
struct ExpectedReadout {
  std::int32_t PickFrom, PickTo;  // as the mouse gave them
  std::int32_t From, To;          // ordered and clamped
  // When false, the slope, intercept and deviation are still compared, because the engine writes
  // its outputs even when it fails, as the single-index test shows.
  bool RegressionOk;
  double Slope, Intercept, StdDev;
  // RangeBPV is the numeric value CalcRangeBPV leaves in the engine, and RangeBPVText is the text
  // it returns.
  double RangeBPV;
  const char* RangeBPVText;
  const char* InfoText;
  // These fields and the two level vectors describe the histogram CalcIstoRange builds over the
  // range, and they are compared exactly.
  double High, Low, LastPrice, LastVolume;
  std::vector<double> Prezzi, Volumi;
};

#include "ReadoutsFixtureData.inc"

namespace {

// Used for the slope only. The intercept and deviation checks give their own, looser tolerances
// inline.
constexpr double kTol = 1e-9;

// Records exports instead of writing files: names and texts in call order, plus each message
// passed to ShowError. A non-empty FailWith makes every RewriteFile throw that message before
// recording anything, which drives the failure path of EsportaMM30.
class RecordingExport : public IFileExport {
 public:
  void RewriteFile(const std::string& fileName, const std::string& text) override {
    if (!FailWith.empty()) throw std::runtime_error(FailWith);
    Files.push_back(fileName);
    Texts.push_back(text);
  }
  void ShowError(const std::string& text) override { Errors.push_back(text); }
  std::string FailWith;
  std::vector<std::string> Files, Texts, Errors;
};

// The whole fixture is fed once, and every range is then read from the same engine, so each
// read-out runs after the ones before it.
TEST(ReadoutsTest, PickedRangesOfTheTickFixture) {
  FixtureEngine f;
  f.FeedAll();
  TCalcClass& e = *f.Engine;
  for (const ExpectedReadout& x : kExpectedReadouts) {
    SCOPED_TRACE("range " + std::to_string(x.PickFrom) + ".." + std::to_string(x.PickTo));
    // Seeded with -1 so that an output left unwritten would not match the fixture value.
    double slope = -1, intercept = -1, sd = -1;
    EXPECT_EQ(e.CalcRegressionLine(x.PickFrom, x.PickTo, slope, intercept, sd), x.RegressionOk);
    EXPECT_NEAR(slope, x.Slope, kTol);
    EXPECT_NEAR(intercept, x.Intercept, 1e-6);
    EXPECT_NEAR(sd, x.StdDev, 1e-7);

    std::string text;
    // ASSERT ends the whole test on failure, not just this range.
    ASSERT_TRUE(e.CalcRangeBPV(x.PickFrom, x.PickTo, text));
    EXPECT_NEAR(e.RangeBPV, x.RangeBPV, 1e-7);
    EXPECT_EQ(text, x.RangeBPVText);

    EXPECT_TRUE(e.RangeInfoText(x.PickFrom, x.PickTo, text));
    EXPECT_EQ(text, x.InfoText);

    // The levels are compared as vectors, so their order counts as well as their content.
    ASSERT_TRUE(e.CalcIstoRange(x.PickFrom, x.PickTo));
    const TArrIstOggiIeri& h = e.IstoRange();
    EXPECT_FALSE(h.Empty);
    EXPECT_EQ(h.Prezzi, x.Prezzi);
    EXPECT_EQ(h.Volumi, x.Volumi);
    EXPECT_EQ(h.High, x.High);
    EXPECT_EQ(h.Low, x.Low);
    EXPECT_EQ(h.LastPrice, x.LastPrice);
    EXPECT_EQ(h.LastVolume, x.LastVolume);
  }
}

// An engine whose points hold the given prices from index `first` on.
void SetPrices(TCalcClass& e, std::int32_t first, const std::vector<double>& prices) {
  // The count covers the leading points too: first 10 with three prices gives 13 points, and
  // indices 0..9 hold 0.
  e.PointCount = first + static_cast<std::int32_t>(prices.size());
  e.PointPrice.assign(static_cast<std::size_t>(e.PointCount), 0.0);
  for (std::size_t i = 0; i < prices.size(); ++i) e.PointPrice[first + i] = prices[i];
}

// Prices 1, 2, 3 at indices 10..12 lie on price = index − 9. The fit must give slope 1, intercept
// −9 (the value at index 0) and zero deviation.
TEST(ReadoutsTest, RegressionOfThreePricesIsExact) {
  TCalcClass e(LINEARE);
  SetPrices(e, 10, {1, 2, 3});
  double slope, intercept, sd;
  ASSERT_TRUE(e.CalcRegressionLine(10, 12, slope, intercept, sd));
  EXPECT_DOUBLE_EQ(slope, 1);
  EXPECT_DOUBLE_EQ(intercept, -9);
  EXPECT_DOUBLE_EQ(sd, 0);

  // Bar version over BarClose, with the same numbers. The pick runs from 12 down to 10, and the
  // result is the same as in ascending order.
  TCalcClass b(CVBARS_A);
  b.BarCount = 13;
  b.BarClose.assign(13, 0);
  b.BarClose[10] = 1;
  b.BarClose[11] = 2;
  b.BarClose[12] = 3;
  ASSERT_TRUE(b.CalcRegressionBars(12, 10, slope, intercept, sd));
  EXPECT_DOUBLE_EQ(slope, 1);
  EXPECT_DOUBLE_EQ(intercept, -9);
}

// A one-point range fails but still writes a flat line through that point: slope 0, intercept 6
// (the price at index 1) and deviation 0. The second failing call adds no second trace line.
TEST(ReadoutsTest, ASingleIndexGivesNoLineAndIsTracedOnce) {
  TraceRecorder traces;
  TCalcClass e(LINEARE, EngineServices{nullptr, &traces, nullptr});
  SetPrices(e, 0, {5, 6, 7});
  double slope = 9, intercept = 9, sd = 9;
  EXPECT_FALSE(e.CalcRegressionLine(1, 1, slope, intercept, sd));
  EXPECT_EQ(slope, 0);
  EXPECT_EQ(intercept, 6);
  EXPECT_EQ(sd, 0);
  EXPECT_FALSE(e.CalcRegressionLine(2, 2, slope, intercept, sd));
  EXPECT_EQ(traces.Lines.size(), 1u);
  EXPECT_FALSE(e.CalcRegressionBars(0, 5, slope, intercept, sd));  // no bars at all
}

// A freshly built engine has no points. Every range read-out returns false and leaves the caller's
// text as it was, both histograms stay empty, and EsportaMM30 returns without throwing under the
// default services.
TEST(ReadoutsTest, NothingIsReadFromAnEngineWithoutPoints) {
  TCalcClass e(LINEARE);
  double s, i, d;
  std::string text = "kept";
  EXPECT_FALSE(e.CalcRegressionLine(0, 3, s, i, d));
  EXPECT_FALSE(e.CalcRangeBPV(0, 3, text));
  EXPECT_FALSE(e.RangeInfoText(0, 3, text));
  EXPECT_FALSE(e.CalcIstoRange(0, 3));
  EXPECT_EQ(text, "kept");
  EXPECT_TRUE(e.IstoRange().Empty);
  e.CalcIstoFromPoint(0);
  EXPECT_TRUE(e.IstoFromPoint().Empty);
  e.EsportaMM30();
}

// A one-point range averages to the point's own price. It prints without trailing zeros and rounds
// to four decimals, so 1.23456 becomes 1.2346.
TEST(ReadoutsTest, RangeAverageOfOnePointIsItsPriceWithUpToFourDecimals) {
  TCalcClass e(LINEARE);
  e.SetSymbolParameters(TickFixtureSymbol());
  e.AddLineLiveTick(Trade(At(kFixtureToday, 10, 0), 1.5, 1000));
  e.AddLineLiveTick(Trade(At(kFixtureToday, 10, 1), 1.23456, 1010));
  std::string text;
  ASSERT_TRUE(e.CalcRangeBPV(0, 0, text));
  EXPECT_EQ(text, "1.5");
  ASSERT_TRUE(e.CalcRangeBPV(1, 1, text));
  EXPECT_EQ(text, "1.2346");
}

// Point 1 carries 1080 − 1000 = 80 contracts, above BlockTrade, and the text shows 0 lots for it.
// RangeInfoText then returns false but still fills in the time span and prices, and it traces
// once.
TEST(ReadoutsTest, ARangeWithoutCountedVolumeHasNoBuyerShare) {
  TraceRecorder traces;
  TCalcClass e(LINEARE, EngineServices{nullptr, &traces, nullptr});
  e.SetSymbolParameters(TickFixtureSymbol());  // BlockTrade 50
  e.AddLineLiveTick(Trade(At(kFixtureToday, 10, 0, 0), 100, 1000));
  e.AddLineLiveTick(Trade(At(kFixtureToday, 10, 0, 5), 101, 1080, /*inBand=*/1));  // 80 > BlockTrade
  std::string text;
  EXPECT_FALSE(e.RangeInfoText(1, 1, text));
  EXPECT_EQ(text, "da 10.00.05 a 10.00.05 -  H 101 L 101 C 101 - 0 lots");
  EXPECT_EQ(traces.Lines.size(), 1u);
}

// Kind 2 with growth on. The histogram picked halfway through the feed must end equal to a range
// histogram built afterwards from the same point to the newest, so every later point joined it.
TEST(ReadoutsTest, FromPointHistogramGrowsWithNewPointsAndKeepsItsSwitch) {
  FixtureEngine f;
  TCalcClass& e = *f.Engine;
  const auto rows = TickFixtureRows();
  const std::size_t half = rows.size() / 2;
  for (std::size_t i = 0; i < half; ++i) e.AddLineHistRow(rows[i]);
  // Twenty points back from the newest point present after half the rows.
  const std::int32_t picked = e.PointCount - 20;
  e.SetIstoMode(2, true);
  e.CalcIstoFromPoint(picked);
  for (std::size_t i = half; i < rows.size(); ++i) e.AddLineHistRow(rows[i]);

  ASSERT_TRUE(e.CalcIstoRange(picked, e.PointCount - 1));
  EXPECT_FALSE(e.IstoFromPoint().Empty);
  EXPECT_EQ(e.IstoFromPoint().Prezzi, e.IstoRange().Prezzi);
  EXPECT_EQ(e.IstoFromPoint().Volumi, e.IstoRange().Volumi);
  EXPECT_EQ(e.IstoFromPoint().High, e.IstoRange().High);
  EXPECT_EQ(e.IstoFromPoint().Low, e.IstoRange().Low);
  EXPECT_EQ(e.IstoFromPoint().LastPrice, e.IstoRange().LastPrice);
  EXPECT_EQ(e.IstoFromPoint().LastVolume, e.IstoRange().LastVolume);
}

// Only the from-point kind with its histogram growing makes new points join it.
TEST(ReadoutsTest, FromPointHistogramStaysAsPickedUnderTheOtherKinds) {
  // Kinds 0, 1 and 3 with growth on, and kind 2 with growth off, must each leave the picked
  // histogram unchanged by the second half of the rows.
  const auto rows = TickFixtureRows();
  const std::size_t half = rows.size() / 2;
  const struct {
    std::uint8_t kind;
    bool grows;
  } modes[] = {{0, true}, {1, true}, {3, true}, {2, false}};
  for (const auto& [kind, grows] : modes) {
    SCOPED_TRACE(::testing::Message() << int(kind) << (grows ? " growing" : " still"));
    FixtureEngine f;
    TCalcClass& e = *f.Engine;
    for (std::size_t i = 0; i < half; ++i) e.AddLineHistRow(rows[i]);
    e.SetIstoMode(kind, grows);
    e.CalcIstoFromPoint(e.PointCount - 20);
    // A copy, not a reference, so the later comparison sees the histogram as it was at the pick.
    const TArrIstOggiIeri picked = e.IstoFromPoint();
    for (std::size_t i = half; i < rows.size(); ++i) e.AddLineHistRow(rows[i]);
    EXPECT_EQ(e.IstoFromPoint().Volumi, picked.Volumi);
    EXPECT_EQ(e.IstoFromPoint().LastPrice, picked.LastPrice);
  }
}

// Anchoring after the whole history recomputes slot 0 at once. Points before the anchor copy the
// running average PointBPV, the anchor point equals its own price, and every point follows
// kExpectedBVPRT.
TEST(ReadoutsTest, AnchorSetAfterTheHistoryRecomputesFromTheAnchor) {
  FixtureEngine f;
  f.FeedAll();
  TCalcClass& e = *f.Engine;
  // Taken before anchoring, to show that slot 0's anchor leaves slot 1's line PointBVPRT2
  // untouched.
  const std::vector<double> bpv2Before = e.PointBVPRT2;
  e.SetBVPRealtime(0, true);
  e.AnchorBVPRealtime(0, kAnchorPoint);
  EXPECT_TRUE(e.BVPDone(0));
  ASSERT_EQ(e.PointBVPRT.size(), std::size(kExpectedBVPRT));
  for (std::int32_t i = 0; i < e.PointCount; ++i) {
    SCOPED_TRACE(i);
    if (i < kAnchorPoint) { EXPECT_EQ(e.PointBVPRT[i], e.PointBPV[i]); }
    if (i == kAnchorPoint) { EXPECT_EQ(e.PointBVPRT[i], e.PointPrice[i]); }
    EXPECT_NEAR(e.PointBVPRT[i], kExpectedBVPRT[i], 1e-9);
  }
  EXPECT_EQ(e.PointBVPRT2, bpv2Before);  // the second anchor is apart

  // Anchoring slot 1 at the same point on the same data must give an identical line.
  e.AnchorBVPRealtime(1, kAnchorPoint);
  EXPECT_TRUE(e.BVPDone(1));
  EXPECT_EQ(e.PointBVPRT2, e.PointBVPRT);
}

// Each slot's switch and anchor reach its own line only: switched on and anchored, the line
// follows every new point; switched off, a new point leaves it at the running average.
TEST(ReadoutsTest, TheAnchoredLinesAreSwitchedAndAnchoredBySlot) {
  // Pointers to members let one loop body check slot 0 through PointBVPRT and slot 1 through
  // PointBVPRT2.
  std::vector<double> TCalcClass::* const series[] = {&TCalcClass::PointBVPRT, &TCalcClass::PointBVPRT2};
  // Fed with no anchor at all. It is the reference for the slot that is left alone.
  FixtureEngine untouched;
  untouched.FeedAll();
  const auto rows = TickFixtureRows();
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    FixtureEngine f;
    TCalcClass& e = *f.Engine;
    // Rows up to kAnchorRow make kAnchorPoint the newest point when the anchor is set.
    for (std::int32_t r = 0; r <= kAnchorRow; ++r) e.AddLineHistRow(rows[r]);
    const std::size_t other = 1 - i;
    e.SetBVPRealtime(i, true);
    e.AnchorBVPRealtime(i, kAnchorPoint);
    EXPECT_EQ(e.BVPAnchor(i), kAnchorPoint);
    EXPECT_TRUE(e.BVPDone(i));
    for (std::size_t r = kAnchorRow + 1; r < rows.size(); ++r) e.AddLineHistRow(rows[r]);
    // Anchored mid-feed with the default last argument, the line still lands on kExpectedBVPRT,
    // the same values an anchor set after the whole history gives.
    for (std::int32_t k = 0; k < e.PointCount; ++k) EXPECT_NEAR((e.*series[i])[k], kExpectedBVPRT[k], 1e-9) << k;
    // The other slot keeps anchor 0, which sets no anchor, and its line equals the never-anchored
    // engine's.
    EXPECT_EQ(e.BVPAnchor(other), 0);
    EXPECT_EQ(e.*series[other], (*untouched.Engine).*series[other]);
    // Off (or on again): the line waits for its anchor to be computed again, and a new
    // point is not computed.
    e.SetBVPRealtime(i, false);
    EXPECT_FALSE(e.BVPDone(i));
    const std::int32_t held = e.PointCount;
    // One second later, one unit higher and one contract more: exactly one new point, whose value
    // in the switched-off line equals PointBPV at that index.
    e.AddLineHistRow(Trade(e.LastTime + 1.0 / 86400, e.LastPrice + 1, e.ArTotVolume.back() + 1));
    ASSERT_EQ(e.PointCount, held + 1);
    const auto newest = static_cast<std::size_t>(held);
    EXPECT_EQ((e.*series[i])[newest], e.PointBPV[newest]);
  }
}

// Anchored with false as the last argument while rows still arrive. The result is checked against
// its own table, kExpectedBVPRTLive.
TEST(ReadoutsTest, AnchorSetWhilePointsArriveExtendsWithEachPoint) {
  FixtureEngine f;
  TCalcClass& e = *f.Engine;
  const auto rows = TickFixtureRows();
  for (std::int32_t i = 0; i <= kAnchorRow; ++i) e.AddLineHistRow(rows[i]);
  ASSERT_EQ(e.PointCount - 1, kAnchorPoint);
  e.SetBVPRealtime(0, true);
  e.AnchorBVPRealtime(0, kAnchorPoint, false);
  for (std::size_t i = kAnchorRow + 1; i < rows.size(); ++i) e.AddLineHistRow(rows[i]);
  ASSERT_EQ(e.PointBVPRT.size(), std::size(kExpectedBVPRTLive));
  for (std::int32_t i = 0; i < e.PointCount; ++i) EXPECT_NEAR(e.PointBVPRT[i], kExpectedBVPRTLive[i], 1e-9) << i;
}

// Anchor 0, an anchor at PointCount (past the newest index) and a negative anchor are each
// ignored, with either last argument. A following CalcBVPRT leaves the line as it was, and the
// slot never reports done.
TEST(ReadoutsTest, NoAnchorOrAnAnchorAheadOfThePointsChangesNothing) {
  FixtureEngine f;
  f.FeedAll();
  TCalcClass& e = *f.Engine;
  const std::vector<double> before = e.PointBVPRT;
  e.AnchorBVPRealtime(0, 0);
  e.AnchorBVPRealtime(0, e.PointCount);  // beyond the newest point
  e.AnchorBVPRealtime(0, -3);            // picked left of the first point
  e.AnchorBVPRealtime(0, -3, false);
  e.CalcBVPRT();
  EXPECT_EQ(e.PointBVPRT, before);
  EXPECT_FALSE(e.BVPDone(0));
}

// Points 1..3 share cumulative volume 1010, so points 2 and 3 add no volume. The anchored average
// must stay finite and equal to 101, the anchor's price, and exactly one trace line with the
// CalcolaBVPRT prefix is written.
TEST(ReadoutsTest, AnchoredAverageOverNoVolumeKeepsItsValueAndTracesOnce) {
  TraceRecorder traces;
  TCalcClass e(LINEARE, EngineServices{nullptr, &traces, nullptr});
  e.SetSymbolParameters(TickFixtureSymbol());
  const double day = kFixtureToday;
  e.AddLineLiveTick(Trade(At(day, 10, 0, 0), 100, 1000));
  e.AddLineLiveTick(Trade(At(day, 10, 0, 1), 101, 1010));
  e.SetBVPRealtime(0, true);
  e.AddLineLiveTick(Trade(At(day, 10, 0, 2), 102, 1010));  // same cumulative volume
  // Computed from the anchor over the point of no volume, then extended by the next.
  e.AnchorBVPRealtime(0, 1, false);
  e.AddLineLiveTick(Trade(At(day, 10, 0, 3), 103, 1010));
  ASSERT_EQ(e.PointCount, 4);
  for (std::int32_t i = 1; i < 4; ++i) {
    EXPECT_TRUE(std::isfinite(e.PointBVPRT[i]));
    EXPECT_EQ(e.PointBVPRT[i], 101);
  }
  std::size_t anchored = 0;
  // rfind from position 0 tests that the line starts with the prefix.
  for (const std::string& l : traces.Lines) anchored += l.rfind("TCalcClass.CalcolaBVPRT", 0) == 0;
  EXPECT_EQ(anchored, 1u);
}

// The clock reads midday, yet the line starts 09.05.07, so the time comes from the newest trade,
// with its milliseconds dropped. The line ends with CR LF.
TEST(ReadoutsTest, ExportLineStartsWithTheTimeAndHoldsTheNewestPoint) {
  RecordingExport files;
  FixedClock clock(kFixtureToday + 0.5);
  TCalcClass e(LINEARE, EngineServices{&clock, nullptr, nullptr, &files});
  e.SetSymbolParameters(TickFixtureSymbol());
  // false switches off export on moves, but a direct EsportaMM30 call still writes.
  e.SetMM30Export(false, "MMFIB.txt");
  e.AddLineLiveTick(Trade(At(kFixtureToday, 9, 5, 7, 400), 4500.25, 1234));
  e.EsportaMM30();
  ASSERT_EQ(files.Texts.size(), 1u);
  EXPECT_EQ(files.Files[0], "MMFIB.txt");
  const std::string& line = files.Texts[0];
  EXPECT_EQ(line.rfind("09.05.07|", 0), 0u) << line;
  ASSERT_GE(line.size(), 2u);
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  // time|MM|BPV|acceleration|TAB|book pressure, numbers with "." decimals
  std::vector<std::string> fields;
  std::string cur;
  // Splits on '|' after the trailing CR LF is dropped.
  for (char c : line.substr(0, line.size() - 2)) {
    if (c == '|') {
      fields.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  fields.push_back(cur);
  ASSERT_EQ(fields.size(), 6u);
  EXPECT_DOUBLE_EQ(std::stod(fields[1]), e.PointMM[0]);
  // The only trade's price, 4500.25, is the BPV of a one-point history.
  EXPECT_DOUBLE_EQ(std::stod(fields[2]), 4500.25);
  EXPECT_DOUBLE_EQ(std::stod(fields[3]), e.PointAccelerazione[0]);
  EXPECT_DOUBLE_EQ(std::stod(fields[4]), e.PointTAB[0]);
  EXPECT_DOUBLE_EQ(std::stod(fields[5]), e.PointPressBook[0]);
}

// The exported line says "n.d." for buyers minus sellers and the book pressure where the
// trades' sides are not known (a stored day read without quotes), never a guess.
TEST(ReadoutsTest, ExportLineSaysNotKnownWhereTheSidesAreNot) {
  // BlockTrade 1000 keeps the 10-contract trades below it. PressBook 20 is the span of recent
  // contracts the pressure covers.
  RecordingExport files;
  FixedClock clock(kFixtureToday + 0.5);
  TCalcClass e(LINEARE, EngineServices{&clock, nullptr, nullptr, &files});
  e.SetSymbolParameters(TickFixtureSymbol());
  e.BlockTrade = 1000;
  e.PressBook = 20;
  e.SetMM30Export(false, "MMFIB.txt");
  // Exports once and splits the newest text on '|'. The last field is cut two characters short to
  // drop the CR LF.
  const auto fields = [&] {
    e.EsportaMM30();
    std::string line = files.Texts.back();
    std::vector<std::string> out;
    for (std::size_t at = 0; at != std::string::npos;) {
      const std::size_t bar = line.find('|', at);
      out.push_back(line.substr(at, bar == std::string::npos ? line.size() - 2 - at : bar - at));
      at = bar == std::string::npos ? bar : bar + 1;
    }
    return out;
  };
  Volume cum = 1000;
  for (int s = 0; s < 3; ++s) e.AddLineHistRow(Trade(At(kFixtureToday, 9, 0, s), 4500, cum += 10));
  std::vector<std::string> f = fields();
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[4], "n.d.");
  EXPECT_EQ(f[5], "n.d.");
  // Three live trades with their sides known. Field 4 then matches PointTAB[5], the newest of six
  // points, and field 5 turns numeric.
  for (int s = 0; s < 3; ++s) e.AddLineLiveTick(Trade(At(kFixtureToday, 10, 0, s), 4500, cum += 10, 0, 1));
  f = fields();
  ASSERT_EQ(f.size(), 6u);
  EXPECT_DOUBLE_EQ(std::stod(f[4]), e.PointTAB[5]);
  EXPECT_DOUBLE_EQ(std::stod(f[5]), 1.0);  // the last 20 contracts, all bought
}

// With export on, one text is written each time PointMM changes between neighbouring points, so
// the count of texts equals the count of moves.
TEST(ReadoutsTest, TheAverageExportsWhenItMovesAndAFailingExportIsReported) {
  FixtureEngine f;
  RecordingExport files;
  // The engine is replaced before feeding so the recording export is wired in. The close time and
  // symbol are set on the new engine.
  f.Engine = std::make_unique<TCalcClass>(LINEARE, EngineServices{&f.Clock, &f.Traces, nullptr, &files});
  f.Engine->SetCloseTime(kFixtureCloseTime);
  f.Engine->SetSymbolParameters(TickFixtureSymbol());
  f.Engine->SetMM30Export(true, "MMFIB.txt");
  f.FeedAll();
  const TCalcClass& e = *f.Engine;
  std::size_t moves = 0;
  for (std::int32_t k = 1; k < e.PointCount; ++k) moves += e.PointMM[k] != e.PointMM[k - 1];
  ASSERT_GT(moves, 0u);
  EXPECT_EQ(files.Texts.size(), moves);
  // Switched off, the moves write nothing.
  {
    RecordingExport quiet;
    // A second engine fed the same rows with export off must compute identical averages and write
    // nothing.
    TCalcClass off(LINEARE, EngineServices{&f.Clock, nullptr, nullptr, &quiet});
    off.SetCloseTime(kFixtureCloseTime);
    off.SetSymbolParameters(TickFixtureSymbol());
    off.SetMM30Export(false, "MMFIB.txt");
    for (const TBlockRT& r : TickFixtureRows()) off.AddLineHistRow(r);
    EXPECT_EQ(off.PointMM, e.PointMM);
    EXPECT_TRUE(quiet.Texts.empty());
  }

  // Every write now throws. Each EsportaMM30 call reports "EsportaMM30 " plus the message through
  // ShowError and adds one trace line, so two calls give two of each. The averages stay finite.
  files.FailWith = "disk full";
  f.Traces.Lines.clear();
  f.Engine->EsportaMM30();
  f.Engine->EsportaMM30();
  ASSERT_EQ(files.Errors.size(), 2u);
  EXPECT_EQ(files.Errors[0], "EsportaMM30 disk full");
  ASSERT_EQ(f.Traces.Lines.size(), 2u);
  EXPECT_EQ(f.Traces.Lines[0], "GenMath -- Procedure : EsportaMM30 -- disk full");
  EXPECT_TRUE(f.Engine->PointCount > 0 && std::isfinite(f.Engine->PointMM.back()));
}

}  // namespace
}  // namespace qv::test
