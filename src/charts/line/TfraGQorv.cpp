#include "TfraGQorv.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "ChartWindow.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TFrameStatusBar.h"
#include "TNumberTicker.h"
#include "TTrendLineTool.h"
#include "TrendGrid.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace qv {

namespace {

QPixmap Arrow(bool down) {
  QPixmap pm(13, 9);
  pm.fill(Qt::black);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::white);
  p.setPen(Qt::NoPen);
  const QPolygonF shape = down ? QPolygonF({{1, 1}, {12, 1}, {6.5, 8}}) : QPolygonF({{1, 8}, {12, 8}, {6.5, 1}});
  p.drawPolygon(shape);
  return pm;
}

QLabel* HandImage(QWidget* parent, const char* name, bool down, bool visible) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setPixmap(Arrow(down));
  l->setFixedSize(13, 9);
  l->setCursor(Qt::PointingHandCursor);
  l->setVisible(visible);
  return l;
}

// The splitter between the grid and the chart: after it has shared a new height among its
// panes, the frame gives the grid its kept height again. Its height also changes without the
// frame's (a status text taking more lines, a restore from maximised).
class TGridSplitter final : public QSplitter {
 public:
  TGridSplitter(QWidget* parent, std::function<void()> resized)
      : QSplitter(Qt::Vertical, parent), resized_(std::move(resized)) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QSplitter::resizeEvent(event);
    resized_();
  }

 private:
  std::function<void()> resized_;
};

}  // namespace

TfraGQorv::TfraGQorv(QWidget* owner, GStyle style, const TFrameContext& context) : TfraGBase(owner, style, context) {
  setObjectName("fraGQorv");
  CreateTrendComponents();
  RecomputePeriod = 120;
}

void TfraGQorv::CreateTrendComponents() {
  PnlTop = NewTrendTopPanel();
  PnlTop->setMinimumHeight(1);  // collapsed to 50, only a drag stops at 70
  auto* topLayout = new QVBoxLayout(PnlTop);
  topLayout->setContentsMargins(0, 0, 0, 0);
  SG = NewTrendGrid(PnlTop, 8, 2);
  topLayout->addWidget(SG);

  stNextData = new QLabel(PnlTop);
  stNextData->setObjectName("stNextData");
  stNextData->setFixedSize(41, 18);
  stNextData->setAlignment(Qt::AlignCenter);
  stNextData->setStyleSheet("QLabel { color: white; background: palette(highlight); font-family: Tahoma; font-size: 13px; }");
  stNextData->hide();

  PnlHand = new QWidget(PnlTop);
  PnlHand->setObjectName("PnlHand");
  PnlHand->setAutoFillBackground(true);
  PnlHand->setPalette(PnlTop->palette());
  PnlHand->setFixedSize(17, 13);
  ImgDown = HandImage(PnlHand, "ImgDown", true, true);
  ImgUP = HandImage(PnlHand, "ImgUP", false, false);
  ImgDown->move(2, 2);
  ImgUP->move(2, 2);
  for (QLabel* l : {ImgDown, ImgUP}) l->installEventFilter(this);
  PnlTop->installEventFilter(this);

  // The grid goes above the chart, the purple splitter between them.
  QWidget* chartArea = G->parentWidget();
  auto* chartLayout = static_cast<QVBoxLayout*>(chartArea->layout());
  SplitterGrid =
      new TGridSplitter(chartArea, [this] { guarded("TfraGQorv.FitChartToHeight", [&] { FitChartToHeight(); }); });
  SplitterGrid->setObjectName("SplitterGrid");
  SplitterGrid->setHandleWidth(5);
  SplitterGrid->setChildrenCollapsible(false);
  SplitterGrid->setStyleSheet("QSplitter::handle { background: purple; }");
  chartLayout->removeWidget(G);
  SplitterGrid->addWidget(PnlTop);
  SplitterGrid->addWidget(G);
  SplitterGrid->setStretchFactor(1, 1);
  SplitterGrid->setSizes({50, 400});
  chartLayout->insertWidget(0, SplitterGrid, 1);
  connect(SplitterGrid, &QSplitter::splitterMoved, this,
          [this] { guarded("TfraGQorv.SplitterGridCanResize", [&] { SplitterGridMoved(); }); });

  SBG = new QScrollBar(Qt::Horizontal, this);
  SBG->setObjectName("SBG");
  SBG->setRange(-1, 0);
  SBG->setRange(0, 0);
  SBG->setValue(0);
  SBG->setPageStep(5);
  SBG->setSingleStep(1);
  if (auto* frameLayout = static_cast<QVBoxLayout*>(layout())) frameLayout->insertWidget(frameLayout->count() - 1, SBG);

  TmrNextData = NewCountdownTimer(this, [this] { TmrNextDataTimer(); });
  Panel2 = AddHelpPanel(PnlTop, "Panel2", "Image1", 23, {});
  Panel1 = AddHelpPanel(G, "Panel1", "Image2", 24, {HelpPanelLeft, 0});

  // The chart: black, no legend or title, no zoom or panning; the bands on a bare left
  // axis, the price on the right.
  G->Tag = 10000;
  // The splitter lets the chart down to the height it shows at (its scales keep a few labels
  // apart), not to what its layout would like: the grid keeps its height.
  G->setMinimumHeight(MinChartHeight);
  G->setBackground(Qt::black);
  G->axisRect()->setBackground(Qt::black);
  G->legend->setVisible(false);
  G->setInteractions(QCP::Interactions());
  for (QCPAxis* a : {G->xAxis, G->yAxis, G->yAxis2}) {
    a->setTickLabelColor(Qt::white);
    a->setTickLabelFont(QFont("Tahoma", 8));
    a->setLabelColor(Qt::white);
  }
  G->yAxis->setBasePen(Qt::NoPen);
  G->yAxis->setTickPen(Qt::NoPen);
  G->yAxis->setSubTickPen(Qt::NoPen);
  G->yAxis->grid()->setVisible(false);
  G->yAxis2->setVisible(true);
  // A short chart keeps a few labels apart rather than a pile of them.
  for (QCPAxis* a : {G->yAxis, G->yAxis2}) {
    auto numbers = QSharedPointer<TNumberTicker>::create();
    numbers->KeepApart(a);
    a->setTicker(numbers);
  }
  G->xAxis->setBasePen(QPen(Qt::white));
  auto times = QSharedPointer<TApartTextTicker>::create();
  times->KeepApart(G->xAxis);
  G->xAxis->setTicker(times);
  SeriesUp = AddSeries("Up", QColor(0, 255, 0), false);
  SeriesMiddle = AddSeries("Middle", QColor(255, 255, 128), false);
  SeriesMiddle->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::yellow), QBrush(Qt::red), 3));
  SeriesDown = AddSeries("Down", QColor(255, 0, 0), false);
  SeriesPrice = AddSeries("Price", QColor(0, 128, 255), true);  // 16744448
  connect(G, &QCustomPlot::beforeReplot, this, [this] {
    KeepScaleLabelsOffPictures();
    labelledHeight_ = G->axisRect()->rect().height();
  });
  connect(G, &QCustomPlot::afterLayout, this, [this] { CountLabelsOnNewHeight(); });
}

QCPGraph* TfraGQorv::AddSeries(const char* title, const QColor& color, bool rightAxis) {
  auto* g = G->addGraph(G->xAxis, rightAxis ? G->yAxis2 : G->yAxis);
  g->setName(title);
  g->setPen(QPen(color));
  return g;
}

// ---- overrides ----

void TfraGQorv::LoadHistory(const TRecSymbol& Symbol) {
  TfraGBase::LoadHistory(Symbol);
  endDate_ -= 1;  // the same time of day, one day back: today comes live
  StartBarReader(BaseHistoryRequest());
}

void TfraGQorv::ApplyViewSettings() {
  TfraGBase::ApplyViewSettings();
  SetTrendGridHeader();
  // A new chart opens without the window's tool bar; a restored one shows it as it was saved.
  if (!GraphRec.Restored && !ImgHideToolB->isHidden()) ImgHideToolBClick(this);
  PnlTop->setAutoFillBackground(true);
}

void TfraGQorv::InitTools() {
  TfraGBase::InitTools();
  ChartTool1->SetVerticalOnly(false);
  ChartTool1->SetPenColor(Qt::white);
  ChartTool1->SetDotted(true);
  cursorOff_ = false;
  ChartTool2->SetPenColor(Qt::white);
  ChartTool2->SetActive(true);
}

void TfraGQorv::SetOSMini(std::int32_t Tag) {
  TfraGBase::SetOSMini(Tag);
  if (Tag != 28 && Tag != 29) return;
  for (QCPGraph* g : {SeriesMiddle, SeriesDown, SeriesPrice}) g->setVisible(Tag == 28);
  G->Repaint();
}

void TfraGQorv::RedrawTrendLines() {
  TfraGBase::RedrawTrendLines();
  // Every user line goes on along its own slope to the newest bar.
  for (int i = 0; i < ChartTool2->Count(); ++i) {
    const QPointF a = ChartTool2->Start(i), b = ChartTool2->End(i);
    if (a.x() == b.x()) continue;
    const double m = (a.y() - b.y()) / (a.x() - b.x());
    const double x1 = Calc->BarCount - 1;
    const double y1 = x1 * m + (a.y() - m * a.x());
    if (std::isfinite(y1)) ChartTool2->SetEnds(i, a, {x1, y1});
  }
}

void TfraGQorv::StartRegressionTool() {
  ShowAnnotation("Selezionare i due punti della retta di regressione");
  ChartTool3->SetActive(false);
  ChartTool4->SetActive(false);
}

void TfraGQorv::StartPercentTool() {}
void TfraGQorv::Rescale() {}
void TfraGQorv::SetViewWindow(std::int32_t, bool) {}

void TfraGQorv::SubscribeRealtime() { AddSubscription(*this); }

// ---- history and live intake ----

void TfraGQorv::SendData(const TBlockRT& Row) {
  guarded("TfraGQorv.SendData", [&] { Calc->AddTendenzialeRow(Row); });
}

void TfraGQorv::SendDataDone() {
  if (Closed()) return;
  // The first point comes a few seconds after the load.
  Countdown = FirstCountdown;
  TmrNextData->start();
  HistoryLoaded();
  ShowWaitReason();
}

void TfraGQorv::SendDataError(const std::string& Text) { HistoryFailed(Text); }

void TfraGQorv::DispatchData(TBlockRT& Tick) {
  guarded("TfraGQorv.DispatchData(var PBlockRT: TBlockRT)", [&] { Calc->AddTendenzialeLiveTick(Tick); });
}

void TfraGQorv::DispatchBidAsk(TBlockBA) {}

void TfraGQorv::DispatchOfflineData(TBlockRT Tick) {
  guarded("TfraGQorv.DispatchOfflineData", [&] {
    if (Tick.Tipo != 2) return;
    Calc->AddBarTick(Tick);
    // A replayed trade gives no new projection: it draws only a point the chart lacks.
    if (Calc->Tendenziale.PointCount <= replayedPoints_) return;
    replayedPoints_ = Calc->Tendenziale.PointCount;
    DrawTrendPoint();
  });
}

// ---- recompute cycle ----

void TfraGQorv::TmrNextDataTimer() {
  if (Closed()) {
    TmrNextData->stop();
    return;
  }
  CountdownTick(*TmrNextData, *stNextData, Countdown, RecomputePeriod, [this] {
    // A failed computation or refresh is traced; the next cycle comes all the same.
    guarded("TfraGQorv.TmrNextDataTimer", [&] {
      Calc->CalcolaVolumeTendenziale();
      if (Calc->Tendenziale.PointCount > 0) DrawTrendPoint();
      replayedPoints_ = Calc->Tendenziale.PointCount;
    });
    guarded("TfraGQorv.RefreshTrendGrid", [&] { RefreshTrendGrid(); });
    ShowWaitReason();
  });
}

void TfraGQorv::ShowWaitReason() {
  const TVolumeTendenziale& t = Calc->Tendenziale;
  const char* reason = nullptr;
  if (t.LiveTime == 0 || t.LiveCumVolume == 0)
    reason = NoLiveTradeText;
  else if (t.PointCount == 0 && t.Ratios.size() <= 2)
    reason = FewDaysText;
  const std::string shown = SB->Text(1);
  if (reason)
    SB->SetText(1, reason);
  else if (shown == NoLiveTradeText || shown == FewDaysText)
    SB->SetText(1, "");
}

void TfraGQorv::DrawTrendPoint() {
  const TVolumeTendenziale& t = Calc->Tendenziale;
  const std::int32_t n = t.PointCount;
  if (n <= 0 || t.PointUp.size() < static_cast<std::size_t>(n)) return;
  const std::size_t last = static_cast<std::size_t>(n) - 1;
  SeriesUp->addData(n, t.PointUp[last]);
  SeriesMiddle->addData(n, t.PointMiddle[last]);
  SeriesDown->addData(n, t.PointDown[last]);
  SeriesPrice->addData(n, t.PointPrices[last]);
  if (pointLabels_.size() < static_cast<std::size_t>(SeriesUp->dataCount()))
    pointLabels_.resize(static_cast<std::size_t>(SeriesUp->dataCount()));
  pointLabels_[last] = FormatDateTime(FmtDayTime, t.PointTimes[last]);
  ApplyLabels();
  G->rescaleAxes();
  G->Repaint();
}

void TfraGQorv::ApplyLabels() {
  auto ticker = qSharedPointerDynamicCast<QCPAxisTickerText>(G->xAxis->ticker());
  if (!ticker) return;
  ticker->clear();
  const int count = SeriesUp->dataCount();
  for (int i = 0; i < count && i < static_cast<int>(pointLabels_.size()); ++i)
    if (!pointLabels_[static_cast<std::size_t>(i)].empty())
      ticker->addTick(SeriesUp->data()->at(i)->key, QString::fromStdString(pointLabels_[static_cast<std::size_t>(i)]));
}

// ---- grid ----

void TfraGQorv::SetTrendGridHeader() {
  const char* header[] = {"Orario", "QV°", "LB", "MB", "UB", "Rank Down", "Rank Up", "Rank %"};
  for (int c = 0; c < 8; ++c) SetCell(*SG, 0, c, header[c]);
  for (int c : {0, 5, 6}) SG->setColumnWidth(c, 100);
}

void TfraGQorv::RefreshTrendGrid() {
  const TVolumeTendenziale& t = Calc->Tendenziale;
  const std::int32_t n = t.PointCount;
  if (n < 1 || t.PointUp.empty()) {
    SG->setRowCount(2);
    const auto cells = NoTrendRowCells(NoDataText);
    for (int c = 0; c < 8; ++c) SetCell(*SG, 1, c, cells[static_cast<std::size_t>(c)]);
  } else {
    SG->setRowCount(n + 1);
    for (int r = n; r >= 2; --r)
      for (int c = 0; c < 8; ++c) SetCell(*SG, r, c, CellText(*SG, r - 1, c));
    const auto cells = TrendRowCells(t);
    for (int c = 0; c < 8; ++c) SetCell(*SG, 1, c, cells[static_cast<std::size_t>(c)]);
  }
  FitColumns(*SG);
}

// ---- panels ----

void TfraGQorv::ImgDownClick(QObject* Sender) {
  QWidget* window = chartWindow_ ? chartWindow_->Window() : nullptr;
  if (window && window->isMaximized()) return;
  const bool expand = Sender == ImgDown;
  if (window) window->resize(window->width(), expand ? 450 : 100);
  const int top = expand ? 225 : 50;
  gridHeight_ = top;
  QList<int> sizes = SplitterGrid->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  SplitterGrid->setSizes({top, std::max(0, total - top)});
  PnlTop->resize(PnlTop->width(), top);
  ImgDown->setVisible(!expand);
  ImgUP->setVisible(expand);
}

int TfraGQorv::SplitterGridCanResize(int NewSize) { return NewSize < MinGridHeight ? MinGridHeight : NewSize; }

void TfraGQorv::SplitterGridMoved() {
  QList<int> sizes = SplitterGrid->sizes();
  if (sizes.size() < 2) return;
  const int wanted = SplitterGridCanResize(sizes[0]);
  gridHeight_ = wanted;
  if (wanted == sizes[0]) return;
  const int total = sizes[0] + sizes[1];
  SplitterGrid->setSizes({wanted, std::max(0, total - wanted)});
}

int TfraGQorv::GridRowsHeight() const {
  int rows = 2 * SG->frameWidth();
  for (int r = 0; r < 2; ++r) rows += SG->rowHeight(r);
  if (SG->horizontalScrollBar()->isVisibleTo(SG)) rows += SG->horizontalScrollBar()->sizeHint().height();
  return rows;
}

void TfraGQorv::FitChartToHeight() {
  const int grid = GridRowsHeight();
  PnlTop->setMinimumHeight(grid);
  // The status bar as high as it is laid out at the frame's width (its hint would wrap the
  // message for a narrower bar).
  const int status = SB->isHidden()            ? 0
                     : SB->hasHeightForWidth() ? SB->heightForWidth(width())
                                               : SB->sizeHint().height();
  const int room = height() - status - SBG->sizeHint().height() - SplitterGrid->handleWidth() - grid;
  if (room < MinChartHeight) {
    G->hide();
    SBG->hide();
    return;
  }
  int total = SplitterGrid->height() - SplitterGrid->handleWidth();
  if (G->isHidden()) {
    // The splitter is laid out for the frame's new height still without the scroll bar.
    total -= SBG->sizeHint().height();
    SBG->show();
    G->show();
  }
  // The grid keeps the height it was given (by a drag or the arrow pictures) at every size,
  // also back from maximised; the chart takes the rest.
  const int top = std::clamp(gridHeight_, grid, std::max(grid, total - MinChartHeight));
  const QList<int> sizes{top, std::max(0, total - top)};
  if (SplitterGrid->sizes() != sizes) SplitterGrid->setSizes(sizes);
}

void TfraGQorv::KeepScaleLabelsOffPictures() {
  // A value label stands centred on its tick: the plot starts half a label below the
  // picture row at the top and ends half a label above the editor's picture at the bottom.
  const int half = QFontMetrics(G->yAxis->tickLabelFont()).height() / 2 + 1;
  int top = 0, bottom = 0;
  for (QObject* o : G->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !w->isVisibleTo(G)) continue;
    const QRect at = w->geometry();
    if (at.height() * 2 > G->height()) continue;  // not a picture in a corner
    if (at.top() <= 0) top = std::max(top, at.bottom() + 1 + half);
    if (at.bottom() >= G->height() - 1) bottom = std::max(bottom, G->height() - at.top() + half);
  }
  QCPAxisRect* rect = G->axisRect();
  QMargins m = rect->minimumMargins();
  m.setTop(top);
  m.setBottom(bottom);
  if (m != rect->minimumMargins()) rect->setMinimumMargins(m);
}

void TfraGQorv::CountLabelsOnNewHeight() {
  const int height = G->axisRect()->rect().height();
  if (height == labelledHeight_) return;
  labelledHeight_ = height;
  for (const auto phase : {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins, QCPLayoutElement::upLayout})
    G->plotLayout()->update(phase);
}

QSize TfraGQorv::minimumSizeHint() const {
  QSize least = TfraGBase::minimumSizeHint();
  const int status = SB->isHidden() ? 0 : SB->minimumSizeHint().height();
  least.setHeight(std::min(least.height(), PnlTop->minimumHeight() + status));
  return least;
}

void TfraGQorv::resizeEvent(QResizeEvent* event) {
  guarded("TfraGQorv.FitChartToHeight", [&] { FitChartToHeight(); });
  TfraGBase::resizeEvent(event);
}

void TfraGQorv::PlaceTopControls() {
  stNextData->move(PnlTop->width() - stNextData->width(), 0);
  PnlHand->move(PnlTop->width() - PnlHand->width(), PnlTop->height() - PnlHand->height());
  Panel2->move(PnlHand->x() - Panel2->width() - 4, PnlTop->height() - Panel2->height());
  stNextData->raise();
  PnlHand->raise();
  Panel2->raise();
}

bool TfraGQorv::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PnlTop) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) PlaceTopControls();
    return false;
  }
  if (watched == ImgDown || watched == ImgUP) {
    if (event->type() == QEvent::MouseButtonRelease)
      guarded("TfraGQorv.ImgDownClick", [&] { ImgDownClick(watched); });
    return event->type() == QEvent::MouseButtonRelease;
  }
  return TfraGBase::eventFilter(watched, event);
}

}  // namespace qv
