#include "TChart.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTextLayout>

#include "PaneStyle.h"
#include "TLabelPaintCache.h"
#include "TSizedLegendItem.h"
#include "TChartTools.h"

namespace qv {

TChart::TChart(QWidget* parent) : QCustomPlot(parent) {
  // Black background, white axes and border; the right wall is the visible right axis.
  setBackground(Qt::black);
  axisRect()->setBackground(Qt::black);
  for (QCPAxis* axis : axisRect()->axes()) WhiteAxisLines(axis);
  // The walls' ticks stay on at no length: a frame that switches a wall's labels on sees
  // them (QCustomPlot draws no label where it draws no tick).
  for (QCPAxis* wall : {xAxis2, yAxis2}) {
    wall->setVisible(true);
    wall->setTickLength(0, 0);
    wall->setSubTickLength(0, 0);
    wall->setTickLabels(false);
  }
  // The tools' layer on top, in a picture of its own for the cursor's moves. The overlay
  // layer (an unused selection rectangle) joins the others' picture: each picture is
  // cleared at every replot and laid over the chart at every paint.
  layer("overlay")->setMode(QCPLayer::lmLogical);
  addLayer(ToolLayer, layer("overlay"), QCustomPlot::limAbove);
  layer(ToolLayer)->setMode(QCPLayer::lmBuffered);
  // The frames' images and texts over the chart repaint with it: from pictures.
  new TLabelPaintCache(this);
  // The legend is laid out at every replot, shown or not: its entries measure their text once.
  connect(this, &QCustomPlot::beforeReplot, this, [this] {
    if (legend) TSizedLegendItem::Replace(*legend);
  });
}

TChart::~TChart() = default;

int TChart::AddTool(TChartTool* tool) {
  tool->setParent(this);
  tools_.push_back(tool);
  return static_cast<int>(tools_.size()) - 1;
}

TChartTool* TChart::Tool(int index) const {
  if (index < 0 || index >= ToolCount()) return nullptr;
  return tools_[static_cast<std::size_t>(index)];
}

void TChart::RemoveToolsFrom(int from) {
  while (ToolCount() > std::max(from, 0)) {
    delete tools_.back();
    tools_.pop_back();
  }
}

void TChart::RemoveTool(int index) {
  if (index < 0 || index >= ToolCount()) return;
  delete tools_[static_cast<std::size_t>(index)];
  tools_.erase(tools_.begin() + index);
}

QString TChart::PaneName(const QCPAxisRect* Pane) {
  const QString own = Pane->property("PaneName").toString();
  if (!own.isEmpty()) return own;
  for (int i = 0; i < plottableCount(); ++i) {
    const QCPAbstractPlottable* p = plottable(i);
    if (p->valueAxis() && p->valueAxis()->axisRect() == Pane && !p->name().trimmed().isEmpty()) return p->name().trimmed();
  }
  return {};
}

void TChart::resizeEvent(QResizeEvent* event) {
  if (event->size().isEmpty()) {
    QWidget::resizeEvent(event);
    return;
  }
  QCustomPlot::resizeEvent(event);
}

namespace {
// A press that a widget laid over the chart let pass stops here.
bool FromAWidgetOver(const QWidget& chart, QMouseEvent* event) {
  if (!chart.childAt(event->position().toPoint())) return false;
  event->accept();
  return true;
}
}  // namespace

void TChart::mousePressEvent(QMouseEvent* event) {
  if (!FromAWidgetOver(*this, event)) QCustomPlot::mousePressEvent(event);
}

void TChart::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!FromAWidgetOver(*this, event)) QCustomPlot::mouseDoubleClickEvent(event);
}

void TChart::updateLayout() {
  auto panes = [this] {
    std::vector<QRect> rects;
    for (const QCPAxisRect* r : axisRects()) rects.push_back(r->visible() ? r->rect() : QRect());
    return rects;
  };
  const std::vector<QRect> before = laidPanes_;
  QCustomPlot::updateLayout();
  laidPanes_ = panes();
  if (laidPanes_ == before) return;
  QCustomPlot::updateLayout();
  laidPanes_ = panes();
}

void TChart::Repaint() {
  autoRepaint_ = true;
  replot(QCustomPlot::rpQueuedRefresh);
}

void TChart::RepaintTools() {
  if (QCPLayer* l = layer(ToolLayer)) l->replot();
}

void TChart::ClearSeries() {
  for (int i = 0; i < plottableCount(); ++i) {
    QCPAbstractPlottable* p = plottable(i);
    // A kit plottable first: it may be a built-in one that keeps more than its data.
    if (auto* k = dynamic_cast<TKitPlottable*>(p))
      k->ClearData();
    else if (auto* g = qobject_cast<QCPGraph*>(p))
      g->data()->clear();
    else if (auto* c = qobject_cast<QCPCurve*>(p))
      c->data()->clear();
    else if (auto* b = qobject_cast<QCPBars*>(p))
      b->data()->clear();
    else if (auto* f = qobject_cast<QCPFinancial*>(p))
      f->data()->clear();
    else if (auto* s = qobject_cast<QCPStatisticalBox*>(p))
      s->data()->clear();
    else if (auto* e = qobject_cast<QCPErrorBars*>(p))
      e->data()->clear();
  }
}

namespace {

// A title's text laid out in one font as QPainter::drawText lays out aligned text (a line
// at each LF, a CR or tab as a space, no wrapping), kept to be drawn again.
class TTitleLines {
 public:
  // wrap > 0: lines wider than wrap pixels are broken between words.
  void LayOut(const QString& text, const QFont& font, int wrap = 0) {
    QString lines = text;
    for (QChar& c : lines) {
      if (c == u'\r' || c == u'\t') c = u' ';
      else if (c == u'\n') c = QChar::LineSeparator;
    }
    layout_ = std::make_unique<QTextLayout>(lines, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    option.setWrapMode(wrap > 0 ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout_->setTextOption(option);
    layout_->setCacheEnabled(true);
    qreal height = 0;
    std::optional<qreal> leading;  // between lines only: a line alone needs no metrics
    width_ = 0;
    layout_->beginLayout();
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
      line.setLineWidth(wrap > 0 ? wrap : 0x01000000);
      if (line.lineNumber() > 0) {
        if (!leading) leading = QFontMetricsF(font).leading();
        height = std::ceil(height + *leading);  // each line on whole pixels
      }
      line.setPosition(QPointF(0, height));
      height += line.ascent() + line.descent();
      if (line.naturalTextWidth() > width_) {
        width_ = line.naturalTextWidth();
        widest_ = line.lineNumber();
      }
    }
    layout_->endLayout();
    height_ = height;
  }
  double Width() const { return width_; }
  // The widest line alone in font: the whole text is at least that wide in font.
  double WidestLineIn(const QFont& font) const {
    const QTextLine line = layout_->lineAt(widest_);
    QString text = layout_->text().mid(line.textStart(), line.textLength());
    if (text.endsWith(QChar::LineSeparator)) text.chop(1);
    TTitleLines alone;
    alone.LayOut(text, font);
    return alone.width_;
  }
  // Draws the lines aligned in room, unclipped; the rectangle they take.
  QRect Draw(QPainter* painter, const QRect& room, Qt::Alignment align) const {
    qreal top = 0;
    if (align & Qt::AlignBottom) top = room.height() - height_;
    else if (align & Qt::AlignVCenter) top = (room.height() - height_) / 2;
    for (int i = 0; i < layout_->lineCount(); ++i) {
      const QTextLine line = layout_->lineAt(i);
      line.draw(painter, QPointF(room.x() + Left(room, align, line.horizontalAdvance()), room.y() + top));
    }
    return QRectF(room.x() + Left(room, align, width_), room.y() + top, width_, height_).toAlignedRect();
  }

 private:
  static qreal Left(const QRect& room, Qt::Alignment align, qreal width) {
    if (align & Qt::AlignRight) return room.width() - width;
    if (align & Qt::AlignHCenter) return (room.width() - width) / 2;
    return 0;
  }

  std::unique_ptr<QTextLayout> layout_;
  double width_ = 0, height_ = 0;
  int widest_ = 0;
};

// A title measured once per text and font, the same size a plain text element finds: the
// layout asks for its size twice at every replot, and a live title changes at most once
// per repaint. Its text is painted as drawText paints it in the title's alignment (the
// only flags it takes).
class TTitleElement : public QCPTextElement {
 public:
  using QCPTextElement::QCPTextElement;

  void SetLeftInset(int pixels) { inset_ = std::max(0, pixels); }
  QRect Painted() const { return mTextBoundingRect; }

 protected:
  QSize minimumOuterSizeHint() const override {
    QSize s = TextSize();
    s.rwidth() += mMargins.left() + mMargins.right();
    s.rheight() += mMargins.top() + mMargins.bottom();
    return s;
  }
  QSize maximumOuterSizeHint() const override {
    QSize s = TextSize();
    s.setWidth(QWIDGETSIZE_MAX);
    s.rheight() += mMargins.top() + mMargins.bottom();
    return s;
  }
  void draw(QCPPainter* painter) override {
    if (mText.isEmpty()) return;  // as drawText: nothing painted, the last rectangle kept
    const QRect room = mRect.adjusted(inset_, 0, 0, 0);
    const TTitleLines& lines = Fitted(painter, room.width());
    painter->setPen(QPen(mainTextColor()));
    const auto align = Qt::Alignment(mTextFlags & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask));
    mTextBoundingRect = lines.Draw(painter, room, align);
  }

 private:
  static constexpr int MinPixels = 8;

  // font at px pixels (0: its own size) set on the painter, as drawText then uses it.
  static QFont PainterFont(QCPPainter* painter, QFont font, int px) {
    if (px > 0) font.setPixelSize(px);
    painter->setFont(font);
    return painter->font();
  }

  QSize TextSize() const {
    if (!measured_ || mText != text_ || mFont != font_) {
      text_ = mText;
      font_ = mFont;
      size_ = QFontMetrics(mFont).boundingRect(0, 0, 0, 0, Qt::TextDontClip, mText).size();
      measured_ = true;
    }
    return size_;
  }
  // The text laid out in the title's font, smaller as far as needed for its widest line to
  // fit width (the largest pixel size that fits, not below MinPixels). Laid out again only
  // when the text, the font, the width or the device changed; a new text first tries the
  // size the last one took, then the sizes next to it.
  const TTitleLines& Fitted(QCPPainter* painter, int width) {
    const QFont own = mainFont();
    const int dpi = painter->device() ? painter->device()->logicalDpiY() : 0;
    if (laid_ && mText == laidText_ && own == laidFrom_ && width == laidWidth_ && dpi == laidDpi_) {
      painter->setFont(laidFont_);
      return lines_;
    }
    if (TextSize().width() <= width || width <= 0) {
      lines_.LayOut(mText, PainterFont(painter, own, 0));
    } else {
      const int top = QFontInfo(own).pixelSize();
      int px = fittedPx_ > 0 && own == fittedFrom_ && width == fittedWidth_ ? std::min(fittedPx_, top) : top;
      lines_.LayOut(mText, PainterFont(painter, own, px));
      if (lines_.Width() <= width) {
        // A size up while it fits: the widest line alone tells most texts it does not.
        for (TTitleLines up; px < top; ++px) {
          const QFont larger = PainterFont(painter, own, px + 1);
          if (lines_.WidestLineIn(larger) > width) break;
          up.LayOut(mText, larger);
          if (up.Width() > width) break;
          std::swap(lines_, up);
        }
      } else {
        while (lines_.Width() > width && px > MinPixels) lines_.LayOut(mText, PainterFont(painter, own, --px));
        // Too wide even at the smallest size: its lines break between words, so that the
        // header stays right of the pictures beside it, never under them.
        if (lines_.Width() > width) lines_.LayOut(mText, painter->font(), width);
      }
      fittedPx_ = px;
      fittedFrom_ = own;
      fittedWidth_ = width;
      PainterFont(painter, own, px);
    }
    laid_ = true;
    laidText_ = mText;
    laidFrom_ = own;
    laidWidth_ = width;
    laidDpi_ = dpi;
    laidFont_ = painter->font();
    return lines_;
  }

  int inset_ = 0;
  mutable bool measured_ = false;
  mutable QString text_;
  mutable QFont font_;
  mutable QSize size_;
  TTitleLines lines_;
  bool laid_ = false;
  QString laidText_;
  QFont laidFrom_, laidFont_;
  int laidWidth_ = -1, laidDpi_ = 0;
  int fittedPx_ = -1, fittedWidth_ = -1;
  QFont fittedFrom_;
};

}  // namespace

QCPTextElement* TChart::Title() {
  if (!title_) {
    plotLayout()->insertRow(0);
    title_ = new TTitleElement(this, QString(), QFont("Tahoma", 13, QFont::Bold));
    title_->setTextColor(Qt::cyan);
    title_->setTextFlags(Qt::AlignRight | Qt::AlignVCenter);
    static_cast<TTitleElement*>(title_)->SetLeftInset(titleInset_);
    plotLayout()->addElement(0, 0, title_);
  }
  return title_;
}

void TChart::SetTitleLeftInset(int pixels) {
  titleInset_ = pixels;
  if (title_) static_cast<TTitleElement*>(title_)->SetLeftInset(pixels);
}

QRect TChart::TitleTextRect() const { return title_ ? static_cast<TTitleElement*>(title_)->Painted() : QRect(); }

}  // namespace qv
