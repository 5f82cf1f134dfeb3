// The daily bar chart's windows through the program's own shell: the moving-average
// dialog recomputes the averages after "Ok" only, the statistic table opens with the
// chart's column, the data window shows the bar's values.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QCheckBox>

#include <memory>

#include "FrameServices.h"
#include "TestFrameContext.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TDailyBarShell.h"
#include "TfraGHLOCDaily.h"
#include "TfrmMedieMobili.h"
#include "TfrmShowData.h"
#include "TfrmTabStatistic.h"
#include "dispatch/SelectedGraph.h"
#include "engine/DailyFixture.h"
#include "support/GuiApp.h"

namespace qv {
namespace {

// Looks through the application's top-level widgets for the moving-average dialog; only a visible
// one counts, so a dialog already closed with Cancel or Ok is passed over, and null comes back
// when none is open.
TfrmMedieMobili* OpenDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<TfrmMedieMobili*>(w); d && d->isVisible()) return d;
  return nullptr;
}

class DailyBarShellTest : public ::testing::Test {
 protected:
  // The frame gets its request, symbol parameters and code before any daily row is added, and is
  // drawn from the stored history only after every fixture row is in.
  void SetUp() override {
    qvtest::GuiApp();
    InstallDailyBarShell(&shell);
    frame.reset(CreateFrame<TfraGHLOCDaily>(nullptr, CVBARS_DAILY, qvtest::TestContext()));
    TSelectedGraph request;
    request.Style = CVBARS_DAILY;
    request.Symbol = test::DailyTestSymbol();
    frame->SetSelectedGraph(request);
    frame->Engine()->SetSymbolParameters(request.Symbol);
    frame->SetSymbolCode("FIB");
    for (const test::DailyRow& r : test::kDailyRows) frame->Engine()->AddDailyBarRow(test::DailyBlock(r));
    frame->DisegnaGraficoDaStorico();
  }
  // Undoes SetUp in reverse: the frame goes while the shell it was created under is still
  // installed.
  void TearDown() override {
    frame.reset();
    InstallDailyBarShell(nullptr);
  }
  TDailyBarShell shell;
  std::unique_ptr<TfraGHLOCDaily> frame;
};

// Both passes check the same first average with a period of 3; Cancel must leave it off, and Ok
// must switch it on and recompute it.
TEST_F(DailyBarShellTest, TheDialogChangesTheAveragesOnOkOnly) {
  frame->ImgMedieClick();
  TfrmMedieMobili* d = OpenDialog();
  ASSERT_NE(d, nullptr);
  d->CheckBox[0]->setChecked(true);
  d->UDPeriodi[0]->setValue(3);
  d->btnAnnulla->click();
  EXPECT_FALSE(frame->MedieMobili().Visible[0]);
  QApplication::processEvents();

  frame->ImgMedieClick();
  d = OpenDialog();
  ASSERT_NE(d, nullptr);
  d->CheckBox[0]->setChecked(true);
  d->UDPeriodi[0]->setValue(3);
  d->btnOk->click();
  EXPECT_TRUE(frame->MedieMobili().Visible[0]);
  EXPECT_EQ(frame->MedieMobili().Periodi[0], 3);
  EXPECT_TRUE(frame->SeriesActive(TfraGHLOCDaily::IdxMM1));
  const auto& close = frame->Engine()->BarClose;
  // Average of period 3 at bar 5 is the mean of the closes of bars 3, 4 and 5.
  EXPECT_NEAR(frame->MM[0]->Y(5), (close[3] + close[4] + close[5]) / 3, 1e-9);
  // Bar 1 has only two bars up to it, too few for a period of 3, so that point stays empty.
  EXPECT_TRUE(frame->MM[0]->IsNull(1));
  QApplication::processEvents();
}

// Each click on the statistics image builds a fresh table with the chart's one column rather than
// adding a column to the previous table.
TEST_F(DailyBarShellTest, TheStatisticTableAndTheDataWindowOpen) {
  frame->ImgTabStatsClick();
  ASSERT_NE(frmTabStatistic, nullptr);
  EXPECT_TRUE(frmTabStatistic->isVisible());
  EXPECT_EQ(frmTabStatistic->ColumnCount, 1);
  frame->ImgTabStatsClick();  // a new table each time
  EXPECT_EQ(frmTabStatistic->ColumnCount, 1);

  frame->ShowDataWindow(2);
  ASSERT_NE(frmShowData, nullptr);
  EXPECT_TRUE(frmShowData->isVisible());
  // Values for bar 2 begin with ":" in the data window's text.
  EXPECT_EQ(frmShowData->memValues->toPlainText().toStdString().substr(0, 1), ":");
}

}  // namespace
}  // namespace qv
