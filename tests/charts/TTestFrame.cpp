/*
 * Feeds a test chart frame from the history table its style names and from its live and offline
 * subscriptions, and records each delivery in its public fields. History batches fill the engine
 * with auto-repaint off, and the done call draws every engine point into the one price graph. Live
 * trades, and offline rows of type 2, add only the points past drawn_. Set-up commands are only
 * logged.
 */
#include "TTestFrame.h"

#include "TCalcClass.h"
#include "TChart.h"
#include "util/Trace.h"

namespace qvtest {

using namespace qv;

TTestFrame::TTestFrame(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGBase(owner, style, context), price_(G->addGraph()) {
  setObjectName("TestFrame");
  price_->setName("Prezzo");
  price_->setPen(QPen(Qt::green));
}

bool TTestFrame::LineStyle() const { return Calc->ChartType == LINEARE || Calc->ChartType == LINEARE_SLIM; }

void TTestFrame::LoadHistory(const TRecSymbol& Symbol) {
  TfraGBase::LoadHistory(Symbol);
  // A new load starts with nothing drawn, so the next incremental draw adds from the engine's
  // first point.
  drawn_ = 0;
  if (!HistoryTable) {  // a style without a table (server files): nothing to read
    HistoryLoaded();
    return;
  }
  // Realtime ticks are read as trades only; any table not named here is read through the bar
  // reader.
  switch (*HistoryTable) {
    case qv::HistoryTable::Realtime:
      StartLineReader(BaseHistoryRequest(HistoryFilter::TradesOnly));
      break;
    case qv::HistoryTable::BarreD:
      StartDailyReader(BaseHistoryRequest());
      break;
    case qv::HistoryTable::Isto:
      StartHistReader(BaseIstoRequest());
      break;
    default:
      StartBarReader(BaseHistoryRequest());
      break;
  }
}

void TTestFrame::SubscribeRealtime() {
  ++Subscribes;
  AddSubscription(*this);
}

void TTestFrame::SendData(const TBlockRT& row) {
  guarded("TTestFrame.SendData", [&] { TakeTrade(row, true); });
}

void TTestFrame::SendDataBatch(std::span<const TBlockRT> rows) {
  if (DeliveryCounter) ++*DeliveryCounter;
  ++Batches;
  G->SetAutoRepaint(false);  // no painting while the series fill
  for (const TBlockRT& r : rows) SendData(r);
}

void TTestFrame::SendDataDone() {
  if (DeliveryCounter) ++*DeliveryCounter;
  ++Dones;
  guarded("TTestFrame.DisegnaGraficoDaStorico", [&] { DrawAll(); });
  HistoryLoaded();
}

void TTestFrame::SendDataError(const std::string& text) {
  if (DeliveryCounter) ++*DeliveryCounter;
  Errors.push_back(text);
  HistoryFailed(text);
}

void TTestFrame::TakeTrade(const TBlockRT& rec, bool stored) {
  if (stored) Rows.push_back(rec);
  // Only line styles feed trades to the engine; other styles just keep the rows for the tests to
  // check.
  if (!LineStyle()) return;
  // Stored rows, from the history or an offline replay, go in as history rows; live trades go in
  // as live ticks.
  if (stored)
    Calc->AddLineHistRow(rec);
  else
    Calc->AddLineLiveTick(rec);
}

// A frame catches its own errors: the dispatcher drops a subscriber that throws.
void TTestFrame::DispatchData(TBlockRT& rec) {
  Live.push_back(rec);
  guarded("TTestFrame.DispatchData", [&] { TakeTrade(rec, false); });
  guarded("TTestFrame.RidisegnaGrafico", [&] { DrawNewest(); });
}

void TTestFrame::DispatchBidAsk(TBlockBA rec) { Quotes.push_back(rec); }

void TTestFrame::DispatchOfflineData(TBlockRT rec) {
  Replayed.push_back(rec);
  guarded("TTestFrame.DispatchOfflineData", [&] { TakeTrade(rec, true); });
  // Other offline rows only fill the engine and wait for a later draw.
  if (rec.Tipo == 2) guarded("TTestFrame.RidisegnaGrafico", [&] { DrawNewest(); });
}

void TTestFrame::DrawAll() {
  ++FullDraws;
  // Clearing first keeps a full redraw from duplicating points, so the graph mirrors PointIndex
  // and PointPrice one for one.
  price_->data()->clear();
  for (int i = 0; i < Calc->PointCount; ++i)
    price_->addData(Calc->PointIndex[static_cast<std::size_t>(i)], Calc->PointPrice[static_cast<std::size_t>(i)]);
  drawn_ = Calc->PointCount;
  G->rescaleAxes();
  G->Repaint();
}

void TTestFrame::DrawNewest() {
  // A shifted engine, or fewer points than were drawn (drawn_ 50, PointCount 40), leaves the
  // graph's points out of step by position, so everything is redrawn.
  if (Calc->Shifted || drawn_ > Calc->PointCount) {
    DrawAll();
    return;
  }
  // With drawn_ 40 and PointCount 43, points 40 to 42 are appended and drawn_ ends at 43.
  for (; drawn_ < Calc->PointCount; ++drawn_)
    price_->addData(Calc->PointIndex[static_cast<std::size_t>(drawn_)], Calc->PointPrice[static_cast<std::size_t>(drawn_)]);
  G->rescaleAxes();
  ThrottledRepaint();
}

// Commands without an argument log 0.
void TTestFrame::SetColorScheme(std::uint8_t Scheme) { Calls.emplace_back("SetColorScheme", Scheme); }
void TTestFrame::SetCursorMode(std::int32_t Mode) { Calls.emplace_back("SetCursorMode", Mode); }
void TTestFrame::SetBarStyle(std::int32_t Style) { Calls.emplace_back("SetBarStyle", Style); }
void TTestFrame::SetSeriesPreset(std::int32_t Index) { Calls.emplace_back("SetSeriesPreset", Index); }
void TTestFrame::ApplyViewSettings() { Calls.emplace_back("ApplyViewSettings", 0); }
void TTestFrame::AutoBarWidth() { Calls.emplace_back("AutoBarWidth", 0); }
void TTestFrame::Rescale() { Calls.emplace_back("Rescale", 0); }

}  // namespace qvtest
