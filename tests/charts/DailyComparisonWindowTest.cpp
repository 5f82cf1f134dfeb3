// The daily comparison charts in their chart windows: a window that brings its settings
// (as the profile restore does) loads without the picker and takes the settings' title.

#include <gtest/gtest.h>

#include <memory>

#include "ChartStyles.h"
#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "FrameServices.h"
#include "TCalcClass.h"
#include "TFrameStatusBar.h"
#include "TfraGDailyPercSinottico.h"
#include "TfraGDailySpread.h"
#include "TfrmContainer.h"
#include "TfrmMain.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "dispatch/ChartDefaults.h"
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

// Seeds a test database with five daily bars for each of two symbols and opens a window for each
// daily comparison style, its settings filled in and marked restored. The test waits until the
// frame has loaded and is not busy. It then checks the window's title, the last aligned bar, and,
// for the spread, its series title and close count. Each window is closed and its deferred delete
// flushed before the next style opens.
TEST(DailyComparisonWindowTest, WindowsWithSettingsLoadWithoutThePicker) {
  QV_SKIP_WITHOUT_TEST_DB();
  qvtest::GuiApp();
  qvtest::TempAppPath app;
  app.SetDefaults();
  InstallEngineServices({});
  ClearSymbolMaster();
  for (const char* code : {"FDAX", "FESX"}) SymbolMaster.push_back(qvtest::Instrument(code));
  ActiveSource = TActiveSource::None;
  ResetRTItems();
  ResetOfflineItems();
  qvtest::TestDatabase db;
  const DateTime first = EncodeDate(2026, 2, 2);
  // Closes run 100 to 104 on five consecutive day serials from first; Data stores the date's
  // integer serial.
  for (const char* code : {"FDAX", "FESX"})
    for (int d = 0; d < 5; ++d)
      db.Execute(std::string("INSERT INTO barreD (CodIB, OP, HI, LO, CL, Data) VALUES ('") + code + "', 100, 102, 99, " +
                 std::to_string(100 + d) + ", " + std::to_string(static_cast<int>(first) + d) + ")");
  qvtest::OpenStore(db);
  // Both styles must be found in the style table and be enabled before any window is opened.
  for (GStyle style : {DAILY_SPREAD, DAILY_PERCSINOTTICO}) {
    const TChartStyleRow* row = FindChartStyle(style);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->Enabled()) << style;
  }
  {
    TfrmMain main;
    for (GStyle style : {DAILY_SPREAD, DAILY_PERCSINOTTICO}) {
      SCOPED_TRACE(style);
      TSelectedGraph r;
      r.Confirmed = true;
      r.Style = style;
      r.SymbolIndex = -1;
      SetDefaultChartSettings(r);
      TDailyPercInfo& dp = r.Info.DailyPerc;
      dp.Titles = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"FDAX", "FESX"});
      dp.Analyses = std::make_shared<std::vector<std::string>>(*dp.Titles);
      dp.DP_Caption = "Confronto FDAX FESX";
      // The range runs from the day before the first bar to ten days after it, so all five bars
      // fall in it; index 4 is the fifth bar.
      dp.DP_DTFrom = first - 1;
      dp.DP_DateTo = first + 10;
      dp.DP_Operator = 3;
      r.Restored = true;
      TfrmContainer* w = TfrmContainer::Open(r, &main);
      ASSERT_EQ(w->Frames.size(), 1u);
      auto* f = dynamic_cast<TfraGDailyComparison*>(w->Frames[0]);
      ASSERT_NE(f, nullptr);
      // On timeout the status bar's second field is printed.
      ASSERT_TRUE(WaitFor([&] { return f->LoadEnded() && !f->Busy; })) << f->StatusBar()->Text(1);
      EXPECT_EQ(w->windowTitle().toStdString(), "Confronto FDAX FESX");
      EXPECT_EQ(f->LastAligned(), 4);
      if (auto* s = dynamic_cast<TfraGDailySpread*>(f)) {
        EXPECT_EQ(s->SeriesTitle(0), "FDAX - FESX");
        EXPECT_EQ(s->Pair1.Close.size(), 5u);
      }
      w->close();
      // Flushing deferred deletes removes the closed window before the next style opens under the
      // same main form.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // Runs once the main form's block has ended and the form is destroyed.
  qvtest::CloseStore();
}

}  // namespace
}  // namespace qv
