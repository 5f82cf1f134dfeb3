// The help panels of the trend-volume chart and its synoptic in their chart windows: the
// program's help switch shows and hides them with every other chart's, and their
// pictures open their topics.

#include <gtest/gtest.h>

#include <QMouseEvent>

#include <memory>

#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "FrameShell.h"
#include "ProfileOperations.h"
#include "TfraGQorv.h"
#include "TfraGQorvSin.h"
#include "TfrmContainer.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "support/GuiApp.h"

namespace qv {
namespace {

// Builds a trend-volume chart and then a synoptic chart, each alone in a container window, and
// checks that their help panels stay hidden until ShowHelpPanels(true), sit inside their parents
// once shown, and hide again after ShowHelpPanels(false). A left-button release on each panel's
// picture must reach the installed shell's ShowHelp with that panel's topic, in panel order.
// THelpShell keeps those ids and does nothing for the other shell requests.
class THelpShell final : public IFrameShell {
 public:
  // Help ids in call order; cleared once the panels are shown, so only the clicks below are
  // counted.
  std::vector<int> topics;
  std::string MakeWindowKey(std::int32_t Style) override { return "K" + std::to_string(Style); }
  void EditChartAlarms(const std::string&, std::function<void()>) override {}
  void OpenChartWindow(const TSelectedGraph&, const std::function<void(IChartWindow&, TfraGBase*)>&) override {}
  void ShowAdditionalInfo(const std::string&, const std::vector<std::string>&) override {}
  void ShowList(const std::vector<std::string>&, const std::string&, int) override {}
  void ShowHelp(std::int32_t Id, const std::string&) override { topics.push_back(Id); }
};

TEST(HelpPanelsTest, TheHelpSwitchShowsTheTrendChartsPanels) {
  qvtest::GuiApp();
  qvtest::TempAppPath app;
  app.SetDefaults();
  THelpShell shell;
  // The shell is a local, so it is uninstalled with nullptr at the end of the test.
  InstallFrameShell(&shell);
  ClearSymbolMaster();
  SymbolMaster.push_back(qvtest::Instrument("FDAX"));
  // Each chart's help panels and their topics.
  auto panelsOf = [](TfraGBase* f) -> std::vector<std::pair<QWidget*, int>> {
    // Panel2 is listed before Panel1, so for the trend chart the expected topics run 23, then 24.
    if (auto* q = dynamic_cast<TfraGQorv*>(f)) return {{q->Panel2, 23}, {q->Panel1, 24}};
    if (auto* s = dynamic_cast<TfraGQorvSin*>(f)) return {{s->Panel2, 25}};
    return {};
  };
  for (GStyle style : {VOL_TEND, SIN_QORVEND}) {
    SCOPED_TRACE(static_cast<int>(style));
    auto w = std::make_unique<TfrmContainer>();
    w->CreateGraph(qvtest::ChartRequest(style), true);
    // The window must hold exactly one frame, so that Frames[0] is the chart under test.
    ASSERT_EQ(w->Frames.size(), 1u);
    w->resize(900, 500);
    w->show();
    const auto panels = panelsOf(w->Frames[0]);
    ASSERT_FALSE(panels.empty());
    for (const auto& [panel, topic] : panels) EXPECT_FALSE(panel->isVisibleTo(w.get())) << topic;

    ShowHelpPanels(true);
    shell.topics.clear();
    std::vector<int> expected;
    for (const auto& [panel, topic] : panels) {
      SCOPED_TRACE(topic);
      EXPECT_TRUE(panel->isVisibleTo(w.get()));
      // Inside its parent, not under a neighbour.
      EXPECT_TRUE(panel->parentWidget()->rect().contains(panel->geometry()));
      auto* image = panel->findChild<QWidget*>();
      ASSERT_NE(image, nullptr);
      // A release at (2,2) inside the picture, made by the left button with no button still held.
      QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2, 2), image->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                     Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(image, &up);
      expected.push_back(topic);
    }
    EXPECT_EQ(shell.topics, expected);

    ShowHelpPanels(false);
    for (const auto& [panel, topic] : panels) EXPECT_FALSE(panel->isVisibleTo(w.get())) << topic;
  }
  InstallFrameShell(nullptr);
  ClearSymbolMaster();
}

}  // namespace
}  // namespace qv
