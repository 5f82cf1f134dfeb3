#include "ChartStyles.h"

#include <algorithm>
#include <array>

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
#include "app/ServerLists.h"

namespace qv {

namespace {

struct TStyleFrames {
  GStyle Style;
  FrameFactory Frame;
  FrameFactory SideFrame;
};

// The frames of each style, in style order. Frame classes not built yet have no factory.
constexpr std::array<TStyleFrames, GStyleCount> StyleFrames = {{
    {LINEARE, FrameFactoryOf<TfraGLineare>, nullptr},
    {CVBARS_A, FrameFactoryOf<TfraGHLOC>, nullptr},
    {CVBARS_B, FrameFactoryOf<TfraGHLOC>, nullptr},
    {CVBARS_TT, FrameFactoryOf<TfraGHLOC>, nullptr},
    {BIDASK_H, FrameFactoryOf<TfraGBidAsk>, nullptr},
    {BIDASK_R, FrameFactoryOf<TfraGBidAsk>, nullptr},
    {IST_5, FrameFactoryOf<TfraGIst5>, nullptr},
    {IST_5WEEKLY, FrameFactoryOf<TfraGIst5Week>, nullptr},
    {IST_10, FrameFactoryOf<TfraGIst10>, nullptr},
    {VOL_TEND, FrameFactoryOf<TfraGQorv>, nullptr},
    {SIN_QORVEND, FrameFactoryOf<TfraGQorvSin>, nullptr},
    {IST_10WEEKS, FrameFactoryOf<TfraGIst10Week>, nullptr},
    {IST_OVERSHOOTING, FrameFactoryOf<TfraGIstOverShooting>, nullptr},
    {IST_5IRREGULAR, FrameFactoryOf<TfraGIst5_Irregular>, nullptr},
    {CVBARS_B_FULL, FrameFactoryOf<TfraGHLOC>, FrameFactoryOf<TfraGIst5_Irregular>},
    {IST_10HOURS, FrameFactoryOf<TfraGIst10Hours>, nullptr},
    {IST_10SWING, FrameFactoryOf<TfraGIst10Swing>, nullptr},
    {IST_10MONTHS, FrameFactoryOf<TfraGIst10Months>, nullptr},
    {CVBARS_DAILY, FrameFactoryOf<TfraGHLOCDaily>, nullptr},
    {DAILY_PERCSINOTTICO, FrameFactoryOf<TfraGDailyPercSinottico>, nullptr},
    {LINEARE_SLIM, FrameFactoryOf<TfraGLineareSlim>, nullptr},
    {IST_2DAYS, FrameFactoryOf<TfraGIst2Days>, nullptr},
    {DAILY_SPREAD, FrameFactoryOf<TfraGDailySpread>, nullptr},
    {CVBARS_WEEKLY, FrameFactoryOf<TfraGHLOCDaily>, nullptr},
    {ACCCUM_8GG, FrameFactoryOf<TfraGAccCumulate8gg>, nullptr},
    {ACCTBT, FrameFactoryOf<TfraGAccTbT>, nullptr},
    {ACCCUM_1PR, FrameFactoryOf<TfraGAccCumulate1Prod>, nullptr},
    {CVBARS_A_ACCCUM, FrameFactoryOf<TfraGHLOC>, FrameFactoryOf<TfraGAccCumulate8gg>},
    {ACCCUM_2, FrameFactoryOf<TfraGAccCumulate2>, nullptr},
    {PERCENTILI, FrameFactoryOf<TfraGPercentili>, nullptr},
    {CINQUE_DIM_RADAR, FrameFactoryOf<TfraGRadar>, nullptr},
    {HEATMAP, FrameFactoryOf<TfraGHeatMapGIF>, nullptr},
    {HEATMAP_W, FrameFactoryOf<TfraGHeatMapGIF_W>, nullptr},
    {HEATMAP_1M, FrameFactoryOf<TfraGHeatMapGIF_1M>, nullptr},
    {HEATMAP_INTRADAY, FrameFactoryOf<TfraGHeatMapGIF_Intraday>, nullptr},
    {STATISTICHE_ACC30, FrameFactoryOf<TfraG30Statistiche>, nullptr},
    {BARRE_A_PIU_LIVELLI, FrameFactoryOf<TfraGHLOC>, nullptr},
    {HEATMAP_5D_CLASSIC, FrameFactoryOf<TfraGHeatMapGIF_5DClassic>, nullptr},
    {VOLUME_PROFILE_10_SESSIONS, FrameFactoryOf<TfraGIst10>, nullptr},
    {BARRE_B_PIU_LIVELLI, FrameFactoryOf<TfraGHLOC>, nullptr},
    {FILTRI_VOL_1_MINUTO, FrameFactoryOf<TfraGFiltri1Minuto>, nullptr},
    {ACC30PercentiliStorico, FrameFactoryOf<TfraGAcc30PercentiliStorici>, nullptr},
}};

constexpr bool FramesInStyleOrder() {
  for (std::size_t i = 0; i < StyleFrames.size(); ++i)
    if (StyleFrames[i].Style != static_cast<GStyle>(i)) return false;
  return true;
}
static_assert(FramesInStyleOrder(), "StyleFrames: row i must be the frames of style i");

// The style table joined with the frames; tests may replace a style's frames.
constinit std::array<TChartStyleRow, GStyleCount> Rows = [] {
  std::array<TChartStyleRow, GStyleCount> rows{};
  for (std::size_t i = 0; i < rows.size(); ++i)
    rows[i] = TChartStyleRow{StyleTable[i], StyleFrames[i].Frame, StyleFrames[i].SideFrame};
  return rows;
}();

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// The rows with a place in a list (-1: none), in the order of their places.
template <class Position>
std::vector<const TChartStyleRow*> OfferedBy(Position position) {
  std::vector<const TChartStyleRow*> out;
  for (const TChartStyleRow& r : Rows)
    if (position(r) >= 0) out.push_back(&r);
  std::sort(out.begin(), out.end(),
            [&](const TChartStyleRow* a, const TChartStyleRow* b) { return position(*a) < position(*b); });
  return out;
}

}  // namespace

std::span<const TChartStyleRow> ChartStyleRows() { return Rows; }

const TChartStyleRow* FindChartStyle(int style) {
  return FindStyleRow(style) ? &Rows[static_cast<std::size_t>(style)] : nullptr;
}

std::vector<const TChartStyleRow*> ChooserStyles() {
  return OfferedBy([](const TChartStyleRow& r) { return r.ChooserPosition; });
}

std::vector<const TChartStyleRow*> NewChartStyles() {
  return OfferedBy([](const TChartStyleRow& r) { return r.NewChart.Position; });
}

std::string ChartCaption(const TSelectedGraph& request) {
  const TChartStyleRow* row = FindChartStyle(request.Style);
  if (!row) return {};
  switch (row->Caption) {
    case CaptionForm::Fixed:
      return row->CaptionText;
    case CaptionForm::AccumulateName: {
      const std::int32_t id = request.Info.AccCumulatID;
      if (id < 0 || static_cast<std::size_t>(id) >= AccumulateList.size()) return {};
      return AccumulateList[static_cast<std::size_t>(id)].Title + row->CaptionText;
    }
    case CaptionForm::Symbol:
      break;
  }
  std::string text = row->CaptionText;
  ReplaceAll(text, "{BarreA}", std::to_string(request.Symbol.BarreA));
  ReplaceAll(text, "{BarreB}", std::to_string(request.Symbol.BarreB));
  ReplaceAll(text, "{BarreTT}", std::to_string(request.Symbol.BarreTT));
  return request.Symbol.CodDB + text;
}

std::pair<FrameFactory, FrameFactory> OverrideFrameFactories(GStyle style, FrameFactory frame,
                                                             FrameFactory sideFrame) {
  TChartStyleRow& row = Rows.at(static_cast<std::size_t>(style));
  return {std::exchange(row.Frame, frame), std::exchange(row.SideFrame, sideFrame)};
}

}  // namespace qv
