// Every chart style's window as a command opens it, with its real frames, inside the main
// window on the offscreen platform: the style's size, never larger than the main window's
// area, and the controls over its charts (pictures, buttons, panels, the line charts' tool
// strip) side by side, never one over another, at the opening size, narrow and maximised.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChartStyles.h"
#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "MainWindowFixture.h"
#include "FrameServices.h"
#include "TAppServices.h"
#include "TChart.h"
#include "TfraGIstBase.h"
#include "TfrmContainer.h"
#include "TfrmMain.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "dispatch/SymbolMaster.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"

namespace qv {
namespace {

// A control over a chart: its name and its place in the window's coordinates.
struct TPlaced {
  std::string name;
  QRect rect;
};

// The controls laid over the window's charts: every shown child of each frame's chart,
// and the line charts' tool strip over the chart area; each as much of it as its parent
// shows.
std::vector<TPlaced> ControlsOverCharts(TfrmContainer& w) {
  std::vector<TPlaced> out;
  auto add = [&](QWidget* c) {
    if (!c->isVisibleTo(&w)) return;
    const QRect shown = c->geometry() & c->parentWidget()->rect();
    if (shown.isEmpty()) return;
    out.push_back({c->objectName().toStdString(), QRect(c->parentWidget()->mapTo(&w, shown.topLeft()), shown.size())});
  };
  for (TfraGBase* f : w.Frames)
    for (QObject* o : f->Chart()->children())
      if (auto* c = qobject_cast<QWidget*>(o)) add(c);
  add(w.pnlButtonLinear);
  return out;
}

// Pairs of controls that lie one over another, as "a / b". Two pictures at exactly one
// place are the two states of one switch (the one on top is the one seen).
std::vector<std::string> Overlaps(const std::vector<TPlaced>& controls) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < controls.size(); ++i)
    for (std::size_t j = i + 1; j < controls.size(); ++j)
      if (controls[i].rect.intersects(controls[j].rect) && controls[i].rect != controls[j].rect)
        out.push_back(controls[i].name + " / " + controls[j].name);
  return out;
}

class ChartWindowSizesTest : public qvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    MakeMainFor("FDAX", 1200, 900);
  }

  // The window as the new-chart command opens it, without its load; the profile charts
  // show their column labels as after a load.
  TfrmContainer* Open(GStyle style) {
    TfrmContainer* w = OpenUnloaded(style);
    for (TfraGBase* f : w->Frames)
      if (auto* profile = dynamic_cast<TfraGIstBase*>(f)) profile->ShowInfoLabels();
    qvtest::Pump(std::chrono::milliseconds(5));
    return w;
  }
  QSize Area() const { return main_->MdiArea()->viewport()->size(); }

};

TEST_F(ChartWindowSizesTest, NewWindowsOpenAtTheirStylesSizeInsideTheMainArea) {
  struct Case {
    QSize area;  // the main window's area
  } cases[] = {{QSize(1180, 820)}, {QSize(760, 560)}};
  for (const Case& c : cases) {
    main_->MdiArea()->setFixedSize(c.area);
    qvtest::Pump(std::chrono::milliseconds(5));
    // One after another, each over the ones before: each wholly inside the area.
    for (const TChartStyleRow& row : ChartStyleRows()) {
      SCOPED_TRACE(std::to_string(row.Style) + " in " + std::to_string(c.area.width()));
      TfrmContainer* w = Open(row.Style);
      auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
      ASSERT_NE(sub, nullptr);
      const QSize want = QSize(row.OpenWidth, row.OpenHeight).boundedTo(Area());
      EXPECT_EQ(w->WindowSize(), want);
      EXPECT_TRUE(QRect(QPoint(0, 0), Area()).contains(sub->geometry())) << sub->x() << "," << sub->y();
      EXPECT_EQ(main_->MdiArea()->activeSubWindow(), sub);
    }
    for (TfrmContainer* w : TfrmContainer::OpenChartWindows()) delete w;
  }
  // The trend chart opens as its strip of values.
  EXPECT_EQ(FindChartStyle(VOL_TEND)->OpenWidth, 700);
  EXPECT_EQ(FindChartStyle(VOL_TEND)->OpenHeight, 100);
}

TEST_F(ChartWindowSizesTest, ControlsOverTheChartsNeverLieOneOverAnother) {
  for (const TChartStyleRow& row : ChartStyleRows()) {
    SCOPED_TRACE(std::to_string(row.Style));
    TfrmContainer* w = Open(row.Style);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    struct Size {
      const char* name;
      std::function<void()> apply;
    } sizes[] = {
        {"opening size", [] {}},
        {"narrow", [&] { sub->resize(480, 360); }},
        {"maximised", [&] { sub->showMaximized(); }},
    };
    for (const Size& s : sizes) {
      SCOPED_TRACE(s.name);
      s.apply();
      qvtest::Pump(std::chrono::milliseconds(5));
      const std::vector<std::string> overlaps = Overlaps(ControlsOverCharts(*w));
      EXPECT_TRUE(overlaps.empty()) << ::testing::PrintToString(overlaps);
    }
    delete w;
  }
}

}  // namespace
}  // namespace qv
