#pragma once
// The one table of chart styles. For each GStyle: its frame classes, the chart window's
// caption, control profile, visible-count control and menus, the chooser's entry, and the
// history a frame of the style loads. Whoever asks "which styles ..." reads a column here;
// the chart layer adds the frame factories (src/charts/ChartStyles.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "GStyle.h"
#include "HistoryTable.h"

namespace qv {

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
  AccumulateName,  // the title of the request's AccumulateList entry, then CaptionText; none without an entry
};

// Which dates a load covers.
enum class HistoryWindowKind : std::uint8_t {
  Generic,    // a number of days back from now (or the replay start)
  Histogram,  // the request's date range
  Overshoot,  // the request's whole days
};

// The unit of the periods a histogram counts.
enum class HistoryPeriodKind : std::uint8_t { None, Day, Week, Month };

// A histogram's stored rows: those of its newest Count days, weeks or months.
struct THistoryPeriods {
  HistoryPeriodKind Kind = HistoryPeriodKind::None;  // None: the date range alone bounds the rows
  std::int32_t Count = 0;
};

// History days that are no fixed number.
inline constexpr std::int32_t KeepHistoryDays = -1;  // the frame's count stays
inline constexpr std::int32_t QorvHistoryDays = -2;  // the profile's QorvPeriods

struct TStyleHistory {
  std::optional<HistoryTable> Table;  // none: the frame's table stays
  std::int32_t Days = KeepHistoryDays;
  std::int32_t FullDays = KeepHistoryDays;  // while the frame loads its full history
  HistoryWindowKind Window = HistoryWindowKind::Generic;
  // A window that ends today ends yesterday: the bar charts read today from the ticks.
  bool EndsYesterday = false;
  THistoryPeriods Periods{};
};

// The chart window's visible-count up-down, and the frame's own editor of it.
struct TVisibleCount {
  std::int32_t Minimum = 250;
  std::int32_t Step = 250;
  bool FrameEditor = false;  // the frame shows its own editor while the tool bar is hidden
};

// The style's item in the "Nuovo Grafico" sub-menu of the chart window.
struct TNewChartItem {
  std::int32_t Position = -1;  // -1: not offered there
  const char* Name = nullptr;  // the item's object name
  bool GroupStart = false;     // a separator before it
  // A second item that opens the style beside the window, hidden unless the style of the
  // window shows it (ShowsBesideItem).
  const char* BesideName = nullptr;
  const char* BesideText = nullptr;
};

// What the chart chooser asks for the style.
struct TChooserInputs {
  bool Replay = false;          // the realtime/offline choice
  bool Dates = false;           // the histogram dates
  bool RealtimeOnly = false;    // choosing the style switches back to realtime
  bool DefaultEndDate = false;  // the end date goes to today's market day
  bool EndDateBound = false;    // the end date may not pass the one shown when chosen
  bool DateRange = false;       // a start date too, no later than the end
  bool NoInstrument = false;    // opens without an instrument of the master
};

// The instrument's bar size an engine of the style builds its bars or points with.
enum class BarSizeSource : std::uint8_t { None, BarreA, BarreB, BarreTT };

// What the engine computes for the style.
struct TEngineFacts {
  bool BarStudies = false;       // bar moving averages and swing detectors
  std::int32_t AccLookBack = 0;  // bars back of the bar acceleration
  BarSizeSource BarSize = BarSizeSource::None;
  bool UsesBarSize = false;          // a bar size of 0 is worth a trace
  bool OvershootingB = false;        // the band width is the instrument's OvershootingB
  bool FiveProfiles = false;         // the volume profiles fill the five-period slots
  std::int32_t ProfileDays = 5;      // days of the day profiles
  bool CustomMovingAverage = false;  // the overshoot's own moving average
};

struct TStyleRow {
  GStyle Style;
  const char* FrameClass;                // frame 0, the chart that fills the window
  const char* SideFrameClass = nullptr;  // frame 1, docked at the right; null for one-frame styles
  double SideWidthShare = 0;             // frame 1's share of the window's width; 0: a fixed width
  CaptionForm Caption = CaptionForm::Symbol;
  // After the symbol, or the whole caption. "{BarreA}", "{BarreB}" and "{BarreTT}" stand
  // for the instrument's bar sizes.
  const char* CaptionText = "";
  ControlProfile Profile = ControlProfile::Server;
  std::int32_t ChooserPosition = -1;  // place in the chooser's list; -1: not offered there
  const char* ChooserText = nullptr;  // the Italian text of the chooser's (and menu's) entry
  const char* LanguageKey = nullptr;  // the key of that text in the language files (0.lng)
  // A new window's outer size: every header value and control of the style readable.
  std::int32_t OpenWidth = 900;
  std::int32_t OpenHeight = 560;
  TVisibleCount VisibleCount{};
  bool BarStyleItems = false;  // the window's bar-style menu items follow the stored bar style
  TNewChartItem NewChart{};
  bool ShowsBesideItem = false;      // the "Nuovo Grafico" beside item is shown in its windows
  bool OpensWithToolBar = false;     // a new window of the style shows its tool bar
  bool OpensOnce = false;            // the server analyses open one window of it per run
  bool KeepsMovingAverages = false;  // its window settings keep the moving-average block
  TStyleHistory History{};
  // A weekend end date goes back to the Friday before, on two paths with their own styles:
  // a window a chart opens (its shortcut images and menus) and a window a profile restores.
  // They differ for the ten-weeks histogram only: opened from a chart it ends on Friday,
  // restored it keeps the weekend date. That changes none of its columns (a Friday and the
  // weekend after it lie in one ISO week), so each path keeps its own list.
  bool FridayWhenOpenedByAChart = false;
  bool FridayWhenRestored = false;
  TChooserInputs Chooser{};
  TEngineFacts Engine{};

  constexpr bool IsLine() const { return Profile == ControlProfile::Line || Profile == ControlProfile::SlimLine; }
  constexpr bool IsComparison() const { return Profile == ControlProfile::Comparison; }
};

namespace style_table {

using P = ControlProfile;
using C = CaptionForm;
using T = HistoryTable;
using W = HistoryWindowKind;

constexpr TVisibleCount LineCount{250, 250, true};
constexpr TVisibleCount BarCount{5, 25, true};
constexpr TVisibleCount BarCountNoEditor{5, 25, false};
constexpr TStyleHistory TicksOfADay{T::Realtime, 1, 1};
constexpr TStyleHistory HistogramPeriods{T::Isto, KeepHistoryDays, KeepHistoryDays, W::Histogram};
constexpr TStyleHistory TrendBars{T::BarreA, QorvHistoryDays, QorvHistoryDays};
constexpr TStyleHistory HistogramOf(HistoryPeriodKind kind, std::int32_t count) {
  TStyleHistory h = HistogramPeriods;
  h.Periods = {kind, count};
  return h;
}
constexpr TChooserInputs PeriodDates{.Dates = true, .RealtimeOnly = true, .DefaultEndDate = true, .EndDateBound = true};

}  // namespace style_table

// One row per style, in style order.
inline constexpr std::array<TStyleRow, GStyleCount> StyleTable = [] {
  using namespace style_table;
  return std::array<TStyleRow, GStyleCount>{{
      {.Style = LINEARE,
       .FrameClass = "TfraGLineare",
       .CaptionText = " Lin",
       .Profile = P::Line,
       .ChooserPosition = 0,
       .ChooserText = "Lineare",
       .LanguageKey = "gsLINEARE",
       .VisibleCount = LineCount,
       .NewChart = {0, "Lineare1"},
       .History = TicksOfADay,
       .Chooser = {.Replay = true},
       .Engine = {.BarSize = BarSizeSource::BarreA, .UsesBarSize = true}},
      {.Style = CVBARS_A,
       .FrameClass = "TfraGHLOC",
       .CaptionText = " A[{BarreA}]",
       .Profile = P::Bars,
       .ChooserPosition = 2,
       .ChooserText = "Barre A",
       .LanguageKey = "gsCVBARS_A",
       .VisibleCount = BarCount,
       .BarStyleItems = true,
       .NewChart = {2, "BarreA1", true},
       .ShowsBesideItem = true,
       .History = {T::BarreA, 14, 14, W::Generic, true},
       .Chooser = {.Replay = true},
       .Engine = {.BarStudies = true, .AccLookBack = 10, .BarSize = BarSizeSource::BarreA, .UsesBarSize = true}},
      {.Style = CVBARS_B,
       .FrameClass = "TfraGHLOC",
       .CaptionText = " B[{BarreB}]",
       .Profile = P::Bars,
       .ChooserPosition = 4,
       .ChooserText = "Barre B",
       .LanguageKey = "gsCVBARS_B",
       .VisibleCount = BarCount,
       .BarStyleItems = true,
       .NewChart = {3, "BarreB1"},
       .ShowsBesideItem = true,
       .History = {T::BarreB, 455, 5400, W::Generic, true},
       .Chooser = {.Replay = true},
       .Engine = {.BarStudies = true,
                  .AccLookBack = 5,
                  .BarSize = BarSizeSource::BarreB,
                  .UsesBarSize = true,
                  .OvershootingB = true}},
      {.Style = CVBARS_TT,
       .FrameClass = "TfraGHLOC",
       .CaptionText = " TT[{BarreTT}]",
       .Profile = P::Bars,
       .ChooserPosition = 6,
       .ChooserText = "Barre TT",
       .LanguageKey = "gsCVBARS_TT",
       .VisibleCount = {50, 50, true},
       .BarStyleItems = true,
       .NewChart = {5, "BarreTT1"},
       .History = {T::BarreTT, 1, 1, W::Generic, true},
       .Chooser = {.Replay = true},
       .Engine = {.BarStudies = true, .AccLookBack = 50, .BarSize = BarSizeSource::BarreTT, .UsesBarSize = true}},
      {.Style = BIDASK_H,
       .FrameClass = "TfraGBidAsk",
       .CaptionText = " BAH",
       .Profile = P::BidAsk,
       .LanguageKey = "gsBIDASK_H",
       .History = TicksOfADay},
      {.Style = BIDASK_R,
       .FrameClass = "TfraGBidAsk",
       .CaptionText = " BAH",
       .Profile = P::BidAsk,
       .LanguageKey = "gsBIDASK_R",
       .History = TicksOfADay},
      {.Style = IST_5,
       .FrameClass = "TfraGIst5",
       .CaptionText = " G5",
       .Profile = P::HistogramNavigator,
       .ChooserPosition = 12,
       .ChooserText = "Ist 5 giorni",
       .LanguageKey = "gsIST_5",
       .NewChart = {10, "Ist5giorni1", true},
       .History = HistogramOf(HistoryPeriodKind::Day, 5),
       .FridayWhenOpenedByAChart = true,
       .FridayWhenRestored = true,
       .Chooser = PeriodDates,
       .Engine = {.FiveProfiles = true}},
      {.Style = IST_5WEEKLY,
       .FrameClass = "TfraGIst5Week",
       .CaptionText = " W5",
       .Profile = P::Histogram,
       .ChooserPosition = 13,
       .ChooserText = "Ist 5 settimane",
       .LanguageKey = "gsIST_5WEEKLY",
       .NewChart = {12, "Ist5settimane1"},
       .History = HistogramOf(HistoryPeriodKind::Week, 5),
       .FridayWhenOpenedByAChart = true,
       .FridayWhenRestored = true,
       .Chooser = PeriodDates,
       .Engine = {.FiveProfiles = true}},
      {.Style = IST_10,
       .FrameClass = "TfraGIst10",
       .CaptionText = " G10",
       .Profile = P::Histogram,
       .ChooserPosition = 16,
       .ChooserText = "Ist 10 giorni",
       .LanguageKey = "gsIST_10",
       .OpenWidth = 1100,
       .OpenHeight = 600,
       .NewChart = {13, "Ist10giorni1"},
       .History = HistogramOf(HistoryPeriodKind::Day, 10),
       .FridayWhenOpenedByAChart = true,
       .FridayWhenRestored = true,
       .Chooser = PeriodDates},
      {.Style = VOL_TEND,
       .FrameClass = "TfraGQorv",
       .CaptionText = " Qor-v",
       .Profile = P::Trend,
       .ChooserPosition = 21,
       .ChooserText = "Volume Tendenziale",
       .LanguageKey = "gsVOL_TEND",
       .OpenWidth = 700,
       .OpenHeight = 100,
       .NewChart = {18, "VolumeTendenziale1", true},
       .History = TrendBars,
       .Chooser = {.RealtimeOnly = true},
       .Engine = {.BarStudies = true, .BarSize = BarSizeSource::BarreA, .UsesBarSize = true}},
      {.Style = SIN_QORVEND,
       .FrameClass = "TfraGQorvSin",
       .Caption = C::Fixed,
       .CaptionText = "Sinottico Qor-v",
       .Profile = P::Trend,
       .ChooserPosition = 22,
       .ChooserText = "Sinottico Vol. Tend.",
       .LanguageKey = "gsSIN_QORVEND",
       .OpenWidth = 700,
       .OpenHeight = 300,
       .NewChart = {19, "SinotticoQorvend1"},
       .History = TrendBars,
       .Chooser = {.RealtimeOnly = true, .NoInstrument = true},
       .Engine = {.BarStudies = true, .UsesBarSize = true}},
      {.Style = IST_10WEEKS,
       .FrameClass = "TfraGIst10Week",
       .CaptionText = " W10",
       .Profile = P::Histogram,
       .ChooserPosition = 17,
       .ChooserText = "Ist 10 settimane",
       .LanguageKey = "gsIST_10WEEKS",
       .OpenWidth = 1100,
       .OpenHeight = 600,
       .NewChart = {14, "Ist10settimane1"},
       .History = HistogramOf(HistoryPeriodKind::Week, 10),
       .FridayWhenOpenedByAChart = true,
       .Chooser = PeriodDates},
      {.Style = IST_OVERSHOOTING,
       .FrameClass = "TfraGIstOverShooting",
       .Caption = C::Fixed,
       .CaptionText = "Ist Ovsh",
       .Profile = P::Overshoot,
       .ChooserPosition = 20,
       .ChooserText = "Ist Overshooting",
       .LanguageKey = "gsIST_OVERSHOOTING",
       .History = {T::Realtime, KeepHistoryDays, KeepHistoryDays, W::Overshoot},
       .Chooser = {.Dates = true, .RealtimeOnly = true, .DateRange = true},
       .Engine =
           {.BarSize = BarSizeSource::BarreA, .UsesBarSize = true, .FiveProfiles = true, .CustomMovingAverage = true}},
      {.Style = IST_5IRREGULAR,
       .FrameClass = "TfraGIst5_Irregular",
       .CaptionText = " G5C",
       .Profile = P::Histogram,
       .ChooserPosition = 14,
       .ChooserText = "Ist 5 periodi custom",
       .LanguageKey = "gsIST_5IRREGULAR",
       .NewChart = {11, "Ist5periodicustom1", false, "Ist5periodiaffiancato", "Ist 5 periodi affiancato"},
       .History = HistogramPeriods,
       .Chooser = {.RealtimeOnly = true},
       .Engine = {.FiveProfiles = true}},
      {.Style = CVBARS_B_FULL,
       .FrameClass = "TfraGHLOC",
       .SideFrameClass = "TfraGIst5_Irregular",
       .CaptionText = " G5C",
       .Profile = P::CombinedB,
       .ChooserPosition = 5,
       .ChooserText = "Barre B Full",
       .LanguageKey = "gsCVBARS_B_FULL",
       .OpenWidth = 1100,
       .OpenHeight = 600,
       .VisibleCount = BarCount,
       .BarStyleItems = true,
       .NewChart = {4, "mnuBarreBFull"},
       .History = {T::BarreB, 5400, 5400, W::Generic, true},
       .Chooser = {.Replay = true},
       .Engine = {.BarStudies = true, .BarSize = BarSizeSource::BarreB, .UsesBarSize = true, .OvershootingB = true}},
      {.Style = IST_10HOURS,
       .FrameClass = "TfraGIst10Hours",
       .CaptionText = " H10",
       .Profile = P::Histogram,
       .ChooserPosition = 15,
       .ChooserText = "Ist 10 Ore",
       .LanguageKey = "gsIST_10HOURS",
       .OpenWidth = 1100,
       .OpenHeight = 600,
       .NewChart = {15, "Ist10Ore1"},
       .History = TicksOfADay,
       .Chooser = {.Replay = true, .RealtimeOnly = true}},
      {.Style = IST_10SWING,
       .FrameClass = "TfraGIst10Swing",
       .CaptionText = " SW10",
       .Profile = P::Histogram,
       .ChooserPosition = 19,
       .ChooserText = "Ist 10 Swing",
       .LanguageKey = "gsIST_10SWING",
       .OpenWidth = 1100,
       .OpenHeight = 600,
       .NewChart = {16, "Ist10Swing1"},
       .History = {T::BarreB, 5400, 5400, W::Generic, true},
       .Chooser = {.RealtimeOnly = true},
       .Engine = {.BarStudies = true, .BarSize = BarSizeSource::BarreB, .UsesBarSize = true}},
      {.Style = IST_10MONTHS,
       .FrameClass = "TfraGIst10Months",
       .CaptionText = " M10",
       .Profile = P::Histogram,
       .ChooserPosition = 18,
       .ChooserText = "Ist 10 Mesi",
       .LanguageKey = "gsIST_10MONTHS",
       .OpenWidth = 1100,
       .OpenHeight = 600,
       .NewChart = {17, "Ist10Mesi"},
       .History = HistogramOf(HistoryPeriodKind::Month, 10),
       .Chooser = {.Dates = true, .RealtimeOnly = true, .DefaultEndDate = true}},
      {.Style = CVBARS_DAILY,
       .FrameClass = "TfraGHLOCDaily",
       .CaptionText = " DAILY ",
       .Profile = P::Daily,
       .ChooserPosition = 7,
       .ChooserText = "Barre Daily",
       .LanguageKey = "gsCVBARS_DAILY",
       .VisibleCount = BarCount,
       .BarStyleItems = true,
       .NewChart = {6, "BarreDaily"},
       .ShowsBesideItem = true,
       .KeepsMovingAverages = true,
       .History = {T::BarreD, 20000, 20000, W::Generic, true},
       .Chooser = {.Replay = true},
       .Engine = {.BarStudies = true, .AccLookBack = 5, .OvershootingB = true}},
      {.Style = DAILY_PERCSINOTTICO,
       .FrameClass = "TfraGDailyPercSinottico",
       .Caption = C::Fixed,
       .CaptionText = "Daily % Sinottico",
       .Profile = P::Comparison,
       .ChooserPosition = 9,
       .ChooserText = "Daily % Sinottico",
       .LanguageKey = "gsDAILY_PERCSINOTTICO",
       .History = {T::BarreD, 5400, 5400},
       .Chooser = {.NoInstrument = true}},
      {.Style = LINEARE_SLIM,
       .FrameClass = "TfraGLineareSlim",
       .CaptionText = " LinS",
       .Profile = P::SlimLine,
       .ChooserPosition = 1,
       .ChooserText = "Lineare \"Slim\"",
       .LanguageKey = "gsLINEARE_SLIM",
       .VisibleCount = LineCount,
       .NewChart = {1, "LineareSlim"},
       .History = TicksOfADay,
       .Chooser = {.Replay = true},
       .Engine = {.BarSize = BarSizeSource::BarreA, .UsesBarSize = true}},
      {.Style = IST_2DAYS,
       .FrameClass = "TfraGIst2Days",
       .CaptionText = " G2",
       .Profile = P::Histogram,
       .ChooserPosition = 11,
       .ChooserText = "Ist 2 giorni",
       .LanguageKey = "gsIST_2DAYS",
       .OpenWidth = 700,
       .History = HistogramOf(HistoryPeriodKind::Day, 2),
       .Chooser = PeriodDates,
       .Engine = {.FiveProfiles = true, .ProfileDays = 2}},
      {.Style = DAILY_SPREAD,
       .FrameClass = "TfraGDailySpread",
       .Caption = C::Fixed,
       .CaptionText = "Daily Spread",
       .Profile = P::Comparison,
       .ChooserPosition = 10,
       .ChooserText = "Daily Spread",
       .LanguageKey = "gsDAILY_SPREAD",
       .VisibleCount = BarCount,
       .History = {T::BarreD, 5400, 5400},
       .Chooser = {.NoInstrument = true}},
      {.Style = CVBARS_WEEKLY,
       .FrameClass = "TfraGHLOCDaily",
       .CaptionText = " WEEKLY ",
       .Profile = P::Daily,
       .ChooserPosition = 8,
       .ChooserText = "Barre Weekly",
       .LanguageKey = "gsCVBARS_WEEKLY",
       .VisibleCount = BarCount,
       .BarStyleItems = true,
       .NewChart = {7, "BarreWeekly"},
       .ShowsBesideItem = true,
       .KeepsMovingAverages = true,
       .History = {T::BarreD, 5400, 5400, W::Generic, true},
       .Chooser = {.Replay = true},
       .Engine = {.BarStudies = true, .AccLookBack = 5, .OvershootingB = true}},
      {.Style = ACCCUM_8GG,
       .FrameClass = "TfraGAccCumulate8gg",
       .Caption = C::AccumulateName,
       .Profile = P::Cumulative,
       .ChooserPosition = 23,
       .ChooserText = "Acc Cumulate",
       .LanguageKey = "gsACCCUM_8GG",
       .OpenWidth = 1000,
       .OpenHeight = 600,
       .Chooser = {.Dates = true, .NoInstrument = true}},
      {.Style = ACCTBT,
       .FrameClass = "TfraGAccTbT",
       .Caption = C::Fixed,
       .CaptionText = "Accelerazione Tick By Tick",
       .Profile = P::Cumulative,
       .ChooserPosition = 24,
       .ChooserText = "Accelerazione Tick By Tick",
       .LanguageKey = "gsACCTBT",
       .Chooser = {.NoInstrument = true}},
      {.Style = ACCCUM_1PR,
       .FrameClass = "TfraGAccCumulate1Prod",
       .CaptionText = " Acc 1Prod",
       .Profile = P::Cumulative,
       .ChooserPosition = 25,
       .ChooserText = "Acc Cumulate - 1 prodotto",
       .LanguageKey = "gsACCCUM_1PR",
       .NewChart = {9, "AccCumulate1prodotto", true}},
      {.Style = CVBARS_A_ACCCUM,
       .FrameClass = "TfraGHLOC",
       .SideFrameClass = "TfraGAccCumulate8gg",
       .SideWidthShare = 0.2,
       .CaptionText = " A[{BarreA}] Acc Cumulate",
       .Profile = P::CombinedA,
       .ChooserPosition = 3,
       .ChooserText = "Barre A + Acc. Cumulate",
       .LanguageKey = "gsCVBARS_A_ACCCUM",
       .OpenWidth = 1100,
       .OpenHeight = 600,
       .VisibleCount = BarCount,
       .BarStyleItems = true,
       .NewChart = {8, "BarreAAccCumulate"},
       .History = {T::BarreA, 14, 14, W::Generic, true},
       .Chooser = {.Replay = true},
       .Engine = {.BarStudies = true, .AccLookBack = 10, .BarSize = BarSizeSource::BarreA, .UsesBarSize = true}},
      {.Style = ACCCUM_2,
       .FrameClass = "TfraGAccCumulate2",
       .Caption = C::AccumulateName,
       // The second product group: told apart from "Acc Cumulate" of the same kind.
       .CaptionText = " 2",
       .Profile = P::Cumulative,
       .ChooserPosition = 26,
       .ChooserText = "Acc Cumulate 2",
       .LanguageKey = "gsACCCUM_2",
       .OpenWidth = 1000,
       .OpenHeight = 600,
       .Chooser = {.Replay = true, .Dates = true, .NoInstrument = true}},
      {.Style = PERCENTILI,
       .FrameClass = "TfraGPercentili",
       .CaptionText = " Volume 1'",
       .LanguageKey = "gsPERCENTILI",
       .VisibleCount = BarCountNoEditor},
      {.Style = CINQUE_DIM_RADAR,
       .FrameClass = "TfraGRadar",
       .CaptionText = " Radar",
       .LanguageKey = "gsCINQUE_DIM_RADAR",
       .OpenWidth = 700},
      {.Style = HEATMAP,
       .FrameClass = "TfraGHeatMapGIF",
       .CaptionText = " Heat Map 5D 1 mese",
       .LanguageKey = "gsHEATMAP",
       .OpenWidth = 1200,
       .OpenHeight = 500,
       .OpensOnce = true},
      {.Style = HEATMAP_W,
       .FrameClass = "TfraGHeatMapGIF_W",
       .CaptionText = " Heat Map 5D 7 sessioni",
       .LanguageKey = "gsHEATMAP_W",
       .OpenWidth = 1200,
       .OpenHeight = 500,
       .OpensOnce = true},
      {.Style = HEATMAP_1M,
       .FrameClass = "TfraGHeatMapGIF_1M",
       .CaptionText = " Heat Map Volumi 1 minuto",
       .LanguageKey = "gsHEATMAP_1M",
       .OpenWidth = 1200,
       .OpenHeight = 500,
       .OpensOnce = true},
      {.Style = HEATMAP_INTRADAY,
       .FrameClass = "TfraGHeatMapGIF_Intraday",
       .CaptionText = " Heat Map 5D Intraday",
       .LanguageKey = "gsHEATMAP_INTRADAY",
       .OpenWidth = 1200,
       .OpenHeight = 500,
       .OpensOnce = true},
      {.Style = STATISTICHE_ACC30,
       .FrameClass = "TfraG30Statistiche",
       .CaptionText = " Statistiche Acc30",
       .LanguageKey = "gsSTATISTICHE_ACC30",
       .OpenWidth = 700,
       .OpenHeight = 500},
      // Bars from a server file: no stored history, the bar-style items keep their state and
      // the frame has no visible-count editor of its own.
      {.Style = BARRE_A_PIU_LIVELLI,
       .FrameClass = "TfraGHLOC",
       .CaptionText = " Barre A + Livelli",
       .Profile = P::Bars,
       .LanguageKey = "gsBARRE_A_PIU_LIVELLI",
       .VisibleCount = BarCountNoEditor,
       .OpensWithToolBar = true,
       .Engine = {.BarStudies = true, .AccLookBack = 10, .UsesBarSize = true}},
      {.Style = HEATMAP_5D_CLASSIC,
       .FrameClass = "TfraGHeatMapGIF_5DClassic",
       .CaptionText = " Grafico a Bolle 5D",
       .LanguageKey = "gsHEATMAP_5D_CLASSIC",
       .OpenWidth = 1200,
       .OpenHeight = 500,
       .OpensOnce = true},
      {.Style = VOLUME_PROFILE_10_SESSIONS,
       .FrameClass = "TfraGIst10",
       .CaptionText = " Volume Profile 10 Sessions",
       .Profile = P::HistogramInfo,
       .LanguageKey = "gsVOLUME_PROFILE_10_SESSIONS",
       .OpenWidth = 1100,
       .OpenHeight = 600},
      {.Style = BARRE_B_PIU_LIVELLI,
       .FrameClass = "TfraGHLOC",
       .CaptionText = " Barre B + Livelli",
       .Profile = P::Bars,
       .LanguageKey = "gsBARRE_B_PIU_LIVELLI",
       .VisibleCount = BarCountNoEditor,
       .OpensWithToolBar = true,
       .Engine = {.BarStudies = true, .AccLookBack = 10, .UsesBarSize = true}},
      {.Style = FILTRI_VOL_1_MINUTO,
       .FrameClass = "TfraGFiltri1Minuto",
       .Caption = C::Fixed,
       .CaptionText = "Filtri 1 Minuto",
       .LanguageKey = "gsFILTRI_VOL_1_MINUTO",
       .OpenHeight = 500},
      {.Style = ACC30PercentiliStorico,
       .FrameClass = "TfraGAcc30PercentiliStorici",
       .Caption = C::Fixed,
       .CaptionText = "Acc 30 Percentili Storico",
       .LanguageKey = "gsACC30PercentiliStorico",
       .OpenWidth = 1200,
       .OpenHeight = 500},
  }};
}();

constexpr bool StyleTableInOrder() {
  for (std::size_t i = 0; i < StyleTable.size(); ++i)
    if (StyleTable[i].Style != static_cast<GStyle>(i)) return false;
  return true;
}
// A row out of place would give every style another's frames and captions.
static_assert(StyleTableInOrder(), "StyleTable: row i must be the row of style i");
static_assert(StyleTable.size() == ACC30PercentiliStorico + 1, "StyleTable: one row per style");

constexpr bool PeriodsOnlyOnHistograms() {
  for (const TStyleRow& r : StyleTable)
    if (r.History.Periods.Kind != HistoryPeriodKind::None &&
        (r.History.Window != HistoryWindowKind::Histogram || r.History.Periods.Count < 1))
      return false;
  return true;
}
// The store cuts a histogram's rows to its periods from the histogram table only.
static_assert(PeriodsOnlyOnHistograms(), "StyleTable: periods belong to histograms of the ISTO table");
constexpr bool FridayOnlyForWholePeriods() {
  for (const TStyleRow& r : StyleTable)
    if ((r.FridayWhenOpenedByAChart || r.FridayWhenRestored) && r.History.Periods.Kind == HistoryPeriodKind::None)
      return false;
  return true;
}
// A weekend ends no period of its own: only styles that count whole periods move to Friday.
static_assert(FridayOnlyForWholePeriods(), "StyleTable: a Friday rule on a style without periods");

// The row of a style.
constexpr const TStyleRow& StyleRow(GStyle style) { return StyleTable[style]; }
// The row of a style value read from outside; null for a value that is no style.
constexpr const TStyleRow* FindStyleRow(int style) {
  return style >= 0 && style < GStyleCount ? &StyleTable[static_cast<std::size_t>(style)] : nullptr;
}
// The line charts (the tick line and its slim form); false for a value that is no style.
constexpr bool IsLineStyle(int style) {
  const TStyleRow* row = FindStyleRow(style);
  return row && row->IsLine();
}
// The daily comparisons of several instruments.
constexpr bool IsComparisonStyle(int style) {
  const TStyleRow* row = FindStyleRow(style);
  return row && row->IsComparison();
}
// The bars of a product of the analysis server with their levels ("Barre A + Livelli").
constexpr bool IsServerBarsStyle(int style) { return style == BARRE_A_PIU_LIVELLI || style == BARRE_B_PIU_LIVELLI; }

}  // namespace qv
