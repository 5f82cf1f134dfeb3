#include "TfraGBidAsk.h"

#include <QTimer>

#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TMarkedSeries.h"
#include "PaneStyle.h"
#include "TNumberTicker.h"
#include "util/Trace.h"

namespace qv {

namespace {

// The bid bar stands 30 % of a bar slot to the right of the ask bar.
constexpr double BidOffset = 0.3, BarWidth = 0.25;

void WhiteAxis(QCPAxis* a, bool line) {
  ShowScale(a);
  a->grid()->setVisible(false);
  a->setTickLabelColor(Qt::white);
  a->setTickLabelFont(QFont("Tahoma", 7));
  a->setTickPen(QPen(Qt::white));
  a->setSubTickPen(QPen(Qt::white));
  a->setBasePen(line ? QPen(Qt::white) : QPen(Qt::NoPen));
}

void Show(TMarkedBars& s, double key, double value, std::uint32_t colour) {
  s.ClearMarks();
  s.AddMark(key, value, colour, TNumberTicker::Format(value, 2));
}

}  // namespace

TfraGBidAsk::TfraGBidAsk(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGBase(owner, style, context) {
  setObjectName("fraGBidAsk");
  G->Tag = 10000;
  G->setBackground(Qt::black);
  G->axisRect()->setBackground(Qt::black);
  G->legend->setVisible(false);
  G->setInteractions({});
  QCPAxis* bottom = G->xAxis;
  QCPAxis* right = G->yAxis2;
  WhiteAxis(bottom, true);
  // Both bars stand on the right scale: an empty left one would read as a second value.
  G->yAxis->setVisible(false);
  WhiteAxis(right, false);
  bottom->setTicks(false);
  bottom->setRange(-0.5, 0.5 + BidOffset);
  right->setTicker(QSharedPointer<TNumberTicker>::create(4));
  Series1 = new TMarkedBars(bottom, right);
  Series2 = new TMarkedBars(bottom, right);
  Series1->setName("AskValue");
  Series2->setName("BidValue");
  for (TMarkedBars* s : {Series1, Series2}) s->setWidth(BarWidth);
}

double TfraGBidAsk::AskShown() const { return Series1->data()->isEmpty() ? 0 : Series1->data()->at(0)->value; }

double TfraGBidAsk::BidShown() const { return Series2->data()->isEmpty() ? 0 : Series2->data()->at(0)->value; }

void TfraGBidAsk::LoadHistory(const TRecSymbol& Symbol) {
  TfraGBase::LoadHistory(Symbol);
  Show(*Series1, 0, 0, clLime);
  Show(*Series2, BidOffset, 0, clRed);
  G->yAxis2->setRange(0, 1);
  G->replot(QCustomPlot::rpQueuedReplot);
  if (GraphRec.Style == BIDASK_H) {
    // Quote rows and trade rows alike: the quotes decide each trade's side.
    StartLineReader(BaseHistoryRequest(HistoryFilter::None));
    return;
  }
  // BIDASK_R: nothing stored to read; live trades only, once a source is there (a
  // source that connects later subscribes every open frame).
  HistoryLoaded();
  TmrReqToIB->stop();
}

void TfraGBidAsk::SubscribeRealtime() { AddSubscription(*this); }

void TfraGBidAsk::SendData(const TBlockRT& Row) {
  guarded("TfraGBidAsk.SendData", [&] { Calc->AddBidAskHistRow(Row); });
}

void TfraGBidAsk::SendDataBatch(std::span<const TBlockRT> rows) {
  if (Closed()) return;
  for (const TBlockRT& r : rows) SendData(r);
}

void TfraGBidAsk::SendDataDone() {
  if (Closed()) return;
  SB->SetText(1, "");
  guarded("TfraGBidAsk.DrawBidAskBars", [&] { DrawBidAskBars(); });
  HistoryLoaded();
}

void TfraGBidAsk::SendDataError(const std::string& Text) { HistoryFailed(Text); }

void TfraGBidAsk::DispatchData(TBlockRT& PBlockRT) {
  if (Closed() || !LoadEnded()) return;
  Calc->AddBidAskLiveTick(PBlockRT);
  DrawBidAskBars();
}

void TfraGBidAsk::DrawBidAskBars() {
  Show(*Series1, 0, Calc->AskVolume, clLime);
  Show(*Series2, BidOffset, Calc->BidVolume, clRed);
  const double top = std::max({Calc->AskVolume, Calc->BidVolume, 1.0});
  G->yAxis2->setRange(0, top * 1.1);
  // Trades of one pass of the event loop repaint once.
  G->replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace qv
