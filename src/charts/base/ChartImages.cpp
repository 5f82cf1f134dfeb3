/*
 * Builds the 16×15 lettered pictures used as chart buttons, and the clickable labels that hold
 * them; ChartImage sizes each label to its picture and stores Tag as a "Tag" property, which click
 * handlers such as ImgViolaONMouseDown read back.
 */
#include "ChartImages.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QString>

namespace qv {

QPixmap ChartIcon(const QColor& Fill, const QString& Letter) {
  QPixmap pm(16, 15);
  pm.fill(Fill);
  QPainter p(&pm);
  p.setPen(Qt::black);
  p.setFont(QFont("Tahoma", 7, QFont::Bold));
  p.drawText(pm.rect(), Qt::AlignCenter, Letter);
  return pm;
}

QLabel* ChartImage(QWidget* Parent, const char* Name, const QPixmap& Picture, bool Visible, QPoint At, int Tag) {
  auto* l = new QLabel(Parent);
  l->setObjectName(Name);
  l->setPixmap(Picture);
  l->setFixedSize(Picture.size());
  l->setCursor(Qt::PointingHandCursor);
  l->setVisible(Visible);
  l->setProperty("Tag", Tag);
  l->move(At);
  return l;
}

}  // namespace qv
