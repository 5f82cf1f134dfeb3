/*
 * Fills a chart request's window settings with fixed starting values. Only the cursor flag and the
 * visible tick count vary: a line style gets the cursor and 1000 ticks, any other style gets no
 * cursor and 200.
 */
#include "dispatch/ChartDefaults.h"

#include "ChartStyleTable.h"

namespace qv {

void SetDefaultChartSettings(TSelectedGraph& request) {
  const bool lineChart = IsLineStyle(request.Style);
  TInfoForm& info = request.Info;
  info.ColoreSfondo = 0;
  info.UsaCursore = lineChart;
  info.NBTicks = lineChart ? 1000 : 200;
  info.BarStyle = 1;
  info.VSIState = 6;
  info.BollState = 58;
  info.ResSupState = 1;
  info.IstState = -1;
  info.HLOCOS = 29;
  info.HLOCRS = 0;
  info.HLOCBB = 3;
  info.HLOCVSI = 3;
  info.HLOCACC = 2;
  info.Acc1 = -1;
  info.Acc2 = -1;
  info.DailyT1 = true;
}

}  // namespace qv
