#pragma once
// The table of chart styles (ChartStyleTable.h) with the frame classes joined: for each
// GStyle the factories of the frames the chart window creates. The chart window, the
// chooser and the profile restore read it; nothing else turns a style into a frame class.
//
// A new chart family: its rows in the style table, its library linked to qvcharts
// (src/charts/CMakeLists.txt), its frame class in StyleFrames of ChartStyles.cpp, where a
// static_assert holds each factory to the class name of its row.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ChartRecords.h"
#include "ChartStyleTable.h"
#include "GStyle.h"
#include "TfraGBase.h"

class QWidget;

namespace qv {

using FrameFactory = TfraGBase* (*)(QWidget* owner, GStyle style, const TFrameContext& context);

template <class T>
TfraGBase* FrameFactoryOf(QWidget* owner, GStyle style, const TFrameContext& context) {
  return CreateFrame<T>(owner, style, context);
}

// A style's row with its frame factories.
struct TChartStyleRow : TStyleRow {
  FrameFactory Frame = nullptr;  // null only where a test has taken the style's frames away
  FrameFactory SideFrame = nullptr;

  // Every frame the style needs has its factory.
  bool Enabled() const { return Frame && (!SideFrameClass || SideFrame); }
};

// Every row, in style order (row i is style i).
std::span<const TChartStyleRow> ChartStyleRows();
// The row of a style value; null for a value that is no style.
const TChartStyleRow* FindChartStyle(int style);
// The chooser's entries in display order.
std::vector<const TChartStyleRow*> ChooserStyles();
// The entries of the chart window's "Nuovo Grafico" menu in display order.
std::vector<const TChartStyleRow*> NewChartStyles();
// The caption of a chart window opened for the request in this context; empty when the
// style makes none.
std::string ChartCaption(const TSelectedGraph& request, const TFrameContext& context);

// Tests: the frame classes of a style replaced; returns the ones it had.
std::pair<FrameFactory, FrameFactory> OverrideFrameFactories(GStyle style, FrameFactory frame,
                                                             FrameFactory sideFrame);

}  // namespace qv
