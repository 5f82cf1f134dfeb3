// The line chart's history load and live intake.

#include <QLineEdit>

#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TfraGLineare.h"
#include "app/Globals.h"
#include "util/DateTimeSerial.h"
#include "util/SafeNames.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

// A file of the download folder named after the symbol (a code is outside text).
std::string TfraGLineare::DownloadFilePath(const std::string& name) const {
  const auto path = SafePathIn(Context().DownloadDir, name);
  return path ? path->string() : std::string();
}

void TfraGLineare::LoadHistory(const TRecSymbol& Symbol) {
  TfraGBase::LoadHistory(Symbol);
  AccSingleColour = Acc10SingleColour = PriceSingleColour = false;
  Series1->SetSingleColour(false);
  PriceGreen->setVisible(false);
  PriceColor->setVisible(true);
  ApplyStoredOptions();
  SymbolCode = Symbol.CodDB;
  Calc->ExportMM30File = DownloadFilePath("MM" + Symbol.CodDB + ".txt");
  LoadStart = Now();
  // Rows of one time in the order they were recorded: a quote and the trade it
  // classifies keep their order.
  HistoryRequest request = BaseHistoryRequest(HistoryFilter::TradesBeforeLastDay);
  request.order = HistoryOrder::DataId;
  StartLineReader(request);
  LayoutPanes();
  SameHistAxis = false;
  TrendColour = 0xFFFFFF;
  pnlAccSuGiu->setVisible(true);
  Acc30FileName = DownloadFilePath(Symbol.CodDB + "acc30minuti.txt");
}

void TfraGLineare::SendData(const TBlockRT& row) {
  guarded("TfraGLineare.SendData", [&] { Calc->AddLineHistRow(row); });
}

void TfraGLineare::SendDataBatch(std::span<const TBlockRT> rows) {
  if (Closed()) return;
  G->SetAutoRepaint(false);  // the series fill without painting; the draw at Done paints
  for (const TBlockRT& r : rows) SendData(r);
}

void TfraGLineare::SendDataDone() {
  if (Closed()) return;
  guarded("TfraGLineare.DisegnaGraficoDaStorico", [&] { DisegnaGraficoDaStorico(); });
  // The stored histogram button: today's or the two days' histograms.
  if (GraphRec.Info.IstState == 1 || GraphRec.Info.IstState == 2) {
    guarded("TfraGLineare.SendDataDone", [&] {
      if (Calc->IstoOggi.Empty) return;  // no point of today yet: nothing to switch
      Calc->IstoDays = static_cast<std::uint8_t>(GraphRec.Info.IstState);
      if (Calc->IstoDays == 1)
        ShowHistToday();
      else
        ShowHistTwoDays();
      G->Repaint();
    });
  }
  HistoryLoaded();
}

void TfraGLineare::SendDataError(const std::string& text) { HistoryFailed(text); }

void TfraGLineare::SubscribeRealtime() { AddSubscription(*this); }

// One trade of the live feed or of a replay: the engine, the alarms and the alert, then
// the newest-point draw or, after the engine dropped its oldest points, the full one.
void TfraGLineare::TakeLive(const TBlockRT& rec, bool offline) {
  guarded(offline ? "TfraGLineare.DispatchOfflineData" : "TfraGLineare.DispatchData(var PBlockRT: TBlockRT)", [&] {
    if (offline)
      Calc->AddLineHistRow(rec);
    else
      Calc->AddLineLiveTick(rec);
    if (!offline) AddDebugLine(rec);
    Calc->Alarms.CheckAlarms();
    BlockTradeAlert();
  });
  if (offline && rec.Tipo != 2) return;
  StartFading(Calc->InOverShooting);
  guarded("TfraGLineare.RidisegnaGrafico", [&] {
    if (Calc->Shifted)
      DisegnaGraficoDaStorico();
    else
      DisegnaGraficoRealtime();
  });
  if (Calc->Shifted) return;  // the full draw painted
  ThrottledRepaint();
}

void TfraGLineare::DispatchData(TBlockRT& rec) {
  if (Closed() || !LoadEnded()) return;
  TakeLive(rec, false);
}

void TfraGLineare::DispatchBidAsk(TBlockBA) {}

void TfraGLineare::DispatchOfflineData(TBlockRT rec) {
  if (Closed() || !LoadEnded()) return;
  TakeLive(rec, true);
}

void TfraGLineare::btnSendClick() {
  TBlockRT b;
  b.Time = EncodeDateTime(2012, 10, 31, 0, 0, 0, 0) + TimeOf(Now());
  const auto price = TextToFloat(edtPrice->text().toStdString());
  const auto volume = TextToInt(edtVolume->text().toStdString());
  if (!price || !volume) throw std::invalid_argument("prezzo o volume non validi");
  b.Last = *price;
  b.CumVolume = *volume;
  edtVolume->setText(QString::number(b.CumVolume + loadedSymbol_.BlockTrade - 1));
  DispatchData(b);
}

}  // namespace qv
