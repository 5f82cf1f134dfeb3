// Dropping the oldest points past Capacity: the kept points, the indexes into the points
// (today's first point, the 30-minute window, the anchors, the peak monitor) and the
// histograms, which are not shifted.

#include <gtest/gtest.h>

#include "EngineTestKit.h"
#include "TickFixture.h"

namespace qv::test {
namespace {

const double kShiftDay = kFixtureToday;

TEST(PointShiftTest, TheTickFixtureThroughASmallCapacity) {
  FixtureEngine ref;
  ref.FeedAll();
  FixtureEngine small;
  small.Engine->SetCapacity(120, 50);
  std::int32_t shifts = 0;
  bool anchorsSet = false;
  std::int32_t anchor1AfterFirstShift = -1, anchor2AfterFirstShift = -1;
  for (const TBlockRT& r : TickFixtureRows()) {
    const std::int32_t before = small.Engine->PointCount;
    small.Engine->AddLineHistRow(r);
    if (small.Engine->PointCount != before && small.Engine->Shifted && ++shifts == 1) {
      anchor1AfterFirstShift = small.Engine->BVPAnchor(0);
      anchor2AfterFirstShift = small.Engine->BVPAnchor(1);
    }
    if (!anchorsSet && small.Engine->PointCount == 119) {
      small.Engine->AnchorBVPRealtime(0, 40);   // falls out with the first chunk: no anchor
      small.Engine->AnchorBVPRealtime(1, 118);  // moves back with its point
      anchorsSet = true;
    }
  }
  const TCalcClass& e = *small.Engine;
  const TCalcClass& r = *ref.Engine;
  ASSERT_EQ(shifts, 3);  // at points 121, 171 and 221 of the 259
  const std::int32_t dropped = 3 * 50;
  ASSERT_EQ(e.PointCount, r.PointCount - dropped);
  EXPECT_EQ(e.FreePoints, e.Capacity - e.PointCount);
  EXPECT_EQ(anchor1AfterFirstShift, 0);
  EXPECT_EQ(anchor2AfterFirstShift, 118 - 50);
  EXPECT_EQ(e.BVPAnchor(1), 0);  // gone with the third chunk

  for (std::int32_t j = 0; j < e.PointCount; ++j) {
    const std::int32_t i = j + dropped;
    SCOPED_TRACE(::testing::Message() << "point " << j);
    EXPECT_EQ(e.PointIndex[j], j + 1);
    EXPECT_EQ(e.PointPrice[j], r.PointPrice[i]);
    EXPECT_EQ(e.PointTime[j], r.PointTime[i]);
    EXPECT_EQ(e.ArTotVolume[j], r.ArTotVolume[i]);
    EXPECT_EQ(e.PointVolume[j], r.PointVolume[i]);
    EXPECT_EQ(e.PointSide[j], r.PointSide[i]);
    EXPECT_EQ(e.PointBPV[j], r.PointBPV[i]);
    // Every point had at least 70 points before it, more than its windows need.
    EXPECT_EQ(e.PointAccelerazione[j], r.PointAccelerazione[i]);
    EXPECT_EQ(e.PointSommaVol10[j], r.PointSommaVol10[i]);
    EXPECT_EQ(e.PointPressBook[j], r.PointPressBook[i]);
    EXPECT_EQ(e.PointAccColour[j], r.PointAccColour[i]);
  }
  // Today's first point was 102: 52 after the first chunk, 2 after the second, and it
  // stays at the oldest point (0) once its point has gone.
  EXPECT_EQ(r.TodayFirstPoint, 102);
  EXPECT_EQ(e.TodayFirstPoint, 0);
  EXPECT_GE(e.Start30, 0);
  EXPECT_LT(e.Start30, e.PointCount);

  EXPECT_EQ(e.IstoIeri.Prezzi, r.IstoIeri.Prezzi);
  EXPECT_EQ(e.IstoIeri.Volumi, r.IstoIeri.Volumi);
  EXPECT_EQ(e.IstoOggi.Prezzi, r.IstoOggi.Prezzi);
  EXPECT_EQ(e.IstoOggi.Volumi, r.IstoOggi.Volumi);
  EXPECT_EQ(e.IstoSessione.Volumi, r.IstoSessione.Volumi);
  EXPECT_EQ(e.IstoDopoChiusura.Volumi, r.IstoDopoChiusura.Volumi);
}

struct IndexCase {
  const char* name;
  std::int32_t before;  // index before the 11th point of Capacity 10, ShiftChunk 4
  std::int32_t after;
};

class ShiftIndexTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(ShiftIndexTest, IndexesMoveBackWithTheirPoints) {
  const IndexCase c = GetParam();
  FixedClock clock{kShiftDay + 0.5};
  TCalcClass e(LINEARE, EngineServices{&clock, nullptr, nullptr});
  e.BlockTrade = 1000;
  e.BarSize = 100;
  e.PressBook = 10;
  e.SetCapacity(10, 4);
  for (int i = 0; i < 10; ++i) e.AddLineHistRow(Trade(At(kShiftDay, 10, 0, i), 100, 10 * (i + 1)));
  e.TodayFirstPoint = c.before;
  e.Start30 = c.before;
  e.AnchorBVPRealtime(0, c.before);
  e.AnchorBVPRealtime(1, c.before);
  e.PeakMonitorState.PMScanStart = c.before;
  e.PeakMonitorState.Peak120Index = c.before;
  e.PeakMonitorState.Peak10Index = c.before;
  e.AddLineHistRow(Trade(At(kShiftDay, 10, 0, 10), 100, 110));
  ASSERT_TRUE(e.Shifted);
  EXPECT_EQ(e.TodayFirstPoint, c.after);
  EXPECT_EQ(e.BVPAnchor(0), c.after);
  EXPECT_EQ(e.BVPAnchor(1), c.after);
  EXPECT_EQ(e.PeakMonitorState.PMScanStart, c.after);
  EXPECT_EQ(e.PeakMonitorState.Peak120Index, c.after);
  EXPECT_EQ(e.PeakMonitorState.Peak10Index, c.after);
  // Start30 is then used by the new point: a window start inside the kept points stays
  // on its point, one that fell out starts at the oldest kept point.
  EXPECT_EQ(e.Start30, c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShiftIndexTest,
                         ::testing::Values(IndexCase{"kept", 6, 2}, IndexCase{"first_kept", 4, 0},
                                           IndexCase{"dropped", 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PointShiftTest, UnknownTodayStaysUnknown) {
  FixedClock clock{kShiftDay + 0.5};
  TCalcClass e(LINEARE, EngineServices{&clock, nullptr, nullptr});
  e.BlockTrade = 1000;
  e.BarSize = 100;
  e.PressBook = 10;
  e.SetCapacity(10, 4);
  for (int i = 0; i < 11; ++i) e.AddLineHistRow(Trade(At(kShiftDay - 1, 10, 0, i), 100, 10 * (i + 1)));
  EXPECT_TRUE(e.Shifted);
  EXPECT_EQ(e.TodayFirstPoint, -1);
}

TEST(PointShiftTest, TodaysFirstPointFoundOnTheRecordThatShifts) {
  FixedClock clock{kShiftDay + 0.5};
  TCalcClass e(LINEARE, EngineServices{&clock, nullptr, nullptr});
  e.BlockTrade = 1000;
  e.BarSize = 100;
  e.PressBook = 10;
  e.SetCapacity(10, 4);
  for (int i = 0; i < 10; ++i) e.AddLineHistRow(Trade(At(kShiftDay - 1, 10, 0, i), 100, 10 * (i + 1)));
  e.AddLineHistRow(Trade(At(kShiftDay, 9, 0), 101, 120));
  ASSERT_TRUE(e.Shifted);
  EXPECT_EQ(e.TodayFirstPoint, 6);
  EXPECT_EQ(e.PointPrice[6], 101);
  EXPECT_EQ(e.PointBPV[6], 101);  // today's average starts at the new point
  EXPECT_EQ(e.IstoOggi.Prezzi, (std::vector<double>{101}));
}

}  // namespace
}  // namespace qv::test
