// Default window settings of a new chart request, for every chart style.
#include <gtest/gtest.h>

#include "dispatch/ChartDefaults.h"

namespace qv {
namespace {

// Each style starts from a request with some fields that the defaults overwrite (background
// colour, ticks, HLOCRS) and some they must leave alone, so one loop checks both groups.
TEST(ChartDefaults, EveryStyleGetsTheSixteenDefaults) {
  for (int st = 0; st < GStyleCount; ++st) {
    SCOPED_TRACE(st);
    TSelectedGraph req;
    req.Style = static_cast<GStyle>(st);
    req.SymbolIndex = 4;
    req.Symbol.CodDB = "FDAX";
    req.DateFrom = 45000;
    req.Info.WindowKey = "K1";
    req.Info.ColoreSfondo = 0xFFFFFF;
    req.Info.NBTicks = 7;
    req.Info.HLOCRS = 9;
    req.Info.ToolBarVisible = true;
    req.Info.PeakMonitor.Acc120 = 3;
    SetDefaultChartSettings(req);

    // Only the two line styles get the cursor and 1000 ticks; every other style gets 200 ticks and
    // no cursor.
    const bool line = st == LINEARE || st == LINEARE_SLIM;
    const TInfoForm& i = req.Info;
    EXPECT_EQ(i.ColoreSfondo, 0u);
    EXPECT_EQ(i.UsaCursore, line);
    EXPECT_EQ(i.NBTicks, line ? 1000 : 200);
    EXPECT_EQ(i.BarStyle, 1);
    EXPECT_EQ(i.VSIState, 6);
    EXPECT_EQ(i.BollState, 58);
    EXPECT_EQ(i.ResSupState, 1);
    EXPECT_EQ(i.IstState, -1);
    EXPECT_EQ(i.HLOCOS, 29);
    // HLOCRS was set to 9 beforehand, so 0 shows that it was reset, not merely left as it started.
    EXPECT_EQ(i.HLOCRS, 0);
    EXPECT_EQ(i.HLOCBB, 3);
    EXPECT_EQ(i.HLOCVSI, 3);
    EXPECT_EQ(i.HLOCACC, 2);
    EXPECT_EQ(i.Acc1, -1);
    EXPECT_EQ(i.Acc2, -1);
    EXPECT_TRUE(i.DailyT1);
    // Everything else stays as the caller set it.
    EXPECT_EQ(req.Style, st);
    EXPECT_EQ(req.SymbolIndex, 4);
    EXPECT_EQ(req.Symbol.CodDB, "FDAX");
    EXPECT_EQ(req.DateFrom, 45000);
    EXPECT_EQ(i.WindowKey, "K1");
    EXPECT_TRUE(i.ToolBarVisible);
    EXPECT_EQ(i.PeakMonitor.Acc120, 3);
  }
}

TEST(ChartDefaults, TheTwoLineStylesAndATypicalBarStyle) {
  struct Case {
    GStyle style;
    int nbTicks;
    bool cursor;
  };
  // Both line styles and two unrelated ones, each starting from a request that sets nothing.
  for (const Case& c : {Case{LINEARE, 1000, true}, Case{LINEARE_SLIM, 1000, true}, Case{CVBARS_TT, 200, false},
                        Case{ACC30PercentiliStorico, 200, false}}) {
    TSelectedGraph req;
    req.Style = c.style;
    SetDefaultChartSettings(req);
    EXPECT_EQ(req.Info.NBTicks, c.nbTicks) << int(c.style);
    EXPECT_EQ(req.Info.UsaCursore, c.cursor) << int(c.style);
    EXPECT_EQ(req.Info.BollState, 58);
  }
}

}  // namespace
}  // namespace qv
