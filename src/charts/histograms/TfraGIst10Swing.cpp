/*
 * Builds the swing profile in two passes. A coarse pass over BarreB bars in Calc finds the newest
 * swing points. A fine pass over BarreA bars in a second engine then finds the bar where each
 * swing started, and each fine bar's range is spread over price levels into Calc's swing slots.
 * LoadPhase sets the order: it is 1 while coarse bars arrive and 2 once SendDataDone has found the
 * swings and started the fine read, and live ticks are taken only in phase 2. Two corner labels
 * show the highest and lowest price over the filled columns.
 */
#include "TfraGIst10Swing.h"

#include <QLabel>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

#include "EngineFormat.h"
#include "FrameServices.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TPriceLineTool.h"
#include "app/Globals.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace qv {

namespace {

// The label is built hidden; PlaceAnnotations shows it once a column has data.
QLabel* Annotation(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setStyleSheet(
      "QLabel { color: black; border: 1px solid black; padding: 0px 3px; font: 11px;"
      " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:1 #c0c0c0); }");
  l->hide();
  return l;
}

}  // namespace

TfraGIst10Swing::TfraGIst10Swing(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGIst10(owner, style, context, TForm{true, false, true}) {
  // No candles here, and no session file to fetch.
  PanTest->hide();
  pnlRefresh->hide();
  ImgTrendSI->hide();
  ImgTrendNO->show();
  pnl10Ist->hide();  // no shortcuts to the other profile charts here
  ChartTool10 = Annotation(G, "ChartTool10");
  ChartTool11 = Annotation(G, "ChartTool11");
}

void TfraGIst10Swing::LayoutColumns() {
  TfraGIst10::LayoutColumns();
  PlaceExtremeLabels();
}

void TfraGIst10Swing::PlaceExtremeLabels() {
  // The highest price in the top right corner beside the row of pictures, the lowest in
  // the bottom right one, at any size.
  if (!ChartTool10 || !ChartTool11) return;
  // Each label sits 6 px from the right edge, never left of 0, and the low label sits 24 px above
  // the bottom.
  ChartTool10->move(std::max(0, G->width() - ChartTool10->width() - 6), 0);
  ChartTool11->move(std::max(0, G->width() - ChartTool11->width() - 6), std::max(0, G->height() - ChartTool11->height() - 24));
}

TfraGIst10Swing::~TfraGIst10Swing() = default;

void TfraGIst10Swing::ApplyViewSettings() {
  // This skips TfraGIst10's version, so no candle button state is applied here.
  TfraGBase::ApplyViewSettings();
  FollowPopupSwitch();
  SetTitleColor(QColor(0, 128, 255));
}

void TfraGIst10Swing::ApplyCandleMode() {
  for (auto* list : {&CandlesT, &CandlesR})
    for (QCPFinancial* f : *list) f->setVisible(false);
}

void TfraGIst10Swing::CreateSwingEngine(const TRecSymbol& Symbol) {
  SwingEngine = std::make_unique<TCalcClass>(CVBARS_A, Context().Services());
  // BarSize := BarreA with the symbol's block size, averages and windows.
  SwingEngine->SetSymbolParameters(Symbol);
}

// ---- load ----

void TfraGIst10Swing::LoadHistory(const TRecSymbol& Symbol) {
  TfraGBase::LoadHistory(Symbol);
  ReloadPending = false;
  if (!GraphRec.Info.PeakMonitor.Confirmed) SetColorScheme(1);
  SymbolCode = Symbol.CodDB;
  // Without a tick size, bars cannot be spread into levels, so the load stops with a message.
  if (Symbol.Tick == 0) {
    SB->SetText(1, NoTickText);
    return;
  }
  // The bars of an earlier load stay out of this one (both readers are cancelled above).
  NewEngine(GraphRec.Style);
  Calc->SetSymbolParameters(Symbol);
  LastSwingBarIndex = -1;
  LoadPhase = 1;
  CreateSwingEngine(Symbol);
  HistoryRequest r;
  r.table = HistoryTable::BarreB;
  r.code = SymbolCode;
  r.from = startDate_;
  r.to = Now();
  // Counted back from the newest stored tick, which the reader asks for.
  r.fromNewest = NewestAnchor{HistoryTable::Realtime, static_cast<double>(historyDays_)};
  try {
    StartBarReader(r);
  } catch (const std::exception& e) {
    HistoryFailed(e.what());
    return;
  }
  SB->SetText(1, CoarseLoadingText);
  InitColumns();
  LayoutColumns();
}

void TfraGIst10Swing::SendData(const TBlockRT& row) {
  guarded("TfraGIst10Swing.SendData", [&] {
    // Phase 1 rows are coarse bars for Calc and phase 2 rows are fine bars for the swing engine.
    // Rows in any other phase are dropped.
    if (LoadPhase == 1)
      Calc->AddBarRow(row);
    else if (LoadPhase == 2 && SwingEngine)
      SwingEngine->AddBarRow(row);
  });
}

bool TfraGIst10Swing::SwingPointAt(std::int32_t i, TSwingPoint& p) const {
  const TCalcClass& e = *Calc;
  const auto k = static_cast<std::size_t>(i);
  if (i < 0 || k >= e.BarTime.size()) return false;
  // A bar is a swing point when its resistance or support level is non-zero. Resistance wins when
  // both are set.
  const double res = k < e.ResLev3.size() ? e.ResLev3[k] : 0;
  const double sup = k < e.SupLev3.size() ? e.SupLev3[k] : 0;
  if (res == 0 && sup == 0) return false;
  p = {res != 0 ? res : sup, e.BarTime[k], i};
  return true;
}

bool TfraGIst10Swing::FindSwingPoints() {
  int found = 0;
  for (std::int32_t i = Calc->BarCount - 1; i >= 0 && found < Swings; --i) {
    TSwingPoint p;
    if (!SwingPointAt(i, p)) continue;
    // The array is filled from the back, so SwingPoints ends up oldest first, with the newest
    // swing at Swings - 1.
    SwingPoints[static_cast<std::size_t>(Swings - 1 - found)] = p;
    ++found;
  }
  return found == Swings;
}

int TfraGIst10Swing::MatchSwingStarts(int from, int to) {
  const TCalcClass& e = *SwingEngine;
  int k = from;
  const std::int32_t bars = std::min<std::int32_t>(e.BarCount, static_cast<std::int32_t>(e.BarTime.size()));
  // One walk goes from the newest fine bar back. Swing k takes the newest bar, at or before its
  // time, whose high or low equals its price exactly; the walk then continues over older bars for
  // swing k - 1. The number matched is returned, for example 2 for from 9 and to 8 when both
  // match.
  for (std::int32_t i = bars - 1; i >= 0 && k >= to; --i) {
    const TSwingPoint& sp = SwingPoints[static_cast<std::size_t>(k)];
    const auto b = static_cast<std::size_t>(i);
    if ((e.BarHigh[b] == sp.Price || e.BarLow[b] == sp.Price) && e.BarTime[b] <= sp.Time) {
      SwingStarts[static_cast<std::size_t>(k)] = {sp.Price, e.BarTime[b], i};
      --k;
    }
  }
  return from - k;
}

void TfraGIst10Swing::SpreadBar(std::int32_t j, bool newSwing) {
  const TCalcClass& e = *SwingEngine;
  const auto b = static_cast<std::size_t>(j);
  const double tick = loadedSymbol_.Tick;
  // Rounded: (0.3 - 0) / 0.1 is 2.999..., four levels and not three.
  const auto n = static_cast<std::int64_t>(std::llround((e.BarHigh[b] - e.BarLow[b]) / tick + 1));
  if (n < 1) return;
  // BarreA is split equally over the n levels: a 0.3 range with tick 0.1 gives four shares of
  // BarreA / 4.
  const Volume share = static_cast<Volume>(loadedSymbol_.BarreA) / n;
  SpreadTick.Time = e.BarTime[b];
  SpreadTick.Last = e.BarLow[b];
  // CumVolume is a running total kept in SpreadTick across bars and swings; callers reset it to 0
  // before a new spread.
  SpreadTick.CumVolume += share;
  // Only the low level of a swing's first bar is flagged as a new swing.
  Calc->AddSwingLevel(SpreadTick, newSwing, false);
  for (std::int64_t l = 1; l < n; ++l) {
    SpreadTick.Last += tick;
    SpreadTick.CumVolume += share;
    Calc->AddSwingLevel(SpreadTick, false, false);
  }
}

void TfraGIst10Swing::SpreadSwing(std::int32_t first, std::int32_t last) {
  for (std::int32_t j = first; j <= last; ++j) SpreadBar(j, j == first);
}

void TfraGIst10Swing::SendDataDone() {
  guarded("TfraGIst10Swing.SendDataDone", [&] {
    if (LoadPhase == 1) {
      // With too few swings, the load stays in phase 1 with a message and nothing more is read.
      if (!FindSwingPoints()) {
        SB->SetText(1, TooFewText);
        return;
      }
      LoadPhase = 2;
      LastSwingBarIndex = SwingPoints[Swings - 1].BarIndex;
      HistoryRequest r;
      r.table = HistoryTable::BarreA;
      r.code = SymbolCode;
      // DateTime counts days, so the fine read starts one day before the oldest swing.
      r.from = SwingPoints[0].Time - 1;
      r.to = Now();
      StartBarReader(r);
      SB->SetText(1, FineLoadingText);
      return;
    }
    if (LoadPhase != 2 || !SwingEngine) return;
    if (MatchSwingStarts(Swings - 1, 0) < Swings) {
      SB->SetText(1, TooFewText);
      return;
    }
    SpreadTick = TBlockRT{};
    SpreadTick.CumVolume = 0;
    // Swing s is spread from its start bar through the next swing's start bar; the newest swing
    // runs to the last fine bar.
    for (int s = 0; s < Swings; ++s) {
      const std::int32_t last =
          s < Swings - 1 ? SwingStarts[static_cast<std::size_t>(s + 1)].BarIndex : SwingEngine->BarCount - 1;
      SpreadSwing(SwingStarts[static_cast<std::size_t>(s)].BarIndex, last);
    }
    EndOfHistory();
  });
}

// ---- live ----

void TfraGIst10Swing::DispatchData(TBlockRT& rec) {
  if (LoadPhase != 2 || !SwingEngine) return;
  guarded("TfraGIst10Swing.DispatchData(var PBlockRT: TBlockRT)", [&] {
    Calc->AddBarTick(rec);
    SwingEngine->AddBarTick(rec);
    // A changed SwingIdx3 starts a new swing; otherwise the tick only adds a level.
    if (LastSwingBarIndex != Calc->SwingIdx3)
      ManageNewSwing(rec);
    else
      Calc->AddSwingLevel(rec, false, false);
  });
  LastPriceLine()->SetPrice(rec.Last);
  guarded("TfraGIst10Swing.UpdateInfoLabels", [&] { UpdateInfoLabels(); });
  RidisegnaGrafico();
}

void TfraGIst10Swing::ManageNewSwing(const TBlockRT& Rec) {
  Calc->AddSwingLevel(Rec, false, true);
  // The newest swing moves down to index 8 with its old bar index. The bar at SwingIdx3 becomes
  // the newest swing only if it is a swing point.
  SwingPoints[8] = {SwingPoints[9].Price, SwingPoints[9].Time, LastSwingBarIndex};
  const std::int32_t n = Calc->SwingIdx3;
  LastSwingBarIndex = n;
  TSwingPoint p;
  if (SwingPointAt(n, p)) SwingPoints[9] = p;
  // Only the last two starts are matched again, and only those two swings are spread anew from a
  // running volume of zero.
  MatchSwingStarts(9, 8);
  SpreadTick.CumVolume = 0;
  SpreadSwing(SwingStarts[8].BarIndex, SwingStarts[9].BarIndex);
  SpreadSwing(SwingStarts[9].BarIndex, SwingEngine->BarCount - 1);
  LastPriceLine()->SetPrice(Rec.Last);
  UpdateInfoLabels();
  guarded("TfraGIst10Swing.ManageNewSwing.RidisegnaGrafico", [&] { DisegnaGraficoDaStorico(); });
}

// ---- drawing ----

std::string TfraGIst10Swing::ColumnTitleOf(const TArrIstOggiIeri& slot) const {
  return slot.Empty ? "-----" : FormatDateTime("dd-mmm", slot.Data);
}

void TfraGIst10Swing::DrawColumnExtras(int, const TArrIstOggiIeri&) { PlaceAnnotations(); }

void TfraGIst10Swing::PlaceAnnotations() {
  double high = 0, low = 0;
  bool any = false;
  for (int c = 0; c < ColumnCount(); ++c) {
    const TArrIstOggiIeri& s = Slot(c);
    if (s.Empty) continue;
    // The first non-empty slot seeds both extremes, so an initial 0 never wins the comparison.
    high = any ? std::max(high, s.High) : s.High;
    low = any ? std::min(low, s.Low) : s.Low;
    any = true;
  }
  ChartTool10->setVisible(any);
  ChartTool11->setVisible(any);
  if (!any) return;
  ChartTool10->setText(QString::fromStdString(calcfmt::FloatToStr(high)));
  ChartTool11->setText(QString::fromStdString(calcfmt::FloatToStr(low)));
  ChartTool10->adjustSize();
  ChartTool11->adjustSize();
  PlaceExtremeLabels();
  ChartTool10->raise();
  ChartTool11->raise();
}

}  // namespace qv
