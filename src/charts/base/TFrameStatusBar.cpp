#include "TFrameStatusBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>

namespace qv {

QPalette SystemPalette() {
  const QPalette system = QApplication::palette();
  QPalette p;
  for (int g = 0; g < QPalette::NColorGroups; ++g) {
    const auto group = static_cast<QPalette::ColorGroup>(g);
    for (int r = 0; r < QPalette::NColorRoles; ++r) {
      const auto role = static_cast<QPalette::ColorRole>(r);
      if (role == QPalette::NoRole) continue;
      p.setBrush(group, role, system.brush(group, role));
    }
    p.setBrush(group, QPalette::Window, system.brush(group, QPalette::Button));
    p.setBrush(group, QPalette::WindowText, system.brush(group, QPalette::ButtonText));
  }
  return p;
}

TFrameStatusBar::TFrameStatusBar(QWidget* parent) : QWidget(parent) {
  setObjectName("SB");
  // The system's colours, not the chart frame's black: the status texts stay readable.
  setPalette(SystemPalette());
  setAutoFillBackground(true);  // beside a panel on its own row, the system's face, not the frame's black
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  for (int i = 0; i < PanelCount; ++i) {
    auto* panel = new QLabel(this);
    panel->setObjectName(QString("SBPanel%1").arg(i));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setAutoFillBackground(true);
    panels_[static_cast<std::size_t>(i)] = panel;
  }
  // Panel 0 keeps its width; panel 1 takes the rest (the load texts are long).
  panels_[0]->setFixedWidth(205);
  QPalette aqua = panels_[0]->palette();
  aqua.setColor(QPalette::Window, Qt::cyan);
  aqua.setColor(QPalette::WindowText, Qt::black);
  panels_[0]->setPalette(aqua);
  panels_[1]->setMinimumWidth(50);
  // The stale notice and the update time are read whole: never cut at the panel's end.
  panels_[1]->setWordWrap(true);
  layout->addWidget(panels_[0]);
  layout->addWidget(panels_[1], 1);
}

void TFrameStatusBar::SetText(int index, const std::string& text) {
  Panel(index)->setText(QString::fromStdString(text));
}

std::string TFrameStatusBar::Text(int index) const { return Panel(index)->text().toStdString(); }

void TFrameStatusBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Panel 0 keeps its width (a frame may set its own); the message goes under it when the
  // room beside it is too small to read a line in.
  auto* box = static_cast<QBoxLayout*>(layout());
  const int beside = event->size().width() - panels_[0]->minimumWidth() - box->spacing();
  const auto direction = beside < MinMessageWidth ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
  if (box->direction() != direction) box->setDirection(direction);
}

}  // namespace qv
