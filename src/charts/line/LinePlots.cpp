// The line chart's panes and series: where each series draws, its pen and its name.

#include "LinePlots.h"

#include "ChartNumbers.h"
#include "Colors.h"
#include "PaneStyle.h"
#include "TArrayLine.h"
#include "TChart.h"
#include "THorizontalBars.h"
#include "TNumberTicker.h"

namespace qv {

namespace {

// Colours in the BGR-coded TColor form that BgrColour converts.
constexpr TColor cl80FFFF = 8454143, clFFFF80 = 16777088, cl0080FF = 33023, clFF8080 = 16744576;

// Defaults to a solid pen of width 1.
QPen SeriesPen(TColor c, Qt::PenStyle style = Qt::SolidLine, double width = 1) {
  return QPen(BgrColour(c), width, style);
}

// Gives the axis a TNumberTicker with the given decimals, 6 unless told otherwise, and lets the
// ticker call KeepApart on that axis.
void NumberLabels(QCPAxis* a, int decimals = 6) {
  auto ticker = QSharedPointer<TNumberTicker>::create(decimals);
  ticker->KeepApart(a);
  a->setTicker(ticker);
}

}  // namespace

// Clearing before adding keeps the graph at exactly one point, however often it is called.
void OnePoint(QCPGraph* g, double key, double value) {
  g->data()->clear();
  g->addData(key, value);
}

// The chart's default axis rect is reused as the price pane inside a nested grid, and four new
// rects become the other panes.
TLinePanes MakeLinePanes(TChart& G) {
  TLinePanes P;
  P.PriceRect = G.axisRect();
  // take removes the price rect from the top layout without deleting it. simplify then drops the
  // empty cell, so the nested grid can go in at (0, 0).
  G.plotLayout()->take(P.PriceRect);
  G.plotLayout()->simplify();
  auto* panes = new QCPLayoutGrid;
  G.plotLayout()->addElement(0, 0, panes);
  P.AccRect = new QCPAxisRect(&G);
  P.VolRect = new QCPAxisRect(&G);
  P.Hist1Rect = new QCPAxisRect(&G);
  P.Hist2Rect = new QCPAxisRect(&G);
  // The four new panes get a black background. Every axis, including the price pane's, is styled
  // by WhitePaneAxis.
  for (QCPAxisRect* r : {P.AccRect, P.VolRect, P.Hist1Rect, P.Hist2Rect}) {
    r->setBackground(Qt::black);
    for (QCPAxis* a : r->axes()) WhitePaneAxis(a);
  }
  for (QCPAxis* a : P.PriceRect->axes()) WhitePaneAxis(a);
  const std::pair<QCPAxisRect*, const char*> names[] = {{P.PriceRect, "Prezzo"},
                                                        {P.AccRect, "Accelerazione"},
                                                        {P.VolRect, "Volumi"},
                                                        {P.Hist1Rect, "Istogramma oggi"},
                                                        {P.Hist2Rect, "Istogramma ieri"}};
  for (const auto& [pane, name] : names) TChart::NamePane(pane, name);
  P.PriceColumn = new QCPLayoutGrid;
  P.PriceColumn->addElement(0, 0, P.PriceRect);
  P.PriceColumn->addElement(1, 0, P.VolRect);
  // A 50:30 split gives the price pane 5/8 of the column and the volume pane 3/8. Combined with
  // the 20:80 rows below, the price pane spans 20 to 70 % of the height and the volume pane 70 to
  // 100 %.
  P.PriceColumn->setRowStretchFactors({50, 30});
  P.PriceColumn->setRowSpacing(0);
  // Row 0: the acceleration pane; row 1: price column, gap, histogram, gap, histogram.
  panes->addElement(0, 0, P.AccRect);
  panes->addElement(1, 0, P.PriceColumn);
  // Columns 1 and 3 stay empty as gaps. For example, 1000 px splits 480 / 120 / 150 / 50 / 200
  // across the price column, gap, first histogram, gap and second histogram. The acceleration pane
  // in row 0 takes column 0's width too.
  panes->addElement(1, 2, P.Hist1Rect);
  panes->addElement(1, 4, P.Hist2Rect);
  panes->setRowStretchFactors({20, 80});
  panes->setColumnStretchFactors({48, 12, 15, 5, 20});
  panes->setRowSpacing(0);
  panes->setColumnSpacing(0);
  // The three left panes share left and right margins, so their plot areas line up over the same
  // point range.
  auto* leftAligned = new QCPMarginGroup(&G);
  for (QCPAxisRect* r : {P.AccRect, P.PriceRect, P.VolRect}) r->setMarginGroup(QCP::msLeft | QCP::msRight, leftAligned);

  P.AxBottom = P.PriceRect->axis(QCPAxis::atBottom);
  P.AxLeft = P.PriceRect->axis(QCPAxis::atLeft);
  P.AxRight = P.PriceRect->axis(QCPAxis::atRight);
  // Prices are read on the right axis. The left axis is hidden but still serves as the value axis
  // of the "TAB" series.
  P.AxLeft->setVisible(false);
  P.AxRight->setVisible(true);
  P.AxRight->setTicks(true);
  P.AxRight->setTickLabels(true);
  P.AxRight->setBasePen(Qt::NoPen);
  NumberLabels(P.AxRight);
  // With a text ticker, the bottom axis shows only the tick labels given to it explicitly.
  P.AxBottom->setTicker(QSharedPointer<QCPAxisTickerText>::create());
  P.AxBottom->setTickLabelColor(Qt::white);
  P.PriceRect->axis(QCPAxis::atTop)->setVisible(true);
  P.PriceRect->axis(QCPAxis::atTop)->setTicks(false);

  // The key axes of the other two left panes follow the price pane's.
  for (QCPAxisRect* r : {P.AccRect, P.VolRect}) {
    QCPAxis* key = r->axis(QCPAxis::atBottom);
    key->setTicks(false);
    key->setTickLabels(false);
    // The link is one-way: the price pane's key range drives the other two panes, not the reverse.
    // Using key as the context ends the connection when that axis goes away.
    QObject::connect(P.AxBottom, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), key,
                     [key](const QCPRange& range) { key->setRange(range); });
  }
  // Custom[1] carries the acceleration values, with 6 decimals on the pane's right.
  P.Custom[1] = P.AccRect->axis(QCPAxis::atRight);
  P.Custom[1]->setVisible(true);
  P.Custom[1]->setBasePen(Qt::NoPen);
  NumberLabels(P.Custom[1]);
  P.Custom[6] = P.AccRect->axis(QCPAxis::atLeft);
  // The book-pressure axis is fixed at 0.2 to 0.8, with ticks every 0.2 (0.2, 0.4, 0.6, 0.8) and
  // no labels.
  P.Custom[6]->setRange(0.2, 0.8);
  P.Custom[6]->setTicker(QSharedPointer<QCPAxisTickerFixed>::create());
  P.Custom[6]->ticker().staticCast<QCPAxisTickerFixed>()->setTickStep(0.2);
  P.Custom[6]->setTickLabels(false);
  // The volume pane's right axis labels the 10-sum with 0 decimals. Its left axis carries
  // "Volumes" without labels.
  P.Custom[7] = P.VolRect->axis(QCPAxis::atRight);
  P.Custom[7]->setVisible(true);
  NumberLabels(P.Custom[7], 0);
  P.Custom[9] = P.VolRect->axis(QCPAxis::atLeft);
  P.Custom[9]->setTickLabels(false);
  // Two extra left axes on the price pane. Custom[8] is hidden, and Custom[10] (the 30-minute
  // sum's axis) shows neither ticks nor labels.
  P.Custom[8] = P.PriceRect->addAxis(QCPAxis::atLeft);
  WhitePaneAxis(P.Custom[8]);
  P.Custom[8]->setVisible(false);
  P.Custom[10] = P.PriceRect->addAxis(QCPAxis::atLeft);
  WhitePaneAxis(P.Custom[10]);
  P.Custom[10]->setTickLabels(false);
  P.Custom[10]->setBasePen(Qt::NoPen);
  P.Custom[10]->setTicks(false);
  // In each histogram, the left axis gets 6 decimals and the bottom axis 0. The bars take the left
  // axis as key and the bottom as value, while the marker graphs take them the other way round.
  P.Custom[2] = P.Hist1Rect->axis(QCPAxis::atBottom);
  P.Custom[3] = P.Hist1Rect->axis(QCPAxis::atLeft);
  P.Custom[4] = P.Hist2Rect->axis(QCPAxis::atBottom);
  P.Custom[5] = P.Hist2Rect->axis(QCPAxis::atLeft);
  NumberLabels(P.Custom[3]);
  NumberLabels(P.Custom[5]);
  NumberLabels(P.Custom[4], 0);
  NumberLabels(P.Custom[2], 0);
  // The histograms are narrow: a few volume labels, apart.
  for (QCPAxis* volumes : {P.Custom[2], P.Custom[4]}) volumes->ticker()->setTickCount(3);
  // Grids are turned off on every axis of all five panes.
  for (QCPAxisRect* r : {P.AccRect, P.PriceRect, P.VolRect, P.Hist1Rect, P.Hist2Rect})
    for (QCPAxis* a : r->axes()) a->grid()->setVisible(false);
  return P;
}

// Three builders create each plottable, store it at its index in ByIndex and return it typed for
// its named field. Markers draw no connecting line and take their pen from the scatter shape. Bars
// get a white outline and a silver fill.
TLineSeries MakeLineSeries(TChart& G, const TLinePanes& P) {
  TLineSeries S;
  auto line = [&](int i, QCPAxis* key, QCPAxis* value, const char* title, TColor c, Qt::PenStyle style) {
    auto* s = new TArrayLine(key, value);
    s->setName(title);
    s->setPen(SeriesPen(c, style));
    s->setAntialiased(false);
    S.ByIndex[static_cast<std::size_t>(i)] = s;
    return s;
  };
  auto marker = [&](int i, QCPAxis* key, QCPAxis* value, const char* title, const QCPScatterStyle& shape) {
    auto* g = new QCPGraph(key, value);
    g->setName(title);
    g->setLineStyle(QCPGraph::lsNone);
    g->setScatterStyle(shape);
    g->setPen(shape.pen());
    S.ByIndex[static_cast<std::size_t>(i)] = g;
    return g;
  };
  auto bars = [&](int i, QCPAxis* key, QCPAxis* value, const char* title) {
    auto* b = new THorizontalBars(key, value);
    b->setName(title);
    b->setPen(QPen(Qt::white));
    b->setBrush(BgrColour(clSilver));
    S.ByIndex[static_cast<std::size_t>(i)] = b;
    return b;
  };
  // These are the acceleration and volume panes' own key axes, which MakeLinePanes ties to
  // AxBottom's range.
  QCPAxis* accKey = P.AccRect->axis(QCPAxis::atBottom);
  QCPAxis* volKey = P.VolRect->axis(QCPAxis::atBottom);
  S.PriceLine = line(0, P.AxBottom, P.AxRight, "Prezzo", clLime, Qt::SolidLine);
  S.TabLine = line(1, P.AxBottom, P.AxLeft, "TAB", clFFFF80, Qt::DotLine);
  S.MeanLine = line(2, P.AxBottom, P.AxRight, "Media Close", clWhite, Qt::DotLine);
  S.AccLine = line(3, accKey, P.Custom[1], "Accelerazione", cl80FFFF, Qt::SolidLine);
  S.TodayBars = bars(4, P.Custom[3], P.Custom[2], "IstogrammiOggi");
  S.YesterdayBars = bars(5, P.Custom[5], P.Custom[4], "Istogrammi Ieri");
  S.TodayMark = marker(6, P.Custom[2], P.Custom[3], "IstOggiPos", LeftTriangle(cl0080FF, 8));
  S.YesterdayMark = marker(7, P.Custom[4], P.Custom[5], "IstIeriPos", LeftTriangle(cl0080FF, 8));
  S.PriceMark = marker(8, P.AxBottom, P.AxRight, "PosPrezzo", LeftTriangle(cl0080FF, 8));
  S.AccMark = marker(9, accKey, P.Custom[1], "PosAccelerazione", FilledScatter(QCPScatterStyle::ssTriangle, clRed, 6));
  S.BollUpLine = line(10, P.AxBottom, P.AxRight, "BollUP", clYellow, Qt::DotLine);
  S.BollDownLine = line(11, P.AxBottom, P.AxRight, "BollDOWN", clYellow, Qt::DotLine);
  S.PressBookLine = line(12, accKey, P.Custom[6], "PressBook", clFFFF80, Qt::SolidLine);
  S.BpvLine = line(13, P.AxBottom, P.AxRight, "BPV", clFuchsia, Qt::DotLine);
  S.Vol10Line = line(14, volKey, P.Custom[7], "SommaVol_10", cl80FFFF, Qt::SolidLine);
  S.TodayBvpMark = marker(15, P.Custom[2], P.Custom[3], "IstOggiBVP", LeftTriangle(clFuchsia, 8));
  S.BvpRTLine = line(16, P.AxBottom, P.AxRight, "BVP RT", clRed, Qt::DotLine);
  S.AccPriceMark = marker(17, P.AxBottom, P.AxRight, "PosAccelerazioneSuPrezzo",
                          FilledScatter(QCPScatterStyle::ssTriangle, clRed, 6));
  S.BvpRT2Line = line(18, P.AxBottom, P.AxRight, "BVP RT2", clLime, Qt::DotLine);
  S.LongTrades = marker(19, P.AxBottom, P.AxRight, "LongTrades",
                        QCPScatterStyle(QCPScatterStyle::ssDiamond, BgrColour(8421440), BgrColour(clAqua), 8));
  S.ShortTrades = marker(20, P.AxBottom, P.AxRight, "ShortTrades",
                         QCPScatterStyle(QCPScatterStyle::ssDiamond, BgrColour(cl0080FF), BgrColour(clYellow), 8));
  S.VolumeLine = line(21, volKey, P.Custom[9], "Volumes", clFF8080, Qt::SolidLine);
  // The volume series is drawn as impulses.
  S.VolumeLine->SetImpulses(true);
  S.Sum30Line = line(22, P.AxBottom, P.Custom[10], "Somma30Minuti", cl0080FF, Qt::SolidLine);
  S.Sum30PriceMark =
      marker(23, P.AxBottom, P.AxRight, "PosAcc30SuPrezzo", FilledScatter(QCPScatterStyle::ssDiamond, clFFFF80, 7));
  S.Sum30AccMark = marker(24, P.AxBottom, P.Custom[10], "PosAcc30SuAccelerazione",
                          FilledScatter(QCPScatterStyle::ssDiamond, clFFFF80, 7));
  // Built off: the bands, BPV, 'SommaVol_10', the real-time BVP lines and 'Volumes'.
  for (int i : {10, 11, 13, 14, 16, 18, 21}) S.ByIndex[static_cast<std::size_t>(i)]->setVisible(false);
  // The price series on top of the others.
  G.addLayer("price", G.layer("main"), QCustomPlot::limAbove);
  // The "price" layer sits directly above "main", so the price line is drawn over the series on
  // that layer.
  S.PriceLine->setLayer("price");
  return S;
}

}  // namespace qv
