#pragma once
// Events of a frame's controls go to one handler of the frame (or of one of its parts).

#include <QObject>

#include <functional>
#include <utility>

namespace qv {

class TEventHook : public QObject {
 public:
  TEventHook(QObject* parent, std::function<bool(QObject*, QEvent*)> fn) : QObject(parent), fn_(std::move(fn)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override { return fn_(watched, event); }

 private:
  std::function<bool(QObject*, QEvent*)> fn_;
};

}  // namespace qv
