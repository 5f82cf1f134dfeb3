#include "TLabelPaintCache.h"

#include <QChildEvent>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qv {

TLabelPaintCache::TLabelPaintCache(QWidget* chart) : QObject(chart), chart_(chart) {
  chart->installEventFilter(this);
  takeTimer_ = new QTimer(this);
  takeTimer_->setInterval(TakeIntervalMs);
  connect(takeTimer_, &QTimer::timeout, this, [this] { TakeSomePictures(); });
}

TLabelPaintCache::TLook TLabelPaintCache::LookOf(const QLabel& l) {
  return {l.text(),
          l.styleSheet(),
          l.font(),
          l.pixmap().cacheKey(),
          l.palette().cacheKey(),
          l.width(),
          l.height(),
          static_cast<int>(l.alignment()),
          l.isEnabled()};
}

// Labels that paint their own background: their picture covers what lies under them the
// same way every time. A bare text over the chart paints itself.
bool TLabelPaintCache::Opaque(const QLabel& l) { return !l.pixmap().isNull() || !l.styleSheet().isEmpty(); }

void TLabelPaintCache::Watch(QLabel* l) {
  if (entries_.contains(l)) return;
  entries_.insert(l, {});
  l->installEventFilter(this);
  connect(l, &QObject::destroyed, this, [this, l] { entries_.remove(l); });
}

void TLabelPaintCache::WatchAll() {
  for (QLabel* l : chart_->findChildren<QLabel*>()) Watch(l);
}

bool TLabelPaintCache::eventFilter(QObject* watched, QEvent* event) {
  if (watched == chart_) {
    if (event->type() == QEvent::Show) WatchAll();
    if (event->type() == QEvent::ChildPolished)
      if (auto* l = qobject_cast<QLabel*>(static_cast<QChildEvent*>(event)->child())) Watch(l);
    return false;
  }
  if (event->type() != QEvent::Paint || grabbing_) return false;
  auto* l = qobject_cast<QLabel*>(watched);
  return l && PaintFromPicture(l);
}

bool TLabelPaintCache::PaintFromPicture(QLabel* l) {
  auto it = entries_.find(l);
  if (it == entries_.end()) return false;
  TEntry& e = it.value();
  if (!Opaque(*l)) return false;
  const TLook look = LookOf(*l);
  if (!e.Picture.isNull() && e.Look == look) {
    QPainter p(l);
    p.drawPixmap(0, 0, e.Picture);
    ++picturePaints_;
    return true;
  }
  // Changed: the label paints itself. A label that changes at every paint (a live
  // read-out) keeps painting itself; one that looks as at its last paint gets its
  // picture, taken once the paint is over.
  e.Picture = QPixmap();
  const bool steady = look == e.Look;
  e.Look = look;
  if (steady && !e.Taking) {
    e.Taking = true;
    waiting_.append(l);
    if (!takeTimer_->isActive()) takeTimer_->start();
  }
  return false;
}

// A few pictures at a time: a desk of charts shown at once would otherwise take all of
// them in one pause of the GUI thread.
void TLabelPaintCache::TakeSomePictures() {
  for (int n = 0; n < PicturesPerTurn && !waiting_.isEmpty(); ++n)
    if (const QPointer<QLabel> l = waiting_.takeFirst()) TakePicture(l);
  if (waiting_.isEmpty()) takeTimer_->stop();
}

void TLabelPaintCache::TakePicture(QLabel* l) {
  auto it = entries_.find(l);
  if (it == entries_.end()) return;
  TEntry& e = it.value();
  e.Taking = false;
  if (!l->isVisible() || l->width() <= 0 || l->height() <= 0) return;
  // Rendered on a clear picture, as the label paints itself over the chart: a grab would
  // lay the window's colour under a text that the chart shows through.
  const qreal ratio = l->devicePixelRatioF();
  QPixmap picture(l->size() * ratio);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  grabbing_ = true;
  l->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  grabbing_ = false;
  e.Picture = picture;
  e.Look = LookOf(*l);
}

}  // namespace qv
