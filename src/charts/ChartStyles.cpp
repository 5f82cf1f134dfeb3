/*
 * Joins the style table with the frame classes the chart window creates for each style. At compile
 * time it checks that row i of StyleFrames is style i and that each factory makes the class its
 * StyleTable row names. The joined Rows are built at constant initialisation and read through
 * ChartStyleRows and FindChartStyle. ChooserStyles and NewChartStyles pick and order the rows that
 * have a place in a list. ChartCaption builds a window caption from a row's caption form, and
 * OverrideFrameFactories writes into Rows, so every later reader sees the replaced factories.
 */
#include "ChartStyles.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "TfraGLineare.h"
#include "TfraGHLOC.h"
#include "TfraGHLOCDaily.h"
#include "TfraGBidAsk.h"
#include "TfraGDailyPercSinottico.h"
#include "TfraGDailySpread.h"
#include "TfraGQorv.h"
#include "TfraGQorvSin.h"
#include "TfraGLineareSlim.h"
#include "TfraGIst2Days.h"
#include "TfraGIst5.h"
#include "TfraGIst5Week.h"
#include "TfraGIst10.h"
#include "TfraGIst5_Irregular.h"
#include "TfraGIstOverShooting.h"
#include "TfraGIst10Swing.h"
#include "TfraGAccCumulate8gg.h"
#include "TfraGAccCumulate1Prod.h"
#include "TfraGAccCumulate2.h"
#include "TfraG30Statistiche.h"
#include "TfraGAccTbT.h"
#include "TfraGFiltri1Minuto.h"
#include "TfraGHeatMapGIF.h"
#include "TfraGRadar.h"
#include "TfraGPercentili.h"

namespace qv {

namespace {

// A frame class's factory with the class's name, spelled once.
struct TFrameOf {
  // Both stay null in the SideFrame of a style without a side frame, which SameName counts as
  // matching a null SideFrameClass.
  FrameFactory Factory = nullptr;
  const char* Class = nullptr;
};
// #T turns the class name into the string the second static_assert compares with the table, so a
// row's factory and its name cannot drift apart.
#define QV_FRAME(T) TFrameOf{FrameFactoryOf<T>, #T}

struct TStyleFrames {
  GStyle Style;
  TFrameOf Frame;
  // Left empty by every row that lists one frame.
  TFrameOf SideFrame{};
};

// The frames of each style, in style order.
constexpr std::array<TStyleFrames, GStyleCount> StyleFrames = {{
    {LINEARE, QV_FRAME(TfraGLineare)},
    {CVBARS_A, QV_FRAME(TfraGHLOC)},
    {CVBARS_B, QV_FRAME(TfraGHLOC)},
    {CVBARS_TT, QV_FRAME(TfraGHLOC)},
    {BIDASK_H, QV_FRAME(TfraGBidAsk)},
    {BIDASK_R, QV_FRAME(TfraGBidAsk)},
    {IST_5, QV_FRAME(TfraGIst5)},
    {IST_5WEEKLY, QV_FRAME(TfraGIst5Week)},
    {IST_10, QV_FRAME(TfraGIst10)},
    {VOL_TEND, QV_FRAME(TfraGQorv)},
    {SIN_QORVEND, QV_FRAME(TfraGQorvSin)},
    {IST_10WEEKS, QV_FRAME(TfraGIst10Week)},
    {IST_OVERSHOOTING, QV_FRAME(TfraGIstOverShooting)},
    {IST_5IRREGULAR, QV_FRAME(TfraGIst5_Irregular)},
    {CVBARS_B_FULL, QV_FRAME(TfraGHLOC), QV_FRAME(TfraGIst5_Irregular)},
    {IST_10HOURS, QV_FRAME(TfraGIst10Hours)},
    {IST_10SWING, QV_FRAME(TfraGIst10Swing)},
    {IST_10MONTHS, QV_FRAME(TfraGIst10Months)},
    {CVBARS_DAILY, QV_FRAME(TfraGHLOCDaily)},
    {DAILY_PERCSINOTTICO, QV_FRAME(TfraGDailyPercSinottico)},
    {LINEARE_SLIM, QV_FRAME(TfraGLineareSlim)},
    {IST_2DAYS, QV_FRAME(TfraGIst2Days)},
    {DAILY_SPREAD, QV_FRAME(TfraGDailySpread)},
    {CVBARS_WEEKLY, QV_FRAME(TfraGHLOCDaily)},
    {ACCCUM_8GG, QV_FRAME(TfraGAccCumulate8gg)},
    {ACCTBT, QV_FRAME(TfraGAccTbT)},
    {ACCCUM_1PR, QV_FRAME(TfraGAccCumulate1Prod)},
    {CVBARS_A_ACCCUM, QV_FRAME(TfraGHLOC), QV_FRAME(TfraGAccCumulate8gg)},
    {ACCCUM_2, QV_FRAME(TfraGAccCumulate2)},
    {PERCENTILI, QV_FRAME(TfraGPercentili)},
    {CINQUE_DIM_RADAR, QV_FRAME(TfraGRadar)},
    {HEATMAP, QV_FRAME(TfraGHeatMapGIF)},
    {HEATMAP_W, QV_FRAME(TfraGHeatMapGIF_W)},
    {HEATMAP_1M, QV_FRAME(TfraGHeatMapGIF_1M)},
    {HEATMAP_INTRADAY, QV_FRAME(TfraGHeatMapGIF_Intraday)},
    {STATISTICHE_ACC30, QV_FRAME(TfraG30Statistiche)},
    {BARRE_A_PIU_LIVELLI, QV_FRAME(TfraGHLOC)},
    {HEATMAP_5D_CLASSIC, QV_FRAME(TfraGHeatMapGIF_5DClassic)},
    {VOLUME_PROFILE_10_SESSIONS, QV_FRAME(TfraGIst10)},
    {BARRE_B_PIU_LIVELLI, QV_FRAME(TfraGHLOC)},
    {FILTRI_VOL_1_MINUTO, QV_FRAME(TfraGFiltri1Minuto)},
    {ACC30PercentiliStorico, QV_FRAME(TfraGAcc30PercentiliStorici)},
}};

// Lets the table be indexed by style value: it fails on the first row whose Style differs from its
// index, as when a row inserted out of place shifts every later one.
constexpr bool FramesInStyleOrder() {
  for (std::size_t i = 0; i < StyleFrames.size(); ++i)
    if (StyleFrames[i].Style != static_cast<GStyle>(i)) return false;
  return true;
}
static_assert(FramesInStyleOrder(), "StyleFrames: row i must be the frames of style i");
#undef QV_FRAME

// Two nulls match and a null never matches a name; otherwise the texts are compared, not the
// pointers.
constexpr bool SameName(const char* a, const char* b) {
  return a == nullptr || b == nullptr ? a == b : std::string_view(a) == std::string_view(b);
}
constexpr bool FramesAreTheTablesClasses() {
  for (std::size_t i = 0; i < StyleFrames.size(); ++i)
    if (!SameName(StyleFrames[i].Frame.Class, StyleTable[i].FrameClass) ||
        !SameName(StyleFrames[i].SideFrame.Class, StyleTable[i].SideFrameClass))
      return false;
  return true;
}
// The chart window names the class it makes from the table; the factory must make that class.
static_assert(FramesAreTheTablesClasses(), "StyleFrames: a factory makes another class than its row names");

// The style table joined with the frames; tests may replace a style's frames.
constinit std::array<TChartStyleRow, GStyleCount> Rows = [] {
  // constinit makes this lambda run at compile time, so Rows is filled before any function below
  // can be called, whatever the order of static initialisation.
  std::array<TChartStyleRow, GStyleCount> rows{};
  for (std::size_t i = 0; i < rows.size(); ++i)
    rows[i] = TChartStyleRow{StyleTable[i], StyleFrames[i].Frame.Factory, StyleFrames[i].SideFrame.Factory};
  return rows;
}();

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  // The next search starts past the inserted text, so a replacement that contains the pattern is
  // not expanded again; "{BarreA}/{BarreA}" with "5" gives "5/5" in two turns.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// The rows with a place in a list (-1: none), in the order of their places.
template <class Position>
std::vector<const TChartStyleRow*> OfferedBy(Position position) {
  std::vector<const TChartStyleRow*> out;
  for (const TChartStyleRow& r : Rows)
    if (position(r) >= 0) out.push_back(&r);
  // Rows with positions 2, 0 and 5 come out as 0, 2, 5; rows at -1 were left out above.
  std::sort(out.begin(), out.end(),
            [&](const TChartStyleRow* a, const TChartStyleRow* b) { return position(*a) < position(*b); });
  return out;
}

}  // namespace

std::span<const TChartStyleRow> ChartStyleRows() { return Rows; }

const TChartStyleRow* FindChartStyle(int style) {
  // Rows is indexed only after FindStyleRow accepts the value, so a value outside the table yields
  // null.
  return FindStyleRow(style) ? &Rows[static_cast<std::size_t>(style)] : nullptr;
}

std::vector<const TChartStyleRow*> ChooserStyles() {
  return OfferedBy([](const TChartStyleRow& r) { return r.ChooserPosition; });
}

std::vector<const TChartStyleRow*> NewChartStyles() {
  return OfferedBy([](const TChartStyleRow& r) { return r.NewChart.Position; });
}

std::string ChartCaption(const TSelectedGraph& request, const TFrameContext& context) {
  const TChartStyleRow* row = FindChartStyle(request.Style);
  if (!row) return {};
  // Fixed returns the text as is, AccumulateName prefixes the title of the request's
  // configuration, and Symbol leaves the switch for the placeholder substitution below.
  switch (row->Caption) {
    case CaptionForm::Fixed:
      return row->CaptionText;
    case CaptionForm::AccumulateName: {
      const std::int32_t id = request.Info.AccCumulatID;
      const std::vector<TAccumulateDynamic>& configurations = *context.ServerLists.Accumulate;
      // With a list of 3 configurations, an id of 3 or -1 gives an empty caption.
      if (id < 0 || static_cast<std::size_t>(id) >= configurations.size()) return {};
      return configurations[static_cast<std::size_t>(id)].Title + row->CaptionText;
    }
    case CaptionForm::Symbol:
      break;
  }
  std::string text = row->CaptionText;
  // A caption text " {BarreA}/{BarreB}" with BarreA 5 and BarreB 15 becomes " 5/15".
  ReplaceAll(text, "{BarreA}", std::to_string(request.Symbol.BarreA));
  ReplaceAll(text, "{BarreB}", std::to_string(request.Symbol.BarreB));
  ReplaceAll(text, "{BarreTT}", std::to_string(request.Symbol.BarreTT));
  // A server product the window was opened on ("FDAXZ6" for "FDAX") names it for good,
  // whatever the server's lists hold later.
  const std::optional<std::string>& product = request.Info.ServerProduct;
  // An absent or empty server product falls back to the symbol's CodDB.
  return (product && !product->empty() ? *product : request.Symbol.CodDB) + text;
}

std::pair<FrameFactory, FrameFactory> OverrideFrameFactories(GStyle style, FrameFactory frame,
                                                             FrameFactory sideFrame) {
  // at() throws std::out_of_range for a style past the table; the returned pair lets a test
  // restore the old factories by calling again with them.
  TChartStyleRow& row = Rows.at(static_cast<std::size_t>(style));
  return {std::exchange(row.Frame, frame), std::exchange(row.SideFrame, sideFrame)};
}

}  // namespace qv
