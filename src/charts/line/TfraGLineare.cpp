// Components of the line chart and the handlers that only switch what it shows.

#include "TfraGLineare.h"

#include "LineIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>

#include "LineViewExtremes.h"
#include "PaneStyle.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "THorizontalBars.h"
#include "THorizontalLineTool.h"
#include "TNumberTicker.h"
#include "ChartWindow.h"
#include "FrameShell.h"
#include "EngineFormat.h"
#include "util/TLatestFileWriter.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

constexpr TColor cl80FFFF = 8454143, clFFFF80 = 16777088, cl0080FF = 33023, clFF8080 = 16744576;

QPen Pen(TColor c, Qt::PenStyle style = Qt::SolidLine, double width = 1) { return QPen(BgrColour(c), width, style); }

void NumberLabels(QCPAxis* a, int decimals = 6) { a->setTicker(QSharedPointer<TNumberTicker>::create(decimals)); }

QPixmap Icon(const QColor& fill, const QString& letter, bool lit) {
  QPixmap pm(16, 15);
  pm.fill(lit ? fill : QColor(0x30, 0x30, 0x30));
  QPainter p(&pm);
  p.setPen(lit ? Qt::black : fill);
  p.setFont(QFont("Tahoma", 7, QFont::Bold));
  p.drawText(pm.rect(), Qt::AlignCenter, letter);
  return pm;
}

QLabel* ImageLabel(QWidget* parent, const char* name, const QPixmap& pm, bool visible, QPoint at) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setPixmap(pm);
  l->setFixedSize(pm.size());
  l->setCursor(Qt::PointingHandCursor);
  l->setVisible(visible);
  l->move(at);
  return l;
}

const TAccStyleRow AccStyles[] = {
    {TAccStyle::Normal, false, 1, false},
    {TAccStyle::Bold, false, 2, true},
    {TAccStyle::SingleColor, true, 1, true},
    {TAccStyle::SingleColorBold, true, 2, true},
};

const TSeriesPreset Presets[] = {
    {9, 1, 1, 1, 1}, {10, 1, 0, -1, 1}, {11, 0, 1, -1, 1}, {12, 1, 1, -1, 0}, {27, 1, 0, 0, 0}, {58, 1, 0, 1, 0},
};

}  // namespace

QPixmap LineIcon(const QColor& fill, const QString& letter, bool lit) { return Icon(fill, letter, lit); }

QLabel* LineImageLabel(QWidget* parent, const char* name, const QPixmap& pm, bool visible, QPoint at) {
  return ImageLabel(parent, name, pm, visible, at);
}

const TAccStyleRow& AccStyleRow(TAccStyle s) { return AccStyles[static_cast<int>(s)]; }

TAccStyle NextAccStyle(TAccStyle s) { return static_cast<TAccStyle>((static_cast<int>(s) + 1) % 4); }

TAccStyle StoredAccStyle(std::int32_t code) {
  switch (code) {
    case 1: return TAccStyle::Bold;
    case 2: return TAccStyle::SingleColorBold;
    case 3: return TAccStyle::SingleColor;
    default: return TAccStyle::Normal;
  }
}

const TSeriesPreset* FindSeriesPreset(std::int32_t code) {
  for (const TSeriesPreset& p : Presets)
    if (p.Code == code) return &p;
  return nullptr;
}

TfraGLineare::TfraGLineare(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGBase(owner, style, context) {
  setObjectName("fraGLineare");
  resize(891, 454);
  CreatePeakMonitorPanel();
  G->Tag = VisibleDefault;
  CreatePanes();
  CreateSeries();
  // Tools after the base's five, at their indexes.
  ChartTool6 = new THorizontalLineTool(*G, AxRight);
  ChartTool6->SetPen(Pen(7303023, Qt::DotLine));
  ChartTool6->Item()->setLayer("background");
  ChartTool7 = new TUserLinesTool(*G);
  ChartTool8 = new THorizontalLineTool(*G, Custom[6]);
  ChartTool9 = new THorizontalLineTool(*G, Custom[6]);
  ChartTool10 = new TUserLinesTool(*G);
  ChartTool11 = new TUserLinesTool(*G);
  ChartTool12 = new TUserLinesTool(*G);
  ChartTool13 = new TUserLinesTool(*G);
  ChartTool14 = new THorizontalLineTool(*G, Custom[1]);
  ChartTool15 = new THorizontalLineTool(*G, Custom[7]);
  for (TChartTool* t : std::initializer_list<TChartTool*>{ChartTool6, ChartTool7, ChartTool8, ChartTool9, ChartTool10,
                                                         ChartTool11, ChartTool12, ChartTool13, ChartTool14,
                                                         ChartTool15})
    G->AddTool(t);
  ChartTool6->SetActive(false);
  for (THorizontalLineTool* t : {ChartTool8, ChartTool9}) t->SetPen(Pen(0xFF0000, Qt::DotLine));
  ChartTool8->SetValue(0.3);
  ChartTool9->SetValue(0.7);
  ChartTool14->SetPen(Pen(clAqua, Qt::DotLine));
  ChartTool15->SetPen(Pen(16744703, Qt::DotLine));
  ChartTool14->SetActive(false);
  ChartTool15->SetActive(false);
  ChartTool11->setObjectName("yellow");
  CreateIcons();
  CreateHelpButtons();
  CreateToolIcons();
  PaneReadouts = {{0, TPaneText::TimePrice},
                  {4, TPaneText::PriceVolume},
                  {5, TPaneText::PriceVolume},
                  {3, TPaneText::TimeValue},
                  {14, TPaneText::TimeValue}};
  LineToolIndex = 1;
  PeakSettings = {};
  Acc30Export = true;
  Acc30Lines = {"primo record"};
  G->installEventFilter(this);
  connect(G, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) {
    guarded("TfraGLineare.GMouseDown", [&] { GMouseDown(e); });
  });
  connect(G, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) {
    guarded("TfraGLineare.GMouseMove", [&] { GMouseMove(e); });
  });
  connect(G, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* e) {
    guarded("TfraGLineare.GMouseUp", [&] { GMouseUp(e); });
  });
  connect(G, &QCustomPlot::beforeReplot, this, [this] { PrepareRepaint(); });
  // The 30-minute file follows the throttled repaints, the last one included.
  connect(G, &QCustomPlot::afterReplot, this, [this] {
    if (!acc30Pending_ || !Acc30Export) return;
    acc30Pending_ = false;
    guarded("TfraGLineare.RidisegnaGrafico", [&] { WriteAcc30File(); });
  });
  LayoutPanes();
}

TfraGLineare::~TfraGLineare() = default;

// Five panes: a left column of acceleration, price and volume panes sharing the point
// axis, and the two histograms right of it.
void TfraGLineare::CreatePanes() {
  PriceRect = G->axisRect();
  G->plotLayout()->take(PriceRect);
  G->plotLayout()->simplify();
  auto* panes = new QCPLayoutGrid;
  G->plotLayout()->addElement(0, 0, panes);
  AccRect = new QCPAxisRect(G);
  VolRect = new QCPAxisRect(G);
  Hist1Rect = new QCPAxisRect(G);
  Hist2Rect = new QCPAxisRect(G);
  for (QCPAxisRect* r : {AccRect, VolRect, Hist1Rect, Hist2Rect}) {
    r->setBackground(Qt::black);
    for (QCPAxis* a : r->axes()) WhitePaneAxis(a);
  }
  for (QCPAxis* a : PriceRect->axes()) WhitePaneAxis(a);
  priceColumn_ = new QCPLayoutGrid;
  priceColumn_->addElement(0, 0, PriceRect);
  priceColumn_->addElement(1, 0, VolRect);
  priceColumn_->setRowStretchFactors({50, 30});
  priceColumn_->setRowSpacing(0);
  // Row 0: the acceleration pane; row 1: price column, gap, histogram, gap, histogram.
  panes->addElement(0, 0, AccRect);
  panes->addElement(1, 0, priceColumn_);
  panes->addElement(1, 2, Hist1Rect);
  panes->addElement(1, 4, Hist2Rect);
  panes->setRowStretchFactors({20, 80});
  panes->setColumnStretchFactors({48, 12, 15, 5, 20});
  panes->setRowSpacing(0);
  panes->setColumnSpacing(0);
  auto* leftAligned = new QCPMarginGroup(G);
  for (QCPAxisRect* r : {AccRect, PriceRect, VolRect}) r->setMarginGroup(QCP::msLeft | QCP::msRight, leftAligned);

  AxBottom = PriceRect->axis(QCPAxis::atBottom);
  AxLeft = PriceRect->axis(QCPAxis::atLeft);
  AxRight = PriceRect->axis(QCPAxis::atRight);
  AxLeft->setVisible(false);
  AxRight->setVisible(true);
  AxRight->setTicks(true);
  AxRight->setTickLabels(true);
  AxRight->setBasePen(Qt::NoPen);
  NumberLabels(AxRight);
  AxBottom->setTicker(QSharedPointer<QCPAxisTickerText>::create());
  AxBottom->setTickLabelColor(Qt::white);
  PriceRect->axis(QCPAxis::atTop)->setVisible(true);
  PriceRect->axis(QCPAxis::atTop)->setTicks(false);

  // The key axes of the other two left panes follow the price pane's.
  for (QCPAxisRect* r : {AccRect, VolRect}) {
    QCPAxis* key = r->axis(QCPAxis::atBottom);
    key->setTicks(false);
    key->setTickLabels(false);
    connect(AxBottom, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), key,
            [key](const QCPRange& range) { key->setRange(range); });
  }
  Custom[1] = AccRect->axis(QCPAxis::atRight);
  Custom[1]->setVisible(true);
  Custom[1]->setBasePen(Qt::NoPen);
  NumberLabels(Custom[1]);
  Custom[6] = AccRect->axis(QCPAxis::atLeft);
  Custom[6]->setRange(0.2, 0.8);
  Custom[6]->setTicker(QSharedPointer<QCPAxisTickerFixed>::create());
  Custom[6]->ticker().staticCast<QCPAxisTickerFixed>()->setTickStep(0.2);
  Custom[6]->setTickLabels(false);
  Custom[7] = VolRect->axis(QCPAxis::atRight);
  Custom[7]->setVisible(true);
  NumberLabels(Custom[7], 0);
  Custom[9] = VolRect->axis(QCPAxis::atLeft);
  Custom[9]->setTickLabels(false);
  Custom[8] = PriceRect->addAxis(QCPAxis::atLeft);
  WhitePaneAxis(Custom[8]);
  Custom[8]->setVisible(false);
  Custom[10] = PriceRect->addAxis(QCPAxis::atLeft);
  WhitePaneAxis(Custom[10]);
  Custom[10]->setTickLabels(false);
  Custom[10]->setBasePen(Qt::NoPen);
  Custom[10]->setTicks(false);
  Custom[2] = Hist1Rect->axis(QCPAxis::atBottom);
  Custom[3] = Hist1Rect->axis(QCPAxis::atLeft);
  Custom[4] = Hist2Rect->axis(QCPAxis::atBottom);
  Custom[5] = Hist2Rect->axis(QCPAxis::atLeft);
  NumberLabels(Custom[3]);
  NumberLabels(Custom[5]);
  NumberLabels(Custom[4], 0);
  NumberLabels(Custom[2], 0);
  // The histograms are narrow: a few volume labels, apart.
  for (QCPAxis* volumes : {Custom[2], Custom[4]}) volumes->ticker()->setTickCount(3);
  for (QCPAxisRect* r : {AccRect, PriceRect, VolRect, Hist1Rect, Hist2Rect})
    for (QCPAxis* a : r->axes()) a->grid()->setVisible(false);
}

void TfraGLineare::CreateSeries() {
  auto line = [&](int i, QCPAxis* key, QCPAxis* value, const char* title, TColor c, Qt::PenStyle style) {
    auto* s = new TArrayLine(key, value);
    s->setName(title);
    s->setPen(Pen(c, style));
    s->setAntialiased(false);
    Series[static_cast<std::size_t>(i)] = s;
    return s;
  };
  auto marker = [&](int i, QCPAxis* key, QCPAxis* value, const char* title, const QCPScatterStyle& shape) {
    auto* g = new QCPGraph(key, value);
    g->setName(title);
    g->setLineStyle(QCPGraph::lsNone);
    g->setScatterStyle(shape);
    g->setPen(shape.pen());
    Series[static_cast<std::size_t>(i)] = g;
    return g;
  };
  auto bars = [&](int i, QCPAxis* key, QCPAxis* value, const char* title) {
    auto* b = new THorizontalBars(key, value);
    b->setName(title);
    b->setPen(QPen(Qt::white));
    b->setBrush(BgrColour(clSilver));
    Series[static_cast<std::size_t>(i)] = b;
    return b;
  };
  QCPAxis* accKey = AccRect->axis(QCPAxis::atBottom);
  QCPAxis* volKey = VolRect->axis(QCPAxis::atBottom);
  Series1 = line(0, AxBottom, AxRight, "Prezzo", clLime, Qt::SolidLine);
  Series10 = line(1, AxBottom, AxLeft, "TAB", clFFFF80, Qt::DotLine);
  Series11 = line(2, AxBottom, AxRight, "Media Close", clWhite, Qt::DotLine);
  Series12 = line(3, accKey, Custom[1], "Accelerazione", cl80FFFF, Qt::SolidLine);
  Series2 = bars(4, Custom[3], Custom[2], "IstogrammiOggi");
  Series3 = bars(5, Custom[5], Custom[4], "Istogrammi Ieri");
  Series4 = marker(6, Custom[2], Custom[3], "IstOggiPos", LeftTriangle(cl0080FF, 8));
  Series5 = marker(7, Custom[4], Custom[5], "IstIeriPos", LeftTriangle(cl0080FF, 8));
  Series6 = marker(8, AxBottom, AxRight, "PosPrezzo", LeftTriangle(cl0080FF, 8));
  Series7 = marker(9, accKey, Custom[1], "PosAccelerazione", FilledScatter(QCPScatterStyle::ssTriangle, clRed, 6));
  Series8 = line(10, AxBottom, AxRight, "BollUP", clYellow, Qt::DotLine);
  Series9 = line(11, AxBottom, AxRight, "BollDOWN", clYellow, Qt::DotLine);
  Series13 = line(12, accKey, Custom[6], "PressBook", clFFFF80, Qt::SolidLine);
  Series14 = line(13, AxBottom, AxRight, "BPV", clFuchsia, Qt::DotLine);
  Series15 = line(14, volKey, Custom[7], "SommaVol_10", cl80FFFF, Qt::SolidLine);
  Series16 = marker(15, Custom[2], Custom[3], "IstOggiBVP", LeftTriangle(clFuchsia, 8));
  Series17 = line(16, AxBottom, AxRight, "BVP RT", clRed, Qt::DotLine);
  Series18 = marker(17, AxBottom, AxRight, "PosAccelerazioneSuPrezzo", FilledScatter(QCPScatterStyle::ssTriangle, clRed, 6));
  Series19 = line(18, AxBottom, AxRight, "BVP RT2", clLime, Qt::DotLine);
  LongTrades = marker(19, AxBottom, AxRight, "LongTrades",
                      QCPScatterStyle(QCPScatterStyle::ssDiamond, BgrColour(8421440), BgrColour(clAqua), 8));
  ShortTrades = marker(20, AxBottom, AxRight, "ShortTrades",
                       QCPScatterStyle(QCPScatterStyle::ssDiamond, BgrColour(cl0080FF), BgrColour(clYellow), 8));
  Series20 = line(21, volKey, Custom[9], "Volumes", clFF8080, Qt::SolidLine);
  Series20->SetImpulses(true);
  Series21 = line(22, AxBottom, Custom[10], "Somma30Minuti", cl0080FF, Qt::SolidLine);
  Series22 = marker(23, AxBottom, AxRight, "PosAcc30SuPrezzo", FilledScatter(QCPScatterStyle::ssDiamond, clFFFF80, 7));
  Series23 = marker(24, AxBottom, Custom[10], "PosAcc30SuAccelerazione", FilledScatter(QCPScatterStyle::ssDiamond, clFFFF80, 7));
  // Built off: the bands, BPV, 'SommaVol_10', the real-time BVP lines and 'Volumes'.
  for (int i : {10, 11, 13, 14, 16, 18, 21}) SetSeriesActive(i, false);
  // The price series on top of the others.
  G->addLayer("price", G->layer("main"), QCustomPlot::limAbove);
  Series1->setLayer("price");
}

void TfraGLineare::CreateIcons() {
  const QColor yellow(0xFF, 0xFF, 0x80);
  struct IconDef {
    QLabel*& field;
    const char* name;
    QColor colour;
    const char* letter;
    bool visible;
    QPoint at;
  };
  const IconDef icons[] = {
      {ImgAccNormal, "ImgAccNormal", yellow, "A", true, {2, 20}},
      {ImgAccBold, "ImgAccBold", yellow, "B", false, {2, 20}},
      {ImgAccSingleColor, "ImgAccSingleColor", yellow, "S", false, {2, 20}},
      {ImgAccSingleColorBold, "ImgAccSingleColorBold", yellow, "SB", false, {2, 20}},
      {ImgAccNormal_Giu, "ImgAccNormal_Giu", yellow, "A", true, {2, 380}},
      {ImgAccBold_Giu, "ImgAccBold_Giu", yellow, "B", false, {2, 380}},
      {ImgAccSingleColor_Giu, "ImgAccSingleColor_Giu", yellow, "S", false, {2, 380}},
      {ImgAccSingleColorBold_Giu, "ImgAccSingleColorBold_Giu", yellow, "SB", false, {2, 380}},
      {PriceGreen, "PriceGreen", QColor(0, 0xFF, 0), "P", false, {2, 100}},
      {PriceColor, "PriceColor", QColor(0xFF, 0x80, 0), "P", true, {2, 100}},
      {BVP, "BVP", QColor(0xFF, 0, 0xFF), "V", true, {2, 118}},
      {ImgVolume, "ImgVolume", QColor(0x80, 0x80, 0xFF), "Vo", true, {2, 136}},
      {ImgSomma30Off, "ImgSomma30Off", QColor(0xFF, 0x80, 0), "30", false, {2, 154}},
      {ImgSomma30On, "ImgSomma30On", QColor(0xFF, 0x80, 0), "30", true, {2, 154}},
  };
  for (const IconDef& d : icons) d.field = ImageLabel(G, d.name, Icon(d.colour, d.letter, d.visible), d.visible, d.at);
  pnlAccSuGiu = new QWidget(G);
  pnlAccSuGiu->setObjectName("pnlAccSuGiu");
  pnlAccSuGiu->setGeometry(2, 40, 16, 15);
  ImgAccGIU = ImageLabel(pnlAccSuGiu, "ImgAccGIU", Icon(yellow, "v", true), true, {0, 0});
  ImgAccSU = ImageLabel(pnlAccSuGiu, "ImgAccSU", Icon(yellow, "^", true), false, {0, 0});
  Panel16 = new QWidget(G);
  Panel16->setObjectName("Panel16");
  Panel16->setGeometry(20, 60, 90, 20);
  edtDynamicOS = new QLineEdit(Panel16);
  edtDynamicOS->setObjectName("edtDynamicOS");
  edtDynamicOS->setGeometry(0, 0, 50, 20);
  edtDynamicOS->installEventFilter(this);
  st3000 = new QLabel("3000", Panel16);
  st3000->setObjectName("st3000");
  st3000->setStyleSheet("color: white");
  st3000->setCursor(Qt::PointingHandCursor);
  st3000->setGeometry(55, 0, 35, 20);
  for (QLabel* l : {ImgAccNormal, ImgAccBold, ImgAccSingleColor, ImgAccSingleColorBold, ImgAccNormal_Giu,
                    ImgAccBold_Giu, ImgAccSingleColor_Giu, ImgAccSingleColorBold_Giu, PriceGreen, PriceColor, BVP,
                    ImgVolume, ImgSomma30Off, ImgSomma30On, ImgAccGIU, ImgAccSU, st3000})
    l->installEventFilter(this);
}

// One hidden panel per help picture; the picture's Tag is its help topic.
void TfraGLineare::CreateHelpButtons() {
  struct HelpDef {
    QWidget** field;
    const char* panel;
    int topic;
    QPoint at;
  };
  const HelpDef defs[] = {
      {&pnlImage01, "pnlImage01", 0, {20, 0}},   {&pnlImage02, "pnlImage02", 1, {0, 20}},
      {&pnlImage03, "pnlImage03", 2, {20, 0}},   {nullptr, "Panel1", 8, {40, 2}},
      {nullptr, "Panel2", 9, {60, 2}},           {nullptr, "Panel3", 11, {80, 2}},
      {nullptr, "Panel4", 12, {100, 2}},         {nullptr, "Panel5", 13, {120, 2}},
      {&Panel6, "Panel6", 14, {0, 0}},           {&Panel7, "Panel7", 62, {0, 0}},
      {nullptr, "Panel8", 63, {140, 2}},         {nullptr, "Panel9", 64, {160, 2}},
      {nullptr, "Panel10", 65, {180, 2}},        {nullptr, "Panel11", 66, {200, 2}},
      {nullptr, "Panel12", 46, {220, 2}},        {nullptr, "Panel15", 50, {240, 2}},
  };
  for (const HelpDef& d : defs) {
    auto* panel = new QWidget(G);
    panel->setObjectName(d.panel);
    panel->setProperty("Tag", HelpPanelTag);
    panel->setGeometry(QRect(d.at, QSize(16, 16)));
    auto* picture = new QLabel("?", panel);
    picture->setObjectName(QString(d.panel) + "Image");
    picture->setProperty("Tag", d.topic);
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet("color: black; background: yellow");
    picture->setGeometry(0, 0, 16, 16);
    picture->setCursor(Qt::PointingHandCursor);
    picture->installEventFilter(this);
    panel->hide();
    if (d.field) *d.field = panel;
  }
}

void TfraGLineare::Image1Click(QObject* Sender) {
  if (IFrameShell* shell = InstalledFrameShell())
    if (auto* w = qobject_cast<QWidget*>(Sender))
      shell->ShowHelp(w->property("Tag").toInt(), w->toolTip().toStdString());
}

bool TfraGLineare::eventFilter(QObject* watched, QEvent* event) {
  // The read-out panes follow the chart's own size: a maximised window resizes the chart
  // after the frame.
  if (watched == G && event->type() == QEvent::Resize) {
    guarded("TfraGLineare.FrameResize", [&] { LayoutPanes(); });
    return false;
  }
  if (ToolIconEvent(watched, event)) return true;
  if (watched == edtDynamicOS && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      guarded("TfraGLineare.edtDynamicOSKeyDown", [&] { edtDynamicOSKeyDown(13); });
      return true;
    }
    return false;
  }
  if (event->type() != QEvent::MouseButtonRelease) return TfraGBase::eventFilter(watched, event);
  bool mine = true;
  guarded("TfraGLineare.ImageClick", [&] {
    if (watched == ImgAccNormal || watched == ImgAccBold || watched == ImgAccSingleColor ||
        watched == ImgAccSingleColorBold)
      ImgAccBoldClick(watched);
    else if (watched == ImgAccNormal_Giu || watched == ImgAccBold_Giu || watched == ImgAccSingleColor_Giu ||
             watched == ImgAccSingleColorBold_Giu)
      ImgAccSingleColorBold_GiuClick(watched);
    else if (watched == ImgAccGIU || watched == ImgAccSU)
      ImgAccGIUClick(watched);
    else if (watched == PriceGreen || watched == PriceColor)
      PriceGreenClick();
    else if (watched == BVP)
      ToggleBVP();
    else if (watched == ImgVolume)
      ImgVolumeClick();
    else if (watched == ImgSomma30Off || watched == ImgSomma30On)
      ImgSomma30OffClick(watched);
    else if (watched == st3000)
      st3000Click();
    else if (watched->parent() && watched->parent()->property("Tag").toInt() == HelpPanelTag)
      Image1Click(watched);
    else
      mine = false;
  });
  return mine ? true : TfraGBase::eventFilter(watched, event);
}

// ---- series on and off ----

bool TfraGLineare::SeriesActive(int i) const { return Series.at(static_cast<std::size_t>(i))->visible(); }

void TfraGLineare::SetSeriesActive(int i, bool on) { Series.at(static_cast<std::size_t>(i))->setVisible(on); }

void TfraGLineare::InitTools() {
  TfraGBase::InitTools();
  ChartTool1->SetDotted(true);
  cursorOff_ = false;
  for (TUserLinesTool* t : std::initializer_list<TUserLinesTool*>{ChartTool2, ChartTool7}) t->SetActive(true);
}

void TfraGLineare::SetSeriesPreset(std::int32_t Code) {
  TfraGBase::SetSeriesPreset(Code);
  bollState_ = Code;
  if (const TSeriesPreset* p = FindSeriesPreset(Code)) {
    auto apply = [&](int state, std::initializer_list<int> series) {
      if (state < 0) return;
      for (int i : series) SetSeriesActive(i, state != 0);
    };
    apply(p->Price, {0});
    apply(p->Tab, {1});
    apply(p->Mean, {2});
    apply(p->Bands, {10, 11});
  }
  AutoscaleVisible();
  G->Repaint();
}

void TfraGLineare::ToggleBVP() {
  TfraGBase::ToggleBVP();
  SetSeriesActive(13, !SeriesActive(13));
  G->Repaint();
}

void TfraGLineare::ToggleAcc10() {
  TfraGBase::ToggleAcc10();
  SetSeriesActive(14, !SeriesActive(14));
  if (Calc->PeakMonitorState.PMOn) ChartTool15->SetActive(SeriesActive(14));
  LayoutPanes();
  AutoscaleVisible();
  G->Repaint();
}

void TfraGLineare::ImgVolumeClick() {
  SetSeriesActive(VolumesIndex, !SeriesActive(VolumesIndex));
  UpdateVolumePane();
  AutoscaleVisible();
  G->Repaint();
}

void TfraGLineare::ImgSomma30OffClick(QObject* Sender) {
  const bool on = Sender != ImgSomma30On;
  SetSeriesActive(22, on);
  SetSeriesActive(24, on);
  ImgSomma30On->setVisible(on);
  ImgSomma30Off->setVisible(!on);
  Acc30Export = on;
  G->Repaint();
}

void TfraGLineare::PriceGreenClick() {
  const bool green = !PriceGreen->isVisible();
  PriceGreen->setVisible(green);
  PriceColor->setVisible(!green);
  PriceSingleColour = green;
  Series1->SetSingleColour(green);
  G->Repaint();
}

void TfraGLineare::SetAccStyle(TAccStyle s) {
  AccStyle = s;
  const TAccStyleRow& row = AccStyleRow(s);
  QLabel* icons[] = {ImgAccNormal, ImgAccBold, ImgAccSingleColor, ImgAccSingleColorBold};
  for (int i = 0; i < 4; ++i) icons[i]->setVisible(i == static_cast<int>(s));
  AccSingleColour = row.SingleColour;
  QPen pen = Series12->pen();
  pen.setWidthF(row.PenWidth);
  Series12->setPen(pen);
  QPen press = Series13->pen();
  press.setStyle(row.PressBookDotted ? Qt::DotLine : Qt::SolidLine);
  Series13->setPen(press);
  // Single colour: yellow over every point, else the engine's colour of each point.
  pen.setColor(AccSingleColour ? QColor(0xFF, 0xFF, 0) : BgrColour(cl80FFFF));
  Series12->setPen(pen);
  Series12->SetSingleColour(AccSingleColour);
}

void TfraGLineare::SetAcc10Style(TAccStyle s) {
  Acc10Style = s;
  const TAccStyleRow& row = AccStyleRow(s);
  QLabel* icons[] = {ImgAccNormal_Giu, ImgAccBold_Giu, ImgAccSingleColor_Giu, ImgAccSingleColorBold_Giu};
  for (int i = 0; i < 4; ++i) icons[i]->setVisible(i == static_cast<int>(s));
  Acc10SingleColour = row.SingleColour;
  QPen pen = Series15->pen();
  pen.setWidthF(row.PenWidth);
  pen.setColor(Acc10SingleColour ? QColor(0xFF, 0xFF, 0) : BgrColour(cl80FFFF));
  Series15->setPen(pen);
  Series15->SetSingleColour(Acc10SingleColour);
}

void TfraGLineare::ImgAccBoldClick(QObject*) {
  SetAccStyle(NextAccStyle(AccStyle));
  G->Repaint();
}

void TfraGLineare::ImgAccSingleColorBold_GiuClick(QObject*) {
  SetAcc10Style(NextAccStyle(Acc10Style));
  G->Repaint();
}

void TfraGLineare::ImgAccGIUClick(QObject* Sender) {
  const bool down = Sender == ImgAccGIU;
  ImgAccGIU->setVisible(!down);
  ImgAccSU->setVisible(down);
  QPen pen = Series12->pen();
  pen.setStyle(down ? Qt::DotLine : Qt::SolidLine);
  Series12->setPen(pen);
  Series12->setKeyAxis(down ? AxBottom : AccRect->axis(QCPAxis::atBottom));
  Series12->setValueAxis(down ? Custom[8] : Custom[1]);
  Custom[8]->setVisible(down);
  AutoscaleVisible();
  G->Repaint();
}

// The stored options set each switch to its stored state on every load, so a second
// load (a replay start) does not switch a series off again.
void TfraGLineare::ApplyStoredOptions() {
  const TInfoForm& info = GraphRec.Info;
  SetAccStyle(StoredAccStyle(info.Acc120Stile));
  if (SeriesActive(13) != info.BVPVisible) ToggleBVP();
  if (SeriesActive(14) != info.Acc10Visible) ToggleAcc10();
  SetAcc10Style(StoredAccStyle(info.Acc10Stile));
  TPeakMonitorState& pm = Calc->PeakMonitorState;
  pm.Acc120 = info.PeakMonitor.Acc120;
  pm.Acc10 = info.PeakMonitor.Acc10;
  pm.Secondi120 = info.PeakMonitor.Secondi120;
  pm.Secondi10 = info.PeakMonitor.Secondi10;
}

void TfraGLineare::ApplyViewSettings() {
  TfraGBase::ApplyViewSettings();
  edtDynamicOS->setText(QString::fromStdString(calcfmt::FloatToStr(Calc->Overshooting)));
}

void TfraGLineare::SaveSettings() {
  info_.BollState = bollState_;
  info_.IstState = Calc->IstoDays;
  info_.PeakMonitor.Acc120 = Calc->PeakMonitorState.Acc120;
  info_.PeakMonitor.Acc10 = Calc->PeakMonitorState.Acc10;
  info_.PeakMonitor.Secondi120 = Calc->PeakMonitorState.Secondi120;
  info_.PeakMonitor.Secondi10 = Calc->PeakMonitorState.Secondi10;
  TfraGBase::SaveSettings();
}

void TfraGLineare::EdtTicksLinearChange() {
  const auto value = TextToInt(EdtTicksLinear->text().toStdString());
  if (!value || *value < UpdTicks->minimum()) return;
  G->Tag = static_cast<int>(*value);
  SetVisibleCount(static_cast<std::int32_t>(*value));
  Rescale();
}

void TfraGLineare::st3000Click() { EdtTicksLinear->setText("3000"); EdtTicksLinearChange(); }

void TfraGLineare::edtDynamicOSKeyDown(int Key) {
  if (Key != 13) return;
  const std::string text = Trim(edtDynamicOS->text().toStdString());
  if (text.empty()) return;
  const auto x = TextToFloat(text);
  if (!x || *x == 0) return;  // no number: ignored without a message
  Calc->SetLineBandWidth(*x);
  DisegnaGraficoDaStorico();
  EdtTicksLinear->setFocus();
}

// ---- panes ----

void TfraGLineare::UpdateVolumePane() {
  const bool in = SeriesActive(14) || SeriesActive(VolumesIndex);
  if (in == volPaneIn_) return;
  volPaneIn_ = in;
  if (in) {
    priceColumn_->addElement(1, 0, VolRect);
    priceColumn_->setRowStretchFactors({50, 30});
  } else {
    priceColumn_->take(VolRect);
    priceColumn_->simplify();
  }
  VolRect->setVisible(in);
}

void TfraGLineare::LayoutPanes() {
  UpdateVolumePane();
  const int W = G->width(), H = G->height();
  const bool acc10 = SeriesActive(14);
  auto pane = [&](int x0, int x1, int y0, int y1) { return TPaneRect{W * x0 / 100, W * x1 / 100, H * y0 / 100, H * y1 / 100}; };
  PaneRects[0] = pane(5, 55, 25, acc10 ? 69 : 100);
  PaneRects[1] = pane(59, 73, 25, 100);
  PaneRects[2] = pane(77, 100, 25, 100);
  PaneRects[3] = pane(5, 55, 5, 24);
  PaneRects[4] = pane(5, 55, acc10 ? 70 : 150, acc10 ? 100 : 200);
  pnlImage01->move(pnlImage01->x(), PaneRects[3].YMax);
  pnlImage02->move(PaneRects[0].XMax, pnlImage02->y());
  pnlImage03->move(pnlImage03->x(), PaneRects[0].YMax / 2);
  Panel6->move(PaneRects[1].XMin, PaneRects[1].YMin);
  Panel7->move(PaneRects[2].XMin, PaneRects[2].YMin);
}

}  // namespace qv
