// Creation of the engine by chart style, its limits, close time and the parameters the
// chart window copies from the instrument.

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "EngineTestKit.h"
#include "TickFixture.h"

namespace qv::test {
namespace {

TEST(EngineCreateTest, StartingState) {
  // 46000.25 is 06:00 on day 46000. LastAccTime is expected to take this clock reading at
  // creation.
  FixedClock clock{46000.25};
  TCalcClass e(LINEARE, EngineServices{&clock, nullptr, nullptr});
  // An index of -1 means that no point, day or swing exists yet.
  EXPECT_EQ(e.TodayFirstPoint, -1);
  EXPECT_EQ(e.OverShootDayIndex, -1);
  EXPECT_EQ(e.IstoCurrent, -1);
  EXPECT_EQ(e.BollingerPeriod, 20);
  EXPECT_EQ(e.LevelIndex, -1);
  EXPECT_EQ(e.SwingIdx1, -1);
  EXPECT_EQ(e.SwingIdx2, -1);
  EXPECT_EQ(e.SwingIdx3, -1);
  // The DifMM high and low start at opposite extremes, so the first real difference replaces each
  // of them.
  EXPECT_EQ(e.DifMMHigh, -999999999999.0);
  EXPECT_EQ(e.DifMMLow, 999999999999.0);
  EXPECT_FALSE(e.HasDifMM);
  // A refused SetCapacity call is seen to leave a chunk of 10000, unlike this starting 5000.
  EXPECT_EQ(e.Capacity, 35000);
  EXPECT_EQ(e.ShiftChunk, 5000);
  EXPECT_NEAR(e.CloseTime, 15.5 / 24, 1e-12);
  EXPECT_EQ(e.LastAccTime, 46000.25);
  EXPECT_FALSE(e.NoShift);
  EXPECT_FALSE(e.Shifted);
  EXPECT_FALSE(e.Slim);
  EXPECT_FALSE(e.PeakMonitorState.PMScanned);
  EXPECT_EQ(e.Alarms.Count, 0);
  EXPECT_FALSE(e.Alarms.SoundOn);
  // Going through a const reference makes the const overloads of IstoRange() and IstoFromPoint()
  // the ones called.
  const TCalcClass& c = e;
  for (const TArrIstOggiIeri* h : {&c.IstoOggi, &c.IstoIeri, &c.IstoRange(), &c.IstoFromPoint(), &c.IstoSessione,
                                   &c.IstoDopoChiusura})
    EXPECT_TRUE(h->Empty);
  for (const TArrIstOggiIeri& s : e.Isto5) EXPECT_TRUE(s.Empty);
  for (const TArrIstOggiIeri& s : e.Isto10) EXPECT_TRUE(s.Empty);
  EXPECT_EQ(e.PointCount, 0);
  EXPECT_TRUE(e.PointPrice.empty());
}

// One chart style with the routines and settings its creation should pick: the moving-average
// step, whether both swing detectors are set, the look-back, the profile day count and the slim
// flag.
struct StyleCase {
  const char* name;
  std::uint8_t style;
  TCalcClass::Step mm;
  bool swings;
  std::int32_t lookBack;
  std::uint8_t dayCount;
  bool slim;
};

class CreateStyleTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(CreateStyleTest, RoutinesAndSettingsOfTheStyle) {
  const StyleCase c = GetParam();
  TCalcClass e(c.style);
  // Member-function pointers can be compared with ==, and the test compares these pointers against
  // the expected routines rather than calling them.
  EXPECT_TRUE(e.MMProc == c.mm);
  if (c.swings) {
    EXPECT_TRUE(e.SwingProc1 == &TCalcClass::SwingDetector1);
    EXPECT_TRUE(e.SwingProc2 == &TCalcClass::SwingDetector2);
  } else {
    EXPECT_TRUE(e.SwingProc1 == nullptr);
    EXPECT_TRUE(e.SwingProc2 == nullptr);
  }
  EXPECT_EQ(e.AccLookBack, c.lookBack);
  EXPECT_EQ(e.IstoDayCount, c.dayCount);
  EXPECT_EQ(e.Slim, c.slim);
}

const TCalcClass::Step kMM = &TCalcClass::CalcolaMM;
const TCalcClass::Step kMMBar = &TCalcClass::CalcolaMMBar;
const TCalcClass::Step kMMCustom = &TCalcClass::CalcolaMM_Custom;

// In this table the swing detectors come only with CalcolaMMBar. Only IST_OVERSHOOTING gets the
// custom step, only IST_2DAYS keeps 2 profile days instead of 5, and only LINEARE_SLIM is slim.
INSTANTIATE_TEST_SUITE_P(
    Styles, CreateStyleTest,
    ::testing::Values(StyleCase{"LINEARE", LINEARE, kMM, false, 0, 5, false},
                      StyleCase{"LINEARE_SLIM", LINEARE_SLIM, kMM, false, 0, 5, true},
                      StyleCase{"CVBARS_A", CVBARS_A, kMMBar, true, 10, 5, false},
                      StyleCase{"CVBARS_B", CVBARS_B, kMMBar, true, 5, 5, false},
                      StyleCase{"CVBARS_TT", CVBARS_TT, kMMBar, true, 50, 5, false},
                      StyleCase{"VOL_TEND", VOL_TEND, kMMBar, true, 0, 5, false},
                      StyleCase{"SIN_QORVEND", SIN_QORVEND, kMMBar, true, 0, 5, false},
                      StyleCase{"CVBARS_B_FULL", CVBARS_B_FULL, kMMBar, true, 0, 5, false},
                      StyleCase{"IST_10SWING", IST_10SWING, kMMBar, true, 0, 5, false},
                      StyleCase{"CVBARS_DAILY", CVBARS_DAILY, kMMBar, true, 5, 5, false},
                      StyleCase{"CVBARS_WEEKLY", CVBARS_WEEKLY, kMMBar, true, 5, 5, false},
                      StyleCase{"CVBARS_A_ACCCUM", CVBARS_A_ACCCUM, kMMBar, true, 10, 5, false},
                      StyleCase{"BARRE_A_PIU_LIVELLI", BARRE_A_PIU_LIVELLI, kMMBar, true, 10, 5, false},
                      StyleCase{"BARRE_B_PIU_LIVELLI", BARRE_B_PIU_LIVELLI, kMMBar, true, 10, 5, false},
                      StyleCase{"IST_OVERSHOOTING", IST_OVERSHOOTING, kMMCustom, false, 0, 5, false},
                      StyleCase{"IST_2DAYS", IST_2DAYS, kMM, false, 0, 2, false},
                      StyleCase{"IST_5", IST_5, kMM, false, 0, 5, false},
                      StyleCase{"FILTRI_VOL_1_MINUTO", FILTRI_VOL_1_MINUTO, kMM, false, 0, 5, false},
                      StyleCase{"ACC30PercentiliStorico", ACC30PercentiliStorico, kMM, false, 0, 5, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct CapacityCase {
  // wantCapacity and wantChunk are what the engine should hold after SetCapacity(capacity, chunk).
  std::int32_t capacity, chunk, wantCapacity, wantChunk;
};

class SetCapacityTest : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(SetCapacityTest, TakenOrRefused) {
  const CapacityCase c = GetParam();
  TCalcClass e(LINEARE);
  e.SetCapacity(c.capacity, c.chunk);
  EXPECT_EQ(e.Capacity, c.wantCapacity);
  EXPECT_EQ(e.ShiftChunk, c.wantChunk);
}

// Only 100/99 and 100/1 are taken, so a pair is kept only when capacity > chunk > 0. Every refused
// pair, including a chunk equal to the capacity, ends at 35000/10000.
INSTANTIATE_TEST_SUITE_P(Pairs, SetCapacityTest,
                         ::testing::Values(CapacityCase{100, 100, 35000, 10000}, CapacityCase{0, -5, 35000, 10000},
                                           CapacityCase{-1, -2, 35000, 10000}, CapacityCase{100, 99, 100, 99},
                                           CapacityCase{100, 1, 100, 1},
                                           // A chunk of 0 or below would never make room.
                                           CapacityCase{100, 0, 35000, 10000}, CapacityCase{100, -3, 35000, 10000}));

struct CloseTimeCase {
  const char* text;
  double want;  // < 0: refused
};

class SetCloseTimeTest : public ::testing::TestWithParam<CloseTimeCase> {};

TEST_P(SetCloseTimeTest, ParsesATimeOfDay) {
  const CloseTimeCase c = GetParam();
  TCalcClass e(LINEARE);
  // A known close time of 10:00 is set first, so a refused text can be shown to leave it
  // unchanged.
  e.SetCloseTime("10:00");
  if (c.want < 0) {
    EXPECT_THROW(e.SetCloseTime(c.text), std::invalid_argument);
    EXPECT_NEAR(e.CloseTime, 10.0 / 24, 1e-12);  // unchanged
  } else {
    e.SetCloseTime(c.text);
    EXPECT_NEAR(e.CloseTime, c.want, 1e-12);
  }
}

// 15:30:00 gives 15.5/24 = 0.6458333…, and a dot separates fields like a colon. Spaces around "
// 9:05:30 " are dropped, giving (32400 + 330)/86400. Texts are refused when they have no minutes,
// an hour past 23, minute 60, letters, an empty trailing field or too many fields.
INSTANTIATE_TEST_SUITE_P(Texts, SetCloseTimeTest,
                         ::testing::Values(CloseTimeCase{"15:30:00", 0.6458333333333334},
                                           CloseTimeCase{"17:30", 17.5 / 24}, CloseTimeCase{"17.30", 17.5 / 24},
                                           CloseTimeCase{" 9:05:30 ", (9 * 3600 + 330) / 86400.0},
                                           CloseTimeCase{"00:00", 0.0}, CloseTimeCase{"", -1},
                                           CloseTimeCase{"17", -1}, CloseTimeCase{"25:00", -1},
                                           CloseTimeCase{"17:60", -1}, CloseTimeCase{"ab:cd", -1},
                                           CloseTimeCase{"17:30:", -1}, CloseTimeCase{"17:30:00:000:1", -1}));

struct ParamCase {
  const char* name;
  std::uint8_t style;
  Volume barSize;
  double overshooting;
  double symbolWidth = 0;  // not 0: Overshooting and OvershootingB of the instrument
};

class SymbolParametersTest : public ::testing::TestWithParam<ParamCase> {};

TEST_P(SymbolParametersTest, CopiedForTheStyle) {
  const ParamCase c = GetParam();
  TCalcClass e(c.style);
  TRecSymbol s = TickFixtureSymbol();
  // The sessions are 08:00-17:30 and 09:00-22:00. The expected SessionStart 09:00 and SessionEnd
  // 17:30 are the span both sessions share.
  s.OraOpen1 = 8.0 / 24;
  s.OraOpen2 = 9.0 / 24;
  s.OraClose1 = 17.5 / 24;
  s.OraClose2 = 22.0 / 24;
  // Both width fields are set to the same value, so the style's choice between them cannot hide a
  // refused width.
  if (c.symbolWidth != 0) s.Overshooting = s.OvershootingB = c.symbolWidth;
  e.SetSymbolParameters(s);
  EXPECT_EQ(e.BarSize, c.barSize);
  EXPECT_EQ(e.Overshooting, c.overshooting);
  EXPECT_EQ(e.BlockTrade, s.BlockTrade);
  EXPECT_EQ(e.DecayMM, s.DecayMM);
  EXPECT_EQ(e.DecayPress, s.DecayPress);
  EXPECT_EQ(e.SecIndVolumi, s.SecIndVolumi);
  EXPECT_EQ(e.PressBook, s.PressBook);
  EXPECT_EQ(e.BarreMM, 20.0);
  EXPECT_DOUBLE_EQ(e.PressDecayRate, 0.01);
  EXPECT_EQ(e.SessionStart, 9.0 / 24);
  EXPECT_EQ(e.SessionEnd, 17.5 / 24);
  EXPECT_EQ(e.OraOpen1, 8.0 / 24);
  EXPECT_EQ(e.OraClose2, 22.0 / 24);
}

// The bar size is 100 for the A family, 200 for the B family and 1000 for CVBARS_TT, with none for
// the daily, weekly and IST_10 styles. A NaN or infinite width is refused, leaving the 0 the
// engine had at creation.
INSTANTIATE_TEST_SUITE_P(Styles, SymbolParametersTest,
                         ::testing::Values(ParamCase{"LINEARE", LINEARE, 100, 1.5},
                                           ParamCase{"LINEARE_SLIM", LINEARE_SLIM, 100, 1.5},
                                           ParamCase{"CVBARS_A", CVBARS_A, 100, 1.5},
                                           ParamCase{"VOL_TEND", VOL_TEND, 100, 1.5},
                                           ParamCase{"IST_OVERSHOOTING", IST_OVERSHOOTING, 100, 1.5},
                                           ParamCase{"CVBARS_A_ACCCUM", CVBARS_A_ACCCUM, 100, 1.5},
                                           ParamCase{"CVBARS_B", CVBARS_B, 200, 2.5},
                                           ParamCase{"CVBARS_B_FULL", CVBARS_B_FULL, 200, 2.5},
                                           ParamCase{"IST_10SWING", IST_10SWING, 200, 1.5},
                                           ParamCase{"CVBARS_TT", CVBARS_TT, 1000, 1.5},
                                           ParamCase{"CVBARS_DAILY", CVBARS_DAILY, 0, 2.5},
                                           ParamCase{"CVBARS_WEEKLY", CVBARS_WEEKLY, 0, 2.5},
                                           ParamCase{"IST_10", IST_10, 0, 1.5},
                                           // A width that is no number is refused: 0 from creation stays.
                                           ParamCase{"LINEARE_nan_width", LINEARE, 100, 0, kNaN},
                                           ParamCase{"CVBARS_B_nan_width", CVBARS_B, 200, 0, kNaN},
                                           ParamCase{"CVBARS_A_infinite_width", CVBARS_A, 100, 0, kInf}),
                         [](const auto& info) { return std::string(info.param.name); });

// A DecayPress of 0 is expected to give a decay rate of 0.
TEST(SymbolParametersTest, NoDecayWhenDecayPressIsZero) {
  TCalcClass e(LINEARE);
  TRecSymbol s = TickFixtureSymbol();
  s.DecayPress = 0;
  s.SecIndVolumi = 0;
  e.SetSymbolParameters(s);
  EXPECT_EQ(e.PressDecayRate, 0);
}

TEST(SymbolParametersTest, ADecayThatIsNoNumberGivesNoDecay) {
  TCalcClass e(LINEARE);
  TRecSymbol s = TickFixtureSymbol();
  s.DecayPress = std::numeric_limits<double>::quiet_NaN();
  e.SetSymbolParameters(s);
  EXPECT_EQ(e.PressDecayRate, 0);
}

// SetSymbolParameters is called twice with SecIndVolumi 0, yet only one trace line is expected,
// and it names the field. The zero is reported once and not on every repeat.
TEST(SymbolParametersTest, SecIndVolumiZeroIsNeverDividedBy) {
  TraceRecorder traces;
  TCalcClass e(LINEARE, EngineServices{nullptr, &traces, nullptr});
  TRecSymbol s = TickFixtureSymbol();
  s.SecIndVolumi = 0;
  e.SetSymbolParameters(s);
  e.SetSymbolParameters(s);
  EXPECT_EQ(e.PressDecayRate, 0);
  ASSERT_EQ(traces.Lines.size(), 1u);
  EXPECT_NE(traces.Lines[0].find("SecIndVolumi"), std::string::npos);

  // A style without the acceleration study takes the 0 silently.
  TraceRecorder quiet;
  TCalcClass bars(CVBARS_A, EngineServices{nullptr, &quiet, nullptr});
  bars.SetSymbolParameters(s);
  EXPECT_EQ(bars.PressDecayRate, 0);
  EXPECT_TRUE(quiet.Lines.empty());
}

TEST(EngineCreateTest, WithoutAClockNoPointIsToday) {
  // No services are given, so the engine has no clock and no wall time to compare with.
  TCalcClass e(LINEARE);
  e.BlockTrade = 100;
  e.BarSize = 10;
  e.PressBook = 10;
  e.AddLineHistRow(Trade(At(kFixtureToday, 10, 0), 100, 10));
  // The row lies on kFixtureToday, but with no clock the engine cannot know that day is today, so
  // TodayFirstPoint stays -1.
  EXPECT_EQ(e.TodayFirstPoint, -1);
  EXPECT_EQ(e.PointCount, 1);
  // Nor can live points be throttled by a wall time that is not there.
  e.AddLineLiveTick(Trade(At(kFixtureToday, 10, 1), 100, 15));
  // This tick comes 100 ms after the previous one. Both are still taken: two acceleration points.
  e.AddLineLiveTick(Trade(At(kFixtureToday, 10, 1, 0, 100), 100, 17));
  // The expected 7 matches the 5 and 2 contracts that the cumulative volume rises by (10 to 15 to
  // 17) over the two live trades.
  EXPECT_EQ(e.PointSommaVol10[2], 7);
  EXPECT_EQ(e.AccPointCount, 2);
}

}  // namespace
}  // namespace qv::test
