/*
 * Puts the chart's tools on its tool layer as QCustomPlot items and keeps them in step with the
 * chart. Each tool shows or hides its items through ActiveChanged when SetActive changes its
 * state. The cursor follows the chart's mouseMove signal in widget pixels, while the user lines
 * and the marker line stay in plot coordinates of their axes. The annotation box is placed again
 * before each replot: its text is broken to the plots' width and the box is moved down past the
 * widgets and the title over the chart. Each tool is a child of the chart.
 */
#include "TChartTools.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

#include "TChart.h"

namespace qv {

namespace {

// Used in the constructors' initializer lists: the item goes to the tool layer, cannot be picked
// by a click, and is handed back so that it can be stored at once.
template <class Item>
Item* OnToolLayer(Item* item) {
  item->setLayer(TChart::ToolLayer);
  item->setSelectable(false);
  return item;
}

}  // namespace

// The chart is the QObject parent, so the tool is deleted with the chart.
TChartTool::TChartTool(TChart& chart) : QObject(&chart), chart_(chart) {}

void TChartTool::SetActive(bool on) {
  // A call with the present state does nothing, so ActiveChanged runs only on a real change.
  if (active_ == on) return;
  active_ = on;
  ActiveChanged();
}

// ---- cursor ----

TCursorTool::TCursorTool(TChart& chart)
    : TChartTool(chart),
      vertical_(OnToolLayer(new QCPItemStraightLine(&chart))),
      horizontal_(OnToolLayer(new QCPItemStraightLine(&chart))) {
  // The points are in widget pixels, not plot coordinates, so the lines follow the mouse whatever
  // the axes' ranges; both stay hidden until the mouse is inside an axis rect.
  for (QCPItemStraightLine* l : {vertical_, horizontal_}) {
    l->point1->setType(QCPItemPosition::ptAbsolute);
    l->point2->setType(QCPItemPosition::ptAbsolute);
    l->setVisible(false);
  }
  SetDotted(true);
  connect(&chart, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) { MoveTo(e->position()); });
}

void TCursorTool::SetVerticalOnly(bool on) {
  verticalOnly_ = on;
  Place();
}

void TCursorTool::SetDotted(bool on) {
  dotted_ = on;
  const QPen pen(color_, 1, on ? Qt::DotLine : Qt::SolidLine);
  vertical_->setPen(pen);
  horizontal_->setPen(pen);
}

void TCursorTool::MoveTo(const QPointF& pos) {
  pos_ = pos;
  // Outside every axis rect the lines are hidden, and the clip rect stays the last one they were
  // in.
  QCPAxisRect* rect = Chart().axisRectAt(pos);
  inside_ = rect != nullptr;
  if (rect) {
    vertical_->setClipAxisRect(rect);
    horizontal_->setClipAxisRect(rect);
  }
  Place();
  // The position is tracked while inactive too, so the lines appear at the mouse when the tool is
  // switched on; only an active tool asks for a repaint.
  if (Active()) Chart().RepaintTools();
}

void TCursorTool::Place() {
  const bool show = Active() && inside_;
  // Two points one pixel apart define each infinite line: (x,0)-(x,1) is vertical through the
  // mouse and (0,y)-(1,y) horizontal.
  vertical_->point1->setCoords(pos_.x(), 0);
  vertical_->point2->setCoords(pos_.x(), 1);
  horizontal_->point1->setCoords(0, pos_.y());
  horizontal_->point2->setCoords(1, pos_.y());
  vertical_->setVisible(show);
  horizontal_->setVisible(show && !verticalOnly_);
}

void TCursorTool::ActiveChanged() { Place(); }

void TCursorTool::SetPenColor(const QColor& color) {
  color_ = color;
  // Rebuilds the pen from color_, keeping the dotted or solid style.
  SetDotted(dotted_);
}

// ---- user lines ----

TUserLinesTool::TUserLinesTool(TChart& chart) : TChartTool(chart) {}

QCPItemLine* TUserLinesTool::AddLine(QCPAxis* keyAxis, QCPAxis* valueAxis, QPointF from, QPointF to) {
  auto* line = OnToolLayer(new QCPItemLine(&Chart()));
  // Both ends are in plot coordinates of the given axes, so the line stays on the same data when
  // the range moves; it is clipped to the key axis's rect.
  for (QCPItemPosition* p : {line->start, line->end}) p->setAxes(keyAxis, valueAxis);
  line->setClipAxisRect(keyAxis->axisRect());
  line->start->setCoords(from);
  line->end->setCoords(to);
  line->setPen(QPen(Qt::yellow));
  line->setVisible(Active());
  lines_.push_back(line);
  return line;
}

void TUserLinesTool::RemoveLine(int i) {
  // Out-of-range indexes are ignored; otherwise removeItem deletes the item and the later lines
  // move down one index.
  if (i < 0 || i >= Count()) return;
  Chart().removeItem(lines_[static_cast<std::size_t>(i)]);
  lines_.erase(lines_.begin() + i);
}

QCPItemLine* TUserLinesTool::MoveLine(int i, TUserLinesTool& to) {
  // Line uses at(), so a bad index throws before anything is added to the other tool.
  QCPItemLine* l = Line(i);
  QCPItemLine* moved = to.AddLine(l->start->keyAxis(), l->start->valueAxis(), l->start->coords(), l->end->coords());
  // The pen is copied after AddLine gave the new line its yellow one; the line's visibility
  // follows the other tool's state.
  moved->setPen(l->pen());
  RemoveLine(i);
  return moved;
}

void TUserLinesTool::Clear() {
  for (QCPItemLine* l : lines_) Chart().removeItem(l);
  lines_.clear();
}

void TUserLinesTool::SetPenColor(const QColor& color) {
  // Each line gets a plain pen of that colour, replacing any width or style it had, such as one
  // copied by MoveLine.
  for (QCPItemLine* l : lines_) l->setPen(QPen(color));
}

void TUserLinesTool::ActiveChanged() {
  for (QCPItemLine* l : lines_) l->setVisible(Active());
}

// ---- colour line ----

TColorLineTool::TColorLineTool(TChart& chart)
    : TChartTool(chart), line_(OnToolLayer(new QCPItemStraightLine(&chart))) {
  line_->setPen(QPen(Qt::white, 1, Qt::DotLine));
  // Two points with the same key: the infinite line through them is vertical.
  for (QCPItemPosition* p : {line_->point1, line_->point2}) p->setAxes(chart.xAxis, chart.yAxis);
  // Starts at key 0 and, since a tool starts active, visible.
  SetValue(0);
}

void TColorLineTool::SetValue(double key) {
  value_ = key;
  line_->point1->setCoords(key, 0);
  line_->point2->setCoords(key, 1);
}

void TColorLineTool::SetPenColor(const QColor& color) {
  // Only the colour changes: the dotted style and the width stay.
  QPen pen = line_->pen();
  pen.setColor(color);
  line_->setPen(pen);
}

void TColorLineTool::ActiveChanged() { line_->setVisible(Active()); }

// ---- annotation ----

TAnnotationTool::TAnnotationTool(TChart& chart)
    : TChartTool(chart), text_(OnToolLayer(new QCPItemText(&chart))) {
  // The position is in widget pixels and clipping is off, so the box may lie outside any axis
  // rect; it stays hidden until a non-empty text is set.
  text_->position->setType(QCPItemPosition::ptAbsolute);
  text_->position->setCoords(Left, Top);
  text_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_->setTextAlignment(Qt::AlignLeft);
  text_->setFont(QFont("Tahoma", 9));
  text_->setColor(Qt::black);
  text_->setBrush(QColor(0xFF, 0xFF, 0x80));  // light yellow
  text_->setPen(QPen(Qt::black));
  text_->setPadding(QMargins(4, 2, 4, 2));
  text_->setClipToAxisRect(false);
  text_->setVisible(false);
  // The title and the widgets over the chart may have moved since the box was placed.
  connect(&chart, &QCustomPlot::beforeReplot, this, [this] { Place(); });
}

// Returns full_, not the item's text, which holds the breaks Place inserts; empty once a frame has
// removed the item.
QString TAnnotationTool::Text() const { return text_ ? full_ : QString(); }

void TAnnotationTool::SetText(const QString& text) {
  if (!text_) return;
  full_ = text;
  text_->setText(text);
  // An empty text hides the box even while the tool is active.
  text_->setVisible(Active() && !text.isEmpty());
  Place();
}

void TAnnotationTool::ActiveChanged() {
  if (!text_) return;
  // The item's text is the broken one, which is empty exactly when full_ is.
  text_->setVisible(Active() && !text_->text().isEmpty());
  Place();
}

QRect TAnnotationTool::BoxRect() const {
  if (!text_ || !text_->visible()) return {};
  // The anchors' pixel positions give the box with its padding; toAlignedRect rounds outward to
  // whole pixels.
  return QRectF(text_->topLeft->pixelPosition(), text_->bottomRight->pixelPosition()).toAlignedRect();
}

namespace {

// text with its lines broken between words so that each is at most width pixels wide in
// the font (a word wider stands alone on its line).
QString BrokenBetweenWords(const QString& text, const QFontMetrics& metrics, int width) {
  // Example with width 100: if "aa bb" measures 80 and "aa bb cc" 120, the text "aa bb cc" gives
  // the lines "aa bb" and "cc"; each '\n' starts a new line as given.
  QStringList lines;
  for (const QString& paragraph : text.split('\n')) {
    QString line;
    for (const QString& word : paragraph.split(' ')) {
      if (line.isEmpty()) {
        line = word;
        continue;
      }
      const QString longer = line + ' ' + word;
      if (metrics.horizontalAdvance(longer) <= width) {
        line = longer;
      } else if (!word.isEmpty()) {
        lines.push_back(line);
        line = word;
      }
    }
    lines.push_back(line);
  }
  return lines.join('\n');
}

}  // namespace

int TAnnotationTool::WidestBox() const {
  int right = Chart().width();
  for (QCPAxisRect* r : Chart().axisRects()) {
    // Only visible, laid-out rects whose horizontal span holds x = Left bound the box: the ones
    // under its left edge.
    if (!r->visible() || !r->layout() || r->rect().left() > Left || r->rect().right() <= Left) continue;
    // Short of the right scale's tick marks too, which reach into the plot.
    const QCPAxis* scale = r->axisCount(QCPAxis::atRight) > 0 ? r->axis(QCPAxis::atRight) : nullptr;
    // Example: in a chart 800 wide, with a rect whose right edge is at 700 and a right axis with
    // tickLengthIn 5, right = 700 - 6 = 694 and the box may be 664 wide.
    const int ticks = scale && scale->visible() && scale->ticks() ? std::max(scale->tickLengthIn(), 0) + 1 : 0;
    right = std::min(right, r->rect().right() - ticks);
  }
  return std::max(right - Left, MinWidth);
}

// The box moves only down, past each thing it meets: it passes each at most once.
void TAnnotationTool::Place() {
  if (!text_ || !text_->visible()) return;
  // Last on the tools' layer: the lines of tools made after it pass under the box.
  text_->setLayer(TChart::ToolLayer);
  const QMargins pad = text_->padding();
  // Twice the rounded-up pen width, for the pen on both sides; with padding 4+4 and a 1-pixel pen,
  // a WidestBox of 664 leaves 654 pixels for the text.
  const int pen = 2 * static_cast<int>(std::ceil(text_->pen().widthF()));
  text_->setText(BrokenBetweenWords(full_, QFontMetrics(text_->font()), WidestBox() - pad.left() - pad.right() - pen));
  // Back to the corner before measuring, so that the box can move up again once what stood above
  // it is gone.
  text_->position->setCoords(Left, Top);
  QRect box = BoxRect().adjusted(-1, -1 - Gap, 1, 1);  // with its pen, and the gap above it
  std::vector<QRect> over;
  for (const QObject* o : Chart().children())
    if (const auto* w = qobject_cast<const QWidget*>(o); w && w->isVisibleTo(&Chart())) over.push_back(w->geometry());
  if (Chart().HasTitle()) over.push_back(Chart().TitleTextRect());
  // Passes repeat until one moves nothing, since moving below one rect can put the box onto
  // another one already checked.
  for (bool moved = true; moved;) {
    moved = false;
    for (const QRect& r : over)
      if (r.intersects(box)) {
        box.moveTop(r.bottom() + 1);
        moved = true;
      }
  }
  // box.top() includes the pen pixel and the gap, so they are added back: below a widget ending at
  // y 40 the box top is 41 and the text goes to 45.
  text_->position->setCoords(Left, box.top() + 1 + Gap);
}

}  // namespace qv
