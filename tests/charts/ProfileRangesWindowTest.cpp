// The chosen-range chart in the program's chart window: alone, and as the right-hand
// frame beside the bar chart of the "Barre B Full" window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>

#include <memory>

#include "ChartStyles.h"
#include "ChartTestKit.h"
#include "TfraGHLOC.h"
#include "TfraGIst5_Irregular.h"
#include "TfrmContainer.h"
#include "TfrmMain.h"
#include "app/Globals.h"
#include "dispatch/ChartDefaults.h"
#include "dispatch/SymbolMaster.h"
#include "support/GuiApp.h"

namespace qv {
namespace {

class ProfileRangesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::GuiApp();
    ClearSymbolMaster();
    SymbolMaster.push_back(qvtest::Instrument("FDAX"));
  }
  void TearDown() override {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ClearSymbolMaster();
  }
  static TSelectedGraph Request(GStyle style) {
    TSelectedGraph r;
    r.Confirmed = true;
    r.Style = style;
    r.Symbol = SymbolMaster[0];
    SetDefaultChartSettings(r);
    return r;
  }
};

TEST_F(ProfileRangesWindowTest, BarreBFullPairsTheBarChartWithTheRangeChart) {
  struct Case {
    GStyle style;
    std::size_t frames;
    const char* caption;
  } cases[] = {{IST_5IRREGULAR, 1, "FDAX G5C"}, {CVBARS_B_FULL, 2, "FDAX G5C"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    ASSERT_TRUE(FindChartStyle(c.style)->Enabled());
    auto w = std::make_unique<TfrmContainer>();
    w->CreateGraph(Request(c.style), true);
    ASSERT_EQ(w->Frames.size(), c.frames);
    EXPECT_EQ(w->windowTitle().toStdString(), c.caption);
    TfraGBase* ranges = w->Frames.back();
    ASSERT_NE(dynamic_cast<TfraGIst5_Irregular*>(ranges), nullptr);
    if (c.frames == 2) { EXPECT_NE(dynamic_cast<TfraGHLOC*>(w->Frames[0]), nullptr); }
    // The chooser entries of the window's menu are enabled.
    QAction* item = w->PopCharts->findChild<QAction*>(c.style == CVBARS_B_FULL ? "mnuBarreBFull" : "Ist5periodicustom1");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
  }
}

// A trader types a range's dates into the chart window's panel: the digits reach the
// picker the mouse put the caret in.
TEST_F(ProfileRangesWindowTest, TheRangePickersTakeTypedDates) {
  for (GStyle style : {IST_5IRREGULAR, CVBARS_B_FULL}) {
    SCOPED_TRACE(static_cast<int>(style));
    TfrmMain main;
    main.resize(1200, 800);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    TfrmContainer* w = TfrmContainer::Open(Request(style), &main);
    w->tmrStartThread->stop();
    auto& f = dynamic_cast<TfraGIst5_Irregular&>(*w->Frames.back());
    f.SBDblClick();
    ASSERT_FALSE(f.pnlChangeDate->isHidden());
    QTest::mouseClick(f.CustCheck[1], Qt::LeftButton, {}, QPoint(6, f.CustCheck[1]->height() / 2));
    ASSERT_TRUE(f.CustCheck[1]->isChecked());
    QDateEdit* from = f.DtFrom[1];
    from->setDate(QDate(2026, 3, 10));
    // The day's digits, then the month's: "dd/MM/yyyy" moves on after two digits.
    QTest::mouseClick(from, Qt::LeftButton, {}, QPoint(6, from->height() / 2));
    ASSERT_EQ(QApplication::focusWidget(), from);
    QTest::keyClicks(QApplication::focusWidget(), "0402");
    EXPECT_EQ(from->date(), QDate(2026, 2, 4));
    delete w;
  }
}

}  // namespace
}  // namespace qv
