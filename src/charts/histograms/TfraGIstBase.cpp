// The profile charts' columns, load, full and live draws, info labels and live path,
// then what the user does with them.

#include "TfraGIstBase.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "EngineDates.h"
#include "FrameHelpers.h"
#include "FrameShell.h"
#include "ProfileTexts.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TFrameStatusBar.h"
#include "TPriceLineTool.h"
#include "TProfileBars.h"
#include "TWholeMarks.h"
#include "TradingDay.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Unpacks a colour whose red sits in the lowest byte, green in the next and blue in the third; the
// top byte is ignored. For example, 0x00FF00 gives red 0, green 255, blue 0. Every colour constant
// in this file is passed through here before Qt sees it.
QColor FromRef(std::uint32_t c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c >> 16 & 0xFF));
}

// These use the same byte order that FromRef reads, not Qt's order, so they must go through
// FromRef.
constexpr std::uint32_t Orange = 33023;
constexpr std::uint32_t LightYellow = 8454143;
constexpr std::uint32_t LightCyan = 16777088;
constexpr std::uint32_t Azure = 0xFF8000;
constexpr std::uint32_t InfoBack = 0xE1FFFF;  // the system's tooltip yellow
constexpr std::uint32_t Cream = 0xF0FBFF;

// Builds a right-pointing triangle from x -4 to 5 and y -5 to 5, drawn at size 10 with the outline
// and fill in the same colour. It is used for the first session's open and close marks.
QCPScatterStyle RightTriangle(QColor c) {
  QPainterPath path;
  path.moveTo(-4, -5);
  path.lineTo(5, 0);
  path.lineTo(-4, 5);
  path.closeSubpath();
  return QCPScatterStyle(path, QPen(c), QBrush(c), 10);
}

// The series is created as TWholeMarks on the column's volume (key) and price (value) axes and
// returned as a plain graph. KeepRoomForMarks casts it back to read how far its marks reach.
QCPGraph* MarkSeries(const TColumnAxes& axes, const QString& name, const QCPScatterStyle& style) {
  QCPGraph* s = new TWholeMarks(axes.Key, axes.Value);
  s->setName(name);
  s->setScatterStyle(style);
  return s;
}

// Created hidden; ApplyCandleMode alone decides whether it shows. With absolute width type the
// width is in pixels, and the starting 4 matches the spin box's starting value. Two-colouring is
// off, so DrawSessionMarks sets the single brush from each candle's direction.
QCPFinancial* CandleSeries(const TColumnAxes& axes, const QString& name) {
  auto* s = new QCPFinancial(axes.Key, axes.Value);
  s->setName(name);
  s->setChartStyle(QCPFinancial::csCandlestick);
  s->setWidthType(QCPFinancial::wtAbsolute);
  s->setWidth(4);
  s->setTwoColored(false);
  s->setPen(QPen(Qt::cyan));
  s->setVisible(false);
  return s;
}

// The four candle-mode glyphs: none, first session, second session, both.
QIcon CandleGlyph(int mode) {
  // Modes 1 and 3 draw the triangle and modes 2 and 3 the diamond, so mode 3 shows both. Mode 0
  // draws only a grey line, and a value outside 0..3 leaves just the dark background.
  QPixmap pm(16, 16);
  pm.fill(QColor(0x30, 0x30, 0x30));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  if (mode == 0) {
    p.setPen(QPen(Qt::lightGray, 1));
    p.drawLine(3, 8, 12, 8);
  }
  if (mode == 1 || mode == 3) {
    p.setBrush(QColor(255, 128, 0));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygon({QPoint(2, 3), QPoint(8, 7), QPoint(2, 11)}));
  }
  if (mode == 2 || mode == 3) {
    p.setBrush(QColor(255, 255, 128));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygon({QPoint(11, 4), QPoint(14, 8), QPoint(11, 12), QPoint(8, 8)}));
  }
  return QIcon(pm);
}

}  // namespace

// A rise is green and an unchanged price is white. Everything else is red, including a NaN close
// or open, since neither comparison holds then.
QColor CandleColor(double close, double open) {
  if (close > open) return QColor(0, 255, 0);
  if (close == open) return Qt::white;
  return Qt::red;
}

// The panel starts hidden, and PlaceHelpPictures anchors on ImgTrendSI while it stays hidden. A
// button release on any picture inside it reaches eventFilter, which hands the picture to
// ImgIstHClick to read its Tag.
void TfraGIstBase::CreateShortcuts() {
  pnl10Ist = new QWidget(G);
  pnl10Ist->setObjectName("pnl10Ist");
  pnl10Ist->hide();
  auto* layout = new QHBoxLayout(pnl10Ist);
  layout->setContentsMargins(0, 0, 0, 0);
  ImgIstH = AddLetterImage(pnl10Ist, "ImgIstH", "H", IST_10HOURS);
  ImgIstD = AddLetterImage(pnl10Ist, "ImgIstD", "D", IST_10);
  ImgIstW = AddLetterImage(pnl10Ist, "ImgIstW", "W", IST_10WEEKS);
  ImgIstM = AddLetterImage(pnl10Ist, "ImgIstM", "M", IST_10MONTHS);
  for (QLabel* l : {ImgIstH, ImgIstD, ImgIstW, ImgIstM}) layout->addWidget(l);
}

// The order matters. CreateShortcuts must come before CreateTestPanel, whose PlaceHelpPictures
// reads pnl10Ist. The column components must exist before CreateTools, which takes Axes.front().
TfraGIstBase::TfraGIstBase(QWidget* owner, GStyle style, const TFrameContext& context,
                           int columns, std::vector<TColumnSpan> spans, std::vector<int> percent)
    : TfraGBase(owner, style, context), ColumnPercent(std::move(percent)) {
  // CreateColumnComponents writes Columns[c] by index, so the vector is sized first.
  Columns.resize(static_cast<std::size_t>(columns));
  CreateShortcuts();
  G->setBackground(Qt::black);
  G->axisRect()->setBackground(Qt::black);
  G->plotLayout()->setMargins(QMargins(5, 10, 5, 0));
  CreateColumnComponents(spans);
  CreateTools();
  CreateTestPanel();
  // The pop-up switch shows, on: the chart's commands are a right click away.
  ImgTrendNO->hide();
  ImgTrendSI->show();
  // The shortcuts to the other profile charts follow the trend-tool pictures.
  pnl10Ist->layout()->setSpacing(2);
  pnl10Ist->move(ImgTrendSI->geometry().right() + 3, 0);
  pnl10Ist->adjustSize();
  EditorPictureAfter = PanTest;
  // This lets eventFilter see the chart's own resizes and lay the columns out again.
  G->installEventFilter(this);
  ConnectChartMouse(this);
  // Info labels flagged by DispatchData are written here, just before the plot repaints.
  connect(G, &QCustomPlot::beforeReplot, this, [this] { PrepareRepaint(); });
}

// Each column gets its profile bars, two mark series, two candle series, a range panel (a checkbox
// over a text) and an info label. Marks1, Marks2, CandlesT, CandlesR, RangeChecks and RangeTexts
// are all indexed by column number.
void TfraGIstBase::CreateColumnComponents(const std::vector<TColumnSpan>& spans) {
  Axes = TColumnLayout::Build(*G, spans);
  const int n = ColumnCount();
  QFont titleFont("Tahoma", 9, QFont::Bold);
  titleFont.setUnderline(true);
  for (int c = 0; c < n; ++c) {
    const TColumnAxes& a = Axes[static_cast<std::size_t>(c)];
    a.Key->setLabel(" ");
    a.Key->setLabelFont(titleFont);
    a.Key->setLabelColor(FromRef(Azure));
    a.Key->setTicks(false);
    a.Key->setTickLabels(false);
    // This is a placeholder range until DrawColumns sets the column's volume range.
    a.Key->setRange(0, 1);
    // Whole prices without decimals, others with up to the digits they have; a column
    // without a period shows no scale.
    a.Value->setNumberFormat("g");
    a.Value->setNumberPrecision(10);
    a.Value->setTickLabels(false);
    const QString k = QString::number(c + 1);
    auto* bars = new TProfileBars(a.Value, a.Key);
    bars->setName(k + "Giorno");
    bars->SetColors(FromRef(PocColor), FromRef(ValueAreaColor), FromRef(OutsideColor));
    bars->SetBarWidthPercent(25);
    // DrawColumns clears and refills this series on every draw.
    Columns[static_cast<std::size_t>(c)].Series = bars;
    Marks1.push_back(MarkSeries(a, "OPCL1_" + k, RightTriangle(FromRef(Orange))));
    Marks2.push_back(MarkSeries(a, "OPCL2_" + k,
                                QCPScatterStyle(QCPScatterStyle::ssDiamond, FromRef(LightYellow),
                                                FromRef(LightYellow), 9)));
  }
  // This is only on the last column's axes, and DrawSessionMarks fills it only for that column.
  LastPriceMark = MarkSeries(Axes.back(), "LastPrice",
                             QCPScatterStyle(QCPScatterStyle::ssDisc, FromRef(LightCyan), FromRef(LightCyan), 8));
  // This must follow the creation of every mark series, because it reads their reach.
  KeepRoomForMarks();
  for (int c = 0; c < n; ++c)
    CandlesT.push_back(CandleSeries(Axes[static_cast<std::size_t>(c)], "Candle " + QString::number(c + 1) + "G Triangolo"));
  for (int c = 0; c < n; ++c)
    CandlesR.push_back(CandleSeries(Axes[static_cast<std::size_t>(c)], "Candle " + QString::number(c + 1) + "G Rombo"));

  for (int c = 0; c < n; ++c) {
    const QString k = QString::number(c + 1);
    auto* panel = new QWidget(G);
    // The number is padded to two digits, so column 0 becomes "Pnl01" and column 4 "Pnl05".
    panel->setObjectName(QString("Pnl%1").arg(c + 1, 2, 10, QChar('0')));
    panel->setAutoFillBackground(true);
    auto* box = new QCheckBox("Enabled", panel);
    box->setObjectName("Check" + k);
    auto* text = new QLabel(panel);
    text->setObjectName(c == 0 ? "ST1" : "St" + k);
    text->setFrameStyle(QFrame::Box | QFrame::Plain);
    text->setAutoFillBackground(true);
    QPalette p = text->palette();
    p.setColor(QPalette::Window, FromRef(Cream));
    p.setColor(QPalette::WindowText, Qt::black);
    text->setPalette(p);
    QFont f("Tahoma");
    f.setPixelSize(9);
    text->setFont(f);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* l = new QVBoxLayout(panel);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    // The panel and its checkbox start at the short height, so only the box shows. Check1Click
    // switches the panel between this height and the tall one that reveals the text.
    box->setFixedHeight(RangePanelHeight);
    l->addWidget(box);
    l->addWidget(text, 1);
    panel->setFixedHeight(RangePanelHeight);
    panel->hide();
    // toggled fires on both checking and unchecking. This includes the setChecked(false) in
    // SetLegendMode when a box was checked, so each of them flips the panel's height.
    connect(box, &QCheckBox::toggled, this, [this, box] { guarded(ClassName() + ".Check1Click", [&] { Check1Click(box); }); });
    RangeChecks.push_back(box);
    RangeTexts.push_back(text);
    Columns[static_cast<std::size_t>(c)].RangePanel = panel;

    auto* info = new QLabel(G);
    // The "lblInfo" prefix is how eventFilter tells info labels from other labels. A different
    // name would stop their hover, leave and double-click handling.
    info->setObjectName(QString("lblInfo%1").arg(c + 1, 2, 10, QChar('0')));
    info->setAutoFillBackground(true);
    QPalette ip = info->palette();
    ip.setColor(QPalette::Window, FromRef(InfoBack));
    ip.setColor(QPalette::WindowText, QColor(0, 128, 128));
    info->setPalette(ip);
    QFont inf("Tahoma");
    inf.setPixelSize(InfoLabelFontPixels);
    info->setFont(inf);
    info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label is kept at the short height. Hovering makes it tall, and FitInfoLabelFont measures
    // against this short height.
    info->setFixedHeight(InfoLabelHeight);
    info->hide();
    info->installEventFilter(this);
    // Mouse tracking delivers MouseMove without a pressed button, so hovering alone enlarges the
    // label.
    info->setMouseTracking(true);
    Columns[static_cast<std::size_t>(c)].InfoLabel = info;
  }
}

// The room is the largest reach among all mark series. For example, reaches of 5, 4 and 6 give a
// top margin of at least 6 and add 6 to each volume axis's label padding. The padding is added to
// its current value, so each further call would add the room again.
void TfraGIstBase::KeepRoomForMarks() {
  // A mark at the highest or lowest price stands on the plot's edge and reaches past it:
  // the room above the plots and the titles below them leave it whole.
  int room = 0;
  auto widen = [&](const QCPGraph* g) {
    if (auto* marks = qobject_cast<const TWholeMarks*>(g)) room = std::max(room, marks->Reach());
  };
  for (const QCPGraph* g : Marks1) widen(g);
  for (const QCPGraph* g : Marks2) widen(g);
  widen(LastPriceMark);
  // The columns' tops follow the first column's (one margin group).
  QCPAxisRect* first = Axes.front().Rect;
  QMargins least = first->minimumMargins();
  least.setTop(std::max(least.top(), room));
  first->setMinimumMargins(least);
  for (const TColumnAxes& a : Axes) a.Key->setLabelPadding(a.Key->labelPadding() + room);
}

// The four fixed lines are appended in this order, and the accessors fetch them by tool index
// (UpperRangeTool, LowerRangeTool, ClickLineTool, LastPriceTool), so the order must agree with
// those constants. Level lines added later start at FirstLevelTool. All of them use the first
// column's axes.
void TfraGIstBase::CreateTools() {
  const TColumnAxes& a = Axes.front();
  auto add = [&](QColor color, Qt::PenStyle style, bool draggable, bool active) {
    auto* t = new TPriceLineTool(*G, a.Value, a.Key);
    t->SetPen(QPen(color, 1, style));
    t->SetDraggable(draggable);
    t->SetActive(active);
    G->AddTool(t);
    return t;
  };
  add(Qt::red, Qt::SolidLine, false, false);      // 5: upper range line
  add(Qt::red, Qt::SolidLine, true, false);       // 6: lower range line
  add(Qt::white, Qt::SolidLine, false, false);    // 7: click line
  add(Qt::lightGray, Qt::DotLine, false, false)   // 8: last-price line, shown by the subscription
      ->SetBehindSeries(true);
  // It stays off until a non-left button press in GMouseDown turns it on.
  ChartTool1->SetActive(false);
}

// The candle button's Tag holds the candle mode and starts at 0 (no candles). The spin box allows
// widths 1 to 9 and starts at 4, matching CandleSeries.
void TfraGIstBase::CreateTestPanel() {
  PanTest = new QWidget(G);
  PanTest->setObjectName("PanTest");
  auto* l = new QHBoxLayout(PanTest);
  l->setContentsMargins(2, 2, 2, 2);
  btnCandle = new QPushButton(PanTest);
  btnCandle->setObjectName("btnCandle");
  btnCandle->setFixedSize(22, 20);
  btnCandle->setProperty("Tag", 0);
  UpDown2 = new QSpinBox(PanTest);
  UpDown2->setObjectName("UpDown2");
  UpDown2->setRange(1, 9);
  UpDown2->setValue(4);
  // This is the spin box's own line edit. Making it read-only leaves the arrows as the way to
  // change the width.
  edtCandleWidth = UpDown2->findChild<QLineEdit*>();
  edtCandleWidth->setObjectName("edtCandleWidth");
  edtCandleWidth->setReadOnly(true);
  l->addWidget(btnCandle);
  l->addWidget(UpDown2);
  PanTest->adjustSize();
  connect(btnCandle, &QPushButton::clicked, this, [this] { guarded(ClassName() + ".btnCandleClick", [&] { btnCandleClick(); }); });
  connect(UpDown2, &QSpinBox::valueChanged, this,
          [this] { guarded(ClassName() + ".edtCandleWidthChange", [&] { edtCandleWidthChange(); }); });

  // Each help picture sits in its own panel and carries a Tag (8 or 22) that Image8Click passes to
  // the shell. The filter routes its clicks to eventFilter. The panels start hidden, and their
  // starting positions are replaced by PlaceHelpPictures.
  auto help = [&](const char* panelName, const char* imageName, QPoint at, int tag, QWidget*& panel, QLabel*& image) {
    panel = new QWidget(G);
    panel->setObjectName(panelName);
    panel->setProperty("Tag", 1500);
    panel->move(at);
    image = new QLabel("?", panel);
    image->setObjectName(imageName);
    image->setProperty("Tag", tag);
    image->setCursor(Qt::PointingHandCursor);
    image->setStyleSheet("QLabel { color: yellow; background: #303030; font: bold 11px; padding: 1px 4px; }");
    image->adjustSize();
    panel->resize(image->size());
    image->installEventFilter(this);
    panel->hide();
  };
  help("Panel2", "Image8", QPoint(11, 0), 8, Panel2, Image8);
  help("Panel7", "Image1", QPoint(29, 0), 22, Panel7, Image1);
  // It runs once both panels exist; before that it returns at its first line.
  PlaceHelpPictures();
}

void TfraGIstBase::PlaceHelpPictures() {
  // In the top row after the shortcuts, as laid out now: the column labels and buttons
  // below stay free.
  if (!Panel2 || !Panel7) return;
  pnl10Ist->adjustSize();
  // The anchor is ImgTrendSI while the shortcuts are hidden. For example, with its right edge at
  // 40 Panel2 goes to x 46, and Panel7 goes 3 pixels past Panel2's right edge.
  const QWidget* last = pnl10Ist->isHidden() ? static_cast<QWidget*>(ImgTrendSI) : pnl10Ist;
  Panel2->move(last->geometry().right() + 6, 0);
  Panel7->move(Panel2->geometry().right() + 3, 0);
}

// ---- tools ----

TPriceLineTool* TfraGIstBase::UpperRangeLine() const { return G->ToolAs<TPriceLineTool>(UpperRangeTool); }
TPriceLineTool* TfraGIstBase::LowerRangeLine() const { return G->ToolAs<TPriceLineTool>(LowerRangeTool); }
TPriceLineTool* TfraGIstBase::ClickLine() const { return G->ToolAs<TPriceLineTool>(ClickLineTool); }
TPriceLineTool* TfraGIstBase::LastPriceLine() const { return G->ToolAs<TPriceLineTool>(LastPriceTool); }
// This counts tools at or past FirstLevelTool, clamped at 0 while fewer tools exist.
int TfraGIstBase::LevelLineCount() const { return std::max(0, G->ToolCount() - FirstLevelTool); }
TPriceLineTool* TfraGIstBase::LevelLine(int i) const { return G->ToolAs<TPriceLineTool>(FirstLevelTool + i); }

// Column c reads the engine's slot Isto5[c] in place; nothing is copied.
const TArrIstOggiIeri& TfraGIstBase::Slot(int c) const { return Calc->Isto5[static_cast<std::size_t>(c)]; }

// ---- columns ----

void TfraGIstBase::InitColumns() {
  RangePrice1 = 0;
  RangePrice2 = 0;
}

// For example, with width 1000, ColumnPercent {5, 25, …} and a BandPercent of 15, the gap is
// min(3, 25-5-15) = 3. Column 0 then has X1 50 and X2 200, and its label ends at min(1000, 230),
// so its width is 230-50-2 = 178. The last column's label runs to x 999.
void TfraGIstBase::LayoutColumns() {
  const int width = G->width();
  const int n = ColumnCount();
  // Labels and panels take the band and the gap after it (up to 3 %): room for whole prices.
  const int gap = ColumnPercent.size() > 1 ? std::min(3, ColumnPercent[1] - ColumnPercent[0] - BandPercent) : 0;
  for (int c = 0; c < n && c < static_cast<int>(ColumnPercent.size()); ++c) {
    TProfileColumn& col = Columns[static_cast<std::size_t>(c)];
    const int pc = ColumnPercent[static_cast<std::size_t>(c)];
    col.X1 = width * pc / 100;
    // HitColumn uses X1..X2 to tell which column a click falls in.
    col.X2 = width * (pc + BandPercent) / 100;
    // The last column's label (the longest: it adds the last price) takes the room up to
    // the chart's right edge, so its lines keep the others' size; every label ends inside
    // the chart.
    const int right = c == n - 1 ? width - 1 : std::min(width, width * (pc + BandPercent + std::max(0, gap)) / 100);
    const int w = std::max(1, right - col.X1 - 2);
    col.InfoLabel->setGeometry(col.X1, InfoLabelTop, w, col.InfoLabel->height());
    FitInfoLabelFont(*col.InfoLabel);
    // The range panel sits below the tall label height, so a hovered, enlarged label does not
    // cover it.
    col.RangePanel->setGeometry(col.X1, InfoLabelTop + InfoLabelTallHeight + 4, w, col.RangePanel->height());
  }
  PlaceHelpPictures();
  // The plot starts below the labels and ends above the bottom-left controls: no price
  // and no column title lies under them.
  QMargins margins = G->plotLayout()->margins();
  margins.setTop(InfoLabelTop + InfoLabelHeight + 2);
  if (PanTest) {
    // PanTest is pinned to the bottom-left corner, and the bottom margin equals its height only
    // while it is shown.
    PanTest->move(0, std::max(0, G->height() - PanTest->height()));
    margins.setBottom(PanTest->isHidden() ? 0 : PanTest->height());
  }
  if (margins != G->plotLayout()->margins()) G->plotLayout()->setMargins(margins);
}

void TfraGIstBase::FitInfoLabelFont(QLabel& label) {
  // The largest size up to the label's own at which every line fits the label's width and
  // all the lines its height (the height it has when the mouse is not over it).
  const QStringList lines = label.text().split(QRegularExpression("\\r?\\n"));
  QFont f = label.font();
  int size = InfoLabelFontPixels;
  int widest = 0;
  for (; size >= InfoLabelMinFontPixels; --size) {
    f.setPixelSize(size);
    const QFontMetrics m(f);
    widest = 0;
    for (const QString& line : lines) widest = std::max(widest, m.horizontalAdvance(line));
    // Height is checked against InfoLabelHeight, not the current height, so a hovered tall label
    // is still fitted to the short size.
    const bool fits = widest <= label.width() - 2 && m.lineSpacing() * lines.size() <= InfoLabelHeight - 2;
    if (fits || size == InfoLabelMinFontPixels) break;
  }
  if (label.font().pixelSize() != size) {
    f.setPixelSize(size);
    label.setFont(f);
  }
  // Still too wide at the smallest size: the label grows to the left, inside the chart.
  if (widest > label.width() - 2 && label.parentWidget()) {
    const int w = std::min(widest + 2, label.parentWidget()->width());
    const int right = std::min(label.geometry().right(), label.parentWidget()->width() - 1);
    label.setGeometry(std::max(0, right + 1 - w), label.y(), w, label.height());
  }
}

void TfraGIstBase::resizeEvent(QResizeEvent* event) {
  TfraGBase::resizeEvent(event);
  guarded(ClassName() + ".FrameResize", [&] { LayoutColumns(); });
}

// ---- load ----

void TfraGIstBase::LoadHistory(const TRecSymbol& Symbol) {
  // Phase 1 reads stored rows from HistoryDaysBack() days before endDate_, ordered by DataId. If
  // the reader cannot start, HistoryFailed runs and the status text and layout are not touched.
  TfraGBase::LoadHistory(Symbol);
  // While this is set, DispatchData drops every trade. A new load reopens the live path.
  ReloadPending = false;
  if (!GraphRec.Info.PeakMonitor.Confirmed) SetColorScheme(1);
  SymbolCode = Symbol.CodDB;
  startDate_ = endDate_ - HistoryDaysBack();
  // In phase 1, SendData sends each row to AddStoredRow.
  LoadPhase = 1;
  // A new load starts from empty periods (the engine fills slots only from nothing).
  ClearSlots();
  // At -1, NeedsReload answers false until the engine's current slot reaches the last column.
  Calc->IstoCurrent = -1;
  IstoRequest r = BaseIstoRequest(StoredRowFilter());
  r.range.order = HistoryOrder::DataId;
  try {
    StartHistReader(r);
  } catch (const std::exception& e) {
    HistoryFailed(e.what());
    return;
  }
  SB->SetText(1, IstoLoadingText);
  InitColumns();
  LayoutColumns();
}

// Phase 1 rows are stored rows; any other phase treats them as today's ticks.
void TfraGIstBase::SendData(const TBlockRT& row) {
  guarded(TracePrefix() + ".SendData", [&] {
    if (LoadPhase == 1)
      AddStoredRow(row);
    else
      AddTickRow(row);
  });
}

// With includeToday_, the end of the stored rows starts the tick reader, and EndOfHistory waits
// for the second end. Without it, the first end finishes the load.
void TfraGIstBase::SendDataDone() {
  if (includeToday_ && LoadPhase == 1) {
    guarded(TracePrefix() + ".SendDataDone", [&] { StartTickPhase(); });
    return;
  }
  guarded(TracePrefix() + ".SendDataDone", [&] { EndOfHistory(); });
}

// The phase is set before the reader starts so that every row it sends goes to AddTickRow. It
// reads trades only, from todayStart_ to now, in DataId order. If the start throws, the phase
// stays at 2.
void TfraGIstBase::StartTickPhase() {
  LoadPhase = 2;
  HistoryRequest r;
  r.table = HistoryTable::Realtime;
  r.code = SymbolCode;
  r.from = todayStart_;
  r.to = Now();
  r.filter = HistoryFilter::TradesOnly;
  r.order = HistoryOrder::DataId;
  try {
    StartLineReader(r);
  } catch (const std::exception& e) {
    HistoryFailed(e.what());
    return;
  }
  SB->SetText(1, TicksLoadingText);
}

void TfraGIstBase::ClearSlots() { Calc->ClearIsto5(); }
void TfraGIstBase::CloseSlots() { Calc->CloseIsto5(); }
std::string TfraGIstBase::ColumnTitleOf(const TArrIstOggiIeri& slot) const { return ColumnTitle(slot); }

// The slots are closed before the draw so the columns show final values. The labels are written
// before being shown, and RestoreTrendLines removes any lines left from an earlier load before
// adding the saved ones.
void TfraGIstBase::EndOfHistory() {
  CloseSlots();
  SB->SetText(1, "");
  DisegnaGraficoDaStorico();
  UpdateInfoLabels();
  ShowInfoLabels();
  RestoreTrendLines();
  HistoryLoaded();
  // A range that ends before today never changes: no wait for a source either.
  if (!GoesLive()) TmrReqToIB->stop();
}

// A reader error ends the same way as a reader that fails to start.
void TfraGIstBase::SendDataError(const std::string& text) { HistoryFailed(text); }

// ---- full and live draw ----

void TfraGIstBase::DisegnaGraficoDaStorico() {
  try {
    DrawColumns();
  } catch (const std::exception& e) {
    WriteTrace(TracePrefix() + ".DisegnaGraficoDaStorico : " + e.what());
  }
  LastRepaint = Now();
  G->Repaint();
}

// This is the live draw: the same columns, but the repaint goes through ThrottledRepaint instead
// of happening at once.
void TfraGIstBase::RidisegnaGrafico() {
  try {
    DrawColumns();
  } catch (const std::exception& e) {
    WriteTrace(TracePrefix() + ".RidisegnaGrafico : " + e.what());
  }
  ThrottledRepaint();
}

// The first pass clears every column's series and fills the non-empty ones while tracking the
// highest and lowest price over all of them. The second pass gives each non-empty column that
// shared price range, so prices line up across columns. For example, slots with highs 105 and 110
// and lows 98 and 101 all show 98 to 110.
void TfraGIstBase::DrawColumns() {
  G->SetAutoRepaint(false);
  double priceMax = 0, priceMin = 0;
  const int n = ColumnCount();
  const bool marks = DrawsSessionMarks();
  for (int c = 0; c < n; ++c) {
    const auto k = static_cast<std::size_t>(c);
    TProfileBars* bars = Columns[k].Series;
    bars->ClearData();
    CandlesT[k]->data()->clear();
    // Candle data is cleared only here, and DrawSessionMarks only adds, so drawing marks without
    // this pass would stack candles.
    if (k < CandlesR.size()) CandlesR[k]->data()->clear();
    const TArrIstOggiIeri& s = Slot(c);
    if (s.Empty) continue;
    // The bars read the slot's arrays in place; bound again at every draw.
    bars->SetLevels(&s.Prezzi, &s.Volumi);
    bars->SetBands(s.POCIndex, s.VALowIndex, s.VAHighIndex);
    priceMax = std::max(priceMax, s.High);
    // A priceMin of 0 stands for "not set yet", so the first non-empty slot's low starts the
    // minimum.
    priceMin = priceMin == 0 ? s.Low : std::min(priceMin, s.Low);
    if (marks) DrawSessionMarks(c, s);
    DrawColumnExtras(c, s);
  }
  for (int c = 0; c < n; ++c) {
    const TArrIstOggiIeri& s = Slot(c);
    QCPAxis* price = Axes[static_cast<std::size_t>(c)].Value;
    price->setTickLabels(!s.Empty);
    if (!s.Empty) {
      // A single price still needs a range to stand in.
      if (priceMax > priceMin)
        price->setRange(priceMin, priceMax);
      else
        price->setRange(priceMin - 1, priceMax + 1);
    }
    QCPAxis* volume = Axes[static_cast<std::size_t>(c)].Key;
    // The title is set for empty columns as well; ColumnTitleOf can be overridden per chart.
    volume->setLabel(QString::fromStdString(ColumnTitleOf(s)));
    // When automatic, each column scales to its own largest volume. Otherwise FitVolumeAxis gives
    // them all the same scale.
    if (volumeAxesAutomatic_ && !s.Empty && s.MaxVolume > 0) volume->setRange(0, s.MaxVolume);
  }
  if (!volumeAxesAutomatic_) FitVolumeAxis();
}

// Opens are placed at a tenth of the slot's largest volume and closes at the full volume; a zero
// open or close is left out. For example, with MaxVolume 5000 the opens sit at 500 and the closes
// at 5000. The triangle candle stands at 1000 and the diamond candle at 2500.
void TfraGIstBase::DrawSessionMarks(int c, const TArrIstOggiIeri& s) {
  const auto k = static_cast<std::size_t>(c);
  const double cl1 = ShownClose(s.CL1, s.LastPrice);
  const double cl2 = ShownClose(s.CL2, s.LastPrice);
  QCPGraph* m1 = Marks1[k];
  m1->data()->clear();
  if (s.OP1 != 0) m1->addData(s.MaxVolume / 10, s.OP1);
  if (c == ColumnCount() - 1) {
    LastPriceMark->data()->clear();
    LastPriceMark->addData(s.MaxVolume, s.LastPrice);
  }
  if (cl1 != 0) m1->addData(s.MaxVolume, cl1);
  QCPGraph* m2 = Marks2[k];
  m2->data()->clear();
  if (s.OP2 != 0) m2->addData(s.MaxVolume / 10, s.OP2);
  if (cl2 != 0) m2->addData(s.MaxVolume, cl2);

  // Today's slot compares its date with the trading-day date of now; on that slot both candles
  // close at LastPrice.
  const bool isToday = DateOf(s.Data) == DateOf(PeriodTime(Now(), 0));
  // The candle's high and low are the last and first stored price levels, or the slot's High and
  // Low when no levels are stored.
  const double high = s.Prezzi.empty() ? s.High : s.Prezzi.back();
  const double low = s.Prezzi.empty() ? s.Low : s.Prezzi.front();
  auto candle = [&](QCPFinancial* f, double key, double open, double close) {
    f->addData(key, open, high, low, close);
    const QColor color = CandleColor(close, open);
    // Each candle series holds one candle, so setting all three brushes colours that candle by its
    // own direction.
    f->setBrush(color);
    f->setBrushPositive(color);
    f->setBrushNegative(color);
  };
  candle(CandlesT[k], s.MaxVolume / 5, s.OP1, isToday ? s.LastPrice : cl1);
  candle(CandlesR[k], s.MaxVolume / 2, s.OP2, isToday ? s.LastPrice : cl2);
}

// This is a hook for derived charts; here it adds nothing.
void TfraGIstBase::DrawColumnExtras(int, const TArrIstOggiIeri&) {}

void TfraGIstBase::ImgIstHClick(QObject* Sender) {
  // A picture switched off opens nothing, also when its click comes some other way.
  if (auto* image = qobject_cast<QWidget*>(Sender); image && !image->isEnabled()) return;
  // The picture's Tag is read as the chart style to open.
  OpenChartWindow(static_cast<GStyle>(Sender->property("Tag").toInt()), false);
}

// The largest MaxVolume among non-empty slots becomes every column's volume range. When all slots
// are empty or have zero volume, the axes keep their ranges.
void TfraGIstBase::FitVolumeAxis() {
  double m = 0;
  for (int c = 0; c < ColumnCount(); ++c) {
    const TArrIstOggiIeri& s = Slot(c);
    if (!s.Empty) m = std::max(m, s.MaxVolume);
  }
  if (m <= 0) return;
  for (const TColumnAxes& a : Axes) a.Key->setRange(0, m);
}

// Both volume flags take sharedAxes_, and then the full draw applies the chosen scaling.
void TfraGIstBase::Rescale() {
  // The chart window's axes button inverts SharedAxes.
  VolumeAxesAutomatic = sharedAxes_;
  SetAxesAutomatic(VolumeAxesAutomatic);
  volumeAxesAutomatic_ = VolumeAxesAutomatic;
  DisegnaGraficoDaStorico();
}

// ---- labels ----

void TfraGIstBase::UpdateInfoLabels() {
  const int n = ColumnCount();
  const bool fill = LabelsFillZeroClose();
  for (int c = 0; c < n; ++c) {
    const TArrIstOggiIeri& s = Slot(c);
    TInfoLabelInput in;
    in.LastColumn = c == n - 1;
    in.Close = fill ? ShownClose(s.CL2, s.LastPrice) : s.CL2;
    in.LeadingBlank = LabelsLeadingBlank();
    QLabel& label = *Columns[static_cast<std::size_t>(c)].InfoLabel;
    const QString text = QString::fromStdString(InfoLabelText(s, in, priceFormat_));
    if (text == label.text()) continue;
    label.setText(text);
    FitInfoLabelFont(label);
  }
}

void TfraGIstBase::ShowInfoLabels() {
  for (TProfileColumn& c : Columns) {
    // The labels are raised so they sit above the chart's other child widgets.
    c.InfoLabel->show();
    c.InfoLabel->raise();
  }
}

// ---- live ----

void TfraGIstBase::SubscribeRealtime() {
  // Only a range that ends today grows; an older one takes no trades.
  if (!GoesLive()) return;
  // The last-price line is turned on before the subscription so the first trade's SetPrice shows
  // it.
  LastPriceLine()->SetActive(true);
  AddSubscription(*this);
}

// A reload is due only when the engine has reached the last column, the last slot is not empty,
// the trade is later than that slot's time, and the trade falls in another period. For example,
// with five columns, IstoCurrent at 4 and the last slot on Tuesday, a Wednesday trade asks for a
// reload.
bool TfraGIstBase::NeedsReload(const TBlockRT& rec) const {
  const int last = ColumnCount() - 1;
  if (Calc->IstoCurrent < last) return false;
  const TArrIstOggiIeri& s = Slot(last);
  if (s.Empty || rec.Time <= s.Data) return false;
  return !SamePeriod(s.Data, PeriodTime(rec.Time, rec.Day));
}

DateTime TfraGIstBase::PeriodTime(DateTime time, std::int64_t day) const {
  // The record's own day is used when it is non-zero; otherwise the trading day is computed from
  // the loaded symbol and the time.
  return static_cast<DateTime>(day != 0 ? day : TradingDay(loadedSymbol_, time));
}

void TfraGIstBase::ReloadForNewPeriod(DateTime periodTime) {
  // Every column holds a period and the engine would drop the new one: the chart loads
  // again with its range ending on the trade's (trading) day. Not from inside the dispatch.
  ReloadPending = true;
  // The range's end moves to the new period's date and keeps its time of day.
  GraphRec.DateTo = DateOf(periodTime) + TimeOf(GraphRec.DateTo);
  SaveTrendLines();  // the lines drawn since the last save come back too
  // The reload runs from the event loop after the current dispatch returns, and not at all if the
  // frame has closed by then.
  QTimer::singleShot(0, this, [this] {
    if (Closed()) return;
    guarded(TracePrefix() + ".LoadHistory", [&] { LoadHistory(loadedSymbol_); });
  });
}

// The reload check comes before the trade is added, so a trade from the new period never enters
// the old slots. Such a trade is dropped, and the reload reads it back.
void TfraGIstBase::DispatchData(TBlockRT& rec) {
  if (ReloadPending) return;
  if (NeedsReload(rec)) {
    ReloadForNewPeriod(PeriodTime(rec.Time, rec.Day));
    return;
  }
  guarded(TracePrefix() + ".DispatchData(var PBlockRT: TBlockRT)", [&] { AddLiveTrade(rec); });
  LastPriceLine()->SetPrice(rec.Last);
  // The labels show at the next repaint: written there, once (PrepareRepaint).
  infoLabelsDue_ = true;
  RidisegnaGrafico();
}

// Several trades between two repaints cause only one label update, because the flag is cleared
// here and set again only by the next trade.
void TfraGIstBase::PrepareRepaint() {
  if (!infoLabelsDue_) return;
  infoLabelsDue_ = false;
  guarded(TracePrefix() + ".UpdateInfoLabels", [&] { UpdateInfoLabels(); });
}

// ---- view settings ----

void TfraGIstBase::ApplyViewSettings() {
  TfraGBase::ApplyViewSettings();
  FollowPopupSwitch();
  SetTitleColor(FromRef(Azure));
  ClearChart();
  // The candle mode comes from the saved settings and is applied, glyph included, right after.
  btnCandle->setProperty("Tag", GraphRec.Info.IstCandleTag);
  ApplyCandleMode();
}

void TfraGIstBase::FollowPopupSwitch() {
  // The right button reads price and volume; the window's menu opens by itself only while
  // the frame's pop-up switch is on.
  G->SetAutoPopup(!ImgTrendSI->isHidden());
}

void TfraGIstBase::SaveSettings() {
  // The candle mode is written before the base class saves.
  info_.IstCandleTag = CandleMode();
  TfraGBase::SaveSettings();
}

void TfraGIstBase::MarketNavigator() {}

// ================ mouse, range statistics, level lines, candles ================
// What the user does with a profile chart: the read-out, the two-click range and its
// statistics, the range panels, the info labels, the level lines and the candle controls.

// ---- read-out and clicks ----

bool TfraGIstBase::HitColumn(const QPointF& pos, int& column, double& volume, double& price) const {
  // Inside the plotting rectangle: the columns' axis rects share their top and bottom, so
  // a click on a column title below them reads nothing.
  const QRect rows = Axes.front().Rect->rect();
  if (!G->viewport().contains(pos.toPoint()) || pos.y() < rows.top() || pos.y() > rows.bottom()) return false;
  column = -1;
  for (int c = 0; c < ColumnCount(); ++c) {
    const TProfileColumn& col = Columns[static_cast<std::size_t>(c)];
    if (col.X1 <= pos.x() && pos.x() <= col.X2) {
      column = c;
      break;
    }
  }
  if (column < 0) return false;
  const TColumnAxes& a = Axes[static_cast<std::size_t>(column)];
  volume = a.Key->pixelToCoord(pos.x());
  price = a.Value->pixelToCoord(pos.y());
  return volume >= 0;
}

bool TfraGIstBase::ReadOut(const QPointF& pos, int& column, double& volume, double& price) {
  if (!HitColumn(pos, column, volume, price)) return false;
  // The read-out is written only when a cursor-position panel exists.
  if (cursorPosPanel_) cursorPosPanel_->setText(QString::fromStdString(CursorReadOut(price, volume, priceFormat_)));
  return true;
}

// The left button does nothing here. Any other button shows the cross-hair and click line at the
// price. While the range panels show, clicks cycle: for example, 100 then 104 shows statistics for
// 100 to 104, and a third click at 98 starts a new range from 98.
void TfraGIstBase::GMouseDown(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) return;
  int column = 0;
  double volume = 0, price = 0;
  if (!ReadOut(e->position(), column, volume, price)) return;
  ChartTool1->SetActive(true);
  ChartTool1->MoveTo(e->position());
  ClickLine()->SetPrice(price);
  ClickLine()->SetActive(true);
  // Kept whole: level lines go at the clicked price, decimals and all.
  LastClickPrice = price;
  if (RangePanelsShown) {
    if (RangePrice1 == 0) {
      RangePrice1 = price;
    } else if (RangePrice2 == 0) {
      RangePrice2 = price;
      ShowRangeStatistics(RangePrice1, RangePrice2);
    } else {
      RangePrice1 = price;
      RangePrice2 = 0;
    }
  }
  G->RepaintTools();
}

void TfraGIstBase::GMouseMove(QMouseEvent* e) {
  int column = 0;
  double volume = 0, price = 0;
  if (!ReadOut(e->position(), column, volume, price)) return;
  // The click line follows the mouse only between a non-left press and the release.
  if (ClickLine()->Active()) {
    ClickLine()->SetPrice(price);
    G->RepaintTools();
  }
}

void TfraGIstBase::GMouseUp(QMouseEvent*) {
  // Any button release hides both the cross-hair and the click line.
  ChartTool1->SetActive(false);
  ClickLine()->SetActive(false);
  G->RepaintTools();
}

// ---- range statistics and panels ----

void TfraGIstBase::ShowRangeStatistics(double Price1, double Price2) {
  // Argument order does not matter; the upper line takes the larger price. A column's text is
  // cleared first and filled only when its box is checked and its slot has at least two levels.
  const double hi = std::max(Price1, Price2);
  const double lo = std::min(Price1, Price2);
  UpperRangeLine()->SetPrice(hi);
  LowerRangeLine()->SetPrice(lo);
  for (int c = 0; c < ColumnCount(); ++c) {
    QLabel* text = RangeTexts[static_cast<std::size_t>(c)];
    text->clear();
    const TArrIstOggiIeri& s = Slot(c);
    if (!RangeChecks[static_cast<std::size_t>(c)]->isChecked() || s.LevelCount() < 2) continue;
    text->setText(QString::fromStdString(RangeStatisticsText(s, hi, lo, priceFormat_)));
  }
  G->RepaintTools();
}

// Only mode 1 turns the panels on. Turning them off clears every text and unchecks every box, but
// RangePrice1 and RangePrice2 keep their values.
void TfraGIstBase::SetLegendMode(std::int32_t Mode) {
  const bool on = Mode == 1;
  RangePanelsShown = on;
  UpperRangeLine()->SetActive(on);
  LowerRangeLine()->SetActive(on);
  for (int c = 0; c < ColumnCount(); ++c) {
    Columns[static_cast<std::size_t>(c)].RangePanel->setVisible(on);
    if (on) {
      Columns[static_cast<std::size_t>(c)].RangePanel->raise();
      continue;
    }
    RangeTexts[static_cast<std::size_t>(c)]->clear();
    RangeChecks[static_cast<std::size_t>(c)]->setChecked(false);
  }
  G->RepaintTools();
}

// This ignores the checked state and only flips the panel's height, so one toggle opens the text
// area and the next closes it.
void TfraGIstBase::Check1Click(QCheckBox* box) {
  QWidget* panel = box->parentWidget();
  panel->setFixedHeight(panel->height() == RangePanelHeight ? RangePanelTallHeight : RangePanelHeight);
}

// ---- info labels ----

void TfraGIstBase::lblInfo01DblClick(QLabel* label) { QApplication::clipboard()->setText(label->text()); }

void TfraGIstBase::lblInfo01MouseMove(QLabel* label) {
  // The hovered label grows to the tall height and is raised over its neighbours; its font is not
  // fitted again.
  label->setFixedHeight(InfoLabelTallHeight);
  label->raise();
}

void TfraGIstBase::lblInfo01MouseLeave(QLabel* label) { label->setFixedHeight(InfoLabelHeight); }

void TfraGIstBase::Image8Click(QLabel* image) {
  // The picture's Tag and tooltip go to the shell's help. With no shell, nothing happens.
  if (IFrameShell* shell = Context().Shell())
    shell->ShowHelp(image->property("Tag").toInt(), image->toolTip().toStdString());
}

// Frames without the diagnostic panel.
void TfraGIstBase::Button1Click() {}
void TfraGIstBase::btnswitchClick() {}

// Chart resizes relay the columns and still reach the chart. A release on a shortcut picture opens
// its chart and is consumed. Events on info labels and help pictures are handled and then passed
// on, and everything else goes to the base class.
bool TfraGIstBase::eventFilter(QObject* watched, QEvent* event) {
  // The bands follow the chart's own size, which the layout sets after the frame's.
  if (watched == G) {
    if (event->type() == QEvent::Resize) guarded(ClassName() + ".FrameResize", [&] { LayoutColumns(); });
    return false;
  }
  // This comes before the label checks, so a release on a shortcut picture never reaches the help
  // or info handling.
  if (event->type() == QEvent::MouseButtonRelease && watched->parent() == pnl10Ist) {
    guarded("TfraGBase.ImageClick", [&] { ImgIstHClick(watched); });
    return true;
  }
  auto* label = qobject_cast<QLabel*>(watched);
  const bool info = label && label->objectName().startsWith("lblInfo");
  const bool help = label && (watched == Image8 || watched == Image1);
  if (!info && !help) return TfraGBase::eventFilter(watched, event);
  guarded(ClassName() + ".LabelEvent", [&] {
    switch (event->type()) {
      case QEvent::MouseButtonDblClick:
        if (info) lblInfo01DblClick(label);
        break;
      case QEvent::MouseMove:
      case QEvent::Enter:
        if (info) lblInfo01MouseMove(label);
        break;
      case QEvent::Leave:
        if (info) lblInfo01MouseLeave(label);
        break;
      case QEvent::MouseButtonRelease:
        if (help) Image8Click(label);
        break;
      default:
        break;
    }
  });
  return false;
}

// ---- level lines ----

TPriceLineTool* TfraGIstBase::AddLevelLine(double price) {
  const TColumnAxes& a = Axes.front();
  auto* t = new TPriceLineTool(*G, a.Value, a.Key);
  t->SetPen(QPen(QColor(0, 255, 0)));
  t->SetDraggable(true);
  t->SetPrice(price);
  G->AddTool(t);
  return t;
}

// This removes every tool from FirstLevelTool on, leaving the four fixed lines.
void TfraGIstBase::RemoveLevelLines() { G->RemoveToolsFrom(FirstLevelTool); }

void TfraGIstBase::HorizontalLineCommand(std::int32_t Tag) {
  // Nothing happens until a non-left click has stored a price above 0. Tag 0 adds a line at that
  // price; any other tag removes all level lines.
  if (LastClickPrice <= 0) return;
  if (Tag == 0)
    AddLevelLine(LastClickPrice);
  else
    RemoveLevelLines();
  G->RepaintTools();
}

void TfraGIstBase::SaveTrendLines() {
  // Only each line's price is kept. If reading fails partway, the list is emptied rather than left
  // partial.
  trendLines_.clear();
  try {
    for (int i = 0; i < LevelLineCount(); ++i) {
      TTrendLineItem item;
      item.y0 = LevelLine(i)->Price();
      trendLines_.push_back(item);
    }
  } catch (...) {
    trendLines_.clear();
  }
}

void TfraGIstBase::RestoreTrendLines() {
  // A second load (offline replay, a new day) would show each saved line twice.
  RemoveLevelLines();
  for (const TTrendLineItem& item : trendLines_) AddLevelLine(item.y0);
}

// ---- candles ----

int TfraGIstBase::CandleMode() const { return btnCandle->property("Tag").toInt(); }

void TfraGIstBase::ApplyCandleMode() {
  const int mode = CandleMode();
  // Triangle candles show in modes 1 and 3 and diamond candles in modes 2 and 3, matching the
  // glyph.
  for (QCPFinancial* f : CandlesT) f->setVisible(mode == 1 || mode == 3);
  for (QCPFinancial* f : CandlesR) f->setVisible(mode == 2 || mode == 3);
  btnCandle->setIcon(CandleGlyph(mode));
  G->Repaint();
}

void TfraGIstBase::btnCandleClick() {
  const int mode = CandleMode();
  // The mode cycles 0, 1, 2, 3, 0. Any value above 2 wraps to 0, so 3 becomes 0.
  btnCandle->setProperty("Tag", mode > 2 ? 0 : mode + 1);
  ApplyCandleMode();
}

void TfraGIstBase::edtCandleWidthChange() {
  // The spin box keeps the width between 1 and 9, and it applies to every candle in both series.
  const int width = UpDown2->value();
  for (auto* list : {&CandlesT, &CandlesR})
    for (QCPFinancial* f : *list) f->setWidth(width);
  G->Repaint();
}

}  // namespace qv
