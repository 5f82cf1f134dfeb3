#include "TfraGIst5Week.h"

#include <QTimer>
#include <QWidget>

#include "EngineDates.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TPriceLineTool.h"
#include "util/Trace.h"

namespace qv {

TfraGIst5Week::TfraGIst5Week(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGIstBase(owner, style, context, 5, {{0, 15}, {20, 35}, {40, 55}, {60, 75}, {80, 95}}, {5, 23, 41, 59, 77}) {
  pnl10Ist->show();
  PanTest->hide();
  for (int c = 0; c < ColumnCount(); ++c) {
    const TColumnAxes& a = Axes[static_cast<std::size_t>(c)];
    QCPGraph* g = G->addGraph(a.Key, a.Value);
    g->setName("Pos" + QString::number(c + 1) + "Giorno");
    g->setLineStyle(QCPGraph::lsNone);
    g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssTriangle, Qt::white, Qt::white, 8));
    g->setVisible(false);
    PosSeries.push_back(g);
  }
  // Drawn in front of the bars.
  LastPriceLine()->SetBehindSeries(false);
  // The wait for a source subscribes without showing the last-price line.
  disconnect(TmrReqToIB, &QTimer::timeout, this, nullptr);
  connect(TmrReqToIB, &QTimer::timeout, this, [this] {
    guarded("Errore Timer: TmrReqToIBTimer", [&] {
      if (!Context().LiveSourceOn()) return;
      TmrReqToIB->stop();
      if (includeToday_) AddSubscription(*this);
    });
  });
}

void TfraGIst5Week::AddStoredRow(const TBlockRT& row) { Calc->AddIstoRowW5(row); }
void TfraGIst5Week::AddTickRow(const TBlockRT& row) { Calc->AddTickRowW5(row); }
void TfraGIst5Week::AddLiveTrade(const TBlockRT& row) { Calc->AddLiveTickW5(row); }

bool TfraGIst5Week::SamePeriod(DateTime slotDate, DateTime time) const {
  return calcdate::IsoWeek(slotDate) == calcdate::IsoWeek(time);
}

void TfraGIst5Week::DrawColumnExtras(int c, const TArrIstOggiIeri& slot) {
  QCPGraph* g = PosSeries[static_cast<std::size_t>(c)];
  g->data()->clear();
  g->addData(slot.LastVolume, slot.LastPrice);
}

void TfraGIst5Week::ApplyViewSettings() {
  TfraGBase::ApplyViewSettings();
  FollowPopupSwitch();
  SetTitleColor(QColor(0, 128, 255));
}

void TfraGIst5Week::FitVolumeAxis() {
  TfraGIstBase::FitVolumeAxis();
  G->Repaint();
}

// The week chart keeps no candle mode.
void TfraGIst5Week::SaveSettings() { TfraGBase::SaveSettings(); }

}  // namespace qv
