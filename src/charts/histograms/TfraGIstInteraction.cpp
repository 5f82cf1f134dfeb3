// What the user does with a profile chart: the read-out, the two-click range and its
// statistics, the range panels, the info labels, the level lines and the candle controls.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include "FrameShell.h"
#include "ProfileTexts.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TPriceLineTool.h"
#include "TProfileBars.h"
#include "TfraGIstBase.h"
#include "util/Trace.h"

namespace qv {

namespace {

// The four candle-mode glyphs: none, first session, second session, both.
QIcon CandleGlyph(int mode) {
  // The glyph is a 16-pixel square on a dark grey field. Mode 0 draws a grey dash, mode 1 the
  // orange triangle, mode 2 the pale yellow diamond, and mode 3 enters both shape branches so the
  // two shapes sit side by side. Any other value leaves only the field.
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

// ---- read-out and clicks ----

bool TfraGIstBase::HitColumn(const QPointF& pos, int& column, double& volume, double& price) const {
  // Inside the plotting rectangle: the columns' axis rects share their top and bottom, so
  // a click on a column title below them reads nothing.
  const QRect rows = Axes.front().Rect->rect();
  // Every column's hit test uses the first column's axis rect, so Axes must hold at least one
  // column before the mouse reaches here.
  if (!G->viewport().contains(pos.toPoint()) || pos.y() < rows.top() || pos.y() > rows.bottom()) return false;
  column = -1;
  // The first column whose X1..X2 span holds the point wins. The bounds are inclusive, so a point
  // on an edge two columns share goes to the lower index.
  for (int c = 0; c < ColumnCount(); ++c) {
    const TProfileColumn& col = Columns[static_cast<std::size_t>(c)];
    if (col.X1 <= pos.x() && pos.x() <= col.X2) {
      column = c;
      break;
    }
  }
  if (column < 0) return false;
  const TColumnAxes& a = Axes[static_cast<std::size_t>(column)];
  // Each column converts the point with its own axes. A point left of the volume zero gives a
  // negative volume and the hit fails, for example volume -3.2, even though column and price are
  // already written.
  volume = a.Key->pixelToCoord(pos.x());
  price = a.Value->pixelToCoord(pos.y());
  return volume >= 0;
}

// Callers get the same outputs as from HitColumn. On a hit, the price and volume are also shown in
// the cursor panel when one exists.
bool TfraGIstBase::ReadOut(const QPointF& pos, int& column, double& volume, double& price) {
  if (!HitColumn(pos, column, volume, price)) return false;
  if (CursorPosPanel) CursorPosPanel->setText(QString::fromStdString(CursorReadOut(price, volume, PriceFormat)));
  return true;
}

void TfraGIstBase::GMouseDown(QMouseEvent* e) {
  // Only a press of a button other than the left one places the cursor and the click line.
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
  // Range clicks cycle. The first sets RangePrice1, the second sets RangePrice2 and shows the
  // statistics, and the third starts over with RangePrice2 cleared. Clicks at 10.5 and 11.2 show
  // 10.5..11.2, and a click at 12 then restarts with RangePrice1 = 12. A price of exactly 0 counts
  // as unset.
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

// The read-out follows every hit. The click line follows only while it is active, that is between
// a press and its release.
void TfraGIstBase::GMouseMove(QMouseEvent* e) {
  int column = 0;
  double volume = 0, price = 0;
  if (!ReadOut(e->position(), column, volume, price)) return;
  if (ClickLine()->Active()) {
    ClickLine()->SetPrice(price);
    G->RepaintTools();
  }
}

// Any release hides the cursor and the click line, whichever button was pressed.
void TfraGIstBase::GMouseUp(QMouseEvent*) {
  ChartTool1->SetActive(false);
  ClickLine()->SetActive(false);
  G->RepaintTools();
}

// ---- range statistics and panels ----

void TfraGIstBase::ShowRangeStatistics(double Price1, double Price2) {
  // The click order does not matter: the upper line always takes the higher price.
  const double hi = std::max(Price1, Price2);
  const double lo = std::min(Price1, Price2);
  UpperRangeLine()->SetPrice(hi);
  LowerRangeLine()->SetPrice(lo);
  // Each column's text is cleared first, so an unchecked column or a slot with fewer than two
  // levels shows a blank rather than old figures.
  for (int c = 0; c < ColumnCount(); ++c) {
    QLabel* text = RangeTexts[static_cast<std::size_t>(c)];
    text->clear();
    const TArrIstOggiIeri& s = Slot(c);
    if (!RangeChecks[static_cast<std::size_t>(c)]->isChecked() || s.LevelCount() < 2) continue;
    text->setText(QString::fromStdString(RangeStatisticsText(s, hi, lo, PriceFormat)));
  }
  G->RepaintTools();
}

// Only mode 1 shows the panels. Any other mode hides them, clears each column's text and unchecks
// its box, so the next showing starts with no column selected.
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

// The panel toggles between 20 and 100 pixels; any height other than 20 goes back to 20.
void TfraGIstBase::Check1Click(QCheckBox* box) {
  QWidget* panel = box->parentWidget();
  panel->setFixedHeight(panel->height() == RangePanelHeight ? RangePanelTallHeight : RangePanelHeight);
}

// ---- info labels ----

void TfraGIstBase::lblInfo01DblClick(QLabel* label) { QApplication::clipboard()->setText(label->text()); }

// On hover or move, the label grows to 70 pixels and is raised over its neighbours; leaving
// restores 58.
void TfraGIstBase::lblInfo01MouseMove(QLabel* label) {
  label->setFixedHeight(InfoLabelTallHeight);
  label->raise();
}

void TfraGIstBase::lblInfo01MouseLeave(QLabel* label) { label->setFixedHeight(InfoLabelHeight); }

// The help topic comes from the image's Tag property and the title from its tooltip. Nothing
// happens while no shell is installed.
void TfraGIstBase::Image8Click(QLabel* image) {
  if (IFrameShell* shell = InstalledFrameShell())
    shell->ShowHelp(image->property("Tag").toInt(), image->toolTip().toStdString());
}

// Frames without the diagnostic panel.
void TfraGIstBase::Button1Click() {}
void TfraGIstBase::btnswitchClick() {}

// A resize of the chart lays the columns out again. Returning false still lets the chart handle
// its own resize.
bool TfraGIstBase::eventFilter(QObject* watched, QEvent* event) {
  // The bands follow the chart's own size, which the layout sets after the frame's.
  if (watched == G) {
    if (event->type() == QEvent::Resize) guarded(ClassName() + ".FrameResize", [&] { LayoutColumns(); });
    return false;
  }
  // Labels named "lblInfo…" are info labels, and Image8 and Image1 are help pictures; any other
  // object goes to the base filter. Returning false after a label event still lets the label
  // receive it.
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
  // Level lines use the first column's axes, with price on the value axis. They are green and
  // draggable, and each is appended after all other tools.
  const TColumnAxes& a = Axes.front();
  auto* t = new TPriceLineTool(*G, a.Value, a.Key);
  t->SetPen(QPen(QColor(0, 255, 0)));
  t->SetDraggable(true);
  t->SetPrice(price);
  G->AddTool(t);
  return t;
}

// Removal takes every tool from index 9 on, which holds only while level lines are the last tools
// added.
void TfraGIstBase::RemoveLevelLines() { G->RemoveToolsFrom(FirstLevelTool); }

// Tag 0 adds a line at the last clicked price, and any other tag removes all level lines. Before
// the first click LastClickPrice is 0, so nothing happens.
void TfraGIstBase::HorizontalLineCommand(std::int32_t Tag) {
  if (LastClickPrice <= 0) return;
  if (Tag == 0)
    AddLevelLine(LastClickPrice);
  else
    RemoveLevelLines();
  G->RepaintTools();
}

// An exception while reading the prices leaves the saved list empty rather than partial.
void TfraGIstBase::SaveTrendLines() {
  TrendLines.clear();
  try {
    for (int i = 0; i < LevelLineCount(); ++i) {
      TTrendLineItem item;
      item.y0 = LevelLine(i)->Price();
      TrendLines.push_back(item);
    }
  } catch (...) {
    TrendLines.clear();
  }
}

void TfraGIstBase::RestoreTrendLines() {
  // A second load (offline replay, a new day) would show each saved line twice.
  RemoveLevelLines();
  for (const TTrendLineItem& item : TrendLines) AddLevelLine(item.y0);
}

// ---- candles ----

int TfraGIstBase::CandleMode() const { return btnCandle->property("Tag").toInt(); }

// Mode 1 shows the first-session candles, mode 2 the second-session ones, mode 3 both and mode 0
// neither.
void TfraGIstBase::ApplyCandleMode() {
  const int mode = CandleMode();
  for (QCPFinancial* f : CandlesT) f->setVisible(mode == 1 || mode == 3);
  for (QCPFinancial* f : CandlesR) f->setVisible(mode == 2 || mode == 3);
  btnCandle->setIcon(CandleGlyph(mode));
  G->Repaint();
}

// The mode cycles 0, 1, 2, 3, 0; any stored value above 2 wraps to 0.
void TfraGIstBase::btnCandleClick() {
  const int mode = CandleMode();
  btnCandle->setProperty("Tag", mode > 2 ? 0 : mode + 1);
  ApplyCandleMode();
}

// The width is read from the spin box, not from the edit's text, and applies to both candle lists.
void TfraGIstBase::edtCandleWidthChange() {
  const int width = UpDown2->value();
  for (auto* list : {&CandlesT, &CandlesR})
    for (QCPFinancial* f : *list) f->setWidth(width);
  G->Repaint();
}

}  // namespace qv
