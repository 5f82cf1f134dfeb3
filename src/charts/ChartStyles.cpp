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

using P = ControlProfile;
using C = CaptionForm;

// One row per style, in style order. Frame classes not built yet have no factory.
std::array<TChartStyleRow, GStyleCount> Rows = {{
    // style, frame 0 class, frame 1 class, frame 0, frame 1, caption form, caption text, profile,
    // chooser position, chooser text, language key, width and height of a new window
    {LINEARE, "TfraGLineare", nullptr, FrameFactoryOf<TfraGLineare>, nullptr, C::Symbol, " Lin", P::Line, 0, "Lineare", "gsLINEARE", 900, 560},
    {CVBARS_A, "TfraGHLOC", nullptr, FrameFactoryOf<TfraGHLOC>, nullptr, C::Symbol, " A[{BarreA}]", P::Bars, 2, "Barre A", "gsCVBARS_A", 900, 560},
    {CVBARS_B, "TfraGHLOC", nullptr, FrameFactoryOf<TfraGHLOC>, nullptr, C::Symbol, " B[{BarreB}]", P::Bars, 4, "Barre B", "gsCVBARS_B", 900, 560},
    {CVBARS_TT, "TfraGHLOC", nullptr, FrameFactoryOf<TfraGHLOC>, nullptr, C::Symbol, " TT[{BarreTT}]", P::Bars, 6, "Barre TT",
     "gsCVBARS_TT", 900, 560},
    {BIDASK_H, "TfraGBidAsk", nullptr, FrameFactoryOf<TfraGBidAsk>, nullptr, C::Symbol, " BAH", P::BidAsk, -1, nullptr, "gsBIDASK_H", 900, 560},
    {BIDASK_R, "TfraGBidAsk", nullptr, FrameFactoryOf<TfraGBidAsk>, nullptr, C::Symbol, " BAH", P::BidAsk, -1, nullptr, "gsBIDASK_R", 900, 560},
    {IST_5, "TfraGIst5", nullptr, FrameFactoryOf<TfraGIst5>, nullptr, C::Symbol, " G5", P::HistogramNavigator, 12, "Ist 5 giorni",
     "gsIST_5", 900, 560},
    {IST_5WEEKLY, "TfraGIst5Week", nullptr, FrameFactoryOf<TfraGIst5Week>, nullptr, C::Symbol, " W5", P::Histogram, 13, "Ist 5 settimane",
     "gsIST_5WEEKLY", 900, 560},
    {IST_10, "TfraGIst10", nullptr, FrameFactoryOf<TfraGIst10>, nullptr, C::Symbol, " G10", P::Histogram, 16, "Ist 10 giorni",
     "gsIST_10", 1100, 600},
    {VOL_TEND, "TfraGQorv", nullptr, FrameFactoryOf<TfraGQorv>, nullptr, C::Symbol, " Qor-v", P::Trend, 21, "Volume Tendenziale",
     "gsVOL_TEND", 700, 100},
    {SIN_QORVEND, "TfraGQorvSin", nullptr, FrameFactoryOf<TfraGQorvSin>, nullptr, C::Fixed, "Sinottico Qor-v", P::Trend, 22,
     "Sinottico Vol. Tend.", "gsSIN_QORVEND", 700, 300},
    {IST_10WEEKS, "TfraGIst10Week", nullptr, FrameFactoryOf<TfraGIst10Week>, nullptr, C::Symbol, " W10", P::Histogram, 17,
     "Ist 10 settimane", "gsIST_10WEEKS", 1100, 600},
    {IST_OVERSHOOTING, "TfraGIstOverShooting", nullptr, FrameFactoryOf<TfraGIstOverShooting>, nullptr, C::Fixed, "Ist Ovsh", P::Overshoot, 20,
     "Ist Overshooting", "gsIST_OVERSHOOTING", 900, 560},
    {IST_5IRREGULAR, "TfraGIst5_Irregular", nullptr, FrameFactoryOf<TfraGIst5_Irregular>, nullptr, C::Symbol, " G5C", P::Histogram, 14,
     "Ist 5 periodi custom", "gsIST_5IRREGULAR", 900, 560},
    {CVBARS_B_FULL, "TfraGHLOC", "TfraGIst5_Irregular", FrameFactoryOf<TfraGHLOC>, FrameFactoryOf<TfraGIst5_Irregular>, C::Symbol, " G5C", P::CombinedB, 5,
     "Barre B Full", "gsCVBARS_B_FULL", 1100, 600},
    {IST_10HOURS, "TfraGIst10Hours", nullptr, FrameFactoryOf<TfraGIst10Hours>, nullptr, C::Symbol, " H10", P::Histogram, 15, "Ist 10 Ore",
     "gsIST_10HOURS", 1100, 600},
    {IST_10SWING, "TfraGIst10Swing", nullptr, FrameFactoryOf<TfraGIst10Swing>, nullptr, C::Symbol, " SW10", P::Histogram, 19, "Ist 10 Swing",
     "gsIST_10SWING", 1100, 600},
    {IST_10MONTHS, "TfraGIst10Months", nullptr, FrameFactoryOf<TfraGIst10Months>, nullptr, C::Symbol, " M10", P::Histogram, 18, "Ist 10 Mesi",
     "gsIST_10MONTHS", 1100, 600},
    {CVBARS_DAILY, "TfraGHLOCDaily", nullptr, FrameFactoryOf<TfraGHLOCDaily>, nullptr, C::Symbol, " DAILY ", P::Daily, 7, "Barre Daily",
     "gsCVBARS_DAILY", 900, 560},
    {DAILY_PERCSINOTTICO, "TfraGDailyPercSinottico", nullptr, FrameFactoryOf<TfraGDailyPercSinottico>, nullptr, C::Fixed, "Daily % Sinottico",
     P::Comparison, 9, "Daily % Sinottico", "gsDAILY_PERCSINOTTICO", 900, 560},
    {LINEARE_SLIM, "TfraGLineareSlim", nullptr, FrameFactoryOf<TfraGLineareSlim>, nullptr, C::Symbol, " LinS", P::SlimLine, 1,
     "Lineare \"Slim\"", "gsLINEARE_SLIM", 900, 560},
    {IST_2DAYS, "TfraGIst2Days", nullptr, FrameFactoryOf<TfraGIst2Days>, nullptr, C::Symbol, " G2", P::Histogram, 11, "Ist 2 giorni",
     "gsIST_2DAYS", 700, 560},
    {DAILY_SPREAD, "TfraGDailySpread", nullptr, FrameFactoryOf<TfraGDailySpread>, nullptr, C::Fixed, "Daily Spread", P::Comparison, 10,
     "Daily Spread", "gsDAILY_SPREAD", 900, 560},
    {CVBARS_WEEKLY, "TfraGHLOCDaily", nullptr, FrameFactoryOf<TfraGHLOCDaily>, nullptr, C::Symbol, " WEEKLY ", P::Daily, 8, "Barre Weekly",
     "gsCVBARS_WEEKLY", 900, 560},
    {ACCCUM_8GG, "TfraGAccCumulate8gg", nullptr, FrameFactoryOf<TfraGAccCumulate8gg>, nullptr, C::AccumulateName, "", P::Cumulative, 23,
     "Acc Cumulate", "gsACCCUM_8GG", 1000, 600},
    {ACCTBT, "TfraGAccTbT", nullptr, FrameFactoryOf<TfraGAccTbT>, nullptr, C::Fixed, "Accelerazione Tick By Tick", P::Cumulative, 24,
     "Accelerazione Tick By Tick", "gsACCTBT", 900, 560},
    {ACCCUM_1PR, "TfraGAccCumulate1Prod", nullptr, FrameFactoryOf<TfraGAccCumulate1Prod>, nullptr, C::Symbol, " Acc 1Prod", P::Cumulative, 25,
     "Acc Cumulate - 1 prodotto", "gsACCCUM_1PR", 900, 560},
    {CVBARS_A_ACCCUM, "TfraGHLOC", "TfraGAccCumulate8gg", FrameFactoryOf<TfraGHLOC>, FrameFactoryOf<TfraGAccCumulate8gg>, C::Symbol, " A[{BarreA}] Acc Cumulate",
     P::CombinedA, 3, "Barre A + Acc. Cumulate", "gsCVBARS_A_ACCCUM", 1100, 600},
    {ACCCUM_2, "TfraGAccCumulate2", nullptr, FrameFactoryOf<TfraGAccCumulate2>, nullptr, C::AccumulateName, "", P::Cumulative, 26,
     "Acc Cumulate 2", "gsACCCUM_2", 1000, 600},
    {PERCENTILI, "TfraGPercentili", nullptr, FrameFactoryOf<TfraGPercentili>, nullptr, C::Symbol, " Volume 1'", P::Server, -1, nullptr,
     "gsPERCENTILI", 900, 560},
    {CINQUE_DIM_RADAR, "TfraGRadar", nullptr, FrameFactoryOf<TfraGRadar>, nullptr, C::Symbol, " Radar", P::Server, -1, nullptr,
     "gsCINQUE_DIM_RADAR", 700, 560},
    {HEATMAP, "TfraGHeatMapGIF", nullptr, FrameFactoryOf<TfraGHeatMapGIF>, nullptr, C::Symbol, " Heat Map 5D 1 mese", P::Server, -1, nullptr,
     "gsHEATMAP", 1200, 500},
    {HEATMAP_W, "TfraGHeatMapGIF_W", nullptr, FrameFactoryOf<TfraGHeatMapGIF_W>, nullptr, C::Symbol, " Heat Map 5D 7 sessioni", P::Server, -1,
     nullptr, "gsHEATMAP_W", 1200, 500},
    {HEATMAP_1M, "TfraGHeatMapGIF_1M", nullptr, FrameFactoryOf<TfraGHeatMapGIF_1M>, nullptr, C::Symbol, " Heat Map Volumi 1 minuto", P::Server,
     -1, nullptr, "gsHEATMAP_1M", 1200, 500},
    {HEATMAP_INTRADAY, "TfraGHeatMapGIF_Intraday", nullptr, FrameFactoryOf<TfraGHeatMapGIF_Intraday>, nullptr, C::Symbol, " Heat Map 5D Intraday",
     P::Server, -1, nullptr, "gsHEATMAP_INTRADAY", 1200, 500},
    {STATISTICHE_ACC30, "TfraG30Statistiche", nullptr, FrameFactoryOf<TfraG30Statistiche>, nullptr, C::Symbol, " Statistiche Acc30", P::Server,
     -1, nullptr, "gsSTATISTICHE_ACC30", 700, 500},
    {BARRE_A_PIU_LIVELLI, "TfraGHLOC", nullptr, FrameFactoryOf<TfraGHLOC>, nullptr, C::Symbol, " Barre A + Livelli", P::Bars, -1,
     nullptr, "gsBARRE_A_PIU_LIVELLI", 900, 560},
    {HEATMAP_5D_CLASSIC, "TfraGHeatMapGIF_5DClassic", nullptr, FrameFactoryOf<TfraGHeatMapGIF_5DClassic>, nullptr, C::Symbol, " Grafico a Bolle 5D",
     P::Server, -1, nullptr, "gsHEATMAP_5D_CLASSIC", 1200, 500},
    {VOLUME_PROFILE_10_SESSIONS, "TfraGIst10", nullptr, FrameFactoryOf<TfraGIst10>, nullptr, C::Symbol, " Volume Profile 10 Sessions",
     P::HistogramInfo, -1, nullptr, "gsVOLUME_PROFILE_10_SESSIONS", 1100, 600},
    {BARRE_B_PIU_LIVELLI, "TfraGHLOC", nullptr, FrameFactoryOf<TfraGHLOC>, nullptr, C::Symbol, " Barre B + Livelli", P::Bars, -1,
     nullptr, "gsBARRE_B_PIU_LIVELLI", 900, 560},
    {FILTRI_VOL_1_MINUTO, "TfraGFiltri1Minuto", nullptr, FrameFactoryOf<TfraGFiltri1Minuto>, nullptr, C::Fixed, "Filtri 1 Minuto", P::Server, -1,
     nullptr, "gsFILTRI_VOL_1_MINUTO", 900, 500},
    {ACC30PercentiliStorico, "TfraGAcc30PercentiliStorici", nullptr, FrameFactoryOf<TfraGAcc30PercentiliStorici>, nullptr, C::Fixed,
     "Acc 30 Percentili Storico", P::Server, -1, nullptr, "gsACC30PercentiliStorico", 1200, 500},
}};

bool RowsInStyleOrder() {
  for (std::size_t i = 0; i < Rows.size(); ++i)
    if (Rows[i].Style != static_cast<GStyle>(i)) return false;
  return true;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

}  // namespace

std::span<const TChartStyleRow> ChartStyleRows() { return Rows; }

const TChartStyleRow* FindChartStyle(int style) {
  static const bool ordered = RowsInStyleOrder();
  if (!ordered || style < 0 || style >= GStyleCount) return nullptr;
  return &Rows[static_cast<std::size_t>(style)];
}

std::vector<const TChartStyleRow*> ChooserStyles() {
  std::vector<const TChartStyleRow*> out;
  for (const TChartStyleRow& r : Rows)
    if (r.ChooserPosition >= 0) out.push_back(&r);
  std::sort(out.begin(), out.end(),
            [](const TChartStyleRow* a, const TChartStyleRow* b) { return a->ChooserPosition < b->ChooserPosition; });
  return out;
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
      return AccumulateList[static_cast<std::size_t>(id)].Title;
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
