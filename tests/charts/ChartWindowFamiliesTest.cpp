// The chart window's family commands: a button or menu item bound to the line, bar or
// profile commands is switched off (and painted so) in a window whose frames do not offer
// that family, stays on where one does, and reaches the frame's commands through the
// family's interface.

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QToolButton>

#include <string>
#include <vector>

#include "IBarCommands.h"
#include "ILineCommands.h"
#include "IProfileCommands.h"
#include "MainWindowFixture.h"
#include "TfraGHLOC.h"
#include "TfraGLineare.h"
#include "TfrmContainer.h"
#include "support/EventLoop.h"

namespace qv {
namespace {

// The button painted as switched off: its picture differs from the one it shows enabled.
bool PaintedDisabled(QToolButton* b) {
  const QImage shown = b->grab().toImage();
  const bool was = b->isEnabled();
  b->setEnabled(true);
  const QImage enabled = b->grab().toImage();
  b->setEnabled(was);
  return shown != enabled;
}

QAction* MenuItem(QMenu* menu, const char* name) { return menu->findChild<QAction*>(name); }

class ChartWindowFamiliesTest : public qvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    MakeMainFor("FDAX", 1200, 900);
  }
};

TEST_F(ChartWindowFamiliesTest, CommandsOfAFamilyNoFrameOffersAreSwitchedOff) {
  struct Case {
    GStyle style;
    bool line, bars, profile;  // the families the window's frames offer
  } cases[] = {
      {LINEARE, true, false, false},
      {CVBARS_A, false, true, false},
      {IST_5, false, false, true},
      {CVBARS_B_FULL, false, true, true},  // bars beside a profile
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style));
    TfrmContainer* w = OpenUnloaded(c.style);
    qvtest::Pump(std::chrono::milliseconds(5));
    bool line = false, bars = false, profile = false;
    for (TfraGBase* f : w->Frames) {
      line |= LineCommandsOf(f) != nullptr;
      bars |= BarCommandsOf(f) != nullptr;
      profile |= ProfileCommandsOf(f) != nullptr;
    }
    ASSERT_EQ(line, c.line);
    ASSERT_EQ(bars, c.bars);
    ASSERT_EQ(profile, c.profile);

    for (QToolButton* b : {w->ToolBOggi, w->ToolB2GG, w->ToolBIstOff, w->ToolBIstON, w->ToolBOffAcc, w->ToolBTimeIst,
                           w->ToolBVP3, w->ToolBHideLinearSeries}) {
      SCOPED_TRACE(b->objectName().toStdString());
      EXPECT_EQ(b->isEnabled(), c.line);
      EXPECT_EQ(PaintedDisabled(b), !c.line);
    }
    EXPECT_EQ(MenuItem(w->PopCharts, "mnuIsto")->isEnabled(), c.line);

    EXPECT_EQ(w->ToolBVSI->isEnabled(), c.bars);
    EXPECT_EQ(PaintedDisabled(w->ToolBVSI), !c.bars);
    // The line and profile windows have no bar style items at all.
    if (QAction* candle = MenuItem(w->PopGStyle, "mnuCandela")) {
      EXPECT_EQ(candle->isEnabled(), c.bars);
    }

    EXPECT_EQ(w->ToolBIstCAxes->isEnabled(), c.profile);
    EXPECT_EQ(PaintedDisabled(w->ToolBIstCAxes), !c.profile);
    for (const char* name : {"NewTrendOrizzontale", "mnuDelTrendOrizz"})
      EXPECT_EQ(MenuItem(w->PopCharts, name)->isEnabled(), c.profile) << name;
    delete w;
  }
}

TEST_F(ChartWindowFamiliesTest, CommandsReachTheFrameThroughItsFamily) {
  // Line: the "Volume 10" button switches the frame's volume-10 series.
  TfrmContainer* lineWindow = OpenUnloaded(LINEARE);
  auto* line = dynamic_cast<TfraGLineare*>(lineWindow->Frames.at(0));
  ASSERT_NE(line, nullptr);
  const bool acc10 = line->SeriesActive(14);
  lineWindow->ToolBVP3->click();
  EXPECT_NE(line->SeriesActive(14), acc10);
  // The same through the interface, as the window reaches it.
  LineCommandsOf(line)->ToggleAcc10();
  EXPECT_EQ(line->SeriesActive(14), acc10);

  // Bars: a bar style item restyles the frame's bars, kept with its settings.
  TfrmContainer* barWindow = OpenUnloaded(CVBARS_A);
  auto* bars = dynamic_cast<TfraGHLOC*>(barWindow->Frames.at(0));
  ASSERT_NE(bars, nullptr);
  MenuItem(barWindow->PopGStyle, "mnuOpClose")->trigger();
  bars->SaveSettings();
  EXPECT_EQ(bars->Info().BarStyle, 2);
  MenuItem(barWindow->PopGStyle, "mnuCandela")->trigger();
  bars->SaveSettings();
  EXPECT_EQ(bars->Info().BarStyle, 0);
  // A switched-off line item does nothing to a bar frame.
  MenuItem(barWindow->PopCharts, "mnuIsto")->trigger();
  EXPECT_FALSE(MenuItem(barWindow->PopCharts, "mnuIsto")->isChecked());

  // Profile: the axes button inverts the frame's shared axes.
  TfrmContainer* profileWindow = OpenUnloaded(IST_5);
  IProfileCommands* profile = ProfileCommandsOf(profileWindow->Frames.at(0));
  ASSERT_NE(profile, nullptr);
  const bool shared = profile->SharedAxes();
  profileWindow->ToolBIstCAxes->click();
  EXPECT_NE(profile->SharedAxes(), shared);
  profileWindow->ToolBIstCAxes->click();
  EXPECT_EQ(profile->SharedAxes(), shared);
}

}  // namespace
}  // namespace qv
