#include "TChart.h"

#include <algorithm>

#include <QFontInfo>
#include <QFontMetrics>
#include <QResizeEvent>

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

// A title measured once per text and font, the same size a plain text element finds: the
// layout asks for its size twice at every replot, and a live title changes at most once
// per repaint.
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
    const QRect room = mRect.adjusted(inset_, 0, 0, 0);
    painter->setFont(FittedFont(room.width()));
    painter->setPen(QPen(mainTextColor()));
    painter->drawText(room, mTextFlags | Qt::TextDontClip, mText, &mTextBoundingRect);
  }

 private:
  static constexpr int MinPixels = 8;

  QSize TextSize() const {
    if (!measured_ || mText != text_ || mFont != font_) {
      text_ = mText;
      font_ = mFont;
      size_ = QFontMetrics(mFont).boundingRect(0, 0, 0, 0, Qt::TextDontClip, mText).size();
      measured_ = true;
      fittedWidth_ = -1;
    }
    return size_;
  }
  // The title's font, smaller as far as needed for its widest line to fit width; measured
  // again only when the text, the font or the width changed.
  QFont FittedFont(int width) const {
    const QSize whole = TextSize();
    const QFont own = mainFont();
    if (whole.width() <= width || width <= 0) return own;
    if (width == fittedWidth_ && own == fittedFrom_) return fitted_;
    QFont f = own;
    int px = QFontInfo(own).pixelSize();
    for (; px > MinPixels; --px) {
      f.setPixelSize(px);
      if (QFontMetrics(f).boundingRect(0, 0, 0, 0, Qt::TextDontClip, mText).width() <= width) break;
    }
    f.setPixelSize(px);
    fittedWidth_ = width;
    fittedFrom_ = own;
    fitted_ = f;
    return f;
  }

  int inset_ = 0;
  mutable bool measured_ = false;
  mutable QString text_;
  mutable QFont font_;
  mutable QSize size_;
  mutable int fittedWidth_ = -1;
  mutable QFont fittedFrom_, fitted_;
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
