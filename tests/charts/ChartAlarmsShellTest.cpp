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
#include "ChartWindow.h"
#include "FrameShell.h"
#include "TCalcClass.h"
#include "TFrameShell.h"
#include "TTestFrame.h"
#include "TfrmAllarmi.h"
#include "app/Globals.h"
#include "dispatch/SelectedGraph.h"
#include "engineio/ChartAlarmsFile.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"

namespace qv {
namespace {

class TWindow final : public IChartWindow {
 public:
  QWidget window;
  std::string key = "LIN_1";
  QWidget* Window() override { return &window; }
  std::string& ChartWindowKey() override { return key; }
  void SetOfflinePanelEnabled(bool) override {}
  void SetToolBarVisible(bool) override {}
  bool ToolBarVisible() const override { return true; }
};

TfrmAllarmi* OpenEditor() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* e = qobject_cast<TfrmAllarmi*>(w); e && e->isVisible()) return e;
  return nullptr;
}

TEST(ChartAlarmsShell, ConfigureSavesAndReloadsTheEngine) {
  qvtest::GuiApp();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  CurProfile.ProfileDir = dir.path().toStdString();
  TFrameShell shell;
  InstallFrameShell(&shell);
  SelectedGraph.Style = LINEARE;
  std::unique_ptr<qvtest::TTestFrame> frame(CreateFrame<qvtest::TTestFrame>(nullptr));
  TWindow window;
  frame->ChartWindow = &window;
  frame->Calc->Alarms.SoundOn = false;

  frame->ConfigureAlarms();
  TfrmAllarmi* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->SettingsKey, "LIN_1");
  EXPECT_EQ(editor->windowModality(), Qt::ApplicationModal);
  editor->btnNuovo->click();
  editor->cmbSerie->setCurrentIndex(1);
  editor->CmbTipo->setCurrentIndex(1);
  editor->edtValore->setText("7");
  editor->edtSuono->setText("beep.wav");
  ASSERT_TRUE(editor->btnSalva->isEnabled());
  editor->btnSalva->click();
  qvtest::Pump(std::chrono::milliseconds(20));  // the editor frees itself

  EXPECT_EQ(OpenEditor(), nullptr);
  EXPECT_EQ(ReadChartAlarms(WindowsInfoFile(), "LIN_1").size(), 1u);
  EXPECT_EQ(frame->Calc->Alarms.Count, 1);
  EXPECT_TRUE(frame->Calc->Alarms.SoundOn);

  // Cancel changes nothing.
  frame->ConfigureAlarms();
  editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  editor->btnElimina->click();
  editor->BitBtn2->click();
  qvtest::Pump(std::chrono::milliseconds(20));
  EXPECT_EQ(frame->Calc->Alarms.Count, 1);
  frame->ChartWindow = nullptr;
  frame.reset();
  InstallFrameShell(nullptr);
  CurProfile.ProfileDir.clear();
}

}  // namespace
}  // namespace qv
