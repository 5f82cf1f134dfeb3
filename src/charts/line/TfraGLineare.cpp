// The line chart frame: its components and the handlers that only switch what it shows,
// then its history and live trades, drawing, mouse tools, and side functions.

#include "TfraGLineare.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "LineIcons.h"
#include "LineViewExtremes.h"
#include "PaneStyle.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TFittedText.h"
#include "THorizontalBars.h"
#include "THorizontalLineTool.h"
#include "TNumberTicker.h"
#include "ChartWindow.h"
#include "FrameShell.h"
#include "EngineFormat.h"
#include "util/TLatestFileWriter.h"
#include "util/Text.h"
#include "util/Trace.h"
#include "app/Globals.h"
#include "util/DateTimeSerial.h"
#include "util/SafeNames.h"
#include "ChartNumbers.h"
#include "LineChartShell.h"
#include "TTrendLineTool.h"
#include "TFrameStatusBar.h"
#include "FrameServices.h"
#include "PeakMonitor.h"
#include "util/Reports.h"

namespace qv {

namespace {

constexpr TColor cl80FFFF = 8454143, clFFFF80 = 16777088, cl0080FF = 33023, clFF8080 = 16744576;

QPen Pen(TColor c, Qt::PenStyle style = Qt::SolidLine, double width = 1) { return QPen(BgrColour(c), width, style); }

void NumberLabels(QCPAxis* a, int decimals = 6) {
  auto ticker = QSharedPointer<TNumberTicker>::create(decimals);
  ticker->KeepApart(a);
  a->setTicker(ticker);
}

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
  const std::pair<QCPAxisRect*, const char*> names[] = {{PriceRect, "Prezzo"},
                                                        {AccRect, "Accelerazione"},
                                                        {VolRect, "Volumi"},
                                                        {Hist1Rect, "Istogramma oggi"},
                                                        {Hist2Rect, "Istogramma ieri"}};
  for (const auto& [pane, name] : names) TChart::NamePane(pane, name);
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
  SetSeriesActive(13, !SeriesActive(13));
  G->Repaint();
}

void TfraGLineare::ToggleAcc10() {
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

// ================ history and live trades ================
// The line chart's history load and live intake.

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
      // The window's button sets the tool state of every line frame and shows itself on.
      if (ChartWindow() && ChartWindow()->PressDayHistogramButton(GraphRec.Info.IstState)) {
        G->Repaint();
        return;
      }
      if (Calc->IstoOggi.Empty) return;  // no point of today yet: nothing to switch
      Calc->IstoKind = 0;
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

// ================ drawing ================
// The line chart's draws: the full draw from the engine's arrays, the newest point, the
// scaling of the visible window, the time labels, the title and the histograms.

namespace qv {

namespace {

// The first point of the visible window of N points out of n.
int FirstVisible(int n, int N) { return N < n ? n - N : 0; }

void OnePoint(QCPGraph* g, double key, double value) {
  g->data()->clear();
  g->addData(key, value);
}

// Restores the chart's automatic repaint when a step of a draw throws.
struct RepaintOff {
  explicit RepaintOff(TChart* c) : chart(c) { chart->SetAutoRepaint(false); }
  ~RepaintOff() {
    if (!chart->AutoRepaint()) chart->SetAutoRepaint(true);
  }
  TChart* chart;
};

// A full draw paints once when it ends, also when a step threw: what was drawn shows.
struct PaintWhenDone {
  explicit PaintWhenDone(TChart* c) : chart(c) { chart->SetAutoRepaint(false); }
  // A destructor never throws; the step's own error is already on its way.
  ~PaintWhenDone() { quietly([this] { chart->Repaint(); }); }
  TChart* chart;
};

}  // namespace

int TfraGLineare::DrawnCount() const { return Series1->Count(); }

// Every line series reads its engine array; done before each draw, so that a new
// engine is picked up.
void TfraGLineare::BindEngine() {
  TCalcClass& c = *Calc;
  Series1->SetValues(&c.PointPrice);
  Series1->SetColours(&c.PointColour);
  Series10->SetValues(&c.PointTAB);
  Series11->SetValues(&c.PointMM);
  Series12->SetValues(&c.PointAccelerazione);
  Series12->SetColours(&c.PointAccColour);
  Series8->SetValues(&c.PointBollUP);
  Series9->SetValues(&c.PointBollDOWN);
  Series13->SetValues(&c.PointPressBook);
  Series14->SetValues(&c.PointBPV);
  Series15->SetValues(&c.PointSommaVol10);
  Series15->SetColours(&c.PointSommaVol10Colour);
  Series17->SetValues(&c.PointBVPRT);
  Series19->SetValues(&c.PointBVPRT2);
  Series20->SetValues(&c.PointVolume);
  Series21->SetValues(&c.PointSomma30Minuti);
}

void TfraGLineare::DisegnaGraficoDaStorico() {
  const int n = Calc->PointCount;
  if (n == 0) return;
  // The user's lines stay; after a shift they move left by the points dropped.
  // A shift leaves fewer points than the chart showed; a redraw in step (band change,
  // preset) moves nothing even while the engine's Shifted is still set.
  const int dropped = Calc->Shifted && drawn_ > n ? drawn_ + 1 - n : 0;
  const int first = FirstVisible(n, G->Tag);
  {
    PaintWhenDone paint(G);
    BindEngine();
    ViewExtremes().Reset();
    for (TArrayLine* s : {Series1, Series10, Series11, Series12, Series13, Series8, Series9, Series14, Series15,
                          Series20, Series21})
      s->SetCount(n);
    drawn_ = n;
    if (dropped > 0) MoveUserLines(dropped);
    liveTextsDue_ = histogramsDue_ = axesDue_ = false;
    SetTimeLabels();
    PlaceMarkers(first);
    AutoscaleVisible();
    ShowTitle("DisegnaGraficoDaStorico");
    ChartTool6->SetValue(Calc->LastPrice);
    if (ChartTool16) ChartTool16->SetValue(Calc->LastPrice);
    PlaceTradeMarks();
    OnePoint(Series6, n, Calc->LastPrice);
    RedrawTrendLines();
    DrawHistograms();
    if (Calc->BVPRTOn) DrawBVPRT();
  }  // painted here, after the header, the last-price line and the histograms
  LastRepaint = Now();
}

void TfraGLineare::DisegnaGraficoRealtime() {
  const int n = Calc->PointCount;
  if (n == 0) return;
  struct Throttle {
    TfraGLineare* f;
    ~Throttle() { f->ThrottledRepaint(); }
  } throttle{this};
  RepaintOff off(G);
  const int x = drawn_;  // n - 1 while the chart is in step with the engine
  BindEngine();
  for (TArrayLine* s : {Series1, Series10, Series11, Series12, Series13, Series8, Series9, Series14, Series15,
                        Series20, Series21})
    s->SetCount(n);
  drawn_ = n;
  // Written at the next repaint: a file write per trade would cost more than the draw.
  if (Acc30Export) acc30Pending_ = true;
  PlaceMarkers(FirstVisible(n, G->Tag));
  // The axes, the time labels, the title and the histograms show only at the next
  // repaint: they are built there, once, from the newest point (PrepareRepaint).
  axesDue_ = true;
  liveTextsDue_ = true;
  ChartTool6->SetValue(Calc->LastPrice);
  if (ChartTool16) ChartTool16->SetValue(Calc->LastPrice);
  OnePoint(Series6, x, Calc->LastPrice);
  RedrawTrendLines();
  if (Calc->PeakMonitorState.PMOn) {
    PeakMonitorLiveStep();
    ExtendPeakLines();
  }
  histogramsDue_ = true;
  if (Calc->BVPRTOn) DrawBVPRT();
  if (Calc->BVPRT2On) DrawBVPRT2();
}

// The acceleration and 30-minute markers; each placed on its own, a failing one
// reported and the others drawn.
void TfraGLineare::PlaceMarkers(int first) {
  const int n = Calc->PointCount;
  for (QCPGraph* g : {Series7, Series18, Series22, Series23}) g->data()->clear();
  guarded("TfraGLineare.PlaceMarkers", [&] {
    const int m = n - 1 - Calc->AccPointCount;
    if (m >= first && m >= 0 && m < n) {
      OnePoint(Series7, m, Calc->PointAccelerazione.at(static_cast<std::size_t>(m)));
      OnePoint(Series18, m, Calc->PointPrice.at(static_cast<std::size_t>(m)));
    }
  });
  guarded("TfraGLineare.PlaceMarkers", [&] {
    const int h = Calc->Start30;
    if (h >= first && h < n) {
      OnePoint(Series22, h, Calc->PointPrice.at(static_cast<std::size_t>(h)));
      OnePoint(Series23, h, Calc->PointSomma30Minuti.at(static_cast<std::size_t>(h)));
    }
  });
}

void TfraGLineare::SetKeyRange(double lower, double upper) { AxBottom->setRange(lower, upper); }

void TfraGLineare::AutoscaleVisible() {
  ScaleVisibleAxes(false);
  SetTimeLabels();
}

void TfraGLineare::PrepareRepaint() {
  if (axesDue_) {
    axesDue_ = false;
    ScaleVisibleAxes(true);
  }
  if (liveTextsDue_) {
    liveTextsDue_ = false;
    guarded("TfraGLineare.DisegnaGraficoRealtime", [&] {
      SetTimeLabels();
      ShowTitle("DisegnaGraficoRealtime");
    });
  }
  if (histogramsDue_) {
    histogramsDue_ = false;
    guarded("TfraGLineare.DisegnaGraficoRealtime", [&] { DrawHistograms(); });
  }
}

void TfraGLineare::ScaleVisibleAxes(bool Kept) {
  const int n = Calc->PointCount;
  if (n == 0 || DrawnCount() == 0) return;
  const int L = DrawnCount() - 1;
  const int N = G->Tag;
  const int first = N < L ? L - N : 0;
  const int last = L - 1;  // the newest point lies right of the axis end
  SetKeyRange(first, std::max(last, first));
  // Every point but the newest keeps its value until the next full draw. A live trade
  // reads the kept extremes; a full draw or a rescale scans its window once.
  const int settled = n - 1;
  auto range = [&](const TArrayLine& s, double& l, double& h) {
    return Kept ? ViewExtremes().Range(s, first, last, settled, l, h) : s.MinMax(first, last, l, h);
  };
  auto scale = [&](std::initializer_list<TArrayLine*> maxOf, std::initializer_list<TArrayLine*> minOf,
                   std::initializer_list<QCPAxis*> axes) {
    if (last < first || last < 0) return;
    double hi = (*maxOf.begin())->Value(last), lo = (*minOf.begin())->Value(last);
    for (TArrayLine* s : maxOf) {
      double l = 0, h = 0;
      if (range(*s, l, h)) hi = std::max(hi, h);
    }
    for (TArrayLine* s : minOf) {
      double l = 0, h = 0;
      if (range(*s, l, h)) lo = std::min(lo, l);
    }
    double upper = hi + std::fabs(hi) * AxisMarginPerMille / 1000;
    double lower = lo - AxisMarginPerMille * std::fabs(lo) / 1000;
    if (upper <= lower) {  // a flat series: an axis of no height shows nothing
      upper += 0.5;
      lower -= 0.5;
    }
    for (QCPAxis* a : axes) a->setRange(lower, upper);
  };
  if (SeriesActive(10))
    scale({Series1, Series8}, {Series1, Series9}, {AxRight});
  else
    scale({Series1}, {Series1}, {AxRight});
  scale({Series10}, {Series10}, {AxLeft});
  scale({Series12}, {Series12}, {Custom[1], Custom[8]});
  scale({Series15}, {Series15}, {Custom[7]});
  scale({Series20}, {Series20}, {Custom[9]});
  scale({Series21}, {Series21}, {Custom[10]});
}

std::vector<std::pair<int, std::string>> TfraGLineare::NewestTimeLabels() const {
  std::vector<std::pair<int, std::string>> labels;
  const int n = Calc->PointCount;
  if (n <= 10) return labels;
  const int first = FirstVisible(n, G->Tag);
  const int step = (n - first) / 7;
  auto label = [&](int k) {
    labels.emplace_back(k, FormatDateTime("hh:nn", Calc->PointTime.at(static_cast<std::size_t>(k))));
  };
  for (int j = 0; j <= 5; ++j) label(first + j * step);
  label(n - 5);
  return labels;
}

std::vector<std::pair<int, std::string>> TfraGLineare::TimeLabels() const {
  return liveTextsDue_ ? NewestTimeLabels() : timeLabels_;
}

void TfraGLineare::SetTimeLabels() {
  if (Calc->PointCount <= 10) return;
  timeLabels_ = NewestTimeLabels();
  auto ticker = AxBottom->ticker().dynamicCast<QCPAxisTickerText>();
  if (!ticker) return;
  ticker->clear();
  for (const auto& [k, text] : timeLabels_) ticker->addTick(k, QString::fromStdString(text));
}

std::string TfraGLineare::TitleText(const char* routine) {
  const TCalcClass& c = *Calc;
  const std::size_t k = static_cast<std::size_t>(c.PointCount - 1);
  auto F = [&](double v) { return calcfmt::FormatFloat(priceFormat_, v); };
  std::string t = "MM " + F(c.PointMM[k]) + " H " + F(c.LastHigh) + " L " + F(c.LastLow) + " C " + F(c.PointPrice[k]) +
                  " L-MM " + F(c.PointPrice[k] - c.PointMM[k]) + " Acc " + F(c.PointAccelerazione[k]) + " Osc PB " +
                  F(c.PointPressBook[k]) + "\r\n";
  t += TitleVolumeText(k);
  guarded(std::string("TfraGLineare.") + routine + "  Errore Isto", [&] {
    if (!c.IstoIeri.Empty) t += " Poc I " + F(c.IstoIeri.Prezzi.at(static_cast<std::size_t>(c.IstoIeri.POCIndex)));
    if (!c.IstoOggi.Empty) t += " Poc O " + F(c.IstoOggi.Prezzi.at(static_cast<std::size_t>(c.IstoOggi.POCIndex)));
  });
  t += " Last " + F(c.PointPrice[k]) + "\r\n";
  t += TitlePeaksText();
  t += " BVP " + F(c.PointBPV[k]) + " Next Swap : " + std::to_string(c.FreePoints);
  return t;
}

// The pieces both line charts' titles share, in their words.
std::string TfraGLineare::TitleVolumeText(std::size_t k) const {
  const TCalcClass& c = *Calc;
  auto F = [&](double v) { return calcfmt::FormatFloat(priceFormat_, v); };
  std::string t = "{" + F(c.PointSomma30Minuti[k]) + "} ";
  if (c.HasDifMM) t += "DifMM " + F(c.DifMMHigh) + " " + F(c.DifMMLow);
  return t + " Vol " + calcfmt::FormatFloat("0.#", static_cast<double>(c.ArTotVolume[k]));
}

std::string TfraGLineare::TitlePeaksText() const {
  const TPeakMonitorState& p = Calc->PeakMonitorState;
  if (!p.PMOn) return {};
  return "120S: " + std::to_string(static_cast<long long>(std::trunc(p.Acc120))) +
         " 10S: " + std::to_string(static_cast<long long>(std::trunc(p.Acc10)));
}

void TfraGLineare::ShowTitle(const char* routine) {
  QCPTextElement* title = G->Title();
  QString text = QString::fromStdString(TitleText(routine));
  text.replace("\r\n", "\n");
  title->setText(text);
  title->setTextColor(Calc->LastSide != 0 ? QColor(0, 0xFF, 0) : QColor(0xFF, 0, 0));
}

void TfraGLineare::Rescale() {
  TfraGBase::Rescale();
  AutoscaleVisible();
  G->Repaint();
}

// Every line of tool 1 reaches the newest point. A vertical line ends the pass: its
// slope has no value, and the lines after it keep their ends.
void TfraGLineare::RedrawTrendLines() {
  TfraGBase::RedrawTrendLines();
  const double n = Calc->PointCount;
  for (int i = 0; i < ChartTool2->Count(); ++i) {
    QCPItemLine* l = ChartTool2->Line(i);
    const QPointF a = l->start->coords(), b = l->end->coords();
    if (a.x() == b.x()) return;
    const double slope = (a.y() - b.y()) / (a.x() - b.x());
    const double y = a.y() + slope * (n - a.x());
    if (!std::isfinite(y)) return;
    l->end->setCoords(n, y);
  }
}

// Lines of tools 1, 6 and 9-12 after the engine dropped its oldest points: moved left
// by the points dropped; a line wholly left of the first point goes.
void TfraGLineare::MoveUserLines(int dropped) {
  for (TUserLinesTool* t : std::initializer_list<TUserLinesTool*>{ChartTool2, ChartTool7, ChartTool10, ChartTool11, ChartTool12, ChartTool13}) {
    for (int i = t->Count() - 1; i >= 0; --i) {
      QCPItemLine* l = t->Line(i);
      const QPointF a = l->start->coords() - QPointF(dropped, 0), b = l->end->coords() - QPointF(dropped, 0);
      if (a.x() < 0 && b.x() < 0) {
        t->RemoveLine(i);
        continue;
      }
      l->start->setCoords(a);
      l->end->setCoords(b);
    }
  }
}

TLineViewExtremes& TfraGLineare::ViewExtremes() {
  if (!viewExtremes_) viewExtremes_ = std::make_unique<TLineViewExtremes>();
  return *viewExtremes_;
}

void TfraGLineare::ClearChart() {
  TfraGBase::ClearChart();
  ViewExtremes().Reset();
  for (TUserLinesTool* t : {ChartTool7, ChartTool10, ChartTool11, ChartTool12, ChartTool13}) t->Clear();
  drawn_ = 0;
  timeLabels_.clear();
  liveTextsDue_ = histogramsDue_ = axesDue_ = false;
}

// The real-time BVP lines over the visible window: the series is pointed at its window
// of the engine's array, nothing is copied.
void TfraGLineare::ShowBVPRT(TArrayLine* Series, const std::vector<double>& Values) {
  const int n = Calc->PointCount;
  Series->SetValues(&Values);
  Series->SetFirst(FirstVisible(n, G->Tag));
  Series->SetCount(n);
}

void TfraGLineare::DrawBVPRT() {
  if (Calc->BVPRTDone) ShowBVPRT(Series17, Calc->PointBVPRT);
}

void TfraGLineare::DrawBVPRT2() {
  if (Calc->BVPRT2Done) ShowBVPRT(Series19, Calc->PointBVPRT2);
}

// ---- histograms ----

void TfraGLineare::DrawHistograms() {
  if (!LineHistograms) return;
  if (Calc->IstoDays == 1)
    ShowHistToday();
  else if (Calc->IstoDays == 2)
    ShowHistTwoDays();
  if (Calc->IstoKind == 2 && Calc->IstoFromPoint.Active)
    DrawFromPointHistogram();
  else if (Calc->IstoKind == 3)
    DrawTimeHistograms();
}

void TfraGLineare::FillHistogram(THorizontalBars* s, const TArrIstOggiIeri& h) {
  s->setVisible(false);
  s->SetLevels(h.Prezzi, h.Volumi);
  s->setVisible(true);
}

void TfraGLineare::HistogramMarker(QCPGraph* m, const TArrIstOggiIeri& h) { OnePoint(m, h.LastVolume, h.LastPrice); }

void TfraGLineare::SameAxisStep() {
  if (SameHistAxis) {
    const double top = std::max(Custom[2]->range().upper, Custom[4]->range().upper);
    Custom[2]->setRange(0, top);
    Custom[4]->setRange(0, top);
  } else {
    Series2->rescaleValueAxis(false, false);
    Series3->rescaleValueAxis(false, false);
    for (QCPAxis* a : {Custom[2], Custom[4]}) a->setRangeLower(0);
  }
}

namespace {
QCPRange PriceRange(double low, double high) {
  if (high <= low) return QCPRange(low - 0.5, high + 0.5);
  return QCPRange(low, high);
}
}  // namespace

void TfraGLineare::ShowHistToday() {
  const TCalcClass& c = *Calc;
  if (!c.IstoOggi.Empty) {
    FillHistogram(Series2, c.IstoOggi);
    Custom[3]->setRange(PriceRange(c.IstoOggi.Low, c.IstoOggi.High));
    HistogramMarker(Series4, c.IstoOggi);
    OnePoint(Series16, c.IstoOggi.LastVolume, c.PointCount > 0 ? c.PointBPV[static_cast<std::size_t>(c.PointCount - 1)] : 0);
  }
  if (c.IstoKind == 0 && !c.IstoIeri.Empty) {
    FillHistogram(Series3, c.IstoIeri);
    double low = c.IstoIeri.Low;
    if (low > c.IstoIeri.High) low = c.IstoIeri.High - 100;
    Custom[5]->setRange(PriceRange(low, c.IstoIeri.High));
    HistogramMarker(Series5, c.IstoIeri);
  }
  SameAxisStep();
}

// Yesterday left, today right, on one price range.
void TfraGLineare::ShowHistTwoDays() {
  const TCalcClass& c = *Calc;
  const double bpv = c.PointCount > 0 ? c.PointBPV[static_cast<std::size_t>(c.PointCount - 1)] : 0;
  if (c.IstoKind != 0) {
    if (!c.IstoOggi.Empty) {
      FillHistogram(Series2, c.IstoOggi);
      Custom[3]->setRange(PriceRange(c.IstoOggi.Low, c.IstoOggi.High));
      HistogramMarker(Series4, c.IstoOggi);
      OnePoint(Series16, c.IstoOggi.LastVolume, bpv);
    }
    SameAxisStep();
    return;
  }
  double low = c.IstoOggi.Empty ? c.IstoIeri.Low : c.IstoOggi.Low;
  double high = c.IstoOggi.Empty ? c.IstoIeri.High : c.IstoOggi.High;
  if (!c.IstoIeri.Empty) {
    low = std::min(low, c.IstoIeri.Low);
    high = std::max(high, c.IstoIeri.High);
    FillHistogram(Series2, c.IstoIeri);
    Custom[3]->setRange(PriceRange(low, high));
    HistogramMarker(Series4, c.IstoIeri);
  }
  if (!c.IstoOggi.Empty) {
    FillHistogram(Series3, c.IstoOggi);
    Custom[5]->setRange(PriceRange(low, high));
    HistogramMarker(Series5, c.IstoOggi);
    OnePoint(Series16, c.IstoOggi.LastVolume, bpv);
  }
  SameAxisStep();
}

void TfraGLineare::DrawTimeHistograms() {
  const TCalcClass& c = *Calc;
  const TArrIstOggiIeri& a = c.IstoSessione;
  const TArrIstOggiIeri& b = c.IstoDopoChiusura;
  double low = a.Empty ? b.Low : a.Low, high = a.Empty ? b.High : a.High;
  if (!b.Empty) {
    low = std::min(low, b.Low);
    high = std::max(high, b.High);
  }
  if (!a.Empty) {
    FillHistogram(Series2, a);
    Custom[3]->setRange(b.Empty ? PriceRange(a.Low, a.High) : PriceRange(low, high));
    HistogramMarker(Series4, a);
  }
  if (!b.Empty) {
    FillHistogram(Series3, b);
    HistogramMarker(Series5, b);
  }
  Custom[5]->setRange(PriceRange(low, high));
  SameAxisStep();
}

void TfraGLineare::PrepareTimeHistograms() {
  for (TArrIstOggiIeri* h : {&Calc->IstoRange, &Calc->IstoFromPoint}) {
    h->Empty = true;
    h->Active = true;
  }
}

void TfraGLineare::SetSameHistAxis(bool Checked) {
  SameHistAxis = Checked;
  if (Calc->IstoKind == 3)
    DrawTimeHistograms();
  else if (Calc->IstoDays == 2)
    ShowHistTwoDays();
  G->Repaint();
}

void TfraGLineare::DrawRangeHistogram() {
  Series3->data()->clear();
  const TArrIstOggiIeri& h = Calc->IstoRange;
  if (h.Empty) return;
  FillHistogram(Series3, h);
  Custom[5]->setRange(PriceRange(h.Low, h.High));
  HistogramMarker(Series5, h);
}

void TfraGLineare::DrawFromPointHistogram() {
  Series3->data()->clear();
  const TArrIstOggiIeri& h = Calc->IstoFromPoint;
  if (h.Empty) return;
  FillHistogram(Series3, h);
  Custom[5]->setRange(PriceRange(h.Low, h.High));
  HistogramMarker(Series5, h);
}

}  // namespace qv

// ================ mouse tools, read-outs and user lines ================
// The line chart's two-click tools, the cursor read-outs, the level lines and the coloured
// user lines.

namespace qv {

namespace {

constexpr TColor clThirdBgr = 0xBFBF00;

bool Shown(const QWidget* w) { return !w->isHidden(); }


// One colour icon: its two images, its tag, the colour and the tool it draws on.
struct ColourIcon {
  QLabel* off;
  QLabel* on;
  TColor colour;
  int tool;
};

}  // namespace

// ---- arming ----

void TfraGLineare::SuspendPopup() {
  popupWanted_ = G->AutoPopup();
  if (popupWanted_) G->SetAutoPopup(false);
}

void TfraGLineare::ArmTool(const char* prompt) {
  ShowAnnotation(prompt);
  ChartTool3->SetActive(false);
  ChartTool4->SetActive(false);
  SuspendPopup();
}

void TfraGLineare::StartHistRange() {
  ArmTool("Selezionare i due punti del range");
  Pick().Restart(TPickTool::HistRange);
  Calc->IstoRange.Clear();
}

void TfraGLineare::StartHistFromPoint() {
  ArmTool("Selezionare il punto di partenza");
  Pick().Restart(TPickTool::HistRange);
  Calc->IstoFromPoint.Clear();
  Calc->IstoFromPoint.Active = false;
}

void TfraGLineare::StartAccRange() {
  ArmTool("Selezionare i due punti del range");
  Pick().Restart(TPickTool::AccRange);
}

void TfraGLineare::StartRegressionTool() {
  ArmTool("Selezionare i due punti della retta di regressione, cliccando con il tasto DESTRO del mouse.");
  Pick().Restart(TPickTool::Regression);
}

void TfraGLineare::StartPercentTool() {
  ArmTool("Selezionare i due punti su cui calcolare le percentuali, cliccando con il tasto DESTRO del mouse.");
  Pick().Restart(TPickTool::Percent);
}

void TfraGLineare::SetBVPRealtimeMode(bool On) {
  ArmBVPAnchor(On, 0);
}

void TfraGLineare::SetBVP2RealtimeMode(bool On) {
  ArmBVPAnchor(On, 1);
}

const std::array<TfraGLineare::TBvpRTSlot, 2> TfraGLineare::BvpRTSlots{{
    {"BVP", &TCalcClass::BVPRTOn, &TCalcClass::BVPRTStart, &TCalcClass::BVPRTRecompute, &TCalcClass::CalcBVPRT,
     &TfraGLineare::DrawBVPRT, 16},
    {"BVP2", &TCalcClass::BVPRT2On, &TCalcClass::BVPRT2Start, &TCalcClass::BVPRT2Recompute, &TCalcClass::CalcBVPRT2,
     &TfraGLineare::DrawBVPRT2, 18},
}};

void TfraGLineare::ArmBVPAnchor(bool On, std::size_t Slot) {
  const TBvpRTSlot& s = BvpRTSlots[Slot];
  ShowAnnotation(std::string("Selezionare il punto di partenza per il calcolo del ") + s.Name +
                 " Realtime, cliccando con il tasto DESTRO del mouse.");
  ChartTool5->SetActive(On);
  ChartTool3->SetActive(false);
  ChartTool4->SetActive(false);
  BVPRTAnchor[Slot] = 0;
  if (!On) SetSeriesActive(s.Series, false);
  if (On) SuspendPopup();
}

void TfraGLineare::BvpRTOnClick(QObject* Sender) {
  BvpRTOn->setVisible(Sender == BvpRTOff);
  BvpRTOff->setVisible(Sender != BvpRTOff);
  HideAnnotation();
  Calc->BVPRTOn = Shown(BvpRTOn);
  Calc->BVPRTDone = false;
  SetBVPRealtimeMode(Shown(BvpRTOn));
}

void TfraGLineare::BvpRt2OffClick(QObject* Sender) {
  BvpRT2On->setVisible(Sender == BvpRt2Off);
  BvpRt2Off->setVisible(Sender != BvpRt2Off);
  HideAnnotation();
  Calc->BVPRT2On = Shown(BvpRT2On);
  Calc->BVPRT2Done = false;
  SetBVP2RealtimeMode(Shown(BvpRT2On));
}

void TfraGLineare::AutoPercentTool() {
  const std::int32_t n = Calc->PointCount;
  if (n == 0) return;
  const std::int32_t N = G->Tag;
  const std::int32_t first = N >= n ? 0 : n - N;
  const auto begin = Calc->PointPrice.begin() + first, end = Calc->PointPrice.begin() + n;
  AutoPercentHigh = *std::max_element(begin, end);
  AutoPercentLow = *std::min_element(begin, end);
  ShowPercentTool(FormatDateTime(FmtDateTimeStamp, Calc->PointTime[static_cast<std::size_t>(first)]),
                  FormatDateTime(FmtDateTimeStamp, Calc->PointTime[static_cast<std::size_t>(n - 1)]), AutoPercentHigh,
                  AutoPercentLow, Calc->LastPrice);
}

// ---- picks ----

bool TfraGLineare::InPlotRect(const QPointF& pos) const {
  for (QCPAxisRect* r : {AccRect, PriceRect, VolRect, Hist1Rect, Hist2Rect})
    if (r->visible() && r->layout() && QRectF(r->rect()).adjusted(0, 0, 1, 1).contains(pos)) return true;
  return false;
}

QPointF TfraGLineare::CursorValues(QCPAbstractPlottable* s, double X, double Y) const {
  QCPAxis* key = s->keyAxis();
  QCPAxis* value = s->valueAxis();
  if (key->orientation() == Qt::Horizontal) return {key->pixelToCoord(X), value->pixelToCoord(Y)};
  return {value->pixelToCoord(X), key->pixelToCoord(Y)};
}

void TfraGLineare::MarkerAt(int marker, int r) {
  TColorLineTool* t = marker == 2 ? ChartTool3 : ChartTool4;
  t->SetValue(r);
  if (rangeMarkersOn_) t->SetActive(true);
}

void TfraGLineare::GMouseDown(QMouseEvent* Event) {
  const QPointF pos = Event->position();
  MouseX = static_cast<int>(pos.x());
  MouseY = static_cast<int>(pos.y());
  if (Event->button() == Qt::LeftButton) {
    clickedObject_ = nullptr;
    return;
  }
  clickedObject_ = G;
  if (!InPlotRect(pos)) return;
  const QPointF v = CursorValues(Series1, pos.x(), pos.y());
  if (v.x() < 0) return;
  ChartTool1->SetActive(true);  // a cursor on demand shows while the button is down
  ChartTool1->MoveTo(pos);
  PickAt(v.x());
  G->RepaintTools();
}

// Index 0 is no pick; a second pick must lie right of the first and not past the newest
// point (the percentages take any point held).
void TfraGLineare::PickAt(double x) {
  TCalcClass& c = *Calc;
  TChartPick& pick = Pick();
  using enum TPickTool;
  using TStep = TChartPick::TStep;
  const std::int32_t r = Trunc(x);
  const std::int32_t last = c.PointCount - 1;
  const bool held = r >= 0 && r <= last;
  // A range pick marks its two points; true at the second.
  auto range = [&](TPickTool tool) {
    const TStep step = pick.Take(tool, r, last);
    if (step != TStep::Refused) MarkerAt(step == TStep::First ? 2 : 3, r);
    return step == TStep::Second;
  };

  if (pick.Armed(Percent)) {
    const double price = held ? c.PointPrice[static_cast<std::size_t>(r)] : 0;
    if (pick.Take(Percent, r, last, price) == TStep::Second) {
      pick.Cancel(Percent);
      HideAnnotation();
      auto timeOf = [&](std::int32_t i) { return FormatDateTime(FmtDateTimeStamp, c.PointTime[static_cast<std::size_t>(i)]); };
      ShowPercentTool(timeOf(pick.First(Percent)), timeOf(pick.Second(Percent)), pick.FirstValue(Percent),
                      pick.SecondValue(Percent), c.LastPrice);
      tmrPopUp->start();
    }
  } else if (pick.Armed(Regression) && range(Regression)) {
    const std::int32_t from = pick.First(Regression);
    double slope = 0, intercept = 0, stdDev = 0;
    if (c.CalcRegressionLine(from, r, slope, intercept, stdDev)) DrawRegressionChannel(from, r, slope, intercept, stdDev);
    pick.Cancel(Regression);
    HideAnnotation();
    tmrPopUp->start();
  }

  if (pick.Armed(AccRange) && range(AccRange)) {
    ChartTool5->SetActive(false);
    std::string info, bpv;
    c.RangeInfoText(pick.First(AccRange), r, info);
    c.CalcRangeBPV(pick.First(AccRange), r, bpv);
    ShowAnnotation(info + " BvpOff: " + bpv);
    pick.Cancel(AccRange);
    tmrPopUp->start();
  }

  if (c.IstoKind != 0 && LineHistograms) {
    if ((c.IstoKind == 1 && c.IstoRange.Empty) || pick.Armed(AccRange)) {
      if (range(HistRange)) {
        ChartTool5->SetActive(false);
        if (c.IstoKind == 1) {
          if (c.CalcIstoRange(pick.First(HistRange), r)) DrawRangeHistogram();
          tmrPopUp->start();
        } else {
          std::string info;
          c.RangeInfoText(pick.First(HistRange), r, info);
          ShowAnnotation(info);
        }
      }
    } else if (c.IstoKind == 2 && c.IstoFromPoint.Empty && pick.First(HistRange) == 0 &&
               pick.Take(HistRange, r, last) == TStep::First) {
      MarkerAt(2, r);
      ChartTool5->SetActive(false);
      c.CalcIstoFromPoint(r);
      DrawFromPointHistogram();
      c.IstoFromPoint.Active = true;
      tmrPopUp->start();
    }
  }

  for (std::size_t i = 0; i < BvpRTSlots.size(); ++i) {
    const TBvpRTSlot& s = BvpRTSlots[i];
    if (!(c.*s.On) || BVPRTAnchor[i] != 0 || r <= 0 || !held) continue;
    BVPRTAnchor[i] = r;
    MarkerAt(2, r);
    c.*s.Start = r;
    c.*s.Recompute = true;
    (c.*s.Calc)();
    (this->*s.Draw)();
    tmrPopUp->start();
    SetSeriesActive(s.Series, true);
    ChartTool5->SetActive(false);
  }
  if (c.PeakMonitorState.PMOn && !c.PeakMonitorState.PMScanned) {
    c.PeakMonitorState.PMScanStart = r;
    TmrPeakMonitor->start();
  }
}

// ---- read-outs ----

std::string TfraGLineare::CursorPaneText(int X, int Y) {
  const std::int32_t n = Calc->PointCount;
  auto F = [&](double v) { return calcfmt::FormatFloat(priceFormat_, v); };
  for (std::size_t p = 0; p < PaneReadouts.size() && p < PaneRects.size(); ++p) {
    const TPaneRect& b = PaneRects[p];
    if (X < b.XMin || X > b.XMax || Y < b.YMin || Y > b.YMax) continue;
    const TPaneReadout& pane = PaneReadouts[p];
    const QPointF v = CursorValues(Series.at(static_cast<std::size_t>(pane.Series)), X, Y);
    const std::int32_t i = Trunc(v.x());
    switch (pane.Text) {
      case TPaneText::TimePrice:
        if (i >= 0 && i <= n - 1)
          return FormatDateTime(FmtTime, Calc->PointTime[static_cast<std::size_t>(i)]) + " - " + F(v.y());
        break;
      case TPaneText::PriceVolume:
        if (i >= 0) return F(v.y()) + " - " + std::to_string(i);
        break;
      case TPaneText::TimeValue:
        if (i >= 0 && i <= n - 1)
          return FormatDateTime(FmtTime, Calc->PointTime[static_cast<std::size_t>(i)]) + " - " +
                 std::to_string(Trunc(v.y()));
        break;
    }
  }
  return {};
}

std::string TfraGLineare::DataWindowValues(int idx) {
  if (idx < 0 || idx > Calc->PointCount - 1) return {};
  const TCalcClass& c = *Calc;
  const auto k = static_cast<std::size_t>(idx);
  auto F = [&](double v) { return ":" + calcfmt::FormatFloat(priceFormat_, v); };
  try {
    return ":" + FormatDateTime(FmtTimeDate, c.PointTime.at(k)) + "\r\n" + F(c.PointPrice.at(k)) + "\r\n" +
           F(c.PointPressBook.at(k)) + "\r\n" + F(c.PointBollUP.at(k)) + "\r\n" + F(c.PointMM.at(k)) + "\r\n" +
           F(c.PointBollDOWN.at(k)) + "\r\n:" + std::to_string(c.ArTotVolume.at(k)) + "\r\n:" +
           std::to_string(c.PointVolume.at(k)) + "\r\n" + F(c.PointAccelerazione.at(k));
  } catch (const std::exception&) {
    return "Errore lettura dato";
  }
}

void TfraGLineare::GMouseMove(QMouseEvent* Event) {
  const QPointF pos = Event->position();
  std::int32_t idx = -1;
  if (InPlotRect(pos)) {
    const QPointF v = CursorValues(Series1, pos.x(), pos.y());
    ChartTool1->MoveTo(pos);
    if (v.x() >= 0) idx = Trunc(v.x());
  }
  if (cursorPosPanel_)
    cursorPosPanel_->setText(
        cursorOff_ ? QString() : QString::fromStdString(CursorPaneText(static_cast<int>(pos.x()), static_cast<int>(pos.y()))));
  if (!showInfo_) return;
  if (ILineChartShell* shell = InstalledLineChartShell())
    shell->ShowData(GraphRec.Symbol.CodDB, LineHeader, DataWindowValues(idx));
}

void TfraGLineare::GMouseUp(QMouseEvent* Event) {
  const QPointF pos = Event->position();
  const std::int32_t n = Calc->PointCount;
  auto F = [&](double v) { return calcfmt::FormatFloat(priceFormat_, v); };
  TUserLinesTool* tool = UserLineTool(LineToolIndex);
  auto levelLine = [&](std::int32_t at, bool trendColour) {
    const double p = Calc->PointPrice[static_cast<std::size_t>(at)];
    if (!tool) return;
    QCPItemLine* l = tool->AddLine(AxBottom, AxRight, {static_cast<double>(at), p}, {at + 600.0, p});
    if (trendColour) l->setPen(QPen(BgrColour(TrendColour)));
  };
  if (Event->button() == Qt::RightButton && LevelLineMode) {
    const std::int32_t idx = Trunc(CursorValues(Series1, pos.x(), pos.y()).x());
    if (idx >= 0 && idx <= n - 1) {
      levelLine(idx, true);
      SB->SetText(1, F(Calc->PointPrice[static_cast<std::size_t>(idx)]));
    }
  }
  if (Event->button() == Qt::RightButton && AccPeakLineMode) {
    const QPointF v = CursorValues(Series12, pos.x(), pos.y());
    if (v.x() < 0) return;
    const double level = v.y();
    double peak = 0;
    std::int32_t at = 0;
    for (std::int32_t i = Trunc(v.x()) + 1; i <= n - 1; ++i) {
      const double a = Calc->PointAccelerazione[static_cast<std::size_t>(i)];
      if (a > level) {
        if (a > peak) {
          peak = a;
          at = i;
        }
      } else if (a < level) {
        if (peak != 0) levelLine(at, AccPeakLinesInTrendColour);
        peak = 0;
      }
    }
  }
  if (cursorOff_) {
    ChartTool1->SetActive(false);
    clickedObject_ = nullptr;
  }
  G->RepaintTools();
}

// ---- level-line icons ----

void TfraGLineare::ImgAccOFFClick(QObject* Sender) {
  const bool on = Sender == ImgAccOFF;
  LevelLineMode = on;
  ImgAccON->setVisible(on);
  ImgAccOFF->setVisible(!on);
  if (on && AccPeakLineMode) {
    AccPeakLineMode = false;
    ImgOrizViolaOff->setVisible(true);
    ImgOrizViolaAttivo->setVisible(false);
  }
  G->SetAutoPopup(Shown(ImgAccOFF));
  popupWanted_ = Shown(ImgAccOFF);
}

void TfraGLineare::ImgOrizViolaOffClick(QObject* Sender) {
  const int tag = Sender->property("Tag").toInt();
  ImgOrizViolaOff->setVisible(tag == 1);
  ImgOrizViolaAttivo->setVisible(tag == 0);
  AccPeakLineMode = Shown(ImgOrizViolaAttivo);
  if (AccPeakLineMode && LevelLineMode) {
    LevelLineMode = false;
    ImgAccOFF->setVisible(true);
    ImgAccON->setVisible(false);
  }
  G->SetAutoPopup(Shown(ImgOrizViolaOff));
  popupWanted_ = Shown(ImgOrizViolaOff);
}

void TfraGLineare::ImgCancOrizzClick() {
  for (int i = ChartTool2->Count() - 1; i >= 0; --i)
    if (ChartTool2->Start(i).y() == ChartTool2->End(i).y()) ChartTool2->RemoveLine(i);
  G->RepaintTools();
}

// ---- colour icons and line tools ----

TUserLinesTool* TfraGLineare::UserLineTool(int index) const {
  switch (index) {
    case 1: return ChartTool2;
    case 6: return ChartTool7;
    case 9: return ChartTool10;
    case 10: return ChartTool11;
    case 11: return ChartTool12;
    case 12: return ChartTool13;
    default: return nullptr;
  }
}

// Only tool 1 draws with the mouse; the colour chosen here sends each new line to its
// colour's tool (NewTrendLine).
void TfraGLineare::ImgTrendColorsClick(QObject* Sender) {
  const ColourIcon icons[] = {{ImgBiancoOFF, ImgBiancoON, clWhite, 9},
                              {ImgGialloOFF, ImgGialloON, clYellow, 10},
                              {ImgOrangeOFF, ImgOrangeON, clThirdBgr, 11},
                              {ImgViolaOFF, ImgViolaON, clFuchsia, 12}};
  for (const ColourIcon& i : icons) {
    if (Sender != i.off) continue;
    TrendColour = i.colour;
    for (const ColourIcon& j : icons) {
      j.on->setVisible(&j == &i);
      j.off->setVisible(&j != &i);
    }
  }
}

void TfraGLineare::ImgViolaONMouseDown(QObject* Sender) {
  LineToolIndex = static_cast<std::uint8_t>(Sender->property("Tag").toInt());
}

void TfraGLineare::DeleteLast1Click() {
  TUserLinesTool* t = UserLineTool(LineToolIndex);
  if (t && t->Count() > 0) t->RemoveLine(t->Count() - 1);
  G->RepaintTools();
}

void TfraGLineare::DeleteAll1Click() {
  if (TUserLinesTool* t = UserLineTool(LineToolIndex)) t->Clear();
  G->RepaintTools();
}

void TfraGLineare::NewTrendLine(QObject* Sender) {
  TfraGBase::NewTrendLine(Sender);
  if (channelMode_ || speedLinesMode_) return;
  const int last = ChartTool2->Count() - 1;
  if (last < 0) return;
  int target = 1;
  if (segmentMode_)
    target = 9;
  else if (TrendColour == clYellow)
    target = 10;
  else if (TrendColour == clThirdBgr)
    target = 11;
  else if (TrendColour == clFuchsia)
    target = 12;
  if (target == 1) return;
  QCPItemLine* l = ChartTool2->Line(last);
  QCPItemLine* copy = UserLineTool(target)->AddLine(l->start->keyAxis(), l->start->valueAxis(), l->start->coords(),
                                                    l->end->coords());
  ChartTool2->RemoveLine(last);
  copy->setPen(QPen(BgrColour(TrendColour)));
  G->RepaintTools();
}

void TfraGLineare::TrendLineCommand(std::int32_t Tag) {
  TfraGBase::TrendLineCommand(Tag);
  TUserLinesTool& t = *ChartTool7;
  const double s = TrendLineShift();
  switch (Tag) {
    case 0:
    case -1:
      t.SetActive(Tag == 0);
      break;
    case 1:
      for (TUserLinesTool* u : {ChartTool7, ChartTool10, ChartTool11, ChartTool12, ChartTool13}) u->Clear();
      G->Repaint();
      return;
    case 5: {
      // Tool 6 has no selection: tags 2 and 3 find no line to act on.
      if (t.Count() == 0) return;
      QCPItemLine* l = t.Line(t.Count() - 1);
      const QPointF a = l->start->coords(), b = l->end->coords();
      const double lower = a.y() == b.y() ? a.y() / 100 : 0;
      QCPItemLine* copy = t.AddLine(l->start->keyAxis(), l->start->valueAxis(), {a.x() - s, a.y() - lower},
                                    {b.x() - s, b.y() - lower});
      copy->setPen(l->pen());
      break;
    }
    default:
      return;
  }
  G->RepaintTools();
}

}  // namespace qv

// ================ side functions ================
// The line chart's side functions: the peak monitor, the trades marks, the block-trade
// alert, the debug log, the 30-minute sum file and the moving-average file; and the strip
// of tool icons that switch them and the mouse tools.

namespace qv {

namespace {

constexpr TColor cl120Bgr = 0xFF00FF, cl10Bgr = 8257535;
constexpr int DebugMaxLines = 10000;

}  // namespace

// ---- the icon strip ----

void TfraGLineare::CreateToolIcons() {
  struct IconDef {
    QLabel*& field;
    const char* name;
    QColor colour;
    const char* letter;
    bool visible;
    QPoint at;
    int tag;
  };
  const QColor red(0xFF, 0, 0), lime(0, 0xFF, 0), white(Qt::white), violet(0xFF, 0, 0xFF);
  const QColor yellow(0xFF, 0xFF, 0), third(0, 0xBF, 0xBF), aqua(0, 0xFF, 0xFF);
  const IconDef icons[] = {
      {BvpRTOff, "BvpRTOff", red, "R1", true, {20, 20}, 0},
      {BvpRTOn, "BvpRTOn", red, "R1", false, {20, 20}, 0},
      {BvpRt2Off, "BvpRt2Off", lime, "R2", true, {38, 20}, 0},
      {BvpRT2On, "BvpRT2On", lime, "R2", false, {38, 20}, 0},
      {ImgAccOFF, "ImgAccOFF", white, "-", true, {56, 20}, 0},
      {ImgAccON, "ImgAccON", white, "-", false, {56, 20}, 0},
      {ImgOrizViolaOff, "ImgOrizViolaOff", violet, "=", true, {74, 20}, 0},
      {ImgOrizViolaAttivo, "ImgOrizViolaAttivo", violet, "=", false, {74, 20}, 1},
      {ImgCancOrizz, "ImgCancOrizz", white, "x", true, {92, 20}, 0},
      {ImgPM_Off, "ImgPM_Off", aqua, "PM", true, {110, 20}, 0},
      {ImgPM_On, "ImgPM_On", aqua, "PM", false, {110, 20}, 0},
      {Image17, "Image17", aqua, "xP", true, {128, 20}, 0},
      {ImtTrendLines, "ImtTrendLines", aqua, "L", true, {146, 20}, 0},
      {LoadTrades, "LoadTrades", yellow, "T", true, {164, 20}, 0},
      {ImgRotateBuySell, "ImgRotateBuySell", yellow, "BS", true, {182, 20}, 0},
      {M30Off, "M30Off", yellow, "M", true, {200, 20}, 0},
      {M30On, "M30On", yellow, "M", false, {200, 20}, 0},
  };
  for (const IconDef& d : icons) {
    d.field = LineImageLabel(G, d.name, LineIcon(d.colour, d.letter, !d.visible || d.tag == 1), d.visible, d.at);
    d.field->setProperty("Tag", d.tag);
    d.field->installEventFilter(this);
  }
  pnlTrendLines = new QWidget(G);
  pnlTrendLines->setObjectName("pnlTrendLines");
  pnlTrendLines->setGeometry(218, 20, 72, 15);
  // The header's lines stand right of this row of pictures, never under it.
  G->SetTitleLeftInset(pnlTrendLines->geometry().right() + 6);
  PopTrends = new QMenu(this);
  PopTrends->setObjectName("PopTrends");
  connect(PopTrends->addAction("Delete Last"), &QAction::triggered, this,
          [this] { guarded("TfraGLineare.DeleteLast1Click", [&] { DeleteLast1Click(); }); });
  connect(PopTrends->addAction("Delete All"), &QAction::triggered, this,
          [this] { guarded("TfraGLineare.DeleteAll1Click", [&] { DeleteAll1Click(); }); });
  const IconDef colours[] = {
      {ImgBiancoOFF, "ImgBiancoOFF", white, "", false, {0, 0}, 1},
      {ImgBiancoON, "ImgBiancoON", white, "", true, {0, 0}, 1},
      {ImgGialloOFF, "ImgGialloOFF", yellow, "", true, {18, 0}, 10},
      {ImgGialloON, "ImgGialloON", yellow, "", false, {18, 0}, 10},
      {ImgOrangeOFF, "ImgOrangeOFF", third, "", true, {36, 0}, 11},
      {ImgOrangeON, "ImgOrangeON", third, "", false, {36, 0}, 11},
      {ImgViolaOFF, "ImgViolaOFF", violet, "", true, {54, 0}, 12},
      {ImgViolaON, "ImgViolaON", violet, "", false, {54, 0}, 12},
  };
  for (const IconDef& d : colours) {
    const bool isOn = QByteArray(d.name).endsWith("ON");
    d.field = LineImageLabel(pnlTrendLines, d.name, LineIcon(d.colour, isOn ? "o" : "", isOn), d.visible, d.at);
    d.field->setProperty("Tag", d.tag);
    d.field->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(d.field, &QWidget::customContextMenuRequested, this,
            [this, l = d.field](const QPoint& p) { PopTrends->popup(l->mapToGlobal(p)); });
    d.field->installEventFilter(this);
  }
  TmrPeakMonitor = new QTimer(this);
  TmrPeakMonitor->setObjectName("TmrPeakMonitor");
  TmrPeakMonitor->setInterval(200);
  TmrPeakMonitor->setSingleShot(true);
  connect(TmrPeakMonitor, &QTimer::timeout, this,
          [this] { guarded("TfraGLineare.TmrPeakMonitorTimer", [&] { TmrPeakMonitorTimer(); }); });
  // The debug log of live trades, switched from the status bar's menu.
  pnlDebug = new QWidget(this);
  pnlDebug->setObjectName("pnlDebug");
  pnlDebug->setGeometry(0, 0, 200, 300);
  memDebug = new QPlainTextEdit(pnlDebug);
  memDebug->setObjectName("memDebug");
  memDebug->setReadOnly(true);
  (new QVBoxLayout(pnlDebug))->addWidget(memDebug);
  pnlDebug->hide();
  SB->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* popupDebug = new QMenu(this);
  popupDebug->setObjectName("PopupDebug");
  connect(popupDebug->addAction("Debug"), &QAction::triggered, this,
          [this] { guarded("TfraGLineare.Debug1Click", [&] { Debug1Click(); }); });
  connect(SB, &QWidget::customContextMenuRequested, this,
          [this, popupDebug](const QPoint& p) { popupDebug->popup(SB->mapToGlobal(p)); });
}

bool TfraGLineare::ToolIconEvent(QObject* watched, QEvent* event) {
  const bool press = event->type() == QEvent::MouseButtonPress;
  if (!press && event->type() != QEvent::MouseButtonRelease) return false;
  auto* label = qobject_cast<QLabel*>(watched);
  if (!label) return false;
  if (label->parentWidget() == pnlTrendLines) {
    if (press)
      guarded("TfraGLineare.ImgViolaONMouseDown", [&] { ImgViolaONMouseDown(label); });
    else if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
      guarded("TfraGLineare.ImgTrendColorsClick", [&] { ImgTrendColorsClick(label); });
    return true;
  }
  if (press) return false;
  struct Handler {
    std::vector<QLabel*> labels;
    std::function<void()> run;
  };
  const Handler handlers[] = {
      {{BvpRTOff, BvpRTOn}, [&] { BvpRTOnClick(label); }},
      {{BvpRt2Off, BvpRT2On}, [&] { BvpRt2OffClick(label); }},
      {{ImgAccOFF, ImgAccON}, [&] { ImgAccOFFClick(label); }},
      {{ImgOrizViolaOff, ImgOrizViolaAttivo}, [&] { ImgOrizViolaOffClick(label); }},
      {{ImgCancOrizz}, [&] { ImgCancOrizzClick(); }},
      {{ImgPM_Off, ImgPM_On}, [&] { ImgPM_OffClick(label); }},
      {{Image17}, [&] { Image17Click(); }},
      {{ImtTrendLines}, [&] { ImtTrendLinesClick(); }},
      {{LoadTrades}, [&] { LoadTradesClick(); }},
      {{ImgRotateBuySell}, [&] { ImgRotateBuySellClick(); }},
      {{M30Off, M30On}, [&] { M30OffClick(label); }},
  };
  for (const Handler& h : handlers)
    for (QLabel* l : h.labels)
      if (l == label) {
        guarded("TfraGLineare." + label->objectName().toStdString() + "Click", h.run);
        return true;
      }
  return false;
}

// ---- peak monitor ----

// The chart beside the peak-monitor panel, a splitter between them; the panel shows
// on the trend-lines icon.
void TfraGLineare::CreatePeakMonitorPanel() {
  QWidget* chartArea = G->parentWidget();
  splitterPeakMonitor = new QSplitter(Qt::Horizontal, this);
  splitterPeakMonitor->setObjectName("splitterPeakMonitor");
  splitterPeakMonitor->setHandleWidth(8);
  splitterPeakMonitor->setStyleSheet("QSplitter::handle { background: maroon; }");
  delete layout()->replaceWidget(chartArea, splitterPeakMonitor);
  pnlAdditonalInfo = new QWidget(splitterPeakMonitor);
  pnlAdditonalInfo->setObjectName("pnlAdditonalInfo");
  pnlAdditonalInfo->setVisible(false);
  pnlAdditonalInfo->setFixedWidth(229);
  listPeakMonitor = new QTreeWidget(pnlAdditonalInfo);
  listPeakMonitor->setObjectName("listPeakMonitor");
  listPeakMonitor->setRootIsDecorated(false);
  listPeakMonitor->setHeaderLabels({"Pr.120", "Pr10", "VolAcc", "Time", "Vol Tot."});
  listPeakMonitor->setStyleSheet("QTreeView::item { border: 1px solid #d0d0d0; }");
  (new QVBoxLayout(pnlAdditonalInfo))->addWidget(listPeakMonitor);
  splitterPeakMonitor->addWidget(chartArea);
  splitterPeakMonitor->addWidget(pnlAdditonalInfo);
  splitterPeakMonitor->setStretchFactor(0, 1);
  TmrExportPeakMonitor = new QTimer(this);
  TmrExportPeakMonitor->setObjectName("TmrExportPeakMonitor");
  TmrExportPeakMonitor->setInterval(ExportPeakMonitorIntervalMs);
  connect(TmrExportPeakMonitor, &QTimer::timeout, this, [this] {
    guarded("Errore Timer: TmrExportPeakMonitorTimer", [&] { TmrExportPeakMonitorTimer(); });
  });
}

void TfraGLineare::StopTimers() {
  TfraGBase::StopTimers();
  TmrExportPeakMonitor->stop();
}

void TfraGLineare::AddPeakMonitorEntry(char Kind, Volume TotVolume, double Price, DateTime Time, double Acc,
                                    bool Update) {
  std::size_t index = PeakHistory.size();
  if (Update)
    for (std::size_t i = PeakHistory.size(); i-- > 0;)
      if (PeakHistory[i].Kind == Kind) {
        index = i;
        break;
      }
  if (index == PeakHistory.size()) PeakHistory.emplace_back();
  TPeakMonitorHistory& e = PeakHistory[index];
  e.Kind = Kind;
  e.TimeText = FormatDateTime(FmtTime, Time);
  e.Time = Time;
  e.PriceText = calcfmt::FormatFloat(priceFormat_, Price);
  e.Price = Price;
  // A value no integer holds counts as 0 rather than as garbage.
  e.AccVolume = std::isfinite(Acc) && std::fabs(Acc) < 9e18 ? static_cast<Volume>(std::trunc(Acc)) : 0;
  e.TotVolume = TotVolume;
  FillPeakMonitorList();
}

void TfraGLineare::FillPeakMonitorList() {
  QTreeWidget* list = listPeakMonitor;
  list->clear();
  list->setUpdatesEnabled(false);
  const int columns = list->columnCount();
  for (int c = 0; c < columns; ++c) list->setColumnWidth(c, 10);
  for (auto it = PeakHistory.rbegin(); it != PeakHistory.rend(); ++it) {
    const bool long120 = it->Kind == 'x';
    const QString price = QString::fromStdString(it->PriceText);
    new QTreeWidgetItem(list, {long120 ? price : "---", long120 ? "---" : price, QString::number(it->AccVolume),
                               QString::fromStdString(it->TimeText), QString::number(it->TotVolume)});
  }
  list->setUpdatesEnabled(true);
  const QFontMetrics fm(list->font());
  for (int c = 0; c < columns; ++c) {
    int widest = fm.horizontalAdvance(list->headerItem()->text(c));
    for (int r = 0; r < list->topLevelItemCount(); ++r)
      widest = std::max(widest, fm.horizontalAdvance(list->topLevelItem(r)->text(c)));
    list->setColumnWidth(c, std::max(list->columnWidth(c), widest + (c == 0 ? 10 : 15)));
  }
}

std::string TfraGLineare::PeakMonitorText() const {
  std::string text;
  const std::string& code = GraphRec.Symbol.CodDB;
  for (const TPeakMonitorHistory& e : PeakHistory) {
    const std::string acc = std::to_string(e.AccVolume);
    text += code + "|" + calcfmt::FloatToStr(e.Time) + "|" + calcfmt::FloatToStr(e.Price) + "|" +
            (e.Kind == 'x' ? acc : "") + "|" + (e.Kind == '\n' ? acc : "") + "|" + std::to_string(e.TotVolume) + "\r\n";
  }
  return text;
}

void TfraGLineare::ExportPeakMonitor() {
  IFileExport* out = InstalledEngineServices().Export;
  if (!out) return;  // a frame on its own exports nothing
  out->RewriteFile(GraphRec.Symbol.CodDB + "_peakmonitor.txt", PeakMonitorText());
}

void TfraGLineare::EnablePeakMonitorExport(bool On) {
  if (On)
    TmrExportPeakMonitor->start();
  else
    TmrExportPeakMonitor->stop();
}

void TfraGLineare::TmrExportPeakMonitorTimer() { ExportPeakMonitor(); }

void TfraGLineare::ImgPM_OffClick(QObject* Sender) {
  TPeakMonitorState& pm = Calc->PeakMonitorState;
  if (Sender == ImgPM_Off) {
    PeakSettings.Acc120 = pm.Acc120;
    PeakSettings.Acc10 = pm.Acc10;
    PeakSettings.Secondi120 = pm.Secondi120;
    PeakSettings.Secondi10 = pm.Secondi10;
    PeakSettings.Confirmed = 0;
    if (ILineChartShell* shell = InstalledLineChartShell()) {
      QPointer<TfraGLineare> self(this);
      shell->EditPeakSettings(PeakSettings, [self](const TPeakMonitorSettings& s) {
        if (!self || self->Closed() || s.Confirmed != 1) return;
        guarded("TfraGLineare.ImgPM_OffClick", [&] {
          TfraGLineare& f = *self;
          f.PeakSettings = s;
          if (s.AfterClose) f.Image17Click();
          f.ImgPM_Off->hide();
          f.ImgPM_On->show();
          f.ChartTool14->SetValue(s.Acc120);
          f.ChartTool14->SetActive(true);
          f.ChartTool15->SetValue(s.Acc10);
          f.ChartTool15->SetActive(f.SeriesActive(14));
          TPeakMonitorState& state = f.Calc->PeakMonitorState;
          state.PMOn = true;
          state.Acc120 = s.Acc120;
          state.Acc10 = s.Acc10;
          state.Secondi120 = s.Secondi120;
          state.Secondi10 = s.Secondi10;
          f.EnablePeakMonitorExport(s.EsportaPeakMonitor);
          f.G->Repaint();
        });
      });
    }
  } else {
    EnablePeakMonitorExport(false);
    ImgPM_Off->show();
    ImgPM_On->hide();
    ChartTool14->SetActive(false);
    ChartTool15->SetActive(false);
    pm.PMOn = false;
    pm.PMScanned = false;
    SB->SetText(1, "");
    PeakHistory.clear();
    listPeakMonitor->clear();
    G->RepaintTools();
  }
  SuspendPopup();
}

void TfraGLineare::DrawPeakReport(const TPeakReport& r) {
  if (!r.Draw) return;
  TUserLinesTool* tool = r.Kind == 120 ? ChartTool13 : ChartTool11;
  if (r.Replace && tool->Count() > 0) tool->RemoveLine(tool->Count() - 1);
  QCPItemLine* l = tool->AddLine(AxBottom, AxRight, {static_cast<double>(r.Index), r.Price}, {r.LineEnd, r.Price});
  l->setPen(QPen(BgrColour(r.Kind == 120 ? cl120Bgr : cl10Bgr)));
  AddPeakMonitorEntry(r.Kind == 120 ? 'x' : '\n', r.TotVolume, r.EntryPrice, r.EntryTime, r.Acc, r.Replace);
}

void TfraGLineare::ShowPeakStatus() { SB->SetText(1, PeakMonitorStatus(*Calc)); }

void TfraGLineare::TmrPeakMonitorTimer() {
  TmrPeakMonitor->stop();
  for (const TPeakReport& r : PeakMonitorScan(*Calc, priceFormat_)) DrawPeakReport(r);
  ShowPeakStatus();
  G->SetAutoPopup(true);
  Calc->PeakMonitorState.PMScanned = true;
  G->RepaintTools();
}

void TfraGLineare::PeakMonitorLiveStep() {
  for (const TPeakReport& r : PeakMonitorLive(*Calc, priceFormat_)) DrawPeakReport(r);
  ShowPeakStatus();
}

// The peak lines reach the newest point. A vertical line ends the pass: its slope has no
// value.
void TfraGLineare::ExtendPeakLines() {
  const double n = Calc->PointCount;
  for (TUserLinesTool* t : {ChartTool11, ChartTool13})
    for (int i = 0; i < t->Count(); ++i) {
      QCPItemLine* l = t->Line(i);
      const QPointF a = l->start->coords(), b = l->end->coords();
      if (a.x() == b.x()) return;
      const double y = a.y() + (a.y() - b.y()) / (a.x() - b.x()) * (n - a.x());
      if (!std::isfinite(y)) return;
      l->end->setCoords(n, y);
    }
}

void TfraGLineare::Image17Click() {
  for (TUserLinesTool* t : {ChartTool11, ChartTool12, ChartTool13}) t->Clear();
  G->RepaintTools();
}

void TfraGLineare::ImtTrendLinesClick() {
  pnlAdditonalInfo->setVisible(pnlAdditonalInfo->isHidden());
  G->Repaint();
}

// ---- trades file ----

void TfraGLineare::LoadTradesClick() {
  LoadTrades->setEnabled(false);
  ReadTradesFile();
  LoadTrades->setEnabled(true);
}

void TfraGLineare::ReadTradesFile() {
  LongTrades->data()->clear();
  ShortTrades->data()->clear();
  TradeMarks.clear();
  try {
    const std::optional<std::string> text = ReadDownloadText(Context().DownloadDir, "TRADES.txt");
    if (!text) {
      ShowStatusMessage(0, "File TRADES.txt non trovato!");
      return;
    }
    if (!HasLines(*text)) ShowStatusMessage(0, "File TRADES.txt vuoto!");
    TradeLines = ParseTradesText(*text, SymbolCode);
    PlaceTradeMarks();
    G->Repaint();
  } catch (const std::exception& e) {
    ShowStatusMessage(0, std::string("Errore lettura file TRADES.txt:") + e.what());
  }
}

void TfraGLineare::PlaceTradeMarks() {
  LongTrades->data()->clear();
  ShortTrades->data()->clear();
  TradeMarks = PlaceTrades(TradeLines, Calc->PointTime, Calc->PointCount);
  for (const TTradeMark& m : TradeMarks) (m.Long ? LongTrades : ShortTrades)->addData(m.X, m.Price);
  ShowTradeTexts();
}

void TfraGLineare::ShowTradeTexts() {
  for (QCPItemText* t : TradeTexts) G->removeItem(t);
  TradeTexts.clear();
  const int tag = ImgRotateBuySell->property("Tag").toInt();
  if (tag < 2 || tag > 4) return;
  for (const TTradeMark& m : TradeMarks) {
    const std::string value = calcfmt::FormatFloat(priceFormat_, m.Price);
    const std::string text = tag == 2 ? value : tag == 3 ? m.Label + " " + value : m.Label;
    auto* t = new TFittedText(G);
    t->position->setAxes(AxBottom, AxRight);
    t->position->setCoords(m.X, m.Price);
    t->setClipAxisRect(PriceRect);
    t->setPositionAlignment(Qt::AlignHCenter | (m.Long ? Qt::AlignTop : Qt::AlignBottom));
    t->setColor(m.Long ? QColor(0, 0xFF, 0xFF) : QColor(0xFF, 0xFF, 0));
    t->setFont(QFont("Tahoma", 7));
    t->setText(QString::fromStdString(text));
    TradeTexts.push_back(t);
  }
}

// Tag 0 both hidden, 1 both shown, 2 with the value, 3 label and value, 4 label only.
void TfraGLineare::ImgRotateBuySellClick() {
  const int tag = ImgRotateBuySell->property("Tag").toInt();
  const int next = tag >= 0 && tag <= 3 ? tag + 1 : 0;
  ImgRotateBuySell->setProperty("Tag", next);
  LongTrades->setVisible(next != 0);
  ShortTrades->setVisible(next != 0);
  ShowTradeTexts();
  G->Repaint();
}

// ---- alert, debug log, export files ----

void TfraGLineare::BlockTradeAlert() {
  if (!Profile().GEnableLinearBlockTrade || !Calc->BlockTradeFlag || Calc->PointCount == 0) return;
  const auto k = static_cast<std::size_t>(Calc->PointCount - 1);
  const std::string text = "Titolo: " + SymbolCode + "\r\n" + "Ora   : " +
                           FormatDateTime("hh:nn:ss", Calc->PointTime[k]) + "\r\n" + "Prezzo : " +
                           calcfmt::FormatFloat(priceFormat_, Calc->PointPrice[k]) + "\r\n" +
                           "Volume: " + std::to_string(Calc->BlockTradeVolume);
  if (ILineChartShell* shell = InstalledLineChartShell()) shell->ShowAlert(text, "Info Block Trade");
}

void TfraGLineare::Debug1Click() {
  if (pnlDebug) pnlDebug->setVisible(pnlDebug->isHidden());
}

void TfraGLineare::AddDebugLine(const TBlockRT& Block) {
  if (!pnlDebug || pnlDebug->isHidden()) return;
  if (memDebug->document()->blockCount() > DebugMaxLines) {
    memDebug->clear();
    return;
  }
  const QString line = QString::fromStdString(FormatDateTime("hh:nn.ss.zzz", Block.Time) + "  " +
                                              calcfmt::FormatFloat(priceFormat_, Block.Last));
  QTextCursor c(memDebug->document());
  c.movePosition(QTextCursor::Start);
  c.insertText(memDebug->document()->isEmpty() ? line : line + "\n");
}

void TfraGLineare::WriteAcc30File() {
  if (Calc->PointCount == 0 || Acc30FileName.empty()) return;
  const auto k = static_cast<std::size_t>(Calc->PointCount - 1);
  if (Acc30Lines.empty()) Acc30Lines.emplace_back();
  Acc30Lines[0] = calcfmt::DateTimeToStr(Now()) + "|" + calcfmt::FloatToStr(Calc->PointSomma30Minuti[k]) + "|" +
                  calcfmt::FloatToStr(Calc->PointPrice[k]) + "|" + std::to_string(Calc->ArTotVolume[k]);
  std::string text;
  for (const std::string& l : Acc30Lines) text += l + "\r\n";
  // Read by other programs: a whole file or none. Rewritten at every repaint, it needs no
  // sync, and the GUI thread does not wait for the disk.
  if (!acc30Writer_) {
    // A fresh program folder has no download folder yet.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(Acc30FileName).parent_path(), ec);
    acc30Writer_ = std::make_unique<TLatestFileWriter>();
  }
  acc30Writer_->Write(Acc30FileName, std::move(text));
  if (const std::optional<std::string> failed = acc30Writer_->TakeFailure())
    throw std::runtime_error("scrittura di " + *failed + " non riuscita");
}

void TfraGLineare::M30OffClick(QObject* Sender) {
  const bool on = Sender == M30Off;
  M30On->setVisible(on);
  M30Off->setVisible(!on);
  MM30Export = on;
  Calc->ExportMM30 = on;
  if (on) Calc->EsportaMM30();
}

}  // namespace qv
