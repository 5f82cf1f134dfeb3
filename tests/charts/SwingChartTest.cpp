// The ten-swing profile chart against the real MariaDB: the coarse bars give the swing
// points, the fine bars their volume, spread over the ticks of each bar.
//
// The fixture: legs of twenty bars, each leg four small swings of three bars forward by 2
// and two back by 1, the legs turning up and down; every bar spans 2 ticks around its mid
// price. Each leg's last forward bar is a third-level swing point (highs 119, lows 97,
// bars 17, 37, ...). The fine bars are the same bars: each swing starts at its point's bar.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "ChartFrameKit.h"
#include "TestFrameContext.h"
#include "ChartTestKit.h"
#include "FrameServices.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TColumnLayout.h"
#include "TFrameStatusBar.h"
#include "TfraGIst10Swing.h"
#include "app/Globals.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/TestDatabase.h"
#include "util/DateTimeSerial.h"

namespace qv {
namespace {

using qvtest::WaitFor;

constexpr DateTime FirstBar = 46089;  // Sunday 8 March 2026
constexpr double BarStep = 0.001;

std::vector<double> LegMids(int legs) {
  std::vector<double> mid;
  double p = 100;
  int dir = 1;
  for (int leg = 0; leg < legs; ++leg) {
    for (int k = 0; k < 4; ++k) {
      for (int b = 0; b < 3; ++b) mid.push_back(p += 2 * dir);
      for (int b = 0; b < 2; ++b) mid.push_back(p -= dir);
    }
    dir = -dir;
  }
  return mid;
}

class SwingChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::GuiApp();
    clock.now = EncodeDateTime(2026, 3, 9, 10, 0, 0, 0);
    InstallEngineServices({&clock, nullptr, nullptr, nullptr});
    ClearSymbolMaster();
    TRecSymbol s = qvtest::Instrument("FDAX");
    s.Tick = 1;
    SymbolMaster.push_back(s);
    ActiveSource = TActiveSource::None;
    ResetRTItems();
  }
  void TearDown() override {
    frame.reset();
    qvtest::CloseStore();
    InstallEngineServices({});
  }

  // Mid prices in ticks of `tick`; each bar from mid - below to mid + above ticks.
  void Bars(int legs, double tick = 1, int above = 1, int below = 1) {
    if (!db) {
      db = std::make_unique<qvtest::TestDatabase>();
      qvtest::OpenStore(*db);
    }
    db->Execute("DELETE FROM BARREB");
    db->Execute("DELETE FROM BARREA");
    const std::vector<double> mid = LegMids(legs);
    for (const char* table : {"BARREB", "BARREA"}) {
      std::string sql = std::string("INSERT INTO ") + table + " (CodIB, OP, HI, LO, CL, Data) VALUES ";
      for (std::size_t i = 0; i < mid.size(); ++i) {
        const std::string m = std::to_string(mid[i] * tick);
        sql += std::string(i ? ", " : "") + "('FDAX', " + m + ", " + std::to_string((mid[i] + above) * tick) + ", " +
               std::to_string((mid[i] - below) * tick) + ", " + m + ", " +
               std::to_string(FirstBar + BarStep * static_cast<double>(i)) + ")";
      }
      db->Execute(sql);
    }
  }

  void Open(TRecSymbol s) {
    frame.reset(CreateFrame<TfraGIst10Swing>(nullptr, IST_10SWING, qvtest::TestContext()));
    TSelectedGraph request;
    request.Style = IST_10SWING;
    request.Symbol = s;
    request.DateFrom = FirstBar;
    request.DateTo = clock.now;
    frame->SetSelectedGraph(request);
    frame->Engine()->SetSymbolParameters(s);
    frame->SetDecimals(0);
    frame->resize(1200, 500);
    frame->show();
    frame->ApplyViewSettings();
    frame->LoadHistory(s);
  }

  qvtest::TTestClock clock;
  std::unique_ptr<qvtest::TestDatabase> db;
  std::unique_ptr<TfraGIst10Swing> frame;
};

// Each fine bar's size (200) is spread over its ticks: 200 div the number of levels each.
TEST_F(SwingChartTest, TenSwingPointsGiveTenProfilesSpreadFromTheFineBars) {
  QV_SKIP_WITHOUT_TEST_DB();
  struct Case {
    const char* name;
    double tick;
    int above, below, levels;
  } cases[] = {
      {"two ticks: three levels", 1, 1, 1, 3},
      {"a flat bar: one level with the whole size", 1, 0, 0, 1},
      {"0.3 over a tick of 0.1: four levels", 0.1, 2, 1, 4},
      {"four ticks: five levels", 0.5, 2, 2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bars(11, c.tick, c.above, c.below);
    TRecSymbol s = SymbolMaster[0];
    s.Tick = c.tick;
    Open(s);
    ASSERT_TRUE(WaitFor([&] { return frame->LoadEnded() || frame->StatusBar()->Text(1) == TfraGIst10Swing::TooFewText; }));
    ASSERT_TRUE(frame->LoadEnded()) << frame->StatusBar()->Text(1);
    EXPECT_EQ(frame->LoadPhase, 2);
    const double top = (118 + c.above) * c.tick, bottom = (98 - c.below) * c.tick;
    const double share = 200 / c.levels;
    for (int k = 0; k < 10; ++k) {
      SCOPED_TRACE("swing " + std::to_string(k));
      const auto i = static_cast<std::size_t>(k);
      EXPECT_EQ(frame->SwingPoints[i].BarIndex, 17 + 20 * k);
      EXPECT_NEAR(frame->SwingPoints[i].Price, k % 2 == 0 ? top : bottom, 1e-9);
      EXPECT_EQ(frame->SwingStarts[i].BarIndex, 17 + 20 * k);
      const TArrIstOggiIeri& slot = frame->Engine()->Isto10[i];
      ASSERT_FALSE(slot.Empty);
      // The bar at the next swing's start is in both swings. The first level of the
      // first swing counts its share, that of the others 1.
      const int bars = k < 9 ? 21 : 220 - (17 + 20 * 9);
      const double expected = k == 0 ? bars * c.levels * share : 1 + (bars * c.levels - 1) * share;
      EXPECT_EQ(slot.TotVolume, expected);
      // The newest swing runs up from its low to the last bar, as high as the earlier tops.
      EXPECT_NEAR(slot.High, top, 1e-9);
      EXPECT_NEAR(slot.Low, bottom, 1e-9);
      EXPECT_EQ(slot.Data, FirstBar + BarStep * (17 + 20 * k));
      EXPECT_EQ(frame->Axes[i].Key->label().toStdString(), FormatDateTime("dd-mmm", FirstBar));
    }
    EXPECT_EQ(frame->LastSwingBarIndex, 197);
    EXPECT_NEAR(frame->ChartTool10->text().toDouble(), top, 1e-9);
    EXPECT_NEAR(frame->ChartTool11->text().toDouble(), bottom, 1e-9);
    if (const char* out = std::getenv("QV_TEST_PICTURES")) frame->grab().save(QString(out) + "/swing.png");
  }
}

// A level share of the block size or more adds nothing; each swing's first level still
// opens its profile (the first swing with its share, the others with 1).
TEST_F(SwingChartTest, SharesOfTheBlockSizeOrMoreOnlyOpenTheSwings) {
  QV_SKIP_WITHOUT_TEST_DB();
  Bars(11);
  TRecSymbol s = SymbolMaster[0];
  s.BlockTrade = 60;  // each level's share is 200 div 3 = 66
  Open(s);
  ASSERT_TRUE(WaitFor([&] { return frame->LoadEnded() || frame->StatusBar()->Text(1) == TfraGIst10Swing::TooFewText; }));
  ASSERT_TRUE(frame->LoadEnded()) << frame->StatusBar()->Text(1);
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE("swing " + std::to_string(k));
    const TArrIstOggiIeri& slot = frame->Engine()->Isto10[static_cast<std::size_t>(k)];
    ASSERT_FALSE(slot.Empty);
    EXPECT_EQ(slot.TotVolume, k == 0 ? 66 : 1);
    EXPECT_EQ(slot.LevelCount(), 1);
  }
}

// Live trades going on with the next leg: once the detector confirms the top at bar 217
// the columns shift by one, the oldest swing dropping out.
TEST_F(SwingChartTest, ALiveTradeRevealingANewSwingShiftsTheColumns) {
  QV_SKIP_WITHOUT_TEST_DB();
  Bars(11);
  Open(SymbolMaster[0]);
  ASSERT_TRUE(WaitFor([&] { return frame->LoadEnded() || frame->StatusBar()->Text(1) == TfraGIst10Swing::TooFewText; }));
  ASSERT_TRUE(frame->LoadEnded()) << frame->StatusBar()->Text(1);
  const std::vector<double> mid = LegMids(13);
  Volume cum = 0;
  DateTime t = FirstBar + BarStep * 220;
  auto trade = [&](double price, Volume size) {
    TBlockRT r;
    r.CodDB = "FDAX";
    r.Last = price;
    r.CumVolume = cum += size;
    r.TradeSize = size;
    r.Time = t += 0.00001;
    frame->DispatchData(r);
  };
  // Each coarse bar of 500: its high, its low, then the rest at its middle.
  for (std::size_t i = 220; i < mid.size() && frame->LastSwingBarIndex == 197; ++i) {
    trade(mid[i] + 1, 1);
    trade(mid[i] - 1, 1);
    trade(mid[i], 498);
  }
  ASSERT_NE(frame->LastSwingBarIndex, 197);
  EXPECT_EQ(frame->SwingPoints[8].BarIndex, 197);
  EXPECT_EQ(frame->SwingPoints[9].Price, 119);
  EXPECT_EQ(frame->SwingStarts[8].Time, FirstBar + BarStep * 197);
  // The swing of bar 37 is the oldest now; the newest starts at the new top.
  EXPECT_EQ(frame->Engine()->Isto10[0].Data, FirstBar + BarStep * 37);
  EXPECT_EQ(frame->Engine()->Isto10[8].Data, FirstBar + BarStep * 197);
  EXPECT_EQ(frame->Engine()->Isto10[9].Data, frame->SwingStarts[9].Time);
  EXPECT_EQ(frame->SwingStarts[9].Price, 119);
}

TEST_F(SwingChartTest, NineSwingPointsOrNoTickSizeLoadNothing) {
  QV_SKIP_WITHOUT_TEST_DB();
  Bars(10);
  Open(SymbolMaster[0]);
  ASSERT_TRUE(WaitFor([&] { return frame->StatusBar()->Text(1) == TfraGIst10Swing::TooFewText; }));
  EXPECT_EQ(frame->LoadPhase, 1);
  qvtest::Pump(std::chrono::milliseconds(100));
  EXPECT_FALSE(frame->LoadEnded());
  for (const TArrIstOggiIeri& s : frame->Engine()->Isto10) EXPECT_TRUE(s.Empty);

  TRecSymbol noTick = SymbolMaster[0];
  noTick.Tick = 0;
  Open(noTick);
  EXPECT_EQ(frame->StatusBar()->Text(1), TfraGIst10Swing::NoTickText);
  EXPECT_FALSE(frame->BarReader().Active());
  EXPECT_EQ(frame->SwingEngine, nullptr);
}

}  // namespace
}  // namespace qv
