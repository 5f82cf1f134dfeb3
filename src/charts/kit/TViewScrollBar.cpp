#include "TViewScrollBar.h"

#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionSlider>

namespace qv {

TViewScrollBar::TViewScrollBar(Qt::Orientation Orientation, QWidget* Parent) : QScrollBar(Orientation, Parent) {}

TViewScrollBar::TLook TViewScrollBar::Look() const {
  QStyleOptionSlider o;
  initStyleOption(&o);
  return {style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, this),
          value() == minimum(), value() == maximum()};
}

void TViewScrollBar::Hold() { held_ = true; }

void TViewScrollBar::Release() {
  if (!held_) return;
  held_ = false;
  if (!LooksAsPainted()) update();
}

// A new range and its value come in two steps: the look is compared once both are set.
void TViewScrollBar::sliderChange(SliderChange Change) {
  if (!painted_) {
    QScrollBar::sliderChange(Change);
    return;
  }
  if (held_ || checkDue_) return;
  checkDue_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        checkDue_ = false;
        if (!held_ && !LooksAsPainted()) update();
      },
      Qt::QueuedConnection);
}

void TViewScrollBar::paintEvent(QPaintEvent* Event) {
  // Only a paint of the whole bar shows its handle and ends as they are: a pressed arrow or
  // handle repaints just its own rectangle, and the handle's old place would stay painted.
  if (QRegion(rect()).subtracted(Event->region()).isEmpty()) {
    look_ = Look();
    painted_ = true;
  }
  QScrollBar::paintEvent(Event);
}

}  // namespace qv
