// What each chart style is, read from the style table: every fact checked for every style
// against the lists of styles the chart window, the frames and the chooser work with.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "ChartStyleTable.h"

namespace qv {
namespace {

// Linear search; the lists here are short.
bool In(GStyle s, std::initializer_list<GStyle> list) { return std::find(list.begin(), list.end(), s) != list.end(); }

// Counts on the style values running from 0 to GStyleCount - 1 with no gaps.
std::vector<GStyle> AllStyles() {
  std::vector<GStyle> out;
  for (int i = 0; i < GStyleCount; ++i) out.push_back(static_cast<GStyle>(i));
  return out;
}

TEST(ChartStyleTable, OneRowPerStyleFoundByItsValue) {
  for (GStyle s : AllStyles()) {
    ASSERT_NE(FindStyleRow(s), nullptr) << s;
    EXPECT_EQ(FindStyleRow(s)->Style, s);
    // StyleRow returns a reference to the same row that FindStyleRow finds.
    EXPECT_EQ(&StyleRow(s), FindStyleRow(s));
    EXPECT_NE(FindStyleRow(s)->FrameClass, nullptr) << s;
  }
  // Plain ints outside the style range, such as -1, GStyleCount and 255, find no row and count as
  // neither a line nor a comparison style.
  for (int bad : {-1, GStyleCount, 255}) {
    EXPECT_EQ(FindStyleRow(bad), nullptr) << bad;
    EXPECT_FALSE(IsLineStyle(bad));
    EXPECT_FALSE(IsComparisonStyle(bad));
  }
}

// One yes/no fact, and the styles for which it holds.
struct FlagCase {
  const char* fact;
  bool (*of)(const TStyleRow&);
  std::initializer_list<GStyle> styles;
};

// Each fact is checked for every style in both directions: true for the listed styles and false
// for all the others, so a style given a flag it should not have fails as well.
TEST(ChartStyleTable, YesNoFactsPerStyle) {
  const FlagCase cases[] = {
      {"the bar-style items follow the stored bar style", [](const TStyleRow& r) { return r.BarStyleItems; },
       {CVBARS_A, CVBARS_B, CVBARS_TT, CVBARS_B_FULL, CVBARS_DAILY, CVBARS_WEEKLY, CVBARS_A_ACCCUM}},
      {"the frame has its own visible-count editor", [](const TStyleRow& r) { return r.VisibleCount.FrameEditor; },
       {LINEARE, CVBARS_A, CVBARS_B, CVBARS_TT, CVBARS_B_FULL, CVBARS_DAILY, LINEARE_SLIM, DAILY_SPREAD, CVBARS_WEEKLY,
        CVBARS_A_ACCCUM}},
      {"the window offers the beside item", [](const TStyleRow& r) { return r.ShowsBesideItem; },
       {CVBARS_A, CVBARS_B, CVBARS_DAILY, CVBARS_WEEKLY}},
      {"a new window shows its tool bar", [](const TStyleRow& r) { return r.OpensWithToolBar; },
       {BARRE_A_PIU_LIVELLI, BARRE_B_PIU_LIVELLI}},
      {"a stored window that ends today ends yesterday", [](const TStyleRow& r) { return r.History.EndsYesterday; },
       {CVBARS_A, CVBARS_B, CVBARS_TT, CVBARS_B_FULL, IST_10SWING, CVBARS_DAILY, CVBARS_WEEKLY, CVBARS_A_ACCCUM}},
      {"the server analyses open one window of it", [](const TStyleRow& r) { return r.OpensOnce; },
       {HEATMAP, HEATMAP_W, HEATMAP_1M, HEATMAP_INTRADAY, HEATMAP_5D_CLASSIC}},
      {"the engine runs the bar studies", [](const TStyleRow& r) { return r.Engine.BarStudies; },
       {CVBARS_A, CVBARS_B, CVBARS_TT, VOL_TEND, SIN_QORVEND, CVBARS_B_FULL, IST_10SWING, CVBARS_DAILY, CVBARS_WEEKLY,
        CVBARS_A_ACCCUM, BARRE_A_PIU_LIVELLI, BARRE_B_PIU_LIVELLI}},
      {"the engine needs a bar size", [](const TStyleRow& r) { return r.Engine.UsesBarSize; },
       {LINEARE, CVBARS_A, CVBARS_B, CVBARS_TT, VOL_TEND, SIN_QORVEND, IST_OVERSHOOTING, CVBARS_B_FULL, IST_10SWING,
        LINEARE_SLIM, CVBARS_A_ACCCUM, BARRE_A_PIU_LIVELLI, BARRE_B_PIU_LIVELLI}},
      {"the band width is the instrument's B width", [](const TStyleRow& r) { return r.Engine.OvershootingB; },
       {CVBARS_B, CVBARS_B_FULL, CVBARS_DAILY, CVBARS_WEEKLY}},
      {"the profiles fill the five-period slots", [](const TStyleRow& r) { return r.Engine.FiveProfiles; },
       {IST_5, IST_5WEEKLY, IST_OVERSHOOTING, IST_5IRREGULAR, IST_2DAYS}},
      {"the overshoot's own moving average", [](const TStyleRow& r) { return r.Engine.CustomMovingAverage; },
       {IST_OVERSHOOTING}},
      {"the window settings keep the moving averages", [](const TStyleRow& r) { return r.KeepsMovingAverages; },
       {CVBARS_DAILY, CVBARS_WEEKLY}},
      {"a line chart", [](const TStyleRow& r) { return IsLineStyle(r.Style); }, {LINEARE, LINEARE_SLIM}},
      {"a daily comparison", [](const TStyleRow& r) { return IsComparisonStyle(r.Style); },
       {DAILY_PERCSINOTTICO, DAILY_SPREAD}},
      {"two frames", [](const TStyleRow& r) { return r.SideFrameClass != nullptr; }, {CVBARS_B_FULL, CVBARS_A_ACCCUM}},
      {"the side frame takes a share of the window", [](const TStyleRow& r) { return r.SideWidthShare > 0; },
       {CVBARS_A_ACCCUM}},
      {"the chooser offers the realtime/offline choice", [](const TStyleRow& r) { return r.Chooser.Replay; },
       {LINEARE, CVBARS_A, CVBARS_B, CVBARS_TT, CVBARS_B_FULL, IST_10HOURS, CVBARS_DAILY, LINEARE_SLIM, CVBARS_WEEKLY,
        CVBARS_A_ACCCUM, ACCCUM_2}},
      {"the chooser asks for dates", [](const TStyleRow& r) { return r.Chooser.Dates; },
       {IST_5, IST_5WEEKLY, IST_10, IST_10WEEKS, IST_OVERSHOOTING, IST_10MONTHS, IST_2DAYS, ACCCUM_8GG, ACCCUM_2}},
      {"choosing the style switches back to realtime", [](const TStyleRow& r) { return r.Chooser.RealtimeOnly; },
       {IST_5, IST_5WEEKLY, IST_10, VOL_TEND, SIN_QORVEND, IST_10WEEKS, IST_OVERSHOOTING, IST_5IRREGULAR, IST_10HOURS,
        IST_10SWING, IST_10MONTHS, IST_2DAYS}},
      {"the end date goes to the last market day", [](const TStyleRow& r) { return r.Chooser.DefaultEndDate; },
       {IST_5, IST_5WEEKLY, IST_10, IST_10WEEKS, IST_10MONTHS, IST_2DAYS}},
      {"the end date may not pass the one shown", [](const TStyleRow& r) { return r.Chooser.EndDateBound; },
       {IST_5, IST_5WEEKLY, IST_10, IST_10WEEKS, IST_2DAYS}},
      {"a start date too", [](const TStyleRow& r) { return r.Chooser.DateRange; }, {IST_OVERSHOOTING}},
      {"opens without an instrument", [](const TStyleRow& r) { return r.Chooser.NoInstrument; },
       {SIN_QORVEND, DAILY_PERCSINOTTICO, DAILY_SPREAD, ACCCUM_8GG, ACCTBT, ACCCUM_2}},
      {"opened by a chart on a weekend it ends on Friday", [](const TStyleRow& r) { return r.FridayWhenOpenedByAChart; },
       {IST_5, IST_5WEEKLY, IST_10, IST_10WEEKS}},
      {"restored on a weekend it ends on Friday", [](const TStyleRow& r) { return r.FridayWhenRestored; },
       {IST_5, IST_5WEEKLY, IST_10}},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.fact);
    // The style number goes into the message, so a failure names both the fact and the style.
    for (GStyle s : AllStyles()) EXPECT_EQ(c.of(StyleRow(s)), In(s, c.styles)) << "style " << int(s);
  }
}

// Three groups: the styles in byTwentyFive start at 5 and step by 25, CVBARS_TT uses 50 for both,
// and every other style uses 250 for both.
TEST(ChartStyleTable, VisibleCountStepsPerStyle) {
  const std::initializer_list<GStyle> byTwentyFive = {CVBARS_A,      CVBARS_B,        CVBARS_B_FULL, CVBARS_DAILY,
                                                      DAILY_SPREAD,  CVBARS_WEEKLY,   CVBARS_A_ACCCUM, PERCENTILI,
                                                      BARRE_A_PIU_LIVELLI, BARRE_B_PIU_LIVELLI};
  for (GStyle s : AllStyles()) {
    SCOPED_TRACE(int(s));
    const TVisibleCount& c = StyleRow(s).VisibleCount;
    const int minimum = In(s, byTwentyFive) ? 5 : s == CVBARS_TT ? 50 : 250;
    const int step = In(s, byTwentyFive) ? 25 : s == CVBARS_TT ? 50 : 250;
    EXPECT_EQ(c.Minimum, minimum);
    EXPECT_EQ(c.Step, step);
  }
}

// The bar size comes from A, B or TT, or from none; the accumulation look-back is 10, 5, 50 or 0
// by group; and the profiles cover 5 days except for IST_2DAYS, which covers 2.
TEST(ChartStyleTable, EngineBarSizesAndLookBacksPerStyle) {
  for (GStyle s : AllStyles()) {
    SCOPED_TRACE(int(s));
    const TEngineFacts& e = StyleRow(s).Engine;
    const BarSizeSource size = In(s, {LINEARE, CVBARS_A, VOL_TEND, IST_OVERSHOOTING, LINEARE_SLIM, CVBARS_A_ACCCUM})
                                   ? BarSizeSource::BarreA
                               : In(s, {CVBARS_B, CVBARS_B_FULL, IST_10SWING}) ? BarSizeSource::BarreB
                               : s == CVBARS_TT                                ? BarSizeSource::BarreTT
                                                                               : BarSizeSource::None;
    EXPECT_EQ(e.BarSize, size);
    const int lookBack = In(s, {CVBARS_A, CVBARS_A_ACCCUM, BARRE_A_PIU_LIVELLI, BARRE_B_PIU_LIVELLI}) ? 10
                         : In(s, {CVBARS_B, CVBARS_DAILY, CVBARS_WEEKLY})                            ? 5
                         : s == CVBARS_TT                                                              ? 50
                                                                                                       : 0;
    EXPECT_EQ(e.AccLookBack, lookBack);
    EXPECT_EQ(e.ProfileDays, s == IST_2DAYS ? 2 : 5);
  }
}

// The bars drawn from a server file count like the other intraday bar charts, but keep
// no stored history, no bar-style items of their own, no frame editor and no beside item.
TEST(ChartStyleTable, ServerFileBarsDifferFromTheStoredBarCharts) {
  // Both server-file bar styles use the bars frame and the bars profile, but have no history
  // table, so they keep KeepHistoryDays of history without ending the day before.
  for (GStyle s : {BARRE_A_PIU_LIVELLI, BARRE_B_PIU_LIVELLI}) {
    SCOPED_TRACE(int(s));
    const TStyleRow& r = StyleRow(s);
    EXPECT_STREQ(r.FrameClass, "TfraGHLOC");
    EXPECT_EQ(r.Profile, ControlProfile::Bars);
    EXPECT_EQ(r.VisibleCount.Minimum, 5);
    EXPECT_EQ(r.VisibleCount.Step, 25);
    EXPECT_FALSE(r.VisibleCount.FrameEditor);
    EXPECT_FALSE(r.BarStyleItems);
    EXPECT_FALSE(r.ShowsBesideItem);
    EXPECT_TRUE(r.OpensWithToolBar);
    EXPECT_FALSE(r.History.Table.has_value());
    EXPECT_EQ(r.History.Days, KeepHistoryDays);
    EXPECT_FALSE(r.History.EndsYesterday);
    // -1 keeps these styles off the new-chart menu and out of the chooser, which is why the menu
    // test skips rows with a negative position.
    EXPECT_EQ(r.NewChart.Position, -1);
    EXPECT_EQ(r.ChooserPosition, -1);
  }
}

// The menu is built only from rows with a new-chart position of 0 or more, sorted by that
// position, and must match this list in both content and order.
TEST(ChartStyleTable, NewChartMenuInItsOrder) {
  struct Entry {
    const char* name;
    const char* text;
    GStyle style;
    bool groupStart;
  };
  const Entry expected[] = {
      {"Lineare1", "Lineare", LINEARE, false},
      {"LineareSlim", "Lineare \"Slim\"", LINEARE_SLIM, false},
      {"BarreA1", "Barre A", CVBARS_A, true},
      {"BarreB1", "Barre B", CVBARS_B, false},
      {"mnuBarreBFull", "Barre B Full", CVBARS_B_FULL, false},
      {"BarreTT1", "Barre TT", CVBARS_TT, false},
      {"BarreDaily", "Barre Daily", CVBARS_DAILY, false},
      {"BarreWeekly", "Barre Weekly", CVBARS_WEEKLY, false},
      {"BarreAAccCumulate", "Barre A + Acc. Cumulate", CVBARS_A_ACCCUM, false},
      {"AccCumulate1prodotto", "Acc Cumulate - 1 prodotto", ACCCUM_1PR, true},
      {"Ist5giorni1", "Ist 5 giorni", IST_5, true},
      {"Ist5periodicustom1", "Ist 5 periodi custom", IST_5IRREGULAR, false},
      {"Ist5settimane1", "Ist 5 settimane", IST_5WEEKLY, false},
      {"Ist10giorni1", "Ist 10 giorni", IST_10, false},
      {"Ist10settimane1", "Ist 10 settimane", IST_10WEEKS, false},
      {"Ist10Ore1", "Ist 10 Ore", IST_10HOURS, false},
      {"Ist10Swing1", "Ist 10 Swing", IST_10SWING, false},
      {"Ist10Mesi", "Ist 10 Mesi", IST_10MONTHS, false},
      {"VolumeTendenziale1", "Volume Tendenziale", VOL_TEND, true},
      {"SinotticoQorvend1", "Sinottico Vol. Tend.", SIN_QORVEND, false},
  };
  std::vector<const TStyleRow*> offered;
  for (const TStyleRow& r : StyleTable)
    if (r.NewChart.Position >= 0) offered.push_back(&r);
  std::sort(offered.begin(), offered.end(),
            [](const TStyleRow* a, const TStyleRow* b) { return a->NewChart.Position < b->NewChart.Position; });
  // The count must match too, so a row that gets a position without being listed here fails.
  ASSERT_EQ(offered.size(), std::size(expected));
  for (std::size_t i = 0; i < offered.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_STREQ(offered[i]->NewChart.Name, expected[i].name);
    EXPECT_STREQ(offered[i]->ChooserText, expected[i].text);
    EXPECT_EQ(offered[i]->Style, expected[i].style);
    // GroupStart is true on the first entry of each group: Barre A, Acc Cumulate 1 prodotto, Ist 5
    // giorni and Volume Tendenziale.
    EXPECT_EQ(offered[i]->NewChart.GroupStart, expected[i].groupStart);
    // The five custom periods are offered a second time, to open beside the window.
    const bool beside = expected[i].style == IST_5IRREGULAR;
    // IST_5IRREGULAR is the only row with a beside name; every other row must leave it null.
    EXPECT_EQ(offered[i]->NewChart.BesideName != nullptr, beside);
    if (beside) {
      EXPECT_STREQ(offered[i]->NewChart.BesideName, "Ist5periodiaffiancato");
      EXPECT_STREQ(offered[i]->NewChart.BesideText, "Ist 5 periodi affiancato");
    }
  }
}

}  // namespace
}  // namespace qv
