#pragma once
// The chart styles: the style byte of a chart request, the "Type" key of a saved window
// and the chart type of the engine.

#include <cstdint>

namespace qv {

enum GStyle : std::uint8_t {
  LINEARE = 0,
  CVBARS_A,
  CVBARS_B,
  CVBARS_TT,
  BIDASK_H,
  BIDASK_R,
  IST_5,
  IST_5WEEKLY,
  IST_10,
  VOL_TEND,
  SIN_QORVEND,
  IST_10WEEKS,
  IST_OVERSHOOTING,
  IST_5IRREGULAR,
  CVBARS_B_FULL,
  IST_10HOURS,
  IST_10SWING,
  IST_10MONTHS,
  CVBARS_DAILY,
  DAILY_PERCSINOTTICO,
  LINEARE_SLIM,
  IST_2DAYS,
  DAILY_SPREAD,
  CVBARS_WEEKLY,
  ACCCUM_8GG,
  ACCTBT,
  ACCCUM_1PR,
  CVBARS_A_ACCCUM,
  ACCCUM_2,
  PERCENTILI,
  CINQUE_DIM_RADAR,
  HEATMAP,
  HEATMAP_W,
  HEATMAP_1M,
  HEATMAP_INTRADAY,
  STATISTICHE_ACC30,
  BARRE_A_PIU_LIVELLI,
  HEATMAP_5D_CLASSIC,
  VOLUME_PROFILE_10_SESSIONS,
  BARRE_B_PIU_LIVELLI,
  FILTRI_VOL_1_MINUTO,
  ACC30PercentiliStorico
};

inline constexpr int GStyleCount = 42;

}  // namespace qv
