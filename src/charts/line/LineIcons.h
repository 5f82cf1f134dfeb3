#pragma once
// The small lettered icons of the line chart's tool strip.

#include <QPixmap>
#include <QPoint>
#include <QString>

class QLabel;
class QWidget;

namespace qv {

QPixmap LineIcon(const QColor& fill, const QString& letter, bool lit);
// A clickable image label at a place of its parent.
QLabel* LineImageLabel(QWidget* parent, const char* name, const QPixmap& pm, bool visible, QPoint at);

}  // namespace qv
