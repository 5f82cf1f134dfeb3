// The bar chart's history load (stored bars, then today's stored trades), its live and
// replayed trades, the reload and the test trade.

#include <QLineEdit>
#include <QTimer>

#include <stdexcept>

#include "TBarView.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TServerDownload.h"
#include "TBarOverlays.h"
#include "TfraGHLOC.h"
#include "app/Globals.h"
#include "util/DateTimeSerial.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

void TfraGHLOC::LoadHistory(const TRecSymbol& Symbol) {
  // Today's ticks belong to this load only when its own window reaches today.
  IncludeToday = false;
  TfraGBase::LoadHistory(Symbol);
  ReadGapHours();
  ClearChart();
  SymbolCode = Symbol.CodDB;
  const GStyle style = GraphRec.Style;
  const bool fromNewestTick = (style == CVBARS_B || style == CVBARS_B_FULL) && !YearToDate;
  if ((style == CVBARS_B || style == CVBARS_B_FULL) && YearToDate)
    StartDate = EncodeDate(DecodeDateTime(EndDate).year, 1, 1);
  if (style == BARRE_A_PIU_LIVELLI || style == BARRE_B_PIU_LIVELLI) {
    // Their bars come from the analysis server's file.
    ChooseServerBarFile(Symbol.CodDB);
    UseServerInstrument(Symbol.CodDB);
    FirstServerLoad = true;
    TmrDownloadHTTP->setInterval(TServerDownload::FirstRunDelayMs);
    TmrDownloadHTTP->start();
    pnlRefresh->show();
    return;
  }
  LoadPhase = 1;
  // Bars of one time in the order they were stored.
  HistoryRequest request = BaseHistoryRequest();
  request.order = HistoryOrder::DataId;
  // Counted back from the symbol's newest stored tick, which the reader asks for.
  if (fromNewestTick) request.fromNewest = NewestAnchor{HistoryTable::Realtime, static_cast<double>(HistoryDays)};
  StartBarReader(request);
  NextTrendColor = 0xFFFFFF;
  pnlTrendLines->show();
}

void TfraGHLOC::SendData(const TBlockRT& Row) {
  guarded("TfraGHLOC.SendData", [&] {
    if (LoadPhase == 1)
      Calc->AddBarRow(Row);
    else
      Calc->AddBarTick(Row);
  });
}

void TfraGHLOC::SendDataBatch(std::span<const TBlockRT> rows) {
  if (Closed()) return;
  G->SetAutoRepaint(false);
  for (const TBlockRT& r : rows) SendData(r);
}

bool TfraGHLOC::StartTodayPhase() {
  if (!IncludeToday || LoadPhase != 1) return false;
  LoadPhase = 2;
  HistoryRequest r;
  r.table = HistoryTable::Realtime;
  r.code = SymbolCode;
  r.from = TodayStart;
  // A replay starts at its own moment: later trades reach the chart through the replay.
  r.to = IsOffline() ? std::min(Now(), GraphRec.OfflineStart) : Now();
  r.filter = HistoryFilter::TradesOnly;
  r.order = HistoryOrder::DataId;
  StartLineReader(r);
  SB->SetText(1, TickLoadingText);
  return true;
}

void TfraGHLOC::SendDataDone() {
  if (Closed() || StartTodayPhase()) return;
  SB->SetText(1, "");
  guarded("TfraGHLOC.DisegnaGraficoDaStorico", [&] { DisegnaGraficoDaStorico(); });
  guarded("TfraGHLOC.RestoreTrendLines", [&] { RestoreTrendLines(); });
  HistoryLoaded();
  guarded("TfraGHLOC.RestoreAccOverlays", [&] { Overlays().RestoreAccOverlays(); });
}

void TfraGHLOC::SendDataError(const std::string& Text) { HistoryFailed(Text); }

void TfraGHLOC::DispatchData(TBlockRT& PBlockRT) {
  if (Closed() || !LoadEnded()) return;
  guarded("TfraGHLOC.DispatchData(var PBlockRT: TBlockRT)", [&] { Calc->AddBarTick(PBlockRT); });
  StartFading(Calc->InOverShooting);
  guarded("TfraGHLOC.RidisegnaGrafico", [&] { RidisegnaGrafico(); });
}

void TfraGHLOC::DispatchBidAsk(TBlockBA) {}

void TfraGHLOC::DispatchOfflineData(TBlockRT Row) {
  if (Closed() || !LoadEnded() || Row.Tipo != 2) return;
  guarded("TfraGHLOC.DispatchOfflineData", [&] {
    Calc->AddBarTick(Row);
    RidisegnaGrafico();
  });
}

void TfraGHLOC::btnSendClick() {
  const auto price = TextToFloat(edtPrice->text().toStdString());
  const auto volume = TextToInt(edtVolume->text().toStdString());
  if (!price || !volume) throw std::invalid_argument("prezzo o volume non validi");
  TBlockRT b;
  b.CodDB = SymbolCode;
  b.Time = Now();
  b.Last = *price;
  b.CumVolume = *volume;
  // The next click makes a trade just below the block-trade size.
  edtVolume->setText(QString::number(b.CumVolume + LoadedSymbol.BlockTrade - 1));
  DispatchData(b);
}

void TfraGHLOC::TmrReloadChartTimer() {
  TmrReloadChart->stop();
  // Nothing of the running load may reach the emptied engine, nor a live trade before
  // the new load ends.
  CancelReaders();
  UnsubscribeRealtime();
  Calc->ClearBars();
  LoadHistory(LoadedSymbol);
}

void TfraGHLOC::ClearChart() {
  TfraGBase::ClearChart();
  if (!Series1) return;  // the base's first ClearChart runs once the frame exists
  BindEngine();
  drawn_ = 0;
  View().Extremes().Reset();
  Series5->data()->clear();
  for (TMarkSet& m : marks_) ClearMarks(m.Series);
}

}  // namespace qv
