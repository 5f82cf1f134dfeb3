#pragma once
// The one table of chart styles. For each GStyle: the frame class(es) the chart window
// creates, the window's caption and control profile, and the style's entry in the chart
// chooser with its language key. The chart window, the chooser and the profile restore
// read it; nothing else turns a style into a frame class.
//
// How a chart family adds its styles, once its frame class exists:
//   1. link its library to qvcharts in src/charts/CMakeLists.txt;
//   2. in ChartStyles.cpp include the frame's header and put FrameFactoryOf<TfraGxxx> in
//      the Frame (and, for the two-frame styles, SideFrame) column of its styles' rows.
// Captions, profiles and chooser entries are already in the rows; a style whose frames
// are all there is enabled in the chooser and created by the chart window by itself.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ChartRecords.h"
#include "GStyle.h"
#include "TfraGBase.h"

class QWidget;

namespace qv {

using FrameFactory = TfraGBase* (*)(QWidget* owner);

template <class T>
TfraGBase* FrameFactoryOf(QWidget* owner) {
  return CreateFrame<T>(owner);
}

// The chart window's controls shown, hidden and enabled for a style.
enum class ControlProfile : std::uint8_t {
  Line,
  SlimLine,
  Bars,
  Daily,
  BidAsk,
  Histogram,
  HistogramNavigator,  // a histogram with its Market Navigator enabled
  HistogramInfo,       // a histogram that keeps its "Mostra Info" button
  Cumulative,
  Trend,
  Overshoot,
  CombinedB,
  CombinedA,
  Comparison,
  Server,
};

// How the window caption is made.
enum class CaptionForm : std::uint8_t {
  Symbol,          // the symbol's code, then CaptionText
  Fixed,           // CaptionText alone
  AccumulateName,  // the title of the request's AccumulateList entry; none when there is none
};

struct TChartStyleRow {
  GStyle Style;
  const char* FrameClass;      // frame 0, the chart that fills the window
  const char* SideFrameClass;  // frame 1, docked at the right; null for one-frame styles
  FrameFactory Frame;          // null until the frame class is built
  FrameFactory SideFrame;
  CaptionForm Caption;
  // After the symbol, or the whole caption. "{BarreA}", "{BarreB}" and "{BarreTT}" stand
  // for the instrument's bar sizes.
  const char* CaptionText;
  ControlProfile Profile;
  int ChooserPosition;      // place in the chooser's list; -1: not offered there
  const char* ChooserText;  // the Italian text of the chooser's entry
  const char* LanguageKey;  // the key of that text in the language files (0.lng)
  // A new window's outer size: every header value and control of the style readable.
  int OpenWidth;
  int OpenHeight;

  // Every frame class of the style exists.
  bool Enabled() const { return Frame && (!SideFrameClass || SideFrame); }
};

// Every row, in style order (row i is style i).
std::span<const TChartStyleRow> ChartStyleRows();
// The row of a style value; null for a value that is no style.
const TChartStyleRow* FindChartStyle(int style);
// The chooser's entries in display order.
std::vector<const TChartStyleRow*> ChooserStyles();
// The caption of a chart window opened for the request; empty when the style makes none.
std::string ChartCaption(const TSelectedGraph& request);

// Tests: the frame classes of a style replaced; returns the ones it had.
std::pair<FrameFactory, FrameFactory> OverrideFrameFactories(GStyle style, FrameFactory frame,
                                                             FrameFactory sideFrame);

}  // namespace qv
