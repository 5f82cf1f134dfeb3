#pragma once
// The small images with a letter that every chart shows as its buttons.

#include <QPoint>

class QColor;
class QLabel;
class QPixmap;
class QString;
class QWidget;

namespace qv {

// A small square picture with a letter, the look of every image button on a chart.
QPixmap ChartIcon(const QColor& Fill, const QString& Letter);
// A clickable image on a chart at At, with its Tag.
QLabel* ChartImage(QWidget* Parent, const char* Name, const QPixmap& Picture, bool Visible, QPoint At, int Tag = 0);

}  // namespace qv
