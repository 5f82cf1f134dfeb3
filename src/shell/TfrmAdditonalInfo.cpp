/*
 * Builds a top-level, always-on-top window holding one read-only text box on a black frame. The
 * box does not wrap lines and always shows both scroll bars. Each ShowInfo call replaces both the
 * title and the whole text, so only the last content is shown.
 */
#include "TfrmAdditonalInfo.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "DialogPlacement.h"
#include "ColorRef.h"

namespace qv {

// Qt::Window makes it a window of its own even when it has an owner.
TfrmAdditonalInfo::TfrmAdditonalInfo(QWidget* owner) : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("frmAdditonalInfo");
  PlaceWhenShown(*this, DialogPlace::Desktop);
  setWindowTitle("Additional Info");
  setAttribute(Qt::WA_DeleteOnClose);
  resize(283, 197);
  setMinimumWidth(150);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
  memInfo = new QPlainTextEdit(this);
  memInfo->setObjectName("memInfo");
  memInfo->setReadOnly(true);
  memInfo->setFont(QFont("Tahoma"));
  // Long lines stay whole and are reached with the horizontal scroll bar, which is always present.
  memInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette m = memInfo->palette();
  m.setColor(QPalette::Base, ColorFromRef(0x7AF0F3));  // pale yellow
  m.setColor(QPalette::Text, Qt::black);
  memInfo->setPalette(m);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memInfo);
}

void TfrmAdditonalInfo::ShowInfo(const std::string& Caption, const std::string& Text) {
  setWindowTitle(QString::fromStdString(Caption));
  memInfo->clear();
  memInfo->setPlainText(QString::fromStdString(Text));
}

}  // namespace qv
