#pragma once
// A click on one of a frame's pictures as the mouse gives it: a press, then a release of
// the button. Pictures are found by their object name, as a user finds them on screen.

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>

#include "support/NamedChild.h"

namespace qvtest {

inline void Click(QWidget* Picture, Qt::MouseButton Button = Qt::LeftButton) {
  const QPointF p(4, 4);
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(t, p, Picture->mapToGlobal(p), Button, t == QEvent::MouseButtonPress ? Button : Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(Picture, &e);
  }
}

// Parent: the frame (or a pointer to it).
template <class P>
QLabel* Picture(const P& Parent, const char* Name) {
  return Child<QLabel>(Parent, Name);
}

template <class P>
void ClickPicture(const P& Parent, const char* Name, Qt::MouseButton Button = Qt::LeftButton) {
  Click(Picture(Parent, Name), Button);
}

}  // namespace qvtest
