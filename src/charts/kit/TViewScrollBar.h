#pragma once
// The scroll bar under a chart's view window. A live chart sets its range and value at
// every new bar, and a plain scroll bar repaints (with what shows through it) at every
// change, though over a long history the handle moves by less than a pixel. This one
// repaints only when its handle or its ends look different, and while held it waits
// for its chart's repaint.

#include <QRect>
#include <QScrollBar>

namespace qv {

class TViewScrollBar : public QScrollBar {
  Q_OBJECT

 public:
  explicit TViewScrollBar(Qt::Orientation Orientation, QWidget* Parent = nullptr);
  // Changes of range and value are taken at once but not painted until Release.
  void Hold();
  void Release();
  bool Held() const { return held_; }

 protected:
  void sliderChange(SliderChange Change) override;
  void paintEvent(QPaintEvent* Event) override;

 private:
  struct TLook {
    QRect Handle;
    bool AtMinimum = false, AtMaximum = false;
    bool operator==(const TLook&) const = default;
  };
  TLook Look() const;
  bool LooksAsPainted() const { return painted_ && Look() == look_; }

  TLook look_;  // at the last paint
  bool painted_ = false, held_ = false, checkDue_ = false;
};

}  // namespace qv
