#pragma once
// Counts the paint events of the widgets it watches (offscreen windows: a paint is a real
// repaint of the widget's pixels).

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <initializer_list>
#include <map>

namespace qvtest {

class PaintCounter : public QObject {
 public:
  explicit PaintCounter(std::initializer_list<QWidget*> watched) {
    for (QWidget* w : watched) w->installEventFilter(this);
  }
  int Of(const QObject* w) const { return counts_.count(w) ? counts_.at(w) : 0; }
  void Clear() { counts_.clear(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++counts_[watched];
    return false;
  }

 private:
  std::map<const QObject*, int> counts_;
};

}  // namespace qvtest
