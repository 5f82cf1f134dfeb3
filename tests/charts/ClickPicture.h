#pragma once
// A click on one of a frame's pictures as the mouse gives it: a press, then a release of
// the button. Pictures are found by their object name, as a user finds them on screen.

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>

#include "support/NamedChild.h"

namespace qvtest {

// A press and a release of the button at P in the widget's coordinates.
inline void ClickAt(QWidget* W, QPointF P, Qt::MouseButton Button) {
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(t, P, W->mapToGlobal(P), Button, t == QEvent::MouseButtonPress ? Button : Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(W, &e);
  }
}

inline void Click(QWidget* Picture, Qt::MouseButton Button = Qt::LeftButton) { ClickAt(Picture, {4, 4}, Button); }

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
