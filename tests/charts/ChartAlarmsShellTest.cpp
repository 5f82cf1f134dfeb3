// A chart frame's "Configura" through the program's own shell: the window gets its key,
// the alarm editor opens on it, and after "Salva" the frame's engine holds the alarms.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

#include "ChartTestKit.h"
#include "TestFrameContext.h"
#include "ChartWindow.h"
#include "FrameShell.h"
#include "TCalcClass.h"
#include "ProfileLayout.h"
#include "TFrameShell.h"
#include "TTestChartWindow.h"
#include "TTestFrame.h"
#include "TfrmAllarmi.h"
#include "app/Globals.h"
#include "dispatch/SelectedGraph.h"
#include "engineio/ChartAlarmsFile.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"

namespace qv {
namespace {

// Drives a chart frame's alarm setup and its settings save through the installed frame shell, then
// checks the results on the frame's engine, in the profile's alarms file and across an INI round
// trip. TWindow is a test chart window whose key starts as LIN_1, the key that the editor and the
// alarms file are checked against; the second test clears it so that SaveSettings must supply one.
// OpenEditor looks for the alarm editor among the visible top-level widgets, so each test calls
// ConfigureAlarms before looking. Each test installs the shell first and, at the end, detaches the
// window, frees the frame and uninstalls the shell, in that order.
struct TWindow : qvtest::TTestChartWindow {
  TWindow() { key = "LIN_1"; }
};

// Returns the first visible alarm editor, or null when none is shown; an editor that still exists
// but is hidden is not returned.
TfrmAllarmi* OpenEditor() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* e = qobject_cast<TfrmAllarmi*>(w); e && e->isVisible()) return e;
  return nullptr;
}

TEST(ChartAlarmsShell, ConfigureSavesAndReloadsTheEngine) {
  qvtest::GuiApp();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // An empty temporary profile directory for this test, cleared again at the end.
  CurProfile.ProfileDir = dir.path().toStdString();
  TFrameShell shell;
  InstallFrameShell(&shell);
  std::unique_ptr<qvtest::TTestFrame> frame(CreateFrame<qvtest::TTestFrame>(nullptr, LINEARE, qvtest::TestContext()));
  TWindow window;
  frame->SetChartWindow(&window);
  // Turned off here so the later check shows that saving turned sound back on.
  frame->Engine()->Alarms.SoundOn = false;

  frame->ConfigureAlarms();
  TfrmAllarmi* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->SettingsKey, "LIN_1");
  EXPECT_EQ(editor->windowModality(), Qt::ApplicationModal);
  // A new alarm with the second entry of each combo, value 7 and a sound file; Salva must be
  // enabled before it is clicked.
  editor->btnNuovo->click();
  editor->cmbSerie->setCurrentIndex(1);
  editor->CmbTipo->setCurrentIndex(1);
  editor->edtValore->setText("7");
  editor->edtSuono->setText("beep.wav");
  ASSERT_TRUE(editor->btnSalva->isEnabled());
  editor->btnSalva->click();
  qvtest::Pump(std::chrono::milliseconds(20));  // the editor frees itself

  // The save is checked three ways: the editor is gone, one alarm is stored under LIN_1, and the
  // engine holds one alarm.
  EXPECT_EQ(OpenEditor(), nullptr);
  EXPECT_EQ(ReadChartAlarms(WindowsInfoFile(), "LIN_1").size(), 1u);
  EXPECT_EQ(frame->Engine()->Alarms.Count, 1);
  EXPECT_TRUE(frame->Engine()->Alarms.SoundOn);

  // Opened again on what it saved: nothing to save until something changes.
  frame->ConfigureAlarms();
  editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->btnSalva->isEnabled());
  editor->edtValore->setText("8");
  EXPECT_TRUE(editor->btnSalva->isEnabled());
  // Cancel changes nothing.
  editor->btnElimina->click();
  editor->BitBtn2->click();
  qvtest::Pump(std::chrono::milliseconds(20));
  EXPECT_EQ(frame->Engine()->Alarms.Count, 1);
  // The window is detached before the frame is freed, and the shell is uninstalled after.
  frame->SetChartWindow(nullptr);
  frame.reset();
  InstallFrameShell(nullptr);
  CurProfile.ProfileDir.clear();
}

// The description SaveSettings fills reads back the same through the layout's writer and
// reader; a window without a key gets one from the layout.
TEST(ChartAlarmsShell, SaveSettingsRoundTripsThroughWindowInfo) {
  qvtest::GuiApp();
  TFrameShell shell;
  InstallFrameShell(&shell);
  // Fixed sources for a generated key, a time and a number, so the key the layout hands out is the
  // same on every run.
  SetWindowKeySources([] { return EncodeDateTime(2026, 3, 2, 10, 0, 0, 5); }, [] { return 7; });
  std::unique_ptr<qvtest::TTestFrame> frame(
      CreateFrame<qvtest::TTestFrame>(nullptr, CVBARS_DAILY, qvtest::TestContext()));
  TSelectedGraph request;
  request.Style = CVBARS_DAILY;
  request.Symbol = qvtest::Instrument("FDAX");
  request.Info.MedieMobili.Visible[1] = true;
  request.Info.MedieMobili.Periodi[1] = 60;
  request.Info.MedieMobili.Colore[1] = 0x0000FF;
  frame->SetSelectedGraph(request);
  TWindow window;
  // With an empty key, SaveSettings takes one from the layout and also sets it on the window, as
  // the checks below show.
  window.key.clear();
  frame->SetChartWindow(&window);
  // 325 comes back as NBTicks after the round trip.
  frame->SetVisibleCount(325);
  frame->TfraGBase::SetColorScheme(1);
  frame->TfraGBase::SetCursorMode(5);
  frame->SaveSettings();
  const TInfoForm& info = frame->Info();
  EXPECT_FALSE(info.WindowKey.empty());
  EXPECT_EQ(window.key, info.WindowKey);

  IniFile ini;
  WriteWindowInfo(ini, info, true);
  // Reads the description back under the same key it was written with.
  const TSelectedGraph back = ReadWindowInfo(ini, info.WindowKey, EncodeDate(2026, 3, 2));
  EXPECT_EQ(back.Style, CVBARS_DAILY);
  EXPECT_EQ(back.Info.DBCode, "FDAX");
  // The background colour is compared only as zero or not zero.
  EXPECT_EQ(back.Info.ColoreSfondo != 0, info.ColoreSfondo != 0);
  EXPECT_EQ(back.Info.UsaCursore, info.UsaCursore);
  EXPECT_EQ(back.Info.NBTicks, 325);
  EXPECT_EQ(back.Info.ToolBarVisible, info.ToolBarVisible);
  EXPECT_EQ(back.Info.MedieMobili.Visible[1], true);
  EXPECT_EQ(back.Info.MedieMobili.Periodi[1], 60);
  EXPECT_EQ(back.Info.MedieMobili.Colore[1], 0x0000FFu);
  frame->SetChartWindow(nullptr);
  frame.reset();
  InstallFrameShell(nullptr);
}

}  // namespace
}  // namespace qv
