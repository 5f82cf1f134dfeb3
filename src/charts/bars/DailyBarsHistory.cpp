// The daily chart's history load (stored day bars, then today's stored trades) and its
// live and replayed trades.

#include <QLabel>

#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TfraGHLOCDaily.h"
#include "app/Globals.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace qv {

// Starts a history load. The chart is cleared and the weekly flag is taken from the style. When
// ReqToIB is zero, EndDate moves one day on. LoadPhase 1 makes SendData treat rows as stored bars.
// The trend colour resets to white, and the trend panel shows only in EccomiMode.
void TfraGHLOCDaily::LoadHistory(const TRecSymbol& Symbol) {
  IncludeToday = false;
  TfraGBase::LoadHistory(Symbol);
  ShowTradingHours(Symbol);
  ClearChart();
  SymbolCode = Symbol.CodDB;
  Weekly = GraphRec.Style == CVBARS_WEEKLY;
  if (Symbol.ReqToIB == 0) EndDate += 1;
  LoadPhase = 1;
  HistoryRequest request = BaseHistoryRequest();
  // The window reaches back from the newest stored day, whatever today is; the reader
  // asks for it.
  request.fromNewest = NewestAnchor{HistoryTable::BarreD, static_cast<double>(HistoryDays)};
  StartDailyReader(request);
  NextTrendColor = TrendWhite;
  pnlTrendLines->setVisible(EccomiMode);
}

void TfraGHLOCDaily::SendData(const TBlockRT& Row) {
  guarded("TfraGHLOC.SendData", [&] {
    // Phase 1 rows build stored bars and later rows go through the tick path, each weekly or daily
    // by Weekly. guarded catches failures row by row.
    if (LoadPhase == 1)
      Weekly ? Calc->AddWeeklyBarRow(Row) : Calc->AddDailyBarRow(Row);
    else
      Weekly ? Calc->AddWeeklyLiveTick(Row) : Calc->AddDailyLiveTick(Row);
  });
}

// Returns when the frame is closed or StartTodayPhase returns true. Otherwise the chart is drawn
// and the trend lines are restored under separate guards, so a failed draw still restores the
// lines. HistoryLoaded runs last.
void TfraGHLOCDaily::SendDataDone() {
  if (Closed() || StartTodayPhase()) return;
  SB->SetText(1, "");
  guarded("TfraGHLOC.DisegnaGraficoDaStorico", [&] { DisegnaGraficoDaStorico(); });
  guarded("TfraGHLOC.RestoreTrendLines", [&] { RestoreTrendLines(); });
  HistoryLoaded();
}

// Ticks are ignored until the load has ended. The add and the redraw are guarded separately, so a
// failed add still redraws.
void TfraGHLOCDaily::DispatchData(TBlockRT& PBlockRT) {
  if (Closed() || !LoadEnded()) return;
  guarded("TfraGHLOC.DispatchData(var PBlockRT: TBlockRT)", [&] {
    Weekly ? Calc->AddWeeklyLiveTick(PBlockRT) : Calc->AddDailyLiveTick(PBlockRT);
  });
  guarded("TfraGHLOC.RidisegnaGrafico", [&] { RidisegnaGrafico(); });
}

// Takes only rows with Tipo 2. The add and the redraw share one guard, so a failed add skips the
// redraw.
void TfraGHLOCDaily::DispatchOfflineData(TBlockRT Row) {
  if (Closed() || !LoadEnded() || Row.Tipo != 2) return;
  guarded("TfraGHLOC.DispatchOfflineData", [&] {
    Weekly ? Calc->AddWeeklyLiveTick(Row) : Calc->AddDailyLiveTick(Row);
    RidisegnaGrafico();
  });
}

void TfraGHLOCDaily::ClearChart() {
  TfraGHLOC::ClearChart();
  if (!Volumes) return;  // the base's first ClearChart runs once the frame exists
  // Rebinds and empties every frame array and series, so no series keeps pointing at stale data.
  BindDaily();
  ShowDailyBars(0);
  volume_.clear();
  volumeBase_.clear();
  close_.clear();
  vwap_.clear();
  for (auto& v : MMValues) v.clear();
  for (TBarLine* m : MM) m->SetCount(0);
  SpikePoints->data()->clear();
}

// Writes the two sessions' open and close times as hh:nn:ss, one per line, and resizes the panel
// to fit them.
void TfraGHLOCDaily::ShowTradingHours(const TRecSymbol& Symbol) {
  auto T = [](DateTime t) { return QString::fromStdString(FormatDateTime("hh:nn:ss", t)); };
  lblInfo->setText("Open1  = " + T(Symbol.OraOpen1) + "\r\nClose1 = " + T(Symbol.OraClose1) + "\r\nOpen2  = " +
                   T(Symbol.OraOpen2) + "\r\nClose2 = " + T(Symbol.OraClose2));
  pnlInfo->adjustSize();
}

// Each click flips the panel between shown and hidden.
void TfraGHLOCDaily::Image6Click() { pnlInfo->setVisible(pnlInfo->isHidden()); }

}  // namespace qv
