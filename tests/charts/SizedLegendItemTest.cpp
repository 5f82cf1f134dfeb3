// The chart's legend entries measure their text once per look: the sizes and places equal
// those of the plain entries of the same legend, whatever changes between replots.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "TChart.h"
#include "TSizedLegendItem.h"
#include "support/GuiApp.h"

namespace qv {
namespace {

// Builds a throwaway plain legend item for the same plottable, with the font, selected font,
// selection state and margins copied from like. Its minimum outer size hint is the reference that
// each sized entry must match. The cast reaches the hint through the QCPLayoutElement base.
QSize PlainHint(QCPLegend& legend, QCPAbstractPlottable* p, const QCPAbstractLegendItem& like) {
  QCPPlottableLegendItem plain(&legend, p);
  plain.setFont(like.font());
  plain.setSelectedFont(like.selectedFont());
  plain.setSelected(like.selected());
  plain.setMargins(like.margins());
  return static_cast<QCPLayoutElement&>(plain).minimumOuterSizeHint();
}

TEST(SizedLegendItemTest, EntriesSizeAsPlainEntriesThroughEveryChange) {
  qvtest::GuiApp();
  TChart chart;
  chart.resize(400, 300);
  chart.legend->setVisible(true);
  std::vector<QCPGraph*> graphs;
  // Five graphs, the last with an empty name, so an entry without text is compared as well.
  for (const char* name : {"Prezzo", "MM", "Boll UP", "Boll DOWN", ""}) {
    graphs.push_back(chart.addGraph());
    graphs.back()->setName(name);
  }
  // Looks given before the first replot stay with the entry that replaces it.
  chart.legend->itemWithPlottable(graphs[1])->setTextColor(Qt::red);
  chart.legend->itemWithPlottable(graphs[2])->setSelectable(false);
  // After this replot every entry is a TSizedLegendItem in graph order, and the looks set before
  // it are kept.
  chart.replot();

  ASSERT_EQ(chart.legend->itemCount(), 5);
  for (int i = 0; i < 5; ++i) {
    auto* item = dynamic_cast<TSizedLegendItem*>(chart.legend->item(i));
    ASSERT_NE(item, nullptr) << i;
    EXPECT_EQ(item->plottable(), graphs[static_cast<std::size_t>(i)]) << i;
  }
  EXPECT_EQ(chart.legend->itemWithPlottable(graphs[1])->textColor(), QColor(Qt::red));
  EXPECT_FALSE(chart.legend->itemWithPlottable(graphs[2])->selectable());

  struct Change {
    const char* name;
    std::function<void()> apply;
    bool measuresAgain;
  };
  // Each change states whether it should make the first entry measure its text again; "nothing"
  // must not.
  const Change changes[] = {
      {"nothing", [] {}, false},
      {"a longer name", [&] { graphs[0]->setName("Prezzo ultimo scambio"); }, true},
      {"the legend's font", [&] { chart.legend->item(0)->setFont(QFont("Tahoma", 14, QFont::Bold)); }, true},
      {"a selected entry", [&] {
         chart.legend->item(0)->setSelectedFont(QFont("Tahoma", 20));
         chart.legend->item(0)->setSelected(true);
       }, true},
      {"the icon size", [&] { chart.legend->setIconSize(40, 30); }, true},
      {"the margins", [&] { chart.legend->item(0)->setMargins(QMargins(9, 8, 7, 6)); }, true},
  };
  auto* first = dynamic_cast<TSizedLegendItem*>(chart.legend->item(0));
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    const int before = first->Measures();
    c.apply();
    // Two replots per change, yet the count may grow by one at most, so the second replot must
    // reuse the measure from the first.
    chart.replot();
    chart.replot();
    EXPECT_EQ(first->Measures() - before, c.measuresAgain ? 1 : 0);
    for (int i = 0; i < 5; ++i) {
      QCPAbstractLegendItem* item = chart.legend->item(i);
      EXPECT_EQ(static_cast<QCPLayoutElement*>(item)->minimumOuterSizeHint(),
                PlainHint(*chart.legend, graphs[static_cast<std::size_t>(i)], *item))
          << i;
    }
  }
  // A graph added later gets a sized entry at the next replot, placed after the others.
  QCPGraph* late = chart.addGraph();
  late->setName("Volume");
  chart.replot();
  ASSERT_EQ(chart.legend->itemCount(), 6);
  EXPECT_NE(dynamic_cast<TSizedLegendItem*>(chart.legend->item(5)), nullptr);
  EXPECT_EQ(chart.legend->itemWithPlottable(late), chart.legend->item(5));
  // The late entry lies below the fifth entry.
  EXPECT_GT(chart.legend->item(5)->outerRect().top(), chart.legend->item(4)->outerRect().top());
}

}  // namespace
}  // namespace qv
